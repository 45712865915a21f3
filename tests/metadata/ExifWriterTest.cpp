// The EXIF writer: TIFF block layout, the APP1 segment replacement, the size
// limits of a JPEG segment, and the setters that keep XMP in step.
#include "metadata/Exif.h"
#include "metadata/ExifJPEGImageEx.h"
#include "tests/support/MetadataReaders.h"
#include "tests/support/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>
#include <map>

namespace {

QByteArray SaveBlock(TExifData& data) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  data.SaveToStream(out);
  return out.data();
}

void LoadBlock(TExifData& data, const QByteArray& block) {
  QBuffer in;
  in.setData(block);
  in.open(QIODevice::ReadOnly);
  data.LoadFromStream(in);
}

// Reads a written block independently of the parser under test.
struct TBlock {
  QByteArray Bytes;
  bool Big = false;

  explicit TBlock(const QByteArray& bytes) : Bytes(bytes), Big(bytes.startsWith("MM")) {}
  quint32 U(qint64 pos, int size) const {
    quint32 v = 0;
    for (int i = 0; i < size; ++i) {
      const quint32 b = quint8(Bytes.at(pos + i));
      v |= Big ? b << (8 * (size - 1 - i)) : b << (8 * i);
    }
    return v;
  }
  struct TEntry {
    quint16 Type = 0;
    quint32 Count = 0;
    quint32 Value = 0;  // inline value or offset
    qint64 EntryPos = 0;
  };
  std::map<quint16, TEntry> Dir(qint64 offset) const {
    std::map<quint16, TEntry> entries;
    const int count = int(U(offset, 2));
    for (int i = 0; i < count; ++i) {
      const qint64 p = offset + 2 + 12 * i;
      entries[quint16(U(p, 2))] = {quint16(U(p + 2, 2)), U(p + 4, 4), U(p + 8, 4), p};
    }
    return entries;
  }
  quint32 NextLink(qint64 offset) const { return U(offset + 2 + 12 * U(offset, 2), 4); }
};

QByteArray SmallJPEG(int w, int h, int quality = 75, bool noise = false) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  if (noise) {
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, rng.generate() | 0xFF000000u);
  }
  return EncodeJPEG(image, quality);
}

TExifThumbnail ThumbnailFrom(const QByteArray& bytes) {
  TExifThumbnail image;
  image.SetData(bytes);
  return image;
}

// Marker numbers of a JPEG's segments up to SOS.
std::vector<int> Markers(const QByteArray& jpeg) {
  std::vector<int> markers;
  QBuffer in;
  in.setData(jpeg);
  in.open(QIODevice::ReadOnly);
  TJPEGMarkers all = TJPEGMarkers::All();
  all.Exclude(jmEOI);
  auto parser = JPEGHeader(in, all);
  while (parser->MoveNext()) markers.push_back(parser->Current()->MarkerNum());
  return markers;
}

QByteArray Segment(int marker, const QByteArray& data) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  WriteJPEGSegment(out, TJPEGMarker(marker), data);
  return out.data();
}

// The fresh compression with extra segments put right after SOI (APP0 dropped
// when asked).
QByteArray JPEGWith(const QList<QByteArray>& segments, bool keepApp0 = true) {
  const QByteArray fresh = SmallJPEG(8, 8);
  QByteArray rest = fresh.mid(2);
  QByteArray app0;
  if (rest.startsWith("\xFF\xE0")) {
    const int len = (quint8(rest[2]) << 8) | quint8(rest[3]);
    app0 = rest.left(2 + len);
    rest = rest.mid(2 + len);
  }
  QByteArray out("\xFF\xD8", 2);
  if (keepApp0) out += app0;
  for (const QByteArray& s : segments) out += s;
  return out + rest;
}

const QByteArray XMPWithDescription =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">old</rdf:li></rdf:Alt></dc:description>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
const QByteArray XMPWithoutDescription =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">"
    "<tiff:Make>Cam</tiff:Make></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

}  // namespace

// --- Layout -----------------------------------------------------------------

TEST(ExifWriterLayout, TagsOnlyInIFD0InBothByteOrders) {
  for (TEndianness order : {SmallEndian, BigEndian}) {
    SCOPED_TRACE(order == BigEndian ? "big-endian" : "little-endian");
    TExifData data;
    data.SetEndianness(order);
    data.Sections(esGeneral).SetStringValue(ttMake, "Canon");           // 6 bytes: value area
    data.Sections(esGeneral).SetWordValue(ttOrientation, 0, 6);         // inline SHORT
    data.Sections(esGeneral).SetStringValue(ttImageDescription, "Hi");  // 3 bytes: inline

    const TBlock b(SaveBlock(data));
    EXPECT_EQ(b.Bytes.left(4), order == BigEndian ? QByteArray("MM\0\x2A", 4) : QByteArray("II\x2A\0", 4));
    EXPECT_EQ(b.U(4, 4), 8u);
    const auto ifd0 = b.Dir(8);
    ASSERT_EQ(ifd0.size(), 3u);
    EXPECT_EQ(ifd0.count(ttExifOffset) + ifd0.count(ttGPSOffset), 0u);
    EXPECT_EQ(b.NextLink(8), 0u);
    // Inline values are left-aligned: a SHORT 6 reads back from the first two bytes.
    EXPECT_EQ(b.U(ifd0.at(ttOrientation).EntryPos + 8, 2), 6u);
    EXPECT_EQ(b.Bytes.mid(ifd0.at(ttImageDescription).EntryPos + 8, 4), QByteArray("Hi\0\0", 4));
    const qint64 valueArea = 8 + 2 + 3 * 12 + 4;
    EXPECT_EQ(ifd0.at(ttMake).Value, quint32(valueArea));
    EXPECT_EQ(b.Bytes.mid(valueArea, 6), QByteArray("Canon\0", 6));
    EXPECT_EQ(b.Bytes.size(), valueArea + 6);

    TExifData back;
    LoadBlock(back, b.Bytes);
    EXPECT_EQ(back.Endianness(), order);
    EXPECT_EQ(back.CameraMake(), "Canon");
    EXPECT_EQ(back.Orientation(), toRightTop);
  }
}

