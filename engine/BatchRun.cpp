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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/BatchPhoto.h"
#include "engine/OrderedPool.h"
#include "engine/OutputFiles.h"
#include "engine/PhotoSearch.h"
#include "formats/PictureFormats.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/LogoLayer.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

namespace {

// The folder text is the placeholder, empty, or the bare root delimiter.
bool NoFolder(const QString& folder) {
  return folder.isEmpty() || folder.startsWith(QChar('<')) || folder == QString(PathDelimiter());
}

// How often a run waiting for a photo looks at the stop request and the
// window's questions.
constexpr int kPollMs = 40;

// How far apart the workers start beside a window. All at once, their first
// photos (file reads, first allocations, fonts set up) held up the window for
// 40 to 120 ms at the start of a run (bench/window); a few milliseconds apart,
// not at all. Without a window they start together: the stagger would only
// delay the run's last photos.
constexpr std::chrono::milliseconds kWorkerStagger(5);

// The memory one worker may take: its streamed photo.
constexpr qint64 kWorkerMemory = qint64(64) << 20;

// The settings a run works with: a resized photo is encoded whole, so
// resizing turns the lossless mode off for the run; skipping by content
// takes the place of the skip by name: outputs then take free names, and
// finished work is found by the digests alone.
TSettingsValue RunSettings(const TSettingsValue& settings) {
  TSettingsValue run = settings;
  if (run.Output.Resize.Active()) run.Output.Lossless = false;
  run.Common.SkipByContent = settings.Common.Existing.Kind() == exSkip && settings.Common.SkipByContent;
  if (run.Common.SkipByContent) run.Common.Existing = exNumber;
  return run;
}

// One run's state and its steps.
class TBatchRunner {
 public:
  TBatchRunner(const TBatchJob& job, const TSettingsValue& settings, TLogBase& log, const TBatchCallbacks& cb)
      : Job(job),
        Settings(RunSettings(settings)),
        Log(log),
        Cb(cb),
        FLosslessOff(settings.Output.Lossless && settings.Output.Resize.Active()) {}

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
  const TFoundPhoto& Found(int index) const { return FFound.at(index); }
  void Begin(int index);
  void ShowBegun(int index);
  bool Commit(int index, TPhotoOutcome& o);
  bool AskExisting(int index, const QString& output);
  int CountExisting(int from) const;
  void Report(int index, const TPhotoOutcome& o);
  void CheckCarryOver(int index, TPhotoOutcome& o);
  void Replay(TPhotoOutcome& o);
  void NameOutput(int index, TPhotoOutcome& o);
  void StatusUpdate();
  void CleanUp();
  void Finish();
  void RunDone();

  void Message(TBatchMessageKind kind, const QString& text) {
    if (Cb.ShowMessage) Cb.ShowMessage(kind, text);
  }
  void Pump() {
    if (Cb.ProcessMessages) Cb.ProcessMessages();
  }
  qint64 Tick() {
    if (Cb.Tick) return Cb.Tick();
    if (!FClock.isValid()) FClock.start();
    return FClock.elapsed();
  }
  QDateTime Now() const { return Cb.Now ? Cb.Now() : QDateTime::currentDateTime(); }
  IRunObserver* Observer() const { return Cb.Observer ? Cb.Observer : &FNoObserver; }

  const TBatchJob& Job;
  const TSettingsValue Settings;  // the run's own copy
  TLogBase& Log;
  const TBatchCallbacks& Cb;
  const bool FLosslessOff;  // resizing turned the lossless mode off: the run says so once

  QStringList FPhotos;
  const QStringList* PhotoList = &FPhotos;
  bool FUnderWay = false;  // set up and not stopped

  TBatchResult FResult;
  TRunCounts FCounts;
  mutable IRunObserver FNoObserver;
  int FPosition = 0;
  qint64 FStartTick = 0;
  QElapsedTimer FClock;
  bool FLeftEarly = false;
  // Beside the photo list: what the search found of each (why it cannot be
  // read under its path, why it cannot be stamped).
  QList<TFoundPhoto> FFound;
  QElapsedTimer FPollTimer;

