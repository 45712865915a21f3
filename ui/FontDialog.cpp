// The font dialog.
#include "ui/FontDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/Canvas.h"
#include "settings/SettingsBase.h"
#include "stamp/StampLook.h"

namespace {

// Kept in ascending order: SizeIndex looks for the first larger entry when it inserts an unlisted
// size.
const QStringList FixedSizes = {"8",  "9",  "10", "11", "12", "14", "16", "18", "20", "22",
                                "24", "26", "28", "32", "34", "36", "38", "40", "42", "44",
                                "48", "50", "52", "54", "56", "58", "60", "62", "64", "72"};

// Font style from a style name; the words are matched case-sensitively.
void ApplyStyleName(QFont& font, const QString& style) {
  // "Bold Italic" sets both flags and "DemiBold" sets bold, but "Semibold" with its small b and
  // "Oblique" set neither.
  font.setBold(style.contains("Bold"));
  font.setItalic(style.contains("Italic"));
}

// The font whose lines are `height` pixels high, ascent and descent together.
QFont FontWithCellHeight(const QString& family, int height) {
  QFont font(family);
  font.setPixelSize(height);
  const int cell = QFontMetrics(font).height();
  // Shrinks the font in proportion when its line is too high. For a height of 16 and a measured
  // cell of 20 this gives 16 * 16 / 20 = 12 pixels, rounded down. The lower bound of 1 is there
  // because a pixel size must be above zero.
  if (cell > height) font.setPixelSize(qMax(1, height * height / cell));
  return font;
}

// The result is opaque; opacity is held apart from the colours, in per cent fields of the font
// settings.
QColor ToQColor(TColor c) {
  const TRGB rgb = ColorToRGB(c);
  return QColor(rgb.R, rgb.G, rgb.B);
}

// The alpha of the picked colour is dropped.
TColor ToTColor(const QColor& c) { return RGBToColor(c.red(), c.green(), c.blue()); }

// Draws each face name in its own face, and each style name in the chosen face
// and that style, 16 pixels high.
class TFontItemDelegate : public QStyledItemDelegate {
 public:
  // With styles set, the items are style names and the face is read from the faces box at every
  // paint, so that box must live as long as the delegate is used.
  TFontItemDelegate(QComboBox* faces, bool styles, QObject* parent)
      : QStyledItemDelegate(parent), FFaces(faces), FStyles(styles) {}

  // Paints the whole item without the base class, background and selection included. The font must
  // be made just as in sizeHint, or the text will not fit the width reserved for it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = FontWithCellHeight(FStyles ? FFaces->currentText() : text, CellHeight);
    if (FStyles) ApplyStyleName(font, text);
    painter->setFont(font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect cell(option.rect.left() + 2, option.rect.top() + 1, option.rect.width() - 2, CellHeight);
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = FontWithCellHeight(FStyles ? FFaces->currentText() : text, CellHeight);
    if (FStyles) ApplyStyleName(font, text);
    const int width = QFontMetrics(font).horizontalAdvance(text) + 8;
    // Never narrower than the base class asks, but always 18 pixels high: the cell plus one pixel
    // above and one below.
    return QSize(qMax(width, QStyledItemDelegate::sizeHint(option, index).width()), CellHeight + 2);
  }

 private:
  static constexpr int CellHeight = 16;
  QComboBox* FFaces;
  bool FStyles;
};

// Runs a picker on the working colour; true when the user confirmed a colour.
bool PickColor(QColorDialog* picker, QColor& color);

// Marks a stretch in which the code itself fills the controls; handlers that test the counter stay
// quiet while it is above zero. A counter rather than a flag lets guards nest, and the destructor
// lowers it however the block is left.
class TFillGuard {
 public:
  explicit TFillGuard(int& counter) : FCounter(counter) { ++FCounter; }
  ~TFillGuard() { --FCounter; }

 private:
  int& FCounter;
};

}  // namespace

// The drawing area of the sample.
class TFontDialog::TPaintBox : public QWidget {
 public:
  // The dialog is passed only as the source of the drawing, not as the parent; the layout of the
  // sample panel gives the box its parent later.
  explicit TPaintBox(const TFontDialog* dialog) : FDialog(dialog) {
    setObjectName("PaintBox");
    setFixedSize(360, 70);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FDialog->PaintSample(painter, rect());
  }

 private:
  const TFontDialog* FDialog;
};