TEST(ExifWriterLayout, InteropTagAddsBothPointers) {
  TExifData data;
  data.Sections(esInterop).SetStringValue(ttInteropIndex, "R98");
  const TBlock b(SaveBlock(data));
  const auto ifd0 = b.Dir(8);
  ASSERT_TRUE(ifd0.count(ttExifOffset));
  const auto exif = b.Dir(ifd0.at(ttExifOffset).Value);
  ASSERT_EQ(exif.size(), 1u);
  ASSERT_TRUE(exif.count(ttInteropOffset));
  EXPECT_EQ(b.Dir(exif.at(ttInteropOffset).Value).count(ttInteropIndex), 1u);

  // Emptying the interop section takes both pointers away again.
  data.Sections(esInterop).Clear();
  const TBlock c(SaveBlock(data));
  EXPECT_TRUE(c.Dir(8).empty());
  EXPECT_EQ(c.Bytes.size(), 8 + 6);
}

TEST(ExifWriterLayout, AValueOfOddSizeIsFollowedByAFillByte) {
  TExifData data;
  data.Sections(esGeneral).SetStringValue(ttMake, "Camera");  // 7 bytes with NUL
  data.Sections(esGeneral).SetFractionValue(ttXResolution, 0, TTiffLongWordFraction::Create(72, 1));
  const TBlock b(SaveBlock(data));
  const auto ifd0 = b.Dir(8);
  const quint32 make = ifd0.at(ttMake).Value;
  EXPECT_EQ(ifd0.at(ttXResolution).Value, make + 8);  // on the next word boundary
  EXPECT_EQ(b.Bytes.at(make + 7), '\0');
  EXPECT_EQ(b.U(make + 8, 4), 72u);
  EXPECT_EQ(b.U(make + 12, 4), 1u);
}

TEST(ExifWriterLayout, ThumbnailLinksIFD1AndEndsTheBlock) {
  TExifData data;
  data.Sections(esGeneral).SetStringValue(ttMake, "Canon");
  const QByteArray thumbBytes = SmallJPEG(32, 24);
  const TExifThumbnail thumb = ThumbnailFrom(thumbBytes);
  data.SetThumbnail(&thumb);

  const TBlock b(SaveBlock(data));
  const quint32 ifd1 = b.NextLink(8);
  ASSERT_NE(ifd1, 0u);
  const auto dir = b.Dir(ifd1);
  ASSERT_TRUE(dir.count(ttCompression) && dir.count(ttJPEGInterchangeFormat) &&
              dir.count(ttJPEGInterchangeFormatLength));
  EXPECT_EQ(dir.at(ttCompression).Value & 0xFFFF, 6u);
  const quint32 start = dir.at(ttJPEGInterchangeFormat).Value, length = dir.at(ttJPEGInterchangeFormatLength).Value;
  EXPECT_EQ(qint64(start) + length, b.Bytes.size());
  EXPECT_EQ(b.Bytes.mid(start, length), thumbBytes.left(length));

  TExifData back;
  LoadBlock(back, b.Bytes);
  ASSERT_TRUE(back.HasThumbnail());
  EXPECT_EQ(back.Thumbnail().Width(), 32);

  // Without a thumbnail IFD1 is not written, whatever tags it still holds.
  data.SetThumbnail(nullptr);
  EXPECT_EQ(TBlock(SaveBlock(data)).NextLink(8), 0u);
}

TEST(ExifWriterLayout, OversizedThumbnailIsShrunkAndRecompressed) {
  TExifData data;
  TExifThumbnail big = ThumbnailFrom(SmallJPEG(320, 240, 100, true));
  ASSERT_GT(big.Data().size(), 61440);
  big.CompressionQuality = 100;
  data.SetThumbnail(&big);
  const TBlock b(SaveBlock(data));
  const auto dir = b.Dir(b.NextLink(8));
  EXPECT_LE(dir.at(ttJPEGInterchangeFormatLength).Value, 61440u);
  EXPECT_EQ(data.Thumbnail().Width(), 160);
  EXPECT_EQ(data.Thumbnail().Height(), 120);
  EXPECT_LE(data.Thumbnail().CompressionQuality, 90);
}

// An oversized thumbnail that cannot be shrunk (damaged, or claiming an absurd
// size) is left out of the written block instead of failing the whole save.
TEST(ExifWriterLayout, UnshrinkableOversizedThumbnailIsLeftOut) {
  const QByteArray whole = SmallJPEG(320, 240, 100, true);
  ASSERT_GT(whole.size(), 62000);
  QByteArray cut = whole.left(62000);  // premature end of the picture data
  QByteArray huge = cut;
  // The frame header's size fields, patched to claim 12000 x 12000.
  const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  huge[sof + 5] = char(12000 >> 8);
  huge[sof + 6] = char(12000 & 0xFF);
  huge[sof + 7] = char(12000 >> 8);
  huge[sof + 8] = char(12000 & 0xFF);
  for (const QByteArray& bytes : {cut, huge}) {
    TExifData data;
    data.SetCameraMake(QStringLiteral("Maker"));
    TExifThumbnail thumb;
    thumb.SetData(bytes);
    data.SetThumbnail(&thumb);
    QByteArray block;
    ASSERT_NO_THROW(block = SaveBlock(data));
    TExifData back;
    LoadBlock(back, block);
    EXPECT_EQ(back.CameraMake(), QStringLiteral("Maker"));
    EXPECT_FALSE(back.HasThumbnail());
  }
}

// --- The maker note keeps its place ------------------------------------------

