// JPEG segments, Photoshop resource blocks, carrier tests and value records.
#include "metadata/container/BaseUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// Narrows each value to one byte, so 0xFF is stored as byte FF whether char is signed or not. Only
// the low eight bits of a larger value would survive.
QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray R;
  for (int V : Values) R.append(char(V));
  return R;
}

// FF, marker, big-endian length, data.
QByteArray Segment(int Marker, const QByteArray& Data) {
  // The length counts its own two bytes but not the marker: "abc" gives 5, written as 00 05. Data
  // may be at most 65533 bytes here, because a larger length no longer fits the two bytes and its
  // top bits would be dropped without notice.
  const int Length = int(Data.size()) + 2;
  return Bytes({0xFF, Marker, Length >> 8, Length & 0xFF}) + Data;
}

const QByteArray SOI = Bytes({0xFF, 0xD8});
const QByteArray EOI = Bytes({0xFF, 0xD9});
// The explicit size of 14 is needed because the text holds zero bytes; without it the array would
// end after "Exif". Six bytes are the prefix and eight are the header: MM, 00 2A and a 32-bit 8.
const QByteArray ExifData = QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
const QByteArray XMPData = XMPSegmentHeader + "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>";

// A small but complete JPEG layout: APP0, APP1 (EXIF), APP1 (XMP), DQT, SOS,
// scan data with a stuffed FF, EOI.
struct TSyntheticJPEG {
  QByteArray Bytes;
  // The first two are the positions of the FF that starts each APP1 segment. ScanStart is the
  // first byte after the whole SOS segment, not the position of its marker.
  qint64 App1ExifOffset, App1XMPOffset, ScanStart;
};

TSyntheticJPEG MakeJPEG() {
  TSyntheticJPEG J;
  J.Bytes = SOI + Segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  // Each offset is taken just before its segment is appended. SOI (2) and APP0 (4 + 14) put the
  // EXIF segment at 20, and its 18 bytes put the XMP segment at 38.
  J.App1ExifOffset = J.Bytes.size();
  J.Bytes += Segment(0xE1, ExifData);
  J.App1XMPOffset = J.Bytes.size();
  J.Bytes += Segment(0xE1, XMPData) + Segment(0xDB, QByteArray(65, '\1')) + Segment(0xDA, QByteArray(10, '\2'));
  J.ScanStart = J.Bytes.size();
  // FF 00 is a stuffed data byte and FF D0 a restart marker. Neither ends the scan, so a search
  // for EOI has to step over both.
  J.Bytes += Bytes({0x11, 0x22, 0xFF, 0x00, 0x33, 0xFF, 0xD0, 0x44}) + EOI;
  return J;
}

// Records how far into the stream anything was read.
class TTracingBuffer : public QBuffer {
 public:
  // The furthest end of any read so far, or 0 if nothing went through readData. Seeking does not
  // change it, nor does access to the buffer's memory, which is how the tests tell reading from
  // working in place.
  qint64 ReadEnd = 0;

 protected:
  qint64 readData(char* Data, qint64 MaxSize) override {
    const qint64 N = QBuffer::readData(Data, MaxSize);
    // The position has not yet moved past the bytes just returned, so their end is pos() + N.
    // Taking the maximum keeps the mark when the parser seeks back and reads earlier bytes again.
    if (N > 0) ReadEnd = std::max(ReadEnd, pos() + N);
    return N;
  }
};

// Runs a parser to its end and keeps each segment after the parser is gone, through the shared
// pointers. An exception from MoveNext passes straight to the caller and the segments found until
// then are lost, which the damaged stream cases depend on.
std::vector<std::shared_ptr<IFoundJPEGSegment>> Enumerate(QIODevice& S, const TJPEGMarkers& Markers) {
  std::vector<std::shared_ptr<IFoundJPEGSegment>> Found;
  auto Parser = JPEGHeader(S, Markers);
  while (Parser->MoveNext()) Found.push_back(Parser->Current());
  return Found;
}

// A graphic that is just its bytes, remembering whether it was reloaded.
class TBytesGraphic : public IStreamPersist {
 public:
  explicit TBytesGraphic(QByteArray Data) : FData(std::move(Data)) {}
  void LoadFromStream(QIODevice& Stream) override {
    // Takes everything from the stream's current position, so whoever reloads the graphic must
    // hand over a stream placed at the start of the new content.
    FData = Stream.readAll();
    ++Loads;
  }
  void SaveToStream(QIODevice& Stream) override { WriteRawBytes(Stream, FData); }
  QByteArray FData;
  int Loads = 0;
};

// ---------------------------------------------------------------------------
// Segment enumeration

TEST(JPEGSegments, FillBytesBeforeAMarkerAreSkipped) {
  // SOI takes bytes 0 and 1, the three FF bytes are at 2 to 4, the marker number at 5, the length
  // at 6 and the data at 8. The first two FF bytes are fill; the third belongs to the marker.
  const QByteArray Data = SOI + Bytes({0xFF, 0xFF, 0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB}) + EOI;
  TUserMemoryStream S(Data.constData(), Data.size());
  auto Found = Enumerate(S, TJPEGMarkers{jmApp1});
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0]->MarkerNum(), jmApp1);
  EXPECT_EQ(Found[0]->Offset(), 4) << "the last FF, 4 bytes before the end of the length field";
  EXPECT_EQ(std::dynamic_pointer_cast<TFoundJPEGSegment>(Found[0])->FillBytes(), 2);
  EXPECT_EQ(Found[0]->OffsetOfData(), 8);
  EXPECT_EQ(Found[0]->Data().data(), Bytes({0xAA, 0xBB}));
  // Marker, length and two data bytes make 6. Fill is left out of the total, so the segment
  // together with its fill takes up TotalSize() + FillBytes() bytes.
  EXPECT_EQ(Found[0]->TotalSize(), 6);
}

