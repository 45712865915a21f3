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

#include <exception>
#include <memory>

#include "app/FileUtils.h"
#include "app/StampRender.h"
#include "metadata/ExifJPEGImageEx.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/JPEGImage.h"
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

// Trims blanks and control characters from both ends.
QString TrimControls(const QString& s) {
  qsizetype first = 0, last = s.size();
  while (first < last && s.at(first).unicode() <= 0x20) ++first;
  while (last > first && s.at(last - 1).unicode() <= 0x20) --last;
  return s.mid(first, last - first);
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
  void CopySkipped(const QString& photo, const TOutputPaths& paths);
  void CarryMetadata(const QString& photo);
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
  qint64 FStartTick = 0;
  QString FDateTimeFormat;
  QPoint FOffset;
  bool FPhotoFailed = false;
  bool FPhotoSkipped = false;
  bool FLeftEarly = false;
  QStringList FProblems;  // beside the photo list: why a photo cannot be read under its path
  QElapsedTimer FPollTimer;

  // The reusable objects of a run, created in SetUp and freed in CleanUp.
  std::unique_ptr<TJPEGImageEx> SourceImage;
  std::unique_ptr<TJPEGImageEx> OutputImage;
  std::unique_ptr<QImage> StampPicture;
  std::unique_ptr<TStampRenderer> Renderer;  // holds the stamp raster and its font
  std::unique_ptr<QStringList> Lines;
};

// Every file below the source that matches, with the destination left out
// (outputs of an earlier run are not photos of this one). False when the
// search was stopped.
bool TBatchRunner::Search() {
  PhotoList->clear();
  FProblems.clear();
  TPhotoSearch search;
  search.Recurse = Settings.Common.ScanSubfolders;
  for (const QString& folder : {Job.Destination, Job.Destination + Settings.Output.StampedDir,
                                Job.Destination + Settings.Output.UnstampedDir}) {
    const TFileStatus status = FileStatus(folder);
    if (status.Kind == ekFolder) search.Excluded.append(status.Identity);
  }
  search.Stop = [this] { return SearchPoll(); };
  if (Cb.SearchBegins) Cb.SearchBegins();
  FPollTimer.start();
  QList<TFoundPhoto> found, jpeg;
  FindPhotos(Job.Source + QStringLiteral("*.jpg"), found, search);
  if (!search.Stopped) FindPhotos(Job.Source + QStringLiteral("*.jpeg"), jpeg, search);
  if (Cb.SearchEnds) Cb.SearchEnds();
  found += jpeg;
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
  if (!Search()) {
    FResult.Outcome = boStopped;
    return false;
  }

  Status(0, QString());
  Status(1, CounterText(0, FResult.PhotoCount));
  SetProgressMax(0);
  SetProgressMax(FResult.PhotoCount - 1);
  SetProgressPosition(0);

  if (PhotoList->isEmpty()) {
    Message(bmInformation, QStringLiteral("No photos found!"));
    return false;
  }
  if (Job.StampText.join(QString()).isEmpty()) {
    Message(bmWarning, QStringLiteral("Please enter some text to stamp!"));
    return false;
  }
  if (Job.Source == Job.Destination) {
    Message(bmWarning, QStringLiteral("Destination folder is the same as the source folder!"));
    return false;
  }
  return true;
}

