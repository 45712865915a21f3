// JPEGOutput: the header segments and trailer a save writes around the
// picture. See JPEGOutput.h for what is carried and what is dropped.
#include "metadata/JPEGOutput.h"

#include "metadata/ExifJPEGImageEx.h"
#include "metadata/MakerNotePreviews.h"
#include "metadata/container/StreamHelper.h"
#include "platform/FileSystem.h"
#include "platform/JPEGStrips.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

// What a header segment is, as far as writing it goes.
enum TSegmentKind {
  skJFIF,          // APP0 "JFIF"
  skJFXX,          // APP0 "JFXX": a thumbnail of the picture
  skExif,          // the first EXIF APP1
  skXMP,           // the first XMP APP1
  skXMPExtension,  // APP1 chunk of an extended XMP packet
  skPhotoshop,     // Adobe APP13 (Photoshop resources, IPTC)
  skICC,           // APP2 ICC profile chunk
  skMPF,           // APP2 "MPF": the multi-picture index (the first one counts)
  skAdobe,         // APP14 "Adobe": colour transform of the compressed data
  skOther          // carried as it is
};

const QByteArray JFIFID("JFIF\0", 5);
const QByteArray JFXXID("JFXX\0", 5);
const QByteArray MPFID("MPF\0", 4);
const QByteArray AdobeID("Adobe", 5);
// The extended XMP chunk: this signature, the 32-character GUID of the whole
// extended packet, its full length and this chunk's offset in it, the bytes.
const QByteArray XMPExtensionID("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr int XMPExtensionHeaderSize = 35 + 32 + 4 + 4;
const QString XMPNoteURI = QStringLiteral("http://ns.adobe.com/xmp/note/");
const QString HasExtendedXMP = QStringLiteral("HasExtendedXMP");

quint32 BigEndianU32(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

QByteArray SegmentData(const TJPEGSegmentSpan& span) { return span.Segment->Data().data(); }

// The whole segment as the source has it, without fill bytes in front.
QByteArray SegmentBytes(const TJPEGSegmentSpan& span) { return JPEGSegmentBytes(*span.Segment); }

class TKindReader {
 public:
  TSegmentKind Kind(const TJPEGSegmentSpan& span) {
    IFoundJPEGSegment& segment = *span.Segment;
    const QByteArray data = SegmentData(span);
    switch (segment.MarkerNum()) {
      case jmApp0:
        if (data.startsWith(JFIFID)) return skJFIF;
        if (data.startsWith(JFXXID)) return skJFXX;
        break;
      case jmApp1:
        if (!FExifSeen && segment.IsExifBlock(true)) {
          FExifSeen = true;
          return skExif;
        }
        if (data.startsWith(XMPExtensionID)) return skXMPExtension;
        if (!FXMPSeen && segment.IsXMPBlock(true)) {
          FXMPSeen = true;
          return skXMP;
        }
        break;
      case jmApp2:
        if (IsICCProfileSegment(data)) return skICC;
        if (data.startsWith(MPFID)) return skMPF;
        break;
      case jmApp13:
        if (segment.IsAdobeApp13()) return skPhotoshop;
        break;
      case 0xEE:
        if (data.startsWith(AdobeID)) return skAdobe;
        break;
      default:
        break;
    }
    return skOther;
  }

 private:
  bool FExifSeen = false, FXMPSeen = false;
};

struct TItem {
  TSegmentKind Kind;
  QByteArray Bytes;  // the whole segment
};

QByteArray Segment(TJPEGMarker marker, const QByteArray& data, const char* what) {
  try {
    return JPEGSegmentBytes(marker, data);
  } catch (const EJPEGSegmentTooLarge&) {
    throw EMetadataTooLarge(QStringLiteral("%1 of %2 bytes does not fit a JPEG segment").arg(what).arg(data.size()));
  }
}

// --- JFIF -------------------------------------------------------------------

QByteArray JFIFData(quint8 major, quint8 minor, const TJFIFDensity& d) {
  QByteArray data = JFIFID;
  data += char(major);
  data += char(minor);
  data += char(d.Unit);
  data += char(d.X >> 8);
  data += char(d.X & 0xFF);
  data += char(d.Y >> 8);
  data += char(d.Y & 0xFF);
  data += QByteArray(2, '\0');  // no thumbnail
  return data;
}

// The density the EXIF resolution gives, for a file without JFIF header.
bool DensityFromExif(TExifData& exif, TJFIFDensity& d) {
  const TResolution& r = exif.Resolution();
  const quint16 unit = r.Unit();
  if (r.MissingOrInvalid() || (unit != 2 && unit != 3)) return false;
  auto value = [](TTiffLongWordFraction f) -> long {
    return f.Denominator == 0 ? 0 : std::lround(double(f.Numerator) / double(f.Denominator));
  };
  const long x = value(r.X()), y = value(r.Y());
  if (x < 1 || y < 1 || x > 0xFFFF || y > 0xFFFF) return false;
  d = {quint8(unit - 1), quint16(x), quint16(y)};
  return true;
}

// --- EXIF -------------------------------------------------------------------

// A block without an EXIF sub-directory was made by a program, not a camera
// (a photo without EXIF that got a description): it is given the tags every
// reader requires of a JPEG's EXIF, each only where it is missing.
void CompleteMinimalExif(TExifData& exif, const TJFIFDensity& density, bool withProfile, int width, int height) {
  if (exif.Sections(esDetails).Count() > 0) return;
  TExifSection& general = exif.Sections(esGeneral);
  // Without a unit the density is a pixel aspect ratio; 72 per inch is what
  // readers take a photo without resolution for.
  const bool unit = density.Unit != 0;
  const quint32 x[2] = {unit ? density.X : 72u, 1}, y[2] = {unit ? density.Y : 72u, 1};
  const quint16 resolutionUnit = density.Unit == 2 ? 3 : 2;
  if (!general.Find(ttXResolution)) general.AddOrUpdate(ttXResolution, dtLongWordFraction, 1, x);
  if (!general.Find(ttYResolution)) general.AddOrUpdate(ttYResolution, dtLongWordFraction, 1, y);
  if (!general.Find(ttResolutionUnit)) general.AddOrUpdate(ttResolutionUnit, dtWord, 1, &resolutionUnit);
  const quint16 centred = 1;  // how the encoder subsamples chroma
  if (!general.Find(ttYCbCrPositioning)) general.AddOrUpdate(ttYCbCrPositioning, dtWord, 1, &centred);
  TExifSection& details = exif.Sections(esDetails);
  details.AddOrUpdate(ttExifVersion, dtUndefined, 4, "0232");
  details.AddOrUpdate(ttFlashPixVersion, dtUndefined, 4, "0100");
  details.AddOrUpdate(ttComponentsConfiguration, dtUndefined, 4, "\1\2\3\0");  // Y, Cb, Cr
  // sRGB, unless a colour profile says what the colours are.
  const quint16 space = withProfile ? 0xFFFF : 1;
  details.AddOrUpdate(ttColorSpace, dtWord, 1, &space);
  const quint32 size[2] = {quint32(std::max(width, 0)), quint32(std::max(height, 0))};
  details.AddOrUpdate(ttExifImageWidth, dtLongWord, 1, &size[0]);
  details.AddOrUpdate(ttExifImageHeight, dtLongWord, 1, &size[1]);
}

using TPreviewMaker = std::function<QByteArray(QSize, qint64)>;

// The size an uncompressed thumbnail gives in its directory; empty when none.
QSize StripThumbnailSize(const TExifData& exif) {
  const TExifSection& thumb = exif.Sections(esThumbnail);
  auto side = [&thumb](TTiffTagID id) {
    quint16 word = 0;
    quint32 longWord = 0;
    if (thumb.TryGetWordValue(id, 0, word)) return int(word);
    return thumb.TryGetLongWordValue(id, 0, longWord) && longWord <= 0xFFFF ? int(longWord) : 0;
  };
  return exif.ThumbnailStrips().isEmpty() ? QSize() : QSize(side(ttImageWidth), side(ttImageHeight));
}

QSize ThumbnailSize(const TExifData& exif) {
  if (exif.HasThumbnail()) {
    TExifData& e = const_cast<TExifData&>(exif);  // Thumbnail() only creates what HasThumbnail says is there
    return QSize(e.Thumbnail().Width(), e.Thumbnail().Height());
  }
  return StripThumbnailSize(exif);
}

// The EXIF thumbnail made again from the new picture at its old size; an
// uncompressed one becomes a JPEG one.
void RemakeThumbnail(TExifData& exif, const TPreviewMaker& make) {
  const QSize size = ThumbnailSize(exif);
  if (size.isEmpty()) return;
  const QByteArray made = make(size, 0);
  if (made.isEmpty()) return;
  if (!exif.HasThumbnail()) {
    exif.Sections(esThumbnail)
        .Remove({ttStripOffsets, ttStripByteCounts, ttRowsPerStrip, ttBitsPerSample, ttSamplesPerPixel,
                 ttPhotometricInterp, ttPlanarConfiguration});
    exif.SetThumbnailStrips(QByteArray());
  }
  TExifThumbnail thumb;
  thumb.SetData(made);
  exif.SetThumbnail(&thumb);
  // A block grown past its segment would go without any thumbnail: a
  // smaller one in the room there is.
  constexpr qint64 maxBlock = 65533 - 6;  // one APP1 segment's data after "Exif" 00 00
  const qint64 over = exif.SaveToBlock(true).size() - maxBlock;
  if (over <= 0) return;
  const QByteArray smaller = make(size, made.size() - over);
  if (smaller.isEmpty()) return;
  thumb.SetData(smaller);
  exif.SetThumbnail(&thumb);
}

// --- Extended XMP -----------------------------------------------------------

// The GUID the main packet gives for its extended part, "" when none.
QString ExtendedXMPGUID(TXMPPacket& packet) {
  try {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    if (packet.FindSchema(XMPNoteURI, schema) && schema->FindProperty(HasExtendedXMP, property))
      return property->ReadValue().trimmed();
  } catch (const EMirnExifException&) {
  }
  // A packet that does not parse is carried as it is: its text tells. Most
  // packets never name it, so the pattern (compiled once) runs only on those
  // that do.
  static const QRegularExpression pointer(QStringLiteral(R"(HasExtendedXMP\s*(?:=\s*["']|>)\s*([0-9A-Fa-f]{32}))"));
  const QByteArray text = packet.SaveToBytes();
  if (!text.contains("HasExtendedXMP")) return QString();
  const auto match = pointer.match(QString::fromUtf8(text));
  return match.hasMatch() ? match.captured(1) : QString();
}

void RemoveExtendedXMPPointer(TXMPPacket& packet) {
  try {
    TXMPSchema* schema = nullptr;
    if (packet.FindSchema(XMPNoteURI, schema)) schema->RemoveProperty(HasExtendedXMP);
  } catch (const EMirnExifException&) {
  }
}

// The source's chunks of the extended packet GUID, in the order of their
// offsets, when together they make the whole packet; else none.
std::vector<QByteArray> ExtendedXMPChunks(const TJPEGFileParts& source, const std::vector<TSegmentKind>& kinds,
                                          const QString& guid) {
  std::map<quint32, QByteArray> chunks;  // by offset
  qint64 fullLength = -1, total = 0;
  for (size_t i = 0; i < source.Header.size(); ++i) {
    if (kinds[i] != skXMPExtension) continue;
    const QByteArray data = SegmentData(source.Header[i]);
    if (data.size() <= XMPExtensionHeaderSize || data.mid(35, 32).compare(guid.toLatin1(), Qt::CaseInsensitive) != 0)
      continue;
    const quint32 length = BigEndianU32(data, 67), offset = BigEndianU32(data, 71);
    if (fullLength >= 0 && length != fullLength) return {};
    fullLength = length;
    if (!chunks.emplace(offset, SegmentBytes(source.Header[i])).second) return {};
    total += data.size() - XMPExtensionHeaderSize;
  }
  qint64 next = 0;
  for (const auto& [offset, bytes] : chunks) {
    if (offset != next) return {};
    next += bytes.size() - 4 - XMPExtensionHeaderSize;
  }
  if (chunks.empty() || total != fullLength) return {};
  std::vector<QByteArray> ordered;
  for (const auto& [offset, bytes] : chunks) ordered.push_back(bytes);
  return ordered;
}

// --- MPF --------------------------------------------------------------------

// The multi-picture index: entries of 16 bytes (attribute, size, offset from
// the index's TIFF header, two dependent entries) in the index's byte order.
struct TMPFIndex {
  bool Big = false;
  qsizetype EntriesAt = 0;  // in the segment data
  quint32 Count = 0;

  quint32 U32(const QByteArray& d, qsizetype at) const {
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return Big ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
               : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
  }
  quint16 U16(const QByteArray& d, qsizetype at) const {
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return Big ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]);
  }
  void Put(QByteArray& d, qsizetype at, quint32 v) const {
    for (int i = 0; i < 4; ++i) d[at + i] = char(v >> (Big ? 24 - 8 * i : 8 * i));
  }
  qsizetype Entry(quint32 i) const { return EntriesAt + 16 * qsizetype(i); }
};

constexpr qsizetype MPFTiffStart = 4;  // after "MPF" 00

bool ReadMPFIndex(const QByteArray& d, TMPFIndex& index) {
  if (d.size() < MPFTiffStart + 8) return false;
  const QByteArray order = d.mid(MPFTiffStart, 2);
  if (order != "II" && order != "MM") return false;
  index.Big = order == "MM";
  const qint64 ifd = MPFTiffStart + qint64(index.U32(d, MPFTiffStart + 4));
  if (ifd + 2 > d.size()) return false;
  const int count = index.U16(d, ifd);
  if (ifd + 2 + 12 * qint64(count) > d.size()) return false;
  qint64 entries = -1, entriesSize = 0;
  for (int i = 0; i < count; ++i) {
    const qint64 e = ifd + 2 + 12 * qint64(i);
    const quint16 tag = index.U16(d, e), type = index.U16(d, e + 2);
    const quint32 n = index.U32(d, e + 4), value = index.U32(d, e + 8);
    if (tag == 0xB001 && type == dtLongWord && n == 1) index.Count = value;
    if (tag == 0xB002 && type == dtUndefined) {
      entriesSize = n;
      entries = n > 4 ? MPFTiffStart + qint64(value) : e + 8;
    }
  }
  if (index.Count < 1 || entries < 0 || entriesSize != 16 * qint64(index.Count) || entries + entriesSize > d.size())
    return false;
  index.EntriesAt = qsizetype(entries);
  return true;
}

// Where the pictures of an MPF index lie in the source, counted from the end
// of its main picture; false unless the first entry is the main picture and
// every other one a picture (SOI) inside the trailer.
bool LocateMPFPictures(const TJPEGFileParts& source, const TJPEGSegmentSpan& span, const QByteArray& data,
                       const TMPFIndex& index, std::vector<qint64>& inTrailer) {
  if (index.U32(data, index.Entry(0) + 8) != 0) return false;
  const qint64 tiffStart = span.Segment->OffsetOfData() + MPFTiffStart;
  inTrailer.assign(index.Count, -1);
  for (quint32 i = 1; i < index.Count; ++i) {
    const quint32 size = index.U32(data, index.Entry(i) + 4), offset = index.U32(data, index.Entry(i) + 8);
    if (size == 0 && offset == 0) continue;  // an entry without a picture
    const qint64 at = tiffStart + offset;
    if (offset == 0 || at < source.PictureEnd || at + qint64(size) > source.Bytes.size() ||
        source.Bytes.mid(at, 2) != QByteArray("\xFF\xD8", 2))
      return false;
    inTrailer[i] = at - source.PictureEnd;
  }
  return true;
}

// MP types (the low 24 bits of an entry's attribute) of the pictures that
// are previews of the main one: large thumbnails of VGA and of full-HD size.
bool IsMPFPreview(quint32 attribute) {
  const quint32 type = attribute & 0xFFFFFF;
  return type == 0x010001 || type == 0x010002;
}

// The pictures of an MPF index that are previews, by entry, with their sizes.
std::vector<std::pair<quint32, QSize>> MPFPreviews(const QByteArray& trailer, const QByteArray& data,
                                                   const TMPFIndex& index, const std::vector<qint64>& inTrailer) {
  std::vector<std::pair<quint32, QSize>> previews;
  for (quint32 i = 1; i < index.Count; ++i) {
    if (inTrailer[i] < 0 || !IsMPFPreview(index.U32(data, index.Entry(i)))) continue;
    try {
      const TJPEGFrameInfo frame =
          ReadJPEGFrame(QByteArrayView(trailer).sliced(inTrailer[i], index.U32(data, index.Entry(i) + 4)));
      if (frame.Width > 0 && frame.Height > 0) previews.emplace_back(i, QSize(frame.Width, frame.Height));
    } catch (const EJPEGError&) {
      // a picture whose frame cannot be read is kept as it is
    }
  }
  return previews;
}

// Comment segments of exactly n bytes (n >= 4).
QByteArray Padding(qint64 n) {
  QByteArray out;
  while (n > 0) {
    // A segment of at most 65537 bytes, and never a rest below 4.
    qint64 take = std::min<qint64>(n, 65537);
    if (n - take > 0 && n - take < 4) take -= 4;
    out += JPEGSegmentBytes(jmComment, QByteArray(take - 4, '\0'));
    n -= take;
  }
  return out;
}

// An MPF preview made again: its own header segments (its EXIF, its MP
// attributes) before the new picture. With a length, in exactly that many
// bytes, padded with comment segments; empty when it cannot be made so.
QByteArray RemadeMPFPicture(const QByteArray& old, QSize size, const TPreviewMaker& make, qint64 length) {
  try {
    const TJPEGFileParts parts = SplitJPEGFile(old, false);
    QByteArray head("\xFF\xD8", 2);
    for (const TJPEGSegmentSpan& span : parts.Header)
      if (!SegmentData(span).startsWith(JFIFID)) head += SegmentBytes(span);
    qint64 budget = length > 0 ? length - head.size() + 20 : 0;  // the encoder's own SOI and JFIF go
    for (int attempt = 0; attempt < 4 && budget >= 0; ++attempt) {
      const QByteArray made = make(size, budget);
      if (made.isEmpty()) return QByteArray();
      const TJPEGFileParts picture = SplitJPEGFile(made, false);
      qint64 pictureSize = 0;
      for (const auto& [from, to] : picture.Picture) pictureSize += to - from;
      const qint64 spare = length > 0 ? length - head.size() - pictureSize : 0;
      if (spare < 0 || (spare > 0 && spare < 4)) {
        budget -= std::max<qint64>(-spare, 4);
        continue;
      }
      QByteArray out = head;
      if (spare > 0) out += Padding(spare);
      for (const auto& [from, to] : picture.Picture) out += made.mid(from, to - from);
      return out;
    }
  } catch (const std::exception&) {
  }
  return QByteArray();
}

// The trailer with the MPF previews made again; at and sizes follow every
// picture to its new place and size. A trailer whose pictures overlap is
// kept as it is.
QByteArray RemakeMPFPreviews(const QByteArray& trailer, const QByteArray& data, const TMPFIndex& index,
                             std::vector<qint64>& at, std::vector<qint64>& sizes, const TPreviewMaker& make,
                             bool keepLengths) {
  std::vector<quint32> order;
  for (quint32 i = 1; i < index.Count; ++i)
    if (at[i] >= 0) order.push_back(i);
  std::sort(order.begin(), order.end(), [&at](quint32 a, quint32 b) { return at[a] < at[b]; });
  std::map<quint32, QSize> previews;
  for (const auto& [i, size] : MPFPreviews(trailer, data, index, at)) previews[i] = size;
  if (previews.empty()) return trailer;
  std::vector<qint64> newAt = at, newSizes(index.Count, -1);
  QByteArray out;
  qint64 from = 0;
  for (quint32 i : order) {
    const qint64 start = at[i], size = index.U32(data, index.Entry(i) + 4);
    if (start < from) return trailer;
    out += trailer.mid(from, start - from);
    QByteArray picture = trailer.mid(start, size);
    if (previews.count(i)) {
      const QByteArray made = RemadeMPFPicture(picture, previews[i], make, keepLengths ? size : 0);
      if (!made.isEmpty()) picture = made;
    }
    newAt[i] = out.size();
    newSizes[i] = picture.size();
    out += picture;
    from = start + size;
  }
  out += trailer.mid(from);
  at = newAt;
  sizes = newSizes;
  return out;
}

// Whether the photo's XMP (the packet written, or an XMP segment of the
// source, carried as it is) has a GContainer directory, which places the
// secondary pictures by their lengths.
bool ListsPicturesByLength(const TJPEGFileParts& source, const QByteArray& xmp) {
  static const QByteArray container("http://ns.google.com/photos/1.0/container/");
  if (xmp.contains(container)) return true;
  for (const TJPEGSegmentSpan& span : source.Header)
    if (span.Segment->MarkerNum() == jmApp1 && SegmentData(span).contains(container)) return true;
  return false;
}

// --- The order --------------------------------------------------------------

// Puts a segment of a kind the source did not have after the kinds that
// precede it in the usual order: JFIF, EXIF, XMP, Photoshop, ICC.
void InsertInUsualPlace(std::vector<TItem>& items, TItem item) {
  static const std::vector<TSegmentKind> order{skJFIF, skJFXX, skExif, skXMP, skXMPExtension, skPhotoshop, skICC};
  const auto rank = std::find(order.begin(), order.end(), item.Kind);
  qsizetype at = 0;
  for (qsizetype i = 0; i < qsizetype(items.size()); ++i)
    if (std::find(order.begin(), rank, items[size_t(i)].Kind) != rank) at = i + 1;
  items.insert(items.begin() + at, std::move(item));
}

}  // namespace

bool ReadJFIFDensity(const QByteArray& segmentData, TJFIFDensity& density) {
  if (segmentData.size() < 14 || !segmentData.startsWith(JFIFID)) return false;
  const auto* p = reinterpret_cast<const uchar*>(segmentData.constData());
  density = {p[7], quint16((p[8] << 8) | p[9]), quint16((p[10] << 8) | p[11])};
  return true;
}

qint64 TJPEGFileParts::PictureSize() const {
  qint64 size = 0;
  for (const auto& [from, to] : Picture) size += to - from;
  return size;
}

TJPEGFileParts SplitJPEGFile(const QByteArray& jpeg, bool findTrailer) {
  TJPEGFileParts parts;
  parts.Bytes = jpeg;
  TUserMemoryStream in(jpeg.constData(), jpeg.size());
  if (!HasJPEGHeader(in)) throw EInvalidJPEGHeader();
  parts.PictureEnd = findTrailer ? GetJPEGDataSize(jpeg) : jpeg.size();
  qint64 from = 2;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(in)) {
    const TJPEGMarker marker = span.Segment->MarkerNum();
    if ((marker < jmApp0 || marker > jmApp15) && marker != jmComment) continue;
    parts.Header.push_back(span);
    if (span.Start > from) parts.Picture.emplace_back(from, span.Start);
    from = span.End;
  }
  if (parts.PictureEnd > from) parts.Picture.emplace_back(from, parts.PictureEnd);
  return parts;
}

