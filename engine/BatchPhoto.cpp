// BatchPhoto: the steps of one photo, each that can fail guarded by itself:
// its failure goes into the photo's journal and the photo goes on to its next
// step or ends. Anything else that throws is kept for the run to raise in the
// photo's turn.
#include "engine/BatchPhoto.h"

#include <QElapsedTimer>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/RunWording.h"
#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "metadata/ExportMetadata.h"
#include "metadata/XMPUtils.h"
#include "platform/ColorProfile.h"
#include "platform/JPEGImage.h"
#include "platform/Machine.h"
#include "platform/PictureResize.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"
#include "stamp/StampMark.h"

namespace {

// An allocation that failed: thrown as std::bad_alloc, or reported by the
// codec (libjpeg's own allocations, a strip's raster) in the common words.
bool ForWantOfMemory(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || std::strcmp(e.what(), kNoMemoryText) == 0;
}

// Why a step failed, for its line; a failure for want of memory is marked in
// the outcome, so that the run takes fewer photos at once.
QString ErrorText(const std::exception& e, TPhotoOutcome& o) {
  if (!ForWantOfMemory(e)) return QString::fromUtf8(e.what());
  o.NoMemory = true;
  return QString::fromLatin1(kNoMemoryText);
}

// Whether the file Name of the folder is a whole picture (not one cut short).
bool IsWholeIn(const TWriteFolder& folder, const QString& name) {
  QFile file;
  return folder.OpenForReading(file, name) && IsWholePicture(file, name);
}

// The photo's description that the mark is added to: the EXIF one, or the
// XMP one when the EXIF block has none, which the mark would otherwise wipe
// from the XMP packet that mirrors it.
QString DescriptionToMark(IPictureContainer& image) {
  const QString exif = image.ExifData().ImageDescription();
  return TrimBlanksAndControls(exif).isEmpty() ? XMPDescription(image.XMPPacket()) : exif;
}

// The quality a photo is written at: the one estimated from its own tables
// when the settings say "same as the source" (the fixed one where it has
// none), else the fixed one.
int OutputQuality(const TOutput& output, const IPictureCodec& codec, QByteArrayView source) {
  const int estimated = output.SameQuality ? codec.EstimateQuality(source) : 0;
  return std::clamp(estimated > 0 ? estimated : output.Quality, 1, 100);
}

// A photo whose XMP packet cannot be parsed is still stamped: its packet is
// carried over byte for byte instead of failing every step that looks into it
// (the description mark, the save).
void KeepUnreadableXMP(IPictureContainer& image) {
  image.XMPPacket().OnLoadError = [](TXMPPacket&, QIODevice&) {};
}

// A JPEG has no transparency: what shows through a photo's transparent parts
// is white, as most viewers show them.
void FlattenOnWhite(QImage& raster) {
  if (!raster.hasAlphaChannel()) {
    if (raster.format() != QImage::Format_RGB32) raster = raster.convertToFormat(QImage::Format_RGB32);
    return;
  }
  if (raster.format() != QImage::Format_ARGB32) raster = raster.convertToFormat(QImage::Format_ARGB32);
  const auto onWhite = [](int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; };
  for (int y = 0; y < raster.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < raster.width(); ++x) {
      const QRgb p = row[x];
      const int a = qAlpha(p);
      row[x] = qRgb(onWhite(qRed(p), a), onWhite(qGreen(p), a), onWhite(qBlue(p), a));
    }
  }
  raster.reinterpretAsFormat(QImage::Format_RGB32);
}

// The settings a worker's stamp is drawn with.
TSettingsValue StampSettingsOf(const TSettingsValue& settings) {
  return settings.Frame.Enabled ? FrameStampSettings(settings) : settings;
}

}  // namespace

void TPhotoOutcome::Ends(TPhotoKind kind, TPhotoReason reason, const QString& why) {
  if (Kind == pkFailed) return;  // a failure stands
  Kind = kind;
  Reason = reason;
  SystemReason = why;
}

void TPhotoOutcome::Fail(const QString& photo, const TPhotoLine& line) {
  AddLine(PhotoLogLine(photo, line), true, true, true);
  Ends(pkFailed, line.Reason, line.Why);
}

void TPhotoOutcome::FailNote(const QString& text) {
  AddLine(text, true, true, true);
  Ends(pkFailed, prMetadata);
}

void TPhotoOutcome::Skip(const QString& photo, const TPhotoLine& line) {
  AddLine(PhotoLogLine(photo, line));
  Ends(pkSkipped, line.Reason);
}

void TPhotoOutcome::AddLine(const QString& text, bool force, bool stamp, bool failure) {
  TJournalEntry entry;
  entry.Text = text;
  entry.Force = force;
  entry.Stamp = stamp;
  entry.Failure = failure;
  Journal.push_back(std::move(entry));
}

TPhotoOutcome KeptOutcome(const QString& line) {
  TPhotoOutcome o;
  o.AddLine(line);
  o.Ends(pkKept, prInDestination);
  o.End = peStatusUpdate;
  return o;
}

