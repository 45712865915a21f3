// The EXIF data model: loading from hand-built blocks, maker notes, editing
// rules, change notification, and the typed values.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QImage>

#include <algorithm>
#include <cstring>

#include "metadata/Exif.h"
#include "tests/support/TiffBuilder.h"

namespace {

// The length field is big-endian and counts its own two bytes but not the marker, so five bytes of
// data give 00 07. Two bytes hold at most 65535, which limits data to 65533 bytes.
QByteArray Segment(quint8 marker, const QByteArray& data) {
  QByteArray s;
  s.append(char(0xFF)).append(char(marker));
  const int len = int(data.size()) + 2;
  s.append(char(len >> 8)).append(char(len & 0xFF));
  return s + data;
}

// The explicit size 6 keeps both NULs; a plain C string would end at the first one. Offsets inside
// the TIFF block count from the byte after this prefix.
QByteArray ExifSegment(const QByteArray& tiff) { return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff); }

// The result is SOI, the segments in the order given, then EOI, with no scan in between. An empty
// list gives the four bytes FF D8 FF D9, a JPEG without metadata.
QByteArray Jpeg(std::initializer_list<QByteArray> segments) {
  QByteArray j("\xFF\xD8", 2);
  for (const auto& s : segments) j += s;
  return j + QByteArray("\xFF\xD9", 2);
}

// Loads bytes through the graphic entry point.
bool Load(TCustomExifData& exif, QByteArray bytes) {
  // The buffer works directly on the by-value parameter, which outlives it, so callers can pass
  // temporaries.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return exif.LoadFromGraphic(buffer);
}

// A TIFF block with IFD0 holding make and model and an EXIF sub-directory.
struct Photo {
  TTiffLayout t;
  // Index of the EXIF directory within the layout, for use in Add and Pointer calls; it is not a
  // file offset.
  int exif;
  // The order of the calls matters: make becomes entry 0 and model entry 1 of directory 0, and
  // several tests overwrite the model through dirs[0][1].
  explicit Photo(bool big = false, const QByteArray& make = "Maker") : t(big) {
    t.Ascii(0, ttMake, make);
    t.Ascii(0, ttModel, "Model One");
    exif = t.AddDir();
    t.Pointer(0, ttExifOffset, exif);
  }
};

// A maker-note directory (no header) as bytes in the given byte order, with
// one inline SHORT tag per ID.
QByteArray NoteDirectory(bool big, std::initializer_list<unsigned> ids) {
  TTiffLayout b(big);
  // Each tag holds its own ID as its value, so a test can tell from one read whether the byte
  // order was right: ID 3 read the wrong way round would give 768. A two-byte value sits inside
  // the entry, so no offset is left dangling when the header is cut off below.
  for (unsigned id : ids) b.Add(0, TTiffTagID(id), dtWord, 1, b.U16({id}));
  return b.Build().mid(8);  // without the TIFF header
}

// ---------------------------------------------------------------------------
// Loading

TEST(ExifLoad, OnlyTheFirstExifSegmentLoads) {
  Photo first, second;
  // The new text has the same ten bytes as "Model One" with its NUL, so the entry's count stays
  // right without being touched.
  second.t.dirs[0][1].value = QByteArray("Model Two\0", 10);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(first.t.Build()), ExifSegment(second.t.Build())})));
  EXPECT_EQ(exif.CameraModel(), "Model One");
  EXPECT_EQ(exif.MetadataInSource(), TJPEGMetadataKinds(mkExif));
  // The base is 12, the position of the TIFF header in the stream, which is where offsets inside
  // the block count from.
  EXPECT_EQ(exif.OffsetBase(), 2 + 4 + 6);  // SOI, segment header, "Exif" 00 00
  EXPECT_FALSE(exif.Modified());
}

TEST(ExifLoad, XMPOnlyGivesEmptyDataWithXMPInSource) {
  const QByteArray packet = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({Segment(0xE0, QByteArray("JFIF\0", 5)), Segment(0xE1, XMPSegmentHeader + packet)})));
  EXPECT_TRUE(exif.Empty());
  EXPECT_EQ(exif.MetadataInSource(), TJPEGMetadataKinds(mkXMP));
  // Position 11 is the FF of the XMP segment itself: SOI, then the JFIF segment's four header
  // bytes and five data bytes.
  EXPECT_EQ(exif.XMPSegmentPosition(), 2 + 4 + 5);
  // The size covers the namespace header and the packet, but not the marker and length bytes.
  EXPECT_EQ(exif.XMPPacketSizeInSource(), XMPSegmentHeader.size() + packet.size());
}

TEST(ExifLoad, NoIFD1MeansNoThumbnail) {
  Photo p;
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  // Photo links no directory after IFD0, so the thumbnail section has nothing to load from.
  EXPECT_EQ(exif.Sections(esThumbnail).Count(), 0);
  EXPECT_FALSE(exif.HasThumbnail());
  // IFD0 still holds make and model, so a missing thumbnail does not make the data empty.
  EXPECT_FALSE(exif.Empty());
}

TEST(ExifLoad, ThumbnailLoadsOnlyWhenItsOffsetPointsAtSOI) {
  for (bool valid : {true, false}) {
    SCOPED_TRACE(valid);
    Photo p;
    const int ifd1 = p.t.AddDir();
    p.t.nextOfFirst = ifd1;
    // Both trailers are four bytes long, so the two rounds differ in the first two bytes of the
    // picture and in nothing else.
    p.t.trailer = valid ? QByteArray("\xFF\xD8\xFF\xD9", 4) : QByteArray("\x00\x00\xFF\xD9", 4);
    p.t.Add(ifd1, ttCompression, dtWord, 1, p.t.U16({6}));
    // The zero is a placeholder of the final size. The real offset depends on how much the
    // directories take up, so it can be filled in only after the last entry is added.
    p.t.Add(ifd1, ttJPEGInterchangeFormat, dtLongWord, 1, p.t.U32({0}));
    p.t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, p.t.U32({4}));
    // Entry 1 of this directory is the offset tag added second above. Swapping one LONG for
    // another leaves the layout, and so the trailer's position, unchanged.
    p.t.dirs[size_t(ifd1)][1].value = p.t.U32({p.t.TrailerOffset()});
    TExifData exif;
    ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
    // The three tags load in both rounds; a bad offset costs the picture, not the directory that
    // describes it.
    EXPECT_EQ(exif.Sections(esThumbnail).Count(), 3);
    EXPECT_EQ(exif.HasThumbnail(), valid);
    if (valid) {
      EXPECT_EQ(exif.Thumbnail().Data(), QByteArray("\xFF\xD8\xFF\xD9", 4));
    }
  }
}

