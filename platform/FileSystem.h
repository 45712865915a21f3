// FileSystem: what the batch run asks of the file system beyond Qt.
//
// A file's identity (device and inode; on Windows the volume and file index)
// tells one file from another however its paths are spelt, so that a run can
// recognise its own photos behind links and never write over them. Folders are
// listed relative to an open handle, so a tree deeper than the system's path
// limit is still listed, and each entry says whether its name survives the trip
// through the file name encoding (Qt's conversion replaces bytes that are not
// valid UTF-8, and the replaced name opens nothing, or another file).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFile;

struct TFileIdentity {
  quint64 Device = 0;
  quint64 Index = 0;  // inode, or the Windows file index
  bool Valid = false;
  bool operator==(const TFileIdentity&) const = default;
};

size_t qHash(const TFileIdentity& identity, size_t seed = 0) noexcept;

enum TEntryKind {
  ekMissing,  // nothing there (or a link that leads nowhere, when links are followed)
  ekFile,     // a regular file
  ekFolder,
  ekLink,   // a symbolic link (only when links are not followed)
  ekOther,  // a device, pipe, socket...
};

struct TFileStatus {
  TEntryKind Kind = ekMissing;
  TFileIdentity Identity;
  int Permissions = 0644;  // the mode's permission bits (POSIX); 0644 elsewhere
  QString Error;           // the system's reason when Kind is ekMissing
};

// What is at the path; followLinks false describes a link itself.
TFileStatus FileStatus(const QString& path, bool followLinks = true);
// True when both paths name one existing file, however they are spelt
// (another case, "..", a link).
bool SameFile(const QString& a, const QString& b);
// True when anything at all has the name, a link that leads nowhere included.
bool EntryExists(const QString& path);

// Opens an existing regular file for reading. Never waits on a pipe or a
// device: anything but a regular file is refused. False with the system's
// reason in error.
bool OpenForReading(QFile& file, const QString& path, QString* error = nullptr);

#ifndef Q_OS_WIN
// Opens file for reading on a handle already open; the handle is closed when
// the file is, or here when file cannot take it.
bool ReadOnHandle(QFile& file, int fd);
#endif

// The system's text for an error code (errno, or GetLastError on Windows).
QString SystemErrorText(int code);
// Why an entry of this kind is not read or replaced as a file ("Is a
// directory", "Not a regular file"...); for ekMissing, that nothing is there.
QString NotAFileText(TEntryKind kind);
// The text for a name that is taken ("File exists").
QString NameTakenText();

struct TFolderEntry {
  QString Name;                 // as text; bytes that are no UTF-8 are shown as \xNN
  bool NameValid = true;        // false: Name does not lead back to this entry
  TEntryKind Kind = ekMissing;  // links followed
  TFileIdentity Identity;       // of what a link leads to
  qint64 Size = -1;             // bytes of a file (links followed); -1 unknown
  QByteArray Raw;               // the name's own bytes (POSIX)
};

// An open folder. Sub-folders are opened relative to their parent, so the
// depth of a tree is not limited by the length of its paths.
class TFolder {
 public:
  explicit TFolder(const QString& path);
  // The entry (a folder, or a link to one) of parent.
  TFolder(const TFolder& parent, const TFolderEntry& entry);
  ~TFolder();
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  bool IsOpen() const;
  TFileIdentity Identity() const;
  // Every entry except "." and "..", in the system's order. keepGoing is asked
  // every few hundred entries; when it answers false the listing ends there.
  std::vector<TFolderEntry> Entries(const std::function<bool()>& keepGoing = {}) const;

 private:
  struct TData;
  std::unique_ptr<TData> D;
};

// A file name's bytes as text: valid UTF-8 decoded, every other byte as \xNN.
QString ShownFileName(const QByteArray& raw);
