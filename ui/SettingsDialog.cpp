// The settings dialog.
#include "ui/SettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "settings/SettingsBase.h"
#include "ui/FoldersDialog.h"
#include "ui/Languages.h"

namespace {

// Each "$" takes the separator; the month name and the ISO form keep theirs.
const QStringList DatePatterns = {"YYYY$MM$DD", "DD$MM$YYYY",  "YY$MM$DD",  "DD$MM$YY",
                                  "MM$DD$YYYY", "DD MMM YYYY", "YYYY-MM-DD"};
// RewriteList pairs row i of a list with pattern i, so the lists must hold these patterns in this
// order. The slash of "AM/PM" is plain text and stays: with "-" the last one becomes "hh-mm
// AM/PM".
const QStringList TimePatterns = {"HH$MM$SS", "HH$MM", "hh$mm AM/PM"};

// The patterns with every "$" replaced by the separator, as the lists show them.
QStringList WithSeparator(const QStringList& patterns, const QString& separator) {
  QStringList items;
  // Each pattern is taken by value because replace() edits the string in place; the shared
  // constants must keep their "$" for the next separator.
  for (QString p : patterns) items << p.replace("$", separator, Qt::CaseInsensitive);
  return items;
}

// Selects the item of exactly that text, or nothing.
void SelectText(QComboBox* combo, const QString& text) {
  // findText gives -1 for a text the list lacks, and setCurrentIndex(-1) clears the selection.
  // currentText() is then empty, which is what Save stores.
  combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Selects the item whose data is that stored text.
void SelectData(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findData(text)); }

// The list is made without a parent; the layout it is later added to hands it to the widget that
// owns the layout. With no items given it starts empty, for the caller or Load to fill.
QComboBox* MakeList(const QString& name, const QString& hint, const QStringList& items = {}) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->setToolTip(hint);
  combo->addItems(items);
  return combo;
}

// The zones the list offers besides "as recorded" and "the photo's own": the
// whole and half hours and the three quarter-hour offsets in use, west to east.
QStringList FixedZones() {
  QStringList zones;
  // Counts in quarter hours, from -48 (12 hours west) to 56 (14 hours east). Of these 105 steps,
  // 56 pass the test below: 27 whole hours, 26 half hours and three quarter-hour offsets.
  for (int quarter = -12 * 4; quarter <= 14 * 4; ++quarter) {
    // The minutes past the whole hour, without the sign, since % would keep it: -14 quarters give
    // 14 % 4 = 2, so 30 minutes, which is 3:30 west. The quarter-hour offsets are compared with
    // the sign, as 23, 35 and 51 (5:45, 8:45 and 12:45), so only the eastern ones are let in.
    const int minutes = std::abs(quarter) % 4 * 15;
    const bool used =
        minutes == 0 || minutes == 30 || quarter == 5 * 4 + 3 || quarter == 8 * 4 + 3 || quarter == 12 * 4 + 3;
    // The offset is passed in seconds: 23 quarters make 23 * 15 * 60 = 20700.
    if (used) zones << UTCOffsetText(quarter * 15 * 60);
  }
  return zones;
}

// A frame with a caption around a row of controls.
QGroupBox* Frame(const QString& caption, std::initializer_list<QWidget*> controls) {
  // The layout is made on the frame, so each control added to it becomes the frame's child and is
  // deleted with it. Controls stand from left to right in the order of the list.
  auto* frame = new QGroupBox(caption);
  auto* row = new QHBoxLayout(frame);
  for (QWidget* w : controls) row->addWidget(w);
  return frame;
}

}  // namespace

// Works through two signals: valueChanged, for whatever moves the value, renews the hint, and
// sliderMoved, sent only while the thumb is dragged, shows the tip at once. The track bar is the
// context of both connections, so they end with it. Call this once for a track bar, as a second
// call would connect everything again.
void ShowTrackBarPosition(QSlider* trackBar) {
  // valueChanged comes only with the next change, so the hint for the present value is set here.
  trackBar->setToolTip(QString::number(trackBar->value()));
  QObject::connect(trackBar, &QSlider::valueChanged, trackBar,
                   [trackBar](int value) { trackBar->setToolTip(QString::number(value)); });
  QObject::connect(trackBar, &QSlider::sliderMoved, trackBar, [trackBar](int value) {
    // The style finds the thumb from an option that describes the track bar, and QSlider's own way
    // to fill one is protected. It is therefore filled by hand: range, orientation, ticks and
    // position all affect where the thumb is.
    QStyleOptionSlider option;
    option.initFrom(trackBar);
    option.orientation = trackBar->orientation();
    option.minimum = trackBar->minimum();
    option.maximum = trackBar->maximum();
    // The position comes from the signal, so the rectangle is that of the thumb where it has just
    // been dragged.
    option.sliderPosition = value;
    option.sliderValue = value;
    option.tickPosition = trackBar->tickPosition();
    option.subControls = QStyle::SC_SliderHandle;
    const QRect handle =
        trackBar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, trackBar);
    // Above the thumb, so the finger or pointer does not hide it.
    const QPoint above = trackBar->mapToGlobal(QPoint(handle.center().x(), handle.top() - 24));
    // showText takes screen coordinates, hence the mapToGlobal above.
    QToolTip::showText(above, QString::number(value), trackBar);
  });
}

