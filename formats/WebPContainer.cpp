// WebPContainer: the RIFF chunks read and written by hand, so that every
// chunk the file holds is seen, kept or refused on purpose.
#include "formats/WebPContainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <webp/decode.h>

#include <stdexcept>

#include "formats/PictureCodec.h"
#include "metadata/Exif.h"
#include "metadata/IPTC.h"
#include "metadata/MetadataFile.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/StreamHelper.h"
#include "platform/PictureReducer.h"
#include "platform/SafeFile.h"

namespace {

// VP8X flags (the first byte of its payload).
constexpr uchar kFlagICC = 0x20, kFlagAlpha = 0x10, kFlagExif = 0x08, kFlagXMP = 0x04, kFlagAnimation = 0x02;
constexpr qsizetype kRiffHeader = 12, kChunkHeader = 8;
// A RIFF file's size field is 32 bits: nothing larger can be one.
constexpr qint64 kMaxRiffBytes = qint64(0xFFFFFFFFu) + 8;

[[noreturn]] void Refuse(const char* reason) {
  throw std::runtime_error(QCoreApplication::translate("WebP", reason).toStdString());
}

bool IsPictureChunk(const QByteArray& fourCC) { return fourCC == "VP8 " || fourCC == "VP8L" || fourCC == "ALPH"; }

// The chunks this container makes itself, or that describe an animation.
bool IsOwnChunk(const QByteArray& fourCC) {
  return IsPictureChunk(fourCC) || fourCC == "VP8X" || fourCC == "ICCP" || fourCC == "EXIF" || fourCC == "XMP " ||
         fourCC == "ANIM" || fourCC == "ANMF";
}

void PutLE32(QByteArray& out, quint32 value) {
  char b[4];
  qToLittleEndian(value, b);
  out.append(b, 4);
}

void PutLE24(QByteArray& out, quint32 value) {
  out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF)).append(char((value >> 16) & 0xFF));
}

void PutChunk(QByteArray& out, const QByteArray& fourCC, QByteArrayView payload) {
  out.append(fourCC);
  PutLE32(out, quint32(payload.size()));
  out.append(payload);
  if (payload.size() % 2) out.append('\0');
}

QByteArray VP8XPayload(uchar flags, QSize size) {
  QByteArray p;
  p.append(char(flags)).append(3, '\0');
  PutLE24(p, quint32(size.width() - 1));
  PutLE24(p, quint32(size.height() - 1));
  return p;
}

}  // namespace

QList<TWebPChunk> ReadWebPChunks(const QByteArray& file) {
  if (file.size() < kRiffHeader || !file.startsWith("RIFF") || file.mid(8, 4) != "WEBP")
    Refuse(QT_TRANSLATE_NOOP("WebP", "not a WebP file"));
  const qint64 riffEnd = qint64(qFromLittleEndian<quint32>(file.constData() + 4)) + 8;
  if (riffEnd > file.size()) Refuse(QT_TRANSLATE_NOOP("WebP", "the WebP file is cut short"));
  QList<TWebPChunk> chunks;
  qint64 at = kRiffHeader;
  while (at < riffEnd) {
    if (riffEnd - at < kChunkHeader) Refuse(QT_TRANSLATE_NOOP("WebP", "damaged WebP chunk"));
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
    if (qint64(size) > riffEnd - at - kChunkHeader) Refuse(QT_TRANSLATE_NOOP("WebP", "the WebP file is cut short"));
    chunks.append({file.mid(at, 4), file.mid(at + kChunkHeader, size)});
    at += kChunkHeader + size + (size % 2);
  }
  if (chunks.isEmpty()) Refuse(QT_TRANSLATE_NOOP("WebP", "the WebP file holds no picture"));
  return chunks;
}

