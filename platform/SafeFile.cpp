// SafeFile: the temporary file, its one sync and the naming rules, over
// POSIX (Linux's unnamed files, linkat, renameat2) and the Win32 file API.
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/Interrupt.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>
#endif

namespace {

// Writes a file out of sight and gives it its name once its bytes are synced. TSafeFile collects
// writes in FBuffer and hands them to TPlatform, whose two versions hold the temporary file and
// answer 0, a system error code or a negative marker. The order is open, writes, Sync, Commit;
// Commit runs Sync itself if need be, then Publish picks a free or replaceable name. TWriteFolder
// stands for the target's folder: on POSIX names are resolved against its open handle, on Windows
// against its path. Until publication succeeds, Discard removes whatever was written.
std::atomic<bool> gUnnamed{true};

// A threshold, not a limit: with 1,000,000 bytes waiting, a write of 100,000 more sends all
// 1,100,000 on together.
constexpr qint64 kBufferSize = 1 << 20;
// Bounds the loop in Publish, where moving on to a next name and losing a race for a free one each
// use up a try.
constexpr int kMaxNames = 100000;

// The hidden name a file waits under, beside its target (both names within their folder).
QString TemporaryName(const QString& leaf) {
  // For photo.jpg this gives .photo.jpg.<random, base 36>.tmp. The number only makes a clash
  // unlikely; callers create or link the name exclusively and draw again when it is taken.
  return QLatin1Char('.') + leaf + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36) +
         QStringLiteral(".tmp");
}

