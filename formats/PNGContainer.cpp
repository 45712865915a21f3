// PNGContainer: a PNG file's chunks read into the metadata objects and
// written around a new picture.
#include "formats/PNGContainer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "formats/PictureCodec.h"
#include "metadata/MetadataFile.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/StreamHelper.h"
#include "platform/JPEGImage.h"
#include "platform/PictureReducer.h"
#include "platform/SafeFile.h"

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray kXMPKeyword("XML:com.adobe.xmp");
constexpr qint64 kChunkOverhead = 12;  // length, type, CRC
// What a metadata chunk may inflate to (a profile, a packet); more is a bomb.
constexpr qint64 kMaxInflated = qint64(64) << 20;
// Bytes a file may hold beyond its compressed picture: metadata, text.
constexpr qint64 kMetadataAllowance = qint64(64) << 20;

QString Tr(const char* text) { return QCoreApplication::translate("TPNGContainer", text); }

[[noreturn]] void Fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

quint32 Big32(const char* p) { return qFromBigEndian<quint32>(p); }

QByteArray Big32Bytes(quint32 value) {
  QByteArray bytes(4, Qt::Uninitialized);
  qToBigEndian(value, bytes.data());
  return bytes;
}

quint32 ChunkCRC(QByteArrayView typeAndData) {
  return quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size())));
}

// A chunk's place in the file: where its data begins and how long it is.
struct TSpan {
  QByteArrayView Type;
  qsizetype Data = 0;
  qsizetype Length = 0;
  bool CRCRight = false;
};

// The chunk at offset of file; false when the file ends before it does.
bool SpanAt(QByteArrayView file, qsizetype offset, TSpan& span) {
  if (file.size() - offset < kChunkOverhead) return false;
  const quint32 length = Big32(file.data() + offset);
  if (length > 0x7FFFFFFFu || quint64(file.size() - offset - kChunkOverhead) < length) return false;
  span.Type = file.sliced(offset + 4, 4);
  span.Data = offset + 8;
  span.Length = qsizetype(length);
  span.CRCRight = ChunkCRC(file.sliced(offset + 4, span.Length + 4)) == Big32(file.data() + span.Data + span.Length);
  return true;
}

bool IsCritical(QByteArrayView type) { return (uchar(type[0]) & 0x20) == 0; }
bool IsSafeToCopy(QByteArrayView type) { return (uchar(type[3]) & 0x20) != 0; }

// What becomes of a chunk the file holds beside its picture and metadata.
enum TChunkRole {
  crRemade,       // written from the codec or the metadata objects
  crColour,       // how the samples are read: before PLTE
  crSignificant,  // sBIT: before PLTE, true while the sample layout is kept
  crBackground,   // bKGD: a colour in the sample layout
  crDescribes,    // the picture's size and place in the world
  crText,
  crTime,
  crSafe,     // unknown, marked safe to copy into a changed picture
  crDropped,  // describes the old pixels (a palette's histogram, frames, a signature)
};

TChunkRole RoleOf(QByteArrayView type) {
  static const QList<QByteArrayView> remade{"IHDR", "PLTE", "tRNS", "IDAT", "IEND", "eXIf", "iCCP"};
  static const QList<QByteArrayView> colour{"cHRM", "gAMA", "sRGB", "cICP", "mDCv", "cLLi"};
  static const QList<QByteArrayView> describes{"pHYs", "oFFs", "sCAL", "pCAL", "sTER"};
  static const QList<QByteArrayView> text{"tEXt", "zTXt", "iTXt"};
  static const QList<QByteArrayView> dropped{"hIST", "sPLT", "dSIG", "acTL", "fcTL", "fdAT"};
  if (remade.contains(type)) return crRemade;
  if (colour.contains(type)) return crColour;
  if (type == "sBIT") return crSignificant;
  if (type == "bKGD") return crBackground;
  if (describes.contains(type)) return crDescribes;
  if (text.contains(type)) return crText;
  if (type == "tIME") return crTime;
  if (dropped.contains(type) || IsCritical(type)) return crDropped;
  return IsSafeToCopy(type) ? crSafe : crDropped;
}

// A zlib stream inflated, at most kMaxInflated bytes; false when damaged or larger.
bool Inflate(QByteArrayView in, QByteArray& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  out.clear();
  int result = Z_OK;
  while (result == Z_OK && out.size() < kMaxInflated) {
    const qsizetype done = out.size();
    out.resize(done + std::max<qsizetype>(in.size() * 2, 65536));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    z.avail_out = uInt(out.size() - done);
    result = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - qsizetype(z.avail_out));
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
  }
  inflateEnd(&z);
  return result == Z_STREAM_END && out.size() <= kMaxInflated;
}

