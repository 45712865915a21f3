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
QString RunHeaderLine(const QString& source, const QString& destination, int count);
// A photo's own line, from how its turn ended: Reason says which words; Why
// is the system's reason in brackets, Step the step that found no memory,
// Path the stamped file a dry run would write, Note what follows the words
// (MendedText, a refit, a copy's note).
struct TPhotoLine {
  TPhotoReason Reason = prNone;
  QString Why;
  QString Step;
  QString Path;
  QString Note;
  bool DryRun = false;
};
TPhotoLine PhotoLine(TPhotoReason reason, const QString& why = QString(), const QString& note = QString());
QString PhotoLogLine(const QString& photo, const TPhotoLine& line);
// What a copy into the unstamped folder adds to the photo's line: where it
// would go in a dry run, or why it failed.
QString CopyWouldGoNote(const QString& copy);
QString CopyFailedNote(const QString& why);
// What a photo's line adds when its stamped file takes the place of a damaged one.
QString MendedText();
// Lossless mode: why not every Huffman table is the photo's own, on its success line.
QString RefittedNote(const QString& refitted);
// A piece of metadata that could not go along with a stamped photo.
enum TMetadataPiece { mpMark, mpExif, mpIptc, mpXmp, mpThumbnail, mpSegments, mpColorProfile };
QString MetadataFailedLine(const QString& photo, TMetadataPiece piece);
// The photo is stamped without its thumbnail, and why.
QString ThumbnailLeftOutLine(const QString& photo, const QString& why);
QString ThumbnailUnreadableLine(const QString& photo);
// What the photo's file holds that its stamped file cannot keep.
QString NotCarriedLine(const QString& photo, const QString& what);
// Lossless mode: why a photo of another format than JPEG is encoded whole.
QString LosslessIsForJPEGText();
// The run's line when resizing turns the lossless mode off.
QString ResizeLosslessOffLine();
// A photo whose XMP packet cannot be read goes without it when its location is removed.
QString LocationXMPLeftOutLine(const QString& photo);
// Why lossless mode re-encodes a framed photo.
QString FrameReencodesText();
// Lossless mode: why the photo was encoded whole.
QString ReencodedLine(const QString& photo, const QString& why);
// A folder that was replaced during the run, as a reason.
QString FolderReplacedText(const QString& folder);
// The auto-saved log could not be written.
QString LogSaveFailedLine(const QString& name, const QString& why);
QString UnknownReasonText();
// A folder of the output that could not be made, and why.
QString FolderNotCreatedText(const QString& folder, const QString& why);
// An output folder that is one of the source's, as a reason.
QString SourceFolderRefusedText(const QString& folder);
// Why a found entry cannot be read under its name.
QString InvalidNameText();

// --- The checks' messages, for the message box and the terminal ------------

enum TRunRefusal {
  rrNoSource,        // no source folder chosen
  rrNoDestination,   // no destination folder chosen
  rrSourceMissing,   // folder: the source, which does not exist
  rrNoPhotos,        // none found
  rrNoText,          // nothing to stamp
  rrSameFolders,     // the destination is the source
  rrOutputInSource,  // folder: an output folder that is one of the source's
};
QString RefusalText(TRunRefusal refusal, const QString& folder = QString());

// --- The summary, for the log, the message box and the status bar ---------

// "12 of 345": the one wording of a count of photos, in the status bar, the
// progress window and the preview alike.
QString CounterText(int done, int count);
// What the window's status bar says while the photo's own work is under way.
QString UnderWayText(const QString& photo);
// The summary line of a run that stamped some of count photos in elapsedMs.
// Only the part of the time beyond whole days shows; ":" is timeSeparator.
QString SummaryText(int stamped, int count, qint64 elapsedMs, QChar timeSeparator);
// The summary of a finished run, for the log, the message box and the status
// bar alike: SummaryText when every visited photo was stamped; otherwise it also
// says how many were skipped and failed (and kept, already stamped in the
// destination, which count as stamped), and a stopped run where it stopped:
//   "28 of 30 photos stamped successfully (1 skipped, 1 failed) in 00:00:12!"
//   "No photos stamped! 3 skipped, 0 failed."
//   "30 of 30 photos stamped successfully (20 of them already in the destination, 0 skipped, 0 failed) in 00:00:12!"
//   "Stopped after 30 of 200 photos (28 stamped, 1 skipped, 1 failed) in 00:00:12."
// Files left alone (neither photos nor pictures) add " 12 other files left alone.".
QString RunSummary(const TBatchResult& result);
// The summary line of a dry run in which some of count photos would be
// stamped, with the files left alone.
QString DryRunSummaryText(int stamped, int count, int others = 0);