TEST(ExifLoad, BigEndianBlockAndSubDirectories) {
  Photo p(true);
  const int gps = p.t.AddDir(), interop = p.t.AddDir();
  p.t.Pointer(0, ttGPSOffset, gps);
  p.t.Add(gps, 1, dtAscii, 2, QByteArray("N\0", 2));
  // Seconds are stored as 1234/100, that is 12.34, to show that the text keeps the fraction as
  // stored while whole numbers lose their denominator of 1.
  p.t.Add(gps, 2, dtLongWordFraction, 3, p.t.Rat({{51, 1}, {30, 1}, {1234, 100}}));
  p.t.Add(p.exif, ttFNumber, dtLongWordFraction, 1, p.t.Rat({{28, 10}}));
  p.t.Pointer(p.exif, ttInteropOffset, interop);
  p.t.Ascii(interop, 1, "R98");
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.Endianness(), BigEndian);
  // The fraction is not reduced to 14/5; numerator and denominator come back as they were written.
  EXPECT_EQ(exif.FNumber().AsString(), "28/10");
  EXPECT_EQ(exif.GPSLatitude().AsString(), "51,30,1234/100N");
  EXPECT_EQ(exif.Sections(esInterop).GetStringValue(1), "R98");
  // The index of a sub-directory section is the ID of the tag that points to it.
  EXPECT_EQ(exif.Sections(esGPS).Index(), ttGPSOffset);
  // The interoperability pointer sits in the EXIF directory, not in IFD0, so its parent is the
  // details section.
  EXPECT_EQ(exif.Sections(esInterop).Parent(), &exif.Sections(esDetails));

  // The next photo, without EXIF, starts in the default order, not the last one's.
  Load(exif, Jpeg({}));
  EXPECT_TRUE(exif.Empty());
  EXPECT_EQ(exif.Endianness(), SmallEndian);
}

TEST(ExifLoad, UnreadableTiffBlockRaisesAndLeavesNoUpdatePending) {
  TExifData exif;
  // Passes the EXIF carrier test but has no first-directory offset.
  const QByteArray bytes = Jpeg({Segment(0xE1, QByteArray("Exif\0\0II\x2A\0", 10))});
  // The block has just the byte-order mark and the 2A 00 after it, four bytes in all, so reading
  // the first offset runs off the end.
  EXPECT_THROW(Load(exif, bytes), EInvalidTiffData);
  // A load that throws must still close the update it opened. One left open would hold back later
  // change notifications, as NotificationsAndUpdates shows for BeginUpdate.
  EXPECT_FALSE(exif.Updating());
  EXPECT_FALSE(exif.Modified());
  EXPECT_TRUE(exif.Empty());
}

TEST(ExifLoad, LoadFromJPEGRejectsOtherStreamsAndKeepsData) {
  Photo p;
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  QByteArray tiff = p.t.Build();
  QBuffer buffer(&tiff);
  buffer.open(QIODevice::ReadOnly);
  // The header is checked before old data is dropped, so the model loaded earlier is still there
  // afterwards. A bare TIFF block is refused here although the graphic entry point accepts one.
  EXPECT_THROW(exif.LoadFromJPEG(buffer), EInvalidJPEGHeader);
  EXPECT_EQ(exif.CameraModel(), "Model One");
  // Neither JPEG, PSD nor TIFF: nothing loads, answer False.
  TExifData other;
  EXPECT_FALSE(Load(other, "not a picture at all"));
  EXPECT_TRUE(other.Empty());
}

TEST(ExifLoad, MissingFileNamesItself) {
  TExifData exif;
  // A try block is used because the message has to be checked as well as the type. FAIL leaves the
  // test if nothing is thrown.
  try {
    exif.LoadFromGraphic(QStringLiteral("/nonexistent/photo.jpg"));
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/photo.jpg"), std::string::npos);
  }
}

TEST(ExifLoad, TiffFileKeepsOnlyTheSharedMainImageTags) {
  Photo p;
  p.t.Add(0, ttImageWidth, dtWord, 1, p.t.U16({640}));
  // Four bytes of UTF-16LE: "H" and a two-byte terminator.
  p.t.Add(0, ttWindowsTitle, dtByte, 4, QByteArray("H\0\0\0", 4));
  // The words 72 and 0 are the same text "H" as the title above, but typed as words. The type
  // alone decides that this tag is dropped and the title kept.
  p.t.Add(0, ttWindowsComments, dtWord, 2, p.t.U16({72, 0}));  // only as bytes
  TExifData exif;
  ASSERT_TRUE(Load(exif, p.t.Build()));
  const TExifSection& general = exif.Sections(esGeneral);
  EXPECT_TRUE(general.Find(ttMake));
  EXPECT_TRUE(general.Find(ttExifOffset));
  EXPECT_TRUE(general.Find(ttWindowsTitle));
  EXPECT_FALSE(general.Find(ttImageWidth));
  EXPECT_FALSE(general.Find(ttWindowsComments));
  EXPECT_EQ(exif.MetadataInSource(), TJPEGMetadataKinds(mkExif));
  // The same block as a plain TIFF stream keeps everything.
  QByteArray block = p.t.Build();
  QBuffer buffer(&block);
  buffer.open(QIODevice::ReadOnly);
  // LoadFromStream applies no filter for main-image tags, so the width that was dropped above is
  // now present.
  exif.LoadFromStream(buffer);
  EXPECT_TRUE(exif.Sections(esGeneral).Find(ttImageWidth));
}

TEST(ExifLoad, PhotoshopFileWithExifResource) {
  Photo p;
  const QByteArray tiff = p.t.Build();
  QByteArray block("8BIM\x04\x22\0\0", 8);  // type 1058, empty name + pad
  // The length field holds the size of the TIFF data without the pad byte that may follow.
  const uint32_t n = uint32_t(tiff.size());
  block.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
  block += tiff;
  // Resource data is padded to an even length. The pad belongs to the resource section, so its
  // total, taken below, must be computed after this line.
  if (block.size() % 2) block.append('\0');
  // These 12 bytes are the signature, version 1 and six reserved zeros; with the 14 below they
  // make the fixed 26-byte header.
  QByteArray psd("8BPS\0\x01\0\0\0\0\0\0", 12);
  psd += QByteArray("\0\x03\0\0\0\x01\0\0\0\x01\0\x08\0\x03", 14);  // channels, size, depth, mode
  psd += QByteArray(4, '\0');                                       // no palette
  const uint32_t r = uint32_t(block.size());
  psd.append(char(r >> 24)).append(char(r >> 16)).append(char(r >> 8)).append(char(r));
  // The last four zeros are the length of an empty layer and mask section.
  psd += block + QByteArray(4, '\0');
  TExifData exif;
  ASSERT_TRUE(Load(exif, psd));
  EXPECT_EQ(exif.CameraModel(), "Model One");
  EXPECT_EQ(exif.MetadataInSource(), TJPEGMetadataKinds(mkExif));
}

TEST(ExifLoad, EmbeddedIPTCIsHandedOverAsStoredBytes) {
  // Writers often type tag 33723 LONG; its bytes are still a byte stream.
  for (bool big : {false, true})
    for (uint16_t type : {uint16_t(dtUndefined), uint16_t(dtLongWord)}) {
      SCOPED_TRACE(testing::Message() << big << " " << type);
      Photo p(big);
      // One IPTC dataset: marker 1C, record 2, dataset 5, big-endian length 3, then the text. The
      // literal is split because "\x03abc" would be read as one long hex escape, a, b and c being
      // hex digits.
      const QByteArray iim(
          "\x1C\x02\x05\0\x03"
          "abc",
          8);
      // The count follows the type: eight bytes are two LONGs or eight UNDEFINED elements.
      // Swapping each LONG in a big-endian block would scramble the dataset, so all four
      // combinations must give the same name.
      p.t.Add(0, ttIPTC, type, type == dtLongWord ? 2 : 8, iim);
      TExifData exif;
      ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
      EXPECT_EQ(exif.EmbeddedIPTC().ObjectName(), "abc");
    }
}

// ---------------------------------------------------------------------------
// Maker notes

