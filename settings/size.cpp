// The size dialog.
#include "settings/size.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>

#include "settings/SettingsBase.h"
#include "settings/settings.h"

// A slider from 10 to 90 in a dialog of fixed size edits one percentage of the settings. Each show
// reloads the slider from FSettings, so a move left without OK is dropped at the next show. OK
// stores the value and closes the dialog as accepted.
TFC::TFC(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("FC");
  setWindowTitle("Size");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  FPercent = new QSlider(Qt::Horizontal);
  FPercent->setObjectName("TrackBarPercent");
  FPercent->setRange(10, 90);
  FPercent->setPageStep(5);
  FPercent->setTickInterval(5);
  FPercent->setTickPosition(QSlider::TicksBelow);
  FPercent->setValue(10);
  ShowTrackBarPosition(FPercent);

  auto* frame = new QGroupBox(" Percent ");
  (new QHBoxLayout(frame))->addWidget(FPercent);
  auto* ok = new QPushButton("OK");
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TFC::ButtonOKClick);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addWidget(ok, 0, Qt::AlignBottom);
  setFixedSize(QSize(330, 60).expandedTo(sizeHint()));
}

void TFC::showEvent(QShowEvent* event) {
  // A stored 5 shows as 10, and OK then writes 10.
  FPercent->setValue(FSettings.SFont.AutoSize);  // held within 10 to 90
  QDialog::showEvent(event);
}

void TFC::ButtonOKClick() {
  // The whole font is copied and assigned back, so its other members keep their values.
  TSFont font = FSettings.SFont;
  font.AutoSize = FPercent->value();
  FSettings.SFont = font;
  accept();
}
