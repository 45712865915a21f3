// FileSystem: identities, status, folder listing and safe opening for reading,
// over POSIX calls and, on Windows, over the Win32 file API.
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Tells what a path names, lists folders and opens files for reading, with one implementation over
// Win32 and one over POSIX behind the same declarations. The identity the system gives a file, a
// device and an index on it, is what SameFile compares and what folders and their entries carry.
// On POSIX a folder is held by its descriptor, and entries and subfolders are reached through
// that, so renaming the folder does not lead a walk astray. On Windows a folder is held as a path,
// and entries are looked up by name. Failures come back as texts, empty lists or closed folders.
size_t qHash(const TFileIdentity& identity, size_t seed) noexcept {
  return qHashMulti(seed, identity.Device, identity.Index, identity.Valid);
}

QString SystemErrorText(int code) { return qt_error_string(code); }

QString NotAFileText(TEntryKind kind) {
  switch (kind) {
#ifdef Q_OS_WIN
    case ekMissing:
      return SystemErrorText(ERROR_FILE_NOT_FOUND);
    case ekFolder:
      return QStringLiteral("Is a folder");
#else
    case ekMissing:
      return SystemErrorText(ENOENT);
    case ekFolder:
      return SystemErrorText(EISDIR);
#endif
    case ekLink:
      return QStringLiteral("Is a symbolic link");
    case ekFile:
    case ekOther:
      break;
  }
  return QStringLiteral("Not a regular file");
}

QString NameTakenText() {
#ifdef Q_OS_WIN
  return SystemErrorText(ERROR_FILE_EXISTS);
#else
  return SystemErrorText(EEXIST);
#endif
}

bool SameFile(const QString& a, const QString& b) {
  const TFileIdentity identity = FileStatus(a).Identity;
  // Two identities that are both invalid could compare equal, so validity is tested first.
  return identity.Valid && identity == FileStatus(b).Identity;
}