TEST(ExifMakerNote, CanonNoteIsLittleEndianInsideBigEndianBlock) {
  Photo p(true, "Canon");
  const QByteArray note = NoteDirectory(false, {1, 2, 3, 4});
  // The count equals the byte size because an UNDEFINED element is one byte wide.
  p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(note.size()), note);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.MakerNoteType(), TCanonMakerNote::Class());
  EXPECT_TRUE(exif.HasMakerNote());
  ASSERT_EQ(exif.Sections(esMakerNote).Count(), 4);
  EXPECT_EQ(exif.MakerNote().Endianness(), SmallEndian);
  // A value read in the block's order instead of the note's would come out as 768.
  EXPECT_EQ(exif.Sections(esMakerNote).GetWordValue(3, 0, 0), 3);
  EXPECT_TRUE(exif.Sections(esMakerNote).LoadErrors().IsEmpty());
  // The section was parsed when the test asked for it; that must not count as an edit.
  EXPECT_FALSE(exif.Modified());
}

TEST(ExifMakerNote, ByteOrderRetryReadsTheOtherOrder) {
  Photo p(true, "Anyone");  // headerless: first tried big-endian like the block
  // Read as big-endian, the entry count 03 00 becomes 768, far more 12-byte entries than three.
  // That makes the first attempt fail and leads to the retry in the other order.
  const QByteArray note = NoteDirectory(false, {7, 8, 9});
  p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(note.size()), note);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.MakerNoteType(), THeaderlessMakerNote::Class());
  ASSERT_EQ(exif.Sections(esMakerNote).Count(), 3);
  EXPECT_EQ(exif.MakerNote().Endianness(), SmallEndian);
  EXPECT_EQ(exif.Sections(esMakerNote).GetWordValue(8, 0, 0), 8);
}

TEST(ExifMakerNote, HeaderedFamiliesAndTheirLayouts) {
  struct Case {
    const char* name;
    // Bytes put before the note's directory; empty for a family that is told by its make alone.
    QByteArray header;
    TExifMakerNoteClass cls;
    // The byte order the note is written in, and the order the parser must report for it.
    bool noteBig;
    QByteArray make, model;
  };
  // The two Sony rows share a header and a make, so the model decides their byte order. The last
  // row has no header and depends on the make.
  const Case cases[] = {
      {"Panasonic", QByteArray("Panasonic\0\0\0", 12), TPanasonicMakerNote::Class(), false, "Panasonic", "X"},
      {"Pentax", QByteArray("AOC\0", 4), TPentaxMakerNote::Class(), true, "PENTAX", "X"},
      {"Nikon1", QByteArray("Nikon\0\x01\0", 8), TNikonType1MakerNote::Class(), true, "NIKON", "X"},
      {"SonyA100", QByteArray("SONY DSC \0\0\0", 12), TSonyMakerNote::Class(), true, "SONY", "DSLR-A100"},
      {"Sony", QByteArray("SONY DSC \0\0\0", 12), TSonyMakerNote::Class(), false, "SONY", "DSC-X"},
      {"Nikon2", QByteArray(), TNikonType2MakerNote::Class(), true, "NIKON CORPORATION", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is big-endian in each round, so the rows with a little-endian note show that its
    // order is not simply taken over from the block.
    Photo p(true, c.make);
    p.t.dirs[0][1].value = c.model + '\0';
    // The replacement text has another length than "Model One", so the count must change with the
    // value; "X" and its NUL make 2.
    p.t.dirs[0][1].count = uint32_t(c.model.size() + 1);
    const QByteArray note = c.header + NoteDirectory(c.noteBig, {1, 2, 3});
    p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(note.size()), note);
    TExifData exif;
    ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
    EXPECT_EQ(exif.MakerNoteType(), c.cls);
    EXPECT_EQ(exif.Sections(esMakerNote).Count(), 3);
    EXPECT_EQ(exif.MakerNote().Endianness(), c.noteBig ? BigEndian : SmallEndian);
  }
}

TEST(ExifMakerNote, NikonType3OffsetsCountFromItsOwnHeader) {
  // "Nikon" 00 02 10 00 00, then a TIFF header; value offsets are relative to it.
  TTiffLayout inner(true);
  // The text takes 16 bytes with its NUL, so the entry holds an offset, and that offset is what
  // this test is about.
  inner.Ascii(0, 2, "Long value text");  // > 4 bytes, stored after the directory
  const QByteArray note = QByteArray("Nikon\0\x02\x10\0\0", 10) + inner.Build();
  // The outer block is little-endian and the inner one big-endian, so the text below comes out
  // right only if both the byte order and the offset base are taken from the inner header.
  Photo p(false, "NIKON");
  p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(note.size()), note);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.MakerNoteType(), TNikonType3MakerNote::Class());
  EXPECT_EQ(exif.MakerNote().DataOffsetsType(), doFromIFDStart);
  EXPECT_EQ(exif.Sections(esMakerNote).GetStringValue(2), "Long value text");

  // Assign copies the parsed maker-note tags into the target.
  TExifData copy;
  copy.Assign(&exif);
  EXPECT_EQ(copy.Sections(esMakerNote).GetStringValue(2), "Long value text");
  // A copied tag has no position in a source stream of its own target, so its original offset is
  // 0.
  EXPECT_EQ(copy.Sections(esDetails).Find(ttMakerNote)->OriginalDataOffset(), 0);
  EXPECT_EQ(copy.CameraMake(), "NIKON");
}

TEST(ExifMakerNote, ThreeZeroBytesBecomeUnrecognized) {
  Photo p(false, "Anyone");
  p.t.Add(p.exif, ttMakerNote, dtUndefined, 3, QByteArray(3, '\0'));
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  // The type is asked for before and after parsing, and the order counts. Here it still names the
  // class picked for the tag; reading the section below parses the note, finds no tags and turns
  // the type into the unrecognized one.
  EXPECT_EQ(exif.MakerNoteType(), THeaderlessMakerNote::Class());
  EXPECT_FALSE(exif.HasMakerNote());  // fewer than 5 bytes
  EXPECT_EQ(exif.Sections(esMakerNote).Count(), 0);
  EXPECT_EQ(exif.MakerNoteType(), TUnrecognizedMakerNote::Class());
  EXPECT_EQ(exif.MakerNote().Class(), TUnrecognizedMakerNote::Class());
}

TEST(ExifMakerNote, NoteOfTheWrongTypeStaysUnrecognized) {
  Photo p(false, "Canon");
  const QByteArray note = NoteDirectory(false, {1, 2});
  // The bytes are a sound Canon directory and the make fits; the BYTE type in place of UNDEFINED
  // is the one reason for refusal.
  p.t.Add(p.exif, ttMakerNote, dtByte, uint32_t(note.size()), note);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.MakerNoteType(), TUnrecognizedMakerNote::Class());
  EXPECT_NO_THROW(exif.MakerNote());
  EXPECT_EQ(exif.Sections(esMakerNote).Count(), 0);
}

TEST(ExifMakerNote, GarbageNoteIsEmptyWithBadOffset) {
  Photo p(false, "Anyone");
  // EE EE gives an entry count of 61166 in either byte order, so the retry cannot rescue this
  // note.
  const QByteArray junk(40, '\xEE');
  p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(junk.size()), junk);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_NO_THROW(exif.Sections(esMakerNote));
  EXPECT_EQ(exif.Sections(esMakerNote).Count(), 0);
}