qint64 TJPEGOutput::HeaderSize() const {
  qint64 size = 2;
  for (const QByteArray& s : Segments) size += s.size();
  return size;
}

TJPEGOutput BuildJPEGOutput(const TJPEGOutputSources& sources, qint64 pictureSize) {
  const TJPEGFileParts* source = sources.Source;
  const bool carry = source && sources.CarryAll;
  std::vector<TItem> items;

  std::vector<TSegmentKind> kinds;
  if (source) {
    TKindReader reader;
    for (const TJPEGSegmentSpan& span : source->Header) kinds.push_back(reader.Kind(span));
  }

  // JFIF first. A new picture gets a header of its own with the source's
  // version and density, but not the thumbnail inside the old header (the
  // JFXX thumbnail segments go along like other segments); a kept one keeps
  // its JFIF and JFXX segments as they are.
  TJFIFDensity density;
  const auto jfif = std::find(kinds.begin(), kinds.end(), skJFIF);
  const QByteArray jfifData =
      jfif != kinds.end() ? SegmentData(source->Header[size_t(jfif - kinds.begin())]) : QByteArray();
  const bool sourceDensity = ReadJFIFDensity(jfifData, density);
  if (sources.NewPicture) {
    if (sourceDensity) {
      items.push_back({skJFIF, Segment(jmApp0, JFIFData(quint8(jfifData[5]), quint8(jfifData[6]), density), "JFIF")});
    } else {
      if (!(sources.Exif && DensityFromExif(*sources.Exif, density))) density = TJFIFDensity();
      items.push_back({skJFIF, Segment(jmApp0, JFIFData(1, 1, density), "JFIF")});
    }
    // A JFXX thumbnail is an extension of the JFIF header: it goes right after it.
    for (size_t i = 0; carry && i < kinds.size(); ++i)
      if (kinds[i] == skJFXX) items.push_back({skJFXX, SegmentBytes(source->Header[i])});
  } else {
    for (size_t i = 0; i < kinds.size(); ++i)
      if (kinds[i] == skJFIF || kinds[i] == skJFXX) items.push_back({kinds[i], SegmentBytes(source->Header[i])});
  }

  // EXIF.
  if (sources.Exif && !sources.Exif->Empty()) {
    TExifData& exif = *sources.Exif;
    CompleteMinimalExif(exif, density, !sources.ICCProfile.isEmpty(), sources.Width, sources.Height);
    if (sources.Width > 0 && sources.Height > 0)
      exif.UpdatePixelDimensions(quint32(sources.Width), quint32(sources.Height));
    if (sources.Previews) RemakeThumbnail(exif, sources.Previews);
    QByteArray block = exif.SegmentBlock(sources.Picture);
    if (sources.Previews && source) {
      const auto sourceExif = std::find(kinds.begin(), kinds.end(), skExif);
      if (sourceExif != kinds.end())
        RemakeMakerNotePreviews(
            block, SegmentData(source->Header[size_t(sourceExif - kinds.begin())]).mid(ExifSegmentHeader.size()),
            sources.Previews);
    }
    items.push_back({skExif, Segment(jmApp1, ExifSegmentHeader + block, "EXIF data")});
  }

  // XMP, with its extended part when that can go along whole; otherwise the
  // main packet stops pointing at it.
  QByteArray xmp;
  std::vector<QByteArray> extension;
  if (sources.XMP && !sources.XMP->Empty()) {
    const QString guid = ExtendedXMPGUID(*sources.XMP);
    if (!guid.isEmpty() && carry) extension = ExtendedXMPChunks(*source, kinds, guid);
    if (!guid.isEmpty() && extension.empty()) RemoveExtendedXMPPointer(*sources.XMP);
    xmp = Segment(jmApp1, XMPSegmentHeader + sources.XMP->SaveToBytes(), "XMP packet");
  }
  const QByteArray iim = sources.IPTC && !sources.IPTC->Empty() ? sources.IPTC->SaveToBytes() : QByteArray();
  const QList<QByteArray> icc = SplitICCProfile(sources.ICCProfile);

  // The source's segments in their order, each kind of metadata where the
  // source had it.
  bool xmpPlaced = false, photoshopPlaced = false, iccPlaced = false, mpfSeen = false, mpfDropped = false;
  qsizetype mpfItem = -1;
  std::vector<qint64> mpfPictures;
  TMPFIndex mpf;
  for (size_t i = 0; carry && i < source->Header.size(); ++i) {
    const TJPEGSegmentSpan& span = source->Header[i];
    switch (kinds[i]) {
      case skJFIF:
      case skJFXX:
      case skExif:
      case skXMPExtension:
        break;  // written above, or with the XMP packet
      case skXMP:
        if (!xmp.isEmpty()) {
          items.push_back({skXMP, xmp});
          for (const QByteArray& chunk : extension) items.push_back({skXMPExtension, chunk});
        }
        xmpPlaced = true;
        break;
      case skPhotoshop: {
        // The first takes the IPTC data; later ones lose theirs.
        const QByteArray data = AdobeApp13WithIPTC(*span.Segment, photoshopPlaced ? QByteArray() : iim);
        items.push_back({skPhotoshop, Segment(jmApp13, data, "IPTC data")});
        photoshopPlaced = true;
        break;
      }
      case skICC:
        if (!iccPlaced)
          for (const QByteArray& chunk : icc) items.push_back({skICC, Segment(jmApp2, chunk, "ICC profile")});
        iccPlaced = true;
        break;
      case skMPF: {
        // A second index in the main picture's header could only point
        // at the same pictures, or at none.
        if (std::exchange(mpfSeen, true)) break;
        const QByteArray data = SegmentData(span);
        if (pictureSize >= 0 && ReadMPFIndex(data, mpf) && LocateMPFPictures(*source, span, data, mpf, mpfPictures)) {
          mpfItem = qsizetype(items.size());
          items.push_back({skMPF, SegmentBytes(span)});  // its offsets are set once its place is known
        } else {
          mpfDropped = true;
        }
        break;
      }
      case skAdobe:
        if (!sources.NewPicture) items.push_back({skAdobe, SegmentBytes(span)});
        break;
      case skOther:
        items.push_back({skOther, SegmentBytes(span)});
        break;
    }
  }
  if (!xmpPlaced && !xmp.isEmpty()) InsertInUsualPlace(items, {skXMP, xmp});
  if (!photoshopPlaced && !iim.isEmpty())
    InsertInUsualPlace(
        items, {skPhotoshop, Segment(jmApp13, AdobeApp13WithIPTC(*CreateAdobeApp13Segment(), iim), "IPTC data")});
  // Put in last to first at one place, the chunks keep their order.
  if (!iccPlaced)
    for (qsizetype i = icc.size() - 1; i >= 0; --i)
      InsertInUsualPlace(items, {skICC, Segment(jmApp2, icc[i], "ICC profile")});

  TJPEGOutput output;
  for (const TItem& item : items) output.Segments.push_back(item.Bytes);
  if (carry && pictureSize >= 0 && !(sources.NewPicture && mpfDropped)) output.Trailer = source->Trailer();
  // A file whose XMP gives its secondary pictures by their lengths in order
  // (a GContainer directory, as HDR gain maps are listed) keeps every length.
  std::vector<qint64> mpfSizes;
  if (mpfItem >= 0 && sources.Previews)
    output.Trailer = RemakeMPFPreviews(output.Trailer, items[size_t(mpfItem)].Bytes.mid(4), mpf, mpfPictures, mpfSizes,
                                       sources.Previews, ListsPicturesByLength(*source, xmp));

  // The MPF index, now that the main picture's size is known: the pictures
  // keep their place after it, so each offset moves with the main picture.
  if (mpfItem >= 0) {
    QByteArray& segment = output.Segments[size_t(mpfItem)];
    qint64 pos = 2;
    for (qsizetype i = 0; i < mpfItem; ++i) pos += output.Segments[size_t(i)].size();
    const qint64 tiffStart = pos + 4 + MPFTiffStart;
    const qint64 mainSize = output.HeaderSize() + pictureSize;
    constexpr qsizetype data = 4;  // the segment's data starts after marker and length
    mpf.Put(segment, data + mpf.Entry(0) + 4, quint32(mainSize));
    for (quint32 i = 1; i < mpf.Count; ++i) {
      if (mpfPictures[i] >= 0)
        mpf.Put(segment, data + mpf.Entry(i) + 8, quint32(mainSize + mpfPictures[i] - tiffStart));
      if (i < mpfSizes.size() && mpfSizes[i] >= 0) mpf.Put(segment, data + mpf.Entry(i) + 4, quint32(mpfSizes[i]));
    }
  }
  return output;
}

