// MainWindow: the main window's controls, the folder and offset checks made as
// the user leaves a field, and the start of a run (see MainWindow.h).
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBlock>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "engine/BatchRun.h"
#include "engine/OutputFiles.h"
#include "formats/PictureFormats.h"
#include "platform/PowerMan.h"
#include "platform/Shell.h"
#include "settings/FolderNames.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"
#include "ui/AboutDialog.h"
#include "ui/ExistingQuestion.h"
#include "ui/FoldersDialog.h"
#include "ui/FontDialog.h"
#include "ui/LogWindow.h"
#include "ui/LogoDialog.h"
#include "ui/ManualWindow.h"
#include "ui/PresetBar.h"
#include "ui/PreviewWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/RunController.h"
#include "ui/SettingsDialog.h"
#include "ui/TagReference.h"
#include "ui/WatchThread.h"

namespace {

// A folder field's text names a folder: not empty, no placeholder ("<..."),
// not the bare delimiter (as a run sees it).
bool NamesFolder(const QString& text) {
  return !text.isEmpty() && !text.startsWith(QChar('<')) && text != QString(PathDelimiter());
}

// A folder text ends with the delimiter, unless it is a placeholder.
QString WithDelimiter(const QString& text) {
  if (text.isEmpty()) return QString(PathDelimiter());
  const QChar last = text.back();
  if (last == PathDelimiter() || last == QChar('>')) return text;
  return text + PathDelimiter();
}

// An offset text as an integer, or std::nullopt when it is not one.
std::optional<int> ParseInt(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || text.trimmed() != text) return std::nullopt;
  return v;
}

}  // namespace

QString GetPicturesFolderPath() {
  QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (path.isEmpty() || !QFileInfo(path).isDir()) path = QDir::homePath();
  while (path.size() > 1 && path.endsWith(PathDelimiter())) path.chop(1);
  return path;
}

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder, bool newFolderButton) {
  QFileDialog dialog(parent, title, startFolder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::ReadOnly, !newFolderButton);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
  if (!QFileInfo(chosen).isDir()) return QString();
  return WithDelimiter(chosen);
}

TMainWindow::TMainWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint) {
  setObjectName("FBW");
  setWindowTitle("Corvalen");
  PickFolder = [this](const QString& title, const QString& start, bool newFolder) {
    return BrowseForFolder(this, title, start, newFolder);
  };
  OpenFolder = [](const QString& folder) { return OpenFolderInFileManager(folder); };
  PowerOff = [] { SystemShutdown(sfPowerOff | sfForce); };

  BuildControls();

  // The settings come first: every other window reads them.
  FSettings = std::make_unique<TSettings>();
  if (!FSettings->Load()) QMessageBox::critical(this, tr("Error"), tr("Failed to load settings!"));
  FLog = new TLogBase(*FSettings, this);
  FillFromSettings();
  PresetBar = new TPresetBar(*this, centralWidget());
  static_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(1, PresetBar);
  setFixedSize(width(), height() + PresetBar->sizeHint().height() + 3);
  connect(PresetBar, &TPresetBar::LookChosen, this, [this] {
    FillFromSettings();
    StampChanged();
  });

  FRunThread = new QThread(this);
  FController = new TRunController(*FLog);
  FController->moveToThread(FRunThread);
  ConnectRun();
  FRunThread->start();
}

TMainWindow::~TMainWindow() {
  delete FWatch;  // its photo under way finishes while the log is still there
  // A run still under way stops at its next photo and skips its finish; it
  // tells this window nothing more, so that none of its calls waits on it.
  disconnect(FController, nullptr, this, nullptr);
  FController->SetClosing(true);
  FRunThread->quit();
  FRunThread->wait();
  delete FController;
  StoreStampSettings();
  if (!FSettings->Save()) QMessageBox::critical(nullptr, tr("Error"), tr("Failed to save settings!"));
}

// A control's object name and hint; hints stay up for five seconds.
static void Hinted(QWidget* w, const char* name, const QString& hint) {
  w->setObjectName(name);
  if (!hint.isEmpty()) w->setToolTip(hint);
  w->setToolTipDuration(5000);
}

// The caption just above a list or an offset field.
static QLabel* Caption(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setBuddy(buddy);
  return label;
}

void TMainWindow::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  QWidget* folders = BuildFolderBox(central);
  QWidget* stamp = BuildStampBox(central);
  QWidget* commands = BuildCommandBox(central);

  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(5, 3, 5, 3);
  outer->setSpacing(3);
  outer->addWidget(folders);
  outer->addWidget(stamp, 1);
  outer->addWidget(commands);

  BuildStatusBar();

  // 460 x 340 client area, not resizable.
  setFixedSize(460, 340);

  ConnectControls();
}