TEST(ExifMakerNote, NoMakerNoteTagParsesNothing) {
  Photo p;
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_EQ(exif.Sections(esMakerNote).Count(), 0);
  EXPECT_EQ(exif.MakerNoteType(), TUnrecognizedMakerNote::Class());
}

TEST(ExifMakerNote, ChangingTheNoteTagForgetsTheParsedNote) {
  Photo p(false, "Canon");
  const QByteArray note = NoteDirectory(false, {1, 2});
  p.t.Add(p.exif, ttMakerNote, dtUndefined, uint32_t(note.size()), note);
  TExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  // Reading the section here makes sure that parsed tags exist, so the zero at the end shows they
  // were dropped and not merely never loaded.
  ASSERT_EQ(exif.Sections(esMakerNote).Count(), 2);
  exif.Sections(esDetails).Find(ttMakerNote)->UpdateData(QByteArray(8, '\0'));
  EXPECT_EQ(exif.MakerNoteType(), TUnrecognizedMakerNote::Class());
  EXPECT_EQ(exif.Sections(esMakerNote).Count(), 0);
}

TEST(ExifMakerNote, RegistrationOrder) {
  const std::vector<TExifMakerNoteClass> initial = {TNikonType2MakerNote::Class(), TCanonMakerNote::Class(),
                                                    TPentaxMakerNote::Class(),     TSonyMakerNote::Class(),
                                                    TNikonType1MakerNote::Class(), TNikonType3MakerNote::Class(),
                                                    TPanasonicMakerNote::Class()};
  ASSERT_EQ(RegisteredMakerNoteTypes(), initial);
  // Registering a class that is already listed moves it instead of adding it twice: mtTestForLast
  // puts it at the front, and the size stays the same.
  RegisterMakerNoteType(TPanasonicMakerNote::Class(), mtTestForLast);
  EXPECT_EQ(RegisteredMakerNoteTypes().front(), TPanasonicMakerNote::Class());
  EXPECT_EQ(RegisteredMakerNoteTypes().size(), initial.size());
  UnregisterMakerNoteType(TPanasonicMakerNote::Class());
  EXPECT_EQ(RegisteredMakerNoteTypes().size(), initial.size() - 1);
  // Without a position the class goes to the back, its original place. The list is shared by the
  // whole test program, so this also restores it for tests that run later.
  RegisterMakerNoteType(TPanasonicMakerNote::Class());
  EXPECT_EQ(RegisteredMakerNoteTypes(), initial);
}

// ---------------------------------------------------------------------------
// Editing rules

TEST(ExifEdit, RenamingToAnExistingIDRaisesAndChangesNothing) {
  TExifData exif;
  TExifSection& s = exif.Sections(esGeneral);
  s.SetStringValue(ttMake, "A");
  s.SetStringValue(ttModel, "B");
  // The check for a taken ID comes before any change, so both tags keep their ID and text.
  EXPECT_THROW(s.Find(ttMake)->SetID(ttModel), ETagAlreadyExists);
  EXPECT_EQ(s.GetStringValue(ttMake), "A");
  EXPECT_EQ(s.GetStringValue(ttModel), "B");
  // A free ID moves the tag to its sorted place.
  s.Find(ttModel)->SetID(ttImageDescription);
  ASSERT_EQ(s.Count(), 2);
  // The new ID, 270, is below that of ttMake, 271, so the renamed tag moves from second to first
  // place.
  EXPECT_EQ(s[0]->ID(), ttImageDescription);
  EXPECT_EQ(s[1]->ID(), ttMake);
}

TEST(ExifEdit, PlainSectionsRewriteInPlaceOnly) {
  Photo p;
  p.t.Ascii(0, ttSoftware, "Vers1");  // 6 bytes
  // The base class is used on purpose: its sections are not extendable, while those of TExifData
  // are.
  TCustomExifData exif;
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  TExifSection& s = exif.Sections(esGeneral);
  EXPECT_FALSE(s.IsExtendable());
  // The text needs 20 bytes with its NUL where 6 were loaded. The edit is refused as a whole, with
  // no shortened text left behind.
  EXPECT_THROW(s.SetStringValue(ttSoftware, "Nineteen characters"), EIllegalEditOfExifData);
  EXPECT_EQ(s.GetStringValue(ttSoftware), "Vers1");
  EXPECT_NO_THROW(s.SetStringValue(ttSoftware, "abc"));  // 4 bytes: fits in the entry
  EXPECT_EQ(s.GetStringValue(ttSoftware), "abc");
  // The limit is the size at loading, not the current one: after shrinking to 4 bytes the tag may
  // grow back to 6.
  EXPECT_NO_THROW(s.SetStringValue(ttSoftware, "Vers2"));  // back to the loaded size
  EXPECT_THROW(s.SetStringValue(ttArtist, "New"), EIllegalEditOfExifData);
  // A new ID counts as adding a tag, so renaming is refused just as the insertion above is.
  EXPECT_THROW(s.Find(ttSoftware)->SetID(ttArtist), EIllegalEditOfExifData);
}

TEST(ExifEdit, AddingInsertsInIDOrderAndRejectsDuplicates) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esDetails);
  s.Add(300, dtWord, 1);
  s.Add(100, dtWord, 1);
  s.Add(200, dtWord, 1);
  // The differing type does not help; the ID alone makes a duplicate.
  EXPECT_THROW(s.Add(200, dtByte, 1), ETagAlreadyExists);
  std::vector<TTiffTagID> ids;
  for (const auto& t : s) ids.push_back(t->ID());
  EXPECT_EQ(ids, (std::vector<TTiffTagID>{100, 200, 300}));
}

TEST(ExifEdit, RetypingKeepsIntegerElements) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esGeneral);
  s.SetWordValue(500, 0, 0x1234);
  // Writing one past the last element extends the tag, here from one element to two.
  s.SetWordValue(500, 1, 7);
  TExifTag* tag = s.Find(500);
  tag->SetDataType(dtLongWord);
  EXPECT_EQ(tag->ReadLongWord(0, 0), 0x1234u);
  EXPECT_EQ(tag->ReadLongWord(1, 0), 7u);
  // Narrowing cuts each element on its own: 0x1234 becomes 0x34, and the count stays two.
  tag->SetDataType(dtByte);  // low-order bytes kept
  EXPECT_EQ(tag->ReadWord(0, 0), 0x34);
  tag->SetElementCount(3);
  // The third element was added by raising the count and reads as zero. The default of 99 would
  // show up if it did not exist.
  EXPECT_EQ(tag->ReadWord(2, 99), 0);
  // A non-integer retype keeps the bytes as they were.
  s.AddOrUpdate(501, dtUndefined, 4, "\x01\x02\x03\x04");
  // Four one-byte elements become one LONG with the first byte lowest, so 01 02 03 04 reads as
  // 0x04030201.
  s.Find(501)->SetDataType(dtLongWord);
  EXPECT_EQ(s.Find(501)->ReadLongWord(0, 0), 0x04030201u);
}