void TBatchRunner::SetUp() {
  bool okX = false, okY = false;
  const int x = Job.OffsetX.toInt(&okX);
  const int y = Job.OffsetY.toInt(&okY);
  FOffset = okX && okY ? QPoint(x, y) : QPoint(20, 20);
  SetProgressPosition(0);

  SourceImage = std::make_unique<TJPEGImageEx>();
  OutputImage = std::make_unique<TJPEGImageEx>();
  SourceImage->Performance = jpBestQuality;
  OutputImage->Performance = jpBestQuality;
  StampPicture = std::make_unique<QImage>();
  Renderer = std::make_unique<TStampRenderer>();
  Lines = std::make_unique<QStringList>();

  // An empty separator setting keeps the one in force.
  TFormatSettings& format = FormatSettings();
  if (!Settings.Format.DateSeparator.isEmpty()) format.DateSeparator = Settings.Format.DateSeparator.at(0);
  if (!Settings.Format.TimeSeparator.isEmpty()) format.TimeSeparator = Settings.Format.TimeSeparator.at(0);
  QString date = Settings.Format.Date, time = Settings.Format.Time;
  FDateTimeFormat = date.replace(QChar('$'), format.DateSeparator) + QChar(' ') +
                    time.replace(QChar('$'), format.TimeSeparator);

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
    FPhotoFailed = false;
    FPhotoSkipped = false;
    ++FResult.VisitedCount;
    const TPhotoEnd end = StampPhoto(photo, i < FProblems.size() ? FProblems.at(i) : QString());
    // The output holds the photo's raster until cleared; dropped here, the
    // next decode reuses the raster instead of allocating a second one.
    if (!OutputImage->Empty()) OutputImage->Clear();
    if (FPhotoFailed) ++FResult.FailedCount;
    if (FPhotoSkipped) ++FResult.SkippedCount;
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

// Steps 2 to 17 for one photo.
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
  if (!ForceFolder(paths.StampedFolder)) {
    Failed(QStringLiteral("Failed to create folder ") + paths.StampedFolder);
    return peNext;
  }

  Status(0, QStringLiteral("Stamping image \"") + VisibleText(info.fileName()) + QStringLiteral("\"..."));
  Pump();

  try {
    KeepUnreadableXMP(*SourceImage);
    SourceImage->LoadFromFile(photo);
  } catch (const std::exception& e) {
    CopySkipped(photo, paths);
    Failed(photo + QStringLiteral(" loading failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }

  if (!Settings.Common.ForceStamp && SourceImage->ExifData().ImageDescription().endsWith(kStampedMark)) {
    CopySkipped(photo, paths);
    Log.AddLine(photo + QStringLiteral(" already stamped"), true, true);
    FPhotoSkipped = true;
    return peNext;
  }

  try {
    SourceImage->DecodeTo(*StampPicture);
  } catch (const std::exception& e) {
    CopySkipped(photo, paths);
    Failed(photo + QStringLiteral(" decompression failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }

  // Whether the stamped path is free, or replaced, is decided when the file
  // is named (StampedFileOptions): another run may take the name meanwhile.

  *Lines = Job.StampText;
  ExpandStampLines(*Lines, FDateTimeFormat, SourceImage->ExifData(), Settings.SFont.CharacterCase, true,
                   Settings, Log);
  if (Lines->isEmpty()) {
    CopySkipped(photo, paths);
    Log.AddLine(photo + QStringLiteral(" skipped with missing data"), true, true);
    FPhotoSkipped = true;
    return peStatusUpdate;
  }

  Renderer->RenderStamp(*StampPicture, *Lines, Job.Corner, FOffset,
                        int(SourceImage->ExifData().Orientation()), Settings);

  if (Settings.Common.MarkStamped) {
    try {
      TExifData& exif = SourceImage->ExifData();
      const QString description = exif.ImageDescription();
      const QString marked = MarkedDescription(description);
      if (marked != description) exif.SetImageDescription(marked);
    } catch (const std::exception&) {
      Failed(photo + QStringLiteral(" description mark failed"));
    }
  }

  try {
    OutputImage->Assign(*StampPicture);
  } catch (const std::exception& e) {
    Failed(photo + QStringLiteral(" assigning bitmap failed (") + ErrorText(e) + QStringLiteral(")"));
    return peNext;
  }

  CarryMetadata(photo);

  KeepUnreadableXMP(*OutputImage);
  OutputImage->CompressionQuality = Settings.Output.Quality & 0xFF;
  QString saved;
  try {
    // Named only once every byte is on the disk.
    saved = OutputImage->SaveToFile(paths.Stamped, StampedFileOptions(status.Permissions));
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

  Log.AddLine(photo + QStringLiteral(" successfully stamped"), false, true);
  ++FResult.StampedCount;
  return peStatusUpdate;
}

// Steps 14 and 15, each piece guarded by itself: the photo is written without
// a piece that cannot be carried.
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
    }
  }
  // The colour profile says how the pixels are to be read; without it the
  // stamped photo would show other colours than the photo.
  if (!source.ICCProfile().isEmpty()) {
    try {
      output.SetICCProfile(source.ICCProfile());
    } catch (const std::exception&) {
      Failed(photo + QStringLiteral(" assigning ICC profile failed"));
    }
  }
}

void TBatchRunner::CopySkipped(const QString& photo, const TOutputPaths& paths) {
  if (!Settings.Common.CopySkipped) return;
  // A copy onto the photo itself would destroy it; the photo is already there.
  if (SameFile(photo, paths.Unstamped)) return;
  TCountingSink counted(Log);
  CreateCopy(photo, paths.Unstamped, counted, [this](const TFileIdentity& id) { return IsSource(id); });
  if (counted.Count > 0) FPhotoFailed = true;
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
  StampPicture.reset();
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
  FResult.ElapsedMs = Tick() - FStartTick;
  const QString summary = RunSummaryText(FResult);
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

QString RunSummaryText(const TBatchResult& Result) {
  const int failed =
      qMax(0, Result.VisitedCount - Result.StampedCount - Result.KeptCount - Result.SkippedCount);
  const bool stopped = Result.Outcome == boStopped;
  QStringList parts;
  if (stopped) parts << QString::number(Result.StampedCount) + QStringLiteral(" stamped");
  if (Result.KeptCount > 0)
    parts << QString::number(Result.KeptCount) + QStringLiteral(" already stamped in the destination");
  if (Result.SkippedCount > 0 && (stopped || failed > 0))
    parts << QString::number(Result.SkippedCount) + QStringLiteral(" skipped");
  if (failed > 0) parts << QString::number(failed) + QStringLiteral(" failed");
  if (stopped) {
    return QStringLiteral("Stopped after %1 of %2 photo%3 in %4: ")
               .arg(Result.VisitedCount)
               .arg(Result.PhotoCount)
               .arg(Result.PhotoCount > 1 ? QStringLiteral("s") : QString())
               .arg(ElapsedText(Result.ElapsedMs)) +
           parts.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  const QString done = SummaryText(Result.StampedCount + Result.KeptCount, Result.PhotoCount, Result.ElapsedMs);
  return parts.isEmpty() ? done : done + QStringLiteral(" ") + parts.join(QStringLiteral(", ")) + QStringLiteral(".");
}

QString MarkedDescription(const QString& Description) {
  const QString d = TrimControls(Description);
  if (d.isEmpty()) return kStampedMark;
  if (!d.contains(QStringLiteral(" ") + kStampedMark)) return d + QStringLiteral(" ") + kStampedMark;
  return Description;
}

int CornerOfPosition(const QString& Position) {
  static const QStringList names{QStringLiteral("Top-Left"), QStringLiteral("Top-Right"),
                                 QStringLiteral("Bottom-Left"), QStringLiteral("Bottom-Right")};
  return int(names.indexOf(Position));
}

QString AutoSaveLogName(const QString& Destination, const QDateTime& Time) {
  return Destination + Time.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".txt");
}