// --- Whether a file is whole ------------------------------------------------

namespace {

// Random access to a stream through one window of its bytes, so that a scan
// of the entropy-coded data reads each byte once.
class TWindowReader {
 public:
  explicit TWindowReader(QIODevice& stream) : S(stream), FSize(stream.size()) {}

  qint64 Size() const { return FSize; }

  // The byte at At, or -1 past the end (or when it cannot be read).
  int At(qint64 at) { return Load(at) ? int(uchar(W[qsizetype(at - From)])) : -1; }
  // Two bytes big-endian, or -1.
  int U16(qint64 at) {
    const int hi = At(at), lo = At(at + 1);
    return hi < 0 || lo < 0 ? -1 : (hi << 8) | lo;
  }
  // Where the next 0xFF at or after At is, or -1.
  qint64 NextFF(qint64 at) {
    while (Load(at)) {
      const qsizetype offset = qsizetype(at - From);
      const void* ff = std::memchr(W.constData() + offset, 0xFF, size_t(W.size() - offset));
      if (ff) return From + (static_cast<const char*>(ff) - W.constData());
      at = From + W.size();
    }
    return -1;
  }
  QByteArray Read(qint64 at, qint64 n) {
    if (at < 0 || n < 0 || at + n > FSize || !S.seek(at)) return {};
    return S.read(n);
  }