// The rules for a stamped file's name: a free name is taken as it is free;
// a taken one is replaced only with replacing chosen and when it is a regular
// file that is none of the run's photos; otherwise the next free name, unless
// the photo is to be skipped when already stamped in the destination. With
// the skip, a damaged file (one cut short) is not stamped work: a regular
// file that is none of the run's photos is replaced, anything else keeps
// its name and the photo takes the next free one. Every look is made in the
// folder held open, never through a path.
TSafeFileOptions TRunContext::StampedFileOptions(int permissions,
                                                 const std::shared_ptr<const TWriteFolder>& folder) const {
  TSafeFileOptions options;
  // An open question keeps both, as numbering does.
  const TExistingKind existing = Existing.Kind();
  const bool skip = existing == exSkip;
  options.Folder = folder;
  options.Replace = existing == exReplace ? rrRegularFile : rrNever;
  options.NextName = [this, skip, folder](const QString& taken) {
    if (skip) {
      const TFileStatus there = folder->Status(ExtractFileName(taken));
      if (there.Kind == ekFile && !IsSource(there.Identity) && IsWholeIn(*folder, ExtractFileName(taken)))
        return QString();
    }
    return MakeUniqueFileName(taken, [&folder](const QString& candidate) {
      return folder->Status(ExtractFileName(candidate)).Kind != ekMissing;
    });
  };
  if (skip) options.Mend = [folder](const QString& taken) { return !IsWholeIn(*folder, ExtractFileName(taken)); };
  options.Protected = [this](const TFileIdentity& id) { return IsSource(id); };
  // No more readable than the photo.
  options.Permissions = permissions;
  return options;
}

TCopyRules TRunContext::CopyRules(const std::shared_ptr<const TWriteFolder>& folder) const {
  TCopyRules rules;
  rules.Folder = folder;
  rules.Replace = Existing.Kind() == exReplace;
  rules.Protected = [this](const TFileIdentity& id) { return IsSource(id); };
  return rules;
}

TOutputFolders::TOutputFolders(const QString& destination, QSet<TFileIdentity> sourceFolders)
    : FDestination(destination), FSourceFolders(std::move(sourceFolders)) {}

std::shared_ptr<TWriteFolder> TOutputFolders::Folder(const QString& folderText, QString* error) {
  std::shared_ptr<TWriteFolder> root;
  {
    const std::lock_guard<std::mutex> lock(FLock);
    if (!FRoot) {
      QString why;
      FRoot = TWriteFolder::Open(FDestination, true, &why);
      if (!FRoot) {
        if (error) *error = FolderNotCreatedText(FDestination, why);
        return nullptr;
      }
    }
    root = FRoot;
  }
  return OpenOutputFolder(
      root, FDestination, folderText, true, [this](const TFileIdentity& id) { return FSourceFolders.contains(id); },
      error);
}

QString TRunContext::ConvertedName(const QString& photo, const TFileIdentity& photoId, const QString& stamped) const {
  const TFileStatus beside = FileStatus(ExtractFolder(photo) + ExtractFileName(stamped));
  if (beside.Kind != ekFile || !IsSource(beside.Identity) || beside.Identity == photoId) return stamped;
  return stamped.left(stamped.size() - 4) + QStringLiteral(" (2).jpg");
}

// Before the folders are open, what the destination holds is only looked at.
bool TRunContext::IsFinished(const QString& stamped) const {
  const TFileStatus there = FileStatus(stamped, false);
  return there.Kind == ekFile && !IsSource(there.Identity) && IsWholePictureFile(stamped);
}

bool TRunContext::IsToMend(const QString& stamped) const {
  const TFileStatus there = FileStatus(stamped, false);
  return there.Kind == ekFile && !IsSource(there.Identity) && !IsWholePictureFile(stamped);
}

bool TRunContext::IsOutputThere(const QString& stamped) const {
  const TFileStatus there = FileStatus(stamped, false);
  return there.Kind == ekFile && !IsSource(there.Identity);
}

TDestinationFacts TRunContext::LookAt(const QString& stamped) const {
  TDestinationFacts facts;
  facts.Looked = true;
  facts.Wanted = stamped;
  const TFileStatus there = FileStatus(stamped, false);
  facts.Taken = there.Kind != ekMissing;
  facts.Replaceable = there.Kind == ekFile && !IsSource(there.Identity);
  facts.Damaged = facts.Replaceable && Existing.Kind() == exSkip && IsToMend(stamped);
  if (facts.Taken) facts.NextFree = MakeUniqueFileName(stamped);
  return facts;
}

QString TRunContext::AlreadyInDestination(const QString& photo, const QString& stamped) const {
  if (Existing.Kind() != exSkip || !IsFinished(stamped)) return QString();
  return PhotoLogLine(photo, PhotoLine(prInDestination));
}

TPhotoWorker::TPhotoWorker(const TRunContext& run)
    : Run(run),
      FStampSettings(StampSettingsOf(run.Settings)),
      FRenderer(std::make_unique<TStampRenderer>()),
      // In a frame the stamp lies in the strip's middle, on the chosen side.
      FLayer(MakeStampLayer(*FRenderer, FStampSettings,
                            {run.Job.StampText, Framed() ? FrameStampCorner(run.Job.Corner) : run.Job.Corner,
                             Framed() ? QPoint() : run.Offset, run.ValueOptions, run.Logo})),
      FCarry(FLayer->Fresh()) {
  UseFormat(PictureFormats().front());
}

TPhotoWorker::~TPhotoWorker() = default;