namespace {

// A little-endian block: IFD0 (Make, pointer) at 8, the EXIF IFD at 38 with
// the maker note (100 bytes) at 3000 and, when asked, an offset schema tag.
QByteArray BlockWithMakerNote(qint32 offsetSchema, bool withSchema) {
  QByteArray b(3100, '\0');
  auto put = [&](qint64 pos, quint32 v, int size) {
    for (int i = 0; i < size; ++i) b[pos + i] = char(v >> (8 * i));
  };
  b.replace(0, 4, QByteArray("II\x2A\0", 4));
  put(4, 8, 4);
  put(8, 2, 2);  // IFD0: 2 entries
  put(10, ttMake, 2);
  put(12, dtAscii, 2);
  put(14, 4, 4);
  b.replace(18, 4, QByteArray("Foo\0", 4));
  put(22, ttExifOffset, 2);
  put(24, dtLongWord, 2);
  put(26, 1, 4);
  put(30, 38, 4);
  put(34, 0, 4);
  const int n = withSchema ? 2 : 1;
  put(38, n, 2);  // EXIF IFD
  put(40, ttMakerNote, 2);
  put(42, dtUndefined, 2);
  put(44, 100, 4);
  put(48, 3000, 4);
  if (withSchema) {
    put(52, ttOffsetSchema, 2);
    put(54, dtLongInt, 2);
    put(56, 1, 4);
    put(60, quint32(offsetSchema), 4);
  }
  put(40 + 12 * n, 0, 4);
  for (int i = 0; i < 100; ++i) b[3000 + i] = char(i + 1);
  return b;
}

QByteArray MakerNoteBytes() {
  QByteArray m(100, '\0');
  for (int i = 0; i < 100; ++i) m[i] = char(i + 1);
  return m;
}

}  // namespace

TEST(ExifWriterMakerNote, KeptAtItsOffsetAndSectionsMovePastIt) {
  TExifData data;
  LoadBlock(data, BlockWithMakerNote(0, false));
  // A large value pushes the EXIF value area across offset 3000.
  data.Sections(esDetails).AddOrUpdate(ttUserComment, dtUndefined, QByteArray(4000, 'c'));
  data.Sections(esGPS).SetStringValue(1, "N");

  const TBlock b(SaveBlock(data));
  const auto exifDir = b.Dir(b.Dir(8).at(ttExifOffset).Value);
  EXPECT_EQ(exifDir.at(ttMakerNote).Value, 3000u);
  EXPECT_EQ(b.Bytes.mid(3000, 100), MakerNoteBytes());
  // The moved EXIF directory starts after the maker note; nothing overlaps it.
  const qint64 exifOffset = b.Dir(8).at(ttExifOffset).Value;
  EXPECT_GE(exifOffset, 3100);
  EXPECT_GE(qint64(exifDir.at(ttUserComment).Value), 3100);
  EXPECT_GE(qint64(b.Dir(8).at(ttGPSOffset).Value), 3100);

  TExifData back;
  LoadBlock(back, b.Bytes);
  EXPECT_EQ(back.Sections(esDetails).Find(ttMakerNote)->Bytes(), MakerNoteBytes());
  EXPECT_EQ(back.CameraMake(), "Foo");
}

