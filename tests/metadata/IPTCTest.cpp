// IPTC data: the IIM dataset stream, the order and encoding kept through
// Assign, the UTF-8 mark, the APP13 rewrite, and the IPTC sample against
// what exiftool reports.
#include "metadata/IPTC.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// High byte first, as IIM, Photoshop resources and JPEG lengths store numbers: BE16(1028) gives 04
// 04. Only the low 16 bits of V survive, so a larger value is cut without notice.
QByteArray BE16(int V) { return QByteArray(1, char(V >> 8)) + char(V & 0xFF); }
QByteArray BE32(quint32 V) { return BE16(int(V >> 16)) + BE16(int(V & 0xFFFF)); }

// The dataset layout is 1C, record, number, two-byte size, data: Dataset(2, 5, "old") is 1C 02 05
// 00 03 followed by "old", 8 bytes. Data must stay below 32768 bytes, because the top bit of the
// size field marks the extended form; tests that need that form spell the header out by hand.
QByteArray Dataset(int Record, int ID, const QByteArray &Data) {
  return QByteArray(1, 0x1C) + char(Record) + char(ID) + BE16(int(Data.size())) + Data;
}

// One 8BIM resource block with an empty name.
QByteArray ResourceBlock(int Type, const QByteArray &Data) {
  // The two zero bytes are the empty name, a length of 0 padded to an even size. The size field
  // holds the data's length without the padding byte added below.
  QByteArray B = "8BIM" + BE16(Type) + QByteArray(2, '\0') + BE32(quint32(Data.size())) + Data;
  // Resource data is padded to an even length, or the next block would start one byte off. The 9
  // bytes of "thumbnail" get a zero after them while the size field still says 9.
  if (Data.size() & 1) B += '\0';
  return B;
}

// A JPEG segment length counts its own two bytes but not the marker, hence the + 2: the 65 bytes
// of the DQT below get length 67. Data can be at most 65533 bytes before the length field
// overflows.
QByteArray Segment(int Marker, const QByteArray &Data) {
  return QByteArray(1, char(0xFF)) + char(Marker) + BE16(int(Data.size()) + 2) + Data;
}

// The length 14 takes in the zero that ends the literal: 13 characters plus that zero form the
// Adobe signature. Without the explicit length QByteArray would stop before it.
QByteArray App13(const QByteArray &Blocks) { return Segment(0xED, QByteArray("Photoshop 3.0", 14) + Blocks); }

// A small JPEG stream: SOI, JFIF, whatever the test puts in, DQT, a scan, EOI.
QByteArray JPEG(const QByteArray &Middle) {
  // Explicit lengths are needed wherever the bytes contain zeros. The scan data "scan" holds no
  // FF, so nothing in it can be taken for a marker before EOI.
  return QByteArray("\xFF\xD8", 2) + Segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) + Middle +
         Segment(0xDB, QByteArray(65, '\0')) + Segment(0xDA, QByteArray(6, '\0')) + "scan" + QByteArray("\xFF\xD9", 2);
}

QByteArray Saved(TIPTCData &Data) { return Data.SaveToBytes(); }

// Errors from LoadFromStream pass through to the caller, which the read error test relies on. The
// buffer is gone on return, so a test that needs the stream position afterwards has to open its
// own.
void Load(TIPTCData &Data, const QByteArray &Bytes) {
  QBuffer Buffer;
  Buffer.setData(Bytes);
  Buffer.open(QIODevice::ReadOnly);
  Data.LoadFromStream(Buffer);
}

// Input and output are separate buffers, so the rewrite cannot disturb the bytes it is still
// reading. The result is the whole new JPEG stream, which lets tests compare it byte for byte.
QByteArray Rewritten(TIPTCData &Data, const QByteArray &Jpeg) {
  QBuffer In, Out;
  In.setData(Jpeg);
  In.open(QIODevice::ReadOnly);
  Out.open(QIODevice::WriteOnly);
  Data.SaveToJPEG(In, Out);
  return Out.data();
}

// The data of every APP13 segment of a JPEG stream, in file order.
QList<QByteArray> App13Payloads(const QByteArray &Jpeg) {
  QList<QByteArray> Result;
  // The marker set limits the parser to APP13. The payload comes without marker and length, so the
  // expected values in the tests start at the Photoshop signature.
  auto Parser = JPEGHeader(Jpeg, TJPEGMarkers{jmApp13});
  while (Parser->MoveNext()) Result << Parser->Current()->Data().data();
  return Result;
}

