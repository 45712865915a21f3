// ProgressWindow: the window (TProgressWindow) shown while a batch runs. It says where the run is (the
// photo under way of the count, the time taken and an estimate of the time
// left) and only records a confirmed Cancel in Stop; the run reads it between
// photos, from its own thread.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TProgressWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TProgressWindow(QWidget* owner = nullptr);

  bool Stop() const { return FStop; }
  // The Cancel question is open: the run starts no new photo meanwhile.
  bool Asking() const { return FAsking; }
  QProgressBar* ProgressBarProgress() const { return FBar; }
  QPushButton* ButtonCancel() const { return FCancel; }
  QLabel* LabelPhoto() const { return FPhoto; }
  QLabel* LabelTime() const { return FTime; }

  // The run has begun the photo at index (0-based) of count.
  void PhotoBegun(int index, int count, const QString& photo);

  // A question about the run opened (true) or closed (false): the time it is
  // open is no time spent working, as in the run's summary.
  void HoldClock(bool held);

  // "hh:mm:ss" of a duration, hours beyond 99 included.
  static QString DurationText(qint64 ms);

  // A monotonic millisecond clock; replaceable so that tests control time.
  std::function<qint64()> Tick;

 Q_SIGNALS:
  // The Cancel question opened (true) or closed (false).
  void QuestionOpen(bool open);
  // Cancel was confirmed: Stop is raised.
  void StopConfirmed();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ButtonCancelClick();
  void ShowTimes();
  void PlaceBesideOwner();
  qint64 Elapsed() const;

  std::atomic<bool> FStop{false};
  std::atomic<bool> FAsking{false};
  QProgressBar* FBar;
  QPushButton* FCancel;
  QLabel* FPhoto;
  QLabel* FTime;
  QTimer* FClock;
  qint64 FStartTick = 0;
  qint64 FHeldMs = 0;      // questions open since the start
  qint64 FHeldSince = -1;  // the tick the open question began, -1 when none is open
  int FHolds = 0;
  int FIndex = -1;  // the photo under way, -1 before the first
  int FCount = 0;
};
