// FileSettle: stat (POSIX) or the Win32 attribute and share-mode calls.
#include "platform/FileSettle.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#ifdef Q_OS_WIN

// Takes a snapshot of a file's size, modification time and identity, to be compared with a later
// one, and on Windows probes for a writer. A path that cannot be read or is no file gives the
// default state, so two such snapshots compare equal.
TFileState FileStateOf(const QString& path) {
  TFileState state;
  WIN32_FILE_ATTRIBUTE_DATA data;
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return state;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return state;
  state.Exists = true;
  state.Size = (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // 100 ns ticks since 1601.
  const qint64 ticks = (qint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // The subtraction moves the start from 1601 to 1970, and one tick is 100 ns: a time one tick
  // after the epoch becomes 100.
  state.ModifiedNs = (ticks - 116444736000000000LL) * 100;
  state.Identity = FileStatus(path).Identity;
  return state;
}

bool HeldOpenForWriting(const QString& path) {
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  const HANDLE h =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  // Other failures, such as a missing file, do not count as being held.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

#else

TFileState FileStateOf(const QString& path) {
  TFileState state;
  struct stat st;
  if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return state;
  state.Exists = true;
  state.Size = qint64(st.st_size);
#ifdef Q_OS_MACOS
  // macOS has its own name for the field with the nanoseconds.
  state.ModifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
  state.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
  state.Identity.Device = quint64(st.st_dev);
  state.Identity.Index = quint64(st.st_ino);
  state.Identity.Valid = true;
  return state;
}

bool HeldOpenForWriting(const QString&) { return false; }

#endif
