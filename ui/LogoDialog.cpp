// The logo window.
#include "ui/LogoDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "stamp/LogoLayer.h"
#include "stamp/StampRender.h"

namespace {

// The dialog treats the settings themselves as its working copy. Load fills the controls from the
// two records, ControlsChanged reads the controls back into the records and emits Changed, and
// reject restores the copies that showEvent took. Because filling a control fires the same signals
// as a user's edit, Load raises FFilling and ControlsChanged returns while it is set. The copies
// must be taken before Load or any edit, or Cancel would have nothing true to go back to.
QSpinBox* NewSpinBox(const char* name, int min, int max, const QString& suffix) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  box->setRange(min, max);
  box->setSuffix(suffix);
  return box;
}

// A list whose items carry the stored names.
QComboBox* NewChoice(const char* name, const QList<std::pair<QString, QString>>& items) {
  // Made without a parent: the layout it is put in hands it to the dialog or to FFrame, which then
  // owns it.
  auto* box = new QComboBox;
  box->setObjectName(name);
  for (const auto& [caption, stored] : items) box->addItem(caption, stored);
  return box;
}

// findData gives -1 for a stored value the list lacks; max turns that into 0, so an unknown side
// shows as the first item, "Shorter".
void Choose(QComboBox* box, const QVariant& stored) { box->setCurrentIndex(std::max(0, box->findData(stored))); }

}  // namespace

TLogoDialog::TLogoDialog(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("LogoDialog");
  setWindowTitle(tr("Logo and frame"));
  ShowError = [](QWidget* owner, const QString& text) { QMessageBox::warning(owner, QString(), text); };

  FFile = new QLineEdit;
  FFile->setObjectName("EditLogoFile");
  FFile->setPlaceholderText(tr("No logo"));
  FFile->setMinimumWidth(260);
  auto* browse = new QPushButton(tr("Browse"));
  browse->setObjectName("ButtonLogoBrowse");
  auto* none = new QPushButton(tr("None"));
  none->setObjectName("ButtonLogoNone");
  FSize = NewSpinBox("SpinLogoSize", 1, 100, tr(" %"));
  FSide = NewChoice("ComboLogoSide", {{tr("of the shorter side"), "Shorter"},
                                      {tr("of the longer side"), "Longer"},
                                      {tr("of the width"), "Width"},
                                      {tr("of the height"), "Height"}});
  FLayout = NewChoice(
      "ComboLogoLayout",
      {{tr("Left of the text"), "Left"}, {tr("Above the text"), "Above"}, {tr("Alone, without the text"), "Alone"}});
  FPosition = new QComboBox;
  FPosition->setObjectName("ComboLogoPosition");
  // Items stand in reading order, so an item's index is not its placement number; the number
  // travels as item data and is looked up by Choose.
  for (int placement : StampPlacementsInReadingOrder())
    FPosition->addItem(QCoreApplication::translate("StampCorner", StampCornerNames()[placement].toUtf8().constData()),
                       placement);
  FOffsetX = NewSpinBox("SpinLogoOffsetX", 0, kMaxStampOffset, tr(" px"));
  FOffsetY = NewSpinBox("SpinLogoOffsetY", 0, kMaxStampOffset, tr(" px"));
  FOpacity = NewSpinBox("SpinLogoOpacity", 0, 100, tr(" %"));
  FFrame = new QGroupBox(tr("Frame: the stamp on a strip added to the photo"));
  FFrame->setObjectName("GroupFrame");
  // A checkable group box disables its children while unchecked, so Load needs no setEnabled for
  // the strip's controls.
  FFrame->setCheckable(true);
  FFrameWhere =
      NewChoice("ComboFrameWhere", {{tr("Under the photo"), "bottom"}, {tr("All around the photo"), "around"}});
  FFrameSize = NewSpinBox("SpinFrameSize", 1, 50, tr(" % of the shorter side"));
  FFrameColor = new QLineEdit;
  FFrameColor->setObjectName("EditFrameColor");
  // The whole text must match: "12AB" can be typed but is not yet acceptable, and a seventh digit
  // is refused.
  FFrameColor->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{6}")), FFrameColor));
  FFrameColor->setPlaceholderText(tr("RRGGBB"));
  auto* frameForm = new QFormLayout(FFrame);
  frameForm->addRow(tr("Strip"), FFrameWhere);
  frameForm->addRow(tr("Thickness"), FFrameSize);
  frameForm->addRow(tr("Colour (hex RGB)"), FFrameColor);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FFile, 1);
  fileRow->addWidget(browse);
  fileRow->addWidget(none);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(FSize);
  sizeRow->addWidget(FSide, 1);
  auto* offsetRow = new QHBoxLayout;
  offsetRow->addWidget(FOffsetX);
  offsetRow->addWidget(FOffsetY);
  auto* form = new QFormLayout;
  form->addRow(tr("PNG or SVG file"), fileRow);
  form->addRow(tr("Size (longer side)"), sizeRow);
  form->addRow(tr("Placed"), FLayout);
  form->addRow(tr("Position when alone"), FPosition);
  form->addRow(tr("Offset X, Y when alone"), offsetRow);
  form->addRow(tr("Opacity"), FOpacity);

  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("ButtonCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(FFrame);
  layout->addLayout(buttons);

  // Connected only once every control exists and is filled: adding the first item to a combo box
  // emits currentIndexChanged, which would run ControlsChanged on controls not yet made.
  connect(FFile, &QLineEdit::editingFinished, this, &TLogoDialog::ControlsChanged);
  connect(browse, &QPushButton::clicked, this, &TLogoDialog::ButtonBrowseClick);
  connect(none, &QPushButton::clicked, this, [this] {
    FFile->clear();
    ControlsChanged();
  });
  connect(FFrame, &QGroupBox::toggled, this, &TLogoDialog::ControlsChanged);
  connect(FFrameColor, &QLineEdit::editingFinished, this, &TLogoDialog::ControlsChanged);
  for (QSpinBox* box : {FSize, FOffsetX, FOffsetY, FOpacity, FFrameSize})
    connect(box, &QSpinBox::valueChanged, this, &TLogoDialog::ControlsChanged);
  for (QComboBox* box : {FSide, FLayout, FPosition, FFrameWhere})
    connect(box, &QComboBox::currentIndexChanged, this, &TLogoDialog::ControlsChanged);
  connect(ok, &QPushButton::clicked, this, &TLogoDialog::ButtonOKClick);
  connect(cancel, &QPushButton::clicked, this, &TLogoDialog::reject);
}