TEST(JPEGSegments, App1OnlyInFileOrderWithoutReadingScanData) {
  const TSyntheticJPEG J = MakeJPEG();
  TTracingBuffer S;
  // The data has to be set before the buffer is opened, as QBuffer refuses to change it while
  // open.
  S.setData(J.Bytes);
  S.open(QIODevice::ReadOnly);
  auto Parser = JPEGHeader(S, TJPEGMarkers{jmApp1});
  ASSERT_TRUE(Parser->MoveNext());
  EXPECT_EQ(Parser->Current()->Offset(), J.App1ExifOffset);
  EXPECT_TRUE(Parser->Current()->IsExifBlock());
  ASSERT_TRUE(Parser->MoveNext());
  EXPECT_EQ(Parser->Current()->Offset(), J.App1XMPOffset);
  EXPECT_TRUE(Parser->Current()->IsXMPBlock());
  EXPECT_FALSE(Parser->MoveNext());
  // After the last match Current() is null, so it may be used only when the preceding MoveNext
  // returned true.
  EXPECT_FALSE(Parser->Current());
  EXPECT_LE(S.ReadEnd, J.ScanStart + 1) << "only the byte after the SOS segment is looked at";
  // A finished parser has to stay finished; going on from here would take scan data for segments.
  EXPECT_FALSE(Parser->MoveNext());
}

TEST(JPEGSegments, EOIFoundInScanDataAndDataSizeStopsThere) {
  const TSyntheticJPEG J = MakeJPEG();
  {
    TUserMemoryStream S(J.Bytes.constData(), J.Bytes.size());
    auto Found = Enumerate(S, TJPEGMarkers{jmEOI});
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0]->MarkerNum(), jmEOI);
    EXPECT_EQ(Found[0]->Offset() + 2, J.Bytes.size());
    // EOI has neither length nor data, so its total is just the two marker bytes.
    EXPECT_EQ(Found[0]->TotalSize(), 2);
  }
  {
    // The scan data of a memory stream is searched in place, not read through the device.
    TTracingBuffer S;
    S.setData(J.Bytes);
    S.open(QIODevice::ReadOnly);
    auto Found = Enumerate(S, TJPEGMarkers{jmEOI});
    ASSERT_EQ(Found.size(), 1u);
    // EOI lies beyond ScanStart + 1, so finding it while ReadEnd stays below that shows the search
    // did not go through readData.
    EXPECT_LE(S.ReadEnd, J.ScanStart + 1);
  }
  // Scan data where FF D9 appears only with FF stuffed as FF 00 (and long
  // stretches without FF), so no EOI may be seen before the real one.
  const QByteArray Scan = J.Bytes.left(J.Bytes.size() - 2) + Bytes({0xFF, 0x00, 0xD9, 0xD9, 0xFF, 0x00, 0xFF, 0x00});
  QByteArray Long = Scan;
  // The stretches grow from 4093 to 4156 bytes, so the FF 00 D9 groups fall at shifting distances
  // from one another. A search that works in blocks or wide steps then meets the FF at many
  // different alignments.
  for (int I = 0; I < 64; ++I) Long += QByteArray(4093 + I, char(0x5A)) + Bytes({0xFF, 0x00, 0xD9});
  struct Case {
    const char* Name;
    QByteArray Prefix, Data;
    // Chooses the answer when no EOI is found: true gives 0, false gives the number of bytes up to
    // the end of the stream.
    bool ZeroIfNoEOI;
    // Counted from the position where the call starts, not from the start of the stream: the case
    // with a 6-byte prefix still expects J.Bytes.size(). Fill before EOI is part of the size,
    // hence the + 1 in that case.
    qint64 Expected;
  } Cases[] = {
      {"complete", {}, J.Bytes, false, J.Bytes.size()},
      {"trailing bytes", {}, J.Bytes + "trailing", false, J.Bytes.size()},
      {"from a later position", "prefix", J.Bytes + "xx", false, J.Bytes.size()},
      {"fill bytes before EOI",
       {},
       J.Bytes.left(J.Bytes.size() - 2) + Bytes({0xFF, 0xFF, 0xD9}) + "xx",
       false,
       J.Bytes.size() + 1},
      {"no EOI, to the end", {}, J.Bytes.left(J.Bytes.size() - 2), false, J.Bytes.size() - 2},
      {"no EOI, zero", {}, J.Bytes.left(J.Bytes.size() - 2), true, 0},
      {"stuffed FF 00 before D9 in the scan", {}, Scan + EOI + "xx", false, Scan.size() + 2},
      {"long scan, trailing FF D9 after EOI", {}, Long + EOI + Bytes({0xFF, 0xD9}), false, Long.size() + 2},
      {"scan ending in fill bytes, no EOI", {}, Long + Bytes({0xFF, 0xFF}), true, 0},
  };
  for (const Case& C : Cases) {
    const QByteArray All = C.Prefix + C.Data;
    TUserMemoryStream S(All.constData(), All.size());
    S.seek(C.Prefix.size());
    EXPECT_EQ(GetJPEGDataSize(S, C.ZeroIfNoEOI), C.Expected) << C.Name;
    EXPECT_EQ(S.pos(), C.Prefix.size()) << C.Name << ": position restored";
  }
}

