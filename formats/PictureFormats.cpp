// PictureFormats: the rows and the matching of files to them.
#include "formats/PictureFormats.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include "formats/FormatRows.h"
#include "formats/JPEGCodec.h"
#include "formats/JPEGContainer.h"
#include "metadata/JPEGOutput.h"
#include "platform/FileSystem.h"

TPictureFormat JPEGFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("JPEG");
  f.Sniff = [](QByteArrayView head) { return head.size() >= 3 && head.startsWith("\xFF\xD8\xFF"); };
  f.Extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg")};
  f.MakeContainer = [] { return std::make_unique<TJPEGContainer>(); };
  f.MakeCodec = [] { return std::make_unique<TJPEGCodec>(); };
  f.Writes = pwPicture | pwInPlace;
  f.IsWhole = [](QIODevice& file) { return IsWholeJPEG(file); };
  f.OutputExtension = [](const QString& extension) { return extension; };  // as the photo has it
  return f;
}

namespace {

QString ExtensionOf(const QString& name) {
  for (qsizetype i = name.size() - 1; i >= 0 && name[i] != QLatin1Char('/') && name[i] != QDir::separator(); --i)
    if (name[i] == QLatin1Char('.')) return name.mid(i + 1);
  return QString();
}

const TPictureFormat* Sniffed(QIODevice& file) {
  file.seek(0);
  const QByteArray head = file.read(kSniffBytes);
  file.seek(0);
  for (const TPictureFormat& f : PictureFormats())
    if (f.Sniff(head)) return &f;
  return nullptr;
}

}  // namespace

const std::vector<TPictureFormat>& PictureFormats() {
  // JPEG first: the search's order of old, and the row of a file that no row recognises.
  static const std::vector<TPictureFormat> formats = [] {
    std::vector<TPictureFormat> rows;
    for (TPictureFormat f : {JPEGFormat(), HEIFFormat(), PNGFormat(), TIFFFormat(), WebPFormat()})
      if (f.MakeContainer) rows.push_back(std::move(f));  // a row not yet read matches nothing
    return rows;
  }();
  return formats;
}

QStringList PhotoExtensions() {
  QStringList all;
  for (const TPictureFormat& f : PictureFormats()) all += f.Extensions;
  return all;
}

const TPictureFormat& PictureFormatNamed(const QString& name) {
  const QString extension = ExtensionOf(name);
  for (const TPictureFormat& f : PictureFormats())
    if (f.Extensions.contains(extension, Qt::CaseInsensitive)) return f;
  return PictureFormats().front();
}

const TPictureFormat& PictureFormatOf(QIODevice& file, const QString& name) {
  const TPictureFormat* sniffed = Sniffed(file);
  return sniffed ? *sniffed : PictureFormatNamed(name);
}

const TPictureFormat& PictureFormatOf(const QString& path) {
  QFile file;
  if (!OpenForReading(file, path)) return PictureFormatNamed(path);
  return PictureFormatOf(file, path);
}

bool IsWholePicture(QIODevice& file, const QString& name) { return PictureFormatOf(file, name).IsWhole(file); }

bool IsWholePictureFile(const QString& path) {
  QFile file;
  return OpenForReading(file, path) && IsWholePicture(file, path);
}

QString OutputFileName(const QString& name) {
  const QString extension = ExtensionOf(name);
  if (extension.isEmpty()) return name;
  const QString output = PictureFormatNamed(name).OutputExtension(extension);
  return name.left(name.size() - extension.size()) + output;
}