// Lists, without repeats and sorted regardless of case, the installed scalable families that are
// not private to the system. The font dialog offers this list, and InstalledFamily checks names
// against it.
QStringList ScalableFamilies() {
  QStringList families;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isScalable(family) || QFontDatabase::isPrivateFamily(family) || families.contains(family))
      continue;
    // Generic names ("Sans Serif", "Monospace") stand for another family; only
    // families that are themselves installed are offered.
    if (QFontInfo(QFont(family)).family() != family) continue;
    families << family;
  }
  families.sort(Qt::CaseInsensitive);
  return families;
}

// Finds the offered family for a stored name: the name itself if listed, else what Qt's matching
// makes of it, such as the target of an alias. An empty result means no usable match, and the
// caller chooses a substitute.
QString InstalledFamily(const QString& requested, const QStringList& families) {
  if (families.contains(requested)) return requested;
  if (requested.isEmpty()) return QString();
  const QString matched = QFontInfo(QFont(requested)).family();
  // A family nobody has shows what the matching gives when it finds nothing.
  const QString fallback = QFontInfo(QFont("Corvalen-no-such-family")).family();
  // A match equal to the fallback cannot be told from no match at all, so it counts as none, even
  // if that family is in the list.
  if (matched != fallback && families.contains(matched)) return matched;
  return QString();
}

