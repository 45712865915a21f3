// Output paths, output folders, free names and the unchanged copy.
#include "engine/OutputFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "engine/RunWording.h"
#include "formats/PictureFormats.h"
#include "platform/FileSystem.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"

namespace {

// Gives -1 when the path has no delimiter, so callers that add 1 get 0: the folder part is then
// empty and the whole path is the name.
int LastDelimiter(const QString& path) {
  for (int i = int(path.size()) - 1; i >= 0; --i)
    if (IsPathDelimiter(path[i])) return i;
  return -1;
}

// Copies the bytes of `from` into a safe file (platform/SafeFile.h) for
// `to`, written and synced but not named yet, so that no half-written target
// is ever left behind. Null with the system's reason in error on failure.
std::unique_ptr<TSafeFile> CopyWhole(const QString& from, const QString& to, const TCopyRules& rules, QString& error) {
  QFile in;
  if (!OpenForReading(in, from, &error)) return nullptr;
  TSafeFileOptions options;
  options.Folder = rules.Folder;
  // Without Replace, a name found taken is not an error: NextName supplies the next one to try.
  options.Replace = rules.Replace ? rrRegularFile : rrNever;
  if (!rules.Replace) {
    options.NextName = [folder = rules.Folder](const QString& taken) {
      if (!folder) return MakeUniqueFileName(taken);
      // With an open folder the candidate is looked up through that folder by its bare name, not
      // through the path text. A status other than missing counts as taken.
      return MakeUniqueFileName(taken, [&folder](const QString& candidate) {
        return folder->Status(ExtractFileName(candidate)).Kind != ekMissing;
      });
    };
  }
  options.Protected = rules.Protected;
  options.Permissions = FileStatus(from).Permissions;
  // A copy keeps the photo's own date, as a file manager's copy does.
  options.Modified = in.fileTime(QFileDevice::FileModificationTime);
  auto out = std::make_unique<TSafeFile>(to, options);
  if (!out->open(QIODevice::WriteOnly)) {
    error = out->ErrorText();
    return nullptr;
  }
  char buf[1 << 16];
  for (;;) {
    const qint64 got = in.read(buf, sizeof buf);
    // A negative count is a read error and zero is the end of the file; treating both as the end
    // would pass off a cut-short copy as whole.
    if (got < 0) {
      error = in.errorString();
      return nullptr;
    }
    if (got == 0) break;
    // A short write counts as a failure too; returning null then destroys the unnamed file object.
    if (out->write(buf, got) != got) {
      error = out->ErrorText();
      return nullptr;
    }
  }
  if (!out->Sync()) {
    error = out->ErrorText();
    return nullptr;
  }
  return out;
}

}  // namespace

// The delimiter stays with the folder, so this and ExtractFileName split a path without loss:
// "a/b.jpg" gives "a/" and "b.jpg".
QString ExtractFolder(const QString& path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

TOutputPaths OutputPaths(const QString& photoPath, const QString& source, const QString& destination,
                         const TOutput& output, bool asJPEG) {
  QString relative = photoPath;
  // With an empty source, or one not found in the path, the whole photo path is used as the
  // relative path.
  const qsizetype at = source.isEmpty() ? -1 : photoPath.indexOf(source, 0, Qt::CaseInsensitive);
  if (at >= 0) relative.remove(at, source.size());
  return RelativeOutputPaths(relative, destination, output, asJPEG);
}

TOutputPaths RelativeOutputPaths(const QString& relative, const QString& destination, const TOutput& output,
                                 bool asJPEG) {
  TOutputPaths p;
  p.Relative = relative;
  // The parts are joined as they stand, so the destination and the subfolder must bring their own
  // delimiters: "/out/" + "s/" + "a/b.png" gives "/out/s/a/b.jpg" when asJPEG is set.
  p.Stamped = destination + output.StampedDir + (asJPEG ? JPEGFileName(p.Relative) : OutputFileName(p.Relative));
  p.Unstamped = destination + output.UnstampedDir + p.Relative;
  p.StampedFolder = ExtractFolder(p.Stamped);
  return p;
}

QString JPEGFileName(const QString& path) {
  const int nameStart = LastDelimiter(path) + 1;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot before the name belongs to a folder and is no extension: "a.b/c" becomes "a.b/c.jpg".
  return (dot >= nameStart ? path.left(dot) : path) + QStringLiteral(".jpg");
}

bool ForceFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

// Tests candidates through taken, or on the disk when taken is empty. The name is not reserved, so
// it is free only as of that test.
QString MakeUniqueFileName(const QString& path, const std::function<bool(const QString&)>& taken) {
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
    // Only the flag matters, not the number: "img (x)" and "img ()" keep their brackets.
    name.mid(open + 1, close - open - 1).toInt(&isNumber);
    if (isNumber) name = TrimBlanksAndControls(name.left(open));
  }

  const QString base = folder + name;
  // Counting restarts at 2 even after a counter was dropped: "img (3).jpg" tries "img (2).jpg"
  // first. The loop ends only when a candidate is reported free.
  for (qint64 n = 2;; ++n) {
    const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
    if (!(taken ? taken(candidate) : EntryExists(candidate))) return candidate;
  }
}

