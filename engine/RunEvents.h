// RunEvents: what a batch run tells whoever watches it, as typed events.
//
// The run calls one observer, on the thread that called RunBatch, in list
// order whatever the number of workers. The faces (the log, the main window,
// the command line) make their words from these events; the counts a run
// reports are counted from its photos' outcomes.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// How a photo's turn ended.
enum TPhotoKind {
  pkStamped,  // its stamped file was written (in a dry run: would be)
  pkKept,     // already stamped in the destination, kept
  pkSkipped,  // passed over, nothing written but perhaps a copy
  pkFailed,   // a step failed: its output is missing or incomplete
};

// Why a photo ended as it did; the system's own words, where there are any,
// go beside it.
enum TPhotoReason {
  prNone,           // stamped, nothing to tell
  prInDestination,  // already stamped in the destination
  prMarked,         // the photo carries the mark already
  prMissingData,    // the stamp's lines expanded to nothing
  prDoesNotFit,     // the stamp cannot lie whole inside the photo
  prLoading,        // the photo could not be read
  prDecoding,       // its picture could not be decoded
  prSaving,         // the stamped file could not be written or named
  prAssigning,      // the picture could not be handed to the output
  prNoMemory,       // a step found no memory
  prMetadata,       // written, but a piece of metadata could not go along
  prCopy,           // the copy into the unstamped folder failed
  prUnsupported,    // a picture of a kind the program cannot stamp
};

struct TPhotoDone {
  int Index = 0;
  QString Photo;
  TPhotoKind Kind = pkSkipped;
  TPhotoReason Reason = prNone;
  QString SystemReason;  // the system's words for a failure; empty when none
  QString Output;        // the stamped file's path; empty when none was written
  QString Copy;          // the unchanged copy's path; empty when none was made
  QRect StampRect;       // where the stamp went in the stored picture; null when none was planned
  qint64 Bytes = -1;     // the stamped file's size once named; -1 when none was written
  qint64 WorkMs = 0;     // the worker's time on the photo
};

// The photos a run has done so far.
struct TRunCounts {
  int Visited = 0;
  int Written = 0;  // stamped files written, failed ones included (in a dry run: would be)
  int Stamped = 0;  // photos whose turn ended as pkStamped
  int Kept = 0;     // photos whose stamped file was in the destination already, failed ones included
  int Skipped = 0;
  int Failed = 0;

  void Add(const TPhotoDone& done) {
    ++Visited;
    Written += !done.Output.isEmpty();
    Stamped += done.Kind == pkStamped;
    Kept += done.Reason == prInDestination;
    Skipped += done.Kind == pkSkipped;
    Failed += done.Kind == pkFailed;
  }
};

struct TRunDone {
  TRunCounts Counts;
  int PhotoCount = 0;
  qint64 ElapsedMs = 0;
  bool Stopped = false;  // left early after a stop request
  bool DryRun = false;
};

// A photo's stamped file is in the destination already and the settings say
// to ask: asked once per run, in the turn of the first such photo; the answer
// goes for it and for every such photo after it.
struct TExistingQuestion {
  int Index = 0;
  QString Photo;
  QString Output;      // the stamped file that is there
  int Existing = 0;    // photos found whose stamped file is there, as far as the run can tell now
  int PhotoCount = 0;  // photos found
};

enum TExistingAnswer {
  eaNumber,   // keep both: the new one under the next free name
  eaReplace,  // the new one in place of the old
  eaSkip,     // keep the old one, the photo is not stamped again
  eaCancel,   // stop the run before this photo
};

// Every member has an empty default, so that an observer takes only what it needs.
class IRunObserver {
 public:
  virtual ~IRunObserver() = default;
  // The search for photos: begun, and done (stopped: by a request, and the run ends).
  virtual void SearchBegun() {}
  virtual void SearchDone(const QStringList& photos, bool stopped) { (void)photos, (void)stopped; }
  // The checks passed: the run is under way over count photos.
  virtual void RunBegun(int count) { (void)count; }
  // The photo at index (0-based) of count is the one the run now works on.
  virtual void PhotoBegun(int index, int count, const QString& photo) { (void)index, (void)count, (void)photo; }
  // The photo got past its checks: its own work (loading, stamping) is under way.
  virtual void PhotoUnderWay(int index, const QString& photo) { (void)index, (void)photo; }
  virtual void PhotoDone(const TPhotoDone& done) { (void)done; }
  // The question about existing outputs; unanswered, both are kept (numbered).
  virtual TExistingAnswer ExistingOutputs(const TExistingQuestion& question) {
    (void)question;
    return eaNumber;
  }
  // The photos done (counted as they move the progress) of total.
  virtual void Progress(int done, int total) { (void)done, (void)total; }
  // Nothing is under way any more (also when an error ends the run); the finish follows.
  virtual void RunEnded() {}
  // The finish: told unless an error ended the run.
  virtual void RunDone(const TRunDone& done) { (void)done; }
};