// Lossless mode, where the photo's format can edit its picture in place and
// writes it in its own format.
bool TPhotoWorker::InPlace() const {
  return Run.Settings.Output.Lossless && (FFormat->Writes & pwInPlace) && !Converts() && !Framed() && !Resizes();
}

// The picture's size as stored once resized: the resize applies to the
// picture as shown, turned by its orientation.
QSize TPhotoWorker::OutputPictureSize() const {
  return Run.Settings.Output.Resize.StoredSizeFor(SourceImage->PictureSize(),
                                                  int(SourceImage->ExifData().Orientation()));
}

// The objects for photos of the format, kept while the photos keep to it:
// the output's are of the output format, the photo's own unless the settings
// ask for JPEG (JPEG photos are JPEG either way).
void TPhotoWorker::UseFormat(const TPictureFormat& format) {
  if (FFormat == &format) return;
  const bool asJPEG = Run.Settings.Output.OutputFormat.IsJPEG() && &format != &JPEGPictureFormat();
  const TPictureFormat& output = asJPEG ? JPEGPictureFormat() : format;
  SourceImage = format.MakeContainer();
  OutputImage = output.MakeContainer();
  FCodec = format.MakeCodec();
  FOutputCodec = asJPEG ? output.MakeCodec() : nullptr;
  FFormat = &format;
}

// Whether the photo's stamped file is a JPEG written from another format: it
// is named by its content, which the loading reads again.
bool TPhotoWorker::WrittenAsJPEG(const QString& photo) const {
  if (!Run.Settings.Output.OutputFormat.IsJPEG()) return false;
  const TFileKind kind = ClassifyFile(photo);
  return kind.Format && kind.Format != &JPEGPictureFormat();
}

// What the pass takes beyond its strips: a photo written in another format is
// held whole, and its JPEG besides.
qint64 TPhotoWorker::PassMemory(const TPhotoDecision& decision) const {
  const bool optimize = Run.Settings.Output.Optimize;
  const qint64 own = FCodec->MemoryBeyondStrips(SourceImage->Bytes(), decision.Stamps(), InPlace(), optimize);
  if (Resizes() && decision.Stamps()) {
    // The photo decoded whole (a JPEG at its reduced scale), the resized
    // picture, and a framed one around that.
    const QSize size = SourceImage->PictureSize(), resized = OutputPictureSize();
    const int eighths =
        FFormat == &JPEGPictureFormat() ? TJPEGImage::EighthsCovering(size.width(), size.height(), resized) : 8;
    const qint64 decoded = ((qint64(size.width()) * eighths + 7) / 8) * ((qint64(size.height()) * eighths + 7) / 8);
    const QSize framed = Framed() ? FrameLayout().Framed : QSize();
    return own + (decoded + qint64(resized.width()) * resized.height() + qint64(framed.width()) * framed.height()) * 4;
  }
  if (Framed() && decision.Stamps()) {
    // The photo decoded whole, and the framed picture beside it.
    const QSize size = SourceImage->PictureSize();
    const QSize framed = FrameLayout().Framed;
    return own + (qint64(size.width()) * size.height() + qint64(framed.width()) * framed.height()) * 4;
  }
  if (!Converts() || !decision.Stamps()) return own;
  const QSize size = SourceImage->PictureSize();
  return own + qint64(size.width()) * size.height() * 4;
}

TPhotoOutcome TPhotoWorker::Work(int index, const TFoundPhoto& found, const std::function<void()>& begun) {
  const QString& photo = found.Path;
  TPhotoOutcome o;
  const TStampCarry carry = FCarry;
  FStep = "loading";
  QElapsedTimer clock;
  clock.start();
  try {
    Stamp(o, index, found, begun);
  } catch (const std::bad_alloc&) {
    // Memory ran out where no step guards: this photo fails, the run goes on.
    FCarry = carry;  // as if this photo had never been drawn
    o.Carry = TCarryRecord();
    o.Output.reset();
    o.Written.clear();
    o.NoMemory = true;
    TPhotoLine line = PhotoLine(prNoMemory, QLatin1String(kNoMemoryText));
    line.Step = QLatin1String(FStep);
    o.Fail(photo, line);
  } catch (...) {
    o.Error = std::current_exception();
  }
  // The output holds on to the photo's file for the segments it carries: let
  // it go before the next photo is read beside it.
  try {
    OutputImage->Clear();
  } catch (...) {
    if (!o.Error) o.Error = std::current_exception();
  }
  // The files wait for their names on whatever thread the run names them.
  for (TJournalEntry& e : o.Journal)
    if (e.Copy) e.Copy->moveToThread(nullptr);
  if (o.Output) o.Output->moveToThread(nullptr);
  o.WorkMs = clock.elapsed();
  return o;
}

// One photo, from its checks to its stamped file (or the line that says why
// not): its decision first, then the steps that carry it out. A dry run is
// the decision without the execution.
void TPhotoWorker::Stamp(TPhotoOutcome& o, int index, const TFoundPhoto& found, const std::function<void()>& begun) {
  const QString& photo = found.Path;
  if (!found.Unsupported.isEmpty()) {
    SkipUnsupported(o, photo, found.Unsupported);
    return;
  }
  TFileStatus status;
  if (!Reach(o, found, status)) return;
  o.Begun = true;
  if (begun) begun();
  if (!Load(o, photo)) return;
  const TPhotoDecision decision = Decide(o, index, photo);
  if (Run.Job.DryRun)
    Tell(o, photo, decision);
  else
    Execute(o, photo, decision, status.Permissions);
}

