// NewFile: temporary file, one gathered write, one sync, rename.

#include "platform/NewFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace {

// Writes the parts to a new file under a throwaway name, syncs it and moves it over the target, so
// the target's name never stands for a half-written file. WriteNewFile exists once per platform,
// and both versions loop over TemporaryName until a name is free, then write, sync, close and
// rename in that order. An error code is saved before the cleanup calls that could replace it, and
// Fail turns its text into the caller's optional message.
bool Fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return false;
}

// A name beside the target that no one else picks: a leading dot keeps it out
// of the photo search while it exists.
QString TemporaryName(const QString& path) {
  // For "/p/a.jpg" this gives "/p/.a.jpg.", a random number in base 36 and ".tmp". Staying in the
  // target's folder lets the final step be a plain rename within one file system.
  const QFileInfo info(path);
  return info.absolutePath() + QChar('/') + QChar('.') + info.fileName() + QChar('.') +
         QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

}  // namespace

#ifdef Q_OS_WIN

bool WriteNewFile(const QString& Path, std::initializer_list<QByteArrayView> Parts, QString* Error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString temp = TemporaryName(Path);
    const std::wstring tempW = QDir::toNativeSeparators(temp).toStdWString();
    HANDLE h = CreateFileW(tempW.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // CREATE_NEW refuses an existing file, so a name already taken costs one of the 16 attempts
      // and nothing is overwritten.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return Fail(Error, qt_error_string(int(GetLastError())));
    }
    bool ok = true;
    DWORD code = 0;
    for (QByteArrayView part : Parts) {
      const char* p = part.data();
      qsizetype left = part.size();
      while (ok && left > 0) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so larger parts go out in pieces of at most 1 GiB.
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        ok = WriteFile(h, p, chunk, &written, nullptr) && written > 0;
        p += written;
        left -= written;
      }
      if (!ok) break;
    }
    if (ok) ok = FlushFileBuffers(h);
    // Read before CloseHandle, which may set an error of its own.
    if (!ok) code = GetLastError();
    CloseHandle(h);
    if (ok && !MoveFileExW(tempW.c_str(), QDir::toNativeSeparators(Path).toStdWString().c_str(),
                           MOVEFILE_REPLACE_EXISTING)) {
      ok = false;
      code = GetLastError();
    }
    if (!ok) {
      DeleteFileW(tempW.c_str());
      return Fail(Error, qt_error_string(int(code)));
    }
    return true;
  }
  return Fail(Error, QStringLiteral("No free temporary name"));
}

#else

namespace {

// Writes every byte of the parts, resuming after short writes and signals.
bool WriteAll(int fd, std::initializer_list<QByteArrayView> parts) {
  std::vector<iovec> iov;
  iov.reserve(parts.size());
  // Empty parts are left out: if only those remained, writev would return 0 and be taken for a
  // full disk below. With no bytes at all the loop is skipped and the file stays empty.
  for (QByteArrayView part : parts)
    if (!part.isEmpty()) iov.push_back({const_cast<char*>(part.data()), size_t(part.size())});
  size_t first = 0;
  while (first < iov.size()) {
    const int count = int(std::min<size_t>(iov.size() - first, IOV_MAX));
    const ssize_t n = ::writev(fd, iov.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A write of nothing sets no errno, yet the caller reports the failure from it.
      errno = ENOSPC;
      return false;
    }
    // With parts of 10, 20 and 30 bytes and n = 25, the first is dropped, leaving 15; the second
    // then starts 15 bytes further on with 5 left.
    size_t done = size_t(n);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return true;
}

// The data and what is needed to read it back, once.
int SyncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

}  // namespace

bool WriteNewFile(const QString& Path, std::initializer_list<QByteArrayView> Parts, QString* Error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QByteArray temp = QFile::encodeName(TemporaryName(Path));
    // O_EXCL makes open fail with EEXIST on a taken name, which leads to another attempt.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(Error, qt_error_string(errno));
    }
    bool ok = WriteAll(fd, Parts);
    // Space can also run out when the data is written back (delayed
    // allocation, network file systems): only the sync tells.
    if (ok && SyncData(fd) != 0 && errno != EINVAL && errno != EROFS) ok = false;
    int code = ok ? 0 : errno;
    // A failing close counts as a failed write, but an earlier error keeps precedence as the
    // reason.
    if (::close(fd) != 0 && ok) {
      ok = false;
      code = errno;
    }
    if (ok && ::rename(temp.constData(), QFile::encodeName(Path).constData()) != 0) {
      ok = false;
      code = errno;
    }
    if (!ok) {
      ::unlink(temp.constData());
      return Fail(Error, qt_error_string(code));
    }
    return true;
  }
  return Fail(Error, QStringLiteral("No free temporary name"));
}

#endif