QWidget* TMainWindow::BuildFolderBox(QWidget* parent) {
  auto* folders = new QGroupBox(tr(" Folders "), parent);
  // Empty until a folder is chosen, showing what goes there; a click puts the caret in it.
  EditSrc = new QLineEdit(folders);
  Hinted(EditSrc, "EditSrc", tr("Select pictures source folder to process..."));
  ButtonSrc = new QPushButton(tr("Browse"), folders);
  Hinted(ButtonSrc, "ButtonSrc", QString());
  EditDst = new QLineEdit(folders);
  Hinted(EditDst, "EditDst", tr("Select processed pictures destination folder..."));
  ButtonDst = new QPushButton(tr("Browse"), folders);
  Hinted(ButtonDst, "ButtonDst", QString());
  EditSrc->setPlaceholderText(EditSrc->toolTip());
  EditDst->setPlaceholderText(EditDst->toolTip());
  auto* fl = new QGridLayout(folders);
  fl->setContentsMargins(8, 6, 8, 8);
  fl->setVerticalSpacing(6);
  fl->addWidget(EditSrc, 0, 0);
  fl->addWidget(ButtonSrc, 0, 1);
  fl->addWidget(BuildPhotosButton(folders), 0, 2);
  fl->addWidget(EditDst, 1, 0);
  fl->addWidget(ButtonDst, 1, 1);
  return folders;
}

QWidget* TMainWindow::BuildStampBox(QWidget* parent) {
  auto* stamp = new QGroupBox(tr(" Stamp "), parent);
  Memo = new QPlainTextEdit("%date% %time%", stamp);
  Hinted(Memo, "Memo", tr("Enter any text to stamp or insert EXIF tags from the drop-down menu"));
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont memoFont("Arial");
  memoFont.setPixelSize(12);
  Memo->setFont(memoFont);
  ButtonFont = new QPushButton(tr("Font"), stamp);
  Hinted(ButtonFont, "ButtonFont", QString());
  ButtonPreview = new QPushButton(tr("Preview"), stamp);
  Hinted(ButtonPreview, "ButtonPreview", QString());
  ButtonLogo = new QPushButton(tr("Logo, frame"), stamp);
  Hinted(ButtonLogo, "ButtonLogo",
         tr("Stamp a PNG or SVG logo beside the text or alone, or lay the stamp out on a strip added to the photo"));
  ComboBoxTag = new QComboBox(stamp);
  Hinted(ComboBoxTag, "ComboBoxTag", QString());
  for (const TStampTagMenuItem& t : StampTagMenu())
    ComboBoxTag->addItem(QCoreApplication::translate("StampTag", t.Caption.toUtf8().constData()));
  ComboBoxTag->insertSeparator(ComboBoxTag->count());
  ComboBoxTag->addItem(tr("Tag reference..."));
  ComboBoxTag->setMaxVisibleItems(10);
  ComboBoxTag->setCurrentIndex(0);
  ComboBoxPos = new QComboBox(stamp);
  Hinted(ComboBoxPos, "ComboBoxPos", tr("Stamp position"));
  // Row by row as the photo is seen; each item carries its place number.
  for (int placement : StampPlacementsInReadingOrder())
    ComboBoxPos->addItem(QCoreApplication::translate("StampCorner", StampCornerNames()[placement].toUtf8().constData()),
                         placement);
  ComboBoxPos->setMaxVisibleItems(int(StampPlacementsInReadingOrder().size()));
  EditOX = new QLineEdit(QString::number(kDefaultStampOffset), stamp);
  Hinted(EditOX, "EditOX", tr("Horizontal offset"));
  EditOX->setMaxLength(4);
  EditOY = new QLineEdit(QString::number(kDefaultStampOffset), stamp);
  Hinted(EditOY, "EditOY", tr("Vertical offset"));
  EditOY->setMaxLength(4);
  ComboBoxOffsetUnit = new QComboBox(stamp);
  Hinted(ComboBoxOffsetUnit, "ComboBoxOffsetUnit",
         tr("Offsets in pixels, or in per cent of the side of the photo the size is measured on"));
  ComboBoxOffsetUnit->addItem(tr("px"), TOffsetUnit().Text());
  ComboBoxOffsetUnit->addItem(tr("%"), TOffsetUnit::Percent().Text());

  auto* sl = new QGridLayout(stamp);
  sl->setContentsMargins(8, 6, 8, 8);
  sl->setVerticalSpacing(6);
  sl->addWidget(Memo, 0, 0, 3, 1);
  sl->addWidget(ButtonFont, 0, 1);
  sl->addWidget(ButtonPreview, 1, 1);
  sl->addWidget(ButtonLogo, 2, 1, Qt::AlignTop);
  sl->setRowStretch(2, 1);
  // Each list and offset field has its caption just above it.
  auto* placement = new QGridLayout;
  placement->setHorizontalSpacing(6);
  placement->setVerticalSpacing(1);
  LabelTag = Caption(stamp, "LabelTag", tr("Insert tag"), ComboBoxTag);
  LabelPos = Caption(stamp, "LabelPos", tr("Position"), ComboBoxPos);
  EditOX->setFixedWidth(52);
  EditOY->setFixedWidth(52);
  placement->addWidget(LabelTag, 0, 0);
  placement->addWidget(LabelPos, 0, 1);
  placement->addWidget(Caption(stamp, "LabelOX", tr("X (px)"), EditOX), 0, 2);
  placement->addWidget(Caption(stamp, "LabelOY", tr("Y (px)"), EditOY), 0, 3);
  placement->addWidget(ComboBoxTag, 1, 0);
  placement->addWidget(ComboBoxPos, 1, 1);
  placement->addWidget(EditOX, 1, 2);
  placement->addWidget(EditOY, 1, 3);
  placement->addWidget(Caption(stamp, "LabelOffsetUnit", tr("Unit"), ComboBoxOffsetUnit), 0, 4);
  placement->addWidget(ComboBoxOffsetUnit, 1, 4);
  placement->setColumnStretch(0, 3);
  placement->setColumnStretch(1, 2);
  sl->addLayout(placement, 3, 0, 1, 2);
  return stamp;
}