QString LeafOf(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// Read when a POSIX file is opened, so a change leaves files already open as they are; the Windows
// side does not consult it.
void SetUnnamedTemporaryFiles(bool enabled) { gUnnamed = enabled; }

#ifdef Q_OS_WIN

// ---------------------------------------------------------------- Windows ---

namespace {
std::wstring Native(const QString& path) {
  return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}
// Answered by PublishNew in place of an error code, so that Publish looks at the name again
// instead of failing.
enum { kTaken = -1 };
}  // namespace

// Temp is non-empty as long as there is a temporary file for Drop to delete, and Deferral is held
// for the same span. Handle is closed earlier, by Sync.
struct TSafeFile::TPlatform {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  QString Temp;
  QString Folder;  // with its trailing delimiter
  std::unique_ptr<TExitDeferral> Deferral;

  // Names are within the folder; Windows opens them by their whole path.
  QString Full(const QString& leaf) const { return Folder + leaf; }

  // The unnamed last parameter is the permissions, which have no use here. Only a name that exists
  // already leads to another try; any other error ends the loop.
  int Open(const std::shared_ptr<const TWriteFolder>& folder, const QString& leaf, int) {
    Folder = folder->Path();
    Deferral = std::make_unique<TExitDeferral>();
    for (int tries = 0; tries < 100; ++tries) {
      Temp = Full(TemporaryName(leaf));
      // CREATE_NEW refuses an existing name, and share mode 0 keeps others from opening the file
      // while it is written.
      Handle = CreateFileW(Native(Temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
      if (Handle != INVALID_HANDLE_VALUE) return 0;
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    // Fetched before the clean-up below, whose own system calls could overwrite the last error.
    const int code = int(GetLastError());
    Temp.clear();
    Deferral.reset();
    return code;
  }
  int Write(const char* data, qint64 size) {
    while (size > 0) {
      DWORD done = 0;
      // WriteFile takes a 32-bit length, so large buffers go in pieces of at most 1 GiB: 2.5 GiB
      // takes three calls.
      const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
      if (!WriteFile(Handle, data, chunk, &done, nullptr)) return int(GetLastError());
      data += done;
      size -= done;
    }
    return 0;
  }
  // Windows gathers writes only for unbuffered, sector-aligned files: one
  // write per part, still straight from each buffer.
  int WriteGathered(std::initializer_list<QByteArrayView> parts) {
    for (QByteArrayView part : parts)
      if (const int e = Write(part.data(), part.size())) return e;
    return 0;
  }
  // The date goes on before the flush. The handle must be closed afterwards because it shares
  // nothing: the file could not be moved while it is open. If the flush fails, the handle stays
  // for Drop to close.
  int Sync(const QDateTime& modified) {
    if (modified.isValid()) {
      // 100-nanosecond ticks since 1601.
      const quint64 ticks = quint64(modified.toMSecsSinceEpoch() + 11644473600000LL) * 10000ULL;
      // The 64-bit count is split into its low and high halves; 1 January 1970 comes to
      // 116444736000000000 ticks.
      FILETIME ft{DWORD(ticks), DWORD(ticks >> 32)};
      SetFileTime(Handle, nullptr, nullptr, &ft);
    }
    if (!FlushFileBuffers(Handle)) return int(GetLastError());
    CloseHandle(Handle);
    Handle = INVALID_HANDLE_VALUE;
    return 0;
  }
  // Moving without MOVEFILE_REPLACE_EXISTING fails when the name is taken.
  int PublishNew(const QString& name) {
    if (MoveFileExW(Native(Temp).c_str(), Native(Full(name)).c_str(), MOVEFILE_WRITE_THROUGH)) return Published();
    const DWORD e = GetLastError();
    return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? kTaken : int(e);
  }
  int Replace(const QString& name) {
    if (MoveFileExW(Native(Temp).c_str(), Native(Full(name)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Published();
    return int(GetLastError());
  }
  // An empty Temp tells Drop that there is nothing left to delete; without this the clean-up would
  // go after a name that has been given up.
  int Published() {
    Temp.clear();
    Deferral.reset();
    return 0;
  }
  // Closes before deleting, since the open handle does not share deletion. A second call finds
  // everything empty and does nothing.
  void Drop() {
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    Handle = INVALID_HANDLE_VALUE;
    if (!Temp.isEmpty()) DeleteFileW(Native(Temp).c_str());
    Temp.clear();
    Deferral.reset();
  }
  bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }
};

#else

// ------------------------------------------------------------------ POSIX ---

namespace {

// Negative, so neither can be mistaken for an errno value. kNoLink makes the caller fall back on
// copying the bytes to a named file.
enum { kTaken = -1, kNoLink = -2 };

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// A short write goes on from where it stopped and a signal before any byte repeats the call; error
// is set only when the answer is false.
bool WriteAll(int fd, const char* data, qint64 size, int* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// Writes every byte of the parts with as few writev calls as the system
// allows, resuming after short writes and signals.
bool WriteAllGathered(int fd, std::initializer_list<QByteArrayView> parts, int* error) {
  // Own copies of the addresses and lengths, because resuming after a short write alters them.
  // Empty parts are left out, so a list of nothing but empty parts makes no system call.
  std::vector<iovec> iov;
  iov.reserve(parts.size());
  for (QByteArrayView part : parts)
    if (!part.isEmpty()) iov.push_back({const_cast<char*>(part.data()), size_t(part.size())});
  size_t first = 0;
  while (first < iov.size()) {
    const ssize_t n = ::writev(fd, iov.data() + first, int(qMin<size_t>(iov.size() - first, IOV_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    // Skips the entries written whole, then shortens the one cut through. With parts of 100 and 50
    // bytes and 120 written, the first is passed, done is 20, and the second goes on 20 bytes in
    // with 30 left.
    size_t done = size_t(n);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return true;
}

}  // namespace

// Works in one of two states. With Temp empty the file has no temporary name and, unless linked,
// vanishes when Fd is closed; with Temp set it stands in the folder until it is renamed or
// unlinked. LinkUnnamed and Materialise lead from the first state to the second.
struct TSafeFile::TPlatform {
  int Fd = -1;
  QByteArray Temp;  // empty while the file has no name
  QString Leaf;     // the target's name within the folder
  int Dir = -1;     // the folder's handle: every name is made relative to it
  // Shared ownership keeps Dir usable: the folder closes its handle when the last owner lets go.
  std::shared_ptr<const TWriteFolder> Folder;
  int Permissions = 0666;
  std::unique_ptr<TExitDeferral> Deferral;

  // Leaf and Permissions are kept beyond this call because an unnamed file may still need a
  // temporary name, or a named copy, when it is published.
  int Open(const std::shared_ptr<const TWriteFolder>& folder, const QString& leaf, int permissions) {
    Folder = folder;
    Dir = folder->Handle();
    Leaf = leaf;
    // Keeps the read, write and execute bits and drops the set-id and sticky ones; the process's
    // umask still applies on creation.
    Permissions = permissions & 0777;
#ifdef O_TMPFILE
    if (gUnnamed) {
      // Made in the target's own folder, since a link cannot cross file systems. O_EXCL is left
      // out on purpose: with O_TMPFILE it would forbid linking the file later.
      Fd = ::openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, Permissions);
      if (Fd >= 0) return 0;
      // Only a file system without unnamed files sends us to the named way.
      // (Read and write: the bytes may have to be copied to a named file.)
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
#endif
    return OpenNamed();
  }

  int OpenNamed() {
    Deferral = std::make_unique<TExitDeferral>();
    for (int tries = 0; tries < 100; ++tries) {
      const QByteArray temp = Encoded(TemporaryName(Leaf));
      Fd = ::openat(Dir, temp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, Permissions);
      if (Fd >= 0) {
        // Set only after the exclusive create succeeded, so Drop cannot unlink a file that belongs
        // to someone else.
        Temp = temp;
        return 0;
      }
      if (errno != EEXIST) break;
    }
    // Saved before the deferral is released, which may change errno.
    const int code = errno;
    Deferral.reset();
    return code;
  }

  int Write(const char* data, qint64 size) {
    int error = 0;
    return WriteAll(Fd, data, size, &error) ? 0 : error;
  }

  int WriteGathered(std::initializer_list<QByteArrayView> parts) {
    int error = 0;
    return WriteAllGathered(Fd, parts, &error) ? 0 : error;
  }

  // The date is set before fsync so that the same sync covers it. EINVAL and EROFS mean that this
  // kind of file cannot be synced, and count as success.
  int Sync(const QDateTime& modified) {
    if (modified.isValid()) {
      const qint64 ms = modified.toMSecsSinceEpoch();
      // The access time is left alone. 1500 ms becomes 1 second and 500000000 nanoseconds.
      const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
      ::futimens(Fd, times);  // a copy without its date is still a whole copy
    }
    // Space can also run out when the data is written back (delayed
    // allocation, network file systems): this is where that shows.
    if (::fsync(Fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
  }

  // Links the unnamed file under name in the folder; never replaces.
  // kNoLink: this process cannot link it here (no /proc, or not allowed to use it).
  int LinkUnnamed(const QByteArray& name) {
    char proc[64];
    // The /proc entry is a link to the open file; AT_SYMLINK_FOLLOW makes linkat name the file
    // itself instead of that link.
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", Fd);
    if (::linkat(AT_FDCWD, proc, Dir, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int e = errno;
    if (e == EEXIST) return kTaken;
    // ENOENT can mean a missing /proc or a missing target folder. If /proc/self/fd is there, the
    // folder is the cause and another way of linking would not help.
    if (e == ENOENT && ::access("/proc/self/fd", F_OK) == 0) return e;  // the folder went away
    if (e != ENOENT && e != EACCES && e != EPERM) return e;
    // Linking the handle itself needs a privilege.
    if (::linkat(Fd, "", Dir, name.constData(), AT_EMPTY_PATH) == 0) return 0;
    e = errno;
    if (e == EEXIST) return kTaken;
    return e == EPERM || e == ENOENT || e == EACCES ? kNoLink : e;
  }

  // Copies the unnamed file's bytes to a named temporary file and goes on with that.
  int Materialise() {
    // Fd is given over to the new file so that OpenNamed and Write act on it. If no named file can
    // be made, the unnamed one is put back and Drop still closes it.
    const int unnamed = Fd;
    Fd = -1;
    if (const int e = OpenNamed()) {
      Fd = unnamed;
      return e;
    }
    char buf[1 << 16];
    // An explicit offset, because the unnamed file's own position stands at its end after the
    // writing.
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(unnamed, buf, sizeof buf, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int e = n < 0 ? errno : 0;
        ::close(unnamed);
        // The copy needs a sync of its own: the earlier one covered the unnamed file's data only.
        return e ? e : (::fsync(Fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0);
      }
      if (const int e = Write(buf, n)) {
        ::close(unnamed);
        return e;
      }
      at += n;
    }
  }

  // Renames the named temporary file to name, never replacing.
  int PublishNamed(const QByteArray& name) {
#ifdef RENAME_NOREPLACE
    // The first of three ways, each tried only when the one before is not supported here. This one
    // checks the name and renames in a single step.
    if (::renameat2(Dir, Temp.constData(), Dir, name.constData(), RENAME_NOREPLACE) == 0) return Published();
    if (errno == EEXIST) return kTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
    // A file system that cannot rename without replacing: a second link,
    // which fails on a taken name too.
    if (::linkat(Dir, Temp.constData(), Dir, name.constData(), 0) == 0) {
      ::unlinkat(Dir, Temp.constData(), 0);
      // Both names led to the same file after the link, so dropping the temporary one loses no
      // data.
      return Published();
    }
    if (errno == EEXIST) return kTaken;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // No links either: the name is reserved by creating it, then taken over.
    const int reserved = ::openat(Dir, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL settles who gets the name: if another process made it first, this one reports it
    // taken and does not touch it.
    if (reserved < 0) return errno == EEXIST ? kTaken : errno;
    ::close(reserved);
    // Replaces the empty file just created. If that fails, the reservation is removed so that no
    // empty file stays under the target's name.
    if (::renameat(Dir, Temp.constData(), Dir, name.constData()) != 0) {
      const int e = errno;
      ::unlinkat(Dir, name.constData(), 0);
      return e;
    }
    return Published();
  }

  // A taken name is answered before any copying, so the unnamed file can be offered under the next
  // name. Once Materialise has run, Temp is set and later calls go straight to PublishNamed.
  int PublishNew(const QString& name) {
    const QByteArray encoded = Encoded(name);
    if (!Temp.isEmpty()) return PublishNamed(encoded);
    const int e = LinkUnnamed(encoded);
    if (e != kNoLink) return e;
    if (const int m = Materialise()) return m;
    return PublishNamed(encoded);
  }

  // Replaces what has the name (checked to be a regular file) in one rename.
  int Replace(const QString& name) {
    // linkat cannot replace and an unnamed file cannot be renamed, so the file first gets a
    // temporary name. The deferral is taken before that name can appear.
    if (Temp.isEmpty()) {
      Deferral = std::make_unique<TExitDeferral>();
      int e = kTaken;
      for (int tries = 0; tries < 100 && e == kTaken; ++tries) {
        const QByteArray temp = Encoded(TemporaryName(Leaf));
        e = LinkUnnamed(temp);
        if (e == 0) Temp = temp;
      }
      if (e == kNoLink) e = Materialise();
      // After 100 taken names the marker is turned into EEXIST, as the caller converts the answer
      // to a system error text.
      if (e != 0) return e == kTaken ? EEXIST : e;
    }
    // One rename swaps the files: whoever opens the name finds the old file or the new one, whole.
    // On failure Temp is still set, so Drop removes the new file.
    if (::renameat(Dir, Temp.constData(), Dir, Encoded(name).constData()) != 0) return errno;
    return Published();
  }

  // Leaves Fd open; Commit calls Drop afterwards to close it, and the empty Temp keeps that from
  // unlinking anything.
  int Published() {
    Temp.clear();
    Deferral.reset();
    return 0;
  }

  // Closing is enough to free an unnamed file that was never linked; a named one must be unlinked
  // too. Repeated calls do nothing more.
  void Drop() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    if (!Temp.isEmpty()) ::unlinkat(Dir, Temp.constData(), 0);
    Temp.clear();
    Deferral.reset();
  }

  bool IsOpen() const { return Fd >= 0; }
};

#endif

// ------------------------------------------------------------ both sides ---

TSafeFile::TSafeFile(const QString& fileName, TSafeFileOptions options)
    : FTarget(fileName), FName(fileName), FOptions(std::move(options)), P(std::make_unique<TPlatform>()) {}

// A file that was not committed leaves nothing behind under its temporary name.
TSafeFile::~TSafeFile() { Discard(); }

// FError survives Discard, whereas closing the QIODevice resets its own error string; ErrorText
// therefore still has the reason.
bool TSafeFile::Fail(const QString& reason) {
  FError = reason;
  setErrorString(reason);
  Discard();
  return false;
}

bool TSafeFile::open(OpenMode mode) {
  // Write-only: reading, and so ReadWrite too, is refused, as is opening twice.
  if (isOpen() || !(mode & WriteOnly) || (mode & ReadOnly)) return false;
  FError.clear();
  FTaken = false;
  FSynced = false;
  FName = FTarget;
  FFolder = FOptions.Folder;
  if (!FFolder) {
    QString why;
    // Not created when missing (false): the target's folder has to exist already.
    FFolder = TWriteFolder::Open(QFileInfo(FTarget).path(), false, &why);
    if (!FFolder) {
      FError = why;
      setErrorString(FError);
      return false;
    }
  }
  if (const int e = P->Open(FFolder, LeafOf(FTarget), FOptions.Permissions)) {
    FError = SystemErrorText(e);
    setErrorString(FError);
    return false;
  }
  return QIODevice::open(WriteOnly | Unbuffered);
}

// Waiting bytes are flushed first to keep the order of writing; the parts then go to the system
// without passing through FBuffer. An error stays in FError, which blocks further writes and makes
// Sync fail.
bool TSafeFile::WriteParts(std::initializer_list<QByteArrayView> parts) {
  if (!isOpen() || !P->IsOpen() || FSynced || !FError.isEmpty() || !FlushBuffer()) return false;
  if (const int e = P->WriteGathered(parts)) {
    FError = SystemErrorText(e);
    setErrorString(FError);
    return false;
  }
  return true;
}

// An answer of size means accepted, not written: a full disk may show only at a later write or in
// Sync. After a successful Sync nothing more is taken, since it would go unsynced.
qint64 TSafeFile::writeData(const char* data, qint64 size) {
  if (!P->IsOpen() || FSynced || !FError.isEmpty()) return -1;
  FBuffer.append(data, size);
  if (FBuffer.size() >= kBufferSize && !FlushBuffer()) return -1;
  return size;
}

bool TSafeFile::FlushBuffer() {
  if (FBuffer.isEmpty()) return true;
  const int e = P->Write(FBuffer.constData(), FBuffer.size());
  // Emptied on failure as well; part of it may have been written, so it cannot be sent again, and
  // FError marks the whole file as failed.
  FBuffer.clear();
  if (e == 0) return true;
  FError = SystemErrorText(e);
  setErrorString(FError);
  return false;
}

// May be called ahead of Commit, which then finds FSynced set and does not sync twice. Any failure
// discards the file.
bool TSafeFile::Sync() {
  if (FSynced) return true;
  if (!isOpen() || !P->IsOpen()) return Fail(FError.isEmpty() ? QStringLiteral("The file is not open") : FError);
  // A write that failed earlier fails the whole file, even if later ones went through.
  if (!FError.isEmpty() || !FlushBuffer()) return Fail(FError);
  if (const int e = P->Sync(FOptions.Modified)) return Fail(SystemErrorText(e));
  FSynced = true;
  return true;
}

// The bytes are synced before the name is given, so that a crash in between does not leave the
// target's name on unfinished data.
bool TSafeFile::Commit() {
  if (!Sync()) return false;
  if (!Publish()) return Fail(FError);
  P->Drop();
  // The name is only as durable as the folder's entries on the disk.
  QString why;
  // By now the file has its name, so a failure here answers false without taking it away again.
  if (FOptions.SyncFolder && !FFolder->Sync(&why)) {
    FSynced = false;
    QIODevice::close();
    // Set after the close, which would reset the device's error string.
    FError = why;
    setErrorString(FError);
    return false;
  }
  FSynced = false;
  QIODevice::close();
  return true;
}

// Looks at the name, then replaces, moves on to another name or publishes. The look is only a
// hint: PublishNew itself refuses a taken name, and the loop then looks at the same name again.
bool TSafeFile::Publish() {
  QString name = FTarget;
  for (int tries = 0; tries < kMaxNames; ++tries) {
    // Only the last part of the name counts, so a name from NextName stays in FFolder whatever
    // folder it mentions.
    const TFileStatus there = FFolder->Status(LeafOf(name));
    if (there.Kind != ekMissing) {
      // Compared by identity, not by name, so a protected file is recognised under another name
      // too. Both ways to a replacement below require that it is not protected.
      const bool isProtected = FOptions.Protected && there.Identity.Valid && FOptions.Protected(there.Identity);
      const bool mend = there.Kind == ekFile && !isProtected && FOptions.Mend && FOptions.Mend(name);
      if ((FOptions.Replace == rrRegularFile && !isProtected) || mend) {
        if (there.Kind == ekFile) {
          if (const int e = P->Replace(LeafOf(name))) {
            FError = SystemErrorText(e);
            return false;
          }
          FName = name;
          FReplaced = true;
          return true;
        }
        // When replacing was asked for, a folder, link or other special entry ends the search; no
        // next name is tried.
        FError = there.Kind == ekFolder ? NotAFileText(ekFolder)
                 : there.Kind == ekLink ? QStringLiteral("%1 is a symbolic link").arg(name)
                                        : QStringLiteral("%1 is not a regular file").arg(name);
        return false;
      }
      const QString next = FOptions.NextName ? FOptions.NextName(name) : QString();
      // No NextName, an empty answer or the same name again means there is nowhere else to go;
      // without this check an unchanged name would be tried until kMaxNames ran out.
      if (next.isEmpty() || next == name) {
        FTaken = true;
        FError = isProtected ? QStringLiteral("%1 is one of the files being read").arg(name) : NameTakenText();
        return false;
      }
      name = next;
      continue;
    }
    const int e = P->PublishNew(LeafOf(name));
    if (e == 0) {
      FName = name;
      return true;
    }
    if (e != kTaken) {
      FError = SystemErrorText(e);
      return false;
    }
    // Taken since we looked: look again.
  }
  FError = NameTakenText();
  return false;
}

// Waiting bytes are dropped, not flushed. QIODevice::close is named in full because this class's
// own close calls Discard and would recurse.
void TSafeFile::Discard() {
  FBuffer.clear();
  FSynced = false;
  P->Drop();
  if (isOpen()) QIODevice::close();
}

// Closing without Commit abandons the file, unlike the usual QIODevice habit of keeping what was
// written.
void TSafeFile::close() { Discard(); }

bool WriteSafeFile(const QString& fileName, std::initializer_list<QByteArrayView> parts,
                   const TSafeFileOptions& options, QString* error, QString* savedAs) {
  TSafeFile file(fileName, options);
  const bool ok = file.open(QIODevice::WriteOnly) && file.WriteParts(parts) && file.Commit();
  if (!ok && error) *error = file.ErrorText().isEmpty() ? file.errorString() : file.ErrorText();
  // Can differ from fileName when NextName led to another one.
  if (ok && savedAs) *savedAs = file.FileName();
  return ok;
}

bool WriteSafeFile(const QString& fileName, const QByteArray& bytes, const TSafeFileOptions& options, QString* error,
                   QString* savedAs) {
  TSafeFile file(fileName, options);
  // The bytes pass through FBuffer here: an array of 1 MiB or more is written at once, a smaller
  // one when Commit syncs.
  const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.Commit();
  if (!ok && error) *error = file.ErrorText().isEmpty() ? file.errorString() : file.ErrorText();
  if (ok && savedAs) *savedAs = file.FileName();
  return ok;
}

// ------------------------------------------------------------ folders ---

namespace {
QString WithDelimiter(const QString& path) {
  return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('/');
}
}  // namespace

#ifdef Q_OS_WIN

// No handles here: the folder is its path, and each level is checked to be
// no reparse point (a link or a junction) as it is opened.
TWriteFolder::~TWriteFolder() = default;

std::shared_ptr<TWriteFolder> TWriteFolder::Open(const QString& path, bool create, QString* error) {
  const QString folderPath = WithDelimiter(path.isEmpty() ? QStringLiteral(".") : path);
  // The result of mkpath is not looked at; the status taken next decides, and gives the error.
  if (create && FileStatus(folderPath).Kind != ekFolder) QDir().mkpath(folderPath);
  const TFileStatus s = FileStatus(folderPath);
  if (s.Kind != ekFolder) {
    if (error) *error = s.Kind == ekMissing ? s.Error : NotAFileText(s.Kind);
    return nullptr;
  }
  std::shared_ptr<TWriteFolder> f(new TWriteFolder);
  f->FPath = folderPath;
  f->FIdentity = s.Identity;
  return f;
}

std::shared_ptr<TWriteFolder> TWriteFolder::Child(const QString& name, const QString& shown, bool create,
                                                  QString* error) const {
  const QString path = FPath + name + QLatin1Char('/');
  TFileStatus s = FileStatus(path, false);
  // A folder that another process makes in the meantime is as good as one's own: the second look
  // decides, not the result of mkdir.
  if (s.Kind == ekMissing && create) {
    QDir().mkdir(path);
    s = FileStatus(path, false);
  }
  if (s.Kind != ekFolder) {
    if (error)
      *error = s.Kind == ekLink ? shown + QStringLiteral(" is a symbolic link")
                                : QStringLiteral("cannot create folder %1: %2")
                                      .arg(shown, s.Kind == ekMissing ? s.Error : NotAFileText(s.Kind));
    return nullptr;
  }
  std::shared_ptr<TWriteFolder> f(new TWriteFolder);
  f->FPath = path;
  f->FName = name;
  f->FParent = shared_from_this();
  f->FIdentity = s.Identity;
  return f;
}

// The path must still lead to the folder with the identity noted at opening, and so must each
// parent's up to the first.
bool TWriteFolder::StillReached() const {
  const TFileStatus s = FileStatus(FPath, !FParent);
  return s.Kind == ekFolder && s.Identity == FIdentity && (!FParent || FParent->StillReached());
}

bool TWriteFolder::Sync(QString*) const { return true; }  // the rename wrote through

TFileStatus TWriteFolder::Status(const QString& name) const { return FileStatus(FPath + name, false); }

bool TWriteFolder::OpenForReading(QFile& file, const QString& name) const {
  return Status(name).Kind == ekFile && ::OpenForReading(file, FPath + name);
}

#else

TWriteFolder::~TWriteFolder() {
  if (FFd >= 0) ::close(FFd);
}

std::shared_ptr<TWriteFolder> TWriteFolder::Open(const QString& path, bool create, QString* error) {
  const QString folderPath = path.isEmpty() ? QStringLiteral(".") : path;
  if (create && FileStatus(folderPath).Kind != ekFolder) QDir().mkpath(folderPath);
  // Links are followed here, as the caller chose this path; Child refuses them for the levels
  // below. The identity is then read from the handle, so it describes the folder actually opened.
  const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (error) *error = SystemErrorText(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  std::shared_ptr<TWriteFolder> f(new TWriteFolder);
  f->FPath = WithDelimiter(folderPath);
  f->FFd = fd;
  f->FIdentity = {quint64(st.st_dev), quint64(st.st_ino), true};
  return f;
}

std::shared_ptr<TWriteFolder> TWriteFolder::Child(const QString& name, const QString& shown, bool create,
                                                  QString* error) const {
  const QByteArray encoded = QFile::encodeName(name);
  int fd = -1, e = 0;
  // For a missing folder, round one fails with ENOENT and creates it, and round two opens it.
  // EEXIST from mkdirat means someone else was quicker, which also calls for another open. The
  // limit ends a race with a process that keeps removing it.
  for (int tries = 0; tries < 3; ++tries) {
    fd = ::openat(FFd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) break;
    e = errno;
    if (e != ENOENT || !create) break;
    if (::mkdirat(FFd, encoded.constData(), 0777) != 0 && errno != EEXIST) {
      e = errno;
      break;
    }
  }
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    e = errno;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    struct stat there;
    // With O_DIRECTORY a link may be reported as ENOTDIR instead of ELOOP, so the entry itself is
    // examined for the message.
    const bool link =
        e == ELOOP || (::fstatat(FFd, encoded.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode));
    if (error)
      *error = link ? shown + QStringLiteral(" is a symbolic link")
                    : QStringLiteral("cannot create folder %1: %2").arg(shown, SystemErrorText(e));
    return nullptr;
  }
  std::shared_ptr<TWriteFolder> f(new TWriteFolder);
  f->FPath = shown;
  f->FName = name;
  // Keeps the parent and its handle alive, which StillReached needs to look this folder up by
  // name.
  f->FParent = shared_from_this();
  f->FFd = fd;
  f->FIdentity = {quint64(st.st_dev), quint64(st.st_ino), true};
  return f;
}

// Compares device and inode with those noted at opening, so a folder moved away and replaced by
// one of the same name is noticed. Below the first level the lookup goes through the parent's
// handle and does not follow links.
bool TWriteFolder::StillReached() const {
  struct stat st;
  if (!FParent) {
    return ::stat(QFile::encodeName(FPath).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           TFileIdentity{quint64(st.st_dev), quint64(st.st_ino), true} == FIdentity;
  }
  return ::fstatat(FParent->FFd, QFile::encodeName(FName).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode) && TFileIdentity{quint64(st.st_dev), quint64(st.st_ino), true} == FIdentity &&
         FParent->StillReached();
}

// Puts the folder's entries on the disk, new names included; a folder that cannot be synced at all
// (EINVAL, EROFS) counts as done.
bool TWriteFolder::Sync(QString* error) const {
  if (::fsync(FFd) == 0 || errno == EINVAL || errno == EROFS) return true;
  if (error) *error = SystemErrorText(errno);
  return false;
}

// Describes the entry itself, so a link shows as ekLink and not as its target. When the lookup
// fails, Kind keeps its default and Error holds the reason.
TFileStatus TWriteFolder::Status(const QString& name) const {
  TFileStatus s;
  struct stat st;
  if (::fstatat(FFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    s.Error = SystemErrorText(errno);
    return s;
  }
  s.Kind = S_ISREG(st.st_mode) ? ekFile : S_ISDIR(st.st_mode) ? ekFolder : S_ISLNK(st.st_mode) ? ekLink : ekOther;
  s.Identity = {quint64(st.st_dev), quint64(st.st_ino), true};
  s.Permissions = int(st.st_mode & 0777);
  return s;
}

bool TWriteFolder::OpenForReading(QFile& file, const QString& name) const {
  // Not blocking: a pipe under the name must not hold the run up.
  const int fd = ::openat(FFd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Checks the opened handle and not the name, so the file examined is the one that will be read
  // even if the name changes hands.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  return ReadOnHandle(file, fd);
}

#endif