// Dataset 1:90 names the coded character set, and ESC % G is the ISO 2022 sequence that selects
// UTF-8.
const QByteArray UTF8Mark = Dataset(1, 90, "\x1B%G");

}  // namespace

TEST(IPTCStream, ReadsEverySizeFormAndWritesItBack) {
  // 32768 is the first size that no longer fits in 15 bits, so it has to be written in the
  // extended form. In the extended cases below the size field, read as a signed number, is minus
  // the count of size bytes that follow: FF FC is -4, and the next four bytes 00 00 80 00 give
  // 32768.
  const QByteArray Big(32768, 'k');
  struct Case {
    const char *Name;
    QByteArray Bytes;
    int Size;
    QByteArray WrittenHeader;  // as SaveToStream writes the dataset
  } Cases[] = {
      {"2-byte size", Dataset(2, 25, "abc"), 3, QByteArray("\x1C\x02\x19\x00\x03", 5)},
      {"4-byte extended size", QByteArray("\x1C\x02\x19\xFF\xFC\x00\x00\x80\x00", 9) + Big, 32768,
       QByteArray("\x1C\x02\x19\xFF\xFC\x00\x00\x80\x00", 9)},
      {"2-byte extended size", QByteArray("\x1C\x02\x19\xFF\xFE\x00\x04", 7) + "abcd", 4,
       QByteArray("\x1C\x02\x19\x00\x04", 5)},
      {"1-byte extended size", QByteArray("\x1C\x02\x19\xFF\xFF\x02", 6) + "ab", 2,
       QByteArray("\x1C\x02\x19\x00\x02", 5)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TIPTCData Data;
    Load(Data, C.Bytes);
    ASSERT_EQ(Data.ApplicationSection().Count(), 1);
    TIPTCTag *Tag = Data.ApplicationSection().Tag(0);
    EXPECT_EQ(Tag->ID(), 25);
    EXPECT_EQ(Tag->DataSize(), C.Size);
    EXPECT_FALSE(Data.UTF8Encoded());  // no mark in the data
    // Writing picks the short form where the size allows it, whatever form was read. The 1-byte
    // extended case comes in as 8 bytes and goes out as 7, a 5-byte header and "ab". The total
    // size also shows that no UTF-8 mark was added.
    const QByteArray Out = Saved(Data);
    EXPECT_EQ(Out.left(C.WrittenHeader.size()), C.WrittenHeader);
    EXPECT_EQ(Out.size(), C.WrittenHeader.size() + C.Size);
  }
}

TEST(IPTCStream, StopsAtHeadersThatDoNotParse) {
  const QByteArray First = Dataset(2, 5, "name");
  // A valid dataset placed after the bad header. A reader that skipped the bad header and went on
  // would count two datasets instead of one.
  const QByteArray Never = Dataset(2, 25, "never");
  struct Case {
    const char *Name;
    QByteArray Rest;
  } Cases[] = {
      {"record 0", Dataset(0, 5, "x") + Never},
      {"record 10", Dataset(10, 5, "x") + Never},
      {"no tag marker", QByteArray("\x1D\x02\x05\x00\x01x", 6) + Never},
      {"reserved size", QByteArray("\x1C\x02\x05\x80\x01x", 6) + Never},
      {"extension cut short", QByteArray("\x1C\x02\x05\xFF\xFC\x00", 6)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QBuffer Buffer;
    // A header that does not parse ends the load quietly, without an exception, and what came
    // before it is kept. First is 9 bytes long, so the stream must be left at position 9 even
    // though part of the next header has been read.
    Buffer.setData(First + C.Rest);
    Buffer.open(QIODevice::ReadOnly);
    TIPTCData Data;
    Data.LoadFromStream(Buffer);
    EXPECT_EQ(Data.ApplicationSection().Count(), 1);
    EXPECT_EQ(Buffer.pos(), First.size());  // left at the start of that header
  }
}

TEST(IPTCStream, ADatasetLargerThanTheStreamIsAReadError) {
  // Here the headers do parse but the data is missing, which is an error and not a quiet stop. FF
  // FF FF F0 would be -16 as a signed 32-bit number, so a signed comparison with the remaining
  // bytes would miss it. The last case keeps the 5-byte header and 3 of the 6 data bytes.
  const QByteArray Cases[] = {
      QByteArray("\x1C\x02\x19\xFF\xFC\x7F\xFF\xFF\xFF", 9) + "short",  // 2 GB claimed
      QByteArray("\x1C\x02\x19\xFF\xFC\xFF\xFF\xFF\xF0", 9),            // 4 GB claimed
      Dataset(2, 25, "abcdef").left(8),
  };
  for (const QByteArray &Bytes : Cases) {
    TIPTCData Data;
    try {
      Load(Data, Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EReadError &E) {
      EXPECT_STREQ(E.what(), "Stream read error");
    }
    // The dataset that failed must not stay behind as a half-filled tag.
    EXPECT_TRUE(Data.Empty());
  }
}

TEST(IPTCData, EmptyAndModified) {
  TIPTCData Fresh;
  EXPECT_TRUE(Fresh.Empty());
  EXPECT_FALSE(Fresh.Modified());
  EXPECT_TRUE(Fresh.UTF8Encoded());

  TIPTCData FromPlainJPEG;
  QBuffer Plain;
  Plain.setData(JPEG(""));
  Plain.open(QIODevice::ReadOnly);
  // Set before loading, to show that a load replaces old content even when the picture carries no
  // IPTC data.
  FromPlainJPEG.SetObjectName("x");
  // The result says that the format was recognised, not that IPTC data was found: a JPEG without
  // any still gives true.
  EXPECT_TRUE(FromPlainJPEG.LoadFromGraphic(Plain));
  EXPECT_TRUE(FromPlainJPEG.Empty());

  TIPTCData One;
  Load(One, Dataset(2, 120, "caption"));
  EXPECT_FALSE(One.Empty());
  // Filling the object from a stream does not count as a change; the setter below does.
  EXPECT_FALSE(One.Modified());
  One.SetCity("Bern");
  EXPECT_TRUE(One.Modified());
  EXPECT_EQ(One.CaptionOrAbstract(), "caption");

  // Lazy data counts as not empty and not modified, and is parsed on first look.
  auto Block = std::make_shared<TMetadataBlock>();
  Block->Data().write(Dataset(2, 5, "lazy"));
  TIPTCData Lazy;
  Lazy.SetDataToLazyLoad(Block);
  // These two checks have to come before the getter, while the block is still waiting to be
  // parsed.
  EXPECT_FALSE(Lazy.Empty());
  EXPECT_FALSE(Lazy.Modified());
  EXPECT_EQ(Saved(Lazy), Dataset(2, 5, "lazy"));
  EXPECT_EQ(Lazy.ObjectName(), "lazy");
  // Once a value has been read, the waiting block has been let go and the parsed tags are what
  // counts.
  EXPECT_EQ(Lazy.DataToLazyLoad(), nullptr);
}

TEST(IPTCData, AssignKeepsOrderAndEncoding) {
  // 8-bit text (Windows-1252) without the UTF-8 mark, repeated datasets.
  const QByteArray Source = Dataset(2, 0, BE16(4)) + Dataset(2, 25, "k1") + Dataset(2, 80, "b1") +
                            Dataset(2, 25, "k2") + Dataset(2, 80, "b2") + Dataset(2, 25, "k3") +
                            Dataset(2, 120, "M\xFCller");
  TIPTCData From;
  Load(From, Source);
  ASSERT_FALSE(From.UTF8Encoded());
  // Without the mark, the byte FC is read as Windows-1252, where it is the letter ü.
  EXPECT_EQ(From.CaptionOrAbstract(), QString::fromUtf8("M\xC3\xBCller"));

  TIPTCData To;  // fresh: UTF8Encoded is on until the source says otherwise
  // The encoding has to come across with the tags. If To kept its default, saving would add the
  // mark and the lone FC would be invalid UTF-8.
  To.Assign(&From);
  // The order of repeated datasets is easy to lose in a copy: Add puts a tag before those with the
  // same number, so copying with plain Add calls in source order would give k3, k2, k1.
  EXPECT_EQ(To.Keywords(), (QStringList{"k1", "k2", "k3"}));
  EXPECT_EQ(To.Bylines(), (QStringList{"b1", "b2"}));
  EXPECT_FALSE(To.UTF8Encoded());
  EXPECT_EQ(To.CaptionOrAbstract(), QString::fromUtf8("M\xC3\xBCller"));
  // Dataset 2:0 holds a binary 16-bit number, here the bytes 00 04, not text.
  EXPECT_EQ(*To.RecordVersion(), 4);
  // Saved in dataset order, keywords still k1, k2, k3, no mark, bytes as they were.
  EXPECT_EQ(Saved(To), Dataset(2, 0, BE16(4)) + Dataset(2, 25, "k1") + Dataset(2, 25, "k2") + Dataset(2, 25, "k3") +
                           Dataset(2, 80, "b1") + Dataset(2, 80, "b2") + Dataset(2, 120, "M\xFCller"));
  // A second copy changes nothing more.
  TIPTCData Again;
  Again.Assign(&To);
  EXPECT_EQ(Saved(Again), Saved(To));

  // Assigning null is allowed and clears the object.
  Again.Assign(nullptr);
  EXPECT_TRUE(Again.Empty());
}

TEST(IPTCData, TheUTF8MarkFollowsTheEncoding) {
  // A fresh object writes UTF-8 and the mark.
  TIPTCData Fresh;
  Fresh.SetCaptionOrAbstract(QString::fromUtf8("M\xC3\xBCller"));
  EXPECT_EQ(Saved(Fresh), UTF8Mark + Dataset(2, 120, "M\xC3\xBCller"));

  // Loading the mark turns UTF-8 on; turning it off removes the mark.
  TIPTCData Marked;
  Load(Marked, UTF8Mark + Dataset(2, 120, "M\xC3\xBCller"));
  EXPECT_TRUE(Marked.UTF8Encoded());
  EXPECT_EQ(Marked.CaptionOrAbstract(), QString::fromUtf8("M\xC3\xBCller"));
  Marked.SetUTF8Encoded(false);
  // The caption is set again after the switch, so the bytes checked below come from encoding with
  // UTF-8 off. This does not show what the switch alone does to text already stored.
  Marked.SetCaptionOrAbstract(QString::fromUtf8("M\xC3\xBCller"));
  EXPECT_EQ(Saved(Marked), Dataset(2, 120, "M\xFCller"));

  // AlwaysAssumeUTF8Encoding reads unmarked data as UTF-8.
  TIPTCData Assume;
  // Without this setting, the bytes C3 BC would be read as two Windows-1252 characters and the
  // caption would have one letter too many.
  Assume.SetAlwaysAssumeUTF8Encoding(true);
  Load(Assume, Dataset(2, 120, "M\xC3\xBCller"));
  EXPECT_EQ(Assume.CaptionOrAbstract(), QString::fromUtf8("M\xC3\xBCller"));
}

// The named records are the numbered ones, each loaded with its own datasets.
TEST(IPTCData, NamedRecordsAreTheirNumbers) {
  TIPTCData Data;
  Load(Data,
       Dataset(1, 90, "e") + Dataset(2, 25, "a") + Dataset(7, 10, "f") + Dataset(8, 10, "o") + Dataset(9, 10, "s"));
  // The sections are held by reference because the loop compares addresses: a named accessor must
  // return the very object that Section returns for its number, not an equal copy. The count of 1
  // then shows that the dataset landed in its own record.
  const struct {
    TIPTCSection &Section;
    int Record;
  } Named[] = {{Data.EnvelopeSection(), 1},
               {Data.ApplicationSection(), 2},
               {Data.FirstDescriptorSection(), 7},
               {Data.ObjectDataSection(), 8},
               {Data.SecondDescriptorSection(), 9}};
  for (const auto &N : Named) {
    EXPECT_EQ(&N.Section, &Data.Section(TIPTCSectionID(N.Record)));
    EXPECT_EQ(N.Section.Count(), 1) << N.Record;
  }
  EXPECT_FALSE(Data.AlwaysAssumeUTF8Encoding());
}

TEST(IPTCSection, AddAndTheSortedHint) {
  TIPTCData Data;
  TIPTCSection &S = Data.ApplicationSection();
  // Add keeps the section ordered by number, whatever the order of the calls. 5 goes before 25,
  // and the second 25 goes before the first, which gives 5, 25=k0, 25=k1, 120.
  S.Add(25)->SetAsString("k1");
  S.Add(5)->SetAsString("name");
  S.Add(25)->SetAsString("k0");  // goes before the tags already carrying 25
  S.Add(120)->SetAsString("c");
  QStringList Order;
  for (TIPTCTag *Tag : S) Order << QString::number(Tag->ID()) + "=" + Tag->AsString();
  EXPECT_EQ(Order, (QStringList{"5=name", "25=k0", "25=k1", "120=c"}));
  EXPECT_TRUE(S.Sorted());
  TIPTCTag *Found;
  ASSERT_TRUE(S.Find(25, Found));
  // With repeated numbers, Find returns the first one, here k0 at index 1.
  EXPECT_EQ(Found->Index(), 1);
  // Insert takes the position as given and does not look at the order. 200 in front of 5 breaks
  // the sorting, so the hint must go off.
  S.Insert(0, 200);
  EXPECT_FALSE(S.Sorted());
  // The section is now 200, 5, 25, 25, 120. A search that stopped at the first larger number would
  // give up at 200 and miss 120.
  ASSERT_TRUE(S.Find(120, Found));  // found even with the hint off
  // Every tag with a listed number goes, repeats included: two with 25 and one with 200, which
  // leaves 5 and 120.
  EXPECT_EQ(S.Remove(TIPTCTagIDs{25, 200}), 3);
  EXPECT_EQ(S.Count(), 2);
  // The section has no dataset 0 at this point, so this checks that a value that does not fit
  // creates none.
  S.SetWordValue(0, 0x10000);  // more than 16 bits removes
  EXPECT_FALSE(S.TagExists(0));
  S.SetWordValue(0, 2);
  EXPECT_EQ(S.GetWordValue(0), std::optional<quint16>(2));
  // Dataset 0 is shown as a decimal number when read as text, which is also why the sample table
  // below lists it as "2" or "0".
  EXPECT_EQ(S.GetStringValue(0), "2");
}

TEST(IPTCJPEG, RewritesTheAdobeSegments) {
  TIPTCData Data;
  // With UTF-8 on, dataset 1:90 would be written first and the blocks would not equal NewIIM.
  Data.SetUTF8Encoded(false);
  Data.SetObjectName("new");
  const QByteArray NewIIM = Dataset(2, 5, "new");
  const QByteArray OldIPTC = ResourceBlock(1028, Dataset(2, 5, "old"));
  const QByteArray Other = ResourceBlock(1036, "thumbnail");
  // The smallest EXIF payload: the signature, a big-endian TIFF header pointing to offset 8, and a
  // directory with no entries.
  const QByteArray Exif = Segment(0xE1, QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\0", 16));

  // No APP13: one is added after the JFIF and EXIF segments.
  const QByteArray Added = Rewritten(Data, JPEG(Exif));
  EXPECT_EQ(Added, JPEG(Exif + App13(ResourceBlock(1028, NewIIM))));

  // Two Adobe segments: the new block goes first into the first one; the
  // second loses its IPTC block and keeps the others.
  const QByteArray Two = Rewritten(Data, JPEG(App13(Other + OldIPTC) + App13(OldIPTC + Other)));
  EXPECT_EQ(App13Payloads(Two),
            (QList<QByteArray>{QByteArray("Photoshop 3.0", 14) + ResourceBlock(1028, NewIIM) + Other,
                               QByteArray("Photoshop 3.0", 14) + Other}));

  // Empty data: the segment keeps only the header.
  TIPTCData None;
  // The default has UTF-8 on, yet empty data writes no mark either. The segment itself stays, with
  // its Photoshop signature and no blocks.
  const QByteArray Emptied = Rewritten(None, JPEG(App13(OldIPTC)));
  EXPECT_EQ(Emptied, JPEG(App13("")));
  // An APP13 that is not Adobe's is copied as it is.
  const QByteArray Foreign = Segment(0xED, "not photoshop data at all");
  // The segment lacks the Photoshop signature, so its content is left alone, and with no data to
  // write no Adobe segment is added beside it.
  EXPECT_EQ(Rewritten(None, JPEG(Foreign)), JPEG(Foreign));

  // And the rewritten file reads back.
  TIPTCData Back;
  QBuffer In;
  In.setData(Two);
  In.open(QIODevice::ReadOnly);
  Back.LoadFromJPEG(In);
  EXPECT_EQ(Back.ObjectName(), "new");
}

// The IPTC digest (resource 1061) tells readers whether the IPTC block was
// changed behind the XMP packet's back: it follows the block it described.
TEST(IPTCJPEG, TheDigestFollowsTheIPTCBlock) {
  const QByteArray OldIIM = Dataset(2, 5, "old"), NewIIM = Dataset(2, 5, "new");
  // The digest covers the dataset bytes alone, without the resource header and padding.
  const auto MD5 = [](const QByteArray &B) { return QCryptographicHash::hash(B, QCryptographicHash::Md5); };
  const QByteArray Flag = ResourceBlock(1034, QByteArray("\1", 1));  // copyright flag
  const QByteArray Header("Photoshop 3.0", 14);
  struct Case {
    const char *Name;
    QByteArray Data;  // the segment's data
    QByteArray IIM;
    QByteArray Expected;
  } Cases[] = {
      {"a digest that matched is brought up to date",
       Header + ResourceBlock(1028, OldIIM) + Flag + ResourceBlock(1061, MD5(OldIIM)), NewIIM,
       Header + ResourceBlock(1028, NewIIM) + Flag + ResourceBlock(1061, MD5(NewIIM))},
      {"a stale digest stays stale", Header + ResourceBlock(1028, OldIIM) + ResourceBlock(1061, MD5("other")), NewIIM,
       Header + ResourceBlock(1028, NewIIM) + ResourceBlock(1061, MD5("other"))},
      {"without IPTC data the digest goes",
       Header + ResourceBlock(1028, OldIIM) + Flag + ResourceBlock(1061, MD5(OldIIM)), QByteArray(), Header + Flag},
      {"a digest without a block describes the new one", Header + Flag + ResourceBlock(1061, MD5("x")), NewIIM,
       Header + ResourceBlock(1028, NewIIM) + Flag + ResourceBlock(1061, MD5(NewIIM))},
      {"no IPTC before or after: the segment as it was", QByteArray("Adobe_Photoshop2.5:", 19) + Flag + "\0",
       QByteArray(), QByteArray("Adobe_Photoshop2.5:", 19) + Flag + "\0"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // This variable hides the Segment helper inside the loop. It takes the payload without marker
    // and length, just as the Cases give it. An empty IIM means that the file is to carry no IPTC
    // block.
    TUserJPEGSegment Segment(jmApp13, C.Data);
    EXPECT_EQ(AdobeApp13WithIPTC(Segment, C.IIM), C.Expected);
  }
}

// A Photoshop file and a TIFF file carrying datasets, read and rewritten.
TEST(IPTCGraphics, PhotoshopAndTIFFFiles) {
  const QByteArray Old = Dataset(2, 5, "old");
  auto PSD = [](const QByteArray &Resources) {
    // The header is 26 bytes: signature and version, six reserved bytes, 3 channels, height 1,
    // width 1, depth 8, colour mode 3. An empty colour section follows, then the resources under
    // their own length, then a layer section of 4 bytes. The resource length must be updated on a
    // rewrite, or the layers can no longer be found.
    return QByteArray("8BPS\0\1", 6) + QByteArray(6, '\0') + BE16(3) + BE32(1) + BE32(1) + BE16(8) + BE16(3) + BE32(0) +
           BE32(quint32(Resources.size())) + Resources + BE32(4) + "layr";
  };
  // Little-endian TIFF: one directory holding ImageWidth and tag 33723.
  auto TIFF = [](const QByteArray &IIM) {
    auto LE16 = [](int V) { return QByteArray(1, char(V & 0xFF)) + char(V >> 8); };
    auto LE32 = [&](quint32 V) { return LE16(int(V & 0xFFFF)) + LE16(int(V >> 16)); };
    // The data offset 38 is fixed by the layout: 8 bytes of header, 2 for the entry count, two
    // entries of 12, and 4 for the next directory offset. It holds only for IIM data longer than 4
    // bytes, because TIFF puts shorter values into the entry itself.
    return QByteArray("II*\0", 4) + LE32(8) + LE16(2) + LE16(256) + LE16(3) + LE32(1) + LE32(1) + LE16(33723) +
           LE16(7) + LE32(quint32(IIM.size())) + LE32(38) + LE32(0) + IIM;
  };
  const QByteArray Other = ResourceBlock(1005, "res");
  struct Case {
    const char *Name;
    QByteArray File;
  } Cases[] = {
      {"Photoshop", PSD(Other + ResourceBlock(1028, Old))},
      {"TIFF", TIFF(Old)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TIPTCData Data;
    QBuffer In;
    In.setData(C.File);
    In.open(QIODevice::ReadOnly);
    ASSERT_TRUE(Data.LoadFromGraphic(In));
    EXPECT_EQ(Data.ObjectName(), "old");
    // The new data is longer than the old, so it cannot simply be written over it: sizes, and in
    // the TIFF file possibly offsets, have to change.
    Data.SetObjectName("a longer new name");
    Data.SetKeywords({"k1", "k2"});
    // Loading has moved the stream, and saving reads the same source again for the parts it
    // copies.
    In.seek(0);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    Data.SaveToGraphic(In, Out);
    Out.seek(0);
    TIPTCData Back;
    ASSERT_TRUE(Back.LoadFromGraphic(Out));
    EXPECT_EQ(Back.ObjectName(), "a longer new name");
    EXPECT_EQ(Back.Keywords(), (QStringList{"k1", "k2"}));
  }
  // The Photoshop file keeps its other resources and its layers.
  TIPTCData Data;
  Data.SetUTF8Encoded(false);
  Data.SetObjectName("n");
  QBuffer In, Out;
  In.setData(PSD(Other + ResourceBlock(1028, Old)));
  In.open(QIODevice::ReadOnly);
  Out.open(QIODevice::WriteOnly);
  Data.SaveToGraphic(In, Out);
  // The new block goes first, ahead of the other resources, although the old one came last. The
  // resource length drops from 36 to 34: 16 for the other block, plus 18 now instead of 20.
  EXPECT_EQ(Out.data(), PSD(ResourceBlock(1028, Dataset(2, 5, "n")) + Other));
}

TEST(IPTCJPEG, DataTooLargeForASegmentWritesNothing) {
  TIPTCData Data;
  // One dataset can hold this caption with an extended size, but a JPEG segment takes at most
  // 65533 bytes of data.
  Data.SetCaptionOrAbstract(QString(70000, QLatin1Char('x')));
  QBuffer In, Out;
  In.setData(JPEG(""));
  In.open(QIODevice::ReadOnly);
  Out.open(QIODevice::WriteOnly);
  EXPECT_THROW(Data.SaveToJPEG(In, Out), EJPEGSegmentTooLarge);
  // The size has to be checked before the first byte is written, so that a failure does not leave
  // half a picture in the output.
  EXPECT_EQ(Out.size(), 0);
}

TEST(IPTCJPEG, RewritesAFileInPlace) {
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  const QString Name = Temp.filePath("photo.jpg");
  QFile File(Name);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(JPEG(App13(ResourceBlock(1028, Dataset(2, 5, "old")))));
  // Closing flushes the data; the object opens the file by name and would otherwise see an
  // incomplete one.
  File.close();
  TIPTCData Data;
  Data.LoadFromJPEG(Name);
  EXPECT_EQ(Data.ObjectName(), "old");
  Data.SetObjectName("new");
  Data.SaveToJPEG(Name);
  TIPTCData Back;
  Back.LoadFromJPEG(Name);
  EXPECT_EQ(Back.ObjectName(), "new");
  // A missing file is an error and must not look like a picture without IPTC data.
  EXPECT_THROW(Back.LoadFromJPEG(Temp.filePath("missing.jpg")), EReadError);
}

TEST(IPTCJPEG, LoadFromJPEGNeedsTheStartBytes) {
  TIPTCData Data;
  QBuffer In;
  In.setData("not a jpeg");
  In.open(QIODevice::ReadOnly);
  try {
    Data.LoadFromJPEG(In);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidJPEGHeader &E) {
    EXPECT_STREQ(E.what(), "JPEG header is not valid");
  }
  // The two loaders differ on unknown input: LoadFromJPEG was told the format and throws, while
  // LoadFromGraphic works it out itself and returns false.
  EXPECT_FALSE(Data.LoadFromGraphic(In));
}

// ---------------------------------------------------------------------------
// The IPTC carried by the sample photos, as exiftool reports it.

namespace {

// One row covers one number in one file, so repeated datasets share a row and their order is
// checked too. A list with one empty string means that the dataset is there without text; an empty
// list would mean that there is none.
struct TExpectedDataset {
  const char *File;
  int Record;
  int ID;
  QStringList Values;  // every dataset with that number, in file order, trailing blanks trimmed
};

const TExpectedDataset SampleDatasets[] = {
    {"iptc/canon_hdr_NO.jpg", 1, 90, {"\x1B%G"}},
    {"iptc/canon_hdr_NO.jpg", 2, 0, {"2"}},
    {"iptc/canon_hdr_NO.jpg", 2, 120, {""}},
    {"xmp/no_exif.jpg", 1, 90, {"\x1B%G"}},
    {"xmp/no_exif.jpg", 2, 0, {"0"}},
    {"xmp/no_exif.jpg", 2, 80, {"CREDIT"}},
    {"xmp/no_exif.jpg", 2, 120, {"Der Goalie bin ig"}},
    {"xmp/no_exif.jpg", 2, 25, {"tag"}},
    {"xmp/BlueSquare.jpg", 2, 0, {"2"}},
    {"xmp/BlueSquare.jpg", 2, 5, {"Blue Square Test File - .jpg"}},
    {"xmp/BlueSquare.jpg", 2, 25, {"XMP", "Blue Square", "test file", "Photoshop", ".jpg"}},
    {"xmp/BlueSquare.jpg",
     2,
     120,
     {"XMPFiles BlueSquare test file, created in Photoshop CS2, saved as .psd, .jpg, and .tif."}},
    {"orientation/landscape_1.jpg", 1, 90, {"\x1B%G"}},
    {"orientation/landscape_1.jpg", 2, 0, {"2"}},
};

// Trims spaces only, and works on its own copy of the text. The check for empty text must come
// first, since back() needs at least one character.
QString TrimRight(QString Text) {
  while (!Text.isEmpty() && Text.back() == ' ') Text.chop(1);
  return Text;
}

}  // namespace

TEST(IPTCSamples, ReadTheDatasetsExiftoolReports) {
  for (const TExpectedDataset &E : SampleDatasets) {
    SCOPED_TRACE(std::string(E.File) + " " + std::to_string(E.Record) + ":" + std::to_string(E.ID));
    TIPTCData Data;
    ASSERT_TRUE(Data.LoadFromGraphic(QStringLiteral(CORVALEN_SAMPLES_DIR "/") + E.File));
    QStringList Values;
    for (TIPTCTag *Tag : Data.Section(TIPTCSectionID(E.Record)))
      if (Tag->ID() == E.ID) Values << TrimRight(Tag->AsString());
    EXPECT_EQ(Values, E.Values);
  }
  // Nothing beyond the table: the sample's dataset count as exiftool lists it.
  TIPTCData Sample;
  Sample.LoadFromGraphic(QStringLiteral(CORVALEN_SAMPLES_DIR "/iptc/canon_hdr_NO.jpg"));
  int Count = 0;
  // Counts over all records, so a stray dataset in any of them would show. The three expected are
  // the file's rows above: 1:90, 2:0 and 2:120.
  for (TIPTCSection &Section : Sample) Count += Section.Count();
  EXPECT_EQ(Count, 3);
}

TEST(IPTCSamples, ExiftoolReadsWhatWeWrite) {
  const QString Tool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
  if (Tool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  // An 8-bit source copied into a fresh object, and a fresh UTF-8 object.
  TIPTCData Latin;
  Load(Latin, Dataset(2, 25, "k1") + Dataset(2, 25, "k2") + Dataset(2, 120, "M\xFCller"));
  TIPTCData Copy;
  Copy.Assign(&Latin);
  TIPTCData Fresh;
  Fresh.SetKeywords({"k1", "k2"});
  Fresh.SetCaptionOrAbstract(QString::fromUtf8("M\xC3\xBCller"));
  // The two objects store the same caption differently, Copy as FC without a mark and Fresh as C3
  // BC with one, yet exiftool must report the same text for both.
  for (TIPTCData *Data : {&Copy, &Fresh}) {
    const QString Name = Temp.filePath("out.jpg");
    QFile File(Name);
    // WriteOnly truncates, so the second round replaces the file of the first.
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Rewritten(*Data, JPEG("")));
    File.close();
    QProcess Run;
    // The charset option tells exiftool how to read IPTC text that has no mark, as in Copy; the
    // mark in Fresh takes precedence over it.
    Run.start(Tool, {"-j", "-charset", "iptc=cp1252", "-IPTC:Keywords", "-IPTC:Caption-Abstract", Name});
    ASSERT_TRUE(Run.waitForFinished(60000));
    // With -j exiftool prints an array with one object per file, and only one file is passed.
    const QJsonObject Tags = QJsonDocument::fromJson(Run.readAllStandardOutput()).array().at(0).toObject();
    EXPECT_EQ(Tags.value("Caption-Abstract").toString(), QString::fromUtf8("M\xC3\xBCller"));
    // Two keywords are needed here: exiftool writes a single one as a plain string, and toArray()
    // would then be empty.
    EXPECT_EQ(Tags.value("Keywords").toArray(), (QJsonArray{"k1", "k2"}));
  }
}