QWidget* TMainWindow::BuildCommandBox(QWidget* parent) {
  auto* commands = new QGroupBox(" ", parent);
  ButtonProcess = new QPushButton(tr("Process"), commands);
  Hinted(ButtonProcess, "ButtonProcess", QString());
  ButtonLog = new QPushButton(tr("Log"), commands);
  Hinted(ButtonLog, "ButtonLog", QString());
  ButtonSettings = new QPushButton(tr("Settings"), commands);
  Hinted(ButtonSettings, "ButtonSettings", QString());
  ButtonHelp = new QPushButton(tr("Help"), commands);
  Hinted(ButtonHelp, "ButtonHelp", QString());
  auto* cl = new QHBoxLayout(commands);
  cl->setContentsMargins(8, 4, 8, 8);
  for (QPushButton* b : {ButtonProcess, ButtonLog, ButtonSettings, ButtonHelp}) cl->addWidget(b);
  AddWatchButton(commands, cl);

  PopupMenuHelp = new QMenu(this);
  PopupMenuHelp->setObjectName("PopupMenuHelp");
  PopupMenuHelp->addAction(tr("Manual"))->setObjectName("MIManual");
  PopupMenuHelp->addAction(tr("Tag Reference"))->setObjectName("MITags");
  PopupMenuHelp->addSeparator();
  QAction* about = PopupMenuHelp->addAction(tr("About"));
  about->setObjectName("MIAbout");
  return commands;
}

void TMainWindow::BuildStatusBar() {
  StatusPanel0 = new QLabel(this);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel0->setFixedWidth(340);
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setAlignment(Qt::AlignCenter);
  StatusPanel1->setMinimumWidth(110);
  statusBar()->setObjectName("StatusBar");
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1, 1);
}

void TMainWindow::ConnectControls() {
  for (QWidget* w : {static_cast<QWidget*>(EditSrc), static_cast<QWidget*>(EditDst), static_cast<QWidget*>(EditOX),
                     static_cast<QWidget*>(EditOY)})
    w->installEventFilter(this);
  Memo->installEventFilter(this);
  Memo->viewport()->installEventFilter(this);
  setAcceptDrops(true);

  connect(ButtonSrc, &QPushButton::clicked, this, &TMainWindow::ButtonSrcClick);
  connect(ButtonDst, &QPushButton::clicked, this, &TMainWindow::ButtonDstClick);
  connect(ComboBoxTag, &QComboBox::activated, this, &TMainWindow::ComboBoxTagChange);
  connect(ButtonFont, &QPushButton::clicked, this, &TMainWindow::ButtonFontClick);
  connect(ButtonPreview, &QPushButton::clicked, this, &TMainWindow::ButtonPreviewClick);
  connect(ButtonLogo, &QPushButton::clicked, this, [this] { FLogoDialog->exec(); });
  connect(ButtonProcess, &QPushButton::clicked, this, &TMainWindow::ButtonProcessClick);
  connect(ButtonLog, &QPushButton::clicked, this, &TMainWindow::ButtonLogClick);
  connect(ButtonSettings, &QPushButton::clicked, this, &TMainWindow::ButtonSettingsClick);
  connect(ButtonHelp, &QPushButton::clicked, this, &TMainWindow::ButtonHelpClick);
  connect(PopupMenuHelp->findChild<QAction*>("MIAbout"), &QAction::triggered, this, &TMainWindow::MIAboutClick);
  connect(PopupMenuHelp->findChild<QAction*>("MIManual"), &QAction::triggered, this, &TMainWindow::ShowManual);
  connect(PopupMenuHelp->findChild<QAction*>("MITags"), &QAction::triggered, this, &TMainWindow::ShowTagReference);

  // An open photo preview follows the text, the placement and the offsets.
  connect(Memo, &QPlainTextEdit::textChanged, this, &TMainWindow::StampChanged);
  connect(ComboBoxPos, &QComboBox::currentIndexChanged, this, &TMainWindow::StampChanged);
  connect(EditOX, &QLineEdit::textChanged, this, &TMainWindow::StampChanged);
  connect(EditOY, &QLineEdit::textChanged, this, &TMainWindow::StampChanged);
  connect(ComboBoxOffsetUnit, &QComboBox::currentIndexChanged, this, &TMainWindow::OffsetUnitChanged);
}

void TMainWindow::OffsetUnitChanged() {
  TStamp s = FSettings->Stamp;
  s.OffsetUnit = TOffsetUnit(ComboBoxOffsetUnit->currentData().toString());
  FSettings->Stamp = s;
  const bool percent = s.OffsetUnit.IsPercent();
  if (auto* label = findChild<QLabel*>("LabelOX")) label->setText(percent ? tr("X (%)") : tr("X (px)"));
  if (auto* label = findChild<QLabel*>("LabelOY")) label->setText(percent ? tr("Y (%)") : tr("Y (px)"));
  StampChanged();
}

