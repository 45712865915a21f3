// RunController: the main window's batch run, on a thread of its own.
//
// TRunController lives on its own QThread. Run starts a batch there; what
// the run tells (RunEvents.h) comes back as signals, which reach the window
// queued on its own thread; the message boxes, the opening of the folder and
// the power-off are signals the run waits on (connect them blocking). The
// window answers the run's requests through the setters, which any thread
// may call.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

#include "engine/BatchRun.h"
#include "engine/RunEvents.h"
#include "settings/SettingsBase.h"

class TLogBase;

class TRunController : public QObject {
  Q_OBJECT
 public:
  explicit TRunController(TLogBase& log);
  ~TRunController() override;

  // The run's own copy of the settings: filled while no run is under way.
  TSettingsValue& Settings() { return FSettings; }
  // Called on a worker's thread as the work on each photo begins (tests).
  std::function<void(int index, const QString& photo)> WorkBegins;

  // The window's answers. A stop: confirmed while the progress window shows;
  // a window shown resets it.
  void SetStop(bool stop) { FStop = stop; }
  void SetProgressShown(bool shown);
  void SetSearchShown(bool shown);
  // A question about the run opened (true) or closed (false): no new photo
  // starts while one is open, and the run's time leaves it out.
  void QuestionOpen(bool open);
  // The window is going away: the run stops and skips its finish.
  void SetClosing(bool closing) { FClosing = closing; }
  // The answer to ExistingQuestion, given before its slot returns.
  void AnswerExisting(TExistingAnswer answer) { FExistingAnswer = answer; }
  // The user is leaving: the run stops and finishes as a stop does (its
  // summary, its saved log), but opens, shows and powers off nothing.
  void SetLeaving(bool leaving) { FLeaving = leaving; }

  // A monotonic millisecond clock; replaceable so that tests control time.
  std::function<qint64()> Clock;
  // The run's time so far: the clock's, less the time questions were open.
  qint64 WorkingTime();

  // Runs the batch on this object's thread; Finished follows.
  Q_INVOKABLE void Run(const TBatchJob& job);

 Q_SIGNALS:
  void SearchBegun();
  // The search has taken long enough to show that it goes on.
  void SearchLong();
  void SearchDone(const QStringList& photos, bool stopped);
  void RunBegun(int count);
  void PhotoBegun(int index, int count, const QString& photo);
  void PhotoUnderWay(int index, const QString& photo);
  void PhotoDone(const TPhotoDone& done);
  // What becomes of stamped files already in the destination: the run waits
  // for AnswerExisting (connect it blocking); unanswered, both are kept.
  void ExistingQuestion(const TExistingQuestion& question);
  void Progress(int done, int total);
  void RunEnded();
  void RunDone(const TRunDone& done);
  void Message(int kind, const QString& text);  // a TBatchMessageKind
  void OpenFolder(const QString& folder);
  void PowerOff();
  // The run is over: its result, or the error that ended it.
  void Finished(const TBatchResult& result, const QString& error);

 private:
  class TForward;
  TBatchCallbacks Callbacks();
  bool SearchStop();

  TLogBase& FLog;
  TSettingsValue FSettings;
  std::unique_ptr<TForward> FForward;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FProgressShown{false};
  std::atomic<bool> FSearchShown{false};
  std::atomic<int> FQuestions{0};
  std::atomic<bool> FClosing{false};
  std::atomic<TExistingAnswer> FExistingAnswer{eaNumber};
  std::atomic<bool> FLeaving{false};
  std::mutex FClockLock;   // guards the two below, set from the window's thread
  qint64 FHeldMs = 0;      // questions open during the run
  qint64 FHeldSince = -1;  // the clock when the open questions began, -1 when none is open
  QElapsedTimer FSearching;
  QElapsedTimer FClock;  // started once, read from both threads
  bool FSearchLongTold = false;
};
