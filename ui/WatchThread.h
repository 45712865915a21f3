// WatchThread: the main window's hot folder (engine/FolderWatch.h), on a
// thread of its own while "Watch the source folder" is on. Each photo's
// line goes to the window's log; a stop finishes the photo under way.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>

#include "engine/BatchRun.h"
#include "settings/SettingsBase.h"

class QThread;
class TLogBase;

class TWatchThread : public QObject {
  Q_OBJECT
 public:
  explicit TWatchThread(TLogBase& log, QObject* parent = nullptr);
  // Stops the watch and waits for the photo under way.
  ~TWatchThread() override;

  // Starts watching job.Source with a copy of settings; false while a watch
  // is still under way.
  bool Start(const TBatchJob& job, const TSettingsValue& settings);
  // Asks the watch to end after the photo under way; Stopped follows.
  void Stop() { FStop = true; }
  bool Watching() const { return FThread != nullptr; }

 Q_SIGNALS:
  // The watch is over (stopped, or refused: Refused came first).
  void Stopped();
  // A run of the watch refused its checks: why.
  void Refused(const QString& text);

 private:
  void Finished();

  TLogBase& FLog;
  TBatchJob FJob;
  TSettingsValue FSettings;
  QThread* FThread = nullptr;
  std::atomic<bool> FStop{false};
};
