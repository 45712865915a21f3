// BatchRun: one batch run, from the input checks to the summary.
//
// RunBatch stamps every photo of the job's source folder into the destination,
// logging each outcome. It touches no window: what it does is told to one
// observer as typed events (RunEvents.h), and what it asks of the outside
// world (a stop request, a question open, message boxes, opening the folder,
// power-off) arrives as callbacks; the main window, the command line and the
// tests each make their own face of it.
//
// The photos are worked on by several workers at once (Output.Workers), but
// every event is told, every callback called and every log line added on the
// thread that called RunBatch, in the order a one-worker run would: the log,
// the counts, the progress and the output names advance in list order. The
// run needs no message pumping to go on; the main window runs it on a thread
// of its own (ui/RunController.h).
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "engine/PhotoList.h"
#include "engine/PhotoSearch.h"
#include "engine/RunEvents.h"
#include "engine/RunWording.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampMark.h"

class TLogBase;

// What the main window holds for a run.
struct TBatchJob {
  QString Source;                       // folder text, ends with the path delimiter; "<..." is the placeholder
  QString Destination;                  // same conventions
  QStringList StampText;                // the lines of the stamp text
  TStampCorner Corner = scBottomRight;  // scKeep: where the last stamp was
  QPoint Offset{kDefaultStampOffset, kDefaultStampOffset};  // pixels
  // Decide and report only: the search, the checks, the loading of each
  // photo's metadata, the already-stamped and missing-data decisions and the
  // output names are those of a real run, but no picture is decoded and no
  // file or folder is written; each photo's line says what would happen.
  bool DryRun = false;
  // A list source (PhotoList.h): the run's photos are ListedPhotos and no
  // folder is searched; Source is their base folder, or empty (a flat destination).
  bool Listed = false;
  QList<TFoundPhoto> ListedPhotos{};
  // The part of a searched folder's photos this run takes (a list is sharded
  // as it is made); named in the summary.
  TShard Shard{};
};

// Icons of the run's message boxes (all with an empty caption).
enum TBatchMessageKind { bmWarning, bmInformation };

// How a call of RunBatch ended.
enum TBatchOutcome {
  boRefused,    // an input check failed (or no photos found); nothing was started
  boCompleted,  // every photo visited, finish done
  boStopped,    // left early after a cancel taken over (finish done), or the
                // search was stopped (nothing started, no finish)
  boClosed,     // the main window is closing: finish skipped
};

// The run's own account, for callers that want more than the log (the command
// line's exit status, the main window's summary). Every photo the loop
// reaches counts once: as failed when any of its steps failed, else as
// stamped, kept or skipped. The counts are those of the photos' outcomes as
// they were told (TRunCounts).
struct TBatchResult {
  TBatchOutcome Outcome = boRefused;
  int PhotoCount = 0;    // photos found, and pictures that cannot be stamped: what gets a line
  int StampedCount = 0;  // photos written stamped (in a dry run: that would be)
  // Already stamped in the destination and kept (with the skip): done,
  // as a stamped photo is, for the counter and the summary.
  int KeptCount = 0;
  // Photos that failed in a way that leaves an output missing or incomplete:
  // folder creation, loading, decompression, assigning the bitmap, saving, a
  // failed copy, or a metadata piece (mark, EXIF, IPTC, XMP, thumbnail) that
  // could not be carried over. Skips (already stamped, missing data) are not failures.
  int FailedCount = 0;
  int VisitedCount = 0;  // photos the loop reached before it ended
  int Workers = 0;       // photos worked on at once
  // Photos worked on again in their turn: planned by a worker from another
  // carried font size than the photos before them left, where that changed
  // the plan (several lines under "Auto").
  int Replanned = 0;
  // Photos done again in their turn after they found no memory beside the
  // others (the pool then runs fewer at once).
  int Retried = 0;
  int SkippedCount = 0;  // visited, and passed over without a failure
  // Files found that are neither photos nor pictures (sidecars, videos,
  // text): no line each, counted in the summary only.
  int OtherCount = 0;
  qint64 ElapsedMs = 0;  // from showing the progress window to the finish
  // The separators the run formatted with (its summary's time too).
  TFormatSettings Format = SystemFormatSettings();
  // Why the automatic log save failed; empty when it was not asked for or succeeded.
  QString LogSaveError;
  QStringList Photos;  // the photos found, in the run's order
  // The identities of the photos found: files the run only ever reads.
  QSet<TFileIdentity> SourceFiles;
};

