// BatchRun: the checks, the loop over the photos with its ordered commit,
// and the finish of one run.
//
// The photos are worked on by one or several workers (BatchPhoto.h), and
// whatever order they finish in, each photo's outcome is committed in list
// order on the thread that called RunBatch: its log lines, its copies and its
// stamped file named, the counter and the progress moved. An error that no
// per-photo step guards ends the loop at that photo's turn; the photos under
// way are left unnamed (nothing of them appears), the clean-up still runs and
// the error goes to the caller.
#include "engine/BatchRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "engine/BatchPhoto.h"
#include "engine/OrderedPool.h"
#include "engine/OutputFiles.h"
#include "engine/PhotoSearch.h"
#include "formats/PictureFormats.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/Machine.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

namespace {

QString Rule() { return QString(100, QChar('-')); }

// The folder text is the placeholder, empty, or the bare root delimiter.
bool NoFolder(const QString& folder) {
  return folder.isEmpty() || folder.startsWith(QChar('<')) || folder == QString(PathDelimiter());
}

// "hh:nn:ss" of a time of day: whole days drop out; ":" is the current time separator.
QString ElapsedText(qint64 ms) {
  ms = ((ms % 86400000) + 86400000) % 86400000;
  const qint64 s = ms / 1000;
  const QChar sep = FormatSettings().TimeSeparator;
  return QStringLiteral("%1%2%3%4%5")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(sep)
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(sep)
      .arg(s % 60, 2, 10, QChar('0'));
}

// How often a run waiting for a photo looks at the stop request and the
// window's questions.
constexpr int kPollMs = 40;

// How far apart the workers start. All at once, their first photos (file
// reads, first allocations, fonts set up) held up the window for 40 to 100 ms
// at the start of a run (bench/window); a few milliseconds apart, not at all.
constexpr std::chrono::milliseconds kWorkerStagger(5);

// The memory one worker may take: its streamed photo.
constexpr qint64 kWorkerMemory = qint64(64) << 20;

// One run's state and its steps.
class TBatchRunner {
 public:
  TBatchRunner(const TBatchJob& job, TSettings& settings, TLogBase& log, const TBatchCallbacks& cb)
      : Job(job), Settings(settings), Log(log), Cb(cb) {
    PhotoList = cb.PhotoList ? cb.PhotoList : &FOwnList;
    Processing = cb.Processing ? cb.Processing : &FOwnProcessing;
    Closing = cb.Closing ? cb.Closing : &FOwnClosing;
  }

  TBatchResult Run();

 private:
  using TPool = TOrderedPool<TPhotoWorker, TPhotoOutcome>;

  bool Search();
  bool SearchPoll();
  bool Checks();
  void SetUp();
  void Loop();
  void LoopOneByOne();
  void LoopInParallel();
  bool StopTaken();
  bool Held() const { return Cb.HoldNewPhotos && Cb.HoldNewPhotos(); }
  void Begin(int index);
  void ShowBegun(int index);
  void Commit(int index, TPhotoOutcome& o);
  void CheckCarryOver(int index, TPhotoOutcome& o);
  void Replay(TPhotoOutcome& o);
  void NameOutput(int index, TPhotoOutcome& o);
  void StatusUpdate();
  void CleanUp();
  void Finish();

  void Status(int panel, const QString& text) {
    if (Cb.SetStatusText) Cb.SetStatusText(panel, text);
  }
  void Message(TBatchMessageKind kind, const QString& text) {
    if (Cb.ShowMessage) Cb.ShowMessage(kind, text);
  }
  void Pump() {
    if (Cb.ProcessMessages) Cb.ProcessMessages();
  }
  void SetProgressMax(int max) {
    if (Cb.SetProgressMax) Cb.SetProgressMax(max);
  }
  void SetProgressPosition(int pos) {
    FPosition = pos;
    if (Cb.SetProgressPosition) Cb.SetProgressPosition(pos);
  }
  void SetControls(bool enabled) {
    if (Cb.SetControlsState) Cb.SetControlsState(enabled);
  }
  qint64 Tick() {
    if (Cb.Tick) return Cb.Tick();
    if (!FClock.isValid()) FClock.start();
    return FClock.elapsed();
  }
  QDateTime Now() const { return Cb.Now ? Cb.Now() : QDateTime::currentDateTime(); }
  // A failure that leaves this photo's output missing or incomplete.
  void Failed(const QString& line) {
    Log.AddLine(line, true, true);
    FPhotoFailed = true;
  }