// Builds the controls, connects them, and only then fills them through Load. The controls and the
// four colour members hold the working state; ShownFont gathers it into one TSFont for the preview
// and for OK, and FSettings stays untouched until OK. The settings are held by reference and must
// outlive the dialog.
TFontDialog::TFontDialog(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("FF");
  setWindowTitle(tr("Font"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  FTextPicker = new QColorDialog(this);
  FTextPicker->setObjectName("ColorDialogText");
  FBackPicker = new QColorDialog(this);
  FBackPicker->setObjectName("ColorDialogBack");

  FFont = new QComboBox;
  FFont->setObjectName("ComboBoxFont");
  FFont->setItemDelegate(new TFontItemDelegate(FFont, false, FFont));
  FStyle = new QComboBox;
  FStyle->setObjectName("ComboBoxStyle");
  FStyle->setToolTip(tr("Style"));
  // The style list also gets FFont, since its items are drawn in the face chosen there.
  FStyle->setItemDelegate(new TFontItemDelegate(FFont, true, FStyle));
  FSize = new QComboBox;
  FSize->setObjectName("ComboBoxSize");
  FSize->setToolTip(tr("Size"));
  FSize->setMaxVisibleItems(12);

  auto* textColor = new QPushButton(tr("Text"));
  textColor->setObjectName("ButtonTextColor");
  FBack = new QCheckBox;
  FBack->setObjectName("CheckBoxBack");
  FBack->setToolTip(tr("Enable text background"));
  FBack->setChecked(true);
  FBackColorButton = new QPushButton(tr("Background"));
  FBackColorButton->setObjectName("ButtonBackColor");
  FPaintBox = new TPaintBox(this);
  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("ButtonCancel");

  FAutoShare = new QSpinBox;
  FAutoShare->setObjectName("SpinBoxAutoShare");
  FAutoShare->setRange(1, 100);
  FAutoShare->setSuffix(tr(" %"));
  FAutoShare->setToolTip(tr("Share of the photo's side, as the photo is shown, that the longest line spans"));
  FAutoSide = new QComboBox;
  FAutoSide->setObjectName("ComboBoxAutoSide");
  FAutoSide->setToolTip(tr("Side of the photo the automatic size and per cent offsets are measured on"));
  const QStringList sides = SideTexts();
  // The visible text may be translated, so the name to be stored travels as item data. The two
  // lists are paired by position, which is also what Load relies on when it uses Kind() as the
  // index.
  for (int i = 0; i < sides.size(); ++i) FAutoSide->addItem(sides[i], TPhotoSide::Names().at(i));

  auto* fontFrame = new QGroupBox(tr(" Font "));
  auto* fontColumn = new QVBoxLayout(fontFrame);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(FFont, 1);
  fontRow->addWidget(FStyle);
  fontRow->addWidget(FSize);
  auto* autoRow = new QHBoxLayout;
  auto* autoLabel = new QLabel(tr("Auto size:"));
  autoLabel->setBuddy(FAutoShare);
  autoRow->addWidget(autoLabel);
  autoRow->addWidget(FAutoShare);
  autoRow->addWidget(FAutoSide);
  autoRow->addStretch();
  fontColumn->addLayout(fontRow);
  fontColumn->addLayout(autoRow);

  auto* backPanel = new QFrame;
  backPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* backRow = new QHBoxLayout(backPanel);
  backRow->setContentsMargins(4, 2, 2, 2);
  backRow->addWidget(FBack);
  auto* colorFrame = new QGroupBox(tr(" Color "));
  auto* colorRow = new QHBoxLayout(colorFrame);
  colorRow->addWidget(textColor);
  colorRow->addStretch();
  colorRow->addWidget(backPanel);
  colorRow->addWidget(FBackColorButton);

  // Legibility: outline, shadow and the two opacities.
  FOutlinePicker = new QColorDialog(this);
  FOutlinePicker->setObjectName("ColorDialogOutline");
  FShadowPicker = new QColorDialog(this);
  FShadowPicker->setObjectName("ColorDialogShadow");
  FOutline = new QCheckBox(tr("Outline"));
  FOutline->setObjectName("CheckBoxOutline");
  FOutline->setToolTip(tr("Draw an outline round the letters"));
  FOutlineColorButton = new QPushButton(tr("Color"));
  FOutlineColorButton->setObjectName("ButtonOutlineColor");
  FOutlineWidth = new QComboBox;
  FOutlineWidth->setObjectName("ComboBoxOutlineWidth");
  FOutlineWidth->setToolTip(tr("Outline width in pixels (Auto: a share of the font size)"));
  FOutlineWidth->addItem(tr("Auto"));
  // Entry w holds width w, and entry 0 is "Auto", which is stored as width 0.
  for (int w = 1; w <= 10; ++w) FOutlineWidth->addItem(QString::number(w));
  FShadow = new QCheckBox(tr("Shadow"));
  FShadow->setObjectName("CheckBoxShadow");
  FShadow->setToolTip(tr("Draw a soft shadow under the text"));
  FShadowColorButton = new QPushButton(tr("Color"));
  FShadowColorButton->setObjectName("ButtonShadowColor");
  auto percent = [](const char* name, const QString& hint) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, 100);
    box->setSuffix(tr(" %"));
    box->setToolTip(hint);
    return box;
  };
  FTextOpacity = percent("SpinBoxTextOpacity", tr("Opacity of the text"));
  FBackOpacity = percent("SpinBoxBackOpacity", tr("Opacity of the background box"));
  auto* effectsFrame = new QGroupBox(tr(" Effects "));
  auto* effects = new QGridLayout(effectsFrame);
  effects->addWidget(FOutline, 0, 0);
  effects->addWidget(FOutlineColorButton, 0, 1);
  effects->addWidget(FOutlineWidth, 0, 2);
  effects->addWidget(FShadow, 1, 0);
  effects->addWidget(FShadowColorButton, 1, 1);
  effects->addWidget(new QLabel(tr("Opacity: text")), 0, 3, Qt::AlignRight);
  effects->addWidget(FTextOpacity, 0, 4);
  effects->addWidget(new QLabel(tr("box")), 1, 3, Qt::AlignRight);
  effects->addWidget(FBackOpacity, 1, 4);
  effects->setColumnStretch(2, 1);

  auto* samplePanel = new QFrame;
  samplePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* sampleRow = new QHBoxLayout(samplePanel);
  sampleRow->setContentsMargins(1, 1, 1, 1);
  sampleRow->addWidget(FPaintBox);
  FSampleScale = new QLabel;
  FSampleScale->setObjectName("LabelSampleScale");
  FSampleScale->setAlignment(Qt::AlignCenter);
  // Keeps one line of room even when the label is empty, so the frame does not jump as the scale
  // text comes and goes.
  FSampleScale->setMinimumHeight(FSampleScale->fontMetrics().height());
  auto* previewFrame = new QGroupBox(tr(" Preview "));
  auto* previewColumn = new QVBoxLayout(previewFrame);
  previewColumn->addWidget(samplePanel, 0, Qt::AlignCenter);
  previewColumn->addWidget(FSampleScale);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fontFrame);
  layout->addWidget(colorFrame);
  layout->addWidget(effectsFrame);
  layout->addWidget(previewFrame);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // This signal also comes when code clears or fills a list, hence the test of FFilling here and
  // in the handlers that follow. The effect controls and FBack have no such test, so Load blocks
  // their signals instead.
  connect(FFont, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) FaceChosen();
  });
  connect(FStyle, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) Preview();
  });
  connect(FSize, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) ComboBoxSizeChange();
  });
  connect(FAutoShare, &QSpinBox::valueChanged, this, [this] {
    if (!FFilling) Preview();
  });
  connect(FAutoSide, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) Preview();
  });
  connect(textColor, &QPushButton::clicked, this, &TFontDialog::ButtonTextColorClick);
  connect(FBackColorButton, &QPushButton::clicked, this, &TFontDialog::ButtonBackColorClick);
  connect(FBack, &QCheckBox::toggled, this, &TFontDialog::CheckBoxBackClick);
  connect(ok, &QPushButton::clicked, this, &TFontDialog::ButtonOKClick);
  connect(FOutline, &QCheckBox::toggled, this, &TFontDialog::EffectsChanged);
  connect(FShadow, &QCheckBox::toggled, this, &TFontDialog::EffectsChanged);
  connect(FOutlineWidth, &QComboBox::currentIndexChanged, this, &TFontDialog::EffectsChanged);
  connect(FTextOpacity, &QSpinBox::valueChanged, this, &TFontDialog::EffectsChanged);
  connect(FBackOpacity, &QSpinBox::valueChanged, this, &TFontDialog::EffectsChanged);
  connect(FOutlineColorButton, &QPushButton::clicked, this, [this] {
    if (PickColor(FOutlinePicker, FOutlineColor)) Preview();
  });
  connect(FShadowColorButton, &QPushButton::clicked, this, [this] {
    if (PickColor(FShadowPicker, FShadowColor)) Preview();
  });
  connect(cancel, &QPushButton::clicked, this, &TFontDialog::reject);

  {
    // Adding the first item to an empty box selects it and sends the change signal; without the
    // guard FaceChosen would run before Load has set the colours.
    const TFillGuard guard(FFilling);
    FFont->addItems(ScalableFamilies());
  }
  Load();
  // Measured after Load, when the style and size lists have their entries and so their widths.
  setFixedSize(QSize(400, 280).expandedTo(sizeHint()));
}