QByteArray Deflate(QByteArrayView in) {
  uLongf size = compressBound(uLong(in.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw EPictureEncodeError(Tr("the colour profile cannot be compressed").toStdString());
  out.resize(qsizetype(size));
  return out;
}

// The keyword and text of a tEXt, zTXt or iTXt chunk; false when damaged.
bool ReadTextChunk(const TPNGContainer::TChunk& chunk, QByteArray& keyword, QByteArray& text) {
  const QByteArray& d = chunk.Data;
  const qsizetype end = d.indexOf('\0');
  if (end <= 0) return false;
  keyword = d.left(end);
  if (chunk.Type == "tEXt") {
    text = d.mid(end + 1);
    return true;
  }
  if (chunk.Type == "zTXt")
    return end + 2 <= d.size() && d[end + 1] == 0 && Inflate(QByteArrayView(d).sliced(end + 2), text);
  // iTXt: compression flag and method, language tag, translated keyword.
  if (end + 3 > d.size()) return false;
  const bool compressed = d[end + 1] != 0;
  const qsizetype language = d.indexOf('\0', end + 3);
  const qsizetype translated = language < 0 ? -1 : d.indexOf('\0', language + 1);
  if (translated < 0) return false;
  const QByteArrayView body = QByteArrayView(d).sliced(translated + 1);
  if (!compressed) {
    text = body.toByteArray();
    return true;
  }
  return d[end + 2] == 0 && Inflate(body, text);
}

// The bytes of an old-style "Raw profile type" text: a line with the
// profile's name, one with its length, then its bytes in hex.
QByteArray LegacyProfileBytes(const QByteArray& text) {
  qsizetype at = 0;
  auto skipBlanks = [&] {
    while (at < text.size() && (text[at] == '\n' || text[at] == ' ' || text[at] == '\r' || text[at] == '\t')) ++at;
  };
  skipBlanks();
  at = text.indexOf('\n', at);
  if (at < 0) return {};
  skipBlanks();
  qint64 length = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && length <= kMaxInflated)
    length = length * 10 + (text[at++] - '0');
  if (length <= 0 || length > kMaxInflated) return {};
  const QByteArray hex = QByteArray::fromHex(text.mid(at));
  return hex.size() >= length ? hex.left(qsizetype(length)) : QByteArray();
}

// A bKGD chunk's colour written in the new sample layout; empty when it
// cannot be said in it.
QByteArray BackgroundIn(const QByteArray& data, const TPNGHeader& from, const QByteArray& palette,
                        const TPNGHeader& to) {
  quint32 rgb[3];
  int depth = from.BitDepth;
  if (from.ColorType == 3) {
    const int index = data.isEmpty() ? -1 : uchar(data[0]);
    if (index < 0 || (index + 1) * 3 > palette.size()) return {};
    for (int i = 0; i < 3; ++i) rgb[i] = uchar(palette[index * 3 + i]);
    depth = 8;
  } else if (from.ColorType == 0 || from.ColorType == 4) {
    if (data.size() != 2) return {};
    rgb[0] = rgb[1] = rgb[2] = qFromBigEndian<quint16>(data.constData());
  } else {
    if (data.size() != 6) return {};
    for (int i = 0; i < 3; ++i) rgb[i] = qFromBigEndian<quint16>(data.constData() + 2 * i);
  }
  const quint32 fromMax = (1u << depth) - 1, toMax = (1u << to.BitDepth) - 1;
  const bool gray = to.ColorType == 0 || to.ColorType == 4;
  if (gray && (rgb[0] != rgb[1] || rgb[1] != rgb[2])) return {};
  QByteArray out;
  for (int i = 0; i < (gray ? 1 : 3); ++i) {
    char sample[2];
    qToBigEndian(quint16(std::min(rgb[i], fromMax) * toMax / fromMax), sample);
    out.append(sample, 2);
  }
  return out;
}

QByteArray XMPChunk(const QByteArray& packet) {
  // Uncompressed, without language: the form every XMP reader looks for.
  return PNGChunk("iTXt", kXMPKeyword + QByteArray(5, '\0') + packet);  // separator, flag, method, two empty texts
}

// The parts of an encoder's output: everything up to its first IDAT chunk,
// the IDAT chunks, and the sample layout its IHDR chunk says.
struct TEncoded {
  QByteArrayView Head;  // signature and IHDR
  QByteArrayView Picture;
  TPNGHeader Header;
};

TEncoded SplitEncoded(QByteArrayView png) {
  TEncoded parts;
  if (!ReadPNGHeader(png, parts.Header)) throw EPictureEncodeError(Tr("no picture was encoded").toStdString());
  qsizetype at = kSignature.size();
  qsizetype first = -1, last = -1;
  TSpan span;
  while (SpanAt(png, at, span) && span.Type != "IEND") {
    const qsizetype next = span.Data + span.Length + 4;
    if (span.Type == "IDAT") {
      if (first < 0) first = at;
      last = next;
    } else if (first < 0) {
      parts.Head = png.first(next);
    }
    at = next;
  }
  if (first < 0 || parts.Head.isEmpty()) throw EPictureEncodeError(Tr("no picture was encoded").toStdString());
  parts.Picture = png.sliced(first, last - first);
  return parts;
}

}  // namespace

