// Photo discovery, output paths, free names and the unchanged copy.
#include "app/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

#include "platform/WholeFile.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"

namespace {

int LastDelimiter(const QString& path) {
  for (int i = int(path.size()) - 1; i >= 0; --i)
    if (IsPathDelimiter(path[i])) return i;
  return -1;
}

bool IsBlankOrControl(QChar c) { return c.unicode() <= ' '; }

QString Trimmed(const QString& s) {
  int b = 0, e = int(s.size());
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// Names in a stable order that does not depend on the locale: letter case
// ignored first, then exact.
void SortNames(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
}

// `visiting` holds the canonical paths of the folders being searched, so that
// a link back to one of them cannot send the search round for ever.
void FindIn(const QString& folder, const QString& pattern, QStringList& list, bool recurse,
            QSet<QString>& visiting) {
  QDir dir(folder);
  if (!dir.exists()) return;
  const QString canonical = dir.canonicalPath();
  if (visiting.contains(canonical)) return;

  QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  SortNames(entries);
  for (const QString& name : entries)
    if (MatchesMask(name, pattern)) list.append(folder + name);
  if (!recurse) return;

  visiting.insert(canonical);
  QStringList folders = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
  SortNames(folders);
  for (const QString& name : folders)
    if (!name.startsWith(QLatin1Char('.'))) FindIn(folder + name + PathDelimiter(), pattern, list, true, visiting);
  visiting.remove(canonical);
}

// Copies the bytes of `from` into a temporary file beside `to` and renames it
// into place, so that no half-written target is ever left behind.
bool CopyWhole(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buf[1 << 16];
  for (;;) {
    const qint64 got = in.read(buf, sizeof buf);
    if (got < 0) {
      out.cancelWriting();
      return false;
    }
    if (got == 0) break;
    if (out.write(buf, got) != got) {
      out.cancelWriting();
      return false;
    }
  }
  if (!CommitWholeFile(out)) return false;  // a short write must not count as a copy
  // A copy keeps the photo's own date, as a file manager's copy does.
  QFile target(to);
  if (target.open(QIODevice::ReadWrite))
    target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
  return true;
}

}  // namespace

// Wildcards with backtracking to the last "*" only, so any pattern takes
// time in proportion to name length times pattern length.
bool MatchesMask(const QString& name, const QString& pattern) {
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

bool FindPhotos(const QString& mask, QStringList& list, bool recurse) {
  const int cut = LastDelimiter(mask);
  if (cut < 0) return false;
  QSet<QString> visiting;
  FindIn(mask.left(cut + 1), mask.mid(cut + 1), list, recurse, visiting);
  return true;
}

QString ExtractFolder(const QString& path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

TOutputPaths OutputPaths(const QString& photoPath, const QString& source, const QString& destination,
                         const TOutput& output) {
  TOutputPaths p;
  p.Relative = photoPath;
  const qsizetype at = source.isEmpty() ? -1 : photoPath.indexOf(source, 0, Qt::CaseInsensitive);
  if (at >= 0) p.Relative.remove(at, source.size());
  p.Stamped = destination + output.StampedDir + p.Relative;
  p.Unstamped = destination + output.UnstampedDir + p.Relative;
  p.StampedFolder = ExtractFolder(p.Stamped);
  return p;
}

bool ForceFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

QString MakeUniqueFileName(const QString& path) {
  if (path.isEmpty()) return path;
  const int nameStart = LastDelimiter(path) + 1;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const bool hasExt = dot >= nameStart;
  const QString ext = hasExt ? path.mid(dot) : QString();
  QString folder = path.left(nameStart);
  QString name = path.mid(nameStart, (hasExt ? dot : path.size()) - nameStart);

  // Drop a counter left by an earlier run: "img (3)" -> "img".
  const qsizetype open = name.lastIndexOf(QLatin1Char('('));
  const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
  if (open >= 0 && close > open) {
    bool isNumber = false;
    name.mid(open + 1, close - open - 1).toInt(&isNumber);
    if (isNumber) name = Trimmed(name.left(open));
  }

  const QString base = folder + name;
  for (qint64 n = 2;; ++n) {
    const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

void CreateCopy(const QString& photoPath, const QString& targetPath, ILogSink& log) {
  const QString folder = ExtractFolder(targetPath);
  if (!folder.isEmpty() && !ForceFolder(folder)) {
    log.AddLine(QStringLiteral("Failed to create folder ") + folder, true, true);
    return;
  }
  if (!CopyWhole(photoPath, targetPath))
    log.AddLine(ExtractFileName(photoPath) + QStringLiteral(" copy failed"), true, true);
}
