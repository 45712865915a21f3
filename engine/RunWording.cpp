// RunWording: every word a run says, through tr(); the arguments go in
// together, so that a path with a "%1" in it stays as it is.
#include "engine/RunWording.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "engine/BatchRun.h"
#include "platform/FormatSettings.h"
#include "platform/VisibleText.h"

namespace {

// The context the run's words are translated in.
struct TRunWording {
  // The macro makes the struct's name the translation context, so renaming the struct cuts the
  // existing translations off from their texts.
  Q_DECLARE_TR_FUNCTIONS(TRunWording)
};

// A text whose count is a word: the translation's own form for n; without a
// translation, English's "photo(s)" becomes "photo" or "photos".
QString Counted(QString translated, int n) {
  // Replaces every "(s)" in the text, so it must run before any path or other free text is put in.
  // Zero would give the singular, but the callers answer that case with other words first.
  return translated.replace(QLatin1String("(s)"), n > 1 ? QStringLiteral("s") : QString());
}

// "hh:nn:ss" of a time of day: whole days drop out; ":" is sep.
QString ElapsedText(qint64 ms, QChar sep) {
  // The remainder of a negative number is negative in C++, hence the added day and the second
  // modulo: -1000 becomes 86399000, shown as 23:59:59. A run of 90061000 ms shows as 01:01:01, its
  // whole day dropped.
  ms = ((ms % 86400000) + 86400000) % 86400000;
  const qint64 s = ms / 1000;
  return QStringLiteral("%1%2%3%4%5")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(sep)
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(sep)
      .arg(s % 60, 2, 10, QChar('0'));
}

// The arg() that fills several places in one pass takes strings only, so counts are turned into
// text before they join the paths.
QString N(int n) { return QString::number(n); }

}  // namespace

QString RunRuleLine() { return QString(100, QChar('-')); }

QString RunHeaderLine(const QString& source, const QString& destination, int count) {
  return TRunWording::tr("Source: %1; Destination: %2; Files: %3").arg(source, destination, N(count));
}

// Leaves Step, Path and DryRun unset: a caller with prNoMemory must add Step, and a dry run must
// add DryRun and Path before PhotoLogLine reads them.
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
  // There is no default case, so a compiler that checks enum switches can point out a reason added
  // without its wording.
  switch (line.Reason) {
    case prNone:
      // Only this reason looks at DryRun; the others read the same in a dry run as in a real one.
      if (line.DryRun) return TRunWording::tr("%1 would be stamped as %2%3").arg(p, line.Path, note);
      return TRunWording::tr("%1 successfully stamped%2").arg(p, note);
    case prInDestination:
      return TRunWording::tr("%1 already stamped in the destination%2").arg(p, note);
    case prMarked:
      return TRunWording::tr("%1 already stamped%2").arg(p, note);
    case prMissingData:
      return TRunWording::tr("%1 skipped with missing data%2").arg(p, note);
    case prDoesNotFit:
      return TRunWording::tr("%1 skipped: the stamp does not fit inside the photo%2").arg(p, note);
    case prLoading:
      return TRunWording::tr("%1 loading failed (%2)%3").arg(p, why, note);
    case prDecoding:
      return TRunWording::tr("%1 decompression failed (%2)%3").arg(p, why, note);
    case prSaving:
      return TRunWording::tr("%1 saving failed (%2)%3").arg(p, why, note);
    case prAssigning:
      return TRunWording::tr("%1 assigning bitmap failed (%2)%3").arg(p, why, note);
    case prNoMemory:
      return TRunWording::tr("%1 %2 failed (%3)%4").arg(p, line.Step, why, note);
    case prCopy:
      // The one worded reason that leaves the note out, so anything put in Note is lost here.
      return TRunWording::tr("%1 copy failed (%2)").arg(p, why);
    case prUnsupported:
      return TRunWording::tr("%1 skipped: %2%3").arg(p, why, note);
    case prMetadata:
      // The words for metadata come from MetadataFailedLine, one line for each piece; here only
      // the photo and its note remain.
      break;
  }
  return p + note;
}

// Brings its own comma, because PhotoLogLine joins a note on without a separator: "a.jpg already
// stamped, would be copied to u/a.jpg".
QString CopyWouldGoNote(const QString& copy) { return TRunWording::tr(", would be copied to %1").arg(copy); }

