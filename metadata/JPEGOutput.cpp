// JPEGOutput: the header segments and trailer a save writes around the
// picture. See JPEGOutput.h for what is carried and what is dropped.
#include "metadata/JPEGOutput.h"

#include "metadata/ExifJPEGImageEx.h"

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
  // A packet that does not parse is carried as it is: its text tells.
  const QRegularExpression pointer(QStringLiteral(R"(HasExtendedXMP\s*(?:=\s*["']|>)\s*([0-9A-Fa-f]{32}))"));
  const auto match = pointer.match(QString::fromUtf8(packet.SaveToBytes()));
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

bool ReadJFIFDensity(const QByteArray& SegmentData, TJFIFDensity& Density) {
  if (SegmentData.size() < 14 || !SegmentData.startsWith(JFIFID)) return false;
  const auto* p = reinterpret_cast<const uchar*>(SegmentData.constData());
  Density = {p[7], quint16((p[8] << 8) | p[9]), quint16((p[10] << 8) | p[11])};
  return true;
}

qint64 TJPEGFileParts::PictureSize() const {
  qint64 size = 0;
  for (const auto& [from, to] : Picture) size += to - from;
  return size;
}

TJPEGFileParts SplitJPEGFile(const QByteArray& JPEG, bool FindTrailer) {
  TJPEGFileParts parts;
  parts.Bytes = JPEG;
  TUserMemoryStream in(JPEG.constData(), JPEG.size());
  if (!HasJPEGHeader(in)) throw EInvalidJPEGHeader();
  parts.PictureEnd = FindTrailer ? GetJPEGDataSize(JPEG) : JPEG.size();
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

TJPEGOutput BuildJPEGOutput(const TJPEGOutputSources& Sources, qint64 PictureSize) {
  const TJPEGFileParts* source = Sources.Source;
  const bool carry = source && Sources.CarryAll;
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
  if (Sources.NewPicture) {
    if (sourceDensity) {
      items.push_back({skJFIF, Segment(jmApp0, JFIFData(quint8(jfifData[5]), quint8(jfifData[6]), density), "JFIF")});
    } else {
      if (!(Sources.Exif && DensityFromExif(*Sources.Exif, density))) density = TJFIFDensity();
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
  if (Sources.Exif && !Sources.Exif->Empty()) {
    TExifData& exif = *Sources.Exif;
    CompleteMinimalExif(exif, density, !Sources.ICCProfile.isEmpty(), Sources.Width, Sources.Height);
    if (Sources.Width > 0 && Sources.Height > 0)
      exif.UpdatePixelDimensions(quint32(Sources.Width), quint32(Sources.Height));
    items.push_back({skExif, Segment(jmApp1, ExifSegmentHeader + exif.SegmentBlock(Sources.Picture), "EXIF data")});
  }

  // XMP, with its extended part when that can go along whole; otherwise the
  // main packet stops pointing at it.
  QByteArray xmp;
  std::vector<QByteArray> extension;
  if (Sources.XMP && !Sources.XMP->Empty()) {
    const QString guid = ExtendedXMPGUID(*Sources.XMP);
    if (!guid.isEmpty() && carry) extension = ExtendedXMPChunks(*source, kinds, guid);
    if (!guid.isEmpty() && extension.empty()) RemoveExtendedXMPPointer(*Sources.XMP);
    xmp = Segment(jmApp1, XMPSegmentHeader + Sources.XMP->SaveToBytes(), "XMP packet");
  }
  const QByteArray iim = Sources.IPTC && !Sources.IPTC->Empty() ? Sources.IPTC->SaveToBytes() : QByteArray();
  const QList<QByteArray> icc = SplitICCProfile(Sources.ICCProfile);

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
        if (PictureSize >= 0 && ReadMPFIndex(data, mpf) && LocateMPFPictures(*source, span, data, mpf, mpfPictures)) {
          mpfItem = qsizetype(items.size());
          items.push_back({skMPF, SegmentBytes(span)});  // its offsets are set once its place is known
        } else {
          mpfDropped = true;
        }
        break;
      }
      case skAdobe:
        if (!Sources.NewPicture) items.push_back({skAdobe, SegmentBytes(span)});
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
  if (carry && PictureSize >= 0 && !(Sources.NewPicture && mpfDropped)) output.Trailer = source->Trailer();

  // The MPF index, now that the main picture's size is known: the pictures
  // keep their place after it, so each offset moves with the main picture.
  if (mpfItem >= 0) {
    QByteArray& segment = output.Segments[size_t(mpfItem)];
    qint64 pos = 2;
    for (qsizetype i = 0; i < mpfItem; ++i) pos += output.Segments[size_t(i)].size();
    const qint64 tiffStart = pos + 4 + MPFTiffStart;
    const qint64 mainSize = output.HeaderSize() + PictureSize;
    constexpr qsizetype data = 4;  // the segment's data starts after marker and length
    mpf.Put(segment, data + mpf.Entry(0) + 4, quint32(mainSize));
    for (quint32 i = 1; i < mpf.Count; ++i)
      if (mpfPictures[i] >= 0)
        mpf.Put(segment, data + mpf.Entry(i) + 8, quint32(mainSize + mpfPictures[i] - tiffStart));
  }
  return output;
}
