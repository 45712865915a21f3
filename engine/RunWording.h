// RunWording: the words of a batch run, each made in one place: the log's
// lines (the run's header, a photo's line and its notes, the summary), and
// the texts the window's status bar shows. Every text goes through tr().
#pragma once

#include <QString>

#include "engine/RunEvents.h"

struct TBatchResult;

// --- The log ---------------------------------------------------------------

// The rule that frames a run's lines.
QString RunRuleLine();
// "Source: S; Destination: D; Files: N".
QString RunHeaderLine(const QString& Source, const QString& Destination, int Count);
// A photo's own line, from how its turn ended: Reason says which words; Why
// is the system's reason in brackets, Step the step that found no memory,
// Path the stamped file a dry run would write, Note what follows the words
// (MendedText, a refit, CopyNote).
struct TPhotoLine {
  TPhotoReason Reason = prNone;
  QString Why;
  QString Step;
  QString Path;
  QString Note;
  bool DryRun = false;
};
TPhotoLine PhotoLine(TPhotoReason Reason, const QString& Why = QString(), const QString& Note = QString());
QString PhotoLogLine(const QString& Photo, const TPhotoLine& Line);
// What a copy into the unstamped folder adds to the photo's line: where it
// would go in a dry run, or why it failed.
QString CopyWouldGoNote(const QString& Copy);
QString CopyFailedNote(const QString& Why);
// What a photo's line adds when its stamped file takes the place of a damaged one.
QString MendedText();
// Lossless mode: why not every Huffman table is the photo's own, on its success line.
QString RefittedNote(const QString& Refitted);
// A piece of metadata that could not go along with a stamped photo.
enum TMetadataPiece { mpMark, mpExif, mpIptc, mpXmp, mpThumbnail, mpSegments, mpColorProfile };
QString MetadataFailedLine(const QString& Photo, TMetadataPiece Piece);
// The photo is stamped without its thumbnail, and why.
QString ThumbnailLeftOutLine(const QString& Photo, const QString& Why);
QString ThumbnailUnreadableLine(const QString& Photo);
// Lossless mode: why the photo was encoded whole.
QString ReencodedLine(const QString& Photo, const QString& Why);
// A folder that was replaced during the run, as a reason.
QString FolderReplacedText(const QString& Folder);
// The auto-saved log could not be written.
QString LogSaveFailedLine(const QString& Name, const QString& Why);
QString UnknownReasonText();

// --- The checks' messages, for the message box and the terminal ------------

enum TRunRefusal {
  rfNoSource,        // no source folder chosen
  rfNoDestination,   // no destination folder chosen
  rfSourceMissing,   // Folder: the source, which does not exist
  rfNoPhotos,        // none found
  rfNoText,          // nothing to stamp
  rfSameFolders,     // the destination is the source
  rfOutputInSource,  // Folder: an output folder that is one of the source's
};
QString RefusalText(TRunRefusal Refusal, const QString& Folder = QString());

// --- The summary, for the log, the message box and the status bar ---------

// "000012 / 000345": both numbers zero-padded to at least 6 digits.
QString CounterText(int Stamped, int Count);
// What the window's status bar says while the photo's own work is under way.
QString UnderWayText(const QString& Photo);
// The summary line of a run that stamped Stamped of Count photos in ElapsedMs.
// Only the part of the time beyond whole days shows; ":" is the current time separator.
QString SummaryText(int Stamped, int Count, qint64 ElapsedMs);
// The summary of a finished run, for the log, the message box and the status
// bar alike: SummaryText when every visited photo was stamped; otherwise it also
// says how many were skipped and failed (and kept, already stamped in the
// destination, which count as stamped), and a stopped run where it stopped:
//   "28 of 30 photos stamped successfully (1 skipped, 1 failed) in 00:00:12!"
//   "No photos stamped! 3 skipped, 0 failed."
//   "30 of 30 photos stamped successfully (20 of them already in the destination, 0 skipped, 0 failed) in 00:00:12!"
//   "Stopped after 30 of 200 photos (28 stamped, 1 skipped, 1 failed) in 00:00:12."
QString RunSummary(const TBatchResult& Result);
// The summary line of a dry run in which Stamped of Count photos would be stamped.
QString DryRunSummaryText(int Stamped, int Count);