  // Set up once per run: what the workers share, the thread's own worker (the
  // only one of a one-worker run; in a parallel run it does a photo again
  // when its plan turns out wrong), what the stamp rendering of the photos
  // committed so far leaves for the next one, and whether photo i's worker
  // has got as far as its status text.
  std::unique_ptr<TMemoryGate> FMemory;
  QSet<TFileIdentity> FSourceFolders;  // the folders the search entered
  std::unique_ptr<TOutputFolders> FFolders;
  std::unique_ptr<TContentIndex> FContent;  // skipping by content: the destination's outputs
  std::unique_ptr<TRunContext> FContext;
  std::shared_ptr<const TLogoSource> FLogo;  // null: none
  std::unique_ptr<TPhotoWorker> FLocal;
  TStampCarry FCarried;
  std::unique_ptr<std::atomic<bool>[]> FBegun;
  int FShownBegun = -1;  // the photo whose status text shows
};

// Every file below the source that matches, with the destination left out
// (outputs of an earlier run are not photos of this one). False when the
// search was stopped.
bool TBatchRunner::Search() {
  FPhotos.clear();
  FFound.clear();
  TPhotoSearch search = RunPhotoSearch(Job.Destination, Settings);
  search.Stop = [this] { return SearchPoll(); };
  Observer()->SearchBegun();
  FPollTimer.start();
  const QList<TFoundPhoto> found =
      Job.Listed ? Job.ListedPhotos : TakeShard(FindRunPhotos(Job.Source, search), Job.Source, Job.Shard);
  FSourceFolders = search.Visited;
  for (const TFoundPhoto& f : found) {
    if (f.Identity.Valid) FResult.SourceFiles.insert(f.Identity);
    if (Cb.Take && !Cb.Take(f)) continue;
    FPhotos.append(f.Path);
    FFound.append(f);
  }
  FResult.PhotoCount = int(FPhotos.size());
  FResult.OtherCount = search.Others;
  FResult.Photos = FPhotos;
  Observer()->SearchDone(FPhotos, search.Stopped);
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
  if (NoFolder(Job.Source) && !Job.Listed) {
    Message(bmWarning, RefusalText(rrNoSource));
    return false;
  }
  if (NoFolder(Job.Destination)) {
    Message(bmWarning, RefusalText(rrNoDestination));
    return false;
  }
  if (!QFileInfo(Job.Source).isDir() && !Job.Listed) {
    Message(bmWarning, RefusalText(rrSourceMissing, Job.Source));
    return false;
  }
  // Read once for every worker: a logo that cannot be drawn stops the run
  // before any photo goes out without it.
  QString why;
  FLogo = LoadLogo(Settings.Logo, &why);
  if (!why.isEmpty()) {
    Message(bmWarning, why);
    return false;
  }
  if (!Search()) {
    FResult.Outcome = boStopped;
    return false;
  }

  // A list or a shard may hold nothing: a run over none, not a refusal.
  if (PhotoList->isEmpty() && !Job.Listed && Job.Shard.Whole()) {
    Message(bmInformation, RefusalText(rrNoPhotos));
    return false;
  }
  const bool logoAlone = FLogo && LogoLayoutOf(Settings.Logo) == llAlone;
  if (Job.StampText.join(QString()).isEmpty() && !logoAlone) {
    Message(bmWarning, RefusalText(rrNoText));
    return false;
  }
  // Also when one names the other through a link, or in another spelling.
  if (!Job.Listed && (Job.Source == Job.Destination || SameFile(Job.Source, Job.Destination))) {
    Message(bmWarning, RefusalText(rrSameFolders));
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
      Message(bmWarning, RefusalText(rrOutputInSource, Job.Destination + folder));
      return false;
    }
  }
  return true;
}

