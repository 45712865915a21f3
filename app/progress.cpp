// progress: the window shown while a batch runs; Cancel asks before it stops
// the run (see progress.h).
#include "app/progress.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFPR::TFPR(QWidget* owner)
    // A tool window above the program's other windows; closing it only hides it.
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FPR");
  setWindowTitle("Processing");
  resize(410, 60);

  auto* frame = new QGroupBox(" ", this);
  FBar = new QProgressBar(frame);
  FBar->setObjectName("ProgressBarProgress");
  FBar->setFixedHeight(25);
  FBar->setMinimumWidth(270);
  FBar->setRange(0, 10);
  FBar->setTextVisible(false);
  FCancel = new QPushButton("Cancel", frame);
  FCancel->setObjectName("ButtonCancel");

  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(8, 4, 8, 6);
  row->addWidget(FBar, 1);
  row->addWidget(FCancel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 0, 5, 5);
  outer->addWidget(frame);

  connect(FCancel, &QPushButton::clicked, this, &TFPR::ButtonCancelClick);
}

void TFPR::showEvent(QShowEvent* e) {
  FStop = false;
  if (parentWidget()) {
    // Centred on the owner when shown.
    const QRect owner = parentWidget()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(e);
}

void TFPR::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

void TFPR::ButtonCancelClick() {
  const auto answer = QMessageBox::question(this, QString(), "Do you really want to cancel stamping process?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) FStop = true;
}
