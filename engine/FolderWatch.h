// FolderWatch: a hot folder. The photos already in the source are stamped as
// a run with the skip of finished work would, then every photo that arrives,
// once it is whole, until the caller stops the watch.
//
// A photo counts as whole once its size and modification time have stood
// still for the settle time (and, where the system can tell, no one holds it
// open for writing); one that is not yet a whole picture by then is given a
// longer while before it is stamped and its failure told. A photo whose
// reading or decoding failed while it was still changing is no failure: its
// lines are dropped and it waits to settle again. The outputs' folders are
// never searched, so a destination inside the source is not stamped again;
// after a restart the skip finds the finished work.
#pragma once

#include <QString>

#include <functional>

#include "engine/BatchRun.h"

struct TWatchOptions {
  int SettleMs = 1500;  // how long a photo's size and time stand still before it is taken
  int PollMs = 250;     // how often the folder is looked at when the system tells nothing
};

struct TWatchCallbacks {
  // True ends the watch; read before every photo, the photo under way is finished.
  std::function<bool()> Stop;
  // Every log line the photos' runs give (as the log keeps it: time-stamped,
  // failures only where the settings say so), in order.
  std::function<void(const QString& line)> Line;
  // A run refused its checks: why (the watch then ends).
  std::function<void(const QString& text)> Refused;
  // Told of each photo done (on the calling thread).
  std::function<void(const TPhotoDone& done)> PhotoDone;
  // Called while the watch waits, every poll.
  std::function<void()> ProcessMessages;
  // A monotonic millisecond count; empty: a QElapsedTimer.
  std::function<qint64()> Tick;
};

struct TWatchResult {
  TRunCounts Counts;     // over every photo done
  bool Stopped = false;  // ended by Stop (else: refused)
  bool Refused = false;
};

// Watches job.Source until callbacks.Stop says so. The run's settings are
// settings with the skip of finished work on (the content rule kept where it
// is chosen), without the log's auto-save, power-off or folder opening.
TWatchResult RunWatch(const TBatchJob& job, const TSettingsValue& settings, const TWatchOptions& options,
                      const TWatchCallbacks& callbacks);

// Why a watch of job cannot start (no source folder, no destination, nothing
// to stamp), in the run's words; empty when it can.
QString WatchRefusal(const TBatchJob& job, const TSettingsValue& settings);
// The settings a watch runs with (above).
TSettingsValue WatchSettings(const TSettingsValue& settings);
