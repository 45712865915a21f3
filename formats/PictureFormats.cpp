// PictureFormats: the rows and the matching of files to them.
#include "formats/PictureFormats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

#include "formats/FormatRows.h"
#include "formats/JPEGCodec.h"
#include "formats/JPEGContainer.h"
#include "metadata/JPEGOutput.h"
#include "platform/FileSystem.h"

// Builds the table of format rows once, then answers questions about a file by searching it. An
// open file gives its first bytes, which are tried on the rows' sniffs; its name is split into an
// extension, which is the fallback. Classification adds checks for pictures that no row handles,
// before and after the sniffs. The lookups hand out pointers and references into the one static
// table, so its rows must not be changed or moved once built.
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
  // Stopping at a separator keeps a folder's dot out: "a.b/photo" has no extension.
  // "photo.tar.JPG" gives "JPG", its case kept, and "photo." gives an empty string.
  for (qsizetype i = name.size() - 1; i >= 0 && name[i] != QLatin1Char('/') && name[i] != QDir::separator(); --i)
    if (name[i] == QLatin1Char('.')) return name.mid(i + 1);
  return QString();
}

const TPictureFormat* Sniffed(QByteArrayView head) {
  // Callers may pass the longer classification head; the cut to 16 bytes keeps what a row sees
  // within the limit its Sniff is promised.
  head = head.first(std::min<qsizetype>(head.size(), kSniffBytes));
  for (const TPictureFormat& f : PictureFormats())
    if (f.Sniff(head)) return &f;
  return nullptr;
}

// Leaves the position at the start, since callers such as IsWholePicture hand the same open file
// on. The head is shorter than kClassifyBytes for a short file.
QByteArray HeadOf(QIODevice& file) {
  file.seek(0);
  const QByteArray head = file.read(kClassifyBytes);
  file.seek(0);
  return head;
}

QString Tr(const char* text) { return QCoreApplication::translate("Formats", text); }

bool At(QByteArrayView head, qsizetype offset, QByteArrayView bytes) {
  // The size test has to come first: sliced() requires the range to lie within the view.
  return head.size() >= offset + bytes.size() && head.sliced(offset, bytes.size()) == bytes;
}

// The RAW formats' extensions; their files are TIFF-structured or their own.
bool RawExtension(const QString& extension) {
  static const QStringList extensions = {"cr2", "cr3", "nef", "nrw", "arw", "srf", "sr2", "dng", "orf", "rw2", "pef",
                                         "raf", "srw", "x3f", "3fr", "erf", "kdc", "mrw", "mos", "iiq", "rwl"};
  return extensions.contains(extension, Qt::CaseInsensitive);
}

// The RAW formats whose first bytes tell them from any TIFF.
bool RawContent(QByteArrayView head) {
  // The length is given because a view made from a plain literal ends at its first zero byte.
  // These four bytes also begin an ordinary TIFF, so "CR" at offset 8 decides.
  const bool cr2 = At(head, 0, QByteArrayView("II*\0", 4)) && At(head, 8, "CR");
  const bool orf = At(head, 0, "IIRO") || At(head, 0, "IIRS") || At(head, 0, "MMOR");
  const bool rw2 = At(head, 0, QByteArrayView("IIU\0", 4));
  const bool raf = At(head, 0, "FUJIFILMCCD-RAW");
  const bool cr3 = At(head, 4, "ftyp") && At(head, 8, "crx ");
  return cr2 || orf || rw2 || raf || cr3;
}

// A Windows bitmap: "BM", then a header size that one of its versions has.
bool BMPContent(QByteArrayView head) {
  // The header size read below fills bytes 14 to 17, hence at least 18 bytes.
  if (!At(head, 0, "BM") || head.size() < 18) return false;
  const quint32 header = qFromLittleEndian<quint32>(head.data() + 14);
  const quint32 offset = qFromLittleEndian<quint32>(head.data() + 10);
  const bool known = header == 12 || header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
                     header == 108 || header == 124;
  // The pixels cannot begin inside the headers: with a 40-byte header the offset must be at least
  // 14 + 40 = 54. This keeps text that merely starts with "BM" from passing.
  return known && offset >= 14 + header;
}

// Why a picture of another kind than the rows' cannot be stamped; empty for
// first bytes that are none of them.
QString OtherPicture(QByteArrayView head) {
  if (At(head, 0, "GIF87a") || At(head, 0, "GIF89a")) return Tr("GIF pictures are not supported");
  if (BMPContent(head)) return Tr("BMP pictures are not supported");
  if (At(head, 0, "8BPS") && (At(head, 4, QByteArrayView("\0\1", 2)) || At(head, 4, QByteArrayView("\0\2", 2))))
    return Tr("PSD pictures are not supported");
  if (At(head, 0, QByteArrayView("\0\0\0\x0CjP  \r\n\x87\n", 12)) || At(head, 0, "\xFF\x4F\xFF\x51"))
    return Tr("JPEG 2000 pictures are not supported");
  if (At(head, 0, QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12)) || At(head, 0, "\xFF\x0A"))
    return Tr("JPEG XL pictures are not supported");
  return QString();
}