// Goes through all top-level windows, hidden ones included, so visibility is tested too. Leaving
// out dialogs also keeps a message box that ShowMessageAbove has put on top from becoming the
// owner of the next one.
QWidget* AlwaysOnTopWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !qobject_cast<QDialog*>(w)) return w;
  return nullptr;
}

QMessageBox::StandardButton ShowMessageAbove(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, const QString& caption) {
  QWidget* onTop = AlwaysOnTopWindow();
  QMessageBox box(icon, caption, text, buttons, onTop ? onTop : parent);
  // Set before exec() shows the box, because changing the flags of a window already shown hides
  // it.
  if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // With NoButton the choice of the default is left to QMessageBox.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // For standard buttons exec() returns the button's own value as an int, so the cast back is
  // enough.
  return QMessageBox::StandardButton(box.exec());
}

// Makes the controls, joins them in layouts, and only then calls Load, which touches nearly every
// control and so needs all of them to exist. The size is fixed last, when the lists have their
// items and the size hint counts them.
TSettingsDialog::TSettingsDialog(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("FS");
  setWindowTitle(tr("Settings"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The default report is a plain member that can be replaced after construction. Save tests it
  // before the call, so an empty function simply keeps a failure silent.
  ShowSaveError = [](QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, owner);
    box.exec();
  };

  FQuality = new QSlider(Qt::Horizontal);
  FQuality->setObjectName("TrackBarQuality");
  FQuality->setRange(1, 100);
  FQuality->setPageStep(5);
  FQuality->setTickInterval(5);
  FQuality->setTickPosition(QSlider::TicksBelow);
  // Only a starting position; Load puts the stored quality in its place before the dialog is
  // shown.
  FQuality->setValue(95);
  ShowTrackBarPosition(FQuality);
  FQualityValue = new QLabel;
  FQualityValue->setObjectName("LabelQuality");
  // Room for "100", so the track bar does not move as the number grows.
  FQualityValue->setMinimumWidth(FQualityValue->fontMetrics().horizontalAdvance("100") + 4);
  FQualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // QLabel::setNum exists for int and for double, so the overload has to be named.
  connect(FQuality, &QSlider::valueChanged, FQualityValue, qOverload<int>(&QLabel::setNum));
  FSameQuality = new QRadioButton(tr("Same as the source"));
  FSameQuality->setObjectName("RadioButtonSameQuality");
  FSameQuality->setToolTip(
      tr("Each photo at the quality estimated from its own compression, so that it keeps about "
         "its size"));
  FFixedQuality = new QRadioButton(tr("Fixed:"));
  FFixedQuality->setObjectName("RadioButtonFixedQuality");
  // Moving the quality chooses it.
  connect(FQuality, &QSlider::actionTriggered, FFixedQuality, [this] { FFixedQuality->setChecked(true); });

  FWorkers = new QSpinBox;
  FWorkers->setObjectName("SpinBoxWorkers");
  FWorkers->setRange(0, kMaxWorkers);
  // A spin box shows this text in place of its minimum, so the stored number 0 reads "Automatic".
  FWorkers->setSpecialValueText(tr("Automatic"));
  FWorkers->setToolTip(
      tr("How many photos are stamped at once. Automatic: one per processor, fewer when memory "
         "is short. The stamped photos and the log are the same whatever the number."));
  auto* workersLabel = new QLabel(tr("Photos stamped at once:"));
  workersLabel->setBuddy(FWorkers);
  // The language list is handled through the helpers of ui/Languages.h throughout: made here, set
  // by SelectLanguage in Load and read by ChosenLanguage in Save.
  FLanguage = MakeLanguageList();
  auto* languageLabel = new QLabel(tr("Language:"));
  languageLabel->setBuddy(FLanguage);

  // Left empty here, like the time list below, because the items depend on the stored separator;
  // Load puts them in.
  FDate = MakeList("ComboBoxDate", tr("Format"));
  FDateSeparator = MakeList("ComboBoxDateSeparator", tr("Separator"), {"/", "-", "."});
  FTime = MakeList("ComboBoxTime", tr("Format"));
  FTimeSeparator = MakeList("ComboBoxTimeSeparator", tr("Separator"), {":", ".", "-"});
  // The date and time items come later and are rewritten when a separator changes, so the width
  // has to follow the contents and not only those of the first showing.
  for (QComboBox* list : {FDate, FDateSeparator, FTime, FTimeSeparator})
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  FDateSeparator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  FTimeSeparator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  // These three also set the member pointers of the controls they make, so they have to run before
  // Load.
  QWidget* dates = MakeDateControls();
  QWidget* existing = MakeExistingControls();
  QWidget* exportControls = MakeExportControls();

  // Makes a check box without a parent and gives it a hint only when there is one. The object
  // names identify the controls independently of the translated captions.
  auto check = [](const QString& name, const QString& text, const QString& hint = QString()) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    if (!hint.isEmpty()) box->setToolTip(hint);
    return box;
  };
  FRecursive = check("CheckBoxRecursive", tr("Stamp photos in source folder subfolders"));
  FCopy = check("CheckBoxCopy", tr("Copy unstamped photos to a subfolder"));
  FClip = check("CheckBoxClip", tr("Trim tag leading and trailing spaces"));
  FForce = check("CheckBoxForce", tr("Force stamping already stamped photos"),
                 tr("Stamps photos even if they carry the mark of an earlier run, in either place"));
  FKeep = check("CheckBoxKeep", tr("Keep Thumbnail, IPTC and XMP data"));
  FOnly = check("CheckBoxOnly", tr("Log errors and unstamped files information only"));
  FSave = check("CheckBoxSave", tr("Automatically save log file in destination folder"));
  FOpen = check("CheckBoxOpen", tr("Automatically open destination folder after finishing"));
  FShutdown = check("CheckBoxShutdown", tr("Shutdown PC when done"));
  FSmaller = check("CheckBoxSmaller", tr("Smaller files"),
                   tr("Huffman tables fitted to each photo: the same pixels in a file a few per cent smaller"));
  FLossless = check("CheckBoxLossless", tr("Keep the photo's own compression outside the stamp"),
                    tr("Only the blocks under the stamp are encoded again, with the photo's own quantisation tables "
                       "and, wherever they have codes for the new blocks, its own Huffman tables (the log tells "
                       "when they had to be refitted); the rest of the photo is kept exactly as it was. The quality "
                       "then applies only to photos that have to be encoded whole (CMYK photos, for one)."));
  FKeepPreviews = check("CheckBoxKeepPreviews", tr("Keep the camera's previews unchanged"),
                        tr("The thumbnail and the other previews in the file stay as the camera made them, without "
                           "the stamp; otherwise they are made again from the stamped photo."));
  FOutputJPEG = check("CheckBoxOutputJPEG", tr("Write photos of other formats as JPEG"),
                      tr("A photo that is not a JPEG is written as a JPEG named .jpg, with its metadata and colour "
                         "profile; otherwise each photo keeps its own format. JPEG photos stay as they are."));
  // The photo's own tables decide the quality of what is encoded again.
  connect(FLossless, &QCheckBox::toggled, this, &TSettingsDialog::EnableQuality);

  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* folders = new QPushButton(tr("Folders"));
  folders->setObjectName("ButtonFolders");
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("ButtonCancel");
  // OK goes through ButtonOKClick and not straight to accept(), because the clock correction may
  // be refused and the dialog then has to stay open.
  connect(ok, &QPushButton::clicked, this, &TSettingsDialog::ButtonOKClick);
  connect(folders, &QPushButton::clicked, this, &TSettingsDialog::ButtonFoldersClick);
  // reject is virtual, so this connection runs the override here, which also takes back the
  // folders.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  auto* quality = new QGroupBox(tr(" Quality "));
  quality->setObjectName("GroupBoxQuality");
  // The mode goes on a line of its own below the quality it switches off.
  auto* qualityRows = new QVBoxLayout(quality);
  // The two quality choices sit in separate rows, but both rows belong to the layout of the same
  // group box. The radio buttons are therefore siblings, which is what makes Qt uncheck one when
  // the other is checked.
  auto* qualityChoice = new QHBoxLayout;
  qualityChoice->addWidget(FSameQuality);
  qualityChoice->addStretch();
  qualityRows->addLayout(qualityChoice);
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(FFixedQuality);
  qualityRow->addWidget(FQuality);
  qualityRow->addWidget(FQualityValue);
  qualityRow->addWidget(FSmaller);
  qualityRows->addLayout(qualityRow);
  qualityRows->addWidget(FLossless);
  qualityRows->addWidget(FKeepPreviews);
  qualityRows->addWidget(FOutputJPEG);
  layout->addWidget(quality);
  auto* formats = new QHBoxLayout;
  // The numbers are stretch factors: the date frame and the time frame share the width about 3 to
  // 2.
  formats->addWidget(Frame(tr(" Date "), {FDate, FDateSeparator}), 3);
  formats->addWidget(Frame(tr(" Time "), {FTime, FTimeSeparator}), 2);
  layout->addLayout(formats);
  layout->addWidget(dates);
  layout->addWidget(exportControls);
  auto* workers = new QHBoxLayout;
  workers->addWidget(workersLabel);
  workers->addWidget(FWorkers);
  workers->addStretch();
  layout->addLayout(workers);
  layout->addWidget(existing);
  auto* language = new QHBoxLayout;
  language->addWidget(languageLabel);
  language->addWidget(FLanguage);
  language->addWidget(new QLabel(tr("(after a restart)")));
  language->addStretch();
  layout->addLayout(language);
  // The order here is the order on the screen. The other check boxes stand in the group boxes
  // above.
  for (QCheckBox* box : {FRecursive, FCopy, FClip, FForce, FKeep, FOnly, FSave, FOpen, FShutdown})
    layout->addWidget(box);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(folders);
  buttons->addStretch();
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Load also selects separators, but blocks the signals of these two lists while it does, so only
  // later changes reach the handlers.
  connect(FDateSeparator, &QComboBox::currentIndexChanged, this, &TSettingsDialog::ComboBoxDateSeparatorChange);
  connect(FTimeSeparator, &QComboBox::currentIndexChanged, this, &TSettingsDialog::ComboBoxTimeSeparatorChange);

  // A child of this dialog, working on the same settings object: what its OK changes is in the
  // settings at once, before this dialog's own OK. That is why FOutputShown is kept.
  FFolders = new TFoldersDialog(settings, this);
  Load();
  // Gives reject() valid folders to put back even before the first showing; showEvent renews them
  // each time the dialog is opened.
  FOutputShown = settings.Output;

  // The design size, grown only where this platform's fonts need more room.
  setFixedSize(QSize(350, 410).expandedTo(sizeHint()));
}