// Decodes UTF-8 strictly and writes each byte that is not part of a valid sequence as \x and two
// hex digits, so a name always has something to show: the bytes 61 FF 62 become a\xffb.
QString ShownFileName(const QByteArray& raw) {
  QString out;
  const auto* b = reinterpret_cast<const unsigned char*>(raw.constData());
  const qsizetype n = raw.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = b[i];
    int length = 0;
    // least is the smallest code point that needs the sequence's length. C0 AF decodes to 0x2F,
    // below 0x80, and is refused as overlong.
    char32_t code = 0, least = 0;
    if (c < 0x80)
      length = 1, code = c;
    else if ((c & 0xE0) == 0xC0)
      length = 2, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
      length = 3, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
      length = 4, code = c & 0x07, least = 0x10000;
    // A length of 0 means that the byte cannot start a sequence; the second test keeps the loop
    // below from reading past the end of a cut-off name.
    bool valid = length > 0 && i + length <= n;
    for (int k = 1; valid && k < length; ++k) {
      if ((b[i + k] & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8 either.
    if (valid && (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) valid = false;
    if (!valid) {
      out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
      // Only the one byte is consumed, so a valid character right after it still shows: E2 41
      // becomes \xe2A.
      ++i;
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i += length;
  }
  return out;
}

#ifdef Q_OS_WIN

namespace {

std::wstring Native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

}  // namespace

TFileStatus FileStatus(const QString& path, bool followLinks) {
  TFileStatus s;
  // Without the backup flag Windows refuses to open folders; the reparse flag opens a link itself
  // instead of its target.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // Access 0 asks for attributes only, and sharing everything keeps this short open from getting
  // in the way of other programs.
  HANDLE h = CreateFileW(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    s.Error = SystemErrorText(int(GetLastError()));
    return s;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    s.Identity = {info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    // Tested before the folder attribute, since a link to a folder carries both.
    if (!followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      s.Kind = ekLink;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      s.Kind = ekFolder;
    else
      s.Kind = GetFileType(h) == FILE_TYPE_DISK ? ekFile : ekOther;
  } else {
    s.Error = SystemErrorText(int(GetLastError()));
  }
  CloseHandle(h);
  return s;
}

bool EntryExists(const QString& path) { return GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool OpenForReading(QFile& file, const QString& path, QString* error) {
  const TFileStatus s = FileStatus(path);
  if (s.Kind != ekFile) {
    if (error) *error = s.Kind == ekMissing ? s.Error : NotAFileText(s.Kind);
    return false;
  }
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

struct TFolder::TData {
  QString Path;  // with a trailing separator
  TFileIdentity Identity;
  bool Open = false;
};

TFolder::TFolder(const QString& path) : D(std::make_unique<TData>()) {
  // The separator lets entry names simply be appended; either kind is accepted at the end.
  D->Path = path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('/');
  const TFileStatus s = FileStatus(D->Path);
  D->Open = s.Kind == ekFolder;
  D->Identity = s.Identity;
}

TFolder::TFolder(const TFolder& parent, const TFolderEntry& entry) : TFolder(parent.D->Path + entry.Name) {}

TFolder::~TFolder() = default;

bool TFolder::IsOpen() const { return D->Open; }

TFileIdentity TFolder::Identity() const { return D->Identity; }

std::vector<TFolderEntry> TFolder::Entries(const std::function<bool()>& keepGoing) const {
  std::vector<TFolderEntry> out;
  if (!D->Open) return out;
  const QFileInfoList infos = QDir(D->Path).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& info : infos) {
    // The callback is asked before the 256th, 512th and so on entry is added, not for each one.
    // When it declines, the entries gathered so far are returned; an empty callback never stops
    // the listing.
    if (out.size() % 256 == 255 && keepGoing && !keepGoing()) break;
    TFolderEntry e;
    e.Name = info.fileName();
    const TFileStatus s = FileStatus(D->Path + e.Name);
    e.Kind = s.Kind;
    e.Identity = s.Identity;
    if (s.Kind == ekFile) e.Size = info.size();
    out.push_back(std::move(e));
  }
  return out;
}

#else  // POSIX

namespace {

TEntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return ekFile;
  if (S_ISDIR(mode)) return ekFolder;
  // Only lstat yields this kind; stat and fstat describe the target.
  if (S_ISLNK(mode)) return ekLink;
  return ekOther;
}

TFileIdentity IdentityOf(const struct stat& st) { return {quint64(st.st_dev), quint64(st.st_ino), true}; }

}  // namespace

TFileStatus FileStatus(const QString& path, bool followLinks) {
  TFileStatus s;
  struct stat st;
  const QByteArray name = QFile::encodeName(path);
  if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0) {
    s.Error = SystemErrorText(errno);
    return s;
  }
  s.Kind = KindOf(st.st_mode);
  s.Identity = IdentityOf(st);
  // Keeps the read, write and execute bits of owner, group and others: mode 0100644 gives 0644.
  s.Permissions = int(st.st_mode & 0777);
  return s;
}

bool EntryExists(const QString& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as an entry.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool OpenForReading(QFile& file, const QString& path, QString* error) {
  // Non-blocking, so that opening a pipe does not wait for a writer; fstat
  // then tells what was opened, whatever happened to the name meanwhile.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = SystemErrorText(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (error) *error = SystemErrorText(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = NotAFileText(KindOf(st.st_mode));
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // ReadOnHandle owns the descriptor from here on and closes it on failure too, so it must not be
  // closed again here.
  if (!ReadOnHandle(file, fd)) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

// Takes over fd in either case: it is closed at once if the file cannot be opened on it, otherwise
// when the file is closed.
bool ReadOnHandle(QFile& file, int fd) {
  // The handle is closed by the code that opened it, never inside the
  // library: a thread checker that does not look inside the library would
  // otherwise take the next file given the same number for a race.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    ::close(fd);
    return false;
  }
  // Single shot, because the QFile may be opened again: a leftover connection would then close a
  // number that may by now belong to another file.
  QObject::connect(
      &file, &QIODevice::aboutToClose, &file, [fd] { ::close(fd); }, Qt::SingleShotConnection);
  return true;
}

struct TFolder::TData {
  int Fd = -1;
  TFileIdentity Identity;

  // Accepts the result of a failed open: Fd stays negative and the folder counts as closed.
  void Take(int fd) {
    Fd = fd;
    struct stat st;
    if (Fd >= 0 && ::fstat(Fd, &st) == 0) Identity = IdentityOf(st);
  }
};

TFolder::TFolder(const QString& path) : D(std::make_unique<TData>()) {
  D->Take(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TFolder::TFolder(const TFolder& parent, const TFolderEntry& entry) : D(std::make_unique<TData>()) {
  // Uses the raw bytes, as Name may be a display form that does not lead back to the entry.
  if (parent.D->Fd >= 0) D->Take(::openat(parent.D->Fd, entry.Raw.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TFolder::~TFolder() {
  if (D->Fd >= 0) ::close(D->Fd);
}

bool TFolder::IsOpen() const { return D->Fd >= 0; }

TFileIdentity TFolder::Identity() const { return D->Identity; }

std::vector<TFolderEntry> TFolder::Entries(const std::function<bool()>& keepGoing) const {
  std::vector<TFolderEntry> out;
  if (D->Fd < 0) return out;
  // closedir closes the descriptor it was given, so the listing runs on a duplicate and the
  // folder's own stays usable for fstatat, subfolders and further listings.
  const int fd = ::dup(D->Fd);
  if (fd < 0) return out;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return out;
  }
  ::rewinddir(dir);  // the duplicate shares its position with the folder's own handle
  while (const dirent* d = ::readdir(dir)) {
    const char* raw = d->d_name;
    if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
    if (out.size() % 256 == 255 && keepGoing && !keepGoing()) break;
    TFolderEntry e;
    e.Raw = QByteArray(raw);
    e.Name = QFile::decodeName(e.Raw);
    // A name that does not encode back to the same bytes could not be opened by its text; it is
    // marked, and Name is replaced by a readable form.
    if (QFile::encodeName(e.Name) != e.Raw) {
      e.NameValid = false;
      e.Name = ShownFileName(e.Raw);
    }
    struct stat st;
    // Flag 0 follows links, so a link to a file is listed as a file with the target's size and
    // identity. If the call fails, as for a dangling link, the entry is still listed with its
    // default values.
    if (::fstatat(D->Fd, raw, &st, 0) == 0) {
      e.Kind = KindOf(st.st_mode);
      e.Identity = IdentityOf(st);
      if (S_ISREG(st.st_mode)) e.Size = qint64(st.st_size);
    }
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  return out;
}

#endif