bool ReadPNGHeader(QByteArrayView file, TPNGHeader& header) {
  TSpan span;
  if (!file.startsWith(kSignature) || !SpanAt(file, kSignature.size(), span) || span.Type != "IHDR" ||
      span.Length != 13 || !span.CRCRight)
    return false;
  const char* d = file.data() + span.Data;
  const quint32 width = Big32(d), height = Big32(d + 4);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
  header.Width = int(width);
  header.Height = int(height);
  header.BitDepth = uchar(d[8]);
  header.ColorType = uchar(d[9]);
  header.Interlaced = d[12] != 0;
  return true;
}

QByteArray DamagedCriticalChunk(QByteArrayView file) {
  qsizetype at = kSignature.size();
  TSpan span;
  while (SpanAt(file, at, span) && span.Type != "IEND") {
    if (!span.CRCRight && IsCritical(span.Type)) return span.Type.toByteArray();
    at = span.Data + span.Length + 4;
  }
  return {};
}

QByteArray PNGChunk(QByteArrayView type, QByteArrayView data) {
  QByteArray chunk = Big32Bytes(quint32(data.size()));
  chunk.reserve(data.size() + kChunkOverhead);
  chunk.append(type);
  chunk.append(data);
  chunk.append(Big32Bytes(ChunkCRC(QByteArrayView(chunk).sliced(4))));
  return chunk;
}

bool EndsWithPNGEnd(QIODevice& file) {
  static const QByteArray end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  const qint64 size = file.size();
  if (size < kSignature.size() + end.size() || !file.seek(size - end.size())) return false;
  const bool whole = file.read(end.size()) == end;
  file.seek(0);
  return whole;
}

void TPNGContainer::Clear() {
  FBytes.clear();
  FHeader = TPNGHeader();
  FExif.Clear(true);
  FIPTC.Clear();
  FICCProfile.clear();
  FChunks.clear();
  FCarried.clear();
  FCarriedHeader = TPNGHeader();
  FPalette.clear();
  FCarriedPalette.clear();
  FCarryAll = false;
  FGrayscale = false;
  FPreview = nullptr;
}

void TPNGContainer::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  OpenForReading(file);
  LoadFromOpenFile(file);
}

void TPNGContainer::LoadFromOpenFile(QIODevice& file) {
  Clear();
  // Refused before it is read whole: what is no PNG file, and what holds far
  // more bytes than its picture could need.
  const QByteArray head = file.read(kSignature.size() + 25);
  TPNGHeader header;
  if (!head.startsWith(kSignature)) Fail(Tr("not a PNG file"));
  if (!ReadPNGHeader(head, header)) Fail(Tr("the PNG header is damaged"));
  // Stored deflate blocks, the worst coding, add 5 bytes in 65535; a row adds its filter byte.
  const double raw = (double(header.Width) * 8 + 1) * header.Height;
  if (double(file.size()) > raw * 1.001 + double(kMetadataAllowance))
    Fail(Tr("file too large for its picture (%1 bytes for %2 x %3 pixels)")
             .arg(file.size())
             .arg(header.Width)
             .arg(header.Height));
  if (!file.seek(0)) Fail(Tr("the file cannot be read"));
  QByteArray bytes = file.readAll();
  Load(std::move(bytes));
}

void TPNGContainer::Load(QByteArray bytes) {
  FBytes = std::move(bytes);
  if (!ReadPNGHeader(FBytes, FHeader)) {
    Clear();
    Fail(Tr("the PNG header is damaged"));
  }
  ReadChunks();
}

