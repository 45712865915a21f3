// BatchRun: the checks, the per-photo steps and the finish of one run.
//
// Each per-photo step that can fail is guarded by itself: its failure is
// logged against the photo and the run goes on. Anything else that throws ends
// the loop; the clean-up still runs and the error goes to the caller.
#include "app/BatchRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/FileUtils.h"
#include "app/StampRender.h"
#include "metadata/ExifJPEGImageEx.h"
#include "platform/ColorProfile.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/JPEGBlocks.h"
#include "platform/JPEGImage.h"
#include "platform/JPEGStrips.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"

namespace {

const QString kStampedMark = QStringLiteral("(stamped)");

QString Rule() { return QString(100, QChar('-')); }

// The folder text is the placeholder, empty, or the bare root delimiter.
bool NoFolder(const QString& folder) {
  return folder.isEmpty() || folder.startsWith(QChar('<')) || folder == QString(PathDelimiter());
}

// The text of whatever the failing operation threw.
QString ErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// True when both paths name one existing file, however they are spelt
// (another case, "..", a link).
bool SameFile(const QString& a, const QString& b) {
  const TFileIdentity ia = FileStatus(a).Identity;
  return ia.Valid && ia == FileStatus(b).Identity;
}

// The XMP packet's dc:description (its default language), empty when the
// packet has none or cannot be read.
QString XMPDescription(TXMPPacket& packet) {
  try {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    if (packet.FindSchema(xsDublinCore, schema) && schema->FindProperty(QStringLiteral("description"), property))
      return property->ReadValue();
  } catch (const std::exception&) {
  }
  return QString();
}

// The mark may stand in the EXIF description or, where another program
// dropped or rewrote the EXIF block, in the XMP packet's copy of it.
bool CarriesMark(TJPEGImageEx& image) {
  return image.ExifData().ImageDescription().endsWith(kStampedMark) ||
         XMPDescription(image.XMPPacket()).endsWith(kStampedMark);
}

// The photo's description that the mark is added to: the EXIF one, or the
// XMP one when the EXIF block has none, which the mark would otherwise wipe
// from the XMP packet that mirrors it.
QString DescriptionToMark(TJPEGImageEx& image) {
  const QString exif = image.ExifData().ImageDescription();
  return TrimBlanksAndControls(exif).isEmpty() ? XMPDescription(image.XMPPacket()) : exif;
}

// A photo whose XMP packet cannot be parsed is still stamped: its packet is
// carried over byte for byte instead of failing every step that looks into it
// (the description mark, the save).
void KeepUnreadableXMP(TJPEGImageEx& image) {
  image.XMPPacket().OnLoadError = [](TXMPPacket&, QIODevice&) {};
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

// Passes lines on and counts them: the copy logs only its failures.
class TCountingSink : public ILogSink {
 public:
  explicit TCountingSink(ILogSink& target) : FTarget(target) {}
  void AddLine(const QString& text, bool force, bool stamp) override {
    ++Count;
    FTarget.AddLine(text, force, stamp);
  }
  int Count = 0;

 private:
  ILogSink& FTarget;
};

// Holds lines back until it is known whether they belong in the log.
class TDeferredSink : public ILogSink {
 public:
  void AddLine(const QString& text, bool force, bool stamp) override { FLines.push_back({text, force, stamp}); }
  void ReplayInto(ILogSink& target) {
    for (const TLine& line : FLines) target.AddLine(line.Text, line.Force, line.Stamp);
    FLines.clear();
  }

 private:
  struct TLine {
    QString Text;
    bool Force, Stamp;
  };
  std::vector<TLine> FLines;
};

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
  enum TPhotoEnd { peNext, peStatusUpdate };

  bool Search();
  bool SearchPoll();
  bool IsSource(const TFileIdentity& id) const { return FResult.SourceFiles.contains(id); }
  TSafeFileOptions StampedFileOptions(int permissions) const;
  QString AlreadyInDestination(const QString& photo, const QString& stamped);
  bool Checks();
  void SetUp();
  void Loop();
  TPhotoEnd StampPhoto(const QString& photo, const QString& problem);
  bool StampKeepingBlocks(const TStampPlan& plan, QString& reencoded);
  QString CopySkipped(const QString& photo, const TOutputPaths& paths);
  void Mark(const QString& photo);
  void CarryMetadata(const QString& photo);
  void CarryColorProfile(const QString& photo, bool decodedThroughProfile);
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
  qint64 Tick() const {
    if (Cb.Tick) return Cb.Tick();
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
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
  bool* Processing;
  bool* Closing;
  QStringList FOwnList;
  bool FOwnProcessing = false;
  bool FOwnClosing = false;

  TBatchResult FResult;
  int FPosition = 0;
  int FPhotoNumber = 0;
  qint64 FStartTick = 0;
  TStampValueOptions FValueOptions;
  QPoint FOffset;
  bool FPhotoFailed = false;
  bool FLeftEarly = false;
  QStringList FProblems;  // beside the photo list: why a photo cannot be read under its path
  QElapsedTimer FPollTimer;

  // The reusable objects of a run, created in SetUp and freed in CleanUp.
  std::unique_ptr<TJPEGImageEx> SourceImage;
  std::unique_ptr<TJPEGImageEx> OutputImage;  // the output's metadata; its picture is streamed
  std::unique_ptr<TJPEGTranscoder> Transcoder;  // decodes, stamps and encodes a photo strip by strip
  std::unique_ptr<TJPEGBlockEditor> BlockEditor;  // lossless mode: encodes only the stamp's blocks
  std::unique_ptr<TStampRenderer> Renderer;     // holds the stamp raster and its font
  std::unique_ptr<QStringList> Lines;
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
  return true;
}

void TBatchRunner::SetUp() {
  bool okX = false, okY = false;
  const int x = Job.OffsetX.toInt(&okX);
  const int y = Job.OffsetY.toInt(&okY);
  FOffset = okX && okY ? QPoint(x, y) : QPoint(kDefaultStampOffset, kDefaultStampOffset);
  SetProgressPosition(0);

  SourceImage = std::make_unique<TJPEGImageEx>();
  OutputImage = std::make_unique<TJPEGImageEx>();
  SourceImage->Performance = jpBestQuality;
  OutputImage->Performance = jpBestQuality;
  Transcoder = std::make_unique<TJPEGTranscoder>();
  BlockEditor = std::make_unique<TJPEGBlockEditor>();
  Renderer = std::make_unique<TStampRenderer>();
  Lines = std::make_unique<QStringList>();

  // The settings' separators in force (the log and the summary use them
  // too); the patterns go to the template apart: a date pattern may hold blanks.
  PrepareDateTimeFormat(Settings);
  FValueOptions = StampValueOptionsFor(Settings);

  Renderer->PrepareStampFont(Settings);

  if (Cb.ShowProgress) Cb.ShowProgress();
  *Processing = true;
  FStartTick = Tick();

  Log.AddLine(Rule(), true, false);
  Log.AddLine(QStringLiteral("Source: ") + Job.Source + QStringLiteral("; Destination: ") +
                  Job.Destination + QStringLiteral("; Files: ") + QString::number(FResult.PhotoCount),
              true, true);
  Log.AddLine(Rule(), true, false);
}

void TBatchRunner::Loop() {
  for (qsizetype i = 0; i < PhotoList->size(); ++i) {
    // Read before every photo, whatever became of the last one.
    if (*Processing && Cb.ProgressStop && Cb.ProgressStop()) *Processing = false;
    if (!*Processing) {
      FLeftEarly = true;
      break;
    }
    const QString photo = PhotoList->at(i);
    if (Cb.PhotoBegun) Cb.PhotoBegun(int(i), FResult.PhotoCount, photo);
    FPhotoFailed = false;
    FPhotoNumber = int(i) + 1;  // "%counter%": the photo's place in the list, skipped ones counted
    const int stampedBefore = FResult.StampedCount, keptBefore = FResult.KeptCount;
    const TPhotoEnd end = StampPhoto(photo, i < FProblems.size() ? FProblems.at(i) : QString());
    // The output holds on to the photo's file for the segments it carries:
    // let it go before the next photo is read beside it.
    OutputImage->Assign(QImage());
    ++FResult.VisitedCount;
    if (FPhotoFailed) ++FResult.FailedCount;
    else if (FResult.StampedCount == stampedBefore && FResult.KeptCount == keptBefore) ++FResult.SkippedCount;
    if (end == peStatusUpdate) StatusUpdate();
  }
}

// The rules for a stamped file's name: a free name is taken as it is free;
// a taken one is replaced only with overwriting on and when it is a regular
// file that is none of the run's photos; otherwise the next free name, unless
// the photo is to be skipped when already stamped in the destination.
TSafeFileOptions TBatchRunner::StampedFileOptions(int permissions) const {
  TSafeFileOptions options;
  const bool skip = Settings.Common.SkipExisting;
  options.Replace = Settings.Common.OverwriteExisting && !skip ? rrRegularFile : rrNever;
  options.NextName = [this, skip](const QString& taken) {
    if (skip) {
      const TFileStatus there = FileStatus(taken, false);
      if (there.Kind == ekFile && !IsSource(there.Identity)) return QString();
    }
    return MakeUniqueFileName(taken);
  };
  options.Protected = [this](const TFileIdentity& id) { return IsSource(id); };
  // No more readable than the photo.
  options.Permissions = permissions;
  return options;
}

// With Common.SkipExisting, the line for a photo whose stamped file is there
// already (a regular file that is none of the run's photos); else empty.
QString TBatchRunner::AlreadyInDestination(const QString& photo, const QString& stamped) {
  if (!Settings.Common.SkipExisting) return QString();
  const TFileStatus there = FileStatus(stamped, false);
  if (there.Kind != ekFile || IsSource(there.Identity)) return QString();
  return photo + QStringLiteral(" already stamped in the destination");
}

// One photo, from its checks to its stamped file (or the line that says why not).
TBatchRunner::TPhotoEnd TBatchRunner::StampPhoto(const QString& photo, const QString& problem) {
  // What cannot be read under its path, or is gone since the search, still
  // gets its line.
  if (!problem.isEmpty()) {
    Failed(photo + QStringLiteral(" loading failed (") + problem + QStringLiteral(")"));
    return peNext;
  }
  const TFileStatus status = FileStatus(photo);
  if (status.Kind != ekFile) {
    const QString why = status.Kind == ekMissing ? status.Error : NotAFileText(status.Kind);
    Failed(photo + QStringLiteral(" loading failed (") + why + QStringLiteral(")"));
    return peNext;
  }
  const QFileInfo info(photo);

  TOutputPaths paths = OutputPaths(photo, Job.Source, Job.Destination, Settings.Output);
  const QString kept = AlreadyInDestination(photo, paths.Stamped);
  if (!kept.isEmpty()) {
    Log.AddLine(kept, true, true);
    ++FResult.KeptCount;
    return peStatusUpdate;
  }
  if (!Job.DryRun && !ForceFolder(paths.StampedFolder)) {
    Failed(QStringLiteral("Failed to create folder ") + paths.StampedFolder);
    return peNext;
  }

  Status(0, QStringLiteral("Stamping image \"") + VisibleText(info.fileName()) + QStringLiteral("\"..."));
  Pump();

  try {
    KeepUnreadableXMP(*SourceImage);
    SourceImage->LoadFromFile(photo);
  } catch (const std::exception& e) {
    const QString copied = CopySkipped(photo, paths);
    Failed(photo + QStringLiteral(" loading failed (") + ErrorText(e) + QStringLiteral(")") + copied);
    return peNext;
  }

  if (!Settings.Common.ForceStamp && CarriesMark(*SourceImage)) {
    const QString copied = CopySkipped(photo, paths);
    Log.AddLine(photo + QStringLiteral(" already stamped") + copied, true, true);
    return peNext;
  }

  // The picture is decoded, stamped and encoded in one pass, strip by strip,
  // so the stamp's lines and place are worked out first. The log still reads
  // as if the photo had been decoded before anything else was done with it:
  // a picture that fails to decode logs that alone, and the lines the
  // expansion logs wait until the picture has decoded.
  TDeferredSink expansionLog;
  *Lines = Job.StampText;
  FValueOptions.PhotoPath = photo;
  FValueOptions.Counter = FPhotoNumber;
  ExpandStampLines(*Lines, FValueOptions, SourceImage->ExifData(), Settings.SFont.CharacterCase, true,
                   expansionLog);
  const TStampRenderer::TCarryOver carryOver = Renderer->CarryOver();
  const int orientation = int(SourceImage->ExifData().Orientation());
  const QSize stored(SourceImage->Width(), SourceImage->Height());
  // A stamp that cannot lie whole inside the photo is not drawn at all. A dry
  // run decides the same from the photo's size alone.
  TStampPlan plan;
  bool fits = false;
  if (!Lines->isEmpty()) {
    if (Job.DryRun) {
      fits = Renderer->PlaceStamp(stored, *Lines, Job.Corner, FOffset, orientation, Settings);
    } else {
      plan = Renderer->PlanStamp(stored, *Lines, Job.Corner, FOffset, orientation, Settings);
      fits = !plan.Empty();
    }
  }
  QString encodeError;  // the encoder's failure is the save's, reported in its place
  // Lossless mode: whether the photo's own blocks were kept, or why not.
  bool keptBlocks = false;
  QString reencoded;
  try {
    if (Job.DryRun) {
      // Nothing is decoded or written.
    } else if (!fits) {
      Transcoder->Check(SourceImage->Data(), SourceImage->Performance);  // copied, not stamped
    } else if (Settings.Output.Lossless && StampKeepingBlocks(plan, reencoded)) {
      keptBlocks = true;
    } else {
      const int quality = std::clamp(Settings.Output.Quality, 1, 100);
      const bool optimize = Settings.Output.Optimize;
      Transcoder->Run(
          SourceImage->Data(), SourceImage->Performance,
          [&](const TJPEGFrameInfo& frame) { return EncodeOptionsKeeping(frame, quality, optimize); },
          [&](QImage& strip, int firstRow) { plan.BlendInto(strip, QPoint(0, firstRow)); });
    }
  } catch (const EJPEGEncodeError& e) {
    encodeError = ErrorText(e);
  } catch (const std::exception& e) {
    Renderer->Restore(carryOver);  // as if this photo had never been drawn
    CopySkipped(photo, paths);
    Failed(photo + QStringLiteral(" decompression failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }

  // Whether the stamped path is free, or replaced, is decided when the file
  // is named (StampedFileOptions): another run may take the name meanwhile.
  // A dry run tells the name the rules would give now.
  if (Job.DryRun) {
    const TFileStatus there = FileStatus(paths.Stamped, false);
    const bool replaced = Settings.Common.OverwriteExisting && !Settings.Common.SkipExisting &&
                          there.Kind == ekFile && !IsSource(there.Identity);
    if (there.Kind != ekMissing && !replaced) paths.Stamped = MakeUniqueFileName(paths.Stamped);
  }

  expansionLog.ReplayInto(Log);
  if (Lines->isEmpty()) {
    const QString copied = CopySkipped(photo, paths);
    Log.AddLine(photo + QStringLiteral(" skipped with missing data") + copied, true, true);
    return peStatusUpdate;
  }

  // The photo is passed over like one without the data, unmarked.
  if (!fits) {
    const QString copied = CopySkipped(photo, paths);
    Log.AddLine(photo + QStringLiteral(" skipped: the stamp does not fit inside the photo") + copied, true, true);
    return peStatusUpdate;
  }

  if (Job.DryRun) {
    // Everything after this point writes.
    Log.AddLine(photo + QStringLiteral(" would be stamped as ") + paths.Stamped, true, true);
    ++FResult.StampedCount;
    return peStatusUpdate;
  }

  if (Settings.Common.MarkStamped) Mark(photo);

  try {
    OutputImage->Assign(QImage());  // clears the last photo's metadata; the picture is the transcoder's
  } catch (const std::exception& e) {
    Failed(photo + QStringLiteral(" assigning bitmap failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }
  // What the picture was written as decides which colour profile goes along:
  // a gray photo stays gray, one component with the stamp in its luminance.
  OutputImage->CompressGrayscale =
      keptBlocks ? BlockEditor->SourceFrame().Color == ccGray : Transcoder->Options().Grayscale;

  CarryMetadata(photo);
  CarryColorProfile(photo, !keptBlocks && Transcoder->DecodedThroughProfile());

  KeepUnreadableXMP(*OutputImage);
  OutputImage->CompressionQuality = std::clamp(Settings.Output.Quality, 1, 100);
  QString saved;
  try {
    if (!encodeError.isEmpty()) throw EJPEGEncodeError(encodeError);
    // The metadata and the picture go out in one gathered write, synced
    // once, and the file is named only then.
    const QByteArrayView picture = keptBlocks ? BlockEditor->Output() : Transcoder->Output();
    saved = OutputImage->SaveWithPicture(paths.Stamped, picture, StampedFileOptions(status.Permissions));
  } catch (const std::exception& e) {
    CopySkipped(photo, paths);
    Failed(photo + QStringLiteral(" saving failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }
  if (saved.isEmpty()) {  // another run stamped it meanwhile
    Log.AddLine(photo + QStringLiteral(" already stamped in the destination"), true, true);
    ++FResult.KeptCount;
    return peStatusUpdate;
  }

  if (!reencoded.isEmpty()) Log.AddLine(photo + QStringLiteral(" re-encoded: ") + reencoded, true, true);
  Log.AddLine(photo + QStringLiteral(" successfully stamped"), false, true);
  ++FResult.StampedCount;
  return peStatusUpdate;
}

// Lossless mode: the photo's own blocks, with only the stamp's MCUs decoded,
// stamped and encoded again with the photo's own tables. False, with the
// reason for the log, when the photo has to be encoded whole instead.
bool TBatchRunner::StampKeepingBlocks(const TStampPlan& plan, QString& reencoded) {
  // The stamped file gets a JFIF header, which says YCbCr (or gray): blocks
  // coded as RGB would be read as YCbCr.
  try {
    if (ReadJPEGFrame(SourceImage->Data()).Color == ccRGB) {
      reencoded = QStringLiteral("RGB picture");
      return false;
    }
  } catch (const EJPEGError&) {
    // the editor says what is wrong with it
  }
  if (BlockEditor->Run(SourceImage->Data(), plan.Dest, SourceImage->Performance, Settings.Output.Optimize,
                       [&plan](QImage& region, QPoint origin) { plan.BlendInto(region, origin); }))
    return true;
  reencoded = BlockEditor->Refused() == brLargeRegion ? QStringLiteral("the stamp covers most of the picture")
                                                      : BlockEditor->Refusal();
  return false;
}

// The metadata the stamped photo carries over, each piece guarded by itself:
// the photo is written without a piece that cannot be carried.
void TBatchRunner::CarryMetadata(const QString& photo) {
  TJPEGImageEx& source = *SourceImage;
  TJPEGImageEx& output = *OutputImage;
  const bool keepMeta = Settings.Common.KeepMETA;
  if (!source.ExifData().Empty()) {
    try {
      output.SetExifData(source.ExifData());
      // EXIF alone: what the copy brings beyond the directories stays behind.
      if (!keepMeta) output.ExifData().SetThumbnail(nullptr);
    } catch (const std::exception&) {
      Failed(photo + QStringLiteral(" assigning EXIF data failed"));
    }
  }
  if (keepMeta) {
    if (!source.IPTCData().Empty()) {
      try {
        output.SetIPTCData(source.IPTCData());
      } catch (const std::exception&) {
        Failed(photo + QStringLiteral(" assigning IPTC data failed"));
      }
    }
    if (!source.XMPPacket().Empty()) {
      try {
        output.SetXMPPacket(source.XMPPacket());
      } catch (const std::exception&) {
        Failed(photo + QStringLiteral(" assigning XMP data failed"));
      }
    }
    if (source.ExifData().HasThumbnail() && !source.ExifData().Thumbnail().Empty()) {
      try {
        output.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
      } catch (const std::exception&) {
        Failed(photo + QStringLiteral(" assigning thumbnail failed"));
      }
    } else if (!source.ExifData().ThumbnailStrips().isEmpty()) {
      output.ExifData().SetThumbnailStrips(source.ExifData().ThumbnailStrips());
    }
  }
  // What else the photo's file holds, as far as the new picture leaves it
  // right (comments, other APPn segments, Photoshop resources, extended XMP,
  // the pictures of a multi-picture file); EXIF alone takes only its density.
  try {
    output.CarrySegmentsFrom(source, keepMeta);
  } catch (const std::exception&) {
    Failed(photo + QStringLiteral(" assigning other segments failed"));
  }
}

// The mark goes into the EXIF description, and through its setter into the
// XMP packet's copy. A description in any script is kept: text that is not
// ASCII is written as UTF-8.
void TBatchRunner::Mark(const QString& photo) {
  try {
    TExifData& exif = SourceImage->ExifData();
    exif.SetEnforceASCII(false);
    const QString description = DescriptionToMark(*SourceImage);
    const QString marked = MarkedDescription(description);
    if (marked != exif.ImageDescription()) exif.SetImageDescription(marked);
  } catch (const std::exception&) {
    Failed(photo + QStringLiteral(" description mark failed"));
  }
}

// The colour profile says how the written pixels are to be read, so it goes
// along only when it describes them: a colour profile with colour pixels, a
// gray one with gray pixels. Inks converted through their profile are sRGB
// now and say so; inks converted without one, like a profile of another
// space, are written untagged (read as sRGB).
void TBatchRunner::CarryColorProfile(const QString& photo, bool decodedThroughProfile) {
  const QByteArray source = SourceImage->ICCProfile();
  const TProfileSpace written = OutputImage->CompressGrayscale ? psGray : psRGB;
  QByteArray profile;
  if (decodedThroughProfile)
    profile = SRGBProfile();
  else if (!source.isEmpty() && ProfileColorSpace(source) == written)
    profile = source;
  if (profile.isEmpty()) return;
  try {
    OutputImage->SetICCProfile(profile);
  } catch (const std::exception&) {
    Failed(photo + QStringLiteral(" assigning ICC profile failed"));
  }
}

// Copies a photo that is not stamped when the settings ask for it. A dry run
// copies nothing and answers what its log line adds instead.
QString TBatchRunner::CopySkipped(const QString& photo, const TOutputPaths& paths) {
  if (!Settings.Common.CopySkipped) return QString();
  // A copy onto the photo itself would destroy it; the photo is already there.
  if (SameFile(photo, paths.Unstamped)) return QString();
  if (Job.DryRun) return QStringLiteral(", would be copied to ") + paths.Unstamped;
  TCountingSink counted(Log);
  CreateCopy(photo, paths.Unstamped, counted, [this](const TFileIdentity& id) { return IsSource(id); });
  if (counted.Count > 0) FPhotoFailed = true;
  return QString();
}

void TBatchRunner::StatusUpdate() {
  Status(1, CounterText(FResult.StampedCount + FResult.KeptCount, FResult.PhotoCount));
  SetProgressPosition(FPosition + 1);
  *Processing = *Processing && !(Cb.ProgressStop && Cb.ProgressStop());
  Pump();
}

void TBatchRunner::CleanUp() {
  Lines.reset();
  Renderer.reset();
  BlockEditor.reset();
  Transcoder.reset();
  OutputImage.reset();
  SourceImage.reset();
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
  if (Settings.Common.OpenFolder && QFileInfo(Job.Destination).isDir() && Cb.OpenFolder)
    Cb.OpenFolder(Job.Destination);
}

TBatchResult TBatchRunner::Run() {
  if (!Checks()) return FResult;
  SetControls(false);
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

}  // namespace

TBatchResult RunBatch(const TBatchJob& Job, TSettings& Settings, TLogBase& Log,
                      const TBatchCallbacks& Callbacks) {
  TBatchRunner runner(Job, Settings, Log, Callbacks);
  return runner.Run();
}

QString CounterText(int Stamped, int Count) {
  return QString::asprintf("%.*d / %.*d", 6, Stamped, 6, Count);
}

QString SummaryText(int Stamped, int Count, qint64 ElapsedMs) {
  if (Stamped == 0) return QStringLiteral("No photos stamped!");
  return QString::number(Stamped) + QStringLiteral(" of ") + QString::number(Count) +
         QStringLiteral(" photo") + (Stamped > 1 ? QStringLiteral("s") : QString()) +
         QStringLiteral(" stamped successfully in ") + ElapsedText(ElapsedMs) + QStringLiteral("!");
}

QString RunSummary(const TBatchResult& Result) {
  // Each visited photo counts once: a photo written with a failure is a
  // failure; one kept in the destination counts as stamped.
  const int failed = Result.FailedCount;
  const int skipped = Result.SkippedCount;
  const int stamped = Result.VisitedCount - skipped - failed;
  const QString time = ElapsedText(Result.ElapsedMs);
  const QString kept =
      Result.KeptCount > 0 ? QStringLiteral("%1 of them already in the destination, ").arg(Result.KeptCount) : QString();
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

QString MarkedDescription(const QString& Description) {
  const QString d = TrimBlanksAndControls(Description);
  if (d.isEmpty()) return kStampedMark;
  if (!d.contains(QStringLiteral(" ") + kStampedMark)) return d + QStringLiteral(" ") + kStampedMark;
  return Description;
}

TPhotoSearch RunPhotoSearch(const QString& Destination, const TSettings& Settings) {
  TPhotoSearch search;
  search.Recurse = Settings.Common.ScanSubfolders;
  for (const QString& folder : {Destination, Destination + Settings.Output.StampedDir,
                                Destination + Settings.Output.UnstampedDir}) {
    const TFileStatus status = FileStatus(folder);
    if (status.Kind == ekFolder) search.Excluded.append(status.Identity);
  }
  return search;
}

QList<TFoundPhoto> FindRunPhotos(const QString& Source, TPhotoSearch& Search) {
  QList<TFoundPhoto> found, jpeg;
  FindPhotos(Source + QStringLiteral("*.jpg"), found, Search);
  if (!Search.Stopped) FindPhotos(Source + QStringLiteral("*.jpeg"), jpeg, Search);
  return found + jpeg;
}

int CornerOfPosition(const QString& Position) { return int(StampCornerNames().indexOf(Position)); }

QString AutoSaveLogName(const QString& Destination, const QDateTime& Time) {
  return Destination + Time.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".txt");
}