// Walks down from the open destination one level at a time, opening each folder through its
// parent. folderText must begin with destinationText, as that many characters are skipped
// unchecked, and must end in a delimiter, or its last part is not opened. When nothing follows,
// the destination itself is returned.
std::shared_ptr<TWriteFolder> OpenOutputFolder(const std::shared_ptr<TWriteFolder>& destination,
                                               const QString& destinationText, const QString& folderText, bool create,
                                               const std::function<bool(const TFileIdentity&)>& refused,
                                               QString* error) {
  std::shared_ptr<TWriteFolder> folder = destination;
  QString shown = destinationText;
  QString level;
  for (const QChar c : folderText.mid(destinationText.size())) {
    if (!IsPathDelimiter(c)) {
      level += c;
      continue;
    }
    // Delimiters in a row make no level of their own.
    if (level.isEmpty()) continue;
    shown += level + c;
    folder = folder->Child(level, shown, create, error);
    if (!folder) return nullptr;
    // Asked at every level, not just the last, so a refused folder also stops the walk to anything
    // below it.
    if (refused && refused(folder->Identity())) {
      if (error) *error = SourceFolderRefusedText(shown);
      return nullptr;
    }
    level.clear();
  }
  return folder;
}

QString CopyFailureText(const QString& photoPath, const QString& reason) {
  return PhotoLogLine(photoPath, PhotoLine(prCopy, reason));
}

std::unique_ptr<TSafeFile> PrepareCopy(const QString& photoPath, const QString& targetPath, const TCopyRules& rules,
                                       QString& error) {
  return CopyWhole(photoPath, targetPath, rules, error);
}

// Commit is the step that gives the file its name, so until this succeeds the copy from
// PrepareCopy is not in place.
bool FinishCopy(TSafeFile& copy, QString& error) {
  if (copy.Commit()) return true;
  error = copy.ErrorText();
  return false;
}

void CreateCopy(const QString& photoPath, const QString& targetPath, ILogSink& log,
                const std::function<bool(const TFileIdentity&)>& isProtected) {
  const QString folder = ExtractFolder(targetPath);
  QString error;
  TCopyRules rules;
  rules.Protected = isProtected;
  // An empty folder means the target is a bare name, with nothing to create.
  if (!folder.isEmpty() && !ForceFolder(folder)) {
    // If nothing is there, the system's error explains the failure; otherwise the text names the
    // kind of entry found at that path.
    const TFileStatus there = FileStatus(folder);
    error = FolderNotCreatedText(folder, there.Kind == ekMissing ? there.Error : NotAFileText(there.Kind));
  } else if (const std::unique_ptr<TSafeFile> copy = PrepareCopy(photoPath, targetPath, rules, error)) {
    // Success leaves here. A failure in either step falls through with its reason in error and is
    // logged, since the caller gets no result.
    if (FinishCopy(*copy, error)) return;
  }
  log.AddLine(CopyFailureText(photoPath, error), true, true);
}
