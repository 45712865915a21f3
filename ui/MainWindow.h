// MainWindow: the main window, where a batch is set up and started.
//
// TMainWindow owns the one settings record, the photo list and the run flags. It loads
// the settings when created and saves them when destroyed; the secondary
// windows are created after it, in start-up order, and handed the same record.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

#include "engine/BatchRun.h"
#include "engine/RunEvents.h"
#include "settings/SettingsBase.h"
#include "ui/PreviewWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QThread;
class TRunController;
class TAboutDialog;
class TFoldersDialog;
class TFontDialog;
class TLogoDialog;
class TPresetBar;
class TLogWindow;
class TPreviewWindow;
class TProgressWindow;
class TSettingsDialog;
class TManualWindow;
class TTagReference;
class TWatchThread;
class QHBoxLayout;
class TLogBase;

// The user's pictures folder without a trailing delimiter (home when there is none).
QString GetPicturesFolderPath();
// The platform's folder picker: the chosen folder followed by the delimiter,
// or empty when cancelled.
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder, bool newFolderButton);

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  TMainWindow();
  ~TMainWindow() override;

  // Creates the secondary windows in start-up order: settings, log, folders,
  // font, preview, about, size, progress.
  void CreateSecondaryWindows();

  TSettings& Settings() { return *FSettings; }
  TLogBase& Log() { return *FLog; }
  bool Processing() const { return FProcessing; }
  bool Closing() const { return FClosing; }
  const QStringList& PhotoList() const { return FPhotoList; }

  // Controls, for the windows that work with the main window and for tests.
  QLineEdit* EditSrc;
  QPushButton* ButtonSrc;
  QLineEdit* EditDst;
  QPushButton* ButtonDst;
  QPlainTextEdit* Memo;
  QPushButton* ButtonFont;
  QPushButton* ButtonPreview;
  QPushButton* ButtonLogo;
  QComboBox* ComboBoxTag;
  QComboBox* ComboBoxPos;
  QLineEdit* EditOX;
  QLineEdit* EditOY;
  // The offsets' unit: pixels, or per cent of the side the size is measured on (Stamp.OffsetUnit).
  QComboBox* ComboBoxOffsetUnit;
  QPushButton* ButtonProcess;
  QPushButton* ButtonLog;
  QPushButton* ButtonSettings;
  QPushButton* ButtonHelp;
  // "Watch the source folder": checkable; down while the watch goes on.
  QPushButton* ButtonWatch = nullptr;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  QLabel* LabelTag;
  QLabel* LabelPos;
  QMenu* PopupMenuHelp;
  // The presets row, between the folders and the stamp.
  TPresetBar* PresetBar = nullptr;

  TSettingsDialog* FSettingsDialog = nullptr;
  TLogWindow* FLogWindow = nullptr;
  TFoldersDialog* FFoldersDialog = nullptr;
  TFontDialog* FFontDialog = nullptr;
  TLogoDialog* FLogoDialog = nullptr;
  TPreviewWindow* FPreviewWindow = nullptr;
  TAboutDialog* FAboutDialog = nullptr;
  TProgressWindow* FProgressWindow = nullptr;
  TTagReference* FTagReference = nullptr;
  TManualWindow* FManualWindow = nullptr;

  // System actions, replaceable so that tests never open a picker, a file
  // manager or power the machine off.
  std::function<QString(const QString& title, const QString& start, bool newFolder)> PickFolder;
  // Answers false when the folder could not be shown (no file manager); the
  // log and the status bar say so.
  std::function<bool(const QString& folder)> OpenFolder;
  std::function<void()> PowerOff;
  // Called on a worker's thread as the work on each photo begins (tests hold
  // a photo there while they act in the window).
  std::function<void(int index, const QString& photo)> PhotoWorkBegins;

  // --- A selection of photos as the source (MainWindowPhotos.cpp) -----------
  QPushButton* ButtonPhotos;
  // The photo picker (several at once): the chosen photos, or none when cancelled.
  std::function<QStringList(const QString& title, const QString& start)> PickPhotos;
  // The photos chosen as the source; empty: the source is the folder the field names.
  const QStringList& SourcePhotos() const { return FSourcePhotos; }
  // Photos chosen (picked or dropped): the field says how many, the run
  // stamps them into a flat destination.
  void SetSourcePhotos(const QStringList& photos);
  void ButtonPhotosClick();

 Q_SIGNALS:
  // A run begun by ButtonProcessClick is over, its summary shown.
  void RunOver();
  // The window, hidden while the run it stopped finished, has closed: the
  // program ends (a hidden window's closing does not end it by itself).
  void ClosedAfterRun();

 public:
  // Where a folder picker starts: the existing folder the field names, else
  // the last folder picked, else the pictures folder.
  QString PickerStart(const QLineEdit* edit) const;

  // Event handlers.
  void ButtonSrcClick();
  void ButtonDstClick();
  void EditSrcExit();
  void EditDstExit();
  bool EditOffsetExit(QLineEdit* edit);
  // The unit chosen: kept in the settings at once, the captions and the
  // limit of the offsets follow.
  void OffsetUnitChanged();
  void ComboBoxTagChange(int index);
  void ButtonFontClick();
  void ButtonPreviewClick();
  void ButtonProcessClick();
  void ButtonLogClick();
  void ButtonSettingsClick();
  void ButtonHelpClick();
  void MIAboutClick();
  // Help: the tag reference with the values of the photo the preview shows
  // (else the source's first photo), and the manual.
  void ShowTagReference();
  void ShowManual();
  void SetControlsState(bool enabled);

  // A source folder chosen (picked or dropped): the destination proposed
  // below it while the user has chosen none (DestinationFree), as typing does.
  void SetSourceFolder(const QString& folder);
  // The source folder that dropped data names: a folder, else the folder
  // of the first photo; empty when it names neither (or a run is going on).
  QString DroppedFolder(const QMimeData* mimeData) const;

  // What the photo preview draws, from the controls.
  TPhotoPreviewRequest PhotoPreviewRequest() const;
  // The font dialog's choices on the preview while it is open.
  void FontChoicesChanged();

  // The text, placement or an offset changed.
  void StampChanged();

  // The stamp text as the settings keep it: lines joined by CR LF.
  QString StampText() const;
  void SetStampText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The hot folder: its button, and the watch turned on and off by it.
  void AddWatchButton(QWidget* commands, QHBoxLayout* layout);
  void ButtonWatchToggled(bool on);
  TWatchThread* FWatch = nullptr;
  // The settings with the font dialog's unconfirmed choices, which the preview draws with.
  TSettingsValue FTrialSettings;
  void BuildControls();
  QWidget* BuildFolderBox(QWidget* parent);
  QWidget* BuildStampBox(QWidget* parent);
  QWidget* BuildCommandBox(QWidget* parent);
  void BuildStatusBar();
  void ConnectControls();
  void FillFromSettings();
  void StoreStampSettings();
  // The place and the offsets as the window shows them.
  TStampCorner ChosenCorner() const;
  QPoint ChosenOffset() const;
  // The largest offset the unit chosen allows.
  int MaxOffset() const;
  void ShowExifAdvice();
  void SetTagHint(int index);
  void OpenDestination(const QString& folder);
  void ShowRunSummary(const QString& summary);
  // The run's events as this window shows them: the status bar, the progress
  // window, the inputs, the summary (RunController.h).
  void ConnectRun();
  void RunSearchBegun();
  void RunSearchLong();
  void RunSearchDone(const QStringList& photos, bool stopped);
  void RunBegun(int count);
  void RunPhotoBegun(int index, int count, const QString& photo);
  void RunPhotoUnderWay(int index, const QString& photo);
  void RunPhotoDone(const TPhotoDone& done);
  void RunProgress(int done, int total);
  void RunEnded();
  void RunMessage(int kind, const QString& text);
  void RunPowerOff();
  void RunFinished(const TBatchResult& result, const QString& error);
  void SetClosing();
  void ClearRunSummary();
  // The destination is still open to a proposal: no folder in it, or the one
  // proposed for the source (in this session or the last).
  bool DestinationFree() const;
  // The source's output folder into a free destination.
  void ProposeDestination(const QString& source);
  // The source changed (picked, dropped or typed): an open preview follows it.
  void SourceChanged();
  // Information without a box: the status bar says it until the next choice.
  void ShowNotice(const QString& text);
  // The window closes once the run it stopped has finished (and saved its log).
  void CloseAfterRun();
  // Takes a drag or drop of a folder or photos; false for anything else.
  bool HandleDrag(QEvent* event);
  // The photo selection's pieces (MainWindowPhotos.cpp).
  QWidget* BuildPhotosButton(QWidget* parent);
  // The photos dropped data names, when it names no folder.
  QStringList DroppedPhotos(const QMimeData* mimeData) const;
  // A run of the selection: its photos listed, the destination flat.
  void UseSourcePhotos(TBatchJob& job) const;
  QStringList FSourcePhotos;

  std::unique_ptr<TSettings> FSettings;
  TLogBase* FLog;
  QStringList FPhotoList;  // the last run's photos
  QThread* FRunThread;
  TRunController* FController;  // lives on FRunThread
  TRunCounts FRunCounts;        // of the run under way, from its photos' outcomes
  bool FProcessing = false;     // the run is under way, from its beginning to its end
  bool FClosing = false;        // a confirmed exit
  bool FSearching = false;      // the run is searching for photos
  bool FSearchShown = false;    // the progress window shows the search
  bool FRunStarted = false;     // the run got past its checks
  bool FRunning = false;        // a run is under way on the controller's thread
  bool FActivated = false;
  bool FCheckingOffset = false;
  QString FLastPicked;          // the last folder a picker gave
  QString FProposedDst;         // the destination last proposed for a source
  QString FSettledSrc;          // the source as last picked, dropped or left
  QString FRunNote;             // what the status bar adds to the run's summary
  bool FCloseWhenOver = false;  // an exit confirmed during a run waits for its finish
};
