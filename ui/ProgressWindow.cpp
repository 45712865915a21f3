// ProgressWindow: the window shown while a batch runs; Cancel asks before it stops
// the run (see ProgressWindow.h).
#include "ui/ProgressWindow.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/RunWording.h"
#include "ui/SettingsDialog.h"

TProgressWindow::TProgressWindow(QWidget* owner)
    // A tool window above the program's other windows, with a close box only
    // (closing it only hides it).
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("FPR");
  setWindowTitle(tr("Processing"));
  Tick = [] {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
  };

  auto* frame = new QGroupBox(" ", this);
  FPhoto = new QLabel(frame);
  FPhoto->setObjectName("LabelPhoto");
  FPhoto->setTextFormat(Qt::PlainText);
  FTime = new QLabel(frame);
  FTime->setObjectName("LabelTime");
  FBar = new QProgressBar(frame);
  FBar->setObjectName("ProgressBarProgress");
  FBar->setFixedHeight(25);
  FBar->setMinimumWidth(270);
  FBar->setRange(0, 10);
  FBar->setTextVisible(false);
  FCancel = new QPushButton(tr("Cancel"), frame);
  FCancel->setObjectName("ButtonCancel");

  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(8, 4, 8, 6);
  grid->addWidget(FPhoto, 0, 0, 1, 2);
  grid->addWidget(FTime, 1, 0, 1, 2);
  grid->addWidget(FBar, 2, 0);
  grid->addWidget(FCancel, 2, 1);
  grid->setColumnStretch(0, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 0, 5, 5);
  outer->addWidget(frame);
  resize(QSize(410, 60).expandedTo(sizeHint()));

  // A tick a second, a question's time held out of the count (HoldClock).
  FClock = new QTimer(this);
  FClock->setInterval(1000);
  connect(FClock, &QTimer::timeout, this, &TProgressWindow::ShowTimes);
  connect(FCancel, &QPushButton::clicked, this, &TProgressWindow::ButtonCancelClick);
}

QString TProgressWindow::DurationText(qint64 ms) {
  const qint64 s = qMax<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'));
}

void TProgressWindow::PhotoBegun(int index, int count, const QString& photo) {
  FIndex = index;
  FCount = count;
  const QString name = QFileInfo(photo).fileName();
  const QString head = tr("%1: ").arg(CounterText(index + 1, count));
  const int room = qMax(120, FPhoto->width()) - FPhoto->fontMetrics().horizontalAdvance(head);
  FPhoto->setText(head + FPhoto->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
  FPhoto->setToolTip(photo);
  ShowTimes();
}

void TProgressWindow::HoldClock(bool held) {
  if (held && FHolds++ == 0) FHeldSince = Tick();
  if (!held && FHolds > 0 && --FHolds == 0) {
    FHeldMs += Tick() - FHeldSince;
    FHeldSince = -1;
  }
}

qint64 TProgressWindow::Elapsed() const {
  const qint64 now = Tick();
  return now - FStartTick - FHeldMs - (FHeldSince >= 0 ? now - FHeldSince : 0);
}

void TProgressWindow::ShowTimes() {
  const qint64 elapsed = Elapsed();
  QString text = tr("Elapsed %1").arg(DurationText(elapsed));
  // The photos finished so far give the pace of the rest.
  if (FIndex > 0 && FCount > FIndex)
    text += tr(", about %1 left").arg(DurationText(elapsed * (FCount - FIndex) / FIndex));
  FTime->setText(text);
}

void TProgressWindow::showEvent(QShowEvent* e) {
  if (!e->spontaneous()) {
    FStop = false;
    FIndex = -1;
    FCount = 0;
    FStartTick = Tick();
    FHeldMs = 0;
    FHeldSince = FHolds > 0 ? FStartTick : -1;
    FPhoto->setText(QString());
    FPhoto->setToolTip(QString());
    ShowTimes();
    FClock->start();
    // Placed again once the window manager has framed it and its frame is known.
    PlaceBesideOwner();
    QTimer::singleShot(0, this, &TProgressWindow::PlaceBesideOwner);
    QTimer::singleShot(150, this, &TProgressWindow::PlaceBesideOwner);
  }
  QWidget::showEvent(e);
}

void TProgressWindow::hideEvent(QHideEvent* e) {
  if (!e->spontaneous()) FClock->stop();
  QWidget::hideEvent(e);
}

// Just above the owner, centred on it, so that neither the stamp text nor the
// Log button is covered; below it when there is no room above; on the owner
// when neither fits. Always on the owner's screen.
void TProgressWindow::PlaceBesideOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  const QRect o = owner->frameGeometry();
  // The window manager frames this window only once it is mapped: take the
  // owner's decoration as the measure of ours.
  const QSize decoration = o.size() - owner->size();
  const QSize own = frameGeometry().size() - size();
  const QSize frame = size() + (isVisible() && !own.isNull() ? own : decoration);
  const QScreen* screen = owner->screen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(o.topLeft(), o.size() * 3);
  constexpr int gap = 2;
  int y = o.top() - gap - frame.height();
  if (y < avail.top()) y = o.bottom() + 1 + gap;
  if (y + frame.height() - 1 > avail.bottom()) y = o.center().y() - frame.height() / 2;
  int x = o.center().x() - frame.width() / 2;
  x = qBound(avail.left(), x, qMax(avail.left(), avail.right() + 1 - frame.width()));
  y = qBound(avail.top(), y, qMax(avail.top(), avail.bottom() + 1 - frame.height()));
  move(x, y);
}

void TProgressWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

void TProgressWindow::ButtonCancelClick() {
  FAsking = true;
  HoldClock(true);
  Q_EMIT QuestionOpen(true);
  const auto answer =
      ShowMessageAbove(this, QMessageBox::Question, tr("Do you really want to cancel stamping process?"),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) {
    FStop = true;
    Q_EMIT StopConfirmed();
  }
  FAsking = false;
  HoldClock(false);
  Q_EMIT QuestionOpen(false);
}