TEST(ExifWriterMakerNote, CopiedGrownOrShiftedMakerNotes) {
  struct TCase {
    const char* Name;
    bool Copy;        // assigned to a fresh object: no original offset
    bool Grow;        // the maker note grew beyond its original size
    qint32 Schema;    // offset schema value (0: no tag)
    qint64 Expected;  // where the maker note must be (-1: in the value area)
  } cases[] = {
      {"kept", false, false, 0, 3000},
      {"copied", true, false, 0, -1},
      {"grown", false, true, 0, -1},
      {"shifted back by the offset schema", false, false, 1000, 2000},
      {"schema that would reach the header", false, false, 2999, 3000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExifData loaded;
    LoadBlock(loaded, BlockWithMakerNote(c.Schema, c.Schema != 0));
    TExifData copy;
    TExifData& data = c.Copy ? copy : loaded;
    if (c.Copy) copy.Assign(&loaded);
    QByteArray note = MakerNoteBytes();
    if (c.Grow) {
      note.append(QByteArray(50, 'g'));
      data.Sections(esDetails).AddOrUpdate(ttMakerNote, dtUndefined, note);
    }
    const TBlock b(SaveBlock(data));
    const qint64 exifOffset = b.Dir(8).at(ttExifOffset).Value;
    const auto exifDir = b.Dir(exifOffset);
    const qint64 at = exifDir.at(ttMakerNote).Value;
    if (c.Expected >= 0) {
      EXPECT_EQ(at, c.Expected);
    } else {
      EXPECT_EQ(at, exifOffset + 2 + 12 * qint64(exifDir.size()) + 4);  // first value after the directory
    }
    EXPECT_EQ(b.Bytes.mid(at, note.size()), note);
    if (c.Schema == 1000) {
      EXPECT_EQ(b.U(exifDir.at(ttOffsetSchema).EntryPos + 8, 4), 0u);
    }
  }
}

// --- APP1 segments ------------------------------------------------------------

TEST(ExifWriterSegments, ReordersAndReplacesApp1Segments) {
  const QByteArray xmpSegment = Segment(0xE1, XMPSegmentHeader + XMPWithoutDescription);
  const QByteArray exifSegment = Segment(0xE1, ExifSegmentHeader + QByteArray("II\x2A\0\x08\0\0\0\0\0\0\0\0\0", 14));
  const QByteArray comment = Segment(0xFE, "note");

  struct TCase {
    const char* Name;
    QByteArray Input;
    bool EmptyExif;
    std::vector<int> Expected;
  } cases[] = {
      {"APP0, XMP, EXIF", JPEGWith({xmpSegment, exifSegment}), false, {0xE0, 0xE1, 0xE1, 0xDB}},
      {"foreign segment stays after the new ones", JPEGWith({comment, exifSegment}), false, {0xE0, 0xE1, 0xFE, 0xDB}},
      {"no APP0, no APP1", JPEGWith({}, false), false, {0xE1, 0xDB}},
      {"empty EXIF removes the segment", JPEGWith({exifSegment}), true, {0xE0, 0xDB}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExifData data;
    QBuffer in;
    in.setData(c.Input);
    in.open(QIODevice::ReadOnly);
    data.LoadFromGraphic(in);
    if (!c.EmptyExif) data.Sections(esGeneral).SetStringValue(ttMake, "Canon");
    in.seek(0);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    data.WriteToJPEGStream(in, out);
    const std::vector<int> markers = Markers(out.data());
    ASSERT_GE(markers.size(), c.Expected.size());
    EXPECT_EQ(std::vector<int>(markers.begin(), markers.begin() + long(c.Expected.size())), c.Expected);

    TExifData back;
    out.seek(0);
    back.LoadFromGraphic(out);
    EXPECT_EQ(back.CameraMake(), c.EmptyExif ? "" : "Canon");
    // The XMP segment comes right after the EXIF one, unchanged.
    if (c.Input.contains(xmpSegment)) {
      const qint64 exifAt = out.data().indexOf("\xFF\xE1");
      const int exifLength = (quint8(out.data()[exifAt + 2]) << 8) | quint8(out.data()[exifAt + 3]);
      EXPECT_EQ(out.data().indexOf(xmpSegment), exifAt + 2 + exifLength);
    }
  }
}

TEST(ExifWriterSegments, NilExifSourceKeepsTheOldSegmentInItsPlace) {
  const QByteArray xmpSegment = Segment(0xE1, XMPSegmentHeader + XMPWithoutDescription);
  const QByteArray exifSegment = Segment(0xE1, ExifSegmentHeader + QByteArray("II\x2A\0\x08\0\0\0\0\0\0\0\0\0", 14));
  QBuffer in;
  in.setData(JPEGWith({xmpSegment, exifSegment}));
  in.open(QIODevice::ReadOnly);
  TXMPPacket packet;
  packet.LoadFromBytes(XMPWithDescription);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  ReplaceXMPSegment(in, out, packet);
  const qint64 exifAt = out.data().indexOf(exifSegment);
  ASSERT_GT(exifAt, 0);
  EXPECT_EQ(out.data().indexOf(Segment(0xE1, XMPSegmentHeader + packet.SaveToBytes())), exifAt + exifSegment.size());
  EXPECT_FALSE(out.data().contains(xmpSegment));
}

TEST(ExifWriterSegments, RefreshesPixelDimensionsFromTheFrameHeader) {
  TExifData data;
  data.Sections(esDetails).SetWordValue(ttExifImageWidth, 0, 4000);
  data.Sections(esDetails).SetLongWordValue(ttExifImageHeight, 0, 3000);
  const QByteArray jpeg = SmallJPEG(70000 / 1000, 50);
  QBuffer in;
  in.setData(jpeg);
  in.open(QIODevice::ReadOnly);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  data.WriteToJPEGStream(in, out);
  EXPECT_EQ(data.ExifImageWidth().Value(), 70u);
  EXPECT_EQ(data.ExifImageHeight().Value(), 50u);
  EXPECT_EQ(data.Sections(esDetails).Find(ttExifImageWidth)->DataType(), dtWord);  // rewritten in place
}

// Fill bytes (FF) in front of a replaced segment go with it: left behind, they
// would turn the stray bytes after it into a bogus marker.
TEST(ExifWriterSegments, RemovedSegmentTakesItsFillBytes) {
  TExifData source;
  source.Sections(esGeneral).SetStringValue(ttMake, "Old");
  const QByteArray exif = Segment(0xE1, ExifSegmentHeader + SaveBlock(source));
  const QByteArray input = JPEGWith({QByteArray(7, '\xFF') + exif + QByteArray("\x12\x03\x00", 3)});
  TJPEGImage decodable;
  decodable.SetData(input);
  ASSERT_FALSE(decodable.ToImage().isNull());  // the codec skips the stray bytes

  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "EXIF removed" : "EXIF replaced");
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    TExifData data;
    data.LoadFromGraphic(in);
    ASSERT_EQ(data.CameraMake(), "Old");
    if (empty)
      data.Clear();
    else
      data.SetCameraMake("New");
    in.seek(0);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    data.WriteToJPEGStream(in, out);
    EXPECT_FALSE(out.data().contains(QByteArray("\xFF\x12", 2)));
    TJPEGImage written;
    written.SetData(out.data());
    EXPECT_FALSE(written.ToImage().isNull());
  }
}

TEST(ExifWriterSegments, UnreadableXMPPacketIsCarriedThrough) {
  TExifData source;
  source.Sections(esDetails).SetWordValue(ttExifImageWidth, 0, 4000);
  const QByteArray exif = Segment(0xE1, ExifSegmentHeader + SaveBlock(source));
  const QByteArray badXMP = Segment(0xE1, XMPSegmentHeader + "<?xpacket begin=\"\"?><x:xmpmeta><rdf:RDF></x:xmpmeta>");
  QBuffer in;
  in.setData(JPEGWith({exif, badXMP}));
  in.open(QIODevice::ReadOnly);
  TExifData data;
  data.LoadFromGraphic(in);
  EXPECT_THROW(data.XMPPacket().SchemaCount(), EInvalidXMPPacket);
  in.seek(0);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  data.WriteToJPEGStream(in, out);  // the pixel-size refresh must not fail on the packet
  EXPECT_EQ(data.ExifImageWidth().Value(), 8u);
  EXPECT_TRUE(out.data().contains(badXMP));
}

