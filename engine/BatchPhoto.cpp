// BatchPhoto: the steps of one photo, each that can fail guarded by itself:
// its failure goes into the photo's journal and the photo goes on to its next
// step or ends. Anything else that throws is kept for the run to raise in the
// photo's turn.
#include "engine/BatchPhoto.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "platform/ColorProfile.h"
#include "platform/Machine.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampMark.h"
#include "stamp/StampTemplate.h"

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

// Lines go into the photo's journal, each marked as a failure or not.
class TJournalSink : public ILogSink {
 public:
  TJournalSink(TPhotoOutcome& o, bool failures) : FOutcome(o), FFailures(failures) {}
  void AddLine(const QString& text, bool force, bool stamp) override {
    FOutcome.AddLine(text, force, stamp, FFailures);
  }

 private:
  TPhotoOutcome& FOutcome;
  bool FFailures;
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

}  // namespace

void TPhotoOutcome::AddLine(const QString& text, bool force, bool stamp, bool failure) {
  TJournalEntry entry;
  entry.Text = text;
  entry.Force = force;
  entry.Stamp = stamp;
  entry.Failure = failure;
  Journal.push_back(std::move(entry));
}

QString MendedText() { return QStringLiteral(" (in place of a damaged file)"); }

TPhotoOutcome KeptOutcome(const QString& line) {
  TPhotoOutcome o;
  o.AddLine(line);
  o.Kept = 1;
  o.End = peStatusUpdate;
  return o;
}

// The rules for a stamped file's name: a free name is taken as it is free;
// a taken one is replaced only with overwriting on and when it is a regular
// file that is none of the run's photos; otherwise the next free name, unless
// the photo is to be skipped when already stamped in the destination. With
// the skip, a damaged file (one cut short) is not stamped work: a regular
// file that is none of the run's photos is replaced, anything else keeps
// its name and the photo takes the next free one. Every look is made in the
// folder held open, never through a path.
TSafeFileOptions TRunContext::StampedFileOptions(int permissions,
                                                 const std::shared_ptr<const TWriteFolder>& folder) const {
  TSafeFileOptions options;
  const bool skip = Settings.Common.SkipExisting;
  options.Folder = folder;
  options.Replace = Settings.Common.OverwriteExisting && !skip ? rrRegularFile : rrNever;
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
  rules.Replace = Settings.Common.OverwriteExisting && !Settings.Common.SkipExisting;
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
        if (error) *error = QStringLiteral("cannot create folder %1: %2").arg(FDestination, why);
        return nullptr;
      }
    }
    root = FRoot;
  }
  return OpenOutputFolder(
      root, FDestination, folderText, true, [this](const TFileIdentity& id) { return FSourceFolders.contains(id); },
      error);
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

QString TRunContext::AlreadyInDestination(const QString& photo, const QString& stamped) const {
  if (!Settings.Common.SkipExisting || !IsFinished(stamped)) return QString();
  return photo + QStringLiteral(" already stamped in the destination");
}

TPhotoWorker::TPhotoWorker(const TRunContext& run) : Run(run), FRenderer(std::make_unique<TStampRenderer>()) {
  UseFormat(PictureFormats().front());
  FRenderer->PrepareStampFont(run.Settings);
}

TPhotoWorker::~TPhotoWorker() = default;

// The objects for photos of the format, kept while the photos keep to it.
void TPhotoWorker::UseFormat(const TPictureFormat& format) {
  if (FFormat == &format) return;
  SourceImage = format.MakeContainer();
  OutputImage = format.MakeContainer();
  FCodec = format.MakeCodec();
  FFormat = &format;
}