QString CopyFailedNote(const QString& why) { return TRunWording::tr("; copy failed (%1)").arg(why); }

QString MendedText() { return TRunWording::tr(" (in place of a damaged file)"); }

QString RefittedNote(const QString& refitted) { return TRunWording::tr(" (%1)").arg(refitted); }

QString MetadataFailedLine(const QString& photo, TMetadataPiece piece) {
  switch (piece) {
    case mpMark:
      return TRunWording::tr("%1 description mark failed").arg(photo);
    case mpExif:
      return TRunWording::tr("%1 assigning EXIF data failed").arg(photo);
    case mpIptc:
      return TRunWording::tr("%1 assigning IPTC data failed").arg(photo);
    case mpXmp:
      return TRunWording::tr("%1 assigning XMP data failed").arg(photo);
    case mpThumbnail:
      return TRunWording::tr("%1 assigning thumbnail failed").arg(photo);
    case mpSegments:
      return TRunWording::tr("%1 assigning other segments failed").arg(photo);
    case mpColorProfile:
      return TRunWording::tr("%1 assigning ICC profile failed").arg(photo);
  }
  return photo;
}

QString ThumbnailLeftOutLine(const QString& photo, const QString& why) {
  return TRunWording::tr("%1 thumbnail left out: %2").arg(photo, why);
}

QString NotCarriedLine(const QString& photo, const QString& what) {
  return TRunWording::tr("%1 written without %2 (its format's library cannot write them)").arg(photo, what);
}

QString ThumbnailUnreadableLine(const QString& photo) {
  return TRunWording::tr("%1 thumbnail left out: it cannot be read in the photo").arg(photo);
}

QString LosslessIsForJPEGText() { return TRunWording::tr("lossless mode is for JPEG photos"); }

QString ResizeLosslessOffLine() { return TRunWording::tr("Lossless mode is off for this run: resized photos are encoded whole"); }

QString LocationXMPLeftOutLine(const QString& photo) {
  return TRunWording::tr("%1 XMP left out: it cannot be read, so its location could not be removed").arg(photo);
}

// Lower case and without a full stop, so that it fits after the colon of ReencodedLine.
QString FrameReencodesText() { return TRunWording::tr("a frame re-encodes the whole picture"); }

QString ReencodedLine(const QString& photo, const QString& why) {
  return TRunWording::tr("%1 re-encoded: %2").arg(photo, why);
}

QString FolderReplacedText(const QString& folder) {
  return TRunWording::tr("%1 was replaced during the run").arg(folder);
}

QString LogSaveFailedLine(const QString& name, const QString& why) {
  return TRunWording::tr("Saving log file %1 failed (%2)").arg(name, why);
}

QString UnknownReasonText() { return TRunWording::tr("unknown reason"); }

QString FolderNotCreatedText(const QString& folder, const QString& why) {
  return TRunWording::tr("cannot create folder %1: %2").arg(folder, why);
}

QString SourceFolderRefusedText(const QString& folder) {
  return TRunWording::tr("%1 is one of the source's folders").arg(folder);
}

// TSearcher gives this both to an entry with such a name and to everything found below a folder
// with one. ListedPhotos has the same English words in its own context, "PhotoList", so a change
// here needs a change and a translation there too.
QString InvalidNameText() { return TRunWording::tr("the name is not valid in the system's file name encoding"); }

// folder is used by rrSourceMissing and rrOutputInSource only. A value outside the enum gives an
// empty text.
QString RefusalText(TRunRefusal refusal, const QString& folder) {
  switch (refusal) {
    case rrNoSource:
      return TRunWording::tr("Please select source folder first!");
    case rrNoDestination:
      return TRunWording::tr("Please select destination folder first!");
    case rrSourceMissing:
      return TRunWording::tr("Source folder %1 does not exist!").arg(folder);
    case rrNoPhotos:
      return TRunWording::tr("No photos found!");
    case rrNoText:
      return TRunWording::tr("Please enter some text to stamp!");
    case rrSameFolders:
      return TRunWording::tr("Destination folder is the same as the source folder!");
    case rrOutputInSource:
      return TRunWording::tr("Output folder %1 is the source folder or one of its sub-folders!").arg(folder);
  }
  return QString();
}