// What becomes of a stamped file that is there already, and where the mark
// goes: each list item's data is its stored text.
QWidget* TSettingsDialog::MakeExistingControls() {
  FExisting = MakeList("ComboBoxExisting", tr("Asked once per run, when the first such photo is met; the answer "
                                              "goes for the rest of the run"));
  // The caption is translated but the data is not, so SelectData and SaveExisting work the same in
  // every language. The data is made from the enumeration by the same class that reads it back.
  FExisting->addItem(tr("Keep both (numbered)"), TExistingOutputs(exNumber).Text());
  FExisting->addItem(tr("Replace"), TExistingOutputs(exReplace).Text());
  FExisting->addItem(tr("Skip"), TExistingOutputs(exSkip).Text());
  FExisting->addItem(tr("Ask"), TExistingOutputs(exAsk).Text());
  auto* existingLabel = new QLabel(tr("When a stamped photo is already in the destination:"));
  existingLabel->setBuddy(FExisting);
  FNote = new QCheckBox(tr("Mark stamped photos (Recommended)"));
  FNote->setObjectName("CheckBoxNote");
  FNote->setToolTip(tr("Prevents stamping already stamped photos; either mark is found"));
  FMarkIn = MakeList("ComboBoxMark", tr("Corvalen's own XMP property leaves the description, which viewers show "
                                        "as the caption, as it is"));
  FMarkIn->addItem(tr("in Corvalen's own XMP property"), TMarkPlace(mlXMP).Text());
  FMarkIn->addItem(tr("as \"(stamped)\" after the description"), TMarkPlace(mlDescription).Text());
  // toggled is sent only when the state changes, so LoadExisting sets the first state itself.
  connect(FNote, &QCheckBox::toggled, FMarkIn, &QWidget::setEnabled);

  auto* frame = new QGroupBox(tr(" Stamped photos "));
  frame->setObjectName("GroupBoxExisting");
  auto* rows = new QVBoxLayout(frame);
  rows->addWidget(existingLabel);
  rows->addWidget(FExisting);
  auto* mark = new QHBoxLayout;
  mark->addWidget(FNote);
  mark->addWidget(FMarkIn, 1);
  rows->addLayout(mark);
  return frame;
}