void TMainWindow::FillFromSettings() {
  const TStamp s = FSettings->Stamp;
  SetStampText(s.Text);
  ComboBoxPos->setCurrentIndex(ComboBoxPos->findData(int(s.Position.Corner())));
  ComboBoxOffsetUnit->setCurrentIndex(s.OffsetUnit.IsPercent() ? 1 : 0);
  OffsetUnitChanged();
  EditOX->setText(QString::number(qMin(s.Offset.x(), MaxOffset())));
  EditOY->setText(QString::number(qMin(s.Offset.y(), MaxOffset())));
  // The folders of the last session come back while they exist.
  if (!s.SourceFolder.isEmpty() && QFileInfo(s.SourceFolder).isDir()) EditSrc->setText(WithDelimiter(s.SourceFolder));
  if (!s.DestinationFolder.isEmpty() && QFileInfo(s.DestinationFolder).isDir())
    EditDst->setText(WithDelimiter(s.DestinationFolder));
  FSettledSrc = EditSrc->text();
  SetTagHint(ComboBoxTag->currentIndex());
}

void TMainWindow::CreateSecondaryWindows() {
  // The settings dialog makes its folders dialog, over the same settings record.
  FSettingsDialog = new TSettingsDialog(*FSettings, this);
  FLogWindow = new TLogWindow(*FSettings, *FLog, this);
  FFoldersDialog = FSettingsDialog->FoldersDialog();
  FFontDialog = new TFontDialog(*FSettings, this);
  FLogoDialog = new TLogoDialog(*FSettings, this);
  // The preview follows the logo while its window is open.
  connect(FLogoDialog, &TLogoDialog::Changed, this, &TMainWindow::StampChanged);
  connect(FLogWindow, &TLogWindow::Told, this, &TMainWindow::ShowNotice);
  FPreviewWindow = new TPreviewWindow(this);
  FAboutDialog = new TAboutDialog(this);
  FTagReference = new TTagReference(this);
  connect(FTagReference, &TTagReference::InsertChosen, this, &TMainWindow::ComboBoxTagChange);
  FManualWindow = new TManualWindow(this);
  connect(FFontDialog, &TFontDialog::ShownFontChanged, this, &TMainWindow::FontChoicesChanged);
  FProgressWindow = new TProgressWindow(this);
  connect(FProgressWindow, &TProgressWindow::QuestionOpen, this,
          [this](bool open) { FController->QuestionOpen(open); });
  connect(FProgressWindow, &TProgressWindow::StopConfirmed, this, [this] { FController->SetStop(true); });
  FLogWindow->DefaultSaveFolder = [this] { return EditDst->text(); };
}

QString TMainWindow::StampText() const { return Memo->toPlainText().split('\n').join("\r\n"); }

void TMainWindow::SetStampText(const QString& text) {
  QString t = text;
  t.replace("\r\n", "\n");
  Memo->setPlainText(t);
  // Until the user places it, a tag from the menu goes in at the end.
  Memo->moveCursor(QTextCursor::End);
}

void TMainWindow::SetTagHint(int index) {
  if (index < 0 || index >= StampTagMenu().size()) return;
  ComboBoxTag->setToolTip(
      tr("Adds %1").arg(QCoreApplication::translate("StampTag", StampTagMenu().at(index).Hint.toUtf8().constData())));
}

// A folder text without its trailing delimiters, as the pickers take it.
static QString WithoutDelimiter(QString folder) {
  while (folder.size() > 1 && folder.endsWith(PathDelimiter())) folder.chop(1);
  return folder;
}

QString TMainWindow::PickerStart(const QLineEdit* edit) const {
  const QString text = edit->text();
  if (!text.isEmpty() && !text.startsWith(QChar('<')) && QFileInfo(text).isDir()) return WithoutDelimiter(text);
  if (!FLastPicked.isEmpty() && QFileInfo(FLastPicked).isDir()) return FLastPicked;
  return GetPicturesFolderPath();
}

void TMainWindow::ButtonSrcClick() {
  const QString folder = PickFolder(tr("Select source folder"), PickerStart(EditSrc), false);
  if (folder.isEmpty()) return;
  SetSourceFolder(folder);
}

void TMainWindow::SetSourceFolder(const QString& folder) {
  FSourcePhotos.clear();
  FLastPicked = WithoutDelimiter(folder);
  const bool free = DestinationFree();
  EditSrc->setText(folder);
  if (free) ProposeDestination(folder);
  SourceChanged();
}

bool TMainWindow::DestinationFree() const {
  const QString dst = EditDst->text();
  if (!NamesFolder(dst)) return true;
  return dst == FProposedDst || (NamesFolder(FSettledSrc) && dst == FSettledSrc + FSettings->Output.RootDir);
}

void TMainWindow::ProposeDestination(const QString& source) {
  FProposedDst = source + FSettings->Output.RootDir;
  EditDst->setText(FProposedDst);
}

void TMainWindow::SourceChanged() {
  FSettledSrc = EditSrc->text();
  StatusPanel1->clear();
  ClearRunSummary();
  if (FPreviewWindow && FPreviewWindow->isVisible()) ButtonPreviewClick();
}

QString TMainWindow::DroppedFolder(const QMimeData* mimeData) const {
  if (FProcessing || !mimeData || !mimeData->hasUrls()) return QString();
  // A folder is the source itself; photos name theirs.
  for (const QUrl& url : mimeData->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isDir()) return WithDelimiter(QDir::toNativeSeparators(info.absoluteFilePath()));
  }
  for (const QUrl& url : mimeData->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    // A photo by its name, or by its content under another name.
    const QString path = info.absoluteFilePath();
    if (info.isFile() && (PhotoExtensionIndex(path) >= 0 || ClassifyFile(path).IsPhoto()))
      return WithDelimiter(QDir::toNativeSeparators(info.absolutePath()));
  }
  return QString();
}