TPhotoOutcome TPhotoWorker::Work(int index, const QString& photo, const QString& problem,
                                 const std::function<void()>& begun) {
  TPhotoOutcome o;
  const TStampRenderer::TCarryOver carryOver = FRenderer->CarryOver();
  FStep = "loading";
  try {
    Stamp(o, index, photo, problem, begun);
  } catch (const std::bad_alloc&) {
    // Memory ran out where no step guards: this photo fails, the run goes on.
    FRenderer->Restore(carryOver);  // as if this photo had never been drawn
    o.Planned = false;
    o.Output.reset();
    o.Stamped = 0;
    o.NoMemory = true;
    o.Fail(photo + QStringLiteral(" ") + QLatin1String(FStep) + QStringLiteral(" failed (") +
           QLatin1String(kNoMemoryText) + QStringLiteral(")"));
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
  return o;
}

// One photo, from its checks to its stamped file (or the line that says why not).
void TPhotoWorker::Stamp(TPhotoOutcome& o, int index, const QString& photo, const QString& problem,
                         const std::function<void()>& begun) {
  const TBatchJob& job = Run.Job;
  const TSettings& settings = Run.Settings;
  // What cannot be read under its path, or is gone since the search, still
  // gets its line.
  if (!problem.isEmpty()) {
    o.Fail(photo + QStringLiteral(" loading failed (") + problem + QStringLiteral(")"));
    return;
  }
  const TFileStatus status = FileStatus(photo);
  if (status.Kind != ekFile) {
    const QString why = status.Kind == ekMissing ? status.Error : NotAFileText(status.Kind);
    o.Fail(photo + QStringLiteral(" loading failed (") + why + QStringLiteral(")"));
    return;
  }

  TOutputPaths& paths = o.Paths;
  paths = OutputPaths(photo, job.Source, job.Destination, settings.Output);
  const QString kept = Run.AlreadyInDestination(photo, paths.Stamped);
  if (!kept.isEmpty()) {
    o = KeptOutcome(kept);
    return;
  }
  o.NotInDestination = true;
  if (!job.DryRun) {
    QString why;
    o.OutputFolder = Run.Folders->Folder(paths.StampedFolder, &why);
    if (!o.OutputFolder) {
      o.Fail(photo + QStringLiteral(" saving failed (") + why + QStringLiteral(")"));
      return;
    }
  }

  o.Begun = true;
  if (begun) begun();

  try {
    // The file is opened once: its first bytes pick its format's objects,
    // which read it from there. One that cannot be opened says why on loading.
    QFile file;
    const bool opened = OpenForReading(file, photo);
    UseFormat(opened ? PictureFormatOf(file, photo) : PictureFormatNamed(photo));
    KeepUnreadableXMP(*SourceImage);
    if (opened)
      SourceImage->LoadFromOpenFile(file);
    else
      SourceImage->LoadFromFile(photo);
  } catch (const std::exception& e) {
    const QString copied = CopySkipped(o, photo);
    o.Fail(photo + QStringLiteral(" loading failed (") + ErrorText(e, o) + QStringLiteral(")") + copied);
    return;
  }

  if (!settings.Common.ForceStamp && CarriesMark(*SourceImage)) {
    const QString copied = CopySkipped(o, photo);
    o.AddLine(photo + QStringLiteral(" already stamped") + copied);
    return;
  }

  FStep = "decompression";
  // The picture is decoded, stamped and encoded in one pass, strip by strip,
  // so the stamp's lines and place are worked out first. The log still reads
  // as if the photo had been decoded before anything else was done with it:
  // a picture that fails to decode logs that alone, and the lines the
  // expansion logs wait until the picture has decoded.
  TDeferredSink expansionLog;
  Lines = job.StampText;
  TStampValueOptions values = Run.ValueOptions;
  values.PhotoPath = photo;
  values.Counter = index + 1;  // "%counter%": the photo's place in the list, skipped ones counted
  ExpandStampLines(Lines, values, SourceImage->ExifData(), settings.SFont.CharacterCase, true, expansionLog);
  TStampRenderer& renderer = *FRenderer;
  const TStampRenderer::TCarryOver carryOver = renderer.CarryOver();
  const int orientation = int(SourceImage->ExifData().Orientation());
  const QSize stored = SourceImage->PictureSize();
  // A stamp that cannot lie whole inside the photo is not drawn at all. A dry
  // run decides the same from the photo's size alone.
  TStampPlan plan;
  bool fits = false;
  if (!Lines.isEmpty()) {
    if (job.DryRun) {
      fits = renderer.PlaceStamp(stored, Lines, job.Corner, Run.Offset, orientation, settings);
    } else {
      plan = renderer.PlanStamp(stored, Lines, job.Corner, Run.Offset, orientation, settings);
      fits = !plan.Empty();
    }
    o.Planned = true;
    o.CarryIn = carryOver;
    o.CarryOut = renderer.CarryOver();
    o.LongestLine = renderer.LastLayout().LongestLine;
    o.Lines = Lines;
  }
  QString encodeError;  // the encoder's failure is the save's, reported in its place
  // The previews are made again from a small copy of the stamped picture.
  Reduced.Clear();
  const QSize previews = job.DryRun || !fits || settings.Output.KeepPreviews ? QSize() : PreviewsWanted();
  // Beside other workers, a picture that is held whole waits for its share.
  const bool inPlace = settings.Output.Lossless && (FFormat->Writes & pwInPlace);
  const TMemoryShare memory(
      Run.Memory,
      job.DryRun ? 0 : FCodec->MemoryBeyondStrips(SourceImage->Bytes(), fits, inPlace, settings.Output.Optimize));
  try {
    if (job.DryRun) {
      // Nothing is decoded or written.
    } else if (!fits) {
      FCodec->Check(SourceImage->Bytes());  // copied, not stamped
    } else if (inPlace && StampKeepingBlocks(plan, o.Reencoded, o.Refitted)) {
      ReduceKeptBlocks(previews);
    } else {
      Reduced.Start(stored.width(), stored.height(), previews);
      const int quality = OutputQuality(settings.Output, *FCodec, SourceImage->Bytes());
      FCodec->Transcode(SourceImage->Bytes(), quality, settings.Output.Optimize, [&](QImage& strip, int firstRow) {
        plan.BlendInto(strip, QPoint(0, firstRow));
        Reduced.Add(strip, firstRow);
      });
    }
  } catch (const EPictureEncodeError& e) {
    encodeError = ErrorText(e, o);
  } catch (const std::exception& e) {
    renderer.Restore(carryOver);  // as if this photo had never been drawn
    o.Planned = false;
    const QString copied = CopySkipped(o, photo);
    o.Fail(photo + QStringLiteral(" decompression failed (") + ErrorText(e, o) + QStringLiteral(")") + copied);
    return;
  }

  // Whether the stamped path is free, or replaced, is decided when the file
  // is named (StampedFileOptions): another run may take the name meanwhile.
  // A dry run tells the name the rules would give now.
  bool mending = false;  // a dry run's stamped file would replace a damaged one
  if (job.DryRun) {
    const TFileStatus there = FileStatus(paths.Stamped, false);
    mending = settings.Common.SkipExisting && Run.IsToMend(paths.Stamped);
    const bool replaced = (settings.Common.OverwriteExisting && !settings.Common.SkipExisting && there.Kind == ekFile &&
                           !Run.IsSource(there.Identity)) ||
                          mending;
    if (there.Kind != ekMissing && !replaced) paths.Stamped = MakeUniqueFileName(paths.Stamped);
  }

  TJournalSink journal(o, false);
  expansionLog.ReplayInto(journal);
  if (Lines.isEmpty()) {
    const QString copied = CopySkipped(o, photo);
    o.AddLine(photo + QStringLiteral(" skipped with missing data") + copied);
    o.End = peStatusUpdate;
    return;
  }

  // The photo is passed over like one without the data, unmarked.
  if (!fits) {
    const QString copied = CopySkipped(o, photo);
    o.AddLine(photo + QStringLiteral(" skipped: the stamp does not fit inside the photo") + copied);
    o.End = peStatusUpdate;
    return;
  }

  if (job.DryRun) {
    // Everything after this point writes.
    o.AddLine(photo + QStringLiteral(" would be stamped as ") + paths.Stamped + (mending ? MendedText() : QString()));
    o.Stamped = 1;
    o.End = peStatusUpdate;
    return;
  }

  FStep = "saving";
  if (settings.Common.MarkStamped) Mark(o, photo);

  try {
    OutputImage->Clear();  // clears the last photo's metadata; the picture is the codec's
  } catch (const std::exception& e) {
    o.Fail(photo + QStringLiteral(" assigning bitmap failed (") + ErrorText(e, o) + QStringLiteral(")"));
    return;
  }
  // What the picture was written as decides which colour profile goes along:
  // a gray photo stays gray, one component with the stamp in its luminance.
  OutputImage->SetGrayscale(FCodec->OutputGrayscale());

  CarryMetadata(o, photo);
  CarryColorProfile(o, photo, FCodec->DecodedThroughProfile());

  KeepUnreadableXMP(*OutputImage);
  OutputImage->SetPreviewPicture(Reduced.Active() ? std::function<QImage()>([this] { return Reduced.Result(); })
                                                  : nullptr);
  OutputImage->SetQuality(OutputQuality(settings.Output, *FCodec, SourceImage->Bytes()));
  try {
    if (!encodeError.isEmpty()) throw EPictureEncodeError(encodeError.toStdString());
    // The metadata and the picture go out in one gathered write, synced
    // once; the run names the file in the photo's turn.
    const QByteArrayView picture = FCodec->Output();
    o.Output = OutputImage->WriteWithPicture(paths.Stamped, picture,
                                             Run.StampedFileOptions(status.Permissions, o.OutputFolder));
  } catch (const std::exception& e) {
    const QString copied = CopySkipped(o, photo);
    o.Fail(photo + QStringLiteral(" saving failed (") + ErrorText(e, o) + QStringLiteral(")") + copied);
    return;
  }
  // The photo is stamped without its thumbnail only where it could not go
  // along, and the log says so.
  if (const QString& why = OutputImage->ExifData().ThumbnailLeftOut(); !why.isEmpty())
    o.AddLine(photo + QStringLiteral(" thumbnail left out: ") + why);
  o.End = peStatusUpdate;
}

// Lossless mode: the photo's own blocks, with only the stamp's MCUs decoded,
// stamped and encoded again with the photo's own tables. False, with the
// reason for the log, when the photo has to be encoded whole instead; true,
// with why the Huffman tables could not all be kept where they could not.
bool TPhotoWorker::StampKeepingBlocks(const TStampPlan& plan, QString& reencoded, QString& refitted) {
  return FCodec->EditInPlace(
      SourceImage->Bytes(), plan.Dest, Run.Settings.Output.Optimize,
      [&plan](QImage& region, QPoint origin) { plan.BlendInto(region, origin); }, reencoded, refitted);
}

// The size a small copy of the stamped picture must cover for the previews
// the photo's file holds; empty when it holds none (or they cannot be read).
QSize TPhotoWorker::PreviewsWanted() const { return SourceImage->PreviewsWanted(Run.Settings.Common.KeepMETA); }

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
      o.Fail(photo + QStringLiteral(" assigning EXIF data failed"));
    }
  }
  if (keepMeta) {
    if (!source.IPTCData().Empty()) {
      try {
        output.SetIPTCData(source.IPTCData());
      } catch (const std::exception&) {
        o.Fail(photo + QStringLiteral(" assigning IPTC data failed"));
      }
    }
    if (!source.XMPPacket().Empty()) {
      try {
        output.SetXMPPacket(source.XMPPacket());
      } catch (const std::exception&) {
        o.Fail(photo + QStringLiteral(" assigning XMP data failed"));
      }
    }
    if (source.ExifData().HasThumbnail() && !source.ExifData().Thumbnail().Empty()) {
      try {
        output.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
      } catch (const std::exception&) {
        o.Fail(photo + QStringLiteral(" assigning thumbnail failed"));
      }
    } else if (!source.ExifData().ThumbnailStrips().isEmpty()) {
      output.ExifData().SetThumbnailStrips(source.ExifData().ThumbnailStrips());
    } else if (source.ExifData().ThumbnailUnreadable()) {
      o.AddLine(photo + QStringLiteral(" thumbnail left out: it cannot be read in the photo"));
    }
  }
  // What else the photo's file holds, as far as the new picture leaves it
  // right (comments, other APPn segments, Photoshop resources, extended XMP,
  // the pictures of a multi-picture file); EXIF alone takes only its density.
  try {
    output.CarryFrom(source, keepMeta);
  } catch (const std::exception&) {
    o.Fail(photo + QStringLiteral(" assigning other segments failed"));
  }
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
    o.Fail(photo + QStringLiteral(" description mark failed"));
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
    o.Fail(photo + QStringLiteral(" assigning ICC profile failed"));
  }
}