void TSettingsDialog::LoadExisting(const TCommon& common) {
  SelectData(FExisting, common.Existing.Text());
  SelectData(FMarkIn, common.MarkIn.Text());
  // Set directly from the setting, because Load's setChecked on FNote sends no signal when the box
  // already has that state.
  FMarkIn->setEnabled(common.MarkStamped);
}

// Writes into the copy that Save is preparing; MarkStamped is filled in by Save itself. The place
// of the mark is stored even while its list is disabled, so switching marking off does not lose
// the choice.
void TSettingsDialog::SaveExisting(TCommon& common) const {
  common.Existing = TExistingOutputs(FExisting->currentData().toString());
  common.MarkIn = TMarkPlace(FMarkIn->currentData().toString());
}

QWidget* TSettingsDialog::MakeDateControls() {
  // Free text: nothing is checked while typing. ButtonOKClick refuses what ParseClockOffset cannot
  // read.
  FClockOffset = new QLineEdit;
  FClockOffset->setObjectName("EditClockOffset");
  FClockOffset->setPlaceholderText(tr("+1h, -1d 2h 30m"));
  FClockOffset->setToolTip(
      tr("Corrects the camera's clock in what is stamped: days (d), hours (h), minutes (m) and seconds (s), "
         "with + or -; 0 for none. The photo's own dates are never changed."));
  auto* clockLabel = new QLabel(tr("Clock correction:"));
  clockLabel->setBuddy(FClockOffset);
  FTimeZone = MakeList("ComboBoxTimeZone",
                       tr("The zone the stamped dates are shown in. A date is moved only when the zone it was "
                          "recorded in is known."));
  // The data of this item and the next are the words stored in the settings; for the fixed zones
  // below it is the bare offset, and "UTC" is only in the caption.
  FTimeZone->addItem(tr("As recorded"), QStringLiteral("none"));
  FTimeZone->addItem(tr("The photo's own zone"), QStringLiteral("photo"));
  for (const QString& zone : FixedZones()) FTimeZone->addItem(tr("UTC%1").arg(zone), zone);
  // The list starts with 58 entries (two words and 56 offsets), so it scrolls after twelve.
  FTimeZone->setMaxVisibleItems(12);
  auto* zoneLabel = new QLabel(tr("Zone:"));
  zoneLabel->setBuddy(FTimeZone);
  FFileTime = new QCheckBox(tr("Date photos without a date by their file's time"));
  FFileTime->setObjectName("CheckBoxFileTime");
  FFileTime->setToolTip(tr("The file's modification time is often when the photo was copied, not when it was taken"));

  auto* frame = new QGroupBox(tr(" Clock and zone of the stamped dates "));
  frame->setObjectName("GroupBoxDates");
  auto* rows = new QVBoxLayout(frame);
  auto* row = new QHBoxLayout;
  row->addWidget(clockLabel);
  row->addWidget(FClockOffset, 1);
  row->addWidget(zoneLabel);
  row->addWidget(FTimeZone, 1);
  rows->addLayout(row);
  rows->addWidget(FFileTime);
  return frame;
}