bool TMainWindow::HandleDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFolder(drag->mimeData()).isEmpty()) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString folder = DroppedFolder(drop->mimeData());
      if (folder.isEmpty()) return false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      if (const QStringList photos = DroppedPhotos(drop->mimeData()); !photos.isEmpty())
        SetSourcePhotos(photos);
      else
        SetSourceFolder(folder);
      return true;
    }
    default:
      return false;
  }
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!HandleDrag(event)) QMainWindow::dragEnterEvent(event);
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!HandleDrag(event)) QMainWindow::dragMoveEvent(event);
}

void TMainWindow::dropEvent(QDropEvent* event) {
  if (!HandleDrag(event)) QMainWindow::dropEvent(event);
}

void TMainWindow::ButtonDstClick() {
  // A destination not made yet starts the picker in the source folder.
  const QString start = QFileInfo(EditDst->text()).isDir() ? PickerStart(EditDst) : PickerStart(EditSrc);
  const QString folder = PickFolder(tr("Select destination folder"), start, true);
  if (folder.isEmpty()) return;
  FLastPicked = WithoutDelimiter(folder);
  EditDst->setText(folder == EditSrc->text() ? folder + FSettings->Output.RootDir : folder);
  StatusPanel1->clear();
  ClearRunSummary();
}

// Told in the log and beside the summary, without a box.
void TMainWindow::OpenDestination(const QString& folder) {
  if (!OpenFolder || OpenFolder(folder)) return;
  FLog->AddLine(tr("The destination folder %1 could not be opened: no file manager was found.")
                    .arg(QDir::toNativeSeparators(folder)),
                true, true);
  FRunNote =
      tr("No file manager opened the destination folder (see \"Automatically open destination folder after "
         "finishing\" in the settings).");
}

// After a run the status bar says how it ended, as the summary does, until
// the next run or folder choice.
void TMainWindow::ShowRunSummary(const QString& summary) {
  ShowNotice(FRunNote.isEmpty() ? summary : tr("%1 %2").arg(summary, FRunNote));
}

void TMainWindow::ShowNotice(const QString& text) {
  // Cut at the end when the bar is too short for it; the hint holds it whole.
  const int room = width() - 12;  // the bar spans the window, shown or not
  statusBar()->showMessage(statusBar()->fontMetrics().elidedText(text, Qt::ElideRight, room));
  statusBar()->setToolTip(text);
}

void TMainWindow::ClearRunSummary() {
  statusBar()->clearMessage();
  statusBar()->setToolTip(QString());
}

// A typed source proposes its destination as a picked one does; a
// selection's text names no folder.
void TMainWindow::EditSrcExit() {
  if (!FSourcePhotos.isEmpty()) return;
  if (!EditSrc->text().isEmpty()) EditSrc->setText(WithDelimiter(EditSrc->text()));
  if (EditSrc->text() == FSettledSrc) return;
  if (NamesFolder(EditSrc->text()) && DestinationFree()) ProposeDestination(EditSrc->text());
  SourceChanged();
}

void TMainWindow::EditDstExit() {
  if (EditDst->text().isEmpty() && NamesFolder(EditSrc->text())) ProposeDestination(EditSrc->text());
  if (!EditDst->text().isEmpty()) EditDst->setText(WithDelimiter(EditDst->text()));
}

bool TMainWindow::EditOffsetExit(QLineEdit* edit) {
  const std::optional<int> v = ParseInt(edit->text());
  if (v && *v >= 0 && *v <= MaxOffset()) return true;
  if (FCheckingOffset) return false;
  FCheckingOffset = true;
  QMessageBox::warning(this, QString(), tr("Please enter a valid number between 0 and %1!").arg(MaxOffset()));
  edit->setFocus();
  FCheckingOffset = false;
  return false;
}

void TMainWindow::ComboBoxTagChange(int index) {
  // The last item, after the separator, opens the reference.
  if (index == ComboBoxTag->count() - 1 && index > StampTagMenu().size()) {
    ComboBoxTag->setCurrentIndex(0);
    ShowTagReference();
    return;
  }
  if (index < 0 || index >= StampTagMenu().size()) return;
  SetTagHint(index);
  QTextCursor cursor = Memo->textCursor();
  const QString inserts = StampTagMenu().at(index).Inserts;
  // A part in brackets goes round the text chosen, when there is one on one line.
  const QString chosen = cursor.selectedText();
  if (inserts.startsWith('[') && !chosen.isEmpty() && !chosen.contains(QChar::ParagraphSeparator)) {
    cursor.insertText('[' + chosen + ']');
    Memo->setTextCursor(cursor);
    Memo->setFocus();
    return;
  }
  const int end = cursor.selectionEnd();
  cursor.setPosition(end);
  cursor.insertText(inserts);
  Memo->setTextCursor(cursor);
  Memo->setFocus();
}

void TMainWindow::ButtonFontClick() {
  FFontDialog->exec();
  if (FPreviewWindow->isVisible()) ButtonPreviewClick();
}