QString CounterText(int done, int count) { return TRunWording::tr("%1 of %2").arg(N(done), N(count)); }

QString UnderWayText(const QString& photo) {
  return TRunWording::tr("Stamping image \"%1\"...").arg(VisibleText(QFileInfo(photo).fileName()));
}

QString SummaryText(int stamped, int count, qint64 elapsedMs, QChar timeSeparator) {
  // Answers zero before Counted sees it, and gives no time.
  if (stamped == 0) return TRunWording::tr("No photos stamped!");
  // tr() fills in %n, Counted settles the plural by the stamped count, and arg() comes last: 3 of
  // 5 photos in 65000 ms give "3 of 5 photos stamped successfully in 00:01:05!".
  return Counted(TRunWording::tr("%n of %1 photo(s) stamped successfully in %2!", nullptr, stamped), stamped)
      .arg(N(count), ElapsedText(elapsedMs, timeSeparator));
}

namespace {

// What follows a summary when files were left alone: nothing when none were.
QString OthersText(int others) {
  // The text below starts with a space, so it can be appended straight to a finished summary.
  if (others <= 0) return QString();
  return Counted(TRunWording::tr(" %n other file(s) left alone.", nullptr, others), others);
}

QString RunCountsSummary(const TBatchResult& result) {
  // Each visited photo counts once: a photo written with a failure is a
  // failure; one kept in the destination counts as stamped.
  const int failed = result.FailedCount;
  const int skipped = result.SkippedCount;
  // Counted from the visited photos, not all those found, since a stopped run leaves some
  // unvisited: 10 visited, 2 skipped and 1 failed give 7. Kept photos are not subtracted; they are
  // told apart only in the words of kept.
  const int stamped = result.VisitedCount - skipped - failed;
  const QString time = ElapsedText(result.ElapsedMs, result.Format.TimeSeparator);
  // Ends with a comma and a space because the skipped count follows it directly, as in "2 of them
  // already in the destination, 1 skipped, 0 failed".
  const QString kept = result.KeptCount > 0
                           ? TRunWording::tr("%1 of them already in the destination, ").arg(N(result.KeptCount))
                           : QString();
  // Tested first, so a stopped run tells how far it got even when nothing was stamped or nothing
  // went wrong.
  if (result.Outcome == boStopped)
    return TRunWording::tr("Stopped after %1 of %2 photos (%3 stamped, %4%5 skipped, %6 failed) in %7.")
        .arg(N(result.VisitedCount), N(result.PhotoCount), N(stamped), kept, N(skipped), N(failed), time);
  // The short sentence also needs KeptCount to be zero, or photos kept from before would pass for
  // newly stamped ones.
  if (skipped == 0 && failed == 0 && result.KeptCount == 0)
    return SummaryText(stamped, result.PhotoCount, result.ElapsedMs, result.Format.TimeSeparator);
  const QString counts = kept + TRunWording::tr("%1 skipped, %2 failed").arg(N(skipped), N(failed));
  // Without this case a run with 2 skipped and 1 failed would start with a zero count; it reads
  // "No photos stamped! 2 skipped, 1 failed." instead.
  if (stamped == 0) return TRunWording::tr("No photos stamped! %1.").arg(counts);
  // The counts go before the time, which matters least where the room is short.
  return Counted(TRunWording::tr("%n of %1 photo(s) stamped successfully (%2) in %3!", nullptr, stamped), stamped)
      .arg(N(result.PhotoCount), counts, time);
}

}  // namespace

// Added outside RunCountsSummary so that each of its endings, the stopped one included, gets the
// files left alone.
QString RunSummary(const TBatchResult& result) { return RunCountsSummary(result) + OthersText(result.OtherCount); }

QString DryRunSummaryText(int stamped, int count, int others) {
  if (stamped == 0)
    return TRunWording::tr("Dry run: no photos would be stamped; nothing was written.") + OthersText(others);
  // Each sentence settles its plural by its own number before the two are joined: 3 of 4 photos
  // and 1 other file give "3 of 4 photos would be stamped" and "1 other file left alone".
  return Counted(TRunWording::tr("Dry run: %n of %1 photo(s) would be stamped; nothing was written.", nullptr, stamped),
                 stamped)
             .arg(N(count)) +
         OthersText(others);
}