// A stored zone the list lacks (only a hand-edited store gives one) is added, so that it is kept.
QWidget* TSettingsDialog::MakeExportControls() {
  FResizeKind = MakeList("ComboBoxResize", tr("Brings each photo, as it is shown, down to this size in the same pass; "
                                              "a smaller photo is never enlarged. The stamp is drawn on the resized "
                                              "photo. Resized photos are encoded whole: the lossless mode is off."));
  // The data is the kind as an int, so EnableResize and SaveExport do not depend on the order of
  // the items or on the language.
  FResizeKind->addItem(tr("Own size"), int(TOutputResize::orNone));
  FResizeKind->addItem(tr("Longer side"), int(TOutputResize::orLong));
  FResizeKind->addItem(tr("Shorter side"), int(TOutputResize::orShort));
  FResizeKind->addItem(tr("Fit inside"), int(TOutputResize::orFit));
  const auto side = [](const QString& name) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // One shared range for both sides. Starting at 1 it rules out a side of zero, and a larger
    // typed or loaded value is held at kMaxResizeSide.
    box->setRange(1, kMaxResizeSide);
    box->setSuffix(tr(" px"));
    return box;
  };
  FResizeWidth = side("SpinEditResizeWidth");
  FResizeHeight = side("SpinEditResizeHeight");
  FResizeBy = new QLabel(tr("x"));
  auto* resizeLabel = new QLabel(tr("Resize:"));
  resizeLabel->setBuddy(FResizeKind);
  FStripGPS = new QCheckBox(tr("Remove the location (GPS) from the stamped photos"));
  FStripGPS->setObjectName("CheckBoxStripGPS");
  FStripGPS->setToolTip(tr("The EXIF GPS data and every XMP GPS property are left out of the stamped photos"));
  // Connected only now, for adding the first item already changes the current index from -1 to 0.
  // EnableResize would then run before the side boxes and the "x" label were made.
  connect(FResizeKind, &QComboBox::currentIndexChanged, this, &TSettingsDialog::EnableResize);

  auto* frame = new QGroupBox(tr(" Export "));
  frame->setObjectName("GroupBoxExport");
  auto* rows = new QVBoxLayout(frame);
  auto* row = new QHBoxLayout;
  row->addWidget(resizeLabel);
  row->addWidget(FResizeKind);
  row->addWidget(FResizeWidth);
  row->addWidget(FResizeBy);
  row->addWidget(FResizeHeight);
  row->addStretch();
  rows->addLayout(row);
  rows->addWidget(FStripGPS);
  return frame;
}

