// The size dialog.
#include "ui/SizeDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "settings/SettingsBase.h"
#include "ui/SettingsDialog.h"

// Lets the user choose a percentage of the photo's width, from 10 to 90, on a track bar with the
// value written below it. Each showing sets the track bar from AutoSize in the settings, so what a
// cancelled showing left behind is dropped. Moving it changes only the label and the hint; the
// settings are written when OK is clicked. The settings are held by reference and must outlive the
// dialog.
TSizeDialog::TSizeDialog(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("FC");
  setWindowTitle(tr("Size"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  FPercent = new QSlider(Qt::Horizontal);
  FPercent->setObjectName("TrackBarPercent");
  FPercent->setRange(10, 90);
  FPercent->setPageStep(5);
  FPercent->setTickInterval(5);
  FPercent->setTickPosition(QSlider::TicksBelow);
  FPercent->setValue(10);
  ShowTrackBarPosition(FPercent);

  FPercentValue = new QLabel;
  FPercentValue->setObjectName("LabelPercent");
  FPercentValue->setAlignment(Qt::AlignCenter);
  connect(FPercent, &QSlider::valueChanged, FPercentValue,
          [this](int value) { FPercentValue->setText(PercentText(value)); });
  // The connection above reacts only to changes, so the first text is set here; otherwise a stored
  // 10, equal to the starting value, would leave the label empty.
  FPercentValue->setText(PercentText(FPercent->value()));

  auto* frame = new QGroupBox(tr(" Percent "));
  // The value under the track bar, which keeps the frame's whole width.
  auto* column = new QVBoxLayout(frame);
  column->addWidget(FPercent);
  column->addWidget(FPercentValue);
  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TSizeDialog::ButtonOKClick);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("ButtonCancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  setFixedSize(QSize(330, 60).expandedTo(sizeHint()));
}

QString TSizeDialog::PercentText(int percent) { return tr("%1 % of the photo's width").arg(percent); }

void TSizeDialog::showEvent(QShowEvent* event) {
  FPercent->setValue(FSettings.SFont.AutoSize);  // held within 10 to 90
  QDialog::showEvent(event);
}

void TSizeDialog::ButtonOKClick() {
  // The font is copied, changed and assigned back whole, so its other fields stay as they were.
  TSFont font = FSettings.SFont;
  font.AutoSize = FPercent->value();
  FSettings.SFont = font;
  accept();
}
