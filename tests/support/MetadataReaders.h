// Two independent metadata readers, exiftool and exiv2, run over many files
// at once, and what they are known to read differently in the samples for
// reasons of the samples themselves.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace readers {

inline bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Runs a reader; answers its standard output.
inline QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Per file: "[Family0:Family1] Tag" -> values, from exiftool's short listing
// of every tag (-a -n, and the options), then its warnings and errors.
using TTagMap = std::map<QString, QStringList>;
inline std::map<QString, TTagMap> ExifToolTags(const QStringList& files, const QStringList& options = {}) {
  std::map<QString, TTagMap> result;
  static const QRegularExpression line(R"(^(\[[^\]]*\])\s+(\S+)\s*: ?(.*)$)");
  // Naming tags limits the listing to them, so the messages need a run of their own.
  const QStringList common = QStringList{"-a", "-G0:1", "-s", "-n", "-charset", "filename=utf8"} + options;
  for (const QStringList& extra : {QStringList{}, QStringList{"-validate", "-warning", "-error"}}) {
    const QString out = Run("exiftool", common + extra + files);
    QString current = files.size() == 1 ? files.first() : QString();
    for (const QString& l : out.split('\n')) {
      if (l.startsWith("======== ")) {
        current = l.mid(9).trimmed();
        continue;
      }
      const auto m = line.match(l);
      if (m.hasMatch() && !current.isEmpty()) result[current][m.captured(1) + " " + m.captured(2)] << m.captured(3);
    }
  }
  return result;
}

// The reader's warnings and errors about a file.
inline QStringList Messages(const TTagMap& tags) {
  QStringList messages;
  for (const auto& [key, values] : tags)
    if (key.startsWith("[ExifTool") && (key.endsWith(" Warning") || key.endsWith(" Error"))) messages << values;
  return messages;
}

// The reader already doubts where the maker note's values are (it moved
// their base, or suspects it): what it reads of them depends on the bytes
// around the note, not only on the note.
inline bool DoubtfulMakerNote(const QStringList& messages) {
  return !messages.filter("maker notes offsets").isEmpty() || !messages.filter("Adjusted MakerNotes base").isEmpty();
}

// exiv2's "-pa" listing per file: key -> the rest of its lines, for the
// keys of the families asked for ("Exif.", "Iptc.", "Xmp.").
inline std::map<QString, std::map<QString, QString>> Exiv2Tags(const QStringList& files,
                                                               const QStringList& families = {"Exif."}) {
  std::map<QString, std::map<QString, QString>> result;
  for (const QString& file : files) {
    const QString out = Run("exiv2", {"-q", "-pa", file});
    for (const QString& l : out.split('\n')) {
      const QString key = l.section(' ', 0, 0);
      if (std::none_of(families.begin(), families.end(), [&](const QString& f) { return key.startsWith(f); })) continue;
      result[file][key] += l.mid(key.size()).simplified() + "\n";
    }
  }
  return result;
}

// Differences that come from the source itself, not from the writer (none
// left in the samples: maker notes whose values lie past their own bytes keep
// those values where they were).
struct TKnownDifference {
  const char* File;
  const char* What;  // a tag key, or the start of a message
  const char* Why;
};
inline const std::vector<TKnownDifference> KnownDifferences = {};

inline bool KnownDifference(const QString& file, const QString& what) {
  for (const auto& k : KnownDifferences)
    if (file.endsWith(QLatin1String(k.File)) && what.startsWith(QLatin1String(k.What))) return true;
  return false;
}

}  // namespace readers
