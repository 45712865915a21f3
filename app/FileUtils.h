// FileUtils: finding the photos of a run, where each one's outputs go, free
// output names and the unchanged copy of a photo that is not stamped. The path
// delimiter and the folder-name rule are the settings' (settings/FolderNames.h).
//
// Folder texts end with the path delimiter; paths are joined as plain strings
// and never normalised, so what the user typed is what the log shows.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "settings/FolderNames.h"

class ILogSink;
struct TOutput;

// Appends to list every entry of the mask's folder whose name matches the
// mask's file pattern ("*" any run, "?" any one character, letter case
// ignored), then, when recurse is set, the matches of each sub-folder (depth
// first). Each folder is listed in name order; folders whose name begins with
// "." are never searched. The list is not emptied. False, and nothing found,
// when the mask has no folder part.
bool FindPhotos(const QString& mask, QStringList& list, bool recurse);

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
TOutputPaths OutputPaths(const QString& photoPath, const QString& source,
                         const QString& destination, const TOutput& output);

// The folder part of a path up to and including its last delimiter; empty when
// the path has none.
QString ExtractFolder(const QString& path);
// The last component of a path.
QString ExtractFileName(const QString& path);

// True when the folder exists or was created with all missing parents.
bool ForceFolder(const QString& folder);

// A path that names no existing file or folder: path itself is not answered
// (unless empty), but base + " (N)" + extension for the first free N from 2 on.
// A counter left by an earlier run is not repeated: "img (3).jpg" starts again
// at "img (2).jpg".
QString MakeUniqueFileName(const QString& path);

// Copies the photo unchanged to target, replacing a file of that name; the
// target appears whole or not at all. Creates missing folders. Failures are
// logged ("Failed to create folder " + folder, or the photo's file name +
// " copy failed"), forced and time-stamped; nothing is thrown.
void CreateCopy(const QString& photoPath, const QString& targetPath, ILogSink& log);