// What a run asks of the outside world, and what it has done there. Every
// member may be left empty (or null): an empty request answers no, an empty
// action does nothing.
struct TBatchCallbacks {
  // Told of the search, the photos and the run as they go (RunEvents.h).
  IRunObserver* Observer = nullptr;

  // True once the user asked to stop: read before every photo and at every
  // status update; no new photo starts, the photos under way finish.
  std::function<bool()> ProgressStop;
  // True while the user is asked a question about the run (Cancel, exit): no
  // new photo starts meanwhile; the photos under way finish.
  std::function<bool()> HoldNewPhotos;
  // True when the window that runs it is closing: the finish is skipped.
  std::function<bool()> Closing;
  // Asked while the search runs, every few milliseconds after messages were
  // pumped; true ends the search and the command. Empty: the search runs to its end.
  std::function<bool()> SearchStop;
  // The finds of the search the run takes (a watched folder's settled
  // photos); empty: all. The others are still never written to.
  std::function<bool(const TFoundPhoto& found)> Take;
  // The one callback called on a worker's thread, as the work on a photo
  // begins (for tests and measurements): it must be safe to call from several
  // threads at once. What it throws is an error no step guards, raised in
  // the photo's turn.
  std::function<void(int index, const QString& photo)> WorkBegins;
  // Set by a window that must stay responsive beside the run: the workers
  // then start a few milliseconds apart rather than all at once.
  bool StaggerStart = false;

  // Processes pending user-interface messages (QCoreApplication::processEvents)
  // where the caller wants them processed while the run waits for a photo.
  std::function<void()> ProcessMessages;
  // A message box with an empty caption and the given icon; returns when dismissed.
  std::function<void(TBatchMessageKind kind, const QString& text)> ShowMessage;
  // Opens the destination folder in the system file manager (platform/Shell.h).
  std::function<void(const QString& folder)> OpenFolder;
  // Forced power-off (platform/PowerMan.h); its result is ignored.
  std::function<void()> PowerOff;

  // Clocks, replaceable so that tests can run a day in a moment. Tick: a
  // monotonic millisecond count (default QElapsedTimer); Now: the local time
  // used for the log file name (default QDateTime::currentDateTime).
  std::function<qint64()> Tick;
  std::function<QDateTime()> Now;
};

// One batch run. Every line goes to log; the log auto-save writes log's whole
// text as its Save does.
//
// No file the run reads is ever written: a stamped path that names one of the
// run's photos (however spelt, through a link or a second name) gets a free
// name, and a copy onto the photo is skipped. Outputs, copies and the log are
// safe files (platform/SafeFile.h): they appear whole under their name or not
// at all, take a free name atomically, replace (with overwriting on) only a
// regular file, and never write through a link. They are made and named
// relative to the output folders' handles, each folder opened level by level
// from the destination without following links (a link there fails the photo
// that needed it; an output folder that is one of the source's folders
// refuses the run), and each name's folder is synced before the photo's line
// is logged, so that what the log tells survives a power loss. The destination is never
// searched for photos. The stop request is read before every photo: once it
// is taken, no new photo starts, and the photos already under way are
// finished and committed (with one worker: the photo under way).
//
// An error that no per-photo step guards, in whichever worker, ends the loop
// at that photo's turn: the photos before it are committed, the photos under
// way beside it leave nothing behind, the clean-up runs and the exception is
// rethrown to the caller (the application's general error display); then
// there is no summary, log save, shutdown or folder opening.
// The run works on its own copy of settings, taken as it starts.
TBatchResult RunBatch(const TBatchJob& job, const TSettingsValue& settings, TLogBase& log,
                      const TBatchCallbacks& callbacks);

// --- Pieces of the run, shared with tests --------------------------------------

// The photos a run works on at once: output.Workers when set (at most
// kMaxWorkers), else one per processor, as many as a quarter of the memory
// holds at 64 MiB each; never more than there are photos, never fewer than 1.
int RunWorkerCount(const TOutput& output, int photoCount);

// How a run into that destination searches: sub-folders as the settings say,
// the destination and its two output folders left out.
TPhotoSearch RunPhotoSearch(const QString& destination, const TSettingsValue& settings);
// The photos a run of that source folder stamps, and the pictures it cannot
// stamp, in the run's order: the files with a row's extension (photos without
// being opened: the worker tells their format), each extension's in tree order
// ("*.jpg" before "*.jpeg"), then every other file that its content makes a
// photo or a picture, in tree order. The rest are counted in search.Others.
QList<TFoundPhoto> FindRunPhotos(const QString& source, TPhotoSearch& search);
// The auto-saved log's name: destination + "yyyymmddhhnn" + ".txt".
QString AutoSaveLogName(const QString& destination, const QDateTime& time);