QList<TWebPChunk> WebPPictureChunks(const QList<TWebPChunk>& chunks) {
  QList<TWebPChunk> picture;
  for (const TWebPChunk& c : chunks) {
    if (c.FourCC == "ANIM" || c.FourCC == "ANMF" ||
        (c.FourCC == "VP8X" && !c.Payload.isEmpty() && (uchar(c.Payload[0]) & kFlagAnimation)))
      Refuse(QT_TRANSLATE_NOOP("WebP", "animated WebP pictures are not supported"));
    if (IsPictureChunk(c.FourCC)) picture.append(c);
  }
  const auto is = [&picture](qsizetype i, const char* fourCC) { return picture[i].FourCC == fourCC; };
  const bool lossless = picture.size() == 1 && is(0, "VP8L");
  const bool lossy = (picture.size() == 1 && is(0, "VP8 ")) || (picture.size() == 2 && is(0, "ALPH") && is(1, "VP8 "));
  if (!lossless && !lossy) Refuse(QT_TRANSLATE_NOOP("WebP", "the WebP file holds no picture"));
  return picture;
}

TWebPContainer::TWebPContainer() : FExif(std::make_unique<TExifData>()), FIPTC(std::make_unique<TIPTCData>()) {}

TWebPContainer::~TWebPContainer() = default;

void TWebPContainer::LoadFromFile(const QString& fileName) {
  QFile file;
  file.setFileName(fileName);
  OpenForReading(file);
  LoadFromOpenFile(file);
}

void TWebPContainer::LoadFromOpenFile(QIODevice& file) {
  Clear();
  const QByteArray head = file.peek(kRiffHeader);
  if (head.size() < kRiffHeader || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
    Refuse(QT_TRANSLATE_NOOP("WebP", "not a WebP file"));
  // What the RIFF header counts, read in pieces, so that a forged size takes
  // no more memory than the file has bytes.
  const qint64 riffEnd = qint64(qFromLittleEndian<quint32>(head.constData() + 4)) + 8;
  QByteArray bytes;
  while (bytes.size() < riffEnd) {
    const QByteArray piece = file.read(std::min<qint64>(riffEnd - bytes.size(), qint64(1) << 24));
    if (piece.isEmpty()) break;
    bytes.append(piece);
  }
  Load(bytes);
}

void TWebPContainer::Load(const QByteArray& bytes) {
  const QList<TWebPChunk> chunks = ReadWebPChunks(bytes);
  WebPPictureChunks(chunks);
  // Readers take the first chunk for the picture's own header (or the
  // extended one's): anything else there is a damaged file, not a chunk to keep.
  if (chunks.isEmpty() || (chunks.front().FourCC != "VP8X" && !IsPictureChunk(chunks.front().FourCC)))
    Refuse(QT_TRANSLATE_NOOP("WebP", "damaged WebP file: it does not start with its picture or its header"));
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) Refuse(QT_TRANSLATE_NOOP("WebP", "the WebP picture is cut short"));
  if (status != VP8_STATUS_OK) Refuse(QT_TRANSLATE_NOOP("WebP", "damaged WebP picture header"));
  bool pictureSeen = false;
  for (const TWebPChunk& c : chunks) {
    pictureSeen = pictureSeen || IsPictureChunk(c.FourCC);
    if (c.FourCC == "EXIF" && FExif->Empty()) {
      try {
        TReadBuffer in(c.Payload);  // a bare TIFF block, or one after "Exif" 00 00
        FExif->LoadFromStream(in);
      } catch (const std::exception&) {
        Refuse(QT_TRANSLATE_NOOP("WebP", "damaged EXIF chunk"));
      }
    } else if (c.FourCC == "XMP ") {
      TReadBuffer in(c.Payload);
      // Parsed on first look; a packet that does not parse is written back as it was.
      XMPPacket().SetDataToLazyLoad(std::make_shared<TMetadataBlock>(in, c.Payload.size()));
    } else if (c.FourCC == "ICCP") {
      FICCProfile = c.Payload;
    } else if (!IsOwnChunk(c.FourCC)) {
      (pictureSeen ? FAfter : FBefore).append(c);
    }
  }
  FBytes = bytes;
  FSize = QSize(features.width, features.height);
}

void TWebPContainer::Clear() {
  FBytes.clear();
  FSize = QSize();
  FExif->Clear(true);
  FIPTC->Clear();
  FICCProfile.clear();
  FBefore.clear();
  FAfter.clear();
  FPreview = nullptr;
}

TXMPPacket& TWebPContainer::XMPPacket() { return FExif->XMPPacket(); }

void TWebPContainer::SetExifData(const TExifData& source) { FExif->AssignKeepingMakerNotePlace(source); }

void TWebPContainer::SetIPTCData(const TIPTCData& source) { FIPTC->Assign(&source); }