// The box's height is only for "Fit inside"; no size at all for the own one.
void TSettingsDialog::EnableResize() {
  const int kind = FResizeKind->currentData().toInt();
  // For the own size the width box stays in view but disabled, while the second side is hidden
  // altogether unless it is used.
  FResizeWidth->setEnabled(kind != TOutputResize::orNone);
  FResizeBy->setVisible(kind == TOutputResize::orFit);
  FResizeHeight->setVisible(kind == TOutputResize::orFit);
}

// Shows suggestions where the stored resize has no number of its own. A stored longer side of 1600
// gives 1600 and 1080; no resize at all gives 2048 and 1080.
void TSettingsDialog::LoadExport(const TOutput& output) {
  const TOutputResize& resize = output.Resize;
  // A kind the list lacks gives -1, which max turns into row 0, "Own size".
  FResizeKind->setCurrentIndex(std::max(0, FResizeKind->findData(int(resize.Kind()))));
  FResizeWidth->setValue(resize.Active() ? resize.Width() : 2048);
  FResizeHeight->setValue(resize.Kind() == TOutputResize::orFit ? resize.Height() : 1080);
  FStripGPS->setChecked(output.StripGPS);
  // Called directly because setCurrentIndex sends no signal when the row stays the same, as when
  // "Own size" is loaded over "Own size".
  EnableResize();
}

// The resize is handed over in its text form: "Fit inside" with 2048 and 1080 becomes
// "fit:2048x1080", and "Longer side" becomes "long:2048". The height is then dropped, so the next
// Load shows 1080 again.
void TSettingsDialog::SaveExport(TOutput& output) const {
  const int width = FResizeWidth->value(), height = FResizeHeight->value();
  switch (FResizeKind->currentData().toInt()) {
    case TOutputResize::orLong:
      output.Resize = TOutputResize(QStringLiteral("long:%1").arg(width));
      break;
    case TOutputResize::orShort:
      output.Resize = TOutputResize(QStringLiteral("short:%1").arg(width));
      break;
    case TOutputResize::orFit:
      output.Resize = TOutputResize(QStringLiteral("fit:%1x%2").arg(width).arg(height));
      break;
    // "Own size" ends here: a default resize, whatever numbers the boxes still hold.
    default:
      output.Resize = TOutputResize();
  }
  output.StripGPS = FStripGPS->isChecked();
}

void TSettingsDialog::LoadDates(const TFormat& format) {
  FFileTime->setChecked(format.FileTime);
  FClockOffset->setText(ClockOffsetText(format.ClockOffset));
  const QString zone = format.TimeZone.Text();
  // The added item goes to the end of the list and stays there for the life of the dialog. It also
  // makes sure that the findData below finds a row, so that Save does not read empty data from a
  // list without a selection.
  if (FTimeZone->findData(zone) < 0) FTimeZone->addItem(tr("UTC%1").arg(zone), zone);
  FTimeZone->setCurrentIndex(FTimeZone->findData(zone));
}

