// PhotoList: the photos of a list source, and shards of a run's photos.
#include "engine/PhotoList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "engine/OutputFiles.h"
#include "formats/PictureFormats.h"
#include "platform/FileSystem.h"
#include "settings/FolderNames.h"
#include "settings/SettingsBase.h"

namespace {

// The entry as an absolute, clean path, for comparing with the base.
QString AbsolutePath(const QString& path) {
  // cleanPath works on the text alone: "a/./x.jpg" and "a/b/../x.jpg" both become "a/x.jpg", but a
  // link and its target stay two different paths.
  return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// Flat names taken so far, letter case ignored (a destination may ignore it).
class TFlatNames {
 public:
  QString Take(const QString& path) {
    QString name = OutputFileName(ExtractFileName(path));
    if (Taken(name)) name = MakeUniqueFileName(name, [this](const QString& n) { return Taken(n); });
    FTaken.insert(name.toCaseFolded());
    return name;
  }

 private:
  bool Taken(const QString& name) const { return FTaken.contains(name.toCaseFolded()); }
  QSet<QString> FTaken;
};

}  // namespace

std::optional<TShard> ParseShard(const QString& text) {
  // Nine digits at most keep both numbers within int, so toInt cannot overflow.
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\s*/\\s*(\\d{1,9})\\s*$"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const TShard shard{m.captured(1).toInt(), m.captured(2).toInt()};
  // "0/1" passes as the whole and "3/4" as the last of four; "4/4" and "0/0" give nothing.
  if (shard.Count < 1 || shard.Index >= shard.Count) return std::nullopt;
  return shard;
}

quint64 ShardHash(const QByteArray& key) {
  quint64 hash = 14695981039346656037ULL;
  for (const char c : key) {
    // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
    // change the hash from one platform to another.
    hash ^= quint8(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// A key spelt alike on every system: "/" between folders.
QByteArray ShardKey(const QString& relative) { return QFile::encodeName(QDir::fromNativeSeparators(relative)); }

bool InShard(const QByteArray& key, const TShard& shard) {
  // Whole is asked first, so a Count of 0 never reaches the modulo. Otherwise a key belongs to
  // exactly one of the shards 0 to Count - 1.
  return shard.Whole() || ShardHash(key) % quint64(shard.Count) == quint64(shard.Index);
}

QList<QByteArray> SplitPhotoList(const QByteArray& text, bool nul) {
  QList<QByteArray> entries;
  for (QByteArray entry : text.split(nul ? '\0' : '\n')) {
    // Only one CR goes, and only in a line list; in a NUL list it is part of the name.
    if (!nul && entry.endsWith('\r')) entry.chop(1);
    if (!entry.isEmpty()) entries.append(entry);
  }
  return entries;
}

QList<TFoundPhoto> ListedPhotos(const QList<QByteArray>& entries, const QString& base, const TShard& shard) {
  QList<TFoundPhoto> photos;
  QSet<QString> seen;
  TFlatNames flat;
  for (const QByteArray& entry : entries) {
    TFoundPhoto f;
    f.Path = QFile::decodeName(entry);
    const QString absolute = AbsolutePath(f.Path);
    // Comes before Take, so a repeated entry does not use up a number in the flat names.
    if (seen.contains(absolute)) continue;
    seen.insert(absolute);
    if (QFile::encodeName(f.Path) != entry)
      f.Problem = QCoreApplication::translate("PhotoList", "the name is not valid in the system's file name encoding");
    QByteArray key = entry;
    if (base.isEmpty()) {
      f.Relative = flat.Take(f.Path);
    } else if (absolute.startsWith(base)) {
      // base must end with the delimiter: without it "/photos" would also match "/photos2/x.jpg".
      f.Relative = absolute.mid(base.size());
      key = ShardKey(absolute.mid(base.size()));
    } else {
      f.Relative = flat.Take(f.Path);
      if (f.Problem.isEmpty())
        f.Problem = QCoreApplication::translate("PhotoList", "it is not in the base folder %1").arg(base);
    }
    // The test follows Take so that every shard numbers the whole list alike: of a/x.jpg and
    // b/x.jpg the second is "x (2).jpg" whichever shard it falls in.
    if (!InShard(key, shard)) continue;
    const TFileStatus status = FileStatus(f.Path);
    // An entry that is no regular file is still kept, with its default identity and size -1.
    if (status.Kind == ekFile) {
      f.Identity = status.Identity;
      f.Size = QFileInfo(f.Path).size();  // the pool hands the largest out first
    }
    photos.append(f);
  }
  return photos;
}

QList<TFoundPhoto> TakeShard(const QList<TFoundPhoto>& found, const QString& source, const TShard& shard) {
  if (shard.Whole()) return found;
  QList<TFoundPhoto> taken;
  for (const TFoundPhoto& f : found)
    if (InShard(ShardKey(OutputPaths(f.Path, source, QString(), TOutput()).Relative), shard)) taken.append(f);
  return taken;
}

QString ListSourceText() { return QCoreApplication::translate("PhotoList", "a list of photos"); }

QString ShardNote(const TShard& shard) {
  return shard.Whole() ? QString()
                       : QCoreApplication::translate("PhotoList", " Shard %1/%2.").arg(shard.Index).arg(shard.Count);
}
