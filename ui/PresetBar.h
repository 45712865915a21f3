// PresetBar: the main window's row of presets (see settings/Presets.h). It
// shows the preset in use, marked "changed" while the window's look differs
// from it, switches to another one from its list, and saves, renames,
// deletes, exports and imports presets.
#pragma once

#include <QWidget>

#include <functional>

#include "settings/SettingsBase.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TMainWindow;

class TPresetBar : public QWidget {
  Q_OBJECT
 public:
  // Works on the window's settings and its stamp controls.
  TPresetBar(TMainWindow& mainWindow, QWidget* parent);

  // The window's look now: its settings with the text, place and offsets as typed.
  TSettingsValue CurrentLook() const;
  // The preset in use; empty when none is.
  QString CurrentPreset() const { return FCurrent; }
  bool Changed() const;

  // The list and the mark follow the store and the window's look.
  void Refresh();

  // What the menu and the list do, also for tests. Each asks what it needs
  // through the replaceable calls below.
  void SaveCurrent();
  void SaveAs();
  void RenameCurrent();
  void DeleteCurrent();
  void ExportLook();
  void ImportLook();
  // Switches to the preset name; false when the user kept the look in use or it failed.
  bool SwitchTo(const QString& name);

  // The dialogs, replaceable so that tests never wait on one. AskName answers
  // empty when cancelled; PickFile (save: a file to write) likewise.
  std::function<QString(const QString& title, const QString& label, const QString& proposed)> AskName;
  std::function<bool(const QString& question)> Confirm;
  std::function<QString(bool save, const QString& proposed)> PickFile;
  std::function<void(const QString& text)> ShowError;
  std::function<void(const QString& text)> ShowStatus;

  QComboBox* ComboBoxPreset;
  QLabel* LabelChanged;
  QPushButton* ButtonSave;
  QToolButton* ButtonMore;
  QAction* ActionSaveAs;
  QAction* ActionRename;
  QAction* ActionDelete;
  QAction* ActionExport;
  QAction* ActionImport;

 Q_SIGNALS:
  // The settings hold another look: the window shows it.
  void LookChosen();

 private:
  // Keeps look under name, asking before it replaces a preset other than
  // mayReplace; false when not kept.
  bool Keep(const QString& name, const TSettingsValue& look, const QString& mayReplace);
  // Whether the look in use may be left: unchanged, kept in a preset, or the user says so.
  bool MayLeaveLook(const QString& next);
  void FillList();
  QString StoreFile() const;

  TMainWindow& FWindow;
  QString FCurrent;            // the preset in use
  TSettingsValue FPresetLook;  // its look as saved
  QTimer* FWatch;
};