void TMainWindow::FontChoicesChanged() {
  // The text-only preview is redrawn when the dialog closes: showing it again
  // would take the focus from the dialog.
  if (!FPreviewWindow || !FPreviewWindow->isVisible() || !FPreviewWindow->ShowsPhoto() || !FFontDialog->isVisible())
    return;
  FTrialSettings = *FSettings;
  FTrialSettings.SFont = FFontDialog->ShownFont();
  TPhotoPreviewRequest request = PhotoPreviewRequest();
  request.Settings = &FTrialSettings;
  FPreviewWindow->UpdatePhotoPreview(request);
}

TPhotoPreviewRequest TMainWindow::PhotoPreviewRequest() const {
  TPhotoPreviewRequest request;
  request.SourceFolder = EditSrc->text();
  request.Destination = EditDst->text();
  request.StampText = Memo->toPlainText().split('\n');
  if (Memo->toPlainText().isEmpty()) request.StampText.clear();
  request.Corner = ChosenCorner();
  request.Offset = ChosenOffset();
  request.Settings = FSettings.get();
  return request;
}

void TMainWindow::ButtonPreviewClick() {
  // On the source folder's photos when there are any; else the text as typed.
  const QString source = EditSrc->text();
  if (!source.startsWith(QChar('<')) && QFileInfo(source).isDir() &&
      FPreviewWindow->ShowPhotoPreview(PhotoPreviewRequest()))
    return;
  FPreviewWindow->ShowPreview(StampText(), FSettings->SFont);
}

void TMainWindow::StampChanged() {
  if (FPreviewWindow && FPreviewWindow->isVisible() && FPreviewWindow->ShowsPhoto())
    FPreviewWindow->UpdatePhotoPreview(PhotoPreviewRequest());
}

void TMainWindow::ButtonLogClick() {
  if (FLogWindow->isVisible())
    FLogWindow->hide();
  else
    FLogWindow->show();
}

void TMainWindow::ButtonSettingsClick() { FSettingsDialog->exec(); }

void TMainWindow::ButtonHelpClick() { PopupMenuHelp->popup(ButtonHelp->mapToGlobal(QPoint(0, ButtonHelp->height()))); }

void TMainWindow::MIAboutClick() { FAboutDialog->exec(); }

void TMainWindow::ShowTagReference() {
  QString photo;
  int counter = 1;
  if (FPreviewWindow->ShowsPhoto() && FPreviewWindow->PhotoIndex() >= 0) {
    photo = FPreviewWindow->Photos().value(FPreviewWindow->PhotoIndex());
    counter = FPreviewWindow->PhotoIndex() + 1;
  } else if (!EditSrc->text().startsWith(QChar('<')) && QFileInfo(EditSrc->text()).isDir()) {
    TPhotoSearch search = RunPhotoSearch(EditDst->text(), *FSettings);
    for (const TFoundPhoto& found : FindRunPhotos(EditSrc->text(), search)) {
      if (!found.Problem.isEmpty() || !found.Unsupported.isEmpty()) continue;
      photo = found.Path;
      break;
    }
  }
  FTagReference->ShowFor(photo, counter, *FSettings);
}

void TMainWindow::ShowManual() {
  FManualWindow->show();
  FManualWindow->raise();
  FManualWindow->activateWindow();
}

void TMainWindow::SetControlsState(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{EditSrc, EditDst, ButtonSrc, ButtonDst, Memo, ButtonFont,
                                                    ButtonPreview, ButtonLogo, ComboBoxTag, ComboBoxPos, EditOX, EditOY,
                                                    ComboBoxOffsetUnit, ButtonProcess, ButtonSettings, ButtonHelp})
    w->setEnabled(enabled);
  ButtonPhotos->setEnabled(enabled);
}

// The run goes on the controller's thread, so that this window keeps
// answering; what the run tells comes back queued, in turn, except the
// message boxes, the folder and the power-off, which the run waits on as it
// always did. The click returns at once; Finished ends the run here.
void TMainWindow::ButtonProcessClick() {
  if (FRunning) return;  // a click that waited in the queue while a run started
  TBatchJob job;
  job.Source = EditSrc->text();
  job.Destination = EditDst->text();
  UseSourcePhotos(job);
  job.StampText = Memo->toPlainText().split('\n');
  if (Memo->toPlainText().isEmpty()) job.StampText.clear();
  job.Corner = ChosenCorner();
  job.Offset = ChosenOffset();
  // The run reads its own copy: the log window may change its switches meanwhile.
  FController->Settings() = *FSettings;
  FController->WorkBegins = PhotoWorkBegins;
  FController->SetClosing(FClosing);

  ClearRunSummary();
  FRunNote.clear();
  FRunStarted = false;
  FSearchShown = false;
  FRunning = true;
  ButtonWatch->setEnabled(false);  // a watch and a run never share a destination
  QMetaObject::invokeMethod(
      FController, [controller = FController, job] { controller->Run(job); }, Qt::QueuedConnection);
}