// A thumbnail that does not fit beside the other tags is compressed again to
// fit; only one that cannot is left out, and the data object says so.
TEST(ExifWriterSegments, OversizedBlockShrinksThenDropsThumbnailThenFails) {
  const TExifThumbnail thumb = ThumbnailFrom(SmallJPEG(160, 120, 95, true));
  ASSERT_GT(thumb.Data().size(), 20000);
  struct TCase {
    const char* Name;
    int TagBytes;
    bool Fits;
    bool Kept = false;
  } cases[] = {
      {"thumbnail compressed again", 65527 - 12000, true, true},
      {"thumbnail left out", 65527 - 250, true},
      {"too large even without it", 70000, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExifData data;
    data.Sections(esDetails).AddOrUpdate(ttUserComment, dtUndefined, QByteArray(c.TagBytes, 'x'));
    data.SetThumbnail(&thumb);
    QBuffer in;
    in.setData(SmallJPEG(8, 8));
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    if (c.Fits) {
      data.WriteToJPEGStream(in, out);
      TExifData back;
      out.seek(0);
      back.LoadFromGraphic(out);
      EXPECT_EQ(back.Sections(esDetails).Find(ttUserComment)->DataSize(), c.TagBytes);
      EXPECT_EQ(back.HasThumbnail(), c.Kept);
      EXPECT_TRUE(data.HasThumbnail());  // at most left out of this file
      EXPECT_EQ(data.ThumbnailLeftOut().isEmpty(), c.Kept) << data.ThumbnailLeftOut().toStdString();
      if (c.Kept) {
        EXPECT_LT(back.Thumbnail().Data().size(), thumb.Data().size());
        EXPECT_GT(back.Thumbnail().ToImage().width(), 0);  // decodes
      } else {
        EXPECT_EQ(data.Thumbnail().Data(), thumb.Data());  // as it was, for another file
      }
    } else {
      try {
        data.WriteToJPEGStream(in, out);
        ADD_FAILURE() << "no error";
      } catch (const EMetadataTooLarge& e) {
        EXPECT_NE(std::string(e.what()).find("EXIF data"), std::string::npos) << e.what();
      }
    }
  }
}

// --- Directories as cameras left them ----------------------------------------

namespace {

// A block as the camera wrote it, loaded and written again.
QByteArray Rewritten(const QByteArray& source) {
  TExifData data;
  LoadBlock(data, source);
  return SaveBlock(data);
}

// exiftool's tags (unknown ones too) of an EXIF block read as the APP1 segment of a small JPEG
// whose keys contain Part; empty without exiftool.
readers::TTagMap ReaderTags(const QByteArray& block, const QString& part) {
  if (!readers::HaveTool("exiftool")) return {};
  QTemporaryDir dir;
  const QString file = dir.filePath("photo.jpg");
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(JPEGWith({Segment(0xE1, QByteArray("Exif\0\0", 6) + block)}));
  f.close();
  const auto all = readers::ExifToolTags({file}, {"-u"});
  readers::TTagMap tags;
  if (all.count(file) == 0) return tags;
  for (const auto& [key, values] : all.at(file))
    if (key.contains(part) && !key.contains("Warning")) tags[key] = values;
  return tags;
}

// What exiftool warns about in the written block and not in the source, both
// read as the APP1 segment of a small JPEG; empty without exiftool.
QStringList NewReaderWarnings(const QByteArray& source, const QByteArray& written) {
  if (!readers::HaveTool("exiftool")) return {};
  QTemporaryDir dir;
  QStringList files;
  for (const QByteArray& block : {source, written}) {
    files << dir.filePath(QString::number(files.size()) + ".jpg");
    QFile f(files.last());
    if (!f.open(QIODevice::WriteOnly)) return {"cannot write " + files.last()};
    f.write(JPEGWith({Segment(0xE1, QByteArray("Exif\0\0", 6) + block)}));
  }
  auto tags = readers::ExifToolTags(files);
  const QStringList before = readers::Messages(tags[files[0]]);
  QStringList added;
  for (const QString& m : readers::Messages(tags[files[1]]))
    if (!before.contains(m)) added << m;
  return added;
}

}  // namespace

// Entries that hold nothing readable are left out; the sound ones beside them,
// and the directory they are in, stay.
TEST(ExifWriterDirectories, EntriesOfNoTypeAreLeftOutAndTheirDirectoryKept) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    struct TCase {
      const char* Name;
      TTiffEntry Bad;
    } cases[] = {
        // A GPS directory of a version and an entry of twelve zero bytes.
        {"blank entry", {0, 0, 0, QByteArray(4, '\0')}},
        // An entry of type 0 with a count, which must not come back as an
        // empty tag of undefined bytes.
        {"type 0 with a count", {ttGPSLatitudeRef, 0, 2, QByteArray("N\0\0\0", 4)}},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      TTiffLayout t(big);
      t.Ascii(0, ttMake, "NIKON");
      const int gps = t.AddDir();
      t.Pointer(0, ttGPSOffset, gps);
      t.Add(gps, ttGPSVersionID, dtByte, 4, QByteArray("\2\2\0\0", 4));
      t.dirs[size_t(gps)].push_back(c.Bad);
      const QByteArray source = t.Build();

      TExifData data;
      LoadBlock(data, source);
      ASSERT_EQ(data.Sections(esGPS).Count(), 1);
      EXPECT_EQ(data.Sections(esGPS)[0]->ID(), ttGPSVersionID);

      const TBlock b(SaveBlock(data));
      const auto ifd0 = b.Dir(8);
      ASSERT_TRUE(ifd0.count(ttGPSOffset));
      const auto written = b.Dir(ifd0.at(ttGPSOffset).Value);
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(written.begin()->first, ttGPSVersionID);
      EXPECT_EQ(b.Bytes.mid(written.at(ttGPSVersionID).EntryPos + 8, 4), QByteArray("\2\2\0\0", 4));
      EXPECT_EQ(NewReaderWarnings(source, b.Bytes), QStringList());
    }
  }
}

// An interoperability pointer back at IFD0 is a loop: IFD0 is written once,
// and the pointer, which never led to interoperability tags, goes.
TEST(ExifWriterDirectories, APointerBackAtADirectoryReadIsNotFollowed) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    for (int target : {0, 1}) {  // IFD0, or the EXIF directory holding the pointer
      SCOPED_TRACE(target);
      TTiffLayout t(big);
      t.Ascii(0, ttMake, "Kodak");
      t.Ascii(0, ttModel, "DCS Pro Back");
      const int exif = t.AddDir();
      t.Pointer(0, ttExifOffset, exif);
      t.Add(exif, ttExposureTime, dtLongWordFraction, 1, t.Rat({{1, 60}}));
      t.Pointer(exif, ttInteropOffset, target);
      const QByteArray source = t.Build();

      TExifData data;
      LoadBlock(data, source);
      EXPECT_EQ(data.Sections(esInterop).Count(), 0);
      const TBlock b(Rewritten(source));
      const auto ifd0 = b.Dir(8);
      EXPECT_EQ(ifd0.size(), 3u);
      const auto details = b.Dir(ifd0.at(ttExifOffset).Value);
      EXPECT_EQ(details.size(), 1u);
      EXPECT_FALSE(details.count(ttInteropOffset));
      EXPECT_EQ(NewReaderWarnings(source, b.Bytes), QStringList());
    }
  }
}