// Fills the controls from the settings.
void TFontDialog::Load() {
  // The order matters. The face comes first, because FaceChosen empties and rebuilds the style and
  // size lists; only then can the stored style and size be selected in them. The colours are set
  // before the first preview is drawn.
  const TSFont font = FSettings.SFont;
  FTextColor = ToQColor(font.ColorText);
  FBackColor = ToQColor(font.ColorBackground);
  {
    const TFillGuard guard(FFilling);
    QStringList families;
    for (int i = 0; i < FFont->count(); ++i) families << FFont->itemText(i);
    QString face = InstalledFamily(font.Name, families);
    // Arial stands in for a face that is not to be had. If it is missing too, findText gives -1
    // and no face is selected.
    if (face.isEmpty()) face = InstalledFamily("Arial", families);
    FFont->setCurrentIndex(FFont->findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  // Called by hand, since the guard has just silenced the signal that would have done it.
  FaceChosen();
  {
    const TFillGuard guard(FFilling);
    FStyle->setCurrentIndex(FStyle->findText(font.Style, Qt::MatchExactly | Qt::MatchCaseSensitive));
    FSize->setCurrentIndex(SizeIndex(font.Size));
    FAutoShare->setValue(font.AutoSize);  // held within 1 to 100
    // The entries lie in the order of the kinds, so the kind serves as the index.
    FAutoSide->setCurrentIndex(font.AutoSide.Kind());
  }
  ComboBoxSizeChange();
  {
    // The toggled handler would otherwise run in the middle of loading and preview a mix of old
    // and new values.
    const QSignalBlocker block(FBack);
    FBack->setChecked(font.Background);
  }
  FOutlineColor = ToQColor(font.OutlineColor);
  FShadowColor = ToQColor(font.ShadowColor);
  {
    const QSignalBlocker b1(FOutline), b2(FShadow), b3(FOutlineWidth), b4(FTextOpacity), b5(FBackOpacity);
    FOutline->setChecked(font.Outline);
    FShadow->setChecked(font.Shadow);
    const int width = FOutlineWidth->findText(QString::number(font.OutlineWidth));
    // A stored width of 4 selects entry 4. Zero, or a width the list does not hold, shows "Auto"
    // at entry 0.
    FOutlineWidth->setCurrentIndex(font.OutlineWidth > 0 && width > 0 ? width : 0);
    FTextOpacity->setValue(font.TextOpacity);
    FBackOpacity->setValue(font.BackgroundOpacity);
  }
  // The blocked signals have updated nothing, so both handlers are run once to set which controls
  // are enabled and to draw the loaded state.
  EffectsChanged();
  CheckBoxBackClick();
}

// Enables each effect's controls by its check box, then redraws. Disabled controls keep their
// values, and ShownFont still reads them.
void TFontDialog::EffectsChanged() {
  FOutlineColorButton->setEnabled(FOutline->isChecked());
  FOutlineWidth->setEnabled(FOutline->isChecked());
  FShadowColorButton->setEnabled(FShadow->isChecked());
  FBackOpacity->setEnabled(FBack->isChecked());
  Preview();
}

void TFontDialog::showEvent(QShowEvent* event) {
  // Each opening starts from the settings, which drops what a cancelled session left in the
  // controls. A spontaneous show, such as a return from the minimised state, must not discard work
  // in progress.
  if (!event->spontaneous()) Load();
  QDialog::showEvent(event);
}

// The order is fixed: the constructor pairs these texts by position with TPhotoSide::Names().
QStringList TFontDialog::SideTexts() {
  return {tr("of the shorter side"), tr("of the longer side"), tr("of the width"), tr("of the height")};
}

void TFontDialog::FaceChosen() {
  // With no face selected the lists stay as they are, and only the preview is renewed.
  if (FFont->currentIndex() >= 0) {
    // Clearing and refilling sends several change signals; the guard holds them back, so the one
    // Preview at the end sees complete lists.
    const TFillGuard guard(FFilling);
    const QString face = FFont->currentText();
    FFont->setToolTip(face);
    FStyle->clear();
    FSize->clear();
    QStringList styles;
    // Repeated style names are listed once, in the order the database gives them.
    for (const QString& style : QFontDatabase::styles(face))
      if (!styles.contains(style)) styles << style;
    FStyle->addItems(styles);
    // Each size carries its stored text: the "Auto" shown may be a translation.
    FSize->addItem(tr("Auto"), TFontSize::Automatic().Text());
    for (const QString& points : FixedSizes) FSize->addItem(points, points);
    // A new face starts with its first style and "Auto"; the earlier style and size are not
    // carried over. Load selects the stored ones after this.
    FStyle->setCurrentIndex(FStyle->count() > 0 ? 0 : -1);
    FSize->setCurrentIndex(0);
  }
  Preview();
}

// The size list's entry for a stored size. A fixed size the list does not
// offer (set in the store or by the command line) is added in its place, so
// the dialog shows the size in force and OK keeps it.
int TFontDialog::SizeIndex(const TFontSize& size) {
  // Searched by item data, not by the visible text, which may be translated for "Auto". A size
  // without points is automatic and is never inserted.
  const int index = FSize->findData(size.Text());
  if (index >= 0 || !size.Points()) return index;
  int at = 1;  // after "Auto"
  while (at < FSize->count() && FSize->itemData(at).toString().toInt() < *size.Points()) ++at;
  // A size of 15 passes "14" at entry 6 and goes in at entry 7, before "16"; a size above 72 goes
  // to the end. The entry lasts until FaceChosen rebuilds the list. Inserting can move the current
  // index, so the caller holds the fill guard.
  FSize->insertItem(at, size.Text(), size.Text());
  return at;
}

void TFontDialog::ComboBoxSizeChange() {
  // The share and its side only count for "Auto"; a fixed size keeps them for later.
  const bool automatic = TFontSize(FSize->currentData().toString()).IsAutomatic();
  // Disabled, the two controls still hold their values, so ShownFont passes them on with a fixed
  // size too.
  FAutoShare->setEnabled(automatic);
  FAutoSide->setEnabled(automatic);
  Preview();
}

namespace {
bool PickColor(QColorDialog* picker, QColor& color) {
  // Set before every showing, as the picker is reused and may still hold a colour from a cancelled
  // choice.
  picker->setCurrentColor(color);
  // On cancel the working colour is untouched, and the callers skip the redraw.
  if (picker->exec() != QDialog::Accepted) return false;
  color = picker->currentColor();
  return true;
}
}  // namespace

void TFontDialog::ButtonTextColorClick() {
  if (PickColor(FTextPicker, FTextColor)) Preview();
}

void TFontDialog::ButtonBackColorClick() {
  if (PickColor(FBackPicker, FBackColor)) Preview();
}

void TFontDialog::CheckBoxBackClick() {
  FBackColorButton->setEnabled(FBack->isChecked());
  // EffectsChanged sets this as well, but toggling the background box runs only this handler.
  FBackOpacity->setEnabled(FBack->isChecked());
  Preview();
}

// Changes in the controls end up here. The sample is rendered once and kept in FSample, so that
// repainting the box only has to scale the finished image.
void TFontDialog::Preview() {
  FSample = SampleImage();
  // Must follow SampleImage, which sets both FSample and FSampleDrawnShare. The two reductions
  // multiply: a sample drawn at half size and then scaled by 0.5 is shown at 25 %. The lower bound
  // keeps a tiny scale from reading as 0 %.
  const int percent = std::max(1, qRound(100 * SampleScale(FPaintBox->size()) * FSampleDrawnShare));
  // At full size the text is empty; the label keeps its height.
  FSampleScale->setText(percent < 100 ? tr("Shown at %1 % of its size").arg(percent) : QString());
  FPaintBox->update();
  Q_EMIT ShownFontChanged();
}

// The face the sample lies on: the box's colour (at its opacity when the
// stamp has effects, as the stamp blends it) over the dialog's face.
QColor TFontDialog::SampleFace() const {
  const TSFont shown = ShownFont();
  // Without a box the text lies on the dialog's own window colour.
  if (!shown.Background) return palette().color(QPalette::Window);
  // Without effects the box is shown in its plain colour, and the background opacity plays no
  // part.
  if (!HasStampEffects(shown)) return FBackColor;
  // One pixel is enough to let QPainter do the blending: window colour first, box colour over it,
  // then the result is read back.
  QImage face(1, 1, QImage::Format_ARGB32_Premultiplied);
  face.fill(palette().color(QPalette::Window));
  // The box colour comes premultiplied, while QColor expects plain components. The temporary
  // painter ends with this statement, so the pixel is finished before it is read.
  QPainter(&face).fillRect(face.rect(), QColor::fromRgba(qUnpremultiply(StampBoxColor(shown))));
  return face.pixelColor(0, 0);
}

TCanvasFont TFontDialog::SampleFont(int points) const {
  TCanvasFont font;
  font.Name = FFont->currentText();
  font.Size = points;
  font.Color = ToTColor(FTextColor);
  // This QFont only carries the two flags, so that style names are read by the same rule as in the
  // lists.
  QFont style;
  ApplyStyleName(style, FStyle->currentText());
  font.Bold = style.bold();
  font.Italic = style.italic();
  return font;
}

// The sample at the size the stamp would have, outline and shadow included,
// with room for all of them: the paint box scales it down to show it whole.
QImage TFontDialog::SampleImage() {
  const TSFont shown = ShownFont();
  // "Auto" is shown at 16 points.
  const int points = TFontSize(FSize->currentData().toString()).Points().value_or(16);
  // Beyond this the look is drawn smaller, effects alike, so that no stored
  // size can ask for a huge raster; the scale shown counts it.
  const TCanvasFont canvasFont = SampleFont(std::min(points, kLargestDrawnSample));
  // The share is 1 up to the largest drawn size and below 1 beyond it; Preview counts it into the
  // percentage shown.
  FSampleDrawnShare = double(FontPixelSize(canvasFont.Size)) / FontPixelSize(points);
  const QFont font = ToQFont(canvasFont);
  const QString sample = tr("Sample Text");
  const QFontMetrics metrics(font);
  TTextEffects effects = StampTextEffects(shown, FontPixelSize(points));
  // The effects are worked out for the full size and then reduced like the letters. At a share of
  // 0.25 an outline of 6 becomes 1.5, rounded to 2, and one of 1 would vanish but is held at 1. An
  // effect of zero stays off.
  for (int* reach : {&effects.OutlineWidth, &effects.ShadowOffset, &effects.ShadowBlur})
    if (*reach > 0) *reach = std::max(1, int(std::lround(*reach * FSampleDrawnShare)));
  const bool drawnAsStamp = HasStampEffects(shown);
  // The glyphs may reach past the line's cell (italics, swashes): both count.
  QPainterPath glyphs;
  // Text in a path is placed by its baseline; starting at the ascent puts the top of the line at y
  // = 0, in line with the cell rectangle joined below.
  glyphs.addText(0, metrics.ascent(), font, sample);
  const int margin = (drawnAsStamp ? effects.Margin() : 0) + 2;
  // Rounded outwards to whole pixels, joined with the line's cell, then widened by the margin. If
  // the glyphs start at -1.5 and the margin is 2, the left edge becomes -2 and then -4, and the
  // text is drawn at x = 4 in the image.
  const QRect bounds = glyphs.boundingRect()
                           .toAlignedRect()
                           .united(QRect(0, 0, metrics.horizontalAdvance(sample), metrics.height()))
                           .adjusted(-margin, -margin, margin, margin);
  QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  // Fills every pixel, as a new QImage is uninitialised, and lays the face under the text before
  // any semi-transparent drawing.
  image.fill(SampleFace());
  if (drawnAsStamp) {
    // Drawn as the stamp is, by the same canvas.
    TCanvas canvas(&image);
    canvas.SetFont(canvasFont);
    canvas.TextOutWithEffects(-bounds.left(), -bounds.top(), {sample}, metrics.height(), effects);
  } else {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(FTextColor);
    // drawText takes the baseline, hence the added ascent, while the canvas call above is given
    // the top of the line.
    painter.drawText(QPoint(-bounds.left(), -bounds.top() + metrics.ascent()), sample);
  }
  return image;
}

// The factor that fits FSample into the box; it never enlarges. Preview uses it for the percentage
// and PaintSample for the drawing, so both agree for the same box size.
double TFontDialog::SampleScale(const QSize& box) const {
  if (FSample.isNull()) return 1.0;
  // A sample scaled down keeps a little of the face round it.
  const QSize room = box - QSize(2 * kSamplePadding, 2 * kSamplePadding);
  // A sample that just fits is shown at full size without padding; the padding counts only once
  // scaling is needed.
  if (FSample.width() <= box.width() && FSample.height() <= box.height()) return 1.0;
  // The tighter side decides. With room for 350 by 60, a sample of 700 by 90 gives 0.5 and about
  // 0.67, so 0.5 is used.
  return std::min(double(room.width()) / FSample.width(), double(room.height()) / FSample.height());
}

void TFontDialog::PaintSample(QPainter& painter, const QRect& box) const {
  // The same face as in the sample image, so the edge of the image does not show against the box
  // around it.
  painter.fillRect(box, SampleFace());
  if (FSample.isNull()) return;
  // Centred, and scaled down when larger than the box: the look shown whole.
  const double scale = SampleScale(box.size());
  // Rounding to whole pixels could exceed the box by a pixel, hence the bound.
  const QSize shown = scale < 1.0 ? (QSizeF(FSample.size()) * scale).toSize().boundedTo(box.size()) : FSample.size();
  // Half of the free space goes to each side: a sample 200 wide in a box of 360 starts 80 from the
  // left.
  const QRect target(box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2,
                     shown.width(), shown.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, FSample);
}

// Collects the working state of the controls without changing the settings. Starting from the
// stored font keeps fields that have no control here.
TSFont TFontDialog::ShownFont() const {
  TSFont font = FSettings.SFont;  // CharacterCase stays
  font.Name = FFont->currentText();
  font.Style = FStyle->currentText();
  // Taken from the item data, since the text shown for "Auto" may be translated.
  font.Size = FSize->currentData().toString();
  font.AutoSize = FAutoShare->value();
  font.AutoSide = TPhotoSide(FAutoSide->currentData().toString());
  font.Background = FBack->isChecked();
  font.ColorText = ToTColor(FTextColor);
  font.ColorBackground = ToTColor(FBackColor);
  font.Outline = FOutline->isChecked();
  font.OutlineColor = ToTColor(FOutlineColor);
  // Entry 0, "Auto", is stored as 0; the other entries are plain numbers.
  font.OutlineWidth = FOutlineWidth->currentIndex() > 0 ? FOutlineWidth->currentText().toInt() : 0;
  font.Shadow = FShadow->isChecked();
  font.ShadowColor = ToTColor(FShadowColor);
  font.TextOpacity = FTextOpacity->value();
  font.BackgroundOpacity = FBackOpacity->value();
  return font;
}

void TFontDialog::ButtonOKClick() {
  // Changes the settings in memory only; nothing is written to the store here.
  FSettings.SFont = ShownFont();
  accept();
}
