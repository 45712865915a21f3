// WatchThread: RunWatch on a QThread of its own (its event loop wakes the
// watch on the folder's change notices).
#include "ui/WatchThread.h"

#include <QThread>

#include "engine/FolderWatch.h"
#include "settings/LogBase.h"

TWatchThread::TWatchThread(TLogBase& log, QObject* parent) : QObject(parent), FLog(log) {}

TWatchThread::~TWatchThread() {
  if (!FThread) return;
  FStop = true;
  FThread->wait();
  delete FThread;
}

bool TWatchThread::Start(const TBatchJob& job, const TSettingsValue& settings) {
  if (FThread) return false;
  FJob = job;
  FSettings = settings;
  FStop = false;
  FThread = QThread::create([this] {
    TWatchCallbacks cb;
    cb.Stop = [this] { return FStop.load(); };
    // Already time-stamped and sifted by the watch's own log.
    cb.Line = [this](const QString& line) { FLog.AddLine(line, true, false); };
    cb.Refused = [this](const QString& text) { Q_EMIT Refused(text); };
    RunWatch(FJob, FSettings, TWatchOptions(), cb);
  });
  connect(FThread, &QThread::finished, this, &TWatchThread::Finished, Qt::QueuedConnection);
  FThread->start();
  return true;
}

void TWatchThread::Finished() {
  if (!FThread) return;
  FThread->wait();
  delete FThread;
  FThread = nullptr;
  Q_EMIT Stopped();
}