// A maker's private directory in IFD0 goes along whole wherever the new
// block puts it, its values with it.
TEST(ExifWriterDirectories, APrivateDirectoryKeepsItsEntriesAndValues) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    TTiffLayout t(big);
    t.Ascii(0, ttMake, "Kodak");
    const int kodak = t.AddDir();
    t.Pointer(0, ttKodakIFD, kodak);
    t.Add(kodak, 0x0001, dtWord, 1, t.U16({3}));
    t.Ascii(kodak, 0x0002, "ProBack 645 firmware");
    t.Add(kodak, 0x0003, dtLongWord, 3, t.U32({7, 8, 9}));
    t.Add(kodak, 0x0004, dtLongWordFraction, 1, t.Rat({{5, 2}}));
    t.Add(kodak, 0x0005, 0, 1, QByteArray(4, '\0'));  // of no type: not carried
    const QByteArray source = t.Build();

    TExifData data;
    LoadBlock(data, source);
    // Grown so that everything after IFD0's values moves.
    data.Sections(esGeneral).SetStringValue(ttImageDescription, "A stamped photo, with a long description");
    const TBlock b(SaveBlock(data));
    const auto ifd0 = b.Dir(8);
    ASSERT_TRUE(ifd0.count(ttKodakIFD));
    const quint32 at = ifd0.at(ttKodakIFD).Value;
    EXPECT_NE(at, TTiffLayout(big).TrailerOffset());
    ASSERT_LT(qint64(at), b.Bytes.size());
    const auto dir = b.Dir(at);
    ASSERT_EQ(dir.size(), 4u);
    EXPECT_EQ(b.NextLink(at), 0u);
    EXPECT_EQ(dir.at(0x0001).Value >> (big ? 16 : 0) & 0xFFFF, 3u);
    EXPECT_EQ(b.Bytes.mid(dir.at(0x0002).Value, 21), QByteArray("ProBack 645 firmware\0", 21));
    const quint32 longs = dir.at(0x0003).Value;
    EXPECT_EQ(QList<quint32>({b.U(longs, 4), b.U(longs + 4, 4), b.U(longs + 8, 4)}), QList<quint32>({7, 8, 9}));
    EXPECT_EQ(b.U(dir.at(0x0004).Value, 4), 5u);
    EXPECT_EQ(b.U(dir.at(0x0004).Value + 4, 4), 2u);
    // Read back and written once more, it is the same directory.
    // The reader finds the same tags in it.
    const readers::TTagMap before = ReaderTags(source, "Kodak");
    if (readers::HaveTool("exiftool")) {
      EXPECT_GE(before.size(), 4u);
    }
    EXPECT_EQ(ReaderTags(b.Bytes, "Kodak"), before);
    const TBlock again(Rewritten(b.Bytes));
    const quint32 at2 = again.Dir(8).at(ttKodakIFD).Value;
    EXPECT_EQ(again.Bytes.mid(at2, b.Bytes.size() - at), b.Bytes.mid(at));
    EXPECT_EQ(NewReaderWarnings(source, b.Bytes), QStringList());
  }
}

// A thumbnail that the end of the block cuts short (its declared length
// reaching past it) is kept as far as it goes, and written back as it was.
TEST(ExifWriterDirectories, AThumbnailCutShortByTheBlockIsKept) {
  const QByteArray whole = SmallJPEG(40, 30, 90, true);
  struct TCase {
    const char* Name;
    qsizetype Cut;
  } cases[] = {
      {"cut inside its tables", 30},           // a table segment runs past the end
      {"cut in its scan", whole.size() - 40},  // no EOI before the end
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(whole.mid(c.Cut - 2, 2), QByteArray("\xFF\xD9", 2));
    TTiffLayout t;
    t.Ascii(0, ttMake, "NIKON");
    const int ifd1 = t.AddDir();
    t.nextOfFirst = ifd1;
    t.Add(ifd1, ttCompression, dtWord, 1, t.U16({6}));
    t.Add(ifd1, ttJPEGInterchangeFormat, dtLongWord, 1, t.U32({0}));
    t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, t.U32({unsigned(whole.size())}));
    t.dirs[size_t(ifd1)][1].rawOffset = int(t.TrailerOffset());
    t.trailer = whole.left(c.Cut);
    TExifData data;
    LoadBlock(data, t.Build());
    ASSERT_TRUE(data.HasThumbnail());
    EXPECT_EQ(data.Thumbnail().Data(), whole.left(c.Cut));
    const TBlock b(SaveBlock(data));
    const auto dir = b.Dir(b.NextLink(8));
    EXPECT_EQ(dir.at(ttJPEGInterchangeFormatLength).Value, quint32(c.Cut));
    EXPECT_EQ(b.Bytes.mid(dir.at(ttJPEGInterchangeFormat).Value), whole.left(c.Cut));
    EXPECT_TRUE(data.ThumbnailLeftOut().isEmpty());
  }
}

// A thumbnail its IFD1 puts past the end of the EXIF segment (here after the
// picture) is read from where it is, and written inside the segment.
TEST(ExifWriterDirectories, AThumbnailPastTheSegmentIsReadFromTheFile) {
  const QByteArray thumb = SmallJPEG(40, 30, 90, true);
  const QByteArray plain = SmallJPEG(8, 8);
  auto photo = [&](int thumbAt) {
    TTiffLayout t;
    t.Ascii(0, ttMake, "NIKON");
    const int ifd1 = t.AddDir();
    t.nextOfFirst = ifd1;
    t.Add(ifd1, ttCompression, dtWord, 1, t.U16({6}));
    t.Add(ifd1, ttJPEGInterchangeFormat, dtLongWord, 1, t.U32({unsigned(thumbAt)}));
    t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, t.U32({unsigned(thumb.size())}));
    return plain.left(2) + Segment(0xE1, QByteArray("Exif\0\0", 6) + t.Build()) + plain.mid(2) + thumb;
  };
  const QByteArray sized = photo(0);
  const QByteArray file = photo(int(sized.size() - thumb.size()) - 12);  // from the TIFF header after SOI, APP1, "Exif"
  ASSERT_EQ(file.size(), sized.size());
  TExifData data;
  QBuffer in;
  in.setData(file);
  in.open(QIODevice::ReadOnly);
  data.LoadFromGraphic(in);
  ASSERT_TRUE(data.HasThumbnail());
  EXPECT_EQ(data.Thumbnail().Data(), thumb);
  EXPECT_FALSE(data.ThumbnailUnreadable());
  const TBlock b(SaveBlock(data));
  const auto dir = b.Dir(b.NextLink(8));
  EXPECT_EQ(b.Bytes.mid(dir.at(ttJPEGInterchangeFormat).Value, dir.at(ttJPEGInterchangeFormatLength).Value), thumb);

  // Pointing at nothing, it is known to be unreadable.
  TExifData none;
  QBuffer bad;
  bad.setData(photo(int(sized.size()) + 100));
  bad.open(QIODevice::ReadOnly);
  none.LoadFromGraphic(bad);
  EXPECT_FALSE(none.HasThumbnail());
  EXPECT_TRUE(none.ThumbnailUnreadable());
}