void TBatchRunner::SetUp() {
  FPosition = 0;

  // The run's separators, from those the log holds (the last run's) and the
  // settings, once: the log and the summary use them too, from now on; the
  // patterns go to the template apart: a date pattern may hold blanks.
  FResult.Format = RunFormatSettings(Settings.Format, Log.Format());
  Log.SetFormat(FResult.Format);
  // A quarter of the memory for what photos take beyond their strips, as the
  // automatic number of workers counts it: of the memory the process may
  // take, which its limits (ulimit -v, a container's) may make far less than
  // the machine's.
  if (const qint64 memory = AvailableMemoryBytes(); memory > 0) FMemory = std::make_unique<TMemoryGate>(memory / 4);
  if (!Job.DryRun) FFolders = std::make_unique<TOutputFolders>(Job.Destination, FSourceFolders);
  if (Settings.Common.SkipByContent)
    FContent = std::make_unique<TContentIndex>(TContentIndex::Of(Job.Destination + Settings.Output.StampedDir));
  FContext.reset(new TRunContext{Job, Settings, StampValueOptionsFor(Settings, FResult.Format), Job.Offset,
                                 FResult.SourceFiles, FMemory.get(), FFolders.get(), FLogo, TExistingChoice(),
                                 FContent.get(), FContent ? SettingsDigestOf(Job, Settings) : QString()});
  FContext->Existing.Start(Settings.Common.Existing, Job.DryRun);
  FLocal = std::make_unique<TPhotoWorker>(*FContext);
  FCarried = FLocal->Carry();
  FBegun.reset(new std::atomic<bool>[size_t(std::max(1, FResult.PhotoCount))]());
  FResult.Workers = RunWorkerCount(Settings.Output, FResult.PhotoCount);

  Observer()->RunBegun(FResult.PhotoCount);
  FUnderWay = true;
  FStartTick = Tick();

  Log.AddLine(RunRuleLine(), true, false);
  const QString source = Job.Listed && Job.Source.isEmpty() ? ListSourceText() : Job.Source;
  Log.AddLine(RunHeaderLine(source, Job.Destination, FResult.PhotoCount), true, true);
  Log.AddLine(RunRuleLine(), true, false);
  if (FLosslessOff) Log.AddLine(ResizeLosslessOffLine(), true, true);
}

// The stop request is read before every photo, whatever became of the last one.
bool TBatchRunner::StopTaken() {
  if (FUnderWay && Cb.ProgressStop && Cb.ProgressStop()) FUnderWay = false;
  return !FUnderWay;
}

void TBatchRunner::Loop() {
  if (FResult.Workers > 1)
    LoopInParallel();
  else
    LoopOneByOne();
}

// The photo at index is the one the run now works on, as far as the window is told.
void TBatchRunner::Begin(int index) { Observer()->PhotoBegun(index, FResult.PhotoCount, PhotoList->at(index)); }

void TBatchRunner::ShowBegun(int index) {
  if (FShownBegun == index) return;
  FShownBegun = index;
  Observer()->PhotoUnderWay(index, PhotoList->at(index));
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
    TPhotoOutcome o = FLocal->Work(i, Found(i), [this, i] { ShowBegun(i); });
    if (!Commit(i, o)) {
      FLeftEarly = true;
      break;
    }
  }
}