TEST(ExifEdit, PaddingTags) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esDetails);
  TExifTag* tag = s.Add(1000, dtByte, 1);
  // One call changes the ID, type, count and contents of the same tag object, which is why the
  // pointer still matches the tag found under the padding ID below. The size of 10 includes the
  // two signature bytes.
  tag->SetAsPadding(10);
  ASSERT_EQ(s.Find(ttPadding), tag);
  EXPECT_TRUE(tag->IsPadding());
  EXPECT_EQ(tag->DataType(), dtUndefined);
  EXPECT_EQ(tag->ElementCount(), 10);
  EXPECT_EQ(quint8(tag->Bytes()[0]), 0x1C);
  EXPECT_EQ(quint8(tag->Bytes()[1]), 0xEA);
  EXPECT_EQ(tag->Bytes().mid(2), QByteArray(8, '\0'));
  EXPECT_TRUE(s.RemovePaddingTag());
  // The answer tells whether there was a padding tag to remove, so a second call gives False.
  EXPECT_FALSE(s.RemovePaddingTag());
  // ID 59932 with other contents is no padding.
  s.AddOrUpdate(ttPadding, dtUndefined, 4, "\0\0\0\0");
  EXPECT_FALSE(s.Find(ttPadding)->IsPadding());
}

TEST(ExifEdit, SectionSetters) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esGeneral);
  // ASCII is enforced by default, and the check runs before the tag is made, so no empty tag is
  // left over.
  EXPECT_THROW(s.SetStringValue(ttArtist, QString::fromUtf8("Jos\u00e9")), ENotOnlyASCIIError);
  EXPECT_FALSE(s.Find(ttArtist));
  exif.SetEnforceASCII(false);
  s.SetStringValue(ttArtist, QString::fromUtf8("Jos\u00e9 \u20ac"));
  // Ten bytes: three letters, two for the accented e, a blank, three for the euro sign and the
  // NUL.
  EXPECT_EQ(s.Find(ttArtist)->Bytes(), QByteArray("Jos\xC3\xA9 \xE2\x82\xAC\0", 10));  // UTF-8
  EXPECT_EQ(exif.Author(), QString::fromUtf8("Jos\u00e9 \u20ac"));
  // Setting an empty text removes the tag instead of storing a lone NUL.
  s.SetStringValue(ttArtist, "");
  EXPECT_FALSE(s.Find(ttArtist));

  s.SetWindowsStringValue(ttWindowsTitle, "Hi");
  EXPECT_EQ(s.Find(ttWindowsTitle)->Bytes(), QByteArray("H\0i\0\0\0", 6));
  EXPECT_EQ(s.Find(ttWindowsTitle)->AsString(), "Hi");

  // Fractions: 0/0 drops the last element, is ignored beyond the end, stored inside.
  s.SetFractionValue(600, 2, TTiffLongWordFraction::Create(3, 1));
  EXPECT_EQ(s.Find(600)->ElementCount(), 3);
  s.SetFractionValue(600, 5, {});
  EXPECT_EQ(s.Find(600)->ElementCount(), 3);
  s.SetFractionValue(600, 0, {});
  EXPECT_EQ(s.Find(600)->AsString(), ",,3");
  // Just the last element goes. The 0/0 at index 1, now last, stays, so the count is 2 and not 0.
  s.SetFractionValue(600, 2, {});
  EXPECT_EQ(s.Find(600)->ElementCount(), 2);
  s.SetFractionValue(601, 0, TTiffLongWordFraction::Create(1, 2));
  // Dropping the last element of a one-element tag removes the tag itself.
  s.SetFractionValue(601, 0, {});
  EXPECT_FALSE(s.Find(601));
}

// Text tags are written as UTF-8; older photos hold Windows-1252, which reads
// as before wherever its bytes are not valid UTF-8.
TEST(ExifEdit, AsciiTagTextIsUtf8OrTheCodePage) {
  const struct {
    QByteArray stored;
    QString text;
  } cases[] = {
      {"Party", "Party"},
      {"Caf\xC3\xA9 in Z\xC3\xBCrich", QString::fromUtf8("Caf\u00e9 in Z\u00fcrich")},
      {"\xE6\x9D\xB1\xE4\xBA\xAC (stamped)", QString::fromUtf8("\u6771\u4eac (stamped)")},
      {"Caf\xE9 in Z\xFCrich", QString::fromUtf8("Caf\u00e9 in Z\u00fcrich")},  // Windows-1252
      {"\x80 5", QString::fromUtf8("\u20ac 5")},
  };
  for (const auto& c : cases) {
    TExifData exif;
    TExtendableExifSection& s = exif.Sections(esGeneral);
    QByteArray bytes = c.stored;
    bytes.append('\0');
    s.AddOrUpdate(ttImageDescription, dtAscii, int(bytes.size()), bytes.constData());
    EXPECT_EQ(exif.ImageDescription(), c.text) << c.stored.toStdString();
    EXPECT_EQ(s.Find(ttImageDescription)->AsString(), c.text) << c.stored.toStdString();
    // Written back through the setter, the text reads the same.
    exif.SetEnforceASCII(false);
    exif.SetImageDescription(c.text + "!");
    EXPECT_EQ(exif.ImageDescription(), c.text + "!");
    // Writing converts the whole text: an accented e loaded as the single byte E9 is now stored as
    // C3 A9.
    EXPECT_EQ(s.Find(ttImageDescription)->Bytes(), (c.text + "!").toUtf8() + QByteArray(1, '\0'));
  }
}

TEST(ExifEdit, TextFormsAndBack) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esDetails);
  struct Case {
    TTiffDataType type;
    int count;
    QByteArray bytes;
    const char* text;
  };
  const qint32 minusTwo = -2;
  // Each row must survive bytes to text and text to bytes. Fractions with denominator 1 are
  // written as plain numbers, so 72/1 appears as "72" and must be read back with its denominator
  // of 1.
  const Case cases[] = {
      {dtUndefined, 3, QByteArray("\x01\xAB\xFF", 3), "01ABFF"},
      {dtWord, 2, QByteArray("\x64\0\xC8\0", 4), "100,200"},
      {dtLongInt, 1, QByteArray(reinterpret_cast<const char*>(&minusTwo), 4), "-2"},
      {dtShortInt, 1, QByteArray("\xFF", 1), "-1"},
      {dtByte, 1, QByteArray("\xFF", 1), "255"},
      {dtLongWordFraction, 2, QByteArray("\x01\0\0\0\xFA\0\0\0\x48\0\0\0\x01\0\0\0", 16), "1/250,72"},
      {dtAscii, 4, QByteArray("abc\0", 4), "abc"},
      {dtWord, 0, QByteArray(), ""},
  };
  TTiffTagID id = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The ID is raised before use, so the rows get 701, 702 and so on. The last check of this test
    // relies on 702 being the "100,200" row; new rows belong after it.
    TExifTag* tag = s.AddOrUpdate(++id, c.type, c.count, c.bytes.constData());
    EXPECT_EQ(tag->AsString(), c.text);
    // Emptying the tag first makes sure that the bytes compared below were built from the text and
    // are not left over from AddOrUpdate.
    tag->SetAsString("");
    tag->SetAsString(c.text);
    EXPECT_EQ(tag->ElementCount(), c.count);
    EXPECT_EQ(tag->Bytes(), c.bytes);
  }
  TExifTag* hex = s.AddOrUpdate(800, dtUndefined, 1, "\0");
  // Lowercase digits are accepted, and the count grows from one byte to the two that the text
  // holds.
  hex->SetAsString("abcd");
  EXPECT_EQ(hex->Bytes(), QByteArray("\xAB\xCD", 2));
  EXPECT_THROW(s.Find(702)->SetAsString("12,x"), EMirnExifException);
}

// ---------------------------------------------------------------------------
// Change notification, Clear, Assign

