// SafeFile: a file that appears whole under its name or not at all, and never
// takes the place of something it must not.
//
// The bytes go to a file that has no name yet (Linux O_TMPFILE), or, where the
// file system cannot make one, to a hidden temporary name in the target's
// folder. Commit syncs the file once and then gives it its name (Sync and
// Commit may also be called apart, so that a file written and synced on one
// thread is named on another, in an order of the caller's choosing):
//  - a free name is taken atomically and only if still free (a link, or a
//    rename that refuses to replace), so two writers never take one name;
//  - a name that is taken is replaced only when the rule allows it and what has
//    the name is a regular file: a link is never followed nor replaced, a folder
//    never replaced, and a protected file (a photo being read) never replaced;
//  - otherwise NextName proposes another name, and the file tries that one.
// Nothing ever opens an existing file for writing, so no file can be changed
// through a link or a second name.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/FileSystem.h"

// A folder that files are written into, held open. Files are made and named
// relative to it, so what happens to its path meanwhile cannot send them
// elsewhere; its sub-folders are opened (and made) one level at a time from
// it, never through a link.
class TWriteFolder : public std::enable_shared_from_this<TWriteFolder> {
 public:
  // The folder at path, links in path followed (the path is the user's own
  // choice), made with its missing parents when create is set. Null with the
  // system's reason in error.
  static std::shared_ptr<TWriteFolder> Open(const QString& path, bool create, QString* error = nullptr);
  ~TWriteFolder();
  TWriteFolder(const TWriteFolder&) = delete;
  TWriteFolder& operator=(const TWriteFolder&) = delete;

  // The entry name of this folder (one level), made when missing and create
  // is set; a link, or anything else that is no folder, is refused. shown is
  // its path as logs show it. Null with the reason in error.
  std::shared_ptr<TWriteFolder> Child(const QString& name, const QString& shown, bool create,
                                      QString* error = nullptr) const;
  // True while the path this folder was reached by still leads to it, level
  // after level, through no link.
  bool StillReached() const;
  // Writes the folder's entries out, so that names made in it survive a power loss.
  bool Sync(QString* error = nullptr) const;
  // What is at name in this folder, links not followed.
  TFileStatus Status(const QString& name) const;
  // Opens the regular file name of this folder to be read; a link is not followed.
  bool OpenForReading(QFile& file, const QString& name) const;

  QString Path() const { return FPath; }
  TFileIdentity Identity() const { return FIdentity; }
  // The POSIX handle (-1 elsewhere).
  int Handle() const { return FFd; }

 private:
  TWriteFolder() = default;
  QString FPath;
  QString FName;
  std::shared_ptr<const TWriteFolder> FParent;
  TFileIdentity FIdentity;
  int FFd = -1;
};

enum TReplaceRule {
  rrNever,        // a taken name is never replaced
  rrRegularFile,  // a regular file of that name is replaced; anything else refused
};

struct TSafeFileOptions {
  TReplaceRule Replace = rrRegularFile;
  // The next name to try when the name is taken and not replaced. Empty (or
  // an empty answer): give up, and NameTaken() is true.
  std::function<QString(const QString& taken)> NextName;
  // Files that are never replaced, whatever the rule: their names count as taken.
  std::function<bool(const TFileIdentity&)> Protected;
  // A regular file (not protected) that the rule keeps is replaced all the
  // same when this says so of its name: a damaged file to be mended.
  std::function<bool(const QString& taken)> Mend;
  // The new file's permission bits before the umask (POSIX).
  int Permissions = 0666;
  // The modification time to give the file; invalid: the time of writing.
  QDateTime Modified;
  // The folder the file is made and named in (the file name's folder part
  // then only shows); null: the file name's folder, opened as it is named.
  std::shared_ptr<const TWriteFolder> Folder;
  // Sync the folder once the file has its name, so that the name survives a power loss.
  bool SyncFolder = true;
};

class TSafeFile : public QIODevice {
  Q_OBJECT
 public:
  explicit TSafeFile(const QString& fileName, TSafeFileOptions options = {});
  ~TSafeFile() override;  // discards what was not committed

  // WriteOnly: starts the file beside its target. False with ErrorText.
  bool open(OpenMode mode) override;
  // Writes out and syncs once; the file keeps waiting for its name. False:
  // the file is dropped; ErrorText says why.
  bool Sync();
  // Writes out, syncs once (unless Sync did), names the file and syncs its
  // folder (unless SyncFolder is off). False:
  // nothing has the new bytes; ErrorText says why (the system's reason), or
  // NameTaken().
  bool Commit();
  // Writes the parts in order (after what was written before), straight from
  // their buffers with one gathered write. False with ErrorText.
  bool WriteParts(std::initializer_list<QByteArrayView> parts);
  // Drops the file; nothing is left on the disk.
  void Discard();
  void close() override;

  // The name the file has once committed (NextName may have changed it).
  QString FileName() const { return FName; }
  QString ErrorText() const { return FError; }
  bool NameTaken() const { return FTaken; }
  // Committed in the place of a file that had the name.
  bool Replaced() const { return FReplaced; }
  bool isSequential() const override { return true; }

  // The file does no event processing, so it may be handed to another thread
  // between calls; the workers of a batch run write and sync files that the
  // run names in list order.

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  struct TPlatform;
  bool Fail(const QString& reason);
  bool FlushBuffer();
  bool Publish();

  QString FTarget;
  QString FName;
  std::shared_ptr<const TWriteFolder> FFolder;
  TSafeFileOptions FOptions;
  QByteArray FBuffer;
  QString FError;
  bool FTaken = false;
  bool FReplaced = false;
  bool FSynced = false;
  std::unique_ptr<TPlatform> P;
};

// Writes bytes as one safe file; the name used goes to savedAs.
// The same for bytes in several buffers, written in order with one gathered
// write, so that none of them is copied.
bool WriteSafeFile(const QString& fileName, std::initializer_list<QByteArrayView> parts,
                   const TSafeFileOptions& options, QString* error = nullptr, QString* savedAs = nullptr);
bool WriteSafeFile(const QString& fileName, const QByteArray& bytes, const TSafeFileOptions& options,
                   QString* error = nullptr, QString* savedAs = nullptr);

// Tests turn the unnamed files off to walk the path of file systems without them.
void SetUnnamedTemporaryFiles(bool enabled);
