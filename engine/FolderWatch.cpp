// FolderWatch: a poll of the source (woken early by the system's change
// notices), the state of every photo seen, and one batch run over the photos
// that settled.
#include "engine/FolderWatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include "formats/PictureFormats.h"
#include "platform/FileSettle.h"
#include "settings/FolderNames.h"
#include "settings/LogBase.h"
#include "stamp/LogoLayer.h"

namespace {

// A settled photo that is not yet a whole picture may be a copy that
// stalled: it is given this many settle times (at least kStallMinMs) more.
constexpr int kStallFactor = 4;
constexpr qint64 kStallMinMs = 10000;
// The least time between two looks, and how many times a look's own time.
constexpr qint64 kMinGapMs = 50;
constexpr qint64 kLookFactor = 4;

struct TWatched {
  TFileState State;
  qint64 Since = 0;   // when State was first seen as it is
  bool Done = false;  // its turn ended with this State
};

class TWatcher {
 public:
  TWatcher(const TBatchJob& job, const TSettingsValue& settings, const TWatchOptions& options,
           const TWatchCallbacks& cb)
      : Job(job), Settings(WatchSettings(settings)), Options(options), Cb(cb) {}

  TWatchResult Run();

 private:
  qint64 Tick() {
    if (Cb.Tick) return Cb.Tick();
    if (!FClock.isValid()) FClock.start();
    return FClock.elapsed();
  }
  bool Stopping() const { return Cb.Stop && Cb.Stop(); }
  void Look();
  QSet<QString> Settled();
  bool IsSettled(const QString& path, const TWatched& w, qint64 now) const;
  void Stamp(const QSet<QString>& photos);
  void PhotoDone(const TPhotoDone& done);
  void Wait();

  const TBatchJob& Job;
  const TSettingsValue Settings;
  const TWatchOptions Options;
  const TWatchCallbacks& Cb;

  QElapsedTimer FClock;
  QHash<QString, TWatched> FFiles;
  QFileSystemWatcher FNotices;
  TWatchResult FResult;
  // The lines of the run under way not yet told: each photo's go out with
  // its outcome; the run's rules, header and summary are not told.
  QStringList FPending;
  QHash<QString, TFileState> FTaken;  // the state each photo of the run was taken in
  qint64 FLookMs = 0;                 // how long the last look took
};

void TWatcher::Look() {
  QElapsedTimer took;
  took.start();
  const auto measured = qScopeGuard([&] { FLookMs = took.elapsed(); });
  TPhotoSearch search = RunPhotoSearch(Job.Destination, Settings);
  search.Stop = [this] { return Stopping(); };
  const QList<TFoundPhoto> found = FindRunPhotos(Job.Source, search);
  if (search.Stopped) return;
  const qint64 now = Tick();
  QHash<QString, TWatched> seen;
  QSet<QString> folders{Job.Source};
  for (const TFoundPhoto& f : found) {
    TWatched w = FFiles.value(f.Path);
    const TFileState state = FileStateOf(f.Path);
    if (state != w.State || w.Since == 0) w = TWatched{state, now, false};
    seen.insert(f.Path, w);
    const qsizetype cut = f.Path.lastIndexOf(PathDelimiter());
    if (cut > 0) folders.insert(f.Path.left(cut + 1));
  }
  FFiles = std::move(seen);
  // The system's notices only wake the wait early; the poll is what counts.
  const QStringList watched = FNotices.directories();
  for (const QString& folder : folders)
    if (!watched.contains(folder)) FNotices.addPath(folder);
}

bool TWatcher::IsSettled(const QString& path, const TWatched& w, qint64 now) const {
  if (w.Done || !w.State.Exists) return false;
  const qint64 still = now - w.Since;
  if (still < Options.SettleMs || HeldOpenForWriting(path)) return false;
  return IsWholePictureFile(path) || still >= std::max<qint64>(qint64(Options.SettleMs) * kStallFactor, kStallMinMs);
}

QSet<QString> TWatcher::Settled() {
  QSet<QString> ready;
  const qint64 now = Tick();
  for (auto it = FFiles.cbegin(); it != FFiles.cend(); ++it)
    if (IsSettled(it.key(), it.value(), now)) ready.insert(it.key());
  return ready;
}

// A photo that failed to be read while it was still changing waits again;
// every other outcome is its last word for that state of the file.
void TWatcher::PhotoDone(const TPhotoDone& done) {
  const TFileState now = FileStateOf(done.Photo);
  const bool growing = done.Kind == pkFailed && (done.Reason == prLoading || done.Reason == prDecoding) &&
                       now != FTaken.value(done.Photo);
  QStringList rest;
  for (const QString& line : std::as_const(FPending)) {
    if (!line.contains(done.Photo))
      rest.append(line);
    else if (!growing && Cb.Line)
      Cb.Line(line);
  }
  FPending = rest;
  TWatched& w = FFiles[done.Photo];
  if (growing) {
    w = TWatched{now, Tick(), false};
    return;
  }
  w.Done = true;
  FResult.Counts.Add(done);
  if (Cb.PhotoDone) Cb.PhotoDone(done);
}

// Tells the watch of each photo's outcome as the run commits it.
class TWatchRunFace : public IRunObserver {
 public:
  explicit TWatchRunFace(std::function<void(const TPhotoDone&)> done) : FDone(std::move(done)) {}
  void PhotoDone(const TPhotoDone& done) override { FDone(done); }