  const TBatchJob& Job;
  TSettings& Settings;
  TLogBase& Log;
  const TBatchCallbacks& Cb;

  QStringList* PhotoList;
  std::atomic<bool>* Processing;
  std::atomic<bool>* Closing;
  QStringList FOwnList;
  std::atomic<bool> FOwnProcessing{false};
  std::atomic<bool> FOwnClosing{false};

  TBatchResult FResult;
  int FPosition = 0;
  qint64 FStartTick = 0;
  QElapsedTimer FClock;
  bool FPhotoFailed = false;
  bool FLeftEarly = false;
  QStringList FProblems;  // beside the photo list: why a photo cannot be read under its path
  QElapsedTimer FPollTimer;

  // Set up once per run: what the workers share, the thread's own worker (the
  // only one of a one-worker run; in a parallel run it does a photo again
  // when its plan turns out wrong), what the stamp rendering of the photos
  // committed so far leaves for the next one, and whether photo i's worker
  // has got as far as its status text.
  std::unique_ptr<TMemoryGate> FMemory;
  QSet<TFileIdentity> FSourceFolders;  // the folders the search entered
  std::unique_ptr<TOutputFolders> FFolders;
  std::unique_ptr<TRunContext> FContext;
  std::unique_ptr<TPhotoWorker> FLocal;
  TStampRenderer::TCarryOver FCarried;
  std::unique_ptr<std::atomic<bool>[]> FBegun;
  int FShownBegun = -1;  // the photo whose status text shows
};

// Every file below the source that matches, with the destination left out
// (outputs of an earlier run are not photos of this one). False when the
// search was stopped.
bool TBatchRunner::Search() {
  PhotoList->clear();
  FProblems.clear();
  TPhotoSearch search = RunPhotoSearch(Job.Destination, Settings);
  search.Stop = [this] { return SearchPoll(); };
  if (Cb.SearchBegins) Cb.SearchBegins();
  FPollTimer.start();
  const QList<TFoundPhoto> found = FindRunPhotos(Job.Source, search);
  if (Cb.SearchEnds) Cb.SearchEnds();
  FSourceFolders = search.Visited;
  for (const TFoundPhoto& f : found) {
    PhotoList->append(f.Path);
    FProblems.append(f.Problem);
    if (f.Identity.Valid) FResult.SourceFiles.insert(f.Identity);
  }
  FResult.PhotoCount = int(PhotoList->size());
  return !search.Stopped;
}

// Keeps the interface alive during a long search and takes a stop request.
bool TBatchRunner::SearchPoll() {
  if (FPollTimer.elapsed() >= 20) {
    Pump();
    FPollTimer.restart();
  }
  return Cb.SearchStop && Cb.SearchStop();
}

bool TBatchRunner::Checks() {
  if (NoFolder(Job.Source)) {
    Message(bmWarning, QStringLiteral("Please select source folder first!"));
    return false;
  }
  if (NoFolder(Job.Destination)) {
    Message(bmWarning, QStringLiteral("Please select destination folder first!"));
    return false;
  }
  if (!QFileInfo(Job.Source).isDir()) {
    Message(bmWarning, QStringLiteral("Source folder ") + Job.Source + QStringLiteral(" does not exist!"));
    return false;
  }
  if (!Search()) {
    FResult.Outcome = boStopped;
    return false;
  }

  Status(0, QString());
  Status(1, CounterText(0, FResult.PhotoCount));
  // The position counts the photos done, so the range runs to the photo count.
  SetProgressMax(FResult.PhotoCount);
  SetProgressPosition(0);

  if (PhotoList->isEmpty()) {
    Message(bmInformation, QStringLiteral("No photos found!"));
    return false;
  }
  if (Job.StampText.join(QString()).isEmpty()) {
    Message(bmWarning, QStringLiteral("Please enter some text to stamp!"));
    return false;
  }
  // Also when one names the other through a link, or in another spelling.
  if (Job.Source == Job.Destination || SameFile(Job.Source, Job.Destination)) {
    Message(bmWarning, QStringLiteral("Destination folder is the same as the source folder!"));
    return false;
  }
  // An output folder that is one of the folders searched would put the
  // outputs among the photos, whatever path leads there (a mount, another
  // spelling). A link there is refused photo by photo, as it is opened.
  for (const QString& folder : {Settings.Output.StampedDir, Settings.Output.UnstampedDir}) {
    QString path = Job.Destination + folder;
    while (!path.isEmpty() && IsPathDelimiter(path.back())) path.chop(1);  // a trailing "/" follows a link
    const TFileStatus there = FileStatus(path, false);
    if (there.Kind == ekFolder && FSourceFolders.contains(there.Identity)) {
      Message(bmWarning, QStringLiteral("Output folder ") + Job.Destination + folder +
                             QStringLiteral(" is the source folder or one of its sub-folders!"));
      return false;
    }
  }
  return true;
}

void TBatchRunner::SetUp() {
  bool okX = false, okY = false;
  const int x = Job.OffsetX.toInt(&okX);
  const int y = Job.OffsetY.toInt(&okY);
  const QPoint offset = okX && okY ? QPoint(x, y) : QPoint(kDefaultStampOffset, kDefaultStampOffset);
  SetProgressPosition(0);

  // The settings' separators in force (the log and the summary use them
  // too) before any worker starts, and as they are while the workers read
  // them; the patterns go to the template apart: a date pattern may hold blanks.
  PrepareDateTimeFormat(Settings);
  // A quarter of the memory for what photos take beyond their strips, as the
  // automatic number of workers counts it: of the memory the process may
  // take, which its limits (ulimit -v, a container's) may make far less than
  // the machine's.
  if (const qint64 memory = AvailableMemoryBytes(); memory > 0) FMemory = std::make_unique<TMemoryGate>(memory / 4);
  if (!Job.DryRun) FFolders = std::make_unique<TOutputFolders>(Job.Destination, FSourceFolders);
  FContext.reset(new TRunContext{Job, Settings, StampValueOptionsFor(Settings), offset, FResult.SourceFiles,
                                 FMemory.get(), FFolders.get()});
  FLocal = std::make_unique<TPhotoWorker>(*FContext);
  FCarried = FLocal->Renderer().CarryOver();
  FBegun.reset(new std::atomic<bool>[size_t(std::max(1, FResult.PhotoCount))]());
  FResult.Workers = RunWorkerCount(Settings.Output, FResult.PhotoCount);

  if (Cb.ShowProgress) Cb.ShowProgress();
  *Processing = true;
  FStartTick = Tick();

  Log.AddLine(Rule(), true, false);
  Log.AddLine(QStringLiteral("Source: ") + Job.Source + QStringLiteral("; Destination: ") + Job.Destination +
                  QStringLiteral("; Files: ") + QString::number(FResult.PhotoCount),
              true, true);
  Log.AddLine(Rule(), true, false);
}

// The stop request is read before every photo, whatever became of the last one.
bool TBatchRunner::StopTaken() {
  if (*Processing && Cb.ProgressStop && Cb.ProgressStop()) *Processing = false;
  return !*Processing;
}

void TBatchRunner::Loop() {
  if (FResult.Workers > 1)
    LoopInParallel();
  else
    LoopOneByOne();
}

// The photo at index is the one the run now works on, as far as the window is told.
void TBatchRunner::Begin(int index) {
  if (Cb.PhotoBegun) Cb.PhotoBegun(index, FResult.PhotoCount, PhotoList->at(index));
  FPhotoFailed = false;
}

void TBatchRunner::ShowBegun(int index) {
  if (FShownBegun == index) return;
  FShownBegun = index;
  Status(0, QStringLiteral("Stamping image \"") + VisibleText(QFileInfo(PhotoList->at(index)).fileName()) +
                QStringLiteral("\"..."));
  Pump();
}

// One photo after the other on this thread, as the design has it.
void TBatchRunner::LoopOneByOne() {
  for (int i = 0; i < int(PhotoList->size()); ++i) {
    while (!StopTaken() && Held()) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (StopTaken()) {
      FLeftEarly = true;
      break;
    }
    Begin(i);
    if (Cb.WorkBegins) Cb.WorkBegins(i, PhotoList->at(i));
    TPhotoOutcome o = FLocal->Work(i, PhotoList->at(i), i < FProblems.size() ? FProblems.at(i) : QString(),
                                   [this, i] { ShowBegun(i); });
    Commit(i, o);
  }
}

// Workers take the photos in list order, at most two rounds ahead of the
// photo this thread commits; after a stop no new photo starts, and the photos
// under way are finished and committed.
void TBatchRunner::LoopInParallel() {
  const int count = int(PhotoList->size());
  const QStringList photos = *PhotoList;
  const QStringList problems = FProblems;
  const int workers = FResult.Workers;
  TPool pool(
      count, workers, 2 * workers, [this] { return std::make_unique<TPhotoWorker>(*FContext); },
      [&](TPhotoWorker& worker, int i) {
        if (Cb.WorkBegins) Cb.WorkBegins(i, photos.at(i));
        TPhotoOutcome o = worker.Work(i, photos.at(i), i < problems.size() ? problems.at(i) : QString(), [&, i] {
          FBegun[size_t(i)] = true;
          pool.Wake();
        });
        // The photo failed for want of memory beside the others: the rest of
        // the run takes fewer at once.
        if (o.NoMemory) pool.Narrow();
        return o;
      },
      Held(), kWorkerStagger);
  for (int i = 0; i < count; ++i) {
    bool begun = false;
    auto look = [&] {
      if (StopTaken()) pool.Stop();
      pool.Hold(Held());
      if (!begun && i < pool.Started()) {
        begun = true;
        Begin(i);
      }
      if (begun && FBegun[size_t(i)]) ShowBegun(i);
    };
    look();
    std::optional<TPhotoOutcome> o = pool.Next(
        [&] {
          look();
          Pump();
        },
        kPollMs);
    if (!o) {
      FLeftEarly = true;
      break;
    }
    if (!begun) Begin(i);
    Commit(i, *o);
  }
}

// One photo's turn: its outcome checked against what the photos before it
// left, then its journal, its stamped file's name, its counts.
void TBatchRunner::Commit(int index, TPhotoOutcome& o) {
  const QString& photo = PhotoList->at(index);
  // An earlier photo of this run may have taken the stamped name meanwhile.
  if (o.NotInDestination) {
    const QString kept = FContext->AlreadyInDestination(photo, o.Paths.Stamped);
    if (!kept.isEmpty()) o = KeptOutcome(kept);
  }
  // A photo that found no memory beside the others is done once more here,
  // the pool running fewer at once by now, as a one-worker run might have
  // stamped it. Should it fail again, its line stands.
  if (o.NoMemory && FResult.Workers > 1) {
    o = TPhotoOutcome();  // what it held goes first
    FLocal->Renderer().Restore(FCarried);
    o = FLocal->Work(index, photo, index < FProblems.size() ? FProblems.at(index) : QString(), {});
    ++FResult.Retried;
  }
  CheckCarryOver(index, o);
  if (o.Begun) ShowBegun(index);

  const int stampedBefore = FResult.StampedCount, keptBefore = FResult.KeptCount;
  if (o.CopyFailed) FPhotoFailed = true;
  Replay(o);
  if (o.Error) std::rethrow_exception(o.Error);
  NameOutput(index, o);
  FResult.StampedCount += o.Stamped;
  FResult.KeptCount += o.Kept;
  ++FResult.VisitedCount;
  if (FPhotoFailed)
    ++FResult.FailedCount;
  else if (FResult.StampedCount == stampedBefore && FResult.KeptCount == keptBefore)
    ++FResult.SkippedCount;
  if (o.End == peStatusUpdate) StatusUpdate();
}

// A photo's stamp is planned from what the previous photo's rendering left
// (the font size an automatic size ended with, the anchor). A worker plans
// from what its own last photo left; when that differs from what the photos
// committed so far left, the plan stands only if the line it measured the
// block by is the one it would have measured by; otherwise the photo is done
// again here, from the right state.
void TBatchRunner::CheckCarryOver(int index, TPhotoOutcome& o) {
  if (o.Planned && !(o.CarryIn == FCarried) &&
      !FLocal->Renderer().PlanStandsAfter(o.CarryIn, o.LongestLine, FCarried, o.Lines, Job.Corner)) {
    o = FLocal->Work(index, PhotoList->at(index), index < FProblems.size() ? FProblems.at(index) : QString(), {});
    ++FResult.Replanned;
  }
  if (o.Planned) FCarried = o.CarryOut;
}

// The photo's lines in order, its copies named where they stood among them:
// a copy that fails says why in the line after it, the photo's own line.
void TBatchRunner::Replay(TPhotoOutcome& o) {
  QString copyFailure, copyOf;
  for (TJournalEntry& e : o.Journal) {
    if (e.Copy) {
      QString why;
      if (!e.CopyFolder->StillReached())
        why = e.CopyFolder->Path() + QStringLiteral(" was replaced during the run");
      else if (FinishCopy(*e.Copy, why))
        why.clear();
      if (!why.isEmpty()) {
        copyFailure = QStringLiteral("; copy failed (") + why + QStringLiteral(")");
        copyOf = e.CopyOf;
        FPhotoFailed = true;
      }
      e.Copy.reset();
      continue;
    }
    Log.AddLine(e.Text + copyFailure, e.Force || !copyFailure.isEmpty(), e.Stamp || !copyFailure.isEmpty());
    copyFailure.clear();
    if (e.Failure) FPhotoFailed = true;
  }
  if (!copyFailure.isEmpty()) Log.AddLine(copyOf + copyFailure.mid(2), true, true);
}

// The stamped file takes its name now, in list order, so two photos that map
// to one name get the names a one-worker run gives them. Its folder must
// still be the one its path names, so the log never tells of a file that
// is somewhere else.
void TBatchRunner::NameOutput(int index, TPhotoOutcome& o) {
  if (!o.Output) return;
  const QString& photo = PhotoList->at(index);
  const std::unique_ptr<TSafeFile> file = std::move(o.Output);
  QString error;
  if (!o.OutputFolder->StillReached()) {
    error = o.OutputFolder->Path() + QStringLiteral(" was replaced during the run");
    file->Discard();
  } else if (file->Commit()) {
    if (!o.Reencoded.isEmpty()) Log.AddLine(photo + QStringLiteral(" re-encoded: ") + o.Reencoded, true, true);
    const QString refitted = o.Refitted.isEmpty() ? QString() : QStringLiteral(" (") + o.Refitted + QStringLiteral(")");
    // With the skip nothing is replaced but a damaged file, which is told.
    if (Settings.Common.SkipExisting && file->Replaced())
      Log.AddLine(photo + QStringLiteral(" successfully stamped") + MendedText() + refitted, true, true);
    else
      Log.AddLine(photo + QStringLiteral(" successfully stamped") + refitted, false, true);
    o.Stamped = 1;
    return;
  } else if (file->NameTaken()) {  // another run stamped it meanwhile
    Log.AddLine(photo + QStringLiteral(" already stamped in the destination"), true, true);
    o.Kept = 1;
    return;
  } else {
    error = file->ErrorText();
  }
  QString line = photo + QStringLiteral(" saving failed (") + error + QStringLiteral(")");
  if (Settings.Common.CopySkipped && !SameFile(photo, o.Paths.Unstamped)) {
    QString why;
    const std::shared_ptr<TWriteFolder> folder = FFolders->Folder(ExtractFolder(o.Paths.Unstamped), &why);
    const std::unique_ptr<TSafeFile> copy =
        folder ? PrepareCopy(photo, o.Paths.Unstamped, FContext->CopyRules(folder), why) : nullptr;
    if (!copy || !FinishCopy(*copy, why)) line += QStringLiteral("; copy failed (") + why + QStringLiteral(")");
  }
  Failed(line);
  o.End = peNext;
}

void TBatchRunner::StatusUpdate() {
  Status(1, CounterText(FResult.StampedCount + FResult.KeptCount, FResult.PhotoCount));
  SetProgressPosition(FPosition + 1);
  *Processing = *Processing && !(Cb.ProgressStop && Cb.ProgressStop());
  Pump();
}

void TBatchRunner::CleanUp() {
  FLocal.reset();
  Log.AddLine(Rule(), true, false);
  Status(0, QString());
  *Processing = false;
  if (Cb.HideProgress) Cb.HideProgress();
  SetControls(true);
}

void TBatchRunner::Finish() {
  if (*Closing) {
    FResult.Outcome = boClosed;
    return;
  }
  FResult.Outcome = FLeftEarly ? boStopped : boCompleted;
  if (Job.DryRun) {
    // Nothing to save, to open or to power off for.
    const QString summary = DryRunSummaryText(FResult.StampedCount, FResult.PhotoCount);
    Log.AddLine(summary, true, true);
    Message(bmInformation, summary);
    return;
  }
  FResult.ElapsedMs = Tick() - FStartTick;
  const QString summary = RunSummary(FResult);
  Log.AddLine(summary, true, true);

  if (Settings.Log.AutoSave) {
    // A log of the same minute is kept: this one takes the next free name.
    const QString name = AutoSaveLogName(Job.Destination, Now());
    TSafeFileOptions options;
    options.Replace = rrNever;
    options.NextName = [](const QString& taken) { return MakeUniqueFileName(taken); };
    QString error;
    if (!Log.SaveToFile(name, options, &error)) {
      FResult.LogSaveError = error.isEmpty() ? QStringLiteral("unknown reason") : error;
      Log.AddLine(QStringLiteral("Saving log file ") + name + QStringLiteral(" failed (") + FResult.LogSaveError +
                      QStringLiteral(")"),
                  true, true);
    }
  }

  if (Settings.Common.Shutdown) {
    if (Cb.PowerOff) Cb.PowerOff();
    return;
  }
  Message(bmInformation, summary);
  if (Settings.Common.OpenFolder && QFileInfo(Job.Destination).isDir() && Cb.OpenFolder) Cb.OpenFolder(Job.Destination);
}

TBatchResult TBatchRunner::Run() {
  if (!Checks()) return FResult;
  SetControls(false);
  FResult.StampedCount = 0;
  try {
    SetUp();
    Loop();
    if (Cb.PhotosDone) Cb.PhotosDone();
  } catch (...) {
    CleanUp();
    throw;
  }
  CleanUp();
  Finish();
  return FResult;
}

}  // namespace