TEST(JPEGSegments, DamagedStreamsRaiseTheirErrors) {
  // Fourteen bytes in all, with a length field of 12. Its first 8 bytes hold the marker, the
  // length and only 4 of the 10 data bytes.
  const QByteArray App1 = Segment(0xE1, QByteArray(10, 'x'));
  struct Case {
    const char* Name;
    QByteArray Data;
    const char* Message;
  } Cases[] = {
      {"empty", {}, "Stream read error"},
      {"one byte", Bytes({0xFF}), "Stream read error"},
      {"not JPEG", QByteArray("GIF89a"), "JPEG header is not valid"},
      {"ends after FF", SOI + Bytes({0xFF}), "Stream read error"},
      {"ends after the marker", SOI + Bytes({0xFF, 0xE1}), "Stream read error"},
      {"ends inside the length", SOI + Bytes({0xFF, 0xE1, 0x00}), "Stream read error"},
      {"data cut short", SOI + App1.left(8), "Stream read error"},
      {"ends where a marker is expected", SOI + App1, "Stream read error"},
  };
  for (const Case& C : Cases) {
    TUserMemoryStream S(C.Data.constData(), C.Data.size());
    try {
      // All markers are asked for so that the APP1 data is really loaded; a segment outside the
      // set has its data skipped, and the lack of bytes shows only at a later read.
      Enumerate(S, TJPEGMarkers::All());
      ADD_FAILURE() << C.Name << ": no exception";
    } catch (const EMirnExifException& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.Name;
    }
  }
  // A skipped segment whose length points past the end fails at the next read
  // instead of growing or reading anything.
  const QByteArray Long = SOI + Bytes({0xFF, 0xE2, 0xFF, 0xFF, 1, 2});
  // The length FFFF claims 65533 data bytes where 2 exist, and APP2 is not in the requested set.
  TUserMemoryStream S(Long.constData(), Long.size());
  EXPECT_THROW(Enumerate(S, TJPEGMarkers{jmApp1}), EReadError);
}

TEST(JPEGSegments, SegmentLoadsAndSavesItself) {
  // There is no SOI here: a segment loads from wherever the stream stands and passes over fill.
  // Saving writes the plain segment, so the two fill bytes do not come back.
  const QByteArray Data = Bytes({0xFF, 0xFF}) + Segment(0xE1, "abc");
  TUserMemoryStream S(Data.constData(), Data.size());
  TUserJPEGSegment Seg;
  Seg.LoadFromStream(S);
  EXPECT_EQ(Seg.MarkerNum(), jmApp1);
  EXPECT_EQ(Seg.Data().data(), QByteArray("abc"));
  TDataStream Out;
  Seg.SaveToStream(Out);
  EXPECT_EQ(Out.data(), Segment(0xE1, "abc"));

  // Keeps the marker, the length and one of the three data bytes. Loading into the segment that
  // still holds "abc" shows that a failed load does not leave the old data behind.
  const QByteArray Short = Segment(0xE1, "abc").left(5);
  TUserMemoryStream T(Short.constData(), Short.size());
  EXPECT_THROW(Seg.LoadFromStream(T), EReadError);
  EXPECT_TRUE(Seg.Empty()) << "the data is cleared";
}

