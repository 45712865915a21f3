// FoldersDialog: the folders dialog (TFoldersDialog). It edits the destination root proposed
// under a source folder and the two output subfolders of TSettings::Output.
// OK changes the settings in memory only; the store is written later. Cancel
// changes nothing, and every showing starts from the settings in force.
#pragma once

#include <QDialog>

class QLineEdit;
class TSettings;

class TFoldersDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFoldersDialog(TSettings& settings, QWidget* parent = nullptr);

  // Puts the three fields right: an invalid or (for the subfolders) empty name
  // gets its default, and each non-empty name ends with the path delimiter.
  void Sanitize();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Load();
  void ButtonOKClick();

  TSettings& FSettings;
  QLineEdit* FRoot;
  QLineEdit* FStamped;
  QLineEdit* FUnstamped;
};
