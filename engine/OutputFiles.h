// OutputFiles: where each photo's outputs go, the folders they go into, free
// output names and the unchanged copy of a photo that is not stamped. The path
// delimiter and the folder-name rule are the settings' (settings/FolderNames.h).
//
// Folder texts end with the path delimiter; paths are joined as plain strings
// and never normalised, so what the user typed is what the log shows.
#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <memory>

#include "platform/FileSystem.h"
#include "settings/FolderNames.h"

class ILogSink;
class TSafeFile;
class TWriteFolder;
struct TOutput;

// Where one photo's outputs go.
struct TOutputPaths {
  QString Relative;       // the photo path below the source folder
  QString Stamped;        // destination + stamped subfolder + relative
  QString Unstamped;      // destination + unstamped subfolder + relative
  QString StampedFolder;  // folder part of Stamped, with its delimiter
};

// The photo path with the first occurrence of the source folder text removed
// (letter case ignored), mirrored under the destination's two subfolders. A
// photo written as a JPEG in place of its own format (asJPEG) is stamped under
// its name with ".jpg" in place of its extension.
TOutputPaths OutputPaths(const QString& photoPath, const QString& source, const QString& destination,
                         const TOutput& output, bool asJPEG = false);

// The same for a photo whose path below the source is relative.
TOutputPaths RelativeOutputPaths(const QString& relative, const QString& destination, const TOutput& output,
                                 bool asJPEG = false);

// The path with ".jpg" in place of its name's extension (added where it has none).
QString JPEGFileName(const QString& path);

// The folder part of a path up to and including its last delimiter; empty when
// the path has none.
QString ExtractFolder(const QString& path);
// The last component of a path.
QString ExtractFileName(const QString& path);

// True when the folder exists or was created with all missing parents.
bool ForceFolder(const QString& folder);

// A path that names nothing (no file, folder or link, not even a broken one):
// path itself is not answered (unless empty), but base + " (N)" + extension for
// the first free N from 2 on. A counter left by an earlier run is not
// repeated: "img (3).jpg" starts again at "img (2).jpg". When taken is given,
// it says whether a candidate path's name is taken (in a folder held open).
QString MakeUniqueFileName(const QString& path, const std::function<bool(const QString&)>& taken = {});

// The output folder folderText (the destination's text followed by one or
// more folder levels, each ending with a delimiter), opened level by level
// from the destination's handle, made where missing when create is set, and
// never through a link; a level whose identity refused names is refused too.
// Null with the reason ("cannot create folder F: reason", "F is a symbolic
// link") in error.
std::shared_ptr<TWriteFolder> OpenOutputFolder(const std::shared_ptr<TWriteFolder>& destination,
                                               const QString& destinationText, const QString& folderText, bool create,
                                               const std::function<bool(const TFileIdentity&)>& refused,
                                               QString* error);

// How an unchanged copy takes its name.
struct TCopyRules {
  std::shared_ptr<const TWriteFolder> Folder;  // the target's folder, held open; null: opened by its path
  // A taken name: replaced (a regular file only), or the next free name tried.
  bool Replace = true;
  std::function<bool(const TFileIdentity&)> Protected;  // never replaced, whatever the rule
};

// Copies the photo unchanged to target, replacing a regular file of that name
// (never a link, a folder, or a file isProtected names); the target appears
// whole or not at all, with the photo's permission bits (less the umask) and
// modification time. Creates missing folders. A failure is logged as one line,
// the photo's path + " copy failed (" + reason + ")", forced and
// time-stamped; nothing is thrown.
void CreateCopy(const QString& photoPath, const QString& targetPath, ILogSink& log,
                const std::function<bool(const TFileIdentity&)>& isProtected = {});
// A copy in two halves, for a run that names its files in an order of its
// own: PrepareCopy writes and syncs the copy without naming it (null, with
// the reason in error, when it cannot), FinishCopy names it and syncs its
// folder (false, with the reason, when it cannot).
std::unique_ptr<TSafeFile> PrepareCopy(const QString& photoPath, const QString& targetPath, const TCopyRules& rules,
                                       QString& error);
bool FinishCopy(TSafeFile& copy, QString& error);
// The line of a copy that failed: photo + " copy failed (" + reason + ")".
QString CopyFailureText(const QString& photoPath, const QString& reason);