 private:
  static constexpr qint64 kWindow = 64 * 1024;
  bool Load(qint64 at) {
    if (at < 0 || at >= FSize) return false;
    if (at >= From && at < From + W.size()) return true;
    if (!S.seek(at)) return false;
    W = S.read(kWindow);
    From = at;
    return !W.isEmpty();
  }

  QIODevice& S;
  const qint64 FSize;
  QByteArray W;
  qint64 From = 0;
};

bool IsFrameMarker(int m) { return m >= jmSOF0 && m <= 0xCF && m != jmDHT && m != 0xC8 && m != 0xCC; }

// After a marker's number at At: the end of its segment, or -1 when the
// length runs past the file's end or cannot be a segment's.
qint64 SegmentEnd(TWindowReader& r, qint64 at) {
  const int length = r.U16(at);
  if (length < 2 || at + length > r.Size()) return -1;
  return at + length;
}

// A frame header: precision, height, width, components, 3 bytes a component.
bool FrameWellFormed(TWindowReader& r, qint64 at, qint64 end) {
  const int components = r.At(at + 7);
  return components >= 1 && end - at == 8 + 3 * qint64(components) && r.U16(at + 5) > 0;
}

// A scan header: 1 to 4 components of 2 bytes, then 3 bytes.
bool ScanWellFormed(TWindowReader& r, qint64 at, qint64 end) {
  const int components = r.At(at + 2);
  return components >= 1 && components <= 4 && end - at == 6 + 2 * qint64(components);
}

// From the entropy-coded data after the first scan header to the main
// picture's EOI, through the scans and tables between; just after the EOI,
// or -1 when the file ends first.
qint64 FindMainPictureEnd(TWindowReader& r, qint64 pos) {
  for (;;) {
    const qint64 ff = r.NextFF(pos);
    if (ff < 0) return -1;
    qint64 at = ff + 1;
    while (r.At(at) == 0xFF) ++at;  // fill
    const int m = r.At(at);
    if (m < 0) return -1;
    ++at;
    if (m == jmEOI) return at;
    if (m == 0x00 || m == jmTEM || (m >= jmRST0 && m <= jmRST7)) {
      pos = at;  // a stuffed byte or a restart inside the scan
      continue;
    }
    if (m == jmSOI) return -1;
    const qint64 end = SegmentEnd(r, at);
    if (end < 0 || (m == jmSOS && !ScanWellFormed(r, at, end))) return -1;
    pos = end;
  }
}

}  // namespace