TEST(ExifChange, NotificationsAndUpdates) {
  TExifData exif;
  int changes = 0;
  exif.SetOnChange([&](TCustomExifData&) { ++changes; });
  exif.Sections(esGeneral).SetStringValue(ttMake, "A");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(exif.Modified());
  EXPECT_TRUE(exif.Sections(esGeneral).Modified());
  exif.Sections(esGeneral).SetStringValue(ttMake, "A");  // same bytes: no change
  EXPECT_EQ(changes, 1);
  // Both edits below are held back until EndUpdate, which then reports them as a single change.
  exif.BeginUpdate();
  exif.Sections(esGeneral).SetStringValue(ttModel, "B");
  exif.Sections(esGeneral).SetWordValue(ttOrientation, 0, 6);
  EXPECT_EQ(changes, 1);
  exif.EndUpdate();
  EXPECT_EQ(changes, 2);
  exif.SetModified(false);
  EXPECT_FALSE(exif.Modified());
  // Resetting the flag is not itself a change, so no notification goes out.
  EXPECT_EQ(changes, 2);
  exif.SetEndianness(BigEndian);
  // The byte order is part of the data's state, so switching it notifies once, while setting the
  // same order again is silent.
  EXPECT_EQ(changes, 3);
  exif.SetEndianness(BigEndian);
  EXPECT_EQ(changes, 3);
  // A user-defined section has no say in its owner's state.
  TExifSection loose(&exif, esUserDefined);
  EXPECT_EQ(changes, 3);
}

TEST(ExifChange, LoadingEndsUnmodified) {
  Photo p;
  TExifData exif;
  // The edit sets the modified flag before loading, so the checks below show that loading clears
  // both the flag and the old tag.
  exif.Sections(esGeneral).SetStringValue(ttArtist, "Left over");
  ASSERT_TRUE(Load(exif, Jpeg({ExifSegment(p.t.Build())})));
  EXPECT_FALSE(exif.Modified());
  EXPECT_FALSE(exif.Sections(esGeneral).Find(ttArtist));  // nothing of an earlier photo survives
  EXPECT_FALSE(exif.Sections(esGeneral).Modified());
}

TEST(ExifChange, ClearEmptyAndAssign) {
  Photo p;
  TExifData source;
  ASSERT_TRUE(Load(source, Jpeg({ExifSegment(p.t.Build())})));
  TExifData target;
  int changes = 0;
  target.SetOnChange([&](TCustomExifData&) { ++changes; });
  target.Assign(&source);
  EXPECT_EQ(changes, 1);  // one change for the whole copy
  EXPECT_EQ(target.CameraModel(), "Model One");
  EXPECT_EQ(target.Endianness(), SmallEndian);
  EXPECT_EQ(target.Sections(esGeneral).Find(ttModel)->OriginalDataOffset(), 0);
  EXPECT_FALSE(target.Empty());
  // Assigning null clears the target instead of leaving it as it was.
  target.Assign(nullptr);
  EXPECT_TRUE(target.Empty());

  TExifThumbnail thumb;
  thumb.SetData(QByteArray("\xFF\xD8\xFF\xD9", 4));
  target.SetThumbnail(&thumb);
  EXPECT_TRUE(target.HasThumbnail());
  EXPECT_FALSE(target.Empty());  // a thumbnail alone is content
  target.SetThumbnail(nullptr);
  EXPECT_FALSE(target.HasThumbnail());
  EXPECT_TRUE(target.Empty());
  source.Clear();
  EXPECT_TRUE(source.Empty());
  EXPECT_EQ(source.MakerNoteType(), TUnrecognizedMakerNote::Class());
}

TEST(ExifChange, ThumbnailChangeUpdatesItsSizeTags) {
  TExifData exif;
  // The width tag is made before the callback is set, so it is not counted. It starts out wrong so
  // that the test can see it being overwritten.
  exif.Sections(esThumbnail).SetWordValue(ttImageWidth, 0, 1);
  int changes = 0;
  exif.SetOnChange([&](TCustomExifData&) { ++changes; });
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  exif.Thumbnail().Assign(picture);
  // The picture, the width and the height all change, yet the caller hears of it once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(exif.Sections(esThumbnail).GetWordValue(ttImageWidth, 0, 0), 8);
  EXPECT_EQ(exif.Sections(esThumbnail).GetWordValue(ttImageHeight, 0, 0), 6);
  EXPECT_TRUE(exif.HasThumbnail());
}

// ---------------------------------------------------------------------------
// Typed values

// Puts one tag with exactly these bytes into the data object.
void PutTag(TExifData& exif, TExifSectionKind kind, TTiffTagID id, TTiffDataType type, const QByteArray& bytes) {
  // The count is the byte length divided by the element size: six bytes of dtWord make three
  // elements. Bytes that do not fill an element are lost, so tables should hold whole ones.
  const int width = TiffElementSize(type);
  exif.Sections(kind).AddOrUpdate(id, type, int(bytes.size() / width), bytes.constData());
}