// The decision carried out: the pass through the picture, then the lines it
// gives and the save. The log reads as if the photo had been decoded before
// anything else was done with it: a picture that fails to decode logs that
// alone, and the lines the planning logged come after the decode.
void TPhotoWorker::Execute(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision, int permissions) {
  if (decision.Skip == srAlreadyStamped) {
    Tell(o, photo, decision);  // nothing is decoded
    return;
  }
  TPicturePass pass;
  // The previews are made again from a small copy of the stamped picture.
  Reduced.Clear();
  // Beside other workers, a picture that is held whole waits for its share.
  const TMemoryShare memory(Run.Memory, PassMemory(decision));
  if (!PassPicture(o, photo, decision, pass)) return;
  Tell(o, photo, decision);
  if (decision.Stamps()) Save(o, photo, pass, permissions);
}

// The lines the decision gives: the mark, the planning's own lines, a skip
// with its copy; in a dry run, the name the stamped file would get now.
void TPhotoWorker::Tell(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision) {
  if (decision.Skip == srAlreadyStamped) {
    const QString copied = CopySkipped(o, photo);
    o.Skip(photo, PhotoLine(prMarked, QString(), copied));
    return;
  }
  for (const TLoggedLine& line : decision.Stamp.Log) o.AddLine(line.Text, line.Force, line.Stamp, false);
  if (!decision.Stamps()) {
    SkipUnstamped(o, photo, decision.Skip);
  } else if (Run.Job.DryRun) {
    TPhotoLine line = PhotoLine(prNone, QString(), decision.Mending ? MendedText() : QString());
    line.Path = decision.OutputName;
    line.DryRun = true;
    o.AddLine(PhotoLogLine(photo, line));
    o.Ends(pkStamped);
    o.Written = decision.OutputName;
    o.End = peStatusUpdate;
  }
}

// The checks before the photo is read: it is a file, its stamped file is not
// finished work in the destination already, the folder for it can be made.
bool TPhotoWorker::Reach(TPhotoOutcome& o, const TFoundPhoto& found, TFileStatus& status) {
  const QString& photo = found.Path;
  // What cannot be read under its path, or is gone since the search, still
  // gets its line.
  if (!found.Problem.isEmpty()) {
    o.Fail(photo, PhotoLine(prLoading, found.Problem));
    return false;
  }
  status = FileStatus(photo);
  if (status.Kind != ekFile) {
    const QString why = status.Kind == ekMissing ? status.Error : NotAFileText(status.Kind);
    o.Fail(photo, PhotoLine(prLoading, why));
    return false;
  }
  const bool asJPEG = WrittenAsJPEG(photo);
  o.Paths = found.Relative.isEmpty()
                ? OutputPaths(photo, Run.Job.Source, Run.Job.Destination, Run.Settings.Output, asJPEG)
                : RelativeOutputPaths(found.Relative, Run.Job.Destination, Run.Settings.Output, asJPEG);
  if (asJPEG) o.Paths.Stamped = Run.ConvertedName(photo, status.Identity, o.Paths.Stamped);
  if (Run.Existing.Open() && Run.IsOutputThere(o.Paths.Stamped)) {
    o.Unanswered = true;
    return false;
  }
  const QString kept = Run.AlreadyInDestination(photo, o.Paths.Stamped);
  if (!kept.isEmpty()) {
    o = KeptOutcome(kept);
    return false;
  }
  if (Run.Content && IsDoneByContent(o, photo)) return false;
  o.NotInDestination = true;
  if (Run.Job.DryRun) return true;
  QString why;
  o.OutputFolder = Run.Folders->Folder(o.Paths.StampedFolder, &why);
  if (!o.OutputFolder) {
    o.Fail(photo, PhotoLine(prSaving, why));
    return false;
  }
  return true;
}

// An output made from these bytes with these settings is there, under any name.
bool TPhotoWorker::IsDoneByContent(TPhotoOutcome& o, const QString& photo) const {
  o.Digests = TContentDigests{SourceDigestOf(photo), Run.SettingsDigest};
  if (!o.Digests.Valid() || Run.Content->Find(o.Digests).isEmpty()) return false;
  o = KeptOutcome(PhotoLogLine(photo, PhotoLine(prInDestination)));
  return true;
}

bool TPhotoWorker::Load(TPhotoOutcome& o, const QString& photo) {
  try {
    // The file is opened once: its first bytes pick its format's objects,
    // which read it from there. One that cannot be opened says why on loading.
    QFile file;
    const bool opened = OpenForReading(file, photo);
    const TFileKind kind = opened ? ClassifyFile(file, photo) : TFileKind();
    // A picture the program cannot stamp under a photo's name (a GIF named .jpg).
    if (!kind.Unsupported.isEmpty()) {
      SkipUnsupported(o, photo, kind.Unsupported);
      return false;
    }
    UseFormat(kind.Format ? *kind.Format : PictureFormatNamed(photo));
    KeepUnreadableXMP(*SourceImage);
    if (opened)
      SourceImage->LoadFromOpenFile(file);
    else
      SourceImage->LoadFromFile(photo);
    return true;
  } catch (const std::exception& e) {
    const QString copied = CopySkipped(o, photo);
    const QString why = ErrorText(e, o);
    o.Fail(photo, PhotoLine(prLoading, why, copied));
    return false;
  }
}