void TMainWindow::ConnectRun() {
  TRunController* c = FController;
  connect(c, &TRunController::SearchBegun, this, &TMainWindow::RunSearchBegun);
  connect(c, &TRunController::SearchLong, this, &TMainWindow::RunSearchLong);
  connect(c, &TRunController::SearchDone, this, &TMainWindow::RunSearchDone);
  connect(c, &TRunController::RunBegun, this, &TMainWindow::RunBegun);
  connect(c, &TRunController::PhotoBegun, this, &TMainWindow::RunPhotoBegun);
  connect(c, &TRunController::PhotoUnderWay, this, &TMainWindow::RunPhotoUnderWay);
  connect(c, &TRunController::PhotoDone, this, &TMainWindow::RunPhotoDone);
  connect(c, &TRunController::Progress, this, &TMainWindow::RunProgress);
  connect(c, &TRunController::RunEnded, this, &TMainWindow::RunEnded);
  connect(c, &TRunController::Message, this, &TMainWindow::RunMessage, Qt::BlockingQueuedConnection);
  connect(c, &TRunController::OpenFolder, this, &TMainWindow::OpenDestination, Qt::BlockingQueuedConnection);
  connect(c, &TRunController::PowerOff, this, &TMainWindow::RunPowerOff, Qt::BlockingQueuedConnection);
  connect(
      c, &TRunController::ExistingQuestion, this,
      [this](const TExistingQuestion& q) {
        FController->QuestionOpen(true);
        FController->AnswerExisting(AskExistingOutputs(this, q));
        FController->QuestionOpen(false);
      },
      Qt::BlockingQueuedConnection);
  connect(c, &TRunController::Finished, this, &TMainWindow::RunFinished);
}

// The inputs rest while the photos are searched for.
void TMainWindow::RunSearchBegun() {
  FSearching = true;
  SetControlsState(false);
}

void TMainWindow::RunSearchLong() {
  FProgressWindow->ProgressBarProgress()->setRange(0, 0);
  FProgressWindow->show();
  FSearchShown = true;
  FController->SetSearchShown(true);  // Stop was reset by showing the window
}

// The window's status after the search: the counter at zero of the photos
// found, the bar reset; from 0 always, as an empty range would show as a busy bar.
void TMainWindow::RunSearchDone(const QStringList& photos, bool stopped) {
  FSearching = false;
  if (FSearchShown) FProgressWindow->hide();
  FSearchShown = false;
  FController->SetSearchShown(false);
  SetControlsState(true);
  FPhotoList = photos;
  if (stopped) return;
  StatusPanel0->setText(QString());
  StatusPanel1->setText(CounterText(0, int(photos.size())));
  FProgressWindow->ProgressBarProgress()->setRange(0, qMax(int(photos.size()), 1));
  FProgressWindow->ProgressBarProgress()->setValue(0);
}

void TMainWindow::RunBegun(int) {
  FRunStarted = true;
  FRunCounts = TRunCounts();
  FProcessing = true;
  SetControlsState(false);
  FProgressWindow->ProgressBarProgress()->setValue(0);
  FProgressWindow->show();
  FController->SetProgressShown(true);  // Stop was reset by showing the window
}

void TMainWindow::RunPhotoBegun(int index, int count, const QString& photo) {
  FProgressWindow->PhotoBegun(index, count, photo);
}

void TMainWindow::RunPhotoUnderWay(int, const QString& photo) { StatusPanel0->setText(UnderWayText(photo)); }

void TMainWindow::RunPhotoDone(const TPhotoDone& done) { FRunCounts.Add(done); }

// The counter counts the photos stamped, and those already in the destination.
void TMainWindow::RunProgress(int done, int total) {
  StatusPanel1->setText(CounterText(FRunCounts.Written + FRunCounts.Kept, total));
  FProgressWindow->ProgressBarProgress()->setValue(done);
}

void TMainWindow::RunEnded() {
  StatusPanel0->setText(QString());
  FProcessing = false;
  FController->SetProgressShown(false);
  FProgressWindow->hide();
  SetControlsState(true);
}

void TMainWindow::RunMessage(int kind, const QString& text) {
  // Once the run has started, its one message is the summary: the status
  // bar's and the log's, no box.
  if (FRunStarted && kind == bmInformation) {
    ShowRunSummary(text);
    return;
  }
  ShowMessageAbove(this, kind == bmWarning ? QMessageBox::Warning : QMessageBox::Information, text);
}

void TMainWindow::RunPowerOff() { PowerOff(); }

void TMainWindow::RunFinished(const TBatchResult& result, const QString& error) {
  FRunning = false;
  ButtonWatch->setEnabled(true);
  if (!error.isEmpty()) {
    ShowMessageAbove(this, QMessageBox::Critical, error);
  } else if (FRunStarted && (result.Outcome == boCompleted || result.Outcome == boStopped)) {
    // A search that was stopped started nothing: there is nothing to sum up.
    ShowRunSummary(RunSummary(result));
  }
  if (FCloseWhenOver) CloseAfterRun();
  Q_EMIT RunOver();
}

TStampCorner TMainWindow::ChosenCorner() const {
  return ComboBoxPos->currentIndex() >= 0 ? TStampCorner(ComboBoxPos->currentData().toInt()) : scKeep;
}

// The offsets as typed: both the default unless both are integers.
QPoint TMainWindow::ChosenOffset() const {
  bool okX = false, okY = false;
  const int x = EditOX->text().toInt(&okX), y = EditOY->text().toInt(&okY);
  return okX && okY ? QPoint(x, y) : QPoint(kDefaultStampOffset, kDefaultStampOffset);
}

int TMainWindow::MaxOffset() const {
  return FSettings->Stamp.OffsetUnit.IsPercent() ? kMaxStampOffsetPercent : kMaxStampOffset;
}