// Copies a photo that is not stamped when the settings ask for it: written
// and synced here, named in the photo's turn (after this worker may be gone:
// what the copy keeps refers to the run only). Answers what the photo's line
// adds: in a dry run where the copy would go, else why the copy failed.
QString TPhotoWorker::CopySkipped(TPhotoOutcome& o, const QString& photo) {
  const TSettings& settings = Run.Settings;
  if (!settings.Common.CopySkipped) return QString();
  // A copy onto the photo itself would destroy it; the photo is already there.
  if (SameFile(photo, o.Paths.Unstamped)) return QString();
  if (Run.Job.DryRun) return QStringLiteral(", would be copied to ") + o.Paths.Unstamped;
  QString why;
  std::shared_ptr<TWriteFolder> folder = Run.Folders->Folder(ExtractFolder(o.Paths.Unstamped), &why);
  std::unique_ptr<TSafeFile> copy =
      folder ? PrepareCopy(photo, o.Paths.Unstamped, Run.CopyRules(folder), why) : nullptr;
  if (!copy) {
    o.CopyFailed = true;
    return QStringLiteral("; copy failed (") + why + QStringLiteral(")");
  }
  TJournalEntry entry;
  entry.Copy = std::move(copy);
  entry.CopyFolder = std::move(folder);
  entry.CopyOf = photo;
  o.Journal.push_back(std::move(entry));
  return QString();
}