TBatchResult RunBatch(const TBatchJob& Job, TSettings& Settings, TLogBase& Log, const TBatchCallbacks& Callbacks) {
  TBatchRunner runner(Job, Settings, Log, Callbacks);
  return runner.Run();
}

int RunWorkerCount(const TOutput& Output, int PhotoCount) {
  int workers = std::min(Output.Workers, kMaxWorkers);
  if (workers <= 0) {
    workers = std::min(ProcessorCount(), kMaxWorkers);
    if (const qint64 memory = AvailableMemoryBytes(); memory > 0)
      workers = int(std::min<qint64>(workers, memory / 4 / kWorkerMemory));
  }
  return std::clamp(workers, 1, std::max(1, PhotoCount));
}

QString CounterText(int Stamped, int Count) { return QString::asprintf("%.*d / %.*d", 6, Stamped, 6, Count); }

QString SummaryText(int Stamped, int Count, qint64 ElapsedMs) {
  if (Stamped == 0) return QStringLiteral("No photos stamped!");
  return QString::number(Stamped) + QStringLiteral(" of ") + QString::number(Count) + QStringLiteral(" photo") +
         (Stamped > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" stamped successfully in ") +
         ElapsedText(ElapsedMs) + QStringLiteral("!");
}

QString RunSummary(const TBatchResult& Result) {
  // Each visited photo counts once: a photo written with a failure is a
  // failure; one kept in the destination counts as stamped.
  const int failed = Result.FailedCount;
  const int skipped = Result.SkippedCount;
  const int stamped = Result.VisitedCount - skipped - failed;
  const QString time = ElapsedText(Result.ElapsedMs);
  const QString kept = Result.KeptCount > 0
                           ? QStringLiteral("%1 of them already in the destination, ").arg(Result.KeptCount)
                           : QString();
  if (Result.Outcome == boStopped)
    return QStringLiteral("Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.")
        .arg(Result.VisitedCount)
        .arg(Result.PhotoCount)
        .arg(stamped)
        .arg(kept)
        .arg(skipped)
        .arg(failed)
        .arg(time);
  if (skipped == 0 && failed == 0 && Result.KeptCount == 0)
    return SummaryText(stamped, Result.PhotoCount, Result.ElapsedMs);
  const QString counts = kept + QStringLiteral("%1 skipped, %2 failed").arg(skipped).arg(failed);
  if (stamped == 0) return QStringLiteral("No photos stamped! ") + counts + QStringLiteral(".");
  // The counts go before the time, which matters least where the room is short.
  return QStringLiteral("%1 of %2 photo%3 stamped successfully (%4) in %5!")
      .arg(stamped)
      .arg(Result.PhotoCount)
      .arg(stamped > 1 ? QStringLiteral("s") : QString())
      .arg(counts)
      .arg(time);
}

