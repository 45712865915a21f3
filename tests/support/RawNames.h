// Files that Qt cannot name, for tests: names that are not valid UTF-8 and
// paths longer than the system's limit. They are made and removed with POSIX
// calls (QTemporaryDir could not remove them), by guards that clean up after
// themselves however the test ends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

// Files whose names are given as bytes, as another program may have made them.
class TRawFiles {
 public:
  // Creates Name (bytes) holding Bytes; false when the system refuses.
  bool Make(const QByteArray& Name, const QByteArray& Bytes = QByteArray()) {
    const int fd = ::open(Name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
    ::close(fd);
    FNames << Name;
    return ok;
  }
  ~TRawFiles() {
    for (const QByteArray& n : FNames) ::unlink(n.constData());
  }

 private:
  QList<QByteArray> FNames;
};

// A chain of folders below Root, each named by Component, deep enough that
// the path of the file at its bottom is longer than PATH_MAX.
class TDeepTree {
 public:
  TDeepTree(const QString& Root, const QString& FileName, const QByteArray& Bytes)
      : FComponent(QByteArray(250, 'd')), FFile(QFile::encodeName(FileName)) {
    FPath = Root;
    int fd = ::open(QFile::encodeName(Root).constData(), O_RDONLY | O_DIRECTORY);
    while (fd >= 0 && FPath.size() + FFile.size() <= PATH_MAX) {
      ::mkdirat(fd, FComponent.constData(), 0755);
      const int next = ::openat(fd, FComponent.constData(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
      FPath += QString::fromLatin1(FComponent) + QLatin1Char('/');
      ++FDepth;
    }
    if (fd < 0) return;
    const int file = ::openat(fd, FFile.constData(), O_CREAT | O_WRONLY, 0644);
    FMade = file >= 0 && ::write(file, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
    if (file >= 0) ::close(file);
    ::close(fd);
    FRoot = QFile::encodeName(Root);
  }
  ~TDeepTree() { Remove(::open(FRoot.constData(), O_RDONLY | O_DIRECTORY), FDepth); }

  bool Made() const { return FMade; }
  // The file's whole path (longer than the system accepts).
  QString FilePath() const { return FPath + QFile::decodeName(FFile); }
  // The first folder of the chain, below Root.
  QString Top() const { return QString::fromLatin1(FComponent); }

 private:
  void Remove(int fd, int depth) {
    if (fd < 0) return;
    if (depth == 0) {
      ::unlinkat(fd, FFile.constData(), 0);
    } else {
      Remove(::openat(fd, FComponent.constData(), O_RDONLY | O_DIRECTORY), depth - 1);
      ::unlinkat(fd, FComponent.constData(), AT_REMOVEDIR);
    }
    ::close(fd);
  }

  QByteArray FComponent, FFile, FRoot;
  QString FPath;
  int FDepth = 0;
  bool FMade = false;
};
#endif
