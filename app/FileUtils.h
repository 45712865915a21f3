// FileUtils: finding the photos of a run, where each one's outputs go, free
// output names and the unchanged copy of a photo that is not stamped. The path
// delimiter and the folder-name rule are the settings' (settings/FolderNames.h).
//
// Folder texts end with the path delimiter; paths are joined as plain strings
// and never normalised, so what the user typed is what the log shows.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/FileSystem.h"
#include "settings/FolderNames.h"

class ILogSink;
class TSafeFile;
struct TOutput;

// Appends to list every entry of the mask's folder whose name matches the
// mask's file pattern ("*" any run, "?" any one character, letter case
// ignored) and that is not a folder, then, when recurse is set, the matches of
// each sub-folder (depth first). Each folder is listed in name order; folders
// whose name begins with "." are never searched, and each folder is searched
// once however many links lead to it. The list is not emptied. False, and
// nothing found, when the mask has no folder part.
bool FindPhotos(const QString& mask, QStringList& list, bool recurse);

// One entry the search found.
struct TFoundPhoto {
  QString Path;
  // Why the entry cannot be read under Path (its name is not valid in the
  // file name encoding); empty for an ordinary entry.
  QString Problem;
  TFileIdentity Identity;  // of the file it names (links followed); invalid when it names nothing
};

struct TPhotoSearch {
  bool Recurse = false;
  // Folders never searched, nor anything below them (the run's destination).
  QList<TFileIdentity> Excluded;
  // Asked between folders and every few hundred entries; true ends the search.
  std::function<bool()> Stop;
  // Set when Stop ended the search.
  bool Stopped = false;
};

// The search above with the run's needs: the finds with their identities and
// problems, excluded folders, and a way to stop.
bool FindPhotos(const QString& mask, QList<TFoundPhoto>& found, TPhotoSearch& search);

// True when name matches a wildcard pattern, ignoring letter case.
bool MatchesMask(const QString& name, const QString& pattern);

// Where one photo's outputs go.
struct TOutputPaths {
  QString Relative;       // the photo path below the source folder
  QString Stamped;        // destination + stamped subfolder + relative
  QString Unstamped;      // destination + unstamped subfolder + relative
  QString StampedFolder;  // folder part of Stamped, with its delimiter
};

// The photo path with the first occurrence of the source folder text removed
// (letter case ignored), mirrored under the destination's two subfolders.
TOutputPaths OutputPaths(const QString& photoPath, const QString& source, const QString& destination,
                         const TOutput& output);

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
// repeated: "img (3).jpg" starts again at "img (2).jpg".
QString MakeUniqueFileName(const QString& path);

// Copies the photo unchanged to target, replacing a regular file of that name
// (never a link, a folder, or a file isProtected names); the target appears
// whole or not at all, with the photo's permission bits (less the umask) and
// modification time. Creates missing folders. Failures are logged ("Failed to
// create folder " + folder, or the photo's file name + " copy failed (" +
// reason + ")"), forced and time-stamped; nothing is thrown.
void CreateCopy(const QString& photoPath, const QString& targetPath, ILogSink& log,
                const std::function<bool(const TFileIdentity&)>& isProtected = {});
// CreateCopy in two halves, for a run that names its files in an order of its
// own: PrepareCopy writes and syncs the copy without naming it (null, its
// failure logged, when it cannot), FinishCopy names it (false, its failure
// logged, when it cannot).
std::unique_ptr<TSafeFile> PrepareCopy(const QString& photoPath, const QString& targetPath, ILogSink& log,
                                       const std::function<bool(const TFileIdentity&)>& isProtected = {});
bool FinishCopy(TSafeFile& copy, const QString& photoPath, ILogSink& log);