// The photo's facts as far as they are known before its picture is decoded,
// and what the decision makes of them; the plan's carry-out is what this
// worker's next photo is planned from.
TPhotoDecision TPhotoWorker::Decide(TPhotoOutcome& o, int index, const QString& photo) {
  const TSettingsValue& settings = Run.Settings;
  TPhotoFacts facts;
  facts.Picture = PictureFacts(index, photo);
  // Looked for only where it counts: reading it parses the XMP packet.
  facts.Marked = !settings.Common.ForceStamp && CarriesMark(*SourceImage);
  // The plan is the first step of the pass through the picture: a failure for
  // want of memory from here on is logged as the decode's.
  if (!facts.Marked) FStep = "decompression";
  facts.Destination.Wanted = o.Paths.Stamped;
  if (Run.Job.DryRun) facts.Destination = Run.LookAt(o.Paths.Stamped);
  TPhotoDecision decision = DecidePhoto(facts, settings, *FLayer, FCarry, !Run.Job.DryRun);
  o.Paths.Stamped = decision.OutputName.isEmpty() ? o.Paths.Stamped : decision.OutputName;
  if (decision.Stamps()) o.StampRect = decision.Stamp.Plan.Dest;
  if (decision.Stamp.Carry.Read) {
    o.Carry = decision.Stamp.Carry;
    FCarry = o.Carry.Out;
  }
  return decision;
}

TPictureFacts TPhotoWorker::PictureFacts(int index, const QString& photo) const {
  TPictureFacts facts;
  facts.Path = photo;
  facts.Counter = index + 1;         // "%counter%": the photo's place in the list, skipped ones counted
  facts.Size = OutputPictureSize();  // the stamp is drawn on the resized picture
  facts.Orientation = int(SourceImage->ExifData().Orientation());
  facts.Exif = &SourceImage->ExifData();
  if (Framed()) {
    // The stamp is laid out in the strip; its values still speak of the photo.
    facts.ValuesSize = facts.Size;
    facts.ValuesOrientation = facts.Orientation;
    facts.Size = FrameLayout().TextBox.size();
  }
  return facts;
}

TFrameLayout TPhotoWorker::FrameLayout() const {
  return FrameLayoutFor(Run.Settings.Frame, OutputPictureSize(), int(SourceImage->ExifData().Orientation()));
}

// The picture decoded, stamped and encoded in one pass, strip by strip (or
// in lossless mode its own blocks kept); one that is not stamped is decoded
// only, to tell a damaged picture. A picture that fails to decode leaves the
// run as if it had never been planned.
bool TPhotoWorker::PassPicture(TPhotoOutcome& o, const QString& photo, const TPhotoDecision& decision,
                               TPicturePass& pass) {
  const TOutput& output = Run.Settings.Output;
  // Drawn in the photo's own colours: the chosen sRGB colour as its profile reads it.
  const TStampPlan plan = decision.Stamp.Plan.InProfile(SourceImage->ICCProfile());
  try {
    if (!decision.Stamps()) {
      FCodec->Check(SourceImage->Bytes());  // copied, not stamped
    } else {
      // A resized picture's previews are made again whatever the settings:
      // the camera's would no longer match it.
      const QSize previews = output.KeepPreviews && !Resizes() ? QSize() : PreviewsWanted();
      // Only a JPEG keeps its own blocks: any other photo is encoded whole, and says so.
      if (output.Lossless && Framed())
        o.Reencoded = FrameReencodesText();
      else if (output.Lossless && !(FFormat->Writes & pwInPlace))
        o.Reencoded = LosslessIsForJPEGText();
      if (InPlace() && StampKeepingBlocks(plan, previews, o.Reencoded, o.Refitted)) {
        pass.KeptBlocks = true;
        ReduceKeptBlocks(previews);
      } else {
        Encode(plan, previews, pass);
      }
    }
  } catch (const EPictureEncodeError& e) {
    pass.EncodeError = ErrorText(e, o);  // the save's failure, reported in its place
  } catch (const std::exception& e) {
    FCarry = decision.Stamp.Carry.In;  // as if this photo had never been drawn
    o.Carry = TCarryRecord();
    const QString copied = CopySkipped(o, photo);
    const QString why = ErrorText(e, o);
    o.Fail(photo, PhotoLine(prDecoding, why, copied));
    return false;
  }
  return true;
}

void TPhotoWorker::Encode(const TStampPlan& plan, QSize previews, TPicturePass& pass) {
  const int quality = OutputQuality(Run.Settings.Output, *FCodec, SourceImage->Bytes());
  if (Resizes()) pass.Resized = Framed() ? FrameLayout().Framed : OutputPictureSize();
  if (Framed()) {
    EncodeFramed(plan, previews, quality);
    return;
  }
  if (Resizes()) {
    EncodeResized(plan, previews, quality);
    return;
  }
  if (Converts()) {
    EncodeConverted(plan, previews, quality);
    return;
  }
  const QSize stored = SourceImage->PictureSize();
  Reduced.Start(stored.width(), stored.height(), previews);
  FCodec->Transcode(SourceImage->Bytes(), quality, Run.Settings.Output.Optimize, [&](QImage& strip, int firstRow) {
    plan.BlendInto(strip, QPoint(0, firstRow));
    Reduced.Add(strip, firstRow);
  });
}