double Days(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  // Dates are counted in days from 30 December 1899 with the time as a fraction of a day, so
  // 10:00:05 adds 36005000 / 86400000, about 0.4167.
  return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (((h * 60 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
}

TEST(ExifValues, DateTexts) {
  struct Case {
    QByteArray bytes;
    double expected;  // NaN: missing
  };
  const double missing = std::numeric_limits<double>::quiet_NaN();
  // One closing byte is dropped before the date is read, so 19 digits and marks plus a NUL or a
  // blank pass. With a blank and a NUL just the NUL goes, and the remaining 20 characters are no
  // date. The colons inside the date are required, but the character between date and time may be
  // a T.
  const Case cases[] = {
      {QByteArray("2016:03:02 10:00:05\0", 20), Days(2016, 3, 2, 10, 0, 5)},
      {QByteArray("2016:03:02 10:00:05", 19), Days(2016, 3, 2, 10, 0, 5)},
      {QByteArray("2016:03:02 10:00:05\0\0", 21), Days(2016, 3, 2, 10, 0, 5)},  // ends at the first NUL
      {QByteArray("2016:03:02 10:00:05 ", 20), Days(2016, 3, 2, 10, 0, 5)},
      {QByteArray("2016:03:02 10:00:05 \0", 21), missing},
      {QByteArray("2016-03-02 10:00:05\0", 20), missing},
      {QByteArray("2016:03:02T10:00:05\0", 20), Days(2016, 3, 2, 10, 0, 5)},
      {QByteArray("2016:02:30 10:00:00\0", 20), missing},
      {QByteArray("2016:02:29 23:59:59\0", 20), Days(2016, 2, 29, 23, 59, 59)},
      {QByteArray("0000:00:00 00:00:00\0", 20), missing},
      {QByteArray("                   \0", 20), missing},
      {QByteArray("2016:03:02 24:00:00\0", 20), missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    TExifData exif;
    PutTag(exif, esDetails, ttDateTimeOriginal, dtAscii, c.bytes);
    const TDateTimeTagValue v = exif.DateTimeOriginal();
    // NaN is unequal even to itself, so the marker has to be found with isnan and not by
    // comparing.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(v.MissingOrInvalid());
    } else {
      ASSERT_FALSE(v.MissingOrInvalid());
      // 1e-9 of a day is about 0.09 milliseconds, so the check still tells neighbouring
      // milliseconds apart.
      EXPECT_NEAR(v.Value(), c.expected, 1e-9);
    }
  }
}

TEST(ExifValues, SubSeconds) {
  struct Case {
    TTiffDataType type;
    QByteArray bytes;
    int ms;
  };
  // The digits are a decimal fraction of a second, not a number of milliseconds: "5" is 500 and
  // "12" is 120. Digits after the third are cut off, so "123456" gives 123.
  const Case cases[] = {
      {dtAscii, QByteArray("5\0", 2), 500},      {dtAscii, QByteArray("12\0", 3), 120},
      {dtAscii, QByteArray("123456\0", 7), 123}, {dtAscii, QByteArray("x\0", 2), 0},
      {dtUndefined, QByteArray("5\0", 2), 0},    {dtAscii, QByteArray("5", 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    TExifData exif;
    PutTag(exif, esGeneral, ttDateTime, dtAscii, QByteArray("2016:03:02 10:00:05\0", 20));
    exif.Sections(esDetails).AddOrUpdate(ttSubsecTime, c.type, int(c.bytes.size()), c.bytes.constData());
    // A subsecond tag that cannot be used adds nothing; the date itself remains valid.
    EXPECT_NEAR(exif.DateTime().Value(), Days(2016, 3, 2, 10, 0, 5, c.ms), 1e-9);
  }
}

TEST(ExifValues, AsciiAndWindowsStrings) {
  struct Case {
    TTiffTagID id;
    TTiffDataType type;
    QByteArray bytes;
    QString expected;
  };
  const Case cases[] = {
      {ttMake, dtAscii, QByteArray("Canon\0", 6), "Canon"},
      {ttMake, dtAscii, QByteArray("Canon  \0", 8), "Canon  "},  // the NUL is the byte that goes
      {ttMake, dtAscii, QByteArray("Canon  ", 7), "Canon "},     // without one, a blank goes
      {ttModel, dtAscii, QByteArray("ION230\0F", 8), "ION230"},  // junk after the NUL
      {ttMake, dtAscii, QByteArray("Canon", 5), "Canon"},        // a printable last byte is kept
      {ttMake, dtAscii, QByteArray("\x80\xE9\0", 3), QString::fromUtf8("\u20ac\u00e9")},
      {ttMake, dtByte, QByteArray("Canon\0", 6), ""},
      {ttWindowsTitle, dtByte, QByteArray("H\0i\0\0\0", 6), "Hi"},
      {ttWindowsTitle, dtByte, QByteArray("H", 1), ""},
      {ttWindowsTitle, dtAscii, QByteArray("Hi\0", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    TExifData exif;
    PutTag(exif, esGeneral, c.id, c.type, c.bytes);
    // Any ID other than make or model is read through Title, so a row for another tag needs its
    // own branch here.
    const QString got = c.id == ttMake ? exif.CameraMake() : c.id == ttModel ? exif.CameraModel() : exif.Title();
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ExifValues, UserComment) {
  struct Case {
    TTiffDataType type;
    QByteArray bytes;
    QString expected;
  };
  // The first eight bytes name the character code and the text follows. Trailing NULs and blanks
  // are cut, as the third row shows. BYTE is accepted besides UNDEFINED, ASCII is not, and JIS
  // text comes back empty.
  const Case cases[] = {
      {dtUndefined, QByteArray("ASCII\0\0\0Hello\0\0", 15), "Hello"},
      {dtUndefined, QByteArray("UNICODE\0H\0i\0\0\0", 14), "Hi"},
      {dtByte, QByteArray("UNICODE\0H\0i\0 \0", 14), "Hi"},
      {dtUndefined, QByteArray("JIS\0\0\0\0\0abcd", 12), ""},
      {dtUndefined, QByteArray("ASCII\0\0\0H", 9), ""},  // 9 elements are too few
      {dtAscii, QByteArray("ASCII\0\0\0Hello\0", 14), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    TExifData exif;
    PutTag(exif, esDetails, ttUserComment, c.type, c.bytes);
    EXPECT_EQ(exif.Comments(), c.expected);
  }
  // The Windows comment wins when present.
  TExifData both;
  PutTag(both, esDetails, ttUserComment, dtUndefined, QByteArray("ASCII\0\0\0Hello\0\0", 15));
  both.Sections(esGeneral).SetWindowsStringValue(ttWindowsComments, "Win");
  EXPECT_EQ(both.Comments(), "Win");
}

TEST(ExifValues, AuthorFallsBackToArtist) {
  TExifData exif;
  PutTag(exif, esGeneral, ttArtist, dtAscii, QByteArray("Ann\0", 4));
  // Artist answers while no Windows author exists. Once one is set below it takes precedence,
  // although the artist tag is still there.
  EXPECT_EQ(exif.Author(), "Ann");
  exif.Sections(esGeneral).SetWindowsStringValue(ttWindowsAuthor, "Bea");
  EXPECT_EQ(exif.Author(), "Bea");
}

TEST(ExifValues, GPSCoordinates) {
  struct Case {
    std::vector<std::pair<unsigned, unsigned>> dms;
    QByteArray ref;  // empty: no reference tag
    QString text;
    bool missing;
    TGPSLatitudeRef direction;
  };
  // A 0/0 seconds value is left out, and 61/2 minutes then appear as 30.5. A zero denominator in
  // the minutes spoils the whole coordinate but not its direction. An absent reference makes it
  // missing, while an unknown letter stays in the text and gives just an invalid direction.
  const Case cases[] = {
      {{{51, 1}, {30, 1}, {1234, 100}}, "n", "51,30,1234/100n", false, ltNorth},
      {{{51, 1}, {61, 2}, {0, 0}}, "N", "51,30.5N", false, ltNorth},
      {{{51, 1}, {30, 1}, {0, 1}}, "S", "51,30,0S", false, ltSouth},
      {{{51, 1}, {30, 1}}, "N", "51,30N", false, ltNorth},
      {{{51, 1}, {30, 1}, {1, 1}}, "", "51,30,1", true, ltMissingOrInvalid},
      {{{51, 1}, {30, 0}, {1, 1}}, "N", "", true, ltNorth},
      {{{51, 1}, {30, 1}, {1, 1}}, "X", "51,30,1X", false, ltMissingOrInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TExifData exif;
    QByteArray rats;
    for (auto [n, d] : c.dms) {
      // Numerator and denominator lie next to each other as two 32-bit values, eight bytes for
      // each fraction.
      const quint32 pair[2] = {n, d};
      rats += QByteArray(reinterpret_cast<const char*>(pair), 8);
    }
    exif.Sections(esGPS).AddOrUpdate(2, dtLongWordFraction, int(c.dms.size()), rats.constData());
    if (!c.ref.isEmpty()) exif.Sections(esGPS).SetStringValue(1, QString::fromLatin1(c.ref));
    EXPECT_EQ(exif.GPSLatitude().AsString(), c.text);
    EXPECT_EQ(exif.GPSLatitude().MissingOrInvalid(), c.missing);
    EXPECT_EQ(exif.GPSLatitude().Direction(), c.direction);
  }
  TExifData lon;
  lon.Sections(esGPS).SetStringValue(3, "w");
  // The direction is read from its own tag, in either case of the letter, even though no longitude
  // is stored.
  EXPECT_EQ(lon.GPSLongitude().Direction(), lnWest);
}

TEST(ExifValues, NumbersAndOrientation) {
  TExifData exif;
  TExtendableExifSection& d = exif.Sections(esDetails);
  d.SetWordValue(ttExifImageWidth, 0, 640);
  d.SetStringValue(ttExifImageHeight, "480");
  EXPECT_FALSE(exif.ExifImageWidth().MissingOrInvalid());
  EXPECT_EQ(exif.ExifImageWidth().Value(), 640u);
  // The text "480" is not converted; a size counts as present only when its tag has a numeric
  // type.
  EXPECT_TRUE(exif.ExifImageHeight().MissingOrInvalid());
  EXPECT_EQ(exif.ExifImageHeight().AsString(), "");

  EXPECT_TRUE(exif.ISOSpeedRatings().MissingOrInvalid());
  // The second element is written first, which creates both; the first is filled in afterwards.
  d.SetWordValue(ttISOSpeedRatings, 1, 200);
  d.SetWordValue(ttISOSpeedRatings, 0, 100);
  EXPECT_EQ(exif.ISOSpeedRatings().AsString(), "100,200");
  d.Find(ttISOSpeedRatings)->SetDataType(dtLongWord);
  // The two values are unchanged, but this property does not accept LONG elements.
  EXPECT_TRUE(exif.ISOSpeedRatings().MissingOrInvalid());

  EXPECT_TRUE(exif.FNumber().MissingOrInvalid());
  d.SetFractionValue(ttFNumber, 0, TTiffLongWordFraction::Create(28, 10));
  EXPECT_EQ(exif.FNumber().AsString(), "28/10");

  struct Case {
    quint16 stored;
    bool inRange;
    TTiffOrientation expected;
  };
  // With the range check on, 9 lies outside 1 to 8 and becomes undefined; with it off, 9 passes
  // through. The value 0x0103 counts as its low byte, 3.
  const Case cases[] = {{6, true, toRightTop},
                        {8, true, toLeftBottom},
                        {9, true, toUndefined},
                        {0x0103, true, toBottomRight},
                        {9, false, TTiffOrientation(9)}};
  for (const Case& c : cases) {
    exif.SetEnsureEnumsInRange(c.inRange);
    exif.Sections(esGeneral).SetWordValue(ttOrientation, 0, c.stored);
    EXPECT_EQ(exif.Orientation(), c.expected) << c.stored;
  }
  exif.Sections(esGeneral).Remove(ttOrientation);
  EXPECT_EQ(exif.Orientation(), toUndefined);
}

TEST(ExifValues, IndexedGettersRejectBadIndexesAndTypes) {
  TExifData exif;
  TExtendableExifSection& s = exif.Sections(esDetails);
  s.AddOrUpdate(900, dtWord, 2, "\x01\0\x02\0");
  quint16 w = 0;
  quint32 l = 0;
  quint8 b = 0;
  EXPECT_TRUE(s.TryGetWordValue(900, 1, w));
  EXPECT_EQ(w, 2);
  // The tag has two elements, so index 2 is the first one past the end.
  EXPECT_FALSE(s.TryGetWordValue(900, 2, w));
  EXPECT_FALSE(s.TryGetWordValue(900, -1, w));
  EXPECT_TRUE(s.TryGetLongWordValue(900, 0, l));
  // A word may be read as the wider LONG but not as a byte, even if its value would fit.
  EXPECT_FALSE(s.TryGetByteValue(900, 0, b));
  // The stored value is 2 and the allowed range is 0 to 1, so the default of 77 comes back.
  EXPECT_EQ(s.GetWordValue(900, 1, 77, 0, 1), 77);  // out of range gives the default
  EXPECT_TRUE(s.GetFractionValue(900, 0).MissingOrInvalid());
}

// The tag's word reader and the section's word getter are one rule: a byte
// type widened, a 16-bit type as stored, anything else (UNDEFINED bytes too)
// no number at all.
TEST(ExifValues, TagAndSectionReadWordsAlike) {
  struct TCase {
    TTiffDataType type;
    int count;
    const char* bytes;
    bool readable;
    quint16 value;
  } const cases[] = {
      {dtByte, 2, "\xC8\x01", true, 200},      {dtShortInt, 2, "\xFF\x01", true, 255},
      {dtWord, 1, "\x34\x12", true, 0x1234},   {dtSmallInt, 1, "\xFE\xFF", true, 0xFFFE},
      {dtUndefined, 2, "\x06\x01", false, 0},  {dtAscii, 2, "6\0", false, 0},
      {dtLongWord, 1, "\x06\0\0\0", false, 0},
  };
  for (const TCase& c : cases) {
    TExifData exif;
    TExtendableExifSection& s = exif.Sections(esGeneral);
    const TExifTag* tag = s.AddOrUpdate(ttOrientation, c.type, c.count, c.bytes);
    quint16 fromSection = 0, fromTag = 0;
    EXPECT_EQ(s.TryGetWordValue(ttOrientation, 0, fromSection), c.readable) << c.type;
    EXPECT_EQ(tag->TryReadWord(0, fromTag), c.readable) << c.type;
    // The default of 99 appears in no readable row, so getting it back means the read was refused.
    EXPECT_EQ(tag->ReadWord(0, 99), c.readable ? c.value : 99) << c.type;
    if (c.readable) {
      EXPECT_EQ(fromSection, c.value) << c.type;
      EXPECT_EQ(fromTag, c.value) << c.type;
    }
  }
}

// The byte and signed families of the section: a setter makes the tag of its
// type, the ranged getter answers the default outside its range, and a copy
// of the section carries the same bytes.
TEST(ExifValues, ByteAndSignedFamiliesAndSectionCopy) {
  TExifData exif;
  EXPECT_TRUE(exif.EnsureEnumsInRange());
  TExtendableExifSection& s = exif.Sections(esDetails);
  // Writing index 1 of a missing tag creates two elements, with the value in the second.
  s.SetByteValue(901, 1, 200);
  EXPECT_EQ(s.Find(901)->DataType(), dtByte);
  EXPECT_EQ(s.Find(901)->ElementCount(), 2);
  EXPECT_EQ(s.GetByteValue(901, 1, 5), 200);
  // 200 is above the upper bound of 100, so the default comes back although the element exists.
  EXPECT_EQ(s.GetByteValue(901, 1, 5, 0, 100), 5);
  EXPECT_EQ(s.GetByteValue(901, 2, 5), 5);

  s.AddOrUpdate(902, dtSmallInt, 1, "\xFE\xFF");
  EXPECT_EQ(s.GetSmallIntValue(902, 0, 9), -2);
  // The bytes FE FF are -2, which is below the lower bound of -1.
  EXPECT_EQ(s.GetSmallIntValue(902, 0, 9, -1), 9);

  s.SetSignedFractionValue(903, 0, TTiffLongIntFraction::Create(-3, 2));
  EXPECT_EQ(s.Find(903)->DataType(), dtLongIntFraction);
  EXPECT_EQ(s.Find(903)->ToString(), s.Find(903)->AsString());
  s.SetSignedFractionValue(903, 0, {});
  EXPECT_FALSE(s.Find(903));

  TExifData copy;
  copy.Sections(esDetails).CopyTags(s);
  // Tag 903 was removed above, so two tags are left to compare. The assertion stops the test here
  // if the counts differ.
  ASSERT_EQ(copy.Sections(esDetails).Count(), s.Count());
  for (TTiffTagID id : {901, 902}) EXPECT_EQ(copy.Sections(esDetails).Find(id)->Bytes(), s.Find(id)->Bytes()) << id;
}

}  // namespace
