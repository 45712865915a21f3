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
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/BatchRun.h"
#include "engine/ContentDigest.h"
#include "engine/MemoryGate.h"
#include "engine/OutputFiles.h"
#include "engine/PhotoDecision.h"
#include "engine/RunEvents.h"
#include "engine/RunWording.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/PictureReducer.h"
#include "platform/SafeFile.h"
#include "stamp/FrameLayout.h"
#include "stamp/StampLayer.h"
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
  const TSettingsValue& Settings;
  // What the tags expand with (the patterns, the separators in force for the
  // run); each photo adds its path and number.
  TStampValueOptions ValueOptions;
  QPoint Offset;
  const QSet<TFileIdentity>& SourceFiles;  // the run's photos: only ever read
  // The share of memory for what photos take beyond their strips; null: no limit.
  TMemoryGate* Memory = nullptr;
  // The folders outputs go into; null only in a dry run.
  TOutputFolders* Folders = nullptr;
  // The logo as the run read it before it started; null: none.
  std::shared_ptr<const TLogoSource> Logo = nullptr;
  // What becomes of existing outputs; answered on the run's thread.
  TExistingChoice Existing;
  // Skipping by content: the outputs the destination held as the run began,
  // and the digest of the run's settings; null and empty otherwise.
  const TContentIndex* Content = nullptr;
  QString SettingsDigest;

  bool IsSource(const TFileIdentity& id) const { return SourceFiles.contains(id); }
  // The naming rules of a stamped file in folder (see BatchPhoto.cpp).
  TSafeFileOptions StampedFileOptions(int permissions, const std::shared_ptr<const TWriteFolder>& folder) const;
  // The same rules for an unchanged copy.
  TCopyRules CopyRules(const std::shared_ptr<const TWriteFolder>& folder) const;
  // With the skip, the line for a photo whose stamped file is in
  // the destination already (whole: one cut short is no finished work); else empty.
  QString AlreadyInDestination(const QString& photo, const QString& stamped) const;
  // What a dry run finds under the stamped name (the rules apply in DecidePhoto).
  TDestinationFacts LookAt(const QString& stamped) const;
  // The stamped name of a photo written as JPEG from another format: its own
  // .jpg name, or where that is the name of another photo beside it (IMG_1.heic
  // beside IMG_1.jpg) the next one, "IMG_1 (2).jpg", so that neither stamped
  // file replaces the other or is taken for it.
  QString ConvertedName(const QString& photo, const TFileIdentity& photoId, const QString& stamped) const;
  // A whole picture in a regular file that is none of the run's photos.
  bool IsFinished(const QString& stamped) const;
  // A damaged regular file that is none of the run's photos: with the skip,
  // the stamped file takes its place.
  bool IsToMend(const QString& stamped) const;
  // A regular file that is none of the run's photos, whole or not.
  bool IsOutputThere(const QString& stamped) const;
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
  // Skipping by content: what its output's XMP is to carry.
  TContentDigests Digests;
  // The stamped file, written and synced, waiting for its name; after the
  // journal it is named and its line logged.
  std::unique_ptr<TSafeFile> Output;
  std::shared_ptr<TWriteFolder> OutputFolder;  // where it goes
  // A copy that could not be made; its reason is part of the photo's line.
  bool CopyFailed = false;
  QString CopyFailure;  // why, in the system's words
  // Lossless mode: why the photo had to be encoded whole, logged with its
  // success line.
  QString Reencoded;
  // Lossless mode: why not every Huffman table is the photo's own, said on
  // its success line.
  QString Refitted;
  TOutputPaths Paths;
  TPhotoEnd End = peNext;
  // How the photo's turn ends and why, as the run reports it.
  TPhotoKind Kind = pkSkipped;
  TPhotoReason Reason = prNone;
  QString SystemReason;
  QString Written;                // the stamped file's path once written and named (in a dry run: would be)
  QString Copied;                 // the copy's path once named (in a dry run: would be)
  bool Begun = false;             // it got as far as "Stamping image ..."
  bool NotInDestination = false;  // the already-in-destination test found nothing
  QRect StampRect;                // the plan's place in the stored picture, when it stamps
  qint64 WorkMs = 0;              // the worker's time on it
  // Its stamped file is there while the question about such files was still
  // open: nothing was done, the run does it again once answered.
  bool Unanswered = false;
  // The stamp plan depends on what the previous photo's plan left (the
  // layer's carry). Read: a plan was made from it and stands.
  TCarryRecord Carry;
  // An error no step guards: the run ends at this photo's turn, once the
  // journal so far is committed.
  std::exception_ptr Error;
  // A step failed for want of memory (its line says so).
  bool NoMemory = false;

  void AddLine(const QString& text, bool force = true, bool stamp = true, bool failure = false);
  // The turn ends as kind, for reason, why in the system's words; a failure stands.
  void Ends(TPhotoKind kind, TPhotoReason reason = prNone, const QString& why = QString());
  // The photo's line: a failure, which the turn ends as, or a skip.
  void Fail(const QString& photo, const TPhotoLine& line);
  void Skip(const QString& photo, const TPhotoLine& line);
  // A line that tells of a piece of metadata left behind: the photo fails.
  void FailNote(const QString& text);
};

