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

QString N(int n) { return QString::number(n); }

// "s" after a count above one.
QString Plural(int n) { return n > 1 ? QStringLiteral("s") : QString(); }

}  // namespace

QString RunRuleLine() { return QString(100, QChar('-')); }

QString RunHeaderLine(const QString& Source, const QString& Destination, int Count) {
  return Tr("Source: %1; Destination: %2; Files: %3").arg(Source, Destination, N(Count));
}

TPhotoLine PhotoLine(TPhotoReason Reason, const QString& Why, const QString& Note) {
  TPhotoLine line;
  line.Reason = Reason;
  line.Why = Why;
  line.Note = Note;
  return line;
}

QString PhotoLogLine(const QString& Photo, const TPhotoLine& Line) {
  const QString& p = Photo;
  const QString& why = Line.Why;
  const QString& note = Line.Note;
  switch (Line.Reason) {
    case prNone:
      if (Line.DryRun) return Tr("%1 would be stamped as %2%3").arg(p, Line.Path, note);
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
      return Tr("%1 %2 failed (%3)%4").arg(p, Line.Step, why, note);
    case prCopy:
      return Tr("%1 copy failed (%2)").arg(p, why);
    case prMetadata:
      break;
  }
  return p + note;
}

QString CopyWouldGoNote(const QString& Copy) { return Tr(", would be copied to %1").arg(Copy); }

QString CopyFailedNote(const QString& Why) { return Tr("; copy failed (%1)").arg(Why); }

QString MendedText() { return Tr(" (in place of a damaged file)"); }

QString RefittedNote(const QString& Refitted) { return Tr(" (%1)").arg(Refitted); }

QString MetadataFailedLine(const QString& Photo, TMetadataPiece Piece) {
  switch (Piece) {
    case mpMark:
      return Tr("%1 description mark failed").arg(Photo);
    case mpExif:
      return Tr("%1 assigning EXIF data failed").arg(Photo);
    case mpIptc:
      return Tr("%1 assigning IPTC data failed").arg(Photo);
    case mpXmp:
      return Tr("%1 assigning XMP data failed").arg(Photo);
    case mpThumbnail:
      return Tr("%1 assigning thumbnail failed").arg(Photo);
    case mpSegments:
      return Tr("%1 assigning other segments failed").arg(Photo);
    case mpColorProfile:
      return Tr("%1 assigning ICC profile failed").arg(Photo);
  }
  return Photo;
}

QString ThumbnailLeftOutLine(const QString& Photo, const QString& Why) {
  return Tr("%1 thumbnail left out: %2").arg(Photo, Why);
}

QString ThumbnailUnreadableLine(const QString& Photo) {
  return Tr("%1 thumbnail left out: it cannot be read in the photo").arg(Photo);
}

QString ReencodedLine(const QString& Photo, const QString& Why) { return Tr("%1 re-encoded: %2").arg(Photo, Why); }

QString FolderReplacedText(const QString& Folder) { return Tr("%1 was replaced during the run").arg(Folder); }

QString LogSaveFailedLine(const QString& Name, const QString& Why) {
  return Tr("Saving log file %1 failed (%2)").arg(Name, Why);
}

QString UnknownReasonText() { return Tr("unknown reason"); }

QString RefusalText(TRunRefusal Refusal, const QString& Folder) {
  switch (Refusal) {
    case rfNoSource:
      return Tr("Please select source folder first!");
    case rfNoDestination:
      return Tr("Please select destination folder first!");
    case rfSourceMissing:
      return Tr("Source folder %1 does not exist!").arg(Folder);
    case rfNoPhotos:
      return Tr("No photos found!");
    case rfNoText:
      return Tr("Please enter some text to stamp!");
    case rfSameFolders:
      return Tr("Destination folder is the same as the source folder!");
    case rfOutputInSource:
      return Tr("Output folder %1 is the source folder or one of its sub-folders!").arg(Folder);
  }
  return QString();
}

QString CounterText(int Stamped, int Count) { return QString::asprintf("%.*d / %.*d", 6, Stamped, 6, Count); }

QString UnderWayText(const QString& Photo) {
  return Tr("Stamping image \"%1\"...").arg(VisibleText(QFileInfo(Photo).fileName()));
}

QString SummaryText(int Stamped, int Count, qint64 ElapsedMs) {
  if (Stamped == 0) return Tr("No photos stamped!");
  return Tr("%1 of %2 photo%3 stamped successfully in %4!")
      .arg(N(Stamped), N(Count), Plural(Stamped), ElapsedText(ElapsedMs));
}

QString RunSummary(const TBatchResult& Result) {
  // Each visited photo counts once: a photo written with a failure is a
  // failure; one kept in the destination counts as stamped.
  const int failed = Result.FailedCount;
  const int skipped = Result.SkippedCount;
  const int stamped = Result.VisitedCount - skipped - failed;
  const QString time = ElapsedText(Result.ElapsedMs);
  const QString kept =
      Result.KeptCount > 0 ? Tr("%1 of them already in the destination, ").arg(N(Result.KeptCount)) : QString();
  if (Result.Outcome == boStopped)
    return Tr("Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.")
        .arg(N(Result.VisitedCount), N(Result.PhotoCount), N(stamped), kept, N(skipped), N(failed), time);
  if (skipped == 0 && failed == 0 && Result.KeptCount == 0)
    return SummaryText(stamped, Result.PhotoCount, Result.ElapsedMs);
  const QString counts = kept + Tr("%1 skipped, %2 failed").arg(N(skipped), N(failed));
  if (stamped == 0) return Tr("No photos stamped! %1.").arg(counts);
  // The counts go before the time, which matters least where the room is short.
  return Tr("%1 of %2 photo%3 stamped successfully (%4) in %5!")
      .arg(N(stamped), N(Result.PhotoCount), Plural(stamped), counts, time);
}

QString DryRunSummaryText(int Stamped, int Count) {
  if (Stamped == 0) return Tr("Dry run: no photos would be stamped; nothing was written.");
  return Tr("Dry run: %1 of %2 photo%3 would be stamped; nothing was written.")
      .arg(N(Stamped), N(Count), Plural(Stamped));
}
