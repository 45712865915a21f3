// PhotoSearch: finding the photos of a run in its source folder.
//
// Folder texts end with the path delimiter; paths are joined as plain strings
// and never normalised, so what the user typed is what the log shows.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/FileSystem.h"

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
  // A picture the program cannot stamp: why (its line says so); empty for a photo.
  QString Unsupported;
  // Where its stamped file goes below the stamped folder (a list source);
  // empty: its path below the source folder.
  QString Relative;
  qint64 Size = -1;  // bytes, what the photo's work is expected to cost; -1 unknown
};

struct TPhotoSearch {
  bool Recurse = false;
  // Folders never searched, nor anything below them (the run's destination).
  QList<TFileIdentity> Excluded;
  // Asked between folders and every few hundred entries; true ends the search.
  std::function<bool()> Stop;
  // Set when Stop ended the search.
  bool Stopped = false;
  // The folders the search entered (their identities), the start included.
  QSet<TFileIdentity> Visited;
  // The run's search: the files that are neither photos nor pictures, left alone.
  int Others = 0;
};

// The search above with the run's needs: the finds with their identities and
// problems, excluded folders, and a way to stop.
bool FindPhotos(const QString& mask, QList<TFoundPhoto>& found, TPhotoSearch& search);

// True when name matches a wildcard pattern, ignoring letter case.
bool MatchesMask(const QString& name, const QString& pattern);