// A worker's objects, made once and reused from photo to photo: the two
// containers and the codec of the photos' format, the stamp layer with its
// renderer and font, and what its last plan left for the next. One per worker
// thread; nothing in it is shared with another worker.
class TPhotoWorker {
 public:
  explicit TPhotoWorker(const TRunContext& run);
  ~TPhotoWorker();
  TPhotoWorker(const TPhotoWorker&) = delete;
  TPhotoWorker& operator=(const TPhotoWorker&) = delete;

  // Everything of one photo, the index-th of the list as the search found it,
  // up to its naming. Begun is called when the photo gets as far as its status
  // text. Any error no step guards is kept in the outcome, never thrown.
  TPhotoOutcome Work(int index, const TFoundPhoto& found, const std::function<void()>& begun);

  // What this worker's last photo left for the next one's plan.
  const TStampCarry& Carry() const { return FCarry; }
  void SetCarry(const TStampCarry& carry) { FCarry = carry; }
  IStampLayer& Layer() { return *FLayer; }

 private:
  // What a picture's pass left for the save.
  struct TPicturePass {
    QString EncodeError;      // the encoder's failure is the save's, reported in its place
    bool KeptBlocks = false;  // lossless mode: the photo's own blocks were kept
    QSize Resized;            // the size of a resized picture; empty: the photo's own
  };

  void Stamp(TPhotoOutcome& o, int index, const TFoundPhoto& found, const std::function<void()>& begun);
  void SkipUnsupported(TPhotoOutcome& o, const QString& photo, const QString& why);
  bool Reach(TPhotoOutcome& o, const TFoundPhoto& found, TFileStatus& status);
  bool IsDoneByContent(TPhotoOutcome& o, const QString& photo) const;
  void WriteDigests(const TPhotoOutcome& o);
  bool Load(TPhotoOutcome& o, const QString& photo);
  TPhotoDecision Decide(TPhotoOutcome& o, int index, const QString& photo);
  TPictureFacts PictureFacts(int index, const QString& photo) const;
  bool PassPicture(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision, TPicturePass& pass);
  void Encode(const TStampPlan& plan, QSize previews, TPicturePass& pass);
  void EncodeConverted(const TStampPlan& plan, QSize previews, int quality);
  void EncodeFramed(const TStampPlan& plan, QSize previews, int quality);
  void EncodeResized(const TStampPlan& plan, QSize previews, int quality);
  void DecodeWhole(QImage& raster) const;
  bool Resizes() const { return Run.Settings.Output.Resize.Active(); }
  QSize OutputPictureSize() const;
  void Export(TPhotoOutcome& o, const QString& photo, const TPicturePass& pass);
  bool Framed() const { return Run.Settings.Frame.Enabled; }
  TFrameLayout FrameLayout() const;
  void SkipUnstamped(TPhotoOutcome& o, const QString& photo, TSkipReason reason);
  void Execute(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision, int permissions);
  void Tell(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision);
  void Save(TPhotoOutcome& o, const QString& photo, const TPicturePass& pass, int permissions);
  void OfferPreviews();
  QString CopySkipped(TPhotoOutcome& o, const QString& photo);
  void Mark(TPhotoOutcome& o, const QString& photo);
  void MarkInXMP(TPhotoOutcome& o, const QString& photo);
  void CarryMetadata(TPhotoOutcome& o, const QString& photo);
  void CarryColorProfile(TPhotoOutcome& o, const QString& photo, bool decodedThroughProfile);
  void UseFormat(const TPictureFormat& format);
  bool Converts() const { return FOutputCodec != nullptr; }
  IPictureCodec& OutputCodec() const { return FOutputCodec ? *FOutputCodec : *FCodec; }
  bool WrittenAsJPEG(const QString& photo) const;
  qint64 PassMemory(const TPhotoDecision& decision) const;
  bool InPlace() const;
  bool StampKeepingBlocks(const TStampPlan& plan, QSize previews, QString& reencoded, QString& refitted);
  QSize PreviewsWanted() const;
  void ReduceKeptBlocks(QSize wanted);

  const TRunContext& Run;
  const TPictureFormat* FFormat = nullptr;  // of the last photo: the objects below are its
  std::unique_ptr<IPictureContainer> SourceImage;
  // The output's metadata, in the output's format; its picture is streamed
  // (or, written in another format than the photo's, encoded whole).
  std::unique_ptr<IPictureContainer> OutputImage;
  std::unique_ptr<IPictureCodec> FCodec;  // decodes, stamps and encodes a photo
  // The output format's codec where that is not the photo's (JPEG written
  // from another format); null: FCodec writes the photo in its own format.
  std::unique_ptr<IPictureCodec> FOutputCodec;
  // The settings the stamp is drawn with: the run's, or with a frame the
  // ones that lay it out in the strip.
  const TSettingsValue FStampSettings;
  std::unique_ptr<TStampRenderer> FRenderer;  // holds the stamp raster and its font
  std::unique_ptr<IStampLayer> FLayer;        // the text stamp, drawn by FRenderer
  TStampCarry FCarry;
  TPictureReducer Reduced;        // the stamped picture, small, for its previews
  const char* FStep = "loading";  // what a failure for want of memory is logged as failing
};

// The outcome of a photo already stamped in the destination (with the skip).
TPhotoOutcome KeptOutcome(const QString& line);