// Can be called again at any time: it overwrites what was typed or chosen and rebuilds the date
// and time lists. Signals that come only with a change cannot be relied on here, so the states
// that depend on them are also set directly.
void TSettingsDialog::Load() {
  const TOutput output = FSettings.Output;
  const TFormat format = FSettings.Format;
  // setValue sends valueChanged but not actionTriggered, so filling in the quality does not choose
  // "Fixed" the way the user's own movement does.
  FQuality->setValue(output.Quality);  // held within 1 to 100
  FSmaller->setChecked(output.Optimize);
  FLossless->setChecked(output.Lossless);
  (output.SameQuality ? FSameQuality : FFixedQuality)->setChecked(true);
  // Needed even though toggled is connected to it, since no signal comes when the box was already
  // in the stored state.
  EnableQuality();
  FKeepPreviews->setChecked(output.KeepPreviews);
  FOutputJPEG->setChecked(output.OutputFormat.IsJPEG());
  FWorkers->setValue(output.Workers);
  LoadExport(output);

  // Without these, selecting a stored separator would run the change handlers and rewrite lists
  // that have just been built. The blocks last until the end of the method.
  const QSignalBlocker blockDate(FDateSeparator), blockTime(FTimeSeparator);
  FDate->clear();
  FDate->addItems(WithSeparator(DatePatterns, format.DateSeparator));
  FTime->clear();
  FTime->addItems(WithSeparator(TimePatterns, format.TimeSeparator));
  // The stored format may hold "$" or, as Save writes it, the separator itself; both lead to the
  // item's text. With ".", "DD$MM$YYYY" and "DD.MM.YYYY" both select the second row. With "-" the
  // first and last rows read the same, and the first is selected.
  SelectText(FDate, QString(format.Date).replace("$", format.DateSeparator, Qt::CaseInsensitive));
  SelectText(FDateSeparator, format.DateSeparator);
  SelectText(FTime, QString(format.Time).replace("$", format.TimeSeparator, Qt::CaseInsensitive));
  SelectText(FTimeSeparator, format.TimeSeparator);
  LoadDates(format);

  const TCommon common = FSettings.Common;
  const TLog log = FSettings.Log;
  FRecursive->setChecked(common.ScanSubfolders);
  LoadExisting(common);
  SelectLanguage(FLanguage, common.Language);
  FCopy->setChecked(common.CopySkipped);
  FClip->setChecked(common.TrimSpaces);
  FNote->setChecked(common.MarkStamped);
  FForce->setChecked(common.ForceStamp);
  FKeep->setChecked(common.KeepMETA);
  FOnly->setChecked(log.FailsOnly);
  FSave->setChecked(log.AutoSave);
  FOpen->setChecked(common.OpenFolder);
  FShutdown->setChecked(common.Shutdown);
  // The hint and the number are set by hand for the case where the stored quality equals the
  // present one: loading 95 over the initial 95 sends no valueChanged, and the label would stay
  // empty.
  FQuality->setToolTip(QString::number(FQuality->value()));
  FQualityValue->setNum(FQuality->value());
}

// The photo's own tables decide the quality of what lossless mode encodes again.
void TSettingsDialog::EnableQuality() {
  // Only the use of the controls is switched off. Their values stay, and Save stores them in
  // lossless mode too.
  const bool on = !FLossless->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{FSameQuality, FFixedQuality, FQuality, FQualityValue})
    control->setEnabled(on);
}

// A spontaneous event comes from the window system, for instance when a minimised window is
// restored. Loading then would throw away what the user is in the middle of changing, so only
// showings by the program reload the controls.
void TSettingsDialog::showEvent(QShowEvent* event) {
  // What a cancelled showing left in the controls is not what is in force.
  if (!event->spontaneous()) {
    Load();
    // The state that reject() goes back to; it has to be taken before the folders dialog can be
    // opened.
    FOutputShown = FSettings.Output;
  }
  QDialog::showEvent(event);
}

void TSettingsDialog::reject() {
  // Starts from the present settings and puts back only the three folders. The dialog's own
  // controls need no undoing, since nothing but Save copies them into the settings.
  TOutput output = FSettings.Output;
  output.RootDir = FOutputShown.RootDir;
  output.StampedDir = FOutputShown.StampedDir;
  output.UnstampedDir = FOutputShown.UnstampedDir;
  FSettings.Output = output;
  QDialog::reject();
}

// The items are rebuilt from the patterns with the new separator, keeping the
// selected row. This gives the same items as replacing the old separator in
// them, and stays right when the stored separator was empty or unusual.
static void RewriteList(QComboBox* list, const QStringList& patterns, const QString& separator) {
  // Texts are changed in place instead of clearing the list, so the rows keep their meaning: with
  // ".", row 1 goes from "DD/MM/YYYY" to "DD.MM.YYYY", while row 5, "DD MMM YYYY", stays as it is.
  const int row = list->currentIndex();
  // Painting is held back so that the list is drawn once, with all its items rewritten.
  list->setUpdatesEnabled(false);
  // Bounded by the list as well as by the patterns, so a list that is still empty is left alone.
  for (int i = 0; i < patterns.size() && i < list->count(); ++i)
    list->setItemText(i, WithSeparator({patterns[i]}, separator).first());
  list->setCurrentIndex(row);
  list->setUpdatesEnabled(true);
  list->update();
}

