// ContentDigest: the digests, their XMP properties and the index of a
// destination's outputs.
#include "engine/ContentDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <memory>

#include "engine/BatchRun.h"
#include "engine/PhotoSearch.h"
#include "formats/PictureFormats.h"
#include "metadata/CorvalenXMP.h"
#include "metadata/XMPUtils.h"
#include "platform/FileSystem.h"
#include "settings/SettingsBase.h"

namespace {

// WriteContentDigests and ReadContentDigests share these two property names. Renaming one makes
// the digests in existing outputs unreadable under the new name, so finished photos would no
// longer be matched.
const QString kSourceDigest = QStringLiteral("SourceDigest");
const QString kSettingsDigest = QStringLiteral("SettingsDigest");

// Values that decide where an output goes, or whether it is made, but not
// what it holds; the job gives the stamp's text, corner and offset.
const QSet<QString>& LeftOut() {
  // Each name must equal the text before the first "=" of a stored value. A setting not listed
  // here enters the digest, so a newly added one changes every settings digest until its name is
  // put in this set.
  static const QSet<QString> names = {"Output/RootDir",
                                      "Output/StampedDir",
                                      "Output/UnstampedDir",
                                      "Output/Workers",
                                      "Common/EXIFWarning",
                                      "Common/ScanSubfolders",
                                      "Common/OverwriteExisting",
                                      "Common/CopySkipped",
                                      "Common/ForceStamp",
                                      "Common/OpenFolder",
                                      "Common/Shutdown",
                                      "Common/SkipExisting",
                                      "Common/SkipByContent",
                                      "Common/Existing",
                                      "Common/Language",
                                      "Stamp/Text",
                                      "Stamp/Position",
                                      "Stamp/OffsetX",
                                      "Stamp/OffsetY",
                                      "Stamp/SourceFolder",
                                      "Stamp/DestinationFolder",
                                      "Log/AutoScroll",
                                      "Log/FailsOnly",
                                      "Log/AutoSave",
                                      "Logo/File"};
  return names;
}

QString Hex(QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

// Encoding the value keeps every entry on one line: a line break becomes %0A and "=" becomes %3D,
// so no value can pass for another entry. Stamp lines "A" and "B" give "Job/Text=A%0AB".
QString Line(const QString& name, const QString& value) {
  return name + QChar('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)) + QChar('\n');
}

}  // namespace

QString SourceDigestOf(const QString& path) {
  QFile file;
  // The empty string stands for failure only; a readable file of zero bytes still gets a full
  // 64-digit digest.
  if (!OpenForReading(file, path)) return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the device through to its end in pieces, so a large photo is not held in memory whole; a
  // read error partway yields no digest rather than one of a part.
  if (!hash.addData(&file)) return QString();
  return Hex(hash);
}

QString SettingsDigestOf(const TBatchJob& job, const TSettingsValue& settings) {
  QString text;
  for (const QString& entry : StoredValueTexts(settings)) {
    // Splits at the first "=", so a value may itself contain that character.
    const qsizetype eq = entry.indexOf(QChar('='));
    if (!LeftOut().contains(entry.left(eq))) text += Line(entry.left(eq), entry.mid(eq + 1));
  }
  text += Line(QStringLiteral("Job/Text"), job.StampText.join(QChar('\n')));
  // The corner goes in as its enum number, so reordering TStampCorner would change the digests of
  // unchanged jobs.
  text += Line(QStringLiteral("Job/Corner"), QString::number(int(job.Corner)));
  // An offset of 10 and 20 becomes "Job/Offset=10%2C20".
  text += Line(QStringLiteral("Job/Offset"), QStringLiteral("%1,%2").arg(job.Offset.x()).arg(job.Offset.y()));
  // The logo's picture, wherever its file lies.
  if (!settings.Logo.File.isEmpty()) text += Line(QStringLiteral("Logo/Bytes"), SourceDigestOf(settings.Logo.File));
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void WriteContentDigests(TXMPPacket& packet, const TContentDigests& digests) {
  SetCorvalenProperties(packet, {{kSourceDigest, digests.Source}, {kSettingsDigest, digests.Settings}});
}

TContentDigests ReadContentDigests(TXMPPacket& packet) {
  return TContentDigests{CorvalenProperty(packet, kSourceDigest), CorvalenProperty(packet, kSettingsDigest)};
}

TContentIndex TContentIndex::Of(const QString& folder) {
  TContentIndex index;
  QStringList files;
  // The pattern is appended as it stands, so folder must end with the path delimiter.
  FindPhotos(folder + QStringLiteral("*"), files, true);
  for (const QString& path : files) {
    // Guarding each file separately lets the scan go on after one that fails to load.
    try {
      const TFileKind kind = ClassifyFile(path);
      // Must come before kind.Format is used below.
      if (!kind.IsPhoto()) continue;
      const std::unique_ptr<IPictureContainer> image = kind.Format->MakeContainer();
      image->XMPPacket().OnLoadError = [](TXMPPacket&, QIODevice&) {};
      image->LoadFromFile(path);
      const TContentDigests d = ReadContentDigests(image->XMPPacket());
      // The first path found for a pair of digests stays; a bare insert would replace it with the
      // later one.
      if (d.Valid() && !index.FOutputs.contains(Key(d))) index.FOutputs.insert(Key(d), path);
    } catch (const std::exception&) {
      // Not one of ours, or damaged: no finished work.
    }
  }
  return index;
}
