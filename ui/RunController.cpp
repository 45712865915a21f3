// RunController: a batch run on its own thread, its events carried over as signals.
#include "ui/RunController.h"

#include <exception>

#include "settings/LogBase.h"

// How long a search goes on before the window shows that it does.
constexpr int kSearchShownAfterMs = 300;

// The run's events, passed on as the controller's signals.
class TRunController::TForward : public IRunObserver {
 public:
  explicit TForward(TRunController& c) : C(c) {}
  void SearchBegun() override {
    // Started before the signal goes out, because SearchStop measures the search's length from
    // here.
    C.FSearching.start();
    Q_EMIT C.SearchBegun();
  }
  void SearchDone(const QStringList& photos, bool stopped) override { Q_EMIT C.SearchDone(photos, stopped); }
  void RunBegun(int count) override { Q_EMIT C.RunBegun(count); }
  void PhotoBegun(int index, int count, const QString& photo) override { Q_EMIT C.PhotoBegun(index, count, photo); }
  void PhotoUnderWay(int index, const QString& photo) override { Q_EMIT C.PhotoUnderWay(index, photo); }
  void PhotoDone(const TPhotoDone& done) override { Q_EMIT C.PhotoDone(done); }
  TExistingAnswer ExistingOutputs(const TExistingQuestion& question) override {
    // Set afresh for each question, so that an earlier answer can't carry over. The slot replaces
    // it through AnswerExisting, which works only if the emit waits for the slot to return.
    C.FExistingAnswer = eaNumber;
    Q_EMIT C.ExistingQuestion(question);
    return C.FExistingAnswer;
  }
  void Progress(int done, int total) override { Q_EMIT C.Progress(done, total); }
  void RunEnded() override { Q_EMIT C.RunEnded(); }
  void RunDone(const TRunDone& done) override { Q_EMIT C.RunDone(done); }

 private:
  TRunController& C;
};

TRunController::TRunController(TLogBase& log) : FLog(log), FForward(std::make_unique<TForward>(*this)) {
  FClock.start();
  Clock = [this] { return FClock.elapsed(); };
}

TRunController::~TRunController() = default;

// The old request is cleared before the flag goes up: ProgressStop tests both, and in the other
// order a stale stop could end the run.
void TRunController::SetProgressShown(bool shown) {
  FStop = false;  // showing the window resets the request
  FProgressShown = shown;
}

void TRunController::SetSearchShown(bool shown) {
  FStop = false;
  FSearchShown = shown;
}

// Questions may overlap, so they are counted: only the first opening starts the held time and only
// the last closing adds it to FHeldMs. Each closing needs its own opening.
void TRunController::QuestionOpen(bool open) {
  std::lock_guard<std::mutex> lock(FClockLock);
  if (open && FQuestions++ == 0) FHeldSince = Clock();
  if (!open && --FQuestions == 0 && FHeldSince >= 0) {
    FHeldMs += Clock() - FHeldSince;
    FHeldSince = -1;
  }
}

// Stands still while a question is open. Opened at 1000 and closed at 4000, it reads 1000
// throughout, and at clock 6000 it gives 3000. It counts from the clock's zero, not the run's
// start, so a duration is the difference of two readings.
qint64 TRunController::WorkingTime() {
  std::lock_guard<std::mutex> lock(FClockLock);
  const qint64 now = Clock();
  return now - FHeldMs - (FHeldSince >= 0 ? now - FHeldSince : 0);
}

// A search that takes a while shows the progress window, busy, so that it can
// be cancelled; a quick one shows nothing.
bool TRunController::SearchStop() {
  if (!FSearchLongTold && FSearching.elapsed() >= kSearchShownAfterMs) {
    FSearchLongTold = true;
    Q_EMIT SearchLong();
  }
  // A stop counts only while the window is shown for the search; closing or leaving ends it
  // regardless.
  return (FSearchShown && FStop) || FClosing || FLeaving;
}

TBatchCallbacks TRunController::Callbacks() {
  TBatchCallbacks cb;
  cb.Observer = FForward.get();
  cb.ProgressStop = [this] { return (FProgressShown && FStop) || FClosing || FLeaving; };
  cb.HoldNewPhotos = [this] { return FQuestions > 0; };
  cb.Closing = [this] { return bool(FClosing); };
  cb.SearchStop = [this] { return SearchStop(); };
  cb.WorkBegins = WorkBegins;
  cb.StaggerStart = true;
  cb.ShowMessage = [this](TBatchMessageKind kind, const QString& text) {
    if (!FLeaving) Q_EMIT Message(kind, text);
  };
  cb.OpenFolder = [this](const QString& folder) {
    if (!FLeaving) Q_EMIT OpenFolder(folder);
  };
  cb.PowerOff = [this] {
    if (!FLeaving) Q_EMIT PowerOff();
  };
  cb.Tick = [this] { return WorkingTime(); };
  return cb;
}

void TRunController::Run(const TBatchJob& job) {
  FStop = false;
  FProgressShown = false;
  FSearchShown = false;
  FSearchLongTold = false;
  {
    std::lock_guard<std::mutex> lock(FClockLock);
    FHeldMs = 0;
    // A question still open from before the run is held from now on, so that time before the run
    // isn't subtracted.
    FHeldSince = FQuestions > 0 ? Clock() : -1;
  }
  TBatchResult result;
  QString error;
  try {
    result = RunBatch(job, FSettings, FLog, Callbacks());
  } catch (const std::exception& e) {
    // Caught here so that Finished is emitted after a failure too, then with a default result and
    // the error's text.
    error = QString::fromUtf8(e.what());
  }
  Q_EMIT Finished(result, error);
}
