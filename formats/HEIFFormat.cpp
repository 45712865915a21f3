// HEIFFormat: the registry's row of HEIF pictures (HEIC, HEIF, AVIF).
#include <QIODevice>
#include <QtEndian>

#include "formats/FormatRows.h"
#include "formats/HEIFCodec.h"
#include "formats/HEIFContainer.h"

namespace {

// Still pictures and their sequences; video files share the box layout but
// name other brands (isom, mp41, mp42, qt, crx for Canon's raw files).
bool PictureBrand(QByteArrayView brand) {
  for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
    if (brand == QByteArrayView(b, 4)) return true;
  return false;
}

bool VideoBrand(QByteArrayView brand) {
  for (const char* b : {"isom", "mp41", "mp42", "qt  ", "crx "})
    if (brand == QByteArrayView(b, 4)) return true;
  return false;
}

// The "ftyp" box first: its major brand, then the compatible brands (after
// the minor version) as far as the head reaches.
bool SniffHEIF(QByteArrayView head) {
  if (head.size() < 12 || head.sliced(4, 4) != "ftyp") return false;
  const QByteArrayView major = head.sliced(8, 4);
  if (VideoBrand(major)) return false;
  if (PictureBrand(major)) return true;
  const qsizetype end = std::min<qsizetype>(head.size(), qFromBigEndian<quint32>(head.data()));
  for (qsizetype at = 16; at + 4 <= end; at += 4)
    if (PictureBrand(head.sliced(at, 4))) return true;
  return false;
}

// The top-level boxes reach the end of the file exactly: a file cut short
// ends inside its last box.
bool WholeHEIF(QIODevice& file) {
  const qint64 size = file.size();
  qint64 at = 0;
  bool whole = false;
  while (at + 8 <= size) {
    file.seek(at);
    const QByteArray header = file.read(16);
    if (header.size() < 8) break;
    qint64 length = qFromBigEndian<quint32>(header.constData());
    if (length == 1) {
      if (header.size() < 16) break;
      length = qint64(qFromBigEndian<quint64>(header.constData() + 8));
    } else if (length == 0) {
      length = size - at;  // to the end of the file
    }
    if (length < 8 || length > size - at) break;
    at += length;
    whole = at == size;
  }
  file.seek(0);
  return whole && at == size;
}

}  // namespace

TPictureFormat HEIFFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("HEIF");
  f.Sniff = SniffHEIF;
  f.Extensions = {QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("hif"), QStringLiteral("avif")};
  f.MakeContainer = [] { return std::make_unique<THEIFContainer>(); };
  f.MakeCodec = [] { return std::make_unique<THEIFCodec>(); };
  f.Writes = pwPicture;
  f.IsWhole = WholeHEIF;
  f.OutputExtension = [](const QString& extension) { return extension; };  // as the photo has it
  return f;
}