const TPictureFormat* RowOfExtension(const QString& extension) {
  for (const TPictureFormat& f : PictureFormats())
    if (f.Extensions.contains(extension, Qt::CaseInsensitive)) return &f;
  return nullptr;
}

}  // namespace

const std::vector<TPictureFormat>& PictureFormats() {
  // JPEG first: the search's order of old, and the row of a file that no row recognises.
  static const std::vector<TPictureFormat> formats = [] {
    std::vector<TPictureFormat> rows;
    // Each f is a copy, as a braced list's elements are const, so moving it into rows is fine. The
    // row functions must not call PictureFormats(), which is still initialising its static here.
    for (TPictureFormat f : {JPEGFormat(), HEIFFormat(), PNGFormat(), TIFFFormat(), WebPFormat()})
      if (f.MakeContainer) rows.push_back(std::move(f));  // a row not yet read matches nothing
    return rows;
  }();
  return formats;
}

const TPictureFormat& JPEGPictureFormat() { return PictureFormats().front(); }

QStringList PhotoExtensions() {
  QStringList all;
  for (const TPictureFormat& f : PictureFormats()) all += f.Extensions;
  return all;
}

const TPictureFormat& PictureFormatNamed(const QString& name) {
  const TPictureFormat* row = RowOfExtension(ExtensionOf(name));
  return row ? *row : PictureFormats().front();
}

const TPictureFormat& PictureFormatOf(QIODevice& file, const QString& name) {
  const TPictureFormat* sniffed = Sniffed(HeadOf(file));
  // Content wins over the name: a PNG file called photo.jpg gets the PNG row.
  return sniffed ? *sniffed : PictureFormatNamed(name);
}

TFileKind ClassifyFile(QByteArrayView head, const QString& name) {
  TFileKind kind;
  const QString extension = ExtensionOf(name);
  // Either test is enough, so a file named x.dng is refused whatever its bytes are.
  if (RawContent(head) || RawExtension(extension)) {
    kind.Unsupported = Tr("RAW photos are not supported");
    return kind;
  }
  kind.Format = Sniffed(head);
  if (!kind.Format) kind.Unsupported = OtherPicture(head);
  // Reached only when the bytes told nothing. A GIF named photo.jpg has its reason set by now and
  // does not become a JPEG photo; notes.txt leaves both fields unset.
  if (!kind.Format && kind.Unsupported.isEmpty()) kind.Format = RowOfExtension(extension);
  return kind;
}

TFileKind ClassifyFile(QIODevice& file, const QString& name) { return ClassifyFile(HeadOf(file), name); }

TFileKind ClassifyFile(const QString& path) {
  QFile file;
  // With an empty head the extension decides, for RAW photos as for the rows.
  if (!OpenForReading(file, path)) return ClassifyFile(QByteArrayView(), path);
  return ClassifyFile(file, path);
}

const TPictureFormat& PhotoFormatOf(const QString& path) {
  const TFileKind kind = ClassifyFile(path);
  if (!kind.Unsupported.isEmpty()) throw std::runtime_error(kind.Unsupported.toStdString());
  return kind.Format ? *kind.Format : PictureFormats().front();
}

qsizetype PhotoExtensionIndex(const QString& name) {
  const QString extension = ExtensionOf(name);
  if (extension.isEmpty()) return -1;
  // Counts across the rows in the order PhotoExtensions() joins them, so the two must change
  // together. With "jpg" and "jpeg" first, "a.JPEG" gives 1.
  qsizetype index = 0;
  for (const TPictureFormat& f : PictureFormats())
    for (const QString& e : f.Extensions) {
      if (e.compare(extension, Qt::CaseInsensitive) == 0) return index;
      ++index;
    }
  return -1;
}

const TPictureFormat& PictureFormatOf(const QString& path) {
  QFile file;
  if (!OpenForReading(file, path)) return PictureFormatNamed(path);
  return PictureFormatOf(file, path);
}

bool IsWholePicture(QIODevice& file, const QString& name) { return PictureFormatOf(file, name).IsWhole(file); }

bool IsWholePictureFile(const QString& path) {
  QFile file;
  // A file that cannot be opened counts as not whole.
  return OpenForReading(file, path) && IsWholePicture(file, path);
}

QString OutputFileName(const QString& name) {
  const QString extension = ExtensionOf(name);
  if (extension.isEmpty()) return name;
  // The row comes from the name alone; no file is opened. An unknown extension gets the JPEG row,
  // which returns it unchanged.
  const QString output = PictureFormatNamed(name).OutputExtension(extension);
  // Only the extension is cut and the dot stays: "IMG.JPG" keeps its first 7 - 3 = 4 characters,
  // "IMG.", before the output extension.
  return name.left(name.size() - extension.size()) + output;
}