// The chunks up to IEND (or as far as a cut file goes: the decoder tells
// what is missing); ancillary chunks whose CRC is wrong are left out.
void TPNGContainer::ReadChunks() {
  bool exifRead = false, xmpRead = false, afterPicture = false;
  std::vector<TChunk> legacy;
  qsizetype at = kSignature.size();
  TSpan span;
  while (SpanAt(FBytes, at, span) && span.Type != "IEND") {
    at = span.Data + span.Length + 4;
    if (span.Type == "IDAT") {
      afterPicture = true;
      continue;
    }
    if (!span.CRCRight && !IsCritical(span.Type)) continue;
    TChunk chunk{span.Type.toByteArray(), FBytes.mid(span.Data, span.Length), afterPicture};
    const TChunkRole role = RoleOf(chunk.Type);
    if (chunk.Type == "PLTE") FPalette = chunk.Data;  // for a background colour by index
    if (role == crRemade)
      ReadMetadata(chunk, exifRead);
    else if (role == crText && ReadText(chunk, xmpRead, legacy))
      continue;  // read into the metadata objects
    else if (role != crDropped)
      FChunks.push_back(std::move(chunk));
  }
  // Profiles in text of older writers: read only where the chunk of their own
  // is missing, and written as that chunk.
  for (const TChunk& chunk : legacy) ReadLegacyProfile(chunk, exifRead, xmpRead);
}

void TPNGContainer::ReadMetadata(const TChunk& chunk, bool& exifRead) {
  if (chunk.Type == "eXIf" && !exifRead) {
    exifRead = true;
    try {
      TReadBuffer in(chunk.Data);
      FExif.LoadFromStream(in);
    } catch (const std::exception&) {
      FExif.Clear(false);
      FChunks.push_back(chunk);  // carried as it was
    }
  } else if (chunk.Type == "iCCP" && FICCProfile.isEmpty()) {
    const qsizetype end = chunk.Data.indexOf('\0');
    QByteArray profile;
    if (end > 0 && end + 2 <= chunk.Data.size() && chunk.Data[end + 1] == 0 &&
        Inflate(QByteArrayView(chunk.Data).sliced(end + 2), profile))
      FICCProfile = profile;
  }
}

// The XMP packet read from its iTXt chunk, and old-style profiles set aside:
// true for a chunk of either kind.
bool TPNGContainer::ReadText(const TChunk& chunk, bool& xmpRead, std::vector<TChunk>& legacy) {
  const QByteArray keyword = chunk.Data.left(chunk.Data.indexOf('\0'));
  if (keyword == kXMPKeyword && chunk.Type == "iTXt") {
    QByteArray text, ignored;
    if (!xmpRead && ReadTextChunk(chunk, ignored, text)) {
      XMPPacket().LoadFromBytes(text);
      xmpRead = true;
    }
    return true;
  }
  const QByteArray kind = keyword.startsWith("Raw profile type ") ? keyword.mid(17).toLower() : QByteArray();
  if (kind != "exif" && kind != "app1" && kind != "xmp") return false;
  legacy.push_back(chunk);
  return true;
}

// An old-style profile read where its own chunk is missing, a copy of one
// read already dropped; one that cannot be read is kept as the text it is.
void TPNGContainer::ReadLegacyProfile(const TChunk& chunk, bool& exifRead, bool& xmpRead) {
  QByteArray keyword, text;
  const QByteArray bytes = ReadTextChunk(chunk, keyword, text) ? LegacyProfileBytes(text) : QByteArray();
  const QByteArray kind = keyword.mid(17).toLower();
  // An APP1 profile is either.
  const bool xmp = kind == "xmp" || (kind == "app1" && bytes.contains("http://ns.adobe.com/xap/1.0/"));
  if (bytes.isEmpty()) {
    FChunks.push_back(chunk);
  } else if (xmp && !xmpRead) {
    XMPPacket().LoadFromBytes(bytes.mid(std::max<qsizetype>(bytes.indexOf('<'), 0)));
    xmpRead = true;
  } else if (!xmp && !exifRead) {
    try {
      TReadBuffer in(bytes);
      FExif.LoadFromStream(in);
      exifRead = true;
    } catch (const std::exception&) {
      FExif.Clear(false);
      FChunks.push_back(chunk);
    }
  }
}

// The maker note keeps its offset in the block, as in a JPEG photo.
void TPNGContainer::SetExifData(const TExifData& source) { FExif.AssignKeepingMakerNotePlace(source); }

void TPNGContainer::CarryFrom(const IPictureContainer& source, bool everything) {
  // Only a PNG file has chunks to carry into another.
  const auto* png = dynamic_cast<const TPNGContainer*>(&source);
  FCarried = png ? png->FChunks : std::vector<TChunk>();
  FCarriedHeader = png ? png->FHeader : TPNGHeader();
  FCarriedPalette = png ? png->FPalette : QByteArray();
  FCarryAll = everything;
}

