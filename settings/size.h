// size: the size dialog (TFC) of the font dialog. It edits SFont.AutoSize, the
// percentage automatic sizing uses, and writes it at once on OK.
#pragma once

#include <QDialog>

class QSlider;
class TSettings;

class TFC : public QDialog {
  Q_OBJECT
 public:
  explicit TFC(TSettings& settings, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ButtonOKClick();

  TSettings& FSettings;
  QSlider* FPercent;
};
