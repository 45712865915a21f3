// progress: the window shown while a batch runs. It only records a confirmed
// Cancel in Stop; the run reads it between photos.
#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

class TFPR : public QWidget {
  Q_OBJECT
 public:
  explicit TFPR(QWidget* owner = nullptr);

  bool Stop() const { return FStop; }
  QProgressBar* ProgressBarProgress() const { return FBar; }
  QPushButton* ButtonCancel() const { return FCancel; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ButtonCancelClick();

  bool FStop = false;
  QProgressBar* FBar;
  QPushButton* FCancel;
};
