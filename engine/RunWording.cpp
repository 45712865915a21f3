// RunWording: every word a run says, through tr(); the arguments go in
// together, so that a path with a "%1" in it stays as it is.
#include "engine/RunWording.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "engine/BatchRun.h"
#include "platform/FormatSettings.h"
#include "platform/VisibleText.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Run", text); }

// "hh:nn:ss" of a time of day: whole days drop out; ":" is sep.
QString ElapsedText(qint64 ms, QChar sep) {
  ms = ((ms % 86400000) + 86400000) % 86400000;
  const qint64 s = ms / 1000;
  return QStringLiteral("%1%2%3%4%5")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(sep)
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(sep)
      .arg(s % 60, 2, 10, QChar('0'));
}

QString N(int n) { return QString::number(n); }

// "s" after a count above one.
QString Plural(int n) { return n > 1 ? QStringLiteral("s") : QString(); }

}  // namespace

QString RunRuleLine() { return QString(100, QChar('-')); }

QString RunHeaderLine(const QString& source, const QString& destination, int count) {
  return Tr("Source: %1; Destination: %2; Files: %3").arg(source, destination, N(count));
}

TPhotoLine PhotoLine(TPhotoReason reason, const QString& why, const QString& note) {
  TPhotoLine line;
  line.Reason = reason;
  line.Why = why;
  line.Note = note;
  return line;
}

QString PhotoLogLine(const QString& photo, const TPhotoLine& line) {
  const QString& p = photo;
  const QString& why = line.Why;
  const QString& note = line.Note;
  switch (line.Reason) {
    case prNone:
      if (line.DryRun) return Tr("%1 would be stamped as %2%3").arg(p, line.Path, note);
      return Tr("%1 successfully stamped%2").arg(p, note);
    case prInDestination:
      return Tr("%1 already stamped in the destination%2").arg(p, note);
    case prMarked:
      return Tr("%1 already stamped%2").arg(p, note);
    case prMissingData:
      return Tr("%1 skipped with missing data%2").arg(p, note);
    case prDoesNotFit:
      return Tr("%1 skipped: the stamp does not fit inside the photo%2").arg(p, note);
    case prLoading:
      return Tr("%1 loading failed (%2)%3").arg(p, why, note);
    case prDecoding:
      return Tr("%1 decompression failed (%2)%3").arg(p, why, note);
    case prSaving:
      return Tr("%1 saving failed (%2)%3").arg(p, why, note);
    case prAssigning:
      return Tr("%1 assigning bitmap failed (%2)%3").arg(p, why, note);
    case prNoMemory:
      return Tr("%1 %2 failed (%3)%4").arg(p, line.Step, why, note);
    case prCopy:
      return Tr("%1 copy failed (%2)").arg(p, why);
    case prUnsupported:
      return Tr("%1 skipped: %2%3").arg(p, why, note);
    case prMetadata:
      break;
  }
  return p + note;
}

QString CopyWouldGoNote(const QString& copy) { return Tr(", would be copied to %1").arg(copy); }

QString CopyFailedNote(const QString& why) { return Tr("; copy failed (%1)").arg(why); }

QString MendedText() { return Tr(" (in place of a damaged file)"); }

QString RefittedNote(const QString& refitted) { return Tr(" (%1)").arg(refitted); }

QString MetadataFailedLine(const QString& photo, TMetadataPiece piece) {
  switch (piece) {
    case mpMark:
      return Tr("%1 description mark failed").arg(photo);
    case mpExif:
      return Tr("%1 assigning EXIF data failed").arg(photo);
    case mpIptc:
      return Tr("%1 assigning IPTC data failed").arg(photo);
    case mpXmp:
      return Tr("%1 assigning XMP data failed").arg(photo);
    case mpThumbnail:
      return Tr("%1 assigning thumbnail failed").arg(photo);
    case mpSegments:
      return Tr("%1 assigning other segments failed").arg(photo);
    case mpColorProfile:
      return Tr("%1 assigning ICC profile failed").arg(photo);
  }
  return photo;
}

QString ThumbnailLeftOutLine(const QString& photo, const QString& why) {
  return Tr("%1 thumbnail left out: %2").arg(photo, why);
}

QString NotCarriedLine(const QString& photo, const QString& what) {
  return Tr("%1 written without %2 (its format's library cannot write them)").arg(photo, what);
}