// A private pointer that leads nowhere readable is not written pointing at
// whatever the new block holds there.
TEST(ExifWriterDirectories, APrivatePointerToNothingGoes) {
  TTiffLayout t;
  t.Ascii(0, ttMake, "Kodak");
  t.Add(0, ttKodakIFD, dtLongWord, 1, t.U32({0x7000}));
  const TBlock b(Rewritten(t.Build()));
  EXPECT_FALSE(b.Dir(8).count(ttKodakIFD));
  EXPECT_TRUE(b.Dir(8).count(ttMake));
}

// --- Setters and XMP ---------------------------------------------------------

TEST(ExifWriterSetters, StampedDescriptionFollowsTheWritePolicy) {
  struct TCase {
    const char* Name;
    QByteArray Packet;
    TXMPWritePolicy Policy;
    bool ExpectDescription;
  } cases[] = {
      {"default policy, property present", XMPWithDescription, xwUpdateIfExists, true},
      {"default policy, property absent", XMPWithoutDescription, xwUpdateIfExists, false},
      {"always update creates it", XMPWithoutDescription, xwAlwaysUpdate, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExifData data;
    data.SetXMPWritePolicy(c.Policy);
    data.XMPPacket().LoadFromBytes(c.Packet);
    data.SetImageDescription("Holiday (stamped)");
    EXPECT_EQ(data.ImageDescription(), "Holiday (stamped)");
    TXMPSchema* dc = nullptr;
    TXMPProperty* prop = nullptr;
    const bool has = data.XMPPacket().FindSchema(xsDublinCore, dc) && dc->FindProperty("description", prop);
    EXPECT_EQ(has, c.ExpectDescription);
    if (has) {
      EXPECT_EQ(prop->Kind(), xpAltArray);
      EXPECT_EQ(prop->ReadValue(), "Holiday (stamped)");
    }
  }
}

TEST(ExifWriterSetters, AuthorAndCommentRules) {
  // Author: a plain text rewrites Artist in place without NUL; non-ASCII goes to the Windows tag.
  {
    TExifData data;
    data.Sections(esGeneral).SetStringValue(ttArtist, "Someone else");
    data.SetAuthor("Ann");
    const TExifTag* artist = data.Sections(esGeneral).Find(ttArtist);
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->Bytes(), QByteArray("Ann"));
    EXPECT_EQ(data.Sections(esGeneral).Find(ttWindowsAuthor), nullptr);
    data.SetAuthor(QString::fromUtf8("Zoë"));
    EXPECT_EQ(data.Sections(esGeneral).Find(ttArtist), nullptr);
    EXPECT_EQ(data.Author(), QString::fromUtf8("Zoë"));
    data.SetAuthor("");
    EXPECT_EQ(data.Sections(esGeneral).Count(), 0);
  }
  // Comments: the Windows tag, and an existing user comment as UNICODE text.
  {
    TExifData data;
    data.Sections(esDetails).AddOrUpdate(ttUserComment, dtUndefined, QByteArray("ASCII\0\0\0old", 11));
    data.SetComments("Hi");
    EXPECT_EQ(data.Sections(esDetails).Find(ttUserComment)->Bytes(), QByteArray("UNICODE\0H\0i\0", 12));
    EXPECT_EQ(data.Sections(esGeneral).GetWindowsStringValue(ttWindowsComments), "Hi");
    data.SetComments("");
    EXPECT_EQ(data.Sections(esDetails).Find(ttUserComment), nullptr);
    EXPECT_EQ(data.Sections(esGeneral).Find(ttWindowsComments), nullptr);
  }
}

TEST(ExifWriterSetters, PixelDimensionsAndDates) {
  TExifData data;
  data.Sections(esDetails).SetWordValue(ttExifImageWidth, 0, 100);
  data.SetExifImageWidth(TLongWordTagValue(640));
  EXPECT_EQ(data.Sections(esDetails).Find(ttExifImageWidth)->DataType(), dtWord);
  data.SetExifImageWidth(TLongWordTagValue(70000));
  EXPECT_EQ(data.Sections(esDetails).Find(ttExifImageWidth)->DataType(), dtLongWord);
  EXPECT_EQ(data.ExifImageWidth().Value(), 70000u);
  data.SetExifImageWidth(TLongWordTagValue::CreateMissingOrInvalid());
  EXPECT_EQ(data.Sections(esDetails).Find(ttExifImageWidth), nullptr);

  // 2016-03-02 10:00:05.005: the date text and a three-digit sub-second text.
  const double when = 42431.0 + (10 * 3600 + 5) / 86400.0 + 5 / 86400000.0;
  data.SetAlwaysWritePreciseTimes(true);
  data.SetDateTimeOriginal(TDateTimeTagValue(when));
  EXPECT_EQ(data.Sections(esDetails).GetStringValue(ttDateTimeOriginal), "2016:03:02 10:00:05");
  EXPECT_EQ(data.Sections(esDetails).GetStringValue(ttSubsecTimeOriginal), "005");
  EXPECT_NEAR(data.DateTimeOriginal().Value(), when, 1e-8);
  data.SetDateTimeOriginal(TDateTimeTagValue(0.0));
  EXPECT_EQ(data.Sections(esDetails).GetStringValue(ttDateTimeOriginal).size(), 19);
  data.SetDateTimeOriginal(TDateTimeTagValue::CreateMissingOrInvalid());
  EXPECT_EQ(data.Sections(esDetails).Find(ttDateTimeOriginal), nullptr);
  EXPECT_EQ(data.Sections(esDetails).Find(ttSubsecTimeOriginal), nullptr);
}