void TMainWindow::StoreStampSettings() {
  auto offset = [most = MaxOffset()](const QString& text) {
    const std::optional<int> v = ParseInt(text);
    return v ? qMin(*v, most) : kDefaultStampOffset;
  };
  TStamp s = FSettings->Stamp;
  s.Text = StampText();
  s.Position = ChosenCorner();
  s.Offset = QPoint(offset(EditOX->text()), offset(EditOY->text()));
  auto folder = [](const QLineEdit* edit) {
    const QString text = edit->text();
    return text.startsWith(QChar('<')) || text == QString(PathDelimiter()) ? QString() : text;
  };
  s.SourceFolder = FSourcePhotos.isEmpty() ? folder(EditSrc) : ExtractFolder(FSourcePhotos.first());
  s.DestinationFolder = folder(EditDst);
  FSettings->Stamp = s;
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Folders and photos dropped on a text field choose the source there too;
  // dropped text stays the field's.
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
    if (HandleDrag(event)) return true;
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit) return QMainWindow::eventFilter(watched, event);
  const bool isFolder = edit == EditSrc || edit == EditDst;
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (isFolder) {
        edit == EditSrc ? ButtonSrcClick() : ButtonDstClick();
        return true;
      }
      break;
    case QEvent::FocusOut: {
      // Leaving the field for another control; switching windows is no exit.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      if (edit == EditSrc)
        EditSrcExit();
      else if (edit == EditDst)
        EditDstExit();
      else
        EditOffsetExit(edit);
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FActivated) {
    FActivated = true;
    if (FSettings->Common.EXIFWarning)
      QMetaObject::invokeMethod(this, &TMainWindow::ShowExifAdvice, Qt::QueuedConnection);
  }
}

void TMainWindow::ShowExifAdvice() {
  // Advice, not a question: the status bar's until the first choice.
  ShowNotice(tr("Tags come from each photo's EXIF data; plain text needs none."));
}

void TMainWindow::SetClosing() {
  FClosing = true;
  FController->SetLeaving(true);
}

void TMainWindow::CloseAfterRun() {
  FCloseWhenOver = false;
  if (close()) Q_EMIT ClosedAfterRun();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // Nothing is stamped yet while the photos are searched: the search just
  // ends, and the run skips its finish (the window does not wait for it).
  if (FSearching) {
    SetClosing();
    FController->SetClosing(true);
  }
  if (FProcessing) {
    // Asked over the progress window, which would hide a box owned by this
    // one; no new photo starts while the question is open.
    FController->QuestionOpen(true);
    FProgressWindow->HoldClock(true);
    const auto answer =
        ShowMessageAbove(this, QMessageBox::Question, tr("Do you really want to exit while stamping photos?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
      FProcessing = false;
      SetClosing();
    }
    FController->QuestionOpen(false);
    FProgressWindow->HoldClock(false);
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  if (FRunning && !FSearching) {
    // The run stops at its next photo (or is finishing) and finishes as a
    // stop does, its log saved; the window goes once it has. It cannot go
    // before: the log is saved through this window's thread.
    SetClosing();
    FCloseWhenOver = true;
    for (QWidget* w : std::initializer_list<QWidget*>{FLogWindow, FPreviewWindow, FProgressWindow, this})
      if (w) w->hide();
    event->ignore();
    return;
  }
  // The secondary windows go with the main window.
  for (QWidget* w : std::initializer_list<QWidget*>{FLogWindow, FPreviewWindow, FProgressWindow})
    if (w) w->hide();
  event->accept();
}

// After Process: every photo that arrives in the source is stamped into the
// destination as a run with the skip of finished work would, until the
// button is released; meanwhile the inputs rest.
void TMainWindow::AddWatchButton(QWidget* commands, QHBoxLayout* layout) {
  ButtonWatch = new QPushButton(tr("Watch"), commands);
  Hinted(ButtonWatch, "ButtonWatch",
         tr("Watch the source folder: stamp every photo that arrives in it once it is whole, until released"));
  ButtonWatch->setCheckable(true);
  layout->insertWidget(1, ButtonWatch);
  connect(ButtonWatch, &QPushButton::toggled, this, &TMainWindow::ButtonWatchToggled);
}

void TMainWindow::ButtonWatchToggled(bool on) {
  if (!FWatch) {
    FWatch = new TWatchThread(*FLog, this);
    connect(FWatch, &TWatchThread::Refused, this,
            [this](const QString& text) { QMessageBox::warning(this, QString(), text); });
    connect(FWatch, &TWatchThread::Stopped, this, [this] {
      const QSignalBlocker quiet(ButtonWatch);
      ButtonWatch->setChecked(false);
      ButtonWatch->setEnabled(true);
      SetControlsState(true);
      StatusPanel0->clear();
    });
  }
  if (!on) {
    // Released: the photo under way is finished first.
    ButtonWatch->setEnabled(false);
    FWatch->Stop();
    return;
  }
  if (FRunning || FWatch->Watching()) {
    const QSignalBlocker quiet(ButtonWatch);
    ButtonWatch->setChecked(FWatch->Watching());
    return;
  }
  TBatchJob job;
  job.Source = EditSrc->text();
  job.Destination = EditDst->text();
  job.StampText = Memo->toPlainText().isEmpty() ? QStringList() : Memo->toPlainText().split('\n');
  job.Corner = ChosenCorner();
  job.Offset = ChosenOffset();
  SetControlsState(false);
  FWatch->Start(job, *FSettings);
  StatusPanel0->setText(tr("Watching %1").arg(job.Source));
}