QString DryRunSummaryText(int Stamped, int Count) {
  const QString would = Stamped == 0 ? QStringLiteral("no photos would be stamped")
                                     : QString::number(Stamped) + QStringLiteral(" of ") + QString::number(Count) +
                                           QStringLiteral(" photo") + (Stamped > 1 ? QStringLiteral("s") : QString()) +
                                           QStringLiteral(" would be stamped");
  return QStringLiteral("Dry run: ") + would + QStringLiteral("; nothing was written.");
}

TPhotoSearch RunPhotoSearch(const QString& Destination, const TSettings& Settings) {
  TPhotoSearch search;
  search.Recurse = Settings.Common.ScanSubfolders;
  for (const QString& folder :
       {Destination, Destination + Settings.Output.StampedDir, Destination + Settings.Output.UnstampedDir}) {
    const TFileStatus status = FileStatus(folder);
    if (status.Kind == ekFolder) search.Excluded.append(status.Identity);
  }
  return search;
}

QList<TFoundPhoto> FindRunPhotos(const QString& Source, TPhotoSearch& Search) {
  // Each format's extensions in turn, each over the whole tree.
  QList<TFoundPhoto> found;
  const QStringList extensions = PhotoExtensions();
  for (qsizetype i = 0; i < extensions.size(); ++i) {
    if (i > 0 && Search.Stopped) break;
    QList<TFoundPhoto> more;
    FindPhotos(Source + QStringLiteral("*.") + extensions[i], more, Search);
    found += more;
  }
  return found;
}

int CornerOfPosition(const QString& Position) { return int(StampCornerNames().indexOf(Position)); }

QString AutoSaveLogName(const QString& Destination, const QDateTime& Time) {
  return Destination + Time.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".txt");
}
