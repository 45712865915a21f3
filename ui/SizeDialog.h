// SizeDialog: the size dialog (TSizeDialog) of the font dialog. It edits SFont.AutoSize, the
// percentage automatic sizing uses, and writes it at once on OK; Cancel and
// the close box change nothing.
#pragma once

#include <QDialog>

class QLabel;
class QSlider;
class TSettings;

class TSizeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TSizeDialog(TSettings& settings, QWidget* parent = nullptr);

  // What the label beside the track bar says: "20 % of the photo's width".
  static QString PercentText(int percent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ButtonOKClick();

  TSettings& FSettings;
  QSlider* FPercent;
  QLabel* FPercentValue;
};