QSize TPNGContainer::PreviewsWanted(bool withExif) const {
  if (!withExif || !FExif.HasThumbnail()) return QSize();
  TExifData& exif = const_cast<TExifData&>(FExif);  // Thumbnail() only creates what HasThumbnail says is there
  return QSize(exif.Thumbnail().Width(), exif.Thumbnail().Height());
}

// The EXIF thumbnail made again from the stamped picture, where it had one.
void TPNGContainer::RemakeThumbnail() {
  if (!FPreview || !FExif.HasThumbnail()) return;
  const QSize size = PreviewsWanted(true);
  try {
    const QByteArray made = size.isEmpty() ? QByteArray() : EncodePreview(FPreview(), size, 0, FGrayscale);
    if (made.isEmpty()) return;
    TExifThumbnail thumb;
    thumb.SetData(made);
    FExif.SetThumbnail(&thumb);
  } catch (const EJPEGError&) {
    // the old thumbnail is kept
  }
}

// The eXIf chunk: the TIFF block alone, without the "Exif" header of JPEG's
// segment; an unreadable block of the source as it was.
QByteArray TPNGContainer::ExifChunk() {
  if (FExif.Empty()) {
    const auto unreadable =
        std::find_if(FCarried.begin(), FCarried.end(), [](const TChunk& c) { return c.Type == "eXIf"; });
    return unreadable == FCarried.end() ? QByteArray() : PNGChunk("eXIf", unreadable->Data);
  }
  RemakeThumbnail();
  QByteArray block = FExif.SaveToBlock(true);
  if (block.startsWith(QByteArrayView("Exif\0\0", 6))) block.remove(0, 6);
  return PNGChunk("eXIf", block);
}

// A chunk of the source as the new file carries it; empty when it does not
// (no longer true, or not wanted).
QByteArray TPNGContainer::CarriedChunk(const TChunk& chunk, const TPNGHeader& written) const {
  const bool sameLayout = written.ColorType == FCarriedHeader.ColorType && written.BitDepth == FCarriedHeader.BitDepth;
  switch (RoleOf(chunk.Type)) {
    case crColour:
      // One colour space: the profile given takes the place of sRGB's.
      return chunk.Type == "sRGB" && !FICCProfile.isEmpty() ? QByteArray() : PNGChunk(chunk.Type, chunk.Data);
    case crSignificant:
      return sameLayout ? PNGChunk(chunk.Type, chunk.Data) : QByteArray();
    case crBackground: {
      if (sameLayout) return PNGChunk(chunk.Type, chunk.Data);
      const QByteArray colour = BackgroundIn(chunk.Data, FCarriedHeader, FCarriedPalette, written);
      return colour.isEmpty() ? QByteArray() : PNGChunk(chunk.Type, colour);
    }
    case crDescribes:
      return PNGChunk(chunk.Type, chunk.Data);
    case crText:
    case crSafe:
      return FCarryAll ? PNGChunk(chunk.Type, chunk.Data) : QByteArray();
    case crTime:
      // Kept as it was, as a JPEG's EXIF dates are: a stamped file is the same
      // whenever it is made, so that runs and re-runs agree byte for byte.
      return FCarryAll ? PNGChunk(chunk.Type, chunk.Data) : QByteArray();
    default:
      return QByteArray();
  }
}

std::unique_ptr<TSafeFile> TPNGContainer::WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                           const TSafeFileOptions& options) {
  const TEncoded encoded = SplitEncoded(codec.Output());
  // The colour chunks go before PLTE and IDAT, the rest of the header before
  // IDAT, and what the source had after its picture after the new one.
  QByteArray colour, header, trailer;
  for (const TChunk& chunk : FCarried) {
    const QByteArray bytes = CarriedChunk(chunk, encoded.Header);
    const TChunkRole role = RoleOf(chunk.Type);
    if (role == crColour || role == crSignificant)
      colour += bytes;
    else
      (chunk.AfterPicture ? trailer : header) += bytes;
  }
  QByteArray head = encoded.Head.toByteArray() + colour;
  if (!FICCProfile.isEmpty())
    head += PNGChunk("iCCP", QByteArray("ICC profile\0\0", 13) + Deflate(FICCProfile));  // name, method 0
  head += ExifChunk();
  if (!XMPPacket().Empty()) head += XMPChunk(XMPPacket().SaveToBytes());
  head += header;
  trailer += PNGChunk("IEND", {});
  auto file = std::make_unique<TSafeFile>(fileName, options);
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({head, encoded.Picture, trailer}) || !file->Sync())
    throw std::runtime_error(file->ErrorText().toStdString());
  return file;
}