// The picture decoded whole as stored, resized where the settings ask: a
// JPEG at the smallest of libjpeg's reduced sizes (eighths) that still
// leaves it at least the new size, then filtered down the rest of the way.
void TPhotoWorker::DecodeWhole(QImage& raster) const {
  if (!Resizes()) {
    FCodec->Decode(SourceImage->Bytes(), raster);
    return;
  }
  const QSize size = OutputPictureSize();
  FCodec->DecodeCovering(SourceImage->Bytes(), size, raster);
  if (raster.size() != size) raster = ResizedPicture(raster, size);
}

// A resized photo: decoded whole at its new size, stamped, and encoded by
// the output's codec.
void TPhotoWorker::EncodeResized(const TStampPlan& plan, QSize previews, int quality) {
  QImage raster;
  DecodeWhole(raster);
  plan.BlendInto(raster, QPoint(0, 0));
  if (Converts() || FFormat == &JPEGPictureFormat()) FlattenOnWhite(raster);  // JPEG has no alpha
  Reduced.Start(raster.width(), raster.height(), previews);
  Reduced.Add(raster, 0);
  OutputCodec().Encode(raster, quality, Run.Settings.Output.Optimize);
}

// A photo written in the output's format in place of its own: decoded whole
// by its own codec, stamped, and encoded by the output's.
void TPhotoWorker::EncodeConverted(const TStampPlan& plan, QSize previews, int quality) {
  QImage raster;
  FCodec->Decode(SourceImage->Bytes(), raster);
  plan.BlendInto(raster, QPoint(0, 0));
  FlattenOnWhite(raster);
  Reduced.Start(raster.width(), raster.height(), previews);
  Reduced.Add(raster, 0);
  FOutputCodec->Encode(raster, quality, Run.Settings.Output.Optimize);
}

// A framed photo: decoded whole by its own codec, copied whole into the
// larger picture, the stamp drawn in the strip, and encoded by the output's
// codec; its previews are made from the framed picture.
void TPhotoWorker::EncodeFramed(const TStampPlan& plan, QSize previews, int quality) {
  const TFrameLayout layout = FrameLayout();
  QImage raster;
  DecodeWhole(raster);
  QImage framed = FramedPicture(raster, layout, FrameColorIn(Run.Settings.Frame, SourceImage->ICCProfile()));
  raster = QImage();
  plan.BlendInto(framed, -layout.TextBox.topLeft());
  if (Converts() || FFormat == &JPEGPictureFormat()) FlattenOnWhite(framed);  // JPEG has no alpha
  Reduced.Start(framed.width(), framed.height(), previews);
  Reduced.Add(framed, 0);
  OutputCodec().Encode(framed, quality, Run.Settings.Output.Optimize);
}

// A photo the stamp passes over, like one without the data: unmarked, copied
// where the settings ask.
void TPhotoWorker::SkipUnstamped(TPhotoOutcome& o, const QString& photo, TSkipReason reason) {
  const QString copied = CopySkipped(o, photo);
  o.Skip(photo, PhotoLine(reason == srMissingData ? prMissingData : prDoesNotFit, QString(), copied));
  o.End = peStatusUpdate;
}

// A picture the program knows but cannot stamp: its line says why. It is not
// copied to the unstamped folder, which holds the photos left unstamped.
void TPhotoWorker::SkipUnsupported(TPhotoOutcome& o, const QString& photo, const QString& why) {
  o.Skip(photo, PhotoLine(prUnsupported, why));
  o.End = peStatusUpdate;
}

// The stamped photo written: the mark, the metadata and colour profile
// carried over, the previews made again, the picture the pass encoded.
void TPhotoWorker::Save(TPhotoOutcome& o, const QString& photo, const TPicturePass& pass, int permissions) {
  const TSettingsValue& settings = Run.Settings;
  FStep = "saving";
  // The XMP mark goes into the output's packet once it is carried over; a
  // photo whose packet cannot be read (and is carried byte for byte) is
  // marked in its description, where the next run still finds it.
  const bool keepsXMP = settings.Common.KeepMETA && !SourceImage->XMPPacket().Empty();
  const bool markInXMP = settings.Common.MarkStamped && settings.Common.MarkIn.Kind() == mlXMP &&
                         (!keepsXMP || TakesXMPMark(SourceImage->XMPPacket()));
  if (settings.Common.MarkStamped && !markInXMP) Mark(o, photo);

  try {
    OutputImage->Clear();  // clears the last photo's metadata; the picture is the codec's
  } catch (const std::exception& e) {
    const QString why = ErrorText(e, o);
    o.Fail(photo, PhotoLine(prAssigning, why));
    return;
  }
  // What the picture was written as decides which colour profile goes along:
  // a gray photo stays gray, one component with the stamp in its luminance.
  OutputImage->SetGrayscale(OutputCodec().OutputGrayscale());

  CarryMetadata(o, photo);
  if (markInXMP) MarkInXMP(o, photo);
  if (o.Digests.Valid()) WriteDigests(o);
  CarryColorProfile(o, photo, FCodec->DecodedThroughProfile());
  KeepUnreadableXMP(*OutputImage);
  Export(o, photo, pass);
  OfferPreviews();
  OutputImage->SetQuality(OutputQuality(settings.Output, *FCodec, SourceImage->Bytes()));
  try {
    if (!pass.EncodeError.isEmpty()) throw EPictureEncodeError(pass.EncodeError.toStdString());
    // The metadata and the picture go out in one gathered write, synced
    // once; the run names the file in the photo's turn.
    o.Output = OutputImage->WriteWithPicture(o.Paths.Stamped, OutputCodec(),
                                             Run.StampedFileOptions(permissions, o.OutputFolder));
  } catch (const std::exception& e) {
    const QString copied = CopySkipped(o, photo);
    const QString why = ErrorText(e, o);
    o.Fail(photo, PhotoLine(prSaving, why, copied));
    return;
  }
  // The photo is stamped without its thumbnail only where it could not go
  // along, and the log says so.
  if (const QString& why = OutputImage->ExifData().ThumbnailLeftOut(); !why.isEmpty())
    o.AddLine(ThumbnailLeftOutLine(photo, why));
  if (const QString what = SourceImage->NotCarried(); !what.isEmpty()) o.AddLine(NotCarriedLine(photo, what));
  o.End = peStatusUpdate;
}