 private:
  std::function<void(const TPhotoDone&)> FDone;
};

void TWatcher::Stamp(const QSet<QString>& photos) {
  FTaken.clear();
  for (const QString& p : photos) FTaken.insert(p, FFiles.value(p).State);
  TLogBase log(Settings);
  QObject::connect(&log, &TLogBase::LineAdded, [this](const QString& line) { FPending.append(line); });
  TWatchRunFace face([this](const TPhotoDone& done) { PhotoDone(done); });
  TBatchCallbacks cb;
  cb.Observer = &face;
  cb.Take = [&photos](const TFoundPhoto& f) { return photos.contains(f.Path); };
  cb.ProgressStop = [this] { return Stopping(); };
  cb.SearchStop = [this] { return Stopping(); };
  cb.ProcessMessages = Cb.ProcessMessages;
  QString refusal;
  cb.ShowMessage = [&refusal](TBatchMessageKind, const QString& text) {
    if (refusal.isEmpty()) refusal = text;
  };
  const TBatchResult result = RunBatch(Job, Settings, log, cb);
  FPending.clear();
  // The photos may have gone between the look and the run: no refusal then.
  if (result.Outcome == boRefused && refusal != RefusalText(rrNoPhotos)) {
    FResult.Refused = true;
    if (Cb.Refused) Cb.Refused(refusal);
  }
}

// Until the poll is due or the system tells of a change; but never so
// soon that looking at a large folder (or a copy's stream of notices)
// would keep the watch busy: at least a few times as long as a look took.
void TWatcher::Wait() {
  QElapsedTimer waited;
  waited.start();
  const qint64 gap = std::max<qint64>(kMinGapMs, kLookFactor * FLookMs);
  QEventLoop loop;
  QTimer::singleShot(std::max<qint64>(Options.PollMs, gap), &loop, &QEventLoop::quit);
  const auto notice = QObject::connect(&FNotices, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(notice);
  if (waited.elapsed() < gap) {
    QEventLoop rest;
    QTimer::singleShot(gap - waited.elapsed(), &rest, &QEventLoop::quit);
    rest.exec();
  }
  if (Cb.ProcessMessages) Cb.ProcessMessages();
}

TWatchResult TWatcher::Run() {
  if (const QString why = WatchRefusal(Job, Settings); !why.isEmpty()) {
    FResult.Refused = true;
    if (Cb.Refused) Cb.Refused(why);
    return FResult;
  }
  while (!Stopping() && !FResult.Refused) {
    Look();
    const QSet<QString> ready = Settled();
    if (!ready.isEmpty() && !Stopping()) Stamp(ready);
    if (!Stopping() && !FResult.Refused) Wait();
  }
  FResult.Stopped = !FResult.Refused;
  return FResult;
}

}  // namespace

QString WatchRefusal(const TBatchJob& job, const TSettingsValue& settings) {
  if (job.Source.isEmpty() || job.Source.startsWith(QChar('<'))) return RefusalText(rrNoSource);
  if (job.Destination.isEmpty() || job.Destination.startsWith(QChar('<'))) return RefusalText(rrNoDestination);
  if (!QFileInfo(job.Source).isDir()) return RefusalText(rrSourceMissing, job.Source);
  const bool logoAlone = !settings.Logo.File.isEmpty() && LogoLayoutOf(settings.Logo) == llAlone;
  if (job.StampText.join(QString()).isEmpty() && !logoAlone) return RefusalText(rrNoText);
  return QString();
}

TSettingsValue WatchSettings(const TSettingsValue& settings) {
  TSettingsValue s = settings;
  s.Common.Existing = exSkip;
  s.Common.Shutdown = false;
  s.Common.OpenFolder = false;
  s.Log.AutoSave = false;
  return s;
}

TWatchResult RunWatch(const TBatchJob& job, const TSettingsValue& settings, const TWatchOptions& options,
                      const TWatchCallbacks& callbacks) {
  TWatcher watcher(job, settings, options, callbacks);
  return watcher.Run();
}