void TSettingsDialog::ComboBoxDateSeparatorChange() {
  // Without a selection currentText() is empty, and the rewrite would run the parts of the date
  // together, as in "YYYYMMDD".
  if (FDateSeparator->currentIndex() >= 0) RewriteList(FDate, DatePatterns, FDateSeparator->currentText());
}

void TSettingsDialog::ComboBoxTimeSeparatorChange() {
  // The same guard as for the date: without it "HH:MM" would turn into "HHMM".
  if (FTimeSeparator->currentIndex() >= 0) RewriteList(FTime, TimePatterns, FTimeSeparator->currentText());
}

void TSettingsDialog::Save() {
  // Each group starts as a copy of the settings, so fields that have no control here survive. For
  // Output these include the folders that the folders dialog may have changed meanwhile.
  TOutput output = FSettings.Output;
  output.Quality = FQuality->value();
  output.SameQuality = FSameQuality->isChecked();
  output.Optimize = FSmaller->isChecked();
  output.Lossless = FLossless->isChecked();
  output.KeepPreviews = FKeepPreviews->isChecked();
  // Unchecked gives the default output format, the one for which Load leaves the box unchecked.
  output.OutputFormat = FOutputJPEG->isChecked() ? TOutputFormat::JPEG() : TOutputFormat();
  output.Workers = FWorkers->value();
  SaveExport(output);

  TFormat format = FSettings.Format;
  format.Date = FDate->currentText();  // no selection: empty, and that is stored
  format.DateSeparator = FDateSeparator->currentText();
  format.Time = FTime->currentText();
  format.TimeSeparator = FTimeSeparator->currentText();
  format.FileTime = FFileTime->isChecked();
  // An unreadable correction keeps the stored one. ButtonOKClick has already refused such text,
  // but Save is public and can be called without that check.
  format.ClockOffset = ParseClockOffset(FClockOffset->text()).value_or(format.ClockOffset);
  format.TimeZone = TStampTimeZone(FTimeZone->currentData().toString());

  TCommon common = FSettings.Common;  // keeps EXIFWarning
  common.ScanSubfolders = FRecursive->isChecked();
  SaveExisting(common);
  common.Language = ChosenLanguage(FLanguage);
  common.CopySkipped = FCopy->isChecked();
  common.TrimSpaces = FClip->isChecked();
  common.MarkStamped = FNote->isChecked();
  common.ForceStamp = FForce->isChecked();
  common.KeepMETA = FKeep->isChecked();
  common.OpenFolder = FOpen->isChecked();
  common.Shutdown = FShutdown->isChecked();

  TLog log = FSettings.Log;  // keeps AutoScroll
  log.FailsOnly = FOnly->isChecked();
  log.AutoSave = FSave->isChecked();

  // All four groups go into the settings before the store is written, so one Save() covers the
  // whole dialog.
  FSettings.Output = output;
  FSettings.Format = format;
  FSettings.Common = common;
  FSettings.Log = log;
  // A failed write is reported but does not undo the assignments above: the new settings are in
  // force for this run, and ButtonOKClick still closes the dialog.
  if (!FSettings.Save() && ShowSaveError) ShowSaveError(this, tr("Failed to save settings!"));
}

void TSettingsDialog::ButtonOKClick() {
  // A correction that is none is said at the field, not dropped.
  if (!ParseClockOffset(FClockOffset->text())) {
    // The whole text is selected so that typing replaces it. Nothing has been saved at this point,
    // and the dialog stays open.
    FClockOffset->setFocus();
    FClockOffset->selectAll();
    // The tip appears at the lower left corner of the field, in screen coordinates.
    QToolTip::showText(FClockOffset->mapToGlobal(QPoint(0, FClockOffset->height())),
                       tr("Type a correction such as +1h, -1d 2h 30m or -0:30 (at most 9999 days), or 0 for none."),
                       FClockOffset);
    return;
  }
  // Saving comes before closing, so a message about a failed save still has this dialog, on the
  // screen, as its owner.
  Save();
  accept();
}

// Runs modally on top of this dialog. Folders accepted there are kept by OK, as Save starts from
// the present Output, and taken back by reject().
void TSettingsDialog::ButtonFoldersClick() { FFolders->exec(); }