void TWebPContainer::SetXMPPacket(const TXMPPacket& source) { XMPPacket().Assign(&source); }

void TWebPContainer::CarryFrom(const IPictureContainer& source, bool everything) {
  FBefore.clear();
  FAfter.clear();
  // Chunks of no known kind say nothing of the pixels as far as we can tell:
  // they go along with everything else the file held.
  const auto* webp = dynamic_cast<const TWebPContainer*>(&source);
  if (!webp || !everything) return;
  FBefore = webp->FBefore;
  FAfter = webp->FAfter;
}

QSize TWebPContainer::PreviewsWanted(bool withExif) const {
  if (!withExif || !FExif->HasThumbnail()) return QSize();
  const TExifThumbnail& thumb = FExif->Thumbnail();
  return QSize(thumb.Width(), thumb.Height());
}

// The EXIF thumbnail made again from the stamped picture at its old size.
void TWebPContainer::RemakeThumbnail() {
  if (!FPreview || !FExif->HasThumbnail()) return;
  const QSize size(FExif->Thumbnail().Width(), FExif->Thumbnail().Height());
  if (size.isEmpty()) return;
  const QByteArray made = EncodePreview(FPreview(), size, 0, FGrayscale);
  if (made.isEmpty()) return;  // the old one is kept
  TExifThumbnail thumb;
  thumb.SetData(made);
  FExif->SetThumbnail(&thumb);
}

// The EXIF block for a picture of the size (empty without EXIF): a bare TIFF
// block, as WebP keeps it, with its thumbnail made again.
QByteArray TWebPContainer::ExifBlock(QSize size) {
  if (FExif->Empty()) return QByteArray();
  RemakeThumbnail();
  FExif->UpdatePixelDimensions(quint32(size.width()), quint32(size.height()));
  return FExif->SaveToBlock(true);
}

QByteArray TWebPContainer::FileWithPicture(QByteArrayView encoded) {
  const QByteArray bytes = QByteArray::fromRawData(encoded.data(), encoded.size());  // not copied
  const QList<TWebPChunk> picture = WebPPictureChunks(ReadWebPChunks(bytes));
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &features) !=
      VP8_STATUS_OK)
    throw EPictureEncodeError(
        QCoreApplication::translate("WebP", "the encoded WebP picture cannot be read").toStdString());
  const QSize size(features.width, features.height);
  const QByteArray exif = ExifBlock(size);
  const QByteArray xmp = XMPPacket().Empty() ? QByteArray() : XMPPacket().SaveToBytes();
  const uchar flags = (FICCProfile.isEmpty() ? 0 : kFlagICC) | (features.has_alpha ? kFlagAlpha : 0) |
                      (exif.isEmpty() ? 0 : kFlagExif) | (xmp.isEmpty() ? 0 : kFlagXMP);

  // The simple format where the picture is all there is, else the extended
  // one in its chunk order.
  QByteArray body;
  if (flags || !FBefore.isEmpty() || !FAfter.isEmpty()) PutChunk(body, "VP8X", VP8XPayload(flags, size));
  if (!FICCProfile.isEmpty()) PutChunk(body, "ICCP", FICCProfile);
  for (const TWebPChunk& c : FBefore + picture) PutChunk(body, c.FourCC, c.Payload);
  if (!exif.isEmpty()) PutChunk(body, "EXIF", exif);
  if (!xmp.isEmpty()) PutChunk(body, "XMP ", xmp);
  for (const TWebPChunk& c : FAfter) PutChunk(body, c.FourCC, c.Payload);
  if (body.size() + 4 > kMaxRiffBytes - 8)
    throw EPictureEncodeError(QCoreApplication::translate("WebP", "the WebP file would be too large").toStdString());
  QByteArray file("RIFF");
  PutLE32(file, quint32(body.size() + 4));
  return file.append("WEBP").append(body);
}

std::unique_ptr<TSafeFile> TWebPContainer::WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                            const TSafeFileOptions& options) {
  const QByteArray bytes = FileWithPicture(codec.Output());
  auto file = std::make_unique<TSafeFile>(fileName, options);
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({bytes}) || !file->Sync())
    throw std::runtime_error(file->ErrorText().toStdString());
  return file;
}