bool IsWholeJPEG(QIODevice& stream) {
  TWindowReader r(stream);
  if (r.At(0) != 0xFF || r.At(1) != jmSOI) return false;
  // The segments up to the first scan.
  qint64 pos = 2;
  bool frame = false;
  QByteArray mpf;
  qint64 mpfTiffStart = -1;
  for (;;) {
    if (r.At(pos) != 0xFF) return false;
    while (r.At(pos) == 0xFF) ++pos;
    const int m = r.At(pos);
    if (m < 0 || m == jmEOI || m == jmSOI) return false;
    ++pos;
    if (!JPEGMarkerHasLength(TJPEGMarker(m))) continue;
    const qint64 end = SegmentEnd(r, pos);
    if (end < 0) return false;
    if (IsFrameMarker(m)) {
      if (frame || !FrameWellFormed(r, pos, end)) return false;
      frame = true;
    }
    if (m == jmApp2 && mpfTiffStart < 0 && r.Read(pos + 2, MPFID.size()) == MPFID) {
      mpf = r.Read(pos + 2, end - pos - 2);
      mpfTiffStart = pos + 2 + MPFTiffStart;
    }
    if (m == jmSOS) {
      if (!frame || !ScanWellFormed(r, pos, end)) return false;
      pos = end;
      break;
    }
    pos = end;
  }
  // A file that ends in EOI after the scan data ends with its pictures: cut
  // anywhere in them, it would not (the scans stuff every FF they hold). Else
  // the main picture's EOI is looked for, with something after it.
  const bool endsInEOI = r.Size() - 2 >= pos && r.At(r.Size() - 2) == 0xFF && r.At(r.Size() - 1) == jmEOI;
  if (!endsInEOI && FindMainPictureEnd(r, pos) < 0) return false;
  // The further pictures of a multi-picture file lie whole inside it.
  TMPFIndex index;
  if (mpfTiffStart >= 0 && ReadMPFIndex(mpf, index)) {
    for (quint32 i = 1; i < index.Count; ++i) {
      const quint32 size = index.U32(mpf, index.Entry(i) + 4), offset = index.U32(mpf, index.Entry(i) + 8);
      if (size == 0 && offset == 0) continue;  // an entry without a picture
      const qint64 at = mpfTiffStart + offset;
      if (offset == 0 || at < pos || at + qint64(size) > r.Size() || r.At(at) != 0xFF || r.At(at + 1) != jmSOI)
        return false;
    }
  }
  return true;
}

