// SettingsDialog: the settings dialog (TSettingsDialog). It edits the output quality, the date and
// time formats, the date choices (the file's time, clock correction, zone), the photos worked on at once and the
// processing and log switches, the export for the web (resize, location); OK copies the controls into the settings and
// saves them to the store, Cancel only closes. The controls are filled once, when the dialog is made, and keep what the
// user left in them.
//
// Also holds the track-bar helper shared with the size dialog.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include <functional>

#include "settings/SettingsBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class TFoldersDialog;

// Makes the track bar show its position in a tool tip above the thumb while it
// is dragged, and keeps its hint equal to the position.
void ShowTrackBarPosition(QSlider* trackBar);

// The program's always-on-top window that is showing (the progress window
// during a run), or null. Dialogs are not counted.
QWidget* AlwaysOnTopWindow();

// Runs a message box that no always-on-top window of the program hides: while
// one is showing (the progress window during a run), the box is owned by it and
// kept on top as well; otherwise it is owned by parent. Empty caption unless given.
QMessageBox::StandardButton ShowMessageAbove(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                             const QString& caption = QString());

class TSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // The dialog edits settings and keeps the reference for its lifetime; it makes
  // its own folders dialog over the same settings.
  explicit TSettingsDialog(TSettings& settings, QWidget* parent = nullptr);

  // Fills the controls from the settings.
  void Load();
  // Copies the controls into the settings and saves them to the store; a failed
  // save is reported through ShowSaveError.
  void Save();

  TFoldersDialog* FoldersDialog() const { return FFolders; }

  // Cancel (and the close box) also takes back what the folders dialog's OK
  // changed while this dialog was open.
  void reject() override;

  // Shows "Failed to save settings!"; a message box unless replaced (tests).
  std::function<void(QWidget* parent, const QString& text)> ShowSaveError;

 protected:
  // Every showing starts from the settings in force.
  void showEvent(QShowEvent* event) override;

 private:
  void ComboBoxDateSeparatorChange();
  void ComboBoxTimeSeparatorChange();
  void ButtonOKClick();
  void ButtonFoldersClick();
  void EnableQuality();
  void LoadDates(const TFormat& format);
  QWidget* MakeDateControls();
  QWidget* MakeExistingControls();
  void LoadExisting(const TCommon& common);
  void SaveExisting(TCommon& common) const;
  // The "Export" group: the resize for the web and the removal of the location.
  QWidget* MakeExportControls();
  void LoadExport(const TOutput& output);
  void SaveExport(TOutput& output) const;
  void EnableResize();

  TSettings& FSettings;
  TFoldersDialog* FFolders;
  QRadioButton* FSameQuality;
  QRadioButton* FFixedQuality;
  QSlider* FQuality;
  QLabel* FQualityValue;
  QSpinBox* FWorkers;
  TOutput FOutputShown;  // Output as it was when the dialog was shown
  QComboBox* FDate;
  QComboBox* FDateSeparator;
  QComboBox* FTime;
  QComboBox* FTimeSeparator;
  // The dates: the file's time for a photo without one, the clock correction
  // as typed, and the zone shown (each item's data is its stored text).
  QCheckBox* FFileTime;
  QLineEdit* FClockOffset;
  QComboBox* FTimeZone;
  QCheckBox* FRecursive;
  QComboBox* FExisting;  // what becomes of a stamped file that is there already
  QComboBox* FMarkIn;    // where the mark goes
  QComboBox* FLanguage;
  QCheckBox* FCopy;
  QCheckBox* FClip;
  QCheckBox* FNote;
  QCheckBox* FForce;
  QCheckBox* FKeep;
  QCheckBox* FOnly;
  QCheckBox* FSave;
  QCheckBox* FOpen;
  QCheckBox* FShutdown;
  QCheckBox* FSmaller;
  QCheckBox* FLossless;
  QCheckBox* FKeepPreviews;
  QCheckBox* FOutputJPEG;  // photos of other formats written as JPEG
  // Export: the resize's kind (each item's data is TOutputResize::TKind), its
  // side or box, and the removal of the location.
  QComboBox* FResizeKind;
  QSpinBox* FResizeWidth;
  QLabel* FResizeBy;
  QSpinBox* FResizeHeight;
  QCheckBox* FStripGPS;
};
