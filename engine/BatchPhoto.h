// BatchPhoto: one photo of a batch run, from loading it to its stamped file
// written and synced, as one of the run's workers does it.
//
// A worker never logs, counts or names a file itself: what a user would see
// of the photo (its log lines, what it adds to the counts, the copies and the
// stamped file waiting for their names) goes into a TPhotoOutcome, which the
// run commits in list order (BatchRun.cpp). So a run with many workers shows
// exactly what a one-worker run shows.
#pragma once

#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/BatchRun.h"
#include "engine/MemoryGate.h"
#include "engine/OutputFiles.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/PictureReducer.h"
#include "platform/SafeFile.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

class IPictureCodec;
class IPictureContainer;
struct TPictureFormat;

// The destination's folders that a run writes into: the destination opened
// once (made when missing) by its path, every folder below it opened level by
// level from that handle, never through a link, and never one of the source's
// folders. Safe to use from several workers at once.
class TOutputFolders {
 public:
  TOutputFolders(const QString& destination, QSet<TFileIdentity> sourceFolders);
  // The folder folderText (below the destination), made where missing. Null
  // with the reason ("cannot create folder F: reason", "F is a symbolic link").
  std::shared_ptr<TWriteFolder> Folder(const QString& folderText, QString* error);

 private:
  QString FDestination;
  QSet<TFileIdentity> FSourceFolders;
  std::mutex FLock;
  std::shared_ptr<TWriteFolder> FRoot;
};

// What the workers of one run share. None of it changes while they work.
struct TRunContext {
  const TBatchJob& Job;
  const TSettings& Settings;
  // What the tags expand with (the patterns, the separators in force for the
  // run); each photo adds its path and number.
  TStampValueOptions ValueOptions;
  QPoint Offset;
  const QSet<TFileIdentity>& SourceFiles;  // the run's photos: only ever read
  // The share of memory for what photos take beyond their strips; null: no limit.
  TMemoryGate* Memory = nullptr;
  // The folders outputs go into; null only in a dry run.
  TOutputFolders* Folders = nullptr;

  bool IsSource(const TFileIdentity& id) const { return SourceFiles.contains(id); }
  // The naming rules of a stamped file in folder (see BatchPhoto.cpp).
  TSafeFileOptions StampedFileOptions(int permissions, const std::shared_ptr<const TWriteFolder>& folder) const;
  // The same rules for an unchanged copy.
  TCopyRules CopyRules(const std::shared_ptr<const TWriteFolder>& folder) const;
  // With Common.SkipExisting, the line for a photo whose stamped file is in
  // the destination already (whole: one cut short is no finished work); else empty.
  QString AlreadyInDestination(const QString& photo, const QString& stamped) const;
  // A whole picture in a regular file that is none of the run's photos.
  bool IsFinished(const QString& stamped) const;
  // A damaged regular file that is none of the run's photos: with the skip,
  // the stamped file takes its place.
  bool IsToMend(const QString& stamped) const;
};

// One step of a photo that a user sees, in the order a one-worker run takes
// them: a log line, or a copy to the unstamped folder to be named.
struct TJournalEntry {
  QString Text;
  bool Force = true;
  bool Stamp = true;
  bool Failure = false;  // the line tells of a failure of this photo
  // Set: name this copy; its failure is told in the photo's next line.
  std::unique_ptr<TSafeFile> Copy;
  std::shared_ptr<TWriteFolder> CopyFolder;  // where the copy goes
  QString CopyOf;                            // the photo the copy is of
};

// How a photo's turn ends: straight on to the next photo, or through the
// status update (counter, progress, the stop request).
enum TPhotoEnd { peNext, peStatusUpdate };

struct TPhotoOutcome {
  std::vector<TJournalEntry> Journal;
  // The stamped file, written and synced, waiting for its name; after the
  // journal it is named and its line logged.
  std::unique_ptr<TSafeFile> Output;
  std::shared_ptr<TWriteFolder> OutputFolder;  // where it goes
  // A copy that could not be made; its reason is part of the photo's line.
  bool CopyFailed = false;
  // Lossless mode: why the photo had to be encoded whole, logged with its
  // success line.
  QString Reencoded;
  // Lossless mode: why not every Huffman table is the photo's own, said on
  // its success line.
  QString Refitted;
  TOutputPaths Paths;
  TPhotoEnd End = peNext;
  int Stamped = 0;                // 1: counts as stamped (in a dry run: would be)
  int Kept = 0;                   // 1: already stamped in the destination, kept
  bool Begun = false;             // it got as far as "Stamping image ..."
  bool NotInDestination = false;  // the already-in-destination test found nothing
  // The stamp plan depends on what the previous photo's rendering left
  // (TStampRenderer::TCarryOver). Planned: a plan was made and stands.
  bool Planned = false;
  TStampRenderer::TCarryOver CarryIn, CarryOut;
  int LongestLine = 0;
  QStringList Lines;
  // An error no step guards: the run ends at this photo's turn, once the
  // journal so far is committed.
  std::exception_ptr Error;
  // A step failed for want of memory (its line says so).
  bool NoMemory = false;

  void AddLine(const QString& text, bool force = true, bool stamp = true, bool failure = false);
  void Fail(const QString& text) { AddLine(text, true, true, true); }
};

// A worker's objects, made once and reused from photo to photo: the two
// containers and the codec of the photos' format, the renderer with its font, the lines list. One per
// worker thread; nothing in it is shared with another worker.
class TPhotoWorker {
 public:
  explicit TPhotoWorker(const TRunContext& run);
  ~TPhotoWorker();
  TPhotoWorker(const TPhotoWorker&) = delete;
  TPhotoWorker& operator=(const TPhotoWorker&) = delete;

  // Everything of one photo, the index-th of the list, up to its naming.
  // Begun is called when the photo gets as far as its status text. Any error
  // no step guards is kept in the outcome, never thrown.
  TPhotoOutcome Work(int index, const QString& photo, const QString& problem, const std::function<void()>& begun);

  TStampRenderer& Renderer() { return *FRenderer; }

 private:
  void Stamp(TPhotoOutcome& o, int index, const QString& photo, const QString& problem,
             const std::function<void()>& begun);
  QString CopySkipped(TPhotoOutcome& o, const QString& photo);
  void Mark(TPhotoOutcome& o, const QString& photo);
  void CarryMetadata(TPhotoOutcome& o, const QString& photo);
  void CarryColorProfile(TPhotoOutcome& o, const QString& photo, bool decodedThroughProfile);
  void UseFormat(const TPictureFormat& format);
  bool StampKeepingBlocks(const TStampPlan& plan, QString& reencoded, QString& refitted);
  QSize PreviewsWanted() const;
  void ReduceKeptBlocks(QSize wanted);

  const TRunContext& Run;
  const TPictureFormat* FFormat = nullptr;  // of the last photo: the objects below are its
  std::unique_ptr<IPictureContainer> SourceImage;
  std::unique_ptr<IPictureContainer> OutputImage;  // the output's metadata; its picture is streamed
  std::unique_ptr<IPictureCodec> FCodec;           // decodes, stamps and encodes a photo
  std::unique_ptr<TStampRenderer> FRenderer;       // holds the stamp raster and its font
  TPictureReducer Reduced;                         // the stamped picture, small, for its previews
  QStringList Lines;
  const char* FStep = "loading";  // what a failure for want of memory is logged as failing
};

// The outcome of a photo already stamped in the destination (Common.SkipExisting).
TPhotoOutcome KeptOutcome(const QString& line);
// What a photo's line adds when its stamped file takes the place of a damaged one.
QString MendedText();
