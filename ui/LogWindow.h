// LogWindow: the log window (TLogWindow). It shows the run's log (TLogBase) one appended line at a
// time, and saves, copies and clears it.
#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TLogBase;
class TSettings;

class TLogWindow : public QWidget {
  Q_OBJECT
 public:
  // Owner: the main window (the log opens below it). log and settings outlive the window.
  TLogWindow(TSettings& settings, TLogBase& log, QWidget* owner = nullptr);

  QPlainTextEdit* MemoLog() const { return FMemo; }
  QCheckBox* CheckBoxAutoScroll() const { return FAutoScroll; }
  QPushButton* ButtonSave() const { return FSave; }
  QPushButton* ButtonCopy() const { return FCopy; }
  QPushButton* ButtonClear() const { return FClear; }

  void ButtonSaveClick();
  void ButtonCopyClick();
  void ButtonClearClick();

  // The file chosen in the save dialog; replaceable so that tests need no dialog.
  // Gets the preset name, answers the chosen path or empty on cancel. The
  // dialog opens in SaveFolder().
  std::function<QString(QWidget* parent, const QString& presetName)> AskSaveFileName;

  // Where the save dialog starts: the folder of the last save, else the
  // existing folder DefaultSaveFolder names (the main window's destination),
  // else empty (the dialog's own choice).
  QString SaveFolder() const;
  std::function<QString()> DefaultSaveFolder;

  // A line made only of "-" (the run's separator) is shown as a rule across the
  // window, and a rule right after a rule is not shown twice; the log itself
  // keeps its lines as they are.
  static bool IsRule(const QString& line);

 Q_SIGNALS:
  // Information for the main window's status bar (no box for it).
  void Told(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void AppendLine(const QString& line);
  void PlaceBelowOwner();

  TSettings& FSettings;
  TLogBase& FLog;
  QGroupBox* FFrame;
  QPlainTextEdit* FMemo;
  QPushButton* FSave;
  QPushButton* FCopy;
  QPushButton* FClear;
  QCheckBox* FAutoScroll;
  bool FFirstShown = false;
  QString FLastSaveFolder;
};