// Workers take the photos at most two rounds ahead of the photo this thread
// commits, the largest of those first, so that a large photo does not start
// last and leave the others idle at the end; the commit keeps list order.
// After a stop no new photo starts, and the photos under way are finished and
// committed up to the first one that never started (those beyond it leave
// nothing behind).
void TBatchRunner::LoopInParallel() {
  const int count = int(PhotoList->size());
  const QStringList photos = *PhotoList;
  const QList<TFoundPhoto> found = FFound;
  const int workers = FResult.Workers;
  std::vector<std::int64_t> costs;
  costs.reserve(size_t(count));
  for (const TFoundPhoto& f : found) costs.push_back(std::max<qint64>(0, f.Size));
  TPool pool(
      count, workers, 2 * workers, [this] { return std::make_unique<TPhotoWorker>(*FContext); },
      [&](TPhotoWorker& worker, int i) {
        if (Cb.WorkBegins) Cb.WorkBegins(i, photos.at(i));
        TPhotoOutcome o = worker.Work(i, found.at(i), [&, i] {
          FBegun[size_t(i)] = true;
          pool.Wake();
        });
        // The photo failed for want of memory beside the others: the rest of
        // the run takes fewer at once.
        if (o.NoMemory) pool.Narrow();
        return o;
      },
      Held(), Cb.StaggerStart ? kWorkerStagger : std::chrono::milliseconds(0), std::move(costs));
  for (int i = 0; i < count; ++i) {
    bool begun = false;
    auto look = [&] {
      if (StopTaken()) pool.Stop();
      pool.Hold(Held());
      if (!begun && pool.IsStarted(i)) {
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
    // Cancelled at the question: the photos under way leave nothing behind.
    if (!Commit(i, *o)) {
      FLeftEarly = true;
      break;
    }
  }
}

// One photo's turn: its outcome checked against what the photos before it
// left, then its journal, its stamped file's name, its counts. False: the run
// was cancelled at the question about existing outputs, before this photo.
bool TBatchRunner::Commit(int index, TPhotoOutcome& o) {
  const QString& photo = PhotoList->at(index);
  // Its stamped file was there while the question was open: asked now (the
  // first such photo's turn), then the photo is done by the answer. After a
  // stop nothing is asked: the run ends before it.
  if (o.Unanswered) {
    if (FContext->Existing.Open() && (!FUnderWay || !AskExisting(index, o.Paths.Stamped))) return false;
    o = TPhotoOutcome();
    FLocal->SetCarry(FCarried);
    o = FLocal->Work(index, Found(index), {});
  }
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
    FLocal->SetCarry(FCarried);
    o = FLocal->Work(index, Found(index), {});
    ++FResult.Retried;
  }
  CheckCarryOver(index, o);
  if (o.Begun) ShowBegun(index);

  if (o.CopyFailed) o.Ends(pkFailed, prCopy, o.CopyFailure);
  Replay(o);
  if (o.Error) std::rethrow_exception(o.Error);
  NameOutput(index, o);
  Report(index, o);
  if (o.End == peStatusUpdate) StatusUpdate();
  return true;
}

// The one question of the run; its answer goes for the rest of it, and the
// log says which it was.
bool TBatchRunner::AskExisting(int index, const QString& output) {
  TExistingQuestion question;
  question.Index = index;
  question.Photo = PhotoList->at(index);
  question.Output = output;
  question.Existing = CountExisting(index);
  question.PhotoCount = FResult.PhotoCount;
  const TExistingAnswer answer = Observer()->ExistingOutputs(question);
  if (answer != eaNumber && answer != eaReplace && answer != eaSkip) {
    FUnderWay = false;
    return false;
  }
  static const TExistingKind kinds[] = {exNumber, exReplace, exSkip};
  FContext->Existing.Answer(kinds[answer]);
  static const char* const lines[] = {
      QT_TRANSLATE_NOOP("BatchRun", "Stamped files already in the destination: both kept, the new ones numbered"),
      QT_TRANSLATE_NOOP("BatchRun", "Stamped files already in the destination: replaced"),
      QT_TRANSLATE_NOOP("BatchRun", "Stamped files already in the destination: kept, their photos skipped")};
  Log.AddLine(QCoreApplication::translate("BatchRun", lines[answer]), true, true);
  return true;
}

// The photos found whose stamped file (by its path, as the settings give it)
// is a regular file in the destination now, from the first such photo on:
// the photos before it had none, and have their own now.
int TBatchRunner::CountExisting(int from) const {
  const bool asJPEG = Settings.Output.OutputFormat.IsJPEG();
  int count = 0;
  for (int i = from; i < int(PhotoList->size()); ++i) {
    const QString& photo = PhotoList->at(i);
    if (!Found(i).Unsupported.isEmpty()) continue;
    const bool converted = asJPEG && &PictureFormatNamed(photo) != &JPEGPictureFormat();
    count +=
        FContext->IsOutputThere(OutputPaths(photo, Job.Source, Job.Destination, Settings.Output, converted).Stamped);
  }
  return count;
}

// The photo's outcome, told and counted: the run's counts are those of the
// outcomes told.
void TBatchRunner::Report(int index, const TPhotoOutcome& o) {
  TPhotoDone done;
  done.Index = index;
  done.Photo = PhotoList->at(index);
  done.Kind = o.Kind;
  done.Reason = o.Reason;
  done.SystemReason = o.SystemReason;
  done.Output = o.Written;
  done.Copy = o.Copied;
  done.StampRect = o.StampRect;
  done.WorkMs = o.WorkMs;
  if (o.Kind == pkStamped && !Job.DryRun) done.Bytes = QFileInfo(o.Written).size();
  FCounts.Add(done);
  FResult.StampedCount = FCounts.Written;
  FResult.KeptCount = FCounts.Kept;
  FResult.VisitedCount = FCounts.Visited;
  FResult.FailedCount = FCounts.Failed;
  FResult.SkippedCount = FCounts.Skipped;
  Observer()->PhotoDone(done);
}

// A photo's stamp is planned from what the previous photo's plan left (the
// layer's carry: for the text, the font size an automatic size ended with,
// the anchor). A worker plans from what its own last photo left; when that
// is not what the photos committed so far left, the plan stands only where
// the layer vouches for it; otherwise the photo is done again here, from the
// right carry.
void TBatchRunner::CheckCarryOver(int index, TPhotoOutcome& o) {
  if (o.Carry.Read && !(o.Carry.In == FCarried) && !FLocal->Layer().Stands(o.Carry, FCarried)) {
    FLocal->SetCarry(FCarried);
    o = FLocal->Work(index, Found(index), {});
    ++FResult.Replanned;
  }
  if (o.Carry.Read) FCarried = o.Carry.Out;
}

// The photo's lines in order, its copies named where they stood among them:
// a copy that fails says why in the line after it, the photo's own line.
void TBatchRunner::Replay(TPhotoOutcome& o) {
  QString copyFailure, copyOf, copyWhy;
  for (TJournalEntry& e : o.Journal) {
    if (e.Copy) {
      QString why;
      if (!e.CopyFolder->StillReached())
        why = FolderReplacedText(e.CopyFolder->Path());
      else if (FinishCopy(*e.Copy, why))
        why.clear();
      if (!why.isEmpty()) {
        copyFailure = CopyFailedNote(why);
        copyOf = e.CopyOf;
        copyWhy = why;
        o.Ends(pkFailed, prCopy, why);
      } else {
        o.Copied = e.Copy->FileName();
      }
      e.Copy.reset();
      continue;
    }
    Log.AddLine(e.Text + copyFailure, e.Force || !copyFailure.isEmpty(), e.Stamp || !copyFailure.isEmpty());
    copyFailure.clear();
  }
  if (!copyFailure.isEmpty()) Log.AddLine(PhotoLogLine(copyOf, PhotoLine(prCopy, copyWhy)), true, true);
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
    error = FolderReplacedText(o.OutputFolder->Path());
    file->Discard();
  } else if (file->Commit()) {
    if (!o.Reencoded.isEmpty()) Log.AddLine(ReencodedLine(photo, o.Reencoded), true, true);
    const QString refitted = o.Refitted.isEmpty() ? QString() : RefittedNote(o.Refitted);
    // With the skip nothing is replaced but a damaged file, which is told.
    if (FContext->Existing.Kind() == exSkip && file->Replaced())
      Log.AddLine(PhotoLogLine(photo, PhotoLine(prNone, QString(), MendedText() + refitted)), true, true);
    else
      Log.AddLine(PhotoLogLine(photo, PhotoLine(prNone, QString(), refitted)), false, true);
    o.Ends(pkStamped);
    o.Written = file->FileName();
    return;
  } else if (file->NameTaken()) {  // another run stamped it meanwhile
    Log.AddLine(PhotoLogLine(photo, PhotoLine(prInDestination)), true, true);
    o.Ends(pkKept, prInDestination);
    // Kept, whatever failed of the photo's own stamped file.
    o.Reason = prInDestination;
    return;
  } else {
    error = file->ErrorText();
  }
  TPhotoLine line = PhotoLine(prSaving, error);
  o.Ends(pkFailed, prSaving, error);
  if (Settings.Common.CopySkipped && !SameFile(photo, o.Paths.Unstamped)) {
    QString why;
    const std::shared_ptr<TWriteFolder> folder = FFolders->Folder(ExtractFolder(o.Paths.Unstamped), &why);
    const std::unique_ptr<TSafeFile> copy =
        folder ? PrepareCopy(photo, o.Paths.Unstamped, FContext->CopyRules(folder), why) : nullptr;
    if (!copy || !FinishCopy(*copy, why))
      line.Note = CopyFailedNote(why);
    else
      o.Copied = copy->FileName();
  }
  Log.AddLine(PhotoLogLine(photo, line), true, true);
  o.End = peNext;
}