QString ThumbnailUnreadableLine(const QString& photo) {
  return Tr("%1 thumbnail left out: it cannot be read in the photo").arg(photo);
}

QString LosslessIsForJPEGText() { return Tr("lossless mode is for JPEG photos"); }

QString ResizeLosslessOffLine() { return Tr("Lossless mode is off for this run: resized photos are encoded whole"); }

QString LocationXMPLeftOutLine(const QString& photo) {
  return Tr("%1 XMP left out: it cannot be read, so its location could not be removed").arg(photo);
}

QString FrameReencodesText() { return Tr("a frame re-encodes the whole picture"); }

QString ReencodedLine(const QString& photo, const QString& why) { return Tr("%1 re-encoded: %2").arg(photo, why); }

QString FolderReplacedText(const QString& folder) { return Tr("%1 was replaced during the run").arg(folder); }

QString LogSaveFailedLine(const QString& name, const QString& why) {
  return Tr("Saving log file %1 failed (%2)").arg(name, why);
}

QString UnknownReasonText() { return Tr("unknown reason"); }

QString RefusalText(TRunRefusal refusal, const QString& folder) {
  switch (refusal) {
    case rrNoSource:
      return Tr("Please select source folder first!");
    case rrNoDestination:
      return Tr("Please select destination folder first!");
    case rrSourceMissing:
      return Tr("Source folder %1 does not exist!").arg(folder);
    case rrNoPhotos:
      return Tr("No photos found!");
    case rrNoText:
      return Tr("Please enter some text to stamp!");
    case rrSameFolders:
      return Tr("Destination folder is the same as the source folder!");
    case rrOutputInSource:
      return Tr("Output folder %1 is the source folder or one of its sub-folders!").arg(folder);
  }
  return QString();
}

QString CounterText(int done, int count) { return Tr("%1 of %2").arg(N(done), N(count)); }

QString UnderWayText(const QString& photo) {
  return Tr("Stamping image \"%1\"...").arg(VisibleText(QFileInfo(photo).fileName()));
}

QString SummaryText(int stamped, int count, qint64 elapsedMs, QChar timeSeparator) {
  if (stamped == 0) return Tr("No photos stamped!");
  return Tr("%1 of %2 photo%3 stamped successfully in %4!")
      .arg(N(stamped), N(count), Plural(stamped), ElapsedText(elapsedMs, timeSeparator));
}

namespace {

// What follows a summary when files were left alone: nothing when none were.
QString OthersText(int others) {
  if (others <= 0) return QString();
  if (others == 1) return Tr(" 1 other file left alone.");
  return Tr(" %1 other files left alone.").arg(N(others));
}

QString RunCountsSummary(const TBatchResult& result) {
  // Each visited photo counts once: a photo written with a failure is a
  // failure; one kept in the destination counts as stamped.
  const int failed = result.FailedCount;
  const int skipped = result.SkippedCount;
  const int stamped = result.VisitedCount - skipped - failed;
  const QString time = ElapsedText(result.ElapsedMs, result.Format.TimeSeparator);
  const QString kept =
      result.KeptCount > 0 ? Tr("%1 of them already in the destination, ").arg(N(result.KeptCount)) : QString();
  if (result.Outcome == boStopped)
    return Tr("Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.")
        .arg(N(result.VisitedCount), N(result.PhotoCount), N(stamped), kept, N(skipped), N(failed), time);
  if (skipped == 0 && failed == 0 && result.KeptCount == 0)
    return SummaryText(stamped, result.PhotoCount, result.ElapsedMs, result.Format.TimeSeparator);
  const QString counts = kept + Tr("%1 skipped, %2 failed").arg(N(skipped), N(failed));
  if (stamped == 0) return Tr("No photos stamped! %1.").arg(counts);
  // The counts go before the time, which matters least where the room is short.
  return Tr("%1 of %2 photo%3 stamped successfully (%4) in %5!")
      .arg(N(stamped), N(result.PhotoCount), Plural(stamped), counts, time);
}

}  // namespace

QString RunSummary(const TBatchResult& result) { return RunCountsSummary(result) + OthersText(result.OtherCount); }

QString DryRunSummaryText(int stamped, int count, int others) {
  if (stamped == 0) return Tr("Dry run: no photos would be stamped; nothing was written.") + OthersText(others);
  return Tr("Dry run: %1 of %2 photo%3 would be stamped; nothing was written.")
             .arg(N(stamped), N(count), Plural(stamped)) +
         OthersText(others);
}