// Every typed setter of the library writes its tag so that its getter reads
// the value back, and an empty or missing value removes the tag.
TEST(ExifWriterSetters, TypedSettersRoundTripAndRemove) {
  using TText = QString (TCustomExifData::*)() const;
  using TSetText = void (TCustomExifData::*)(const QString&);
  struct TTextCase {
    TSetText Set;
    TText Get;
    TExifSectionKind Section;
    TTiffTagID ID;
  } const texts[] = {
      {&TCustomExifData::SetCameraModel, &TCustomExifData::CameraModel, esGeneral, ttModel},
      {&TCustomExifData::SetSoftware, &TCustomExifData::Software, esGeneral, ttSoftware},
      {&TCustomExifData::SetCopyright, &TCustomExifData::Copyright, esGeneral, ttCopyright},
      {&TCustomExifData::SetTitle, &TCustomExifData::Title, esGeneral, ttWindowsTitle},
      {&TCustomExifData::SetSubject, &TCustomExifData::Subject, esGeneral, ttWindowsSubject},
      {&TCustomExifData::SetCameraOwnerName, &TCustomExifData::CameraOwnerName, esDetails, ttCameraOwnerName},
      {&TCustomExifData::SetImageUniqueID, &TCustomExifData::ImageUniqueID, esDetails, ttImageUniqueID},
  };
  for (const TTextCase& c : texts) {
    SCOPED_TRACE(c.ID);
    TExifData data;
    (data.*c.Set)("Value 1");
    EXPECT_EQ((data.*c.Get)(), "Value 1");
    (data.*c.Set)("");
    EXPECT_EQ(data.Sections(c.Section).Find(c.ID), nullptr);
  }

  using TFraction = TTiffLongWordFraction (TCustomExifData::*)() const;
  using TSetFraction = void (TCustomExifData::*)(TTiffLongWordFraction);
  struct TFractionCase {
    TSetFraction Set;
    TFraction Get;
    TExifSectionKind Section;
    TTiffTagID ID;
  } const fractions[] = {
      {&TCustomExifData::SetExposureTime, &TCustomExifData::ExposureTime, esDetails, ttExposureTime},
      {&TCustomExifData::SetFNumber, &TCustomExifData::FNumber, esDetails, ttFNumber},
      {&TCustomExifData::SetFocalLength, &TCustomExifData::FocalLength, esDetails, ttFocalLength},
      {&TCustomExifData::SetDigitalZoomRatio, &TCustomExifData::DigitalZoomRatio, esDetails, ttDigitalZoomRatio},
      {&TCustomExifData::SetGPSAltitude, &TCustomExifData::GPSAltitude, esGPS, ttGPSAltitude},
      {&TCustomExifData::SetGPSSpeed, &TCustomExifData::GPSSpeed, esGPS, ttGPSSpeed},
  };
  for (const TFractionCase& c : fractions) {
    SCOPED_TRACE(c.ID);
    TExifData data;
    (data.*c.Set)(TTiffLongWordFraction::Create(7, 2));
    EXPECT_EQ((data.*c.Get)().AsString(), "7/2");
    (data.*c.Set)({});
    EXPECT_EQ(data.Sections(c.Section).Find(c.ID), nullptr);
  }

  TExifData data;
  const double when = 42431.0 + (10 * 3600 + 5) / 86400.0;  // 2016-03-02 10:00:05
  data.SetDateTime(TDateTimeTagValue(when));
  data.SetDateTimeDigitized(TDateTimeTagValue(when));
  EXPECT_EQ(data.Sections(esGeneral).GetStringValue(ttDateTime), "2016:03:02 10:00:05");
  EXPECT_EQ(data.Sections(esDetails).GetStringValue(ttDateTimeDigitized), "2016:03:02 10:00:05");
  data.SetDateTime(TDateTimeTagValue::CreateMissingOrInvalid());
  data.SetDateTimeDigitized(TDateTimeTagValue::CreateMissingOrInvalid());
  EXPECT_EQ(data.Sections(esGeneral).Find(ttDateTime), nullptr);
  EXPECT_EQ(data.Sections(esDetails).Find(ttDateTimeDigitized), nullptr);

  // Stars are a word; none removes the tag; out of range reads as none.
  data.SetUserRating(4);
  EXPECT_EQ(data.UserRating(), 4);
  EXPECT_EQ(data.Sections(esGeneral).Find(ttRating)->DataType(), dtWord);
  data.Sections(esGeneral).SetWordValue(ttRating, 0, 6);
  EXPECT_EQ(data.UserRating(), 0);
  data.SetUserRating(0);
  EXPECT_EQ(data.Sections(esGeneral).Find(ttRating), nullptr);
}

// Saving drops padding tags unless told to keep them; the maker note goes on request.
TEST(ExifWriterSetters, PaddingOnSaveAndMakerNoteRemoval) {
  for (bool removePadding : {true, false}) {
    SCOPED_TRACE(removePadding);
    TExifData data;
    EXPECT_TRUE(data.RemovePaddingTagsOnSave());
    data.SetRemovePaddingTagsOnSave(removePadding);
    data.Sections(esDetails).Add(1000, dtByte, 1)->SetAsPadding(10);
    data.Sections(esDetails).AddOrUpdate(ttMakerNote, dtUndefined, MakerNoteBytes());
    data.RemoveMakerNote();
    EXPECT_EQ(data.Sections(esDetails).Find(ttMakerNote), nullptr);
    TExifData back;
    LoadBlock(back, SaveBlock(data));
    EXPECT_EQ(back.Sections(esDetails).Find(ttPadding) != nullptr, !removePadding);
  }
}