void TBatchRunner::StatusUpdate() {
  Observer()->Progress(++FPosition, FResult.PhotoCount);
  FUnderWay = FUnderWay && !(Cb.ProgressStop && Cb.ProgressStop());
  Pump();
}

void TBatchRunner::CleanUp() {
  FLocal.reset();
  Log.AddLine(RunRuleLine(), true, false);
  FUnderWay = false;
  Observer()->RunEnded();
}

void TBatchRunner::RunDone() {
  TRunDone done;
  done.Counts = FCounts;
  done.PhotoCount = FResult.PhotoCount;
  done.ElapsedMs = FResult.ElapsedMs;
  done.Stopped = FResult.Outcome != boCompleted;
  done.DryRun = Job.DryRun;
  Observer()->RunDone(done);
}

void TBatchRunner::Finish() {
  if (Cb.Closing && Cb.Closing()) {
    FResult.Outcome = boClosed;
    RunDone();
    return;
  }
  FResult.Outcome = FLeftEarly ? boStopped : boCompleted;
  if (Job.DryRun) {
    RunDone();
    // Nothing to save, to open or to power off for.
    const QString summary =
        DryRunSummaryText(FResult.StampedCount, FResult.PhotoCount, FResult.OtherCount) + ShardNote(Job.Shard);
    Log.AddLine(summary, true, true);
    Message(bmInformation, summary);
    return;
  }
  FResult.ElapsedMs = Tick() - FStartTick;
  RunDone();
  const QString summary = RunSummary(FResult) + ShardNote(Job.Shard);
  Log.AddLine(summary, true, true);

  if (Settings.Log.AutoSave) {
    // A log of the same minute is kept: this one takes the next free name.
    const QString name = AutoSaveLogName(Job.Destination, Now());
    TSafeFileOptions options;
    options.Replace = rrNever;
    options.NextName = [](const QString& taken) { return MakeUniqueFileName(taken); };
    QString error;
    if (!Log.SaveToFile(name, options, &error)) {
      FResult.LogSaveError = error.isEmpty() ? UnknownReasonText() : error;
      Log.AddLine(LogSaveFailedLine(name, FResult.LogSaveError), true, true);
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
  FResult.StampedCount = 0;
  try {
    SetUp();
    Loop();
  } catch (...) {
    CleanUp();
    throw;
  }
  CleanUp();
  Finish();
  return FResult;
}

// What cannot be opened (no regular file, a name the encoding cannot hold)
// is no picture the run could read: another file.
TFileKind KindOfFound(const TFoundPhoto& found) {
  QFile file;
  if (!found.Problem.isEmpty() || !OpenForReading(file, found.Path)) return TFileKind();
  return ClassifyFile(file, found.Path);
}

}  // namespace

TBatchResult RunBatch(const TBatchJob& job, const TSettingsValue& settings, TLogBase& log,
                      const TBatchCallbacks& callbacks) {
  TBatchRunner runner(job, settings, log, callbacks);
  return runner.Run();
}

int RunWorkerCount(const TOutput& output, int photoCount) {
  int workers = std::min(output.Workers, kMaxWorkers);
  if (workers <= 0) {
    workers = std::min(ProcessorCount(), kMaxWorkers);
    if (const qint64 memory = AvailableMemoryBytes(); memory > 0)
      workers = int(std::min<qint64>(workers, memory / 4 / kWorkerMemory));
  }
  return std::clamp(workers, 1, std::max(1, photoCount));
}

TPhotoSearch RunPhotoSearch(const QString& destination, const TSettingsValue& settings) {
  TPhotoSearch search;
  search.Recurse = settings.Common.ScanSubfolders;
  for (const QString& folder :
       {destination, destination + settings.Output.StampedDir, destination + settings.Output.UnstampedDir}) {
    const TFileStatus status = FileStatus(folder);
    if (status.Kind == ekFolder) search.Excluded.append(status.Identity);
  }
  return search;
}

QList<TFoundPhoto> FindRunPhotos(const QString& source, TPhotoSearch& search) {
  // The tree is walked once; only the files without a photo's extension are opened.
  QList<TFoundPhoto> all;
  FindPhotos(source + QStringLiteral("*"), all, search);
  std::vector<QList<TFoundPhoto>> byExtension(size_t(PhotoExtensions().size()));
  QList<TFoundPhoto> byContent;
  int opened = 0;
  for (TFoundPhoto& f : all) {
    if (const qsizetype i = PhotoExtensionIndex(f.Path); i >= 0) {
      byExtension[size_t(i)].append(std::move(f));
      continue;
    }
    if (++opened % 64 == 0 && search.Stop && search.Stop()) search.Stopped = true;
    if (search.Stopped) break;
    const TFileKind kind = KindOfFound(f);
    if (!kind.IsPicture()) {
      ++search.Others;
      continue;
    }
    f.Unsupported = kind.Unsupported;
    byContent.append(std::move(f));
  }
  QList<TFoundPhoto> found;
  for (QList<TFoundPhoto>& more : byExtension) found += more;
  return found + byContent;
}

QString AutoSaveLogName(const QString& destination, const QDateTime& time) {
  return destination + time.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".txt");
}