TEST(JPEGSegments, EverySamplePhotoEnumeratesToEOI) {
  QDirIterator It(CORVALEN_SAMPLES_DIR, {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
  int Photos = 0;
  while (It.hasNext()) {
    const QString Path = It.next();
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << Path.toStdString();
    // Counted so that a missing or empty samples folder fails the test instead of passing with no
    // photo checked.
    ++Photos;
    auto Found = Enumerate(File, TJPEGMarkers::All());
    // Has to stop the test when nothing was found, since back() on an empty vector is undefined.
    ASSERT_FALSE(Found.empty()) << Path.toStdString();
    EXPECT_EQ(Found.back()->MarkerNum(), jmEOI) << Path.toStdString();
    // Not an equality, because a photo may carry more bytes after its EOI.
    EXPECT_LE(Found.back()->Offset() + 2, File.size()) << Path.toStdString();
    // Enumeration moved the position and GetJPEGDataSize measures from the current one, so without
    // the rewind the size below would be counted from the wrong place.
    File.seek(0);
    EXPECT_EQ(GetJPEGDataSize(File, true), Found.back()->Offset() + 2) << Path.toStdString();
  }
  EXPECT_GT(Photos, 0) << "no sample photos found in " << CORVALEN_SAMPLES_DIR;
}

// ---------------------------------------------------------------------------
// Carrier tests

TEST(CarrierTests, ExifAndXMPByContentAndIdentifier) {
  struct Case {
    const char* Name;
    int Marker;
    QByteArray Data;
    // Exif is the result with the argument true, ExifNoID with false. False drops the demand for
    // APP1 but still tests the content, so the EXIF bytes in APP2 pass while 7 bytes do not: the
    // header needs 8, after the prefix if there is one.
    bool Exif, ExifNoID, XMP;
  } Cases[] = {
      {"Exif prefix, MM 00 2A", 0xE1, ExifData, true, true, false},
      {"II 2A 00 directly", 0xE1, QByteArray("II\x2A\0\x08\0\0\0", 8), true, true, false},
      {"MM 2A 00: mark and 42 tested apart", 0xE1, QByteArray("MM\x2A\0\x08\0\0\0", 8), true, true, false},
      {"7 bytes", 0xE1, QByteArray("II\x2A\0\x08\0\0", 7), false, false, false},
      {"prefix but no room for the header", 0xE1, QByteArray("Exif\0\0II\x2A", 9), false, false, false},
      {"EXIF bytes in APP2", 0xE2, ExifData, false, true, false},
      {"XMP packet", 0xE1, XMPData, false, false, true},
      {"XMP without the signature", 0xE1, "<?xpacket begin='' id='x'?>", false, false, true},
      {"XMP signature then xmpmeta", 0xE1, XMPSegmentHeader + "<x:xmpmeta xmlns:x='adobe:ns:meta/'>", false, false,
       false},
      {"XMP packet in APP13", 0xED, XMPData, false, false, false},
  };
  for (const Case& C : Cases) {
    TUserJPEGSegment Seg(TJPEGMarker(C.Marker), C.Data);
    EXPECT_EQ(Seg.IsExifBlock(true), C.Exif) << C.Name;
    EXPECT_EQ(Seg.IsExifBlock(false), C.ExifNoID) << C.Name;
    // What decides is an xpacket opening in an APP1 segment. The signature may be absent, and by
    // itself it is not enough, as the xmpmeta case shows.
    EXPECT_EQ(Seg.IsXMPBlock(true), C.XMP) << C.Name;
  }
}

TEST(CarrierTests, IPTCDatasetHeader) {
  struct Case {
    QByteArray Data;
    // True needs at least five bytes, a leading 1C and a record number in range: 1 and 2 pass, 0
    // and 10 fail. The last case has everything right but stops after four bytes.
    bool IPTC;
  } Cases[] = {
      {Bytes({0x1C, 2, 25, 0, 3, 'a', 'b', 'c'}), true},
      {Bytes({0x1C, 1, 90, 0xFF, 0xFC, 0, 0, 0, 1}), true},
      {Bytes({0x1C, 0, 25, 0, 3}), false},
      {Bytes({0x1C, 10, 25, 0, 3}), false},
      {Bytes({0x1C, 2, 25, 0x80, 0x04}), false},
      {Bytes({0x1D, 2, 25, 0, 3}), false},
      {Bytes({0x1C, 2, 25, 0}), false},
  };
  for (const Case& C : Cases) {
    auto Block = CreateAdobeBlock(AdobeIPTCTypeID, C.Data);
    // Places the stream away from the start. The bytes from 2 onward are no dataset header, so a
    // true result shows that the test looks at the start of the data and not at the current
    // position.
    Block->Data().seek(2);
    EXPECT_EQ(Block->IsIPTCBlock(true), C.IPTC) << C.Data.toHex().toStdString();
    EXPECT_EQ(Block->Data().pos(), 2) << "the test peeks";
    // The same bytes under another resource type are refused, whatever they contain.
    EXPECT_FALSE(CreateAdobeBlock(AdobeExifTypeID, C.Data)->IsIPTCBlock(true));
  }
}

// ---------------------------------------------------------------------------
// Photoshop resources

TEST(AdobeSegments, HeaderSizes) {
  // The closing zero is part of the 14-byte header, so the size has to be given explicitly.
  const QByteArray PS3("Photoshop 3.0\0", 14);
  const QByteArray PS25("Adobe_Photoshop2.5:");
  struct Case {
    const char* Name;
    int Marker;
    QByteArray Data;
    bool Adobe;
    // The 3.0 header counts only if at least 6 bytes follow it: 14 + 6 = 20 passes and 19 does
    // not. A segment that is not accepted reports a header size of 0.
    int HeaderSize;
  } Cases[] = {
      {"3.0 with 20 bytes", 0xED, PS3 + QByteArray(6, 'x'), true, 14},
      {"3.0 with 19 bytes", 0xED, PS3 + QByteArray(5, 'x'), false, 0},
      {"2.5", 0xED, PS25 + "x", true, 19},
      {"3.0 in APP1", 0xE1, PS3 + QByteArray(6, 'x'), false, 0},
      {"other text", 0xED, QByteArray("Photoshop 4.0\0xxxxxx", 20), false, 0},
  };
  for (const Case& C : Cases) {
    TUserJPEGSegment Seg(TJPEGMarker(C.Marker), C.Data);
    EXPECT_EQ(Seg.IsAdobeApp13(), C.Adobe) << C.Name;
    EXPECT_EQ(Seg.AdobeHeaderSize(), C.HeaderSize) << C.Name;
  }
}

TEST(AdobeSegments, BlockSizesWithEvenAndOddNamesAndData) {
  struct Case {
    QByteArray Name, Data;
    // Signature 4, type 2, name, data size 4, then data. The name with its length byte and the
    // data are each padded to an even count: "A" with "abc" gives 4 + 2 + 2 + 4 + 4 = 16. A name
    // of 255 makes 256 with its length byte and needs no padding.
    qint64 TotalSize;
  } Cases[] = {
      {"", "", 12},     {"", "a", 14},  {"", "ab", 14},  {"A", "", 12},
      {"A", "abc", 16}, {"AB", "", 14}, {"AB", "a", 16}, {QByteArray(255, 'n'), "", 4 + 2 + 1 + 255 + 4},
  };
  for (const Case& C : Cases) {
    TAdobeBlock Block("8BIM", 1234, C.Name, C.Data);
    EXPECT_EQ(Block.TotalSize(), C.TotalSize) << C.Name.size() << "/" << C.Data.size();
    TDataStream Out;
    Block.SaveToStream(Out);
    EXPECT_EQ(Out.size(), C.TotalSize);

    Out.seek(0);
    TAdobeBlock Back(Out);
    EXPECT_TRUE(Back.LoadedCleanly());
    // Loading must also consume the pad byte after odd data, or the next block in a segment would
    // be read one byte too early.
    EXPECT_EQ(Out.pos(), C.TotalSize);
    EXPECT_EQ(Back.Signature(), QByteArray("8BIM"));
    EXPECT_EQ(Back.TypeID(), 1234);
    EXPECT_EQ(Back.Name(), C.Name);
    EXPECT_EQ(Back.Data().data(), C.Data);
  }
}

TEST(AdobeSegments, SignatureIsAlwaysFourBytes) {
  struct Case {
    // Longer text is cut to four bytes. Shorter text is followed by one zero byte and then spaces,
    // so "AB" becomes A, B, 00, 20.
    QByteArray Given, Stored;
  } Cases[] = {
      {"8BIM", "8BIM"},
      {"AB", QByteArray("AB\0 ", 4)},
      {"", QByteArray("\0   ", 4)},
      {"TOOLONG", "TOOL"},
  };
  for (const Case& C : Cases) {
    TAdobeBlock Block;
    Block.SetSignature(C.Given);
    EXPECT_EQ(Block.Signature(), C.Stored) << C.Given.toStdString();
  }
  EXPECT_EQ(TAdobeBlock().Signature(), QByteArray("\0   ", 4));
}

// The type decides what a block is: retyped, the same bytes become the IPTC block.
TEST(AdobeSegments, RetypedBlockBecomesTheIPTCBlock) {
  // The bytes already form a valid IPTC dataset, so only the type 1036 makes the first answer
  // false. The new type must take effect at once, without setting the data again.
  std::shared_ptr<IAdobeResBlock> Block = CreateAdobeBlock(1036, Bytes({0x1C, 2, 25, 0, 1, 'k'}));
  EXPECT_FALSE(Block->HasIPTCData());
  Block->SetTypeID(AdobeIPTCTypeID);
  EXPECT_EQ(Block->TypeID(), AdobeIPTCTypeID);
  EXPECT_TRUE(Block->HasIPTCData());
}

TEST(AdobeSegments, App13RoundTripAndIPTCDetection) {
  const QByteArray IPTC = Bytes({0x1C, 2, 25, 0, 3, 'k', 'e', 'y'});
  auto Other = CreateAdobeBlock(1036, QByteArray("thumb"));
  Other->SetName("n");
  // In this test the name Segment is this variable and hides the helper function of the same name.
  // The IPTC block is placed second so that detection has to look past the first block.
  auto Segment = CreateAdobeApp13Segment({Other, CreateAdobeBlock(AdobeIPTCTypeID, IPTC)});
  EXPECT_EQ(Segment->MarkerNum(), jmApp13);
  EXPECT_TRUE(Segment->Data().data().startsWith(QByteArray("Photoshop 3.0\0", 14)));
  EXPECT_TRUE(Segment->IsIPTCBlock(true));

  auto Blocks = Segment->GetEnumerator();
  ASSERT_TRUE(Blocks->MoveNext());
  EXPECT_EQ(Blocks->Current()->TypeID(), 1036);
  EXPECT_EQ(Blocks->Current()->Name(), QByteArray("n"));
  EXPECT_FALSE(Blocks->Current()->HasIPTCData());
  ASSERT_TRUE(Blocks->MoveNext());
  EXPECT_EQ(Blocks->Current()->TypeID(), AdobeIPTCTypeID);
  EXPECT_EQ(Blocks->Current()->Data().data(), IPTC);
  EXPECT_TRUE(Blocks->Current()->HasIPTCData());
  EXPECT_FALSE(Blocks->MoveNext());

  // Only the header: no blocks, and no IPTC.
  auto Empty = CreateAdobeApp13Segment();
  // The 14 header bytes alone are fewer than the 20 asked of an Adobe segment, and enumerating
  // them must simply yield nothing.
  EXPECT_EQ(Empty->Data().size(), 14);
  EXPECT_FALSE(Empty->GetEnumerator()->MoveNext());
  EXPECT_FALSE(TUserJPEGSegment(jmApp1, IPTC).IsIPTCBlock(false)) << "not an Adobe segment: no blocks";
}

TEST(AdobeSegments, BlockCutShortEndsTheEnumeration) {
  TDataStream Payload;
  WriteRawBytes(Payload, QByteArray("Photoshop 3.0\0", 14));
  // Takes 12 + 8 = 20 bytes. The data is even, so there is no padding and the damaged block can be
  // appended directly.
  TAdobeBlock("8BIM", 1028, "", QByteArray("12345678")).SaveToStream(Payload);
  QByteArray Data = Payload.data();
  // A second block that claims 1000 bytes of data but holds 20.
  Data += QByteArray("8BIM\x04\x04\0\0\0\0\x03\xE8", 12) + QByteArray(20, 'z');
  TUserJPEGSegment Seg(jmApp13, Data);
  auto Blocks = Seg.GetEnumerator();
  ASSERT_TRUE(Blocks->MoveNext());
  EXPECT_TRUE(Blocks->Current()->LoadedCleanly());
  // The damaged block is still delivered once, and enumeration stops after it. Code that walks the
  // blocks therefore has to check LoadedCleanly() before it relies on the current one.
  ASSERT_TRUE(Blocks->MoveNext());
  EXPECT_FALSE(Blocks->Current()->LoadedCleanly());
  EXPECT_EQ(Blocks->Current()->Data().size(), 0) << "no buffer sized from the bad length";
  EXPECT_FALSE(Blocks->MoveNext());

  // A negative data size is not loaded cleanly either.
  const QByteArray Negative("8BIM\x04\x04\0\0\xFF\xFF\xFF\xFE", 12);
  TUserMemoryStream S(Negative.constData(), Negative.size());
  // The size field FF FF FF FE is -2 when read as a signed 32-bit number.
  EXPECT_FALSE(TAdobeBlock(S).LoadedCleanly());
}

TEST(AdobeSegments, PhotoshopFileHeaderAndResources) {
  TDataStream F;
  // Signature, version 1 and six reserved zero bytes. With the five fields written next, the
  // header is 26 bytes long, which is where the palette length starts.
  WriteRawBytes(F, QByteArray("8BPS\0\1\0\0\0\0\0\0", 12));
  WriteWord(F, 3, BigEndian);       // channels
  WriteLongWord(F, 20, BigEndian);  // height
  WriteLongWord(F, 30, BigEndian);  // width
  WriteWord(F, 8, BigEndian);       // depth
  WriteWord(F, cmRGB, BigEndian);   // colour mode
  WriteLongWord(F, 2, BigEndian);   // palette length
  WriteRawBytes(F, "pp");
  // Built apart from the file because the length of the section has to be written ahead of its
  // content.
  TDataStream Resources;
  TAdobeBlock("8BIM", 1028, "", Bytes({0x1C, 2, 5, 0, 1, 'x'})).SaveToStream(Resources);
  WriteLongWord(F, uint32_t(Resources.size()), BigEndian);
  WriteRawBytes(F, Resources.data());
  WriteLongWord(F, 5, BigEndian);  // layers
  WriteRawBytes(F, "layer");
  F.seek(0);

  EXPECT_TRUE(HasPSDHeader(F));
  EXPECT_EQ(F.pos(), 0);
  TPSDInfo Info;
  // The constructor itself reads the header and the section sizes, so Info is filled before the
  // first MoveNext. It is also where a bad header throws, as the cases further down expect.
  TAdobeResBlockParser Parser(&F, Info);
  EXPECT_EQ(Info.Header.Channels, 3);
  EXPECT_EQ(Info.Header.Height, 20u);
  EXPECT_EQ(Info.Header.Width, 30u);
  EXPECT_EQ(Info.Header.Depth, 8);
  EXPECT_EQ(Info.Header.ColorMode, cmRGB);
  EXPECT_EQ(Info.Header.PaletteData, QByteArray("pp"));
  // The 26 header bytes, the 4-byte palette length and the 2 palette bytes put the resource
  // section at 32.
  EXPECT_EQ(Info.ResourceSectionOffset(), 32);
  // Both section sizes include their own 4-byte length field: the single block takes 12 + 6 = 18
  // bytes, so this is 22, and the 5 layer bytes give 9.
  EXPECT_EQ(Info.ResourceSectionSize, Resources.size() + 4);
  EXPECT_EQ(Info.LayersSectionSize, 9);
  ASSERT_TRUE(Parser.MoveNext());
  EXPECT_TRUE(Parser.Current()->HasIPTCData());
  // Parsing must end with the resource section and not run on into the layers that follow it.
  EXPECT_FALSE(Parser.MoveNext());

  struct Case {
    const char* Name;
    QByteArray Data;
  } Bad[] = {
      {"wrong signature", QByteArray("8BPX\0\1\0\0\0\0\0\0", 12) + QByteArray(40, '\0')},
      {"negative palette length", F.data().left(26) + Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& C : Bad) {
    TUserMemoryStream S(C.Data.constData(), C.Data.size());
    TPSDInfo I;
    try {
      TAdobeResBlockParser P(&S, I);
      ADD_FAILURE() << C.Name;
    } catch (const EInvalidPSDHeader& E) {
      EXPECT_STREQ(E.what(), "Photoshop (PSD) file header is not valid") << C.Name;
    }
  }
}

// ---------------------------------------------------------------------------
// Writing and removing segments

TEST(JPEGSegmentWriting, LengthAndDataSources) {
  TDataStream Out;
  WriteJPEGFileHeader(Out);
  WriteJPEGSegment(Out, jmApp1, QByteArray("abc"));
  EXPECT_EQ(Out.data(), SOI + Segment(0xE1, "abc"));

  TDataStream Data(QByteArray("0123456789"));
  // Position 4 makes the two modes differ: size 3 writes "456" and leaves the stream at 7, while
  // size 0 goes back and writes all ten digits.
  Data.seek(4);
  TDataStream Part;
  WriteJPEGSegment(Part, jmComment, Data, 3);
  EXPECT_EQ(Part.data(), Segment(0xFE, "456")) << "sized writes start at the position";
  EXPECT_EQ(Data.pos(), 7);

  TDataStream Whole;
  WriteJPEGSegment(Whole, jmComment, Data, 0);
  EXPECT_EQ(Whole.data(), Segment(0xFE, "0123456789")) << "size 0 takes everything from the start";

  TTracingBuffer Memory;
  Memory.setData(QByteArray(1000, 'm'));
  Memory.open(QIODevice::ReadOnly);
  TDataStream FromMemory;
  WriteJPEGSegment(FromMemory, jmApp1, Memory, 0);
  EXPECT_EQ(FromMemory.size(), 1004);
  EXPECT_EQ(Memory.ReadEnd, 0) << "a memory stream is written from its memory";
  // The position still ends up behind the data, just as if it had been read, so callers need not
  // know which way was taken.
  EXPECT_EQ(Memory.pos(), 1000);

  TDataStream Empty, Bare;
  WriteJPEGSegment(Bare, jmApp0, Empty, 0);
  // With no data the length is 2, for the length field alone.
  EXPECT_EQ(Bare.data(), Bytes({0xFF, 0xE0, 0x00, 0x02}));

  // 65534 data bytes plus the length field make 65536, one more than 16 bits hold. 65533 is the
  // largest size that fits and gives FF FF. The size has to be checked before the marker is
  // written, or the output would keep a broken segment.
  TDataStream Big(QByteArray(65534, 'b')), Refused;
  EXPECT_THROW(WriteJPEGSegment(Refused, jmApp1, Big, 0), EJPEGSegmentTooLarge);
  EXPECT_EQ(Refused.size(), 0) << "nothing half-written";
  TDataStream Largest(QByteArray(65533, 'b')), Accepted;
  WriteJPEGSegment(Accepted, jmApp1, Largest, 0);
  EXPECT_EQ(Accepted.data().left(4), Bytes({0xFF, 0xE1, 0xFF, 0xFF}));
}

TEST(JPEGSegmentWriting, RemoveSegments) {
  const TSyntheticJPEG J = MakeJPEG();
  QByteArray Expected = J.Bytes;
  // The two APP1 segments are adjacent, so a single removal covers both: 18 bytes for EXIF plus
  // the full XMP segment.
  const qint64 App1Bytes = J.App1XMPOffset - J.App1ExifOffset + Segment(0xE1, XMPData).size();
  Expected.remove(J.App1ExifOffset, App1Bytes);

  TBytesGraphic Graphic(J.Bytes);
  // The result names the markers actually removed, not those asked for; APP13 is requested but
  // does not occur.
  EXPECT_EQ(RemoveJPEGSegments(Graphic, TJPEGMarkers{jmApp1, jmApp13}), TJPEGMarkers{jmApp1});
  EXPECT_EQ(Graphic.FData, Expected);
  EXPECT_EQ(Graphic.Loads, 1);

  struct Case {
    const char* Name;
    TJPEGMarkers Markers;
  } NothingRemoved[] = {
      {"empty set", TJPEGMarkers{}},
      {"EOI only", TJPEGMarkers{jmEOI}},
      {"marker not present", TJPEGMarkers{jmApp13}},
  };
  for (const Case& C : NothingRemoved) {
    TBytesGraphic G(J.Bytes);
    // EOI occurs in the file and is still not removed, so asking for it counts as nothing to do.
    EXPECT_TRUE(RemoveJPEGSegments(G, C.Markers).IsEmpty()) << C.Name;
    EXPECT_EQ(G.Loads, 0) << C.Name << ": the graphic is not reloaded";
    EXPECT_EQ(G.FData, J.Bytes) << C.Name;
  }

  // The fill bytes before a removed segment go with it; everything after EOI
  // stays. Left behind, fill followed by a stray byte would read as a marker.
  struct Fill {
    const char* Name;
    // In the last case the FF before the removed segment is the final data byte of the kept APP2.
    // It must stay, so fill has to be found by parsing and not by looking backwards for FF bytes.
    QByteArray Input, Expected;
  } Fills[] = {
      {"fill, then EOI", SOI + Bytes({0xFF, 0xFF}) + Segment(0xE1, "x") + EOI + "tail", SOI + EOI + "tail"},
      {"fill, then a stray byte", SOI + Bytes({0xFF, 0xFF}) + Segment(0xE1, "x") + "\x12" + EOI, SOI + "\x12" + EOI},
      {"kept segment ending in FF", SOI + Segment(0xE2, Bytes({1, 0xFF})) + Segment(0xE1, "x") + EOI,
       SOI + Segment(0xE2, Bytes({1, 0xFF})) + EOI},
  };
  for (const Fill& F : Fills) {
    TUserMemoryStream In(F.Input.constData(), F.Input.size());
    TDataStream Out;
    RemoveJPEGSegments(In, Out, TJPEGMarkers{jmApp1});
    EXPECT_EQ(Out.data(), F.Expected) << F.Name;
  }
}

// Every segment rewrite goes through one routine: a removed segment takes its
// fill bytes, one replaced in place leaves them to its successor, and edits at
// one place keep the order they were given in.
TEST(JPEGSegmentWriting, RewriteSegments) {
  const QByteArray Fill = Bytes({0xFF, 0xFF});
  const QByteArray A = Segment(0xE1, "a"), B = Segment(0xE2, "b"), New = Segment(0xED, "new");
  const QByteArray Input = SOI + A + Fill + B + "\x12" + EOI;
  TUserMemoryStream Spanned(Input.constData(), Input.size());
  const std::vector<TJPEGSegmentSpan> Spans = JPEGSegmentSpans(Spanned);
  // EOI gets no span either, so A and B are the only two.
  ASSERT_EQ(Spans.size(), 2u) << "the stray byte ends the segments";
  EXPECT_EQ(Spans[0].Start, 2);
  EXPECT_EQ(Spans[1].Start, 2 + A.size()) << "the span starts at the fill";
  // End is the position just behind the segment. A and B take 5 bytes each, so the second span
  // runs from 7 to 14, with its own marker at 9 after the fill.
  EXPECT_EQ(Spans[1].End, 2 + A.size() + Fill.size() + B.size());

  struct Case {
    const char* Name;
    std::vector<TJPEGSegmentEdit> Edits;
    QByteArray Expected;
  } Cases[] = {
      {"no edit", {}, Input},
      {"removed with its fill", {TJPEGSegmentEdit::Remove(Spans[1])}, SOI + A + "\x12" + EOI},
      {"replaced with its fill", {TJPEGSegmentEdit::Replace(Spans[1], New)}, SOI + A + New + "\x12" + EOI},
      {"replaced in place",
       {TJPEGSegmentEdit::ReplaceInPlace(*Spans[1].Segment, New)},
       SOI + A + Fill + New + "\x12" + EOI},
      {"inserted", {TJPEGSegmentEdit::Insert(2, New)}, SOI + New + A + Fill + B + "\x12" + EOI},
      {"insert ahead of a removal at the same place, any order given",
       {TJPEGSegmentEdit::Remove(Spans[1]), TJPEGSegmentEdit::Remove(Spans[0]), TJPEGSegmentEdit::Insert(2, New)},
       SOI + New + "\x12" + EOI},
  };
  // The loop variable is not const because the edits are shifted for the second run. That must
  // come after the first run, which needs the original offsets.
  for (Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(RewriteJPEGSegments(Input, C.Edits), C.Expected);
    // From a stream, the copy starts at its position.
    const QByteArray Prefixed = "lead" + Input;
    TUserMemoryStream In(Prefixed.constData(), Prefixed.size());
    In.seek(4);
    // Edits hold positions in the whole stream and not distances from where copying starts, so the
    // 4 bytes of "lead" have to be added to both ends.
    for (TJPEGSegmentEdit& Edit : C.Edits) Edit.Start += 4, Edit.End += 4;
    TDataStream Out;
    RewriteJPEGSegments(In, Out, C.Edits);
    EXPECT_EQ(Out.data(), C.Expected);
  }
}

TEST(JPEGSegmentWriting, ParserOverAGraphicOwnsItsCopy) {
  const TSyntheticJPEG J = MakeJPEG();
  TBytesGraphic Graphic(J.Bytes);
  auto Parser = JPEGHeader(Graphic, TJPEGMarkers{jmApp0});
  ASSERT_TRUE(Parser->MoveNext());
  EXPECT_EQ(Parser->Current()->MarkerNum(), jmApp0);
  EXPECT_EQ(Parser->GetEnumerator(), Parser);
  // Asking for the enumerator returned the parser itself and did not rewind it; otherwise APP0
  // would be found a second time here.
  EXPECT_FALSE(Parser->MoveNext());
}

// ---------------------------------------------------------------------------
// Value records

TEST(ValueRecords, MissingStatesAndText) {
  EXPECT_TRUE(TLongWordTagValue().MissingOrInvalid());
  EXPECT_EQ(TLongWordTagValue().AsString(), QString());
  // Lies above the signed 32-bit maximum, so the text is right only if the value is handled as
  // unsigned.
  const TLongWordTagValue V = 4000000000u;
  EXPECT_FALSE(V.MissingOrInvalid());
  EXPECT_EQ(V.AsString(), QStringLiteral("4000000000"));

  struct Case {
    const char* Text;
    bool Missing;
    // Surrounding spaces are ignored. Text that is no number or does not fit, such as 4294967296
    // (2 to the power 32), yields a missing value whose FValue is 0, so a real zero can be told
    // apart only through MissingOrInvalid().
    uint32_t Value;
  } Cases[] = {{"12", false, 12}, {" 7 ", false, 7}, {"-1", true, 0}, {"4294967296", true, 0}, {"x", true, 0}};
  for (const Case& C : Cases) {
    const auto R = TLongWordTagValue::CreateFromString(QString::fromLatin1(C.Text));
    EXPECT_EQ(R.MissingOrInvalid(), C.Missing) << C.Text;
    EXPECT_EQ(R.FValue, C.Value) << C.Text;
  }
  EXPECT_TRUE(TWordTagValue::CreateFromString("65536").MissingOrInvalid());
  EXPECT_EQ(TLongIntTagValue::CreateFromString("-5").FValue, -5);

  EXPECT_TRUE(TDateTimeTagValue::CreateMissingOrInvalid().MissingOrInvalid());
  // Dates need a marker value far from real ones because 0.0 is itself a valid date, as the last
  // check shows.
  EXPECT_EQ(TDateTimeTagValue::CreateMissingOrInvalid().FValue, -700000.0);
  // Days are counted from 30 December 1899, so 1 January 1900 is day 2 and noon adds one half.
  EXPECT_DOUBLE_EQ(TDateTimeTagValue::CreateFromString("1900:01:01 12:00:00").FValue, 2.5);
  EXPECT_FALSE(TDateTimeTagValue(0.0).MissingOrInvalid());
}

}  // namespace