// Export for the web: the sizes the metadata tells follow a resized
// picture; the location goes where the settings ask.
void TPhotoWorker::Export(TPhotoOutcome& o, const QString& photo, const TPicturePass& pass) {
  try {
    if (!pass.Resized.isEmpty()) FollowPictureSize(OutputImage->ExifData(), OutputImage->XMPPacket(), pass.Resized);
    if (Run.Settings.Output.StripGPS && !RemoveLocation(OutputImage->ExifData(), OutputImage->XMPPacket()))
      o.AddLine(LocationXMPLeftOutLine(photo));
  } catch (const std::exception&) {
    o.FailNote(MetadataFailedLine(photo, mpExif));
  }
}

// The previews the output holds are made from the small copy of the stamped
// picture, where one was made.
void TPhotoWorker::OfferPreviews() {
  OutputImage->SetPreviewPicture(Reduced.Active() ? std::function<QImage()>([this] { return Reduced.Result(); })
                                                  : nullptr);
}

// Lossless mode: the photo's own blocks, with only the stamp's MCUs decoded,
// stamped and encoded again with the photo's own tables. False, with the
// reason for the log, when the photo has to be encoded whole instead; true,
// with why the Huffman tables could not all be kept where they could not.
bool TPhotoWorker::StampKeepingBlocks(const TStampPlan& plan, QSize previews, QString& reencoded, QString& refitted) {
  FCodec->WantOutputCovering(previews);
  return FCodec->EditInPlace(
      SourceImage->Bytes(), plan.Dest, Run.Settings.Output.Optimize,
      [&plan](QImage& region, QPoint origin) { plan.BlendInto(region, origin); }, reencoded, refitted);
}

// The size a small copy of the stamped picture must cover for the previews
// the photo's file holds; empty when it holds none (or they cannot be read).
QSize TPhotoWorker::PreviewsWanted() const {
  const bool withExif = Run.Settings.Common.KeepMETA;
  QSize wanted = SourceImage->PreviewsWanted(withExif);
  // Written as JPEG, the photo's EXIF thumbnail goes along in the JPEG's EXIF
  // block, where it is made again like a JPEG's.
  TExifData& exif = SourceImage->ExifData();
  if (Converts() && withExif && exif.HasThumbnail() && !exif.Thumbnail().Empty()) {
    const QSize thumbnail(exif.Thumbnail().Width(), exif.Thumbnail().Height());
    if (!thumbnail.isEmpty()) wanted = wanted.isEmpty() ? thumbnail : wanted.expandedTo(thumbnail);
  }
  return wanted;
}

// Lossless mode: the small copy from the output's blocks, decoded at the
// smallest of libjpeg's scales that still covers the previews.
void TPhotoWorker::ReduceKeptBlocks(QSize wanted) {
  if (wanted.isEmpty()) return;
  QImage small;
  if (!FCodec->DecodeOutputCovering(wanted, small)) return;  // the previews stay as they were
  Reduced.Start(small.width(), small.height(), wanted);
  Reduced.Add(small.convertToFormat(QImage::Format_RGB32), 0);
}