void TLogoDialog::showEvent(QShowEvent* event) {
  // Taken at showing, not in the constructor, since one dialog object is opened many times and
  // each opening needs its own state to return to.
  FOpened = FSettings.Logo;
  FOpenedFrame = FSettings.Frame;
  Load();
  QDialog::showEvent(event);
}

void TLogoDialog::Load() {
  // The reference below looks straight into the settings, so a ControlsChanged let through halfway
  // would overwrite values that the following lines have still to read.
  FFilling = true;
  const TLogo& logo = FSettings.Logo;
  FFile->setText(logo.File);
  // The spin box clamps to its range: a stored 150 shows as 100, and the next ControlsChanged
  // stores 100.
  FSize->setValue(logo.Size);
  Choose(FSide, logo.Side);
  Choose(FLayout, logo.Layout);
  // scKeep is shown as scTopLeft. The cast to int matches the type of the item data.
  Choose(FPosition, int(logo.Position.Corner() == scKeep ? scTopLeft : logo.Position.Corner()));
  FOffsetX->setValue(logo.Offset.x());
  FOffsetY->setValue(logo.Offset.y());
  FOpacity->setValue(logo.Opacity);
  const TFrame& frame = FSettings.Frame;
  FFrame->setChecked(frame.Enabled);
  Choose(FFrameWhere, FrameAround(frame) ? "around" : "bottom");
  FFrameSize->setValue(frame.Size);
  FFrameColor->setText(FrameColorText(FrameColor(frame)));
  FFilling = false;
  // Read from the list, not the record, so that a layout Choose replaced by the first item counts
  // as "Left" and leaves the position and offsets disabled.
  const bool alone = FLayout->currentData().toString() == QLatin1String("Alone");
  FPosition->setEnabled(alone);
  FOffsetX->setEnabled(alone);
  FOffsetY->setEnabled(alone);
}

// Into the settings at once, so that the preview shows it.
void TLogoDialog::ControlsChanged() {
  if (FFilling) return;
  // Starts from the stored record, so anything in it without a control here is kept.
  TLogo logo = FSettings.Logo;
  logo.File = FFile->text().trimmed();
  logo.Size = FSize->value();
  logo.Side = FSide->currentData().toString();
  logo.Layout = FLayout->currentData().toString();
  logo.Position = TStampCorner(FPosition->currentData().toInt());
  logo.Offset = QPoint(FOffsetX->value(), FOffsetY->value());
  logo.Opacity = FOpacity->value();
  TFrame frame = FSettings.Frame;
  frame.Enabled = FFrame->isChecked();
  frame.Where = FFrameWhere->currentData().toString();
  frame.Size = FFrameSize->value();
  // Another control can bring us here while the colour is half typed; "12AB" then leaves the
  // stored colour alone. Upper case makes "ff8800" and "FF8800" compare equal.
  if (FFrameColor->hasAcceptableInput()) frame.Color = FFrameColor->text().toUpper();
  // Leaving a field and then pressing OK comes through here twice; the second pass finds nothing
  // new and emits nothing.
  if (logo == FSettings.Logo && frame == FSettings.Frame) return;
  FSettings.Logo = logo;
  FSettings.Frame = frame;
  // Must follow the two assignments: Load reads the settings and would otherwise put the old
  // values back into the controls.
  Load();  // the places' controls follow the layout
  Q_EMIT Changed();
}

void TLogoDialog::ButtonBrowseClick() {
  const QString file =
      QFileDialog::getOpenFileName(this, tr("Logo"), FFile->text(), tr("Logos (*.png *.svg *.svgz);;All files (*)"));
  if (file.isEmpty()) return;
  // setText does not emit editingFinished, so ControlsChanged has to be called by hand, as the
  // None button does after clear.
  FFile->setText(file);
  ControlsChanged();
}

void TLogoDialog::ButtonOKClick() {
  ControlsChanged();
  QString why;
  // Only the reason decides, not the returned logo. A refused file stays in the settings while the
  // dialog remains open, until another is chosen or reject restores the old one.
  LoadLogo(FSettings.Logo, &why);
  if (!why.isEmpty()) {
    ShowError(this, why);
    return;
  }
  accept();
}

// Escape and the close box arrive here too, through QDialog. Changed is emitted only if something
// was really put back, so an untouched dialog causes no redraw.
void TLogoDialog::reject() {
  if (!(FSettings.Logo == FOpened) || !(FSettings.Frame == FOpenedFrame)) {
    FSettings.Logo = FOpened;
    FSettings.Frame = FOpenedFrame;
    Q_EMIT Changed();
  }
  QDialog::reject();
}