bool IsWholeJPEG(const QByteArray& bytes) {
  TUserMemoryStream stream(bytes.constData(), bytes.size());
  return IsWholeJPEG(stream);
}

bool IsWholeJPEGFile(const QString& path) {
  QFile file;
  return OpenForReading(file, path) && IsWholeJPEG(file);
}

QSize LargestPreview(const TJPEGFileParts& source, const TExifData* exif) {
  QSize largest;
  auto cover = [&largest](QSize s) {
    if (!s.isEmpty()) largest = largest.isEmpty() ? s : largest.expandedTo(s);
  };
  if (exif) cover(ThumbnailSize(*exif));
  TKindReader reader;
  bool mpfSeen = false, exifSeen = false;
  for (const TJPEGSegmentSpan& span : source.Header) {
    const TSegmentKind kind = reader.Kind(span);
    if (kind == skExif && !std::exchange(exifSeen, true)) {
      const QByteArray block = SegmentData(span).mid(ExifSegmentHeader.size());
      for (const TMakerNotePreview& p : FindMakerNotePreviews(block)) {
        try {
          const TJPEGFrameInfo frame = ReadJPEGFrame(QByteArrayView(block).sliced(p.Start, p.Length));
          cover(QSize(frame.Width, frame.Height));
        } catch (const EJPEGError&) {
        }
      }
    }
    if (kind != skMPF || std::exchange(mpfSeen, true)) continue;
    const QByteArray data = SegmentData(span);
    TMPFIndex index;
    std::vector<qint64> inTrailer;
    if (ReadMPFIndex(data, index) && LocateMPFPictures(source, span, data, index, inTrailer))
      for (const auto& [i, size] : MPFPreviews(source.Trailer(), data, index, inTrailer)) cover(size);
  }
  return largest;
}