// The metadata the stamped photo carries over, each piece guarded by itself:
// the photo is written without a piece that cannot be carried.
void TPhotoWorker::CarryMetadata(TPhotoOutcome& o, const QString& photo) {
  IPictureContainer& source = *SourceImage;
  IPictureContainer& output = *OutputImage;
  const bool keepMeta = Run.Settings.Common.KeepMETA;
  if (!source.ExifData().Empty()) {
    try {
      output.SetExifData(source.ExifData());
      // EXIF alone: what the copy brings beyond the directories stays behind.
      if (!keepMeta) output.ExifData().SetThumbnail(nullptr);
    } catch (const std::exception&) {
      o.FailNote(MetadataFailedLine(photo, mpExif));
    }
  }
  if (keepMeta) {
    if (!source.IPTCData().Empty()) {
      try {
        output.SetIPTCData(source.IPTCData());
      } catch (const std::exception&) {
        o.FailNote(MetadataFailedLine(photo, mpIptc));
      }
    }
    if (!source.XMPPacket().Empty()) {
      try {
        output.SetXMPPacket(source.XMPPacket());
      } catch (const std::exception&) {
        o.FailNote(MetadataFailedLine(photo, mpXmp));
      }
    }
    if (source.ExifData().HasThumbnail() && !source.ExifData().Thumbnail().Empty()) {
      try {
        output.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
      } catch (const std::exception&) {
        o.FailNote(MetadataFailedLine(photo, mpThumbnail));
      }
    } else if (!source.ExifData().ThumbnailStrips().isEmpty()) {
      output.ExifData().SetThumbnailStrips(source.ExifData().ThumbnailStrips());
    } else if (source.ExifData().ThumbnailUnreadable()) {
      o.AddLine(ThumbnailUnreadableLine(photo));
    }
  }
  // What else the photo's file holds, as far as the new picture leaves it
  // right (comments, other APPn segments, Photoshop resources, extended XMP,
  // the pictures of a multi-picture file); EXIF alone takes only its density.
  try {
    output.CarryFrom(source, keepMeta);
  } catch (const std::exception&) {
    o.FailNote(MetadataFailedLine(photo, mpSegments));
  }
}

// A packet that cannot be read is kept as it was, without the digests: the
// photo is then stamped again by a later run rather than losing its XMP.
void TPhotoWorker::WriteDigests(const TPhotoOutcome& o) {
  TXMPPacket& packet = OutputImage->XMPPacket();
  auto kept = std::move(packet.OnLoadError);
  packet.OnLoadError = nullptr;  // raise, rather than drop the unreadable bytes
  try {
    WriteContentDigests(packet, o.Digests);
  } catch (const std::exception&) {
  }
  packet.OnLoadError = std::move(kept);
}

// The mark goes into the EXIF description, and through its setter into the
// XMP packet's copy. A description in any script is kept: text that is not
// ASCII is written as UTF-8.
void TPhotoWorker::Mark(TPhotoOutcome& o, const QString& photo) {
  try {
    TExifData& exif = SourceImage->ExifData();
    exif.SetEnforceASCII(false);
    const QString description = DescriptionToMark(*SourceImage);
    const QString marked = MarkedDescription(description);
    if (marked != exif.ImageDescription()) exif.SetImageDescription(marked);
  } catch (const std::exception&) {
    o.FailNote(MetadataFailedLine(photo, mpMark));
  }
}

// The mark as corvalen:Stamped in the output's XMP packet (made where the
// photo has none); the description is left as it is.
void TPhotoWorker::MarkInXMP(TPhotoOutcome& o, const QString& photo) {
  try {
    AddXMPMark(OutputImage->XMPPacket());
  } catch (const std::exception&) {
    o.FailNote(MetadataFailedLine(photo, mpMark));
  }
}

// The colour profile says how the written pixels are to be read, so it goes
// along only when it describes them: a colour profile with colour pixels, a
// gray one with gray pixels. Inks converted through their profile are sRGB
// now and say so; inks converted without one, like a profile of another
// space, are written untagged (read as sRGB).
void TPhotoWorker::CarryColorProfile(TPhotoOutcome& o, const QString& photo, bool decodedThroughProfile) {
  const QByteArray source = SourceImage->ICCProfile();
  const TProfileSpace written = OutputImage->Grayscale() ? psGray : psRGB;
  QByteArray profile;
  if (decodedThroughProfile)
    profile = SRGBProfile();
  else if (!source.isEmpty() && ProfileColorSpace(source) == written)
    profile = source;
  if (profile.isEmpty()) return;
  try {
    OutputImage->SetICCProfile(profile);
  } catch (const std::exception&) {
    o.FailNote(MetadataFailedLine(photo, mpColorProfile));
  }
}

// Copies a photo that is not stamped when the settings ask for it: written
// and synced here, named in the photo's turn (after this worker may be gone:
// what the copy keeps refers to the run only). Answers what the photo's line
// adds: in a dry run where the copy would go, else why the copy failed.
QString TPhotoWorker::CopySkipped(TPhotoOutcome& o, const QString& photo) {
  const TSettingsValue& settings = Run.Settings;
  if (!settings.Common.CopySkipped) return QString();
  // A copy onto the photo itself would destroy it; the photo is already there.
  if (SameFile(photo, o.Paths.Unstamped)) return QString();
  if (Run.Job.DryRun) {
    o.Copied = o.Paths.Unstamped;
    return CopyWouldGoNote(o.Paths.Unstamped);
  }
  QString why;
  std::shared_ptr<TWriteFolder> folder = Run.Folders->Folder(ExtractFolder(o.Paths.Unstamped), &why);
  std::unique_ptr<TSafeFile> copy =
      folder ? PrepareCopy(photo, o.Paths.Unstamped, Run.CopyRules(folder), why) : nullptr;
  if (!copy) {
    o.CopyFailed = true;
    o.CopyFailure = why;
    return CopyFailedNote(why);
  }
  TJournalEntry entry;
  entry.Copy = std::move(copy);
  entry.CopyFolder = std::move(folder);
  entry.CopyOf = photo;
  o.Journal.push_back(std::move(entry));
  return QString();
}
