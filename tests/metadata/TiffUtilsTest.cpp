// The TIFF structure parser: header, directories and their load errors, tag
// values, sub-directories, thumbnails, fractions; and the sample photos'
// EXIF blocks checked against values taken once from exiftool.
#include "metadata/container/TiffUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstring>
#include <functional>
#include <map>

#include "tests/support/TiffBuilder.h"

namespace {

// The values are ints so that hex literals above 0x7F, such as 0xFF, can be listed without a cast.
// A braced char list would reject them as narrowing where char is signed.
QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray R;
  for (int V : Values) R.append(char(V));
  return R;
}

// Members are destroyed in reverse order, so the directories and the parser go before the stream,
// and the stream before the bytes it was built over. Keep this order when adding members, and
// leave Data unchanged while the parser is in use.
struct TParsed {
  QByteArray Data;
  std::unique_ptr<TUserMemoryStream> Stream;
  std::shared_ptr<ITiffParser> Parser;
  std::vector<std::shared_ptr<IFoundTiffDirectory>> Chain;
};

// Keeps the bytes and the stream alive with the parser.
std::unique_ptr<TParsed> Parse(const QByteArray& Data) {
  auto P = std::make_unique<TParsed>();
  P->Data = Data;
  // Built over P->Data and not over the parameter, because callers pass temporaries that are gone
  // once the statement with the call ends.
  P->Stream = std::make_unique<TUserMemoryStream>(P->Data.constData(), P->Data.size());
  P->Parser = ParseTiff(*P->Stream);
  // ParseTiff throws on an unreadable header, so this walk starts only for an accepted one. Chain
  // then holds the linked directories in file order, and may be empty.
  auto E = P->Parser->GetEnumerator();
  while (E.MoveNext()) P->Chain.push_back(E.Current());
  return P;
}

// Index counts elements of T, not bytes, and nothing checks it against the data size, so callers
// must know the element count. The copy avoids unaligned access. Bytes are read in the machine's
// own order, which works because the parser has already swapped the tag's data.
template <typename T>
T ValueAt(ITiffTag& Tag, int Index) {
  T V;
  std::memcpy(&V, Tag.Data().data().constData() + Index * sizeof(T), sizeof(T));
  return V;
}

// ---------------------------------------------------------------------------
// Header

TEST(TiffHeader, ByteOrderComesFromTheStored42) {
  // The two letters only have to match each other; the position of the 0x2A byte decides the
  // order. "MM" followed by 2A 00 is therefore little-endian and "II" followed by 00 2A
  // big-endian, while "IM", a 0x2B and a three-byte head are refused. The explicit lengths are
  // needed because the literals contain zero bytes.
  struct Case {
    QByteArray Head;
    bool Valid;
    TEndianness Order;
  } Cases[] = {
      {QByteArray("II\x2A\0", 4), true, SmallEndian},  {QByteArray("MM\0\x2A", 4), true, BigEndian},
      {QByteArray("MM\x2A\0", 4), true, SmallEndian},  {QByteArray("II\0\x2A", 4), true, BigEndian},
      {QByteArray("IM\x2A\0", 4), false, SmallEndian}, {QByteArray("II\x2B\0", 4), false, SmallEndian},
      {QByteArray("II\x2A", 3), false, SmallEndian},
  };
  for (const Case& C : Cases) {
    for (bool Move : {false, true}) {
      TUserMemoryStream S(C.Head.constData(), C.Head.size());
      // Start from the opposite of the expected order, so that a call which reports success
      // without setting Order is caught.
      TEndianness Order = C.Order == SmallEndian ? BigEndian : SmallEndian;
      EXPECT_EQ(TryReadTiffHeader(S, Order, Move), C.Valid) << C.Head.toHex().toStdString();
      if (C.Valid) {
        EXPECT_EQ(Order, C.Order) << C.Head.toHex().toStdString();
      }
      // The stream advances by the four header bytes only when the header is valid and a move was
      // asked for. In the other cases, including a refused header, the position stays at 0.
      EXPECT_EQ(S.pos(), C.Valid && Move ? 4 : 0) << C.Head.toHex().toStdString();
    }
  }
}

TEST(TiffHeader, UnreadableHeaderRaisesInvalidTiffData) {
  // The third block has a correct start but is 7 bytes long. The byte order and the 42 take four
  // bytes and the first directory's offset another four, so the offset is one byte short.
  for (const QByteArray& Data : {QByteArray(), QByteArray("GIF89a\0\0", 8), QByteArray("II\x2A\0\x08\0\0", 7)}) {
    TUserMemoryStream S(Data.constData(), Data.size());
    try {
      ParseTiff(S);
      // Reached only when ParseTiff returned normally. An exception of another type passes the
      // handler below and fails the test through the framework.
      ADD_FAILURE() << Data.toHex().toStdString();
    } catch (const EInvalidTiffData& E) {
      EXPECT_STREQ(E.what(), "Invalid TIFF data");
    }
  }
}

// ---------------------------------------------------------------------------
// Directories and values

TEST(TiffDirectories, EmptyDirectoryAndEmptyChain) {
  auto P = Parse(TTiffBuilder(SmallEndian)
                     .Directory(
                         0, [](auto&) {}, 0)
                     .Data());
  // A directory with no entries is still a directory: it joins the chain with index 0 and no
  // error, in contrast to a first offset of 0, which gives an empty chain.
  ASSERT_EQ(P->Chain.size(), 1u);
  EXPECT_EQ(P->Chain[0]->TagCount(), 0);
  EXPECT_TRUE(P->Chain[0]->LoadErrors().IsEmpty());
  EXPECT_TRUE(P->Chain[0]->IsLastDirectoryInFile());
  EXPECT_EQ(P->Chain[0]->Index(), 0);
  EXPECT_EQ(P->Chain[0]->Parent(), nullptr);

  EXPECT_TRUE(Parse(TTiffBuilder(BigEndian, 0)
                        .Directory(
                            0, [](auto&) {}, 0)
                        .Data())
                  ->Chain.empty())
      << "a first offset of 0 yields no directories";
}

TEST(TiffDirectories, InlineAndOffsetValuesInBothOrders) {
  for (TEndianness E : {SmallEndian, BigEndian}) {
    TTiffBuilder B(E);
    B.Directory(
        3,
        [](TTiffBuilder& D) {
          // The rational's offset is 8 header bytes + 2 count bytes + 36 for three 12-byte entries
          // + 4 for the next link = 50, the end of the directory. The data appended below has to
          // land exactly there.
          D.Entry(ttOrientation, dtWord, 2, 0).Entry(ttXResolution, dtLongWordFraction, 1, 8 + 2 + 36 + 4);
          // The ASCII entry is written field by field so that its four characters go in as raw
          // bytes, the same in both byte orders.
          D.U16(ttMake).U16(dtAscii).U32(4).Raw(QByteArray("Abc\0", 4));
        },
        0);
    // Patch the inline SHORT pair: 6 and 8, each in the block's order.
    QByteArray Data = B.Data();
    // A builder starts its block with an 8-byte header, so mid(8) leaves just the two SHORTs. They
    // replace the value field of the first entry at byte 18: header 8, entry count 2, then 8 bytes
    // of tag, type and element count.
    TTiffBuilder Pair(E);
    Pair.U16(6).U16(8);
    Data.replace(8 + 2 + 8, 4, Pair.Data().mid(8));
    TTiffBuilder Rational(E);
    Rational.U32(72).U32(1);
    // The directory ends at byte 50, so appending the 8 bytes of 72/1 here puts them at the offset
    // the second entry names.
    Data += Rational.Data().mid(8);

    auto P = Parse(Data);
    EXPECT_EQ(P->Parser->Endianness(), E);
    ASSERT_EQ(P->Chain.size(), 1u);
    auto Dir = P->Chain[0];
    EXPECT_TRUE(Dir->LoadErrors().IsEmpty());
    const TTiffTagInfoDynArray Infos = Dir->TagInfo();
    ASSERT_EQ(Infos.size(), 3u);
    // A value of up to four bytes sits in the entry itself, 8 bytes after its start. Two SHORTs
    // and four characters just fit; a RATIONAL needs 8 bytes and has to be stored elsewhere.
    EXPECT_EQ(Infos[0].DataOffset, Infos[0].HeaderOffset + 8) << "SHORT x2 is inline";
    EXPECT_EQ(Infos[1].DataOffset, 50u) << "RATIONAL x1 lies at its offset";
    EXPECT_EQ(Infos[2].DataOffset, Infos[2].HeaderOffset + 8) << "4-byte ASCII is inline";

    auto Tags = Dir->GetEnumerator();
    ASSERT_TRUE(Tags->MoveNext());
    EXPECT_EQ(ValueAt<uint16_t>(*Tags->Current(), 0), 6);
    EXPECT_EQ(ValueAt<uint16_t>(*Tags->Current(), 1), 8);
    ASSERT_TRUE(Tags->MoveNext());
    // The halves must be swapped as two 4-byte numbers. Reversing all 8 bytes at once would
    // exchange them and give 1 and 72 instead of 72 and 1.
    EXPECT_EQ(ValueAt<uint32_t>(*Tags->Current(), 0), 72u) << "numerator and denominator swapped apart";
    EXPECT_EQ(ValueAt<uint32_t>(*Tags->Current(), 1), 1u);
    EXPECT_EQ(Tags->Current()->OriginalDataOffset(), 50);
    ASSERT_TRUE(Tags->MoveNext());
    EXPECT_EQ(Tags->Current()->Data().data(), QByteArray("Abc\0", 4));
    EXPECT_EQ(Tags->Current()->Parent(), Dir.get());
    EXPECT_THROW(WriteByte(Tags->Current()->Data(), 1), EStreamError) << "a found tag's data is read-only";
    EXPECT_FALSE(Tags->MoveNext());
  }
}

// A damaged entry is normally kept in the list as ill-formed, so its neighbours stay readable. The
// wrap case declares 0x40000000 elements of 4 bytes: that is 2^32 bytes, which becomes 0 in 32-bit
// arithmetic and would pass for a tiny inline value.
TEST(TiffDirectories, DamagedEntries) {
  struct Case {
    const char* Name;
    std::function<void(TTiffBuilder&)> Fill;
    // The count written in front of the entries, which may differ from the number Fill adds.
    int DeclaredCount;
    int PadTo;
    // The number of entries that survive loading. With an oversized count and a bad first entry it
    // is 0, since nothing then suggests a real directory; with a sound count a bad first entry is
    // kept.
    size_t ExpectedEntries;
    TMetadataLoadErrors Errors;
    // Index of the entry expected to be ill-formed, or -1 to skip that check.
    int IllFormedAt;
  } Cases[] = {
      {"value offset inside the header",
       [](TTiffBuilder& D) {
         // Ten bytes do not fit in the entry, so 4 is taken as an offset, and it points into the
         // 8-byte header, where no value can lie.
         D.Entry(ttMake, dtAscii, 10, 4).Entry(ttModel, dtAscii, 2, 0).Entry(ttSoftware, dtAscii, 1, 0);
       },
       3,
       0,
       3,
       {leBadTagHeader},
       0},
      {"value runs past the end",
       [](TTiffBuilder& D) {
         // The block is 50 bytes long, so 1000 bytes starting at offset 8 run far past its end.
         D.Entry(ttMake, dtAscii, 2, 0).Entry(ttModel, dtAscii, 1000, 8).Entry(ttSoftware, dtAscii, 1, 0);
       },
       3,
       0,
       3,
       {leBadTagHeader},
       1},
      {"two type-0 entries in a row",
       [](TTiffBuilder& D) {
         // One type-0 entry is kept as ill-formed, but a second one directly after it ends the
         // list. Two of the four declared entries remain, and the sound one behind the pair is not
         // reached.
         D.Entry(ttMake, dtAscii, 2, 0)
             .Entry(ttModel, 0, 1, 0)
             .Entry(ttOrientation, 0, 1, 0)
             .Entry(ttSoftware, dtAscii, 1, 0);
       },
       4,
       0,
       2,
       {leBadTagCount, leBadTagHeader},
       1},
      {"count that would wrap in 32 bits",
       [](TTiffBuilder& D) { D.Entry(ttMake, dtLongWord, 0x40000000, 8).Entry(ttModel, dtAscii, 2, 0); },
       2,
       0,
       2,
       {leBadTagHeader},
       0},
      {"count too large for the block",
       [](TTiffBuilder& D) {
         // The directory starts at 8 in a block padded to 100 bytes. After the 2-byte count 90
         // bytes are left, room for seven whole 12-byte entries, so the declared 65535 is cut to
         // 7.
         for (uint16_t ID = 1; ID <= 7; ++ID) D.Entry(ID, dtByte, 1, 0);
       },
       0xFFFF,
       100,
       7,
       {leBadTagCount},
       -1},
      {"count too large and the first entry bad",
       [](TTiffBuilder& D) { D.Entry(ttMake, 99, 2, 0); },
       0xFFFF,
       100,
       0,
       {leBadTagCount, leBadTagHeader},
       -1},
  };
  for (const Case& C : Cases) {
    TTiffBuilder B(SmallEndian);
    B.U16(uint32_t(C.DeclaredCount));
    C.Fill(B);
    // The zero is the link to the next directory. PadTo is 0 in the cases where the block should
    // keep its natural size.
    B.U32(0).PadTo(C.PadTo);
    auto P = Parse(B.Data());
    ASSERT_EQ(P->Chain.size(), 1u) << C.Name;
    auto Dir = P->Chain[0];
    EXPECT_EQ(Dir->LoadErrors(), C.Errors) << C.Name;
    const auto Infos = Dir->TagInfo();
    EXPECT_EQ(Infos.size(), C.ExpectedEntries) << C.Name;
    // EXPECT_EQ above does not stop the test, so the index is checked again before it is used on a
    // list that may be too short.
    if (C.IllFormedAt >= 0 && size_t(C.IllFormedAt) < Infos.size()) {
      EXPECT_FALSE(Infos[C.IllFormedAt].IsWellFormed()) << C.Name;
      // An ill-formed entry reports no data whatever count it declares, so code that sizes a
      // buffer from it gets 0.
      EXPECT_EQ(Infos[C.IllFormedAt].DataSize(), 0) << C.Name;
    }
    // Every tag, sound or not, can be created without reading outside the block.
    auto Tags = Dir->GetEnumerator();
    while (Tags->MoveNext()) EXPECT_LE(Tags->Current()->Data().size(), B.Size()) << C.Name;
  }
}

TEST(TiffDirectories, BadOffsetAndChainLinks) {
  // IFD0 at 8 links to an IFD1 far beyond the block.
  auto P = Parse(TTiffBuilder(SmallEndian)
                     .Directory(
                         0, [](auto&) {}, 5000)
                     .Data());
  // A link that leads outside the block is dropped and the directory holding it counts as the last
  // one, without an extra entry in the chain.
  ASSERT_EQ(P->Chain.size(), 1u);
  EXPECT_TRUE(P->Chain[0]->IsLastDirectoryInFile());

  // A first offset past the end.
  auto Q = Parse(TTiffBuilder(SmallEndian, 4000).Data());
  // A bad first offset is treated differently from a bad link: it yields one directory without
  // tags that carries leBadOffset, so the caller can see why nothing was found.
  ASSERT_EQ(Q->Chain.size(), 1u);
  EXPECT_EQ(Q->Chain[0]->LoadErrors(), TMetadataLoadErrors{leBadOffset});
  EXPECT_EQ(Q->Chain[0]->TagCount(), 0);

  // IFD0 -> IFD1 -> IFD0: the walk stops instead of looping.
  TTiffBuilder C(BigEndian);
  // An empty directory takes 6 bytes, 2 for the count and 4 for the link. The one at 8 is
  // therefore followed by one at 14, and that one links back to 8.
  C.Directory(
       0, [](auto&) {}, 14)
      .Directory(
          0, [](auto&) {}, 8);
  auto R = Parse(C.Data());
  ASSERT_EQ(R->Chain.size(), 2u);
  EXPECT_FALSE(R->Chain[0]->IsLastDirectoryInFile());
  EXPECT_EQ(R->Chain[1]->Index(), 1);
}

// The search relies on the ascending order that TIFF prescribes for tag IDs. Looking for 272
// (ttModel), it passes 271 and stops at 274, so the misplaced entry at the end is not found
// although TagInfo would list it.
TEST(TiffDirectories, FindTagAndTagExistsScanSortedIDs) {
  TTiffBuilder B(SmallEndian);
  B.Directory(
      4,
      [](TTiffBuilder& D) {
        D.Entry(ttMake, dtAscii, 2, 0).Entry(ttOrientation, dtWord, 1, 3).Entry(ttSoftware, dtAscii, 3, 0);
        D.Entry(ttModel, dtAscii, 1, 0);  // out of order: hidden behind 305
      },
      0);
  auto P = Parse(B.Data());
  auto Dir = P->Chain[0];
  std::shared_ptr<ITiffTag> Tag;
  ASSERT_TRUE(Dir->FindTag(ttOrientation, Tag));
  EXPECT_EQ(Tag->ID(), ttOrientation);
  EXPECT_EQ(ValueAt<uint16_t>(*Tag, 0), 3);
  EXPECT_FALSE(Dir->FindTag(ttModel, Tag)) << "the scan stops at the first greater ID";
  EXPECT_FALSE(Dir->FindTag(ttArtist, Tag));

  // TagExists wants the type to be in the set and the element count to lie in Min to Max, both
  // ends included. ttSoftware has 3 elements: 1 to 3 matches, 4 to 10 does not. A tag that FindTag
  // misses is missing here too.
  struct Case {
    TTiffTagID ID;
    TTiffDataTypes Types;
    int32_t Min, Max;
    bool Exists;
  } Cases[] = {
      {ttOrientation, {dtWord}, 1, 1, true},
      {ttOrientation, {dtLongWord}, 1, 1, false},
      {ttOrientation, TTiffDataTypes::All(), 2, 5, false},
      {ttSoftware, {dtAscii}, 1, 3, true},
      {ttSoftware, {dtAscii}, 4, 10, false},
      {ttModel, TTiffDataTypes::All(), 0, 10, false},
  };
  for (const Case& C : Cases) EXPECT_EQ(Dir->TagExists(C.ID, C.Types, C.Min, C.Max), C.Exists) << C.ID;
  // All() is a bounded set of types, not a wildcard: a type number outside it is still refused.
  EXPECT_FALSE(TTiffDataTypes::All().Contains(16));
}

// ---------------------------------------------------------------------------
// Sub-directories

TEST(TiffSubDirectories, CandidateRules) {
  // A LONG is a candidate only under a tag known to point to a directory, since strip offsets,
  // JPEG offsets and image widths look just the same. The sub-directory type is enough under any
  // ID. In both cases exactly one element is required, and SHORT or signed LONG does not qualify.
  struct Case {
    TTiffTagID ID;
    TTiffDataType Type;
    int32_t Count;
    bool Candidate;
  } Cases[] = {
      {ttExifOffset, dtLongWord, 1, true},
      {ttJPEGInterchangeFormat, dtLongWord, 1, false},
      {ttStripOffsets, dtLongWord, 1, false},
      {ttExifImageWidth, dtLongWord, 1, false},
      {ttJPEGInterchangeFormat, dtSubDirectory, 1, true},
      {1234, dtSubDirectory, 1, true},
      {ttExifOffset, dtLongWord, 2, false},
      {ttExifOffset, dtWord, 1, false},
      {ttGPSOffset, dtLongInt, 1, false},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(IsSubDirectoryCandidate(C.ID, C.Type, C.Count), C.Candidate) << C.ID << "/" << int(C.Type);
}

TEST(TiffSubDirectories, TwoVersusThreeEntriesWithALoadError) {
  // The first entry damaged by a type no TIFF reader knows, or by type 0:
  // a short list with a type-0 entry beside a sound one is a camera's own.
  struct Case {
    int Entries;
    bool Damaged;
    bool Accepted;
    // Used by the cases that leave the last initializer out.
    uint16_t BadType = 99;
  } Cases[] = {{2, true, false}, {3, true, true}, {1, false, true}, {2, true, true, 0}, {1, true, false, 0}};
  // One unknown type among two entries is refused, but among three it is tolerated. A type-0 entry
  // is tolerated even among two, provided the other is sound; alone it is refused.
  for (const Case& C : Cases) {
    // The main directory takes 8 + 2 + 12 + 4 = 26 bytes, header included, so the second Directory
    // call writes the sub-directory at exactly this offset.
    const uint32_t SubOffset = 8 + 2 + 12 + 4;
    TTiffBuilder B(SmallEndian);
    B.Directory(
        1, [&](TTiffBuilder& D) { D.Entry(ttExifOffset, dtLongWord, 1, SubOffset); }, 0);
    B.Directory(
        C.Entries,
        [&](TTiffBuilder& D) {
          for (int I = 0; I < C.Entries; ++I)
            D.Entry(uint16_t(100 + I), I == 0 && C.Damaged ? C.BadType : uint16_t(dtByte), 1, 0);
        },
        0);
    auto P = Parse(B.Data());
    auto Dir = P->Chain.at(0);
    std::shared_ptr<ITiffTag> Pointer;
    ASSERT_TRUE(Dir->FindTag(ttExifOffset, Pointer));
    std::shared_ptr<IFoundTiffDirectory> Sub;
    EXPECT_EQ(P->Parser->TryParseSubDirectory(*Pointer, Sub), C.Accepted) << C.Entries << " entries";
    std::shared_ptr<IFoundTiffDirectory> ByInfo;
    // A sub-directory can be opened through a tag object or through the directory and its raw
    // entry. Both ways must reach the same verdict.
    EXPECT_EQ(P->Parser->TryParseSubDirectory(Dir, Dir->TagInfo()[0], ByInfo), C.Accepted);
    if (C.Accepted) {
      ASSERT_TRUE(Sub);
      // In the main chain Index is a position; for a sub-directory it is the ID of the tag that
      // pointed to it.
      EXPECT_EQ(Sub->Index(), ttExifOffset);
      EXPECT_EQ(Sub->Parent(), Dir.get());
      // The tolerated damaged entry still counts as a tag.
      EXPECT_EQ(Sub->TagCount(), C.Entries);
    } else {
      EXPECT_FALSE(Sub);
    }
  }
}

TEST(TiffSubDirectories, DetachedDirectoryWithShiftedOffsets) {
  // A maker-note-like block: a directory at 4 whose value offsets are 14 bytes short.
  QByteArray Note = QByteArray("HDR\0", 4);
  TTiffBuilder Dir(BigEndian);
  // The value takes 6 bytes and so lies at an offset. The entry says 8, and the shift of 14 makes
  // it 22: 4 signature bytes + 2 count + 12 entry + 4 link, which is where the text is appended.
  Dir.U16(1).Entry(ttMake, dtAscii, 6, 8).U32(0);
  Note += Dir.Data().mid(8) + "Canon";
  // Appending a literal stops before its terminator, yet the entry counts six bytes, so the zero
  // is added by hand.
  Note.append('\0');
  TUserMemoryStream S(Note.constData(), Note.size());
  std::shared_ptr<IFoundTiffDirectory> Found;
  ParseTiffDirectory(S, BigEndian, Found, 0, 4, 14);
  // Found by a direct call, the directory has neither a place in a chain nor a pointing tag, hence
  // -1 and no parent.
  EXPECT_EQ(Found->Index(), -1);
  EXPECT_EQ(Found->Parent(), nullptr);
  std::shared_ptr<ITiffTag> Make;
  ASSERT_TRUE(Found->FindTag(ttMake, Make));
  EXPECT_EQ(Make->Data().data(), QByteArray("Canon\0", 6));
}

// ---------------------------------------------------------------------------
// Thumbnails

// Remembers what it was loaded from.
class TCapture : public IStreamPersist {
 public:
  void LoadFromStream(QIODevice& Stream) override {
    Source = &Stream;
    Bytes = Stream.readAll();
  }
  void SaveToStream(QIODevice&) override {}
  // Kept for comparing addresses, as the stream may be gone once the load returns. It stays null
  // if LoadFromStream was not called.
  QIODevice* Source = nullptr;
  QByteArray Bytes;
};

QByteArray ThumbnailBlock(const QByteArray& JPEG, const QByteArray& After, bool WithStrips) {
  const int Entries = WithStrips ? 3 : 2;
  const uint32_t IFD1 = 8 + 2 + 4;
  // IFD0 is empty, so IFD1 starts at 14. With two entries the JPEG begins at 14 + 2 + 24 + 4 = 44,
  // with three at 56, directly behind the directories, where the return statement appends it.
  const uint32_t ThumbAt = IFD1 + 2 + 12 * Entries + 4;
  TTiffBuilder B(SmallEndian);
  B.Directory(
      0, [](auto&) {}, IFD1);
  B.Directory(
      Entries,
      [&](TTiffBuilder& D) {
        if (WithStrips) D.Entry(ttStripOffsets, dtLongWord, 1, ThumbAt);
        D.Entry(ttJPEGInterchangeFormat, dtLongWord, 1, ThumbAt);
        D.Entry(ttJPEGInterchangeFormatLength, dtLongWord, 1, uint32_t(JPEG.size()));
      },
      0);
  return B.Data() + JPEG + After;
}

TEST(TiffThumbnails, FoundByItsMarkersNotItsLength) {
  // A minimal JPEG: start marker, a scan header whose length of 2 covers just itself, two bytes of
  // scan data and the end marker. Cutting it to 8 bytes removes the end marker alone.
  const QByteArray JPEG = Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x10, 0x20, 0xFF, 0xD9});
  struct Case {
    const char* Name;
    QByteArray JPEGBytes, After;
    bool Straight;
  } Cases[] = {
      {"EOI then other bytes: a copy of the JPEG", JPEG, "padding", false},
      {"no EOI, runs to the end: straight from the stream", JPEG.left(8), {}, true},
  };
  for (const Case& C : Cases) {
    auto P = Parse(ThumbnailBlock(C.JPEGBytes, C.After, false));
    ASSERT_EQ(P->Chain.size(), 2u);
    auto IFD1 = P->Chain[1];
    EXPECT_TRUE(IFD1->IsThumbnailDirectory()) << C.Name;
    TCapture Dest;
    ASSERT_TRUE(IFD1->TryLoadThumbnail(Dest)) << C.Name;
    EXPECT_EQ(Dest.Bytes, C.JPEGBytes) << C.Name;
    // A destination may read to the end of what it is given, as TCapture does. With bytes behind
    // the end marker it must therefore get a separate copy; if the JPEG runs to the end of the
    // block, the parser's own stream will do.
    EXPECT_EQ(Dest.Source == P->Stream.get(), C.Straight) << C.Name;
    QByteArray Copy;
    ASSERT_TRUE(IFD1->TryLoadThumbnail(Copy));
    EXPECT_EQ(Copy, C.JPEGBytes) << C.Name;
  }

  auto Strips = Parse(ThumbnailBlock(JPEG, {}, true));
  EXPECT_FALSE(Strips->Chain[1]->IsThumbnailDirectory()) << "strip offsets mean an uncompressed thumbnail";
  EXPECT_FALSE(Strips->Chain[0]->IsThumbnailDirectory());

  auto NotJPEG = Parse(ThumbnailBlock("not a jpeg", {}, false));
  TCapture Dest;
  EXPECT_FALSE(NotJPEG->Chain[1]->TryLoadThumbnail(Dest));
  // The data is checked before the destination is called, so a failed load leaves the destination
  // untouched.
  EXPECT_EQ(Dest.Source, nullptr);
}

TEST(TiffThumbnails, ErrorsWhileLoadingAreSwallowed) {
  class TFailing : public IStreamPersist {
   public:
    void LoadFromStream(QIODevice&) override { throw EReadError(); }
    void SaveToStream(QIODevice&) override {}
  } Dest;
  // The JPEG is well formed, so the load gets as far as the destination and the exception comes
  // from there. TryLoadThumbnail has to turn it into false.
  auto P = Parse(ThumbnailBlock(Bytes({0xFF, 0xD8, 0xFF, 0xD9}), {}, false));
  EXPECT_FALSE(P->Chain[1]->TryLoadThumbnail(Dest));
}

// ---------------------------------------------------------------------------
// Fractions

TEST(TiffFractions, TextAndQuotient) {
  // A denominator of 1 is left out of the text. A denominator of 0 gives empty text and a quotient
  // of 0 instead of a division, whatever the numerator. The last case exceeds the signed 32-bit
  // range and has a half, so a signed or integer division would show.
  struct Case {
    uint32_t N, D;
    const char* Text;
    double Quotient;
  } Cases[] = {{72, 1, "72", 72},
               {1, 250, "1/250", 0.004},
               {0, 0, "", 0},
               {5, 0, "", 0},
               {4294967295u, 2, "4294967295/2", 2147483647.5}};
  for (const Case& C : Cases) {
    const auto F = TTiffLongWordFraction::Create(C.N, C.D);
    EXPECT_EQ(F.AsString(), QString::fromLatin1(C.Text));
    EXPECT_DOUBLE_EQ(double(F.Quotient()), C.Quotient);
    EXPECT_EQ(F.MissingOrInvalid(), C.D == 0);
  }
  EXPECT_EQ(TTiffLongIntFraction::Create(-1, 3).AsString(), QStringLiteral("-1/3"));
  // The numerator fills the low 32 bits and the denominator the high ones, so 1/2 packs to
  // 8589934593.
  EXPECT_EQ(TTiffLongWordFraction::Create(1, 2).PackedValue(), (uint64_t(2) << 32) | 1);
}

TEST(TiffFractions, FromStrings) {
  // A plain number gets the denominator 1. Text that is no number, has a second slash, a sign or a
  // part above 4294967295 gives 0/0. "1/0" is read as written, yet still counts as invalid because
  // of its denominator.
  struct Case {
    const char* Text;
    uint32_t N, D;
  } Unsigned[] = {{"1/0", 1, 0},          {"abc", 0, 0},  {"7", 7, 1},
                  {"3/4/5", 0, 0},        {"-1/2", 0, 0}, {"4294967295/1", 4294967295u, 1},
                  {"4294967296/1", 0, 0}, {"", 0, 0}};
  for (const Case& C : Unsigned) {
    const auto F = TTiffLongWordFraction::CreateFromString(QString::fromLatin1(C.Text));
    EXPECT_EQ(F.Numerator, C.N) << C.Text;
    EXPECT_EQ(F.Denominator, C.D) << C.Text;
  }
  const auto S = TTiffLongIntFraction::CreateFromString("-3/4");
  EXPECT_EQ(S.Numerator, -3);
  EXPECT_EQ(S.Denominator, 4);
  EXPECT_TRUE(TTiffLongWordFraction::CreateFromString("1/0").MissingOrInvalid());
}

TEST(TiffFractions, FromQuotients) {
  // The results agree with steps of 1/10000 reduced to lowest terms: 2.5 is 25000/10000, hence
  // 5/2, while 0.00004 would be 0.4/10000 and becomes 0/1. The sign stays on the numerator, and
  // zero gets the denominator 1, so it remains a valid fraction.
  struct Case {
    double Q;
    int32_t N, D;
  } Cases[] = {{2.5, 5, 2}, {0.0001, 1, 10000}, {-2.5, -5, 2}, {0, 0, 1}, {72, 72, 1}, {0.00004, 0, 1}};
  for (const Case& C : Cases) {
    const auto F = TTiffLongIntFraction::Create(C.Q);
    EXPECT_EQ(F.Numerator, C.N) << C.Q;
    EXPECT_EQ(F.Denominator, C.D) << C.Q;
  }
  EXPECT_EQ(TTiffLongWordFraction::Create(2.5), TTiffLongWordFraction::Create(5u, 2u));
  // 3000000000 is above the signed limit of 2147483647 and raises an error. The unsigned type does
  // not raise: 5000000000 is reduced modulo 2^32.
  EXPECT_THROW(TTiffLongIntFraction::Create(3000000000.0), ERangeCheckError);
  EXPECT_NO_THROW(TTiffLongWordFraction::Create(5000000000.0)) << "the unsigned record keeps the low 32 bits";
}

// ---------------------------------------------------------------------------
// Sample photos against exiftool

// The EXIF block of a JPEG: APP1 data after "Exif" 00 00.
QByteArray ExifBlockOf(const QString& Path) {
  QFile File(Path);
  // Empty stands both for a file that cannot be opened and for a photo without EXIF; the caller
  // treats either as a failure.
  if (!File.open(QIODevice::ReadOnly)) return {};
  auto Parser = JPEGHeader(File, TJPEGMarkers{jmApp1});
  // APP1 segments can also carry XMP, so each is tested before it is taken. Cutting off the six
  // signature bytes puts the TIFF header at position 0, from which the block's offsets count.
  while (Parser->MoveNext())
    if (Parser->Current()->IsExifBlock(true)) return Parser->Current()->Data().data().mid(6);
  return {};
}

TEST(TiffSamples, DirectoriesMatchExiftool) {
  QFile Table(QStringLiteral(CORVALEN_TEST_DATA "/exiftool_ifd.txt"));
  ASSERT_TRUE(Table.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream In(&Table);
  int Photos = 0;
  while (!In.atEnd()) {
    const QString Line = In.readLine();
    if (Line.startsWith(u'#') || Line.trimmed().isEmpty()) continue;
    // A line has three parts: the photo's path under the samples directory, the tag counts by
    // directory as name=count pairs, and IFD0's tags as ID:count pairs.
    const QStringList Parts = Line.split(u'|');
    ASSERT_EQ(Parts.size(), 3) << Line.toStdString();
    const std::string Name = Parts[0].toStdString();
    std::map<QString, int> Counts;
    for (const QString& Pair : Parts[1].split(u' ', Qt::SkipEmptyParts))
      Counts[Pair.section(u'=', 0, 0)] = Pair.section(u'=', 1).toInt();

    const QByteArray Block = ExifBlockOf(QStringLiteral(CORVALEN_SAMPLES_DIR "/") + Parts[0]);
    ASSERT_FALSE(Block.isEmpty()) << Name;
    auto P = Parse(Block);
    ASSERT_FALSE(P->Chain.empty()) << Name;
    ++Photos;

    // IFD0: every tag ID and element count, in file order.
    QStringList Got;
    // Each tag becomes four hex digits and a decimal count, so ID 0x010F with 6 elements reads
    // "010f:6". The joined text is compared as a whole, which makes a wrong order fail as well as
    // a wrong value.
    for (const TTiffTagInfo& Info : P->Chain[0]->TagInfo())
      Got << QStringLiteral("%1:%2").arg(Info.ID, 4, 16, QLatin1Char('0')).arg(Info.ElementCount);
    EXPECT_EQ(Got.join(u' ').toStdString(), Parts[2].toStdString()) << Name;
    EXPECT_TRUE(P->Chain[0]->LoadErrors().IsEmpty()) << Name;

    // The sub-directories, as the EXIF loader follows them.
    auto Follow = [&](const std::shared_ptr<IFoundTiffDirectory>& From, TTiffTagID ID) {
      std::shared_ptr<ITiffTag> Pointer;
      std::shared_ptr<IFoundTiffDirectory> Sub;
      // A null start, a missing pointer tag and a refused directory all end in null. That lets the
      // result for Exif be passed on for InteropIFD without a check in between.
      if (From && From->FindTag(ID, Pointer) && P->Parser->TryParseSubDirectory(*Pointer, Sub)) return Sub;
      return std::shared_ptr<IFoundTiffDirectory>();
    };
    auto Exif = Follow(P->Chain[0], ttExifOffset);
    struct Sub {
      const char* Name;
      std::shared_ptr<IFoundTiffDirectory> Dir;
    } Subs[] = {{"ExifIFD", Exif},
                {"GPS", Follow(P->Chain[0], ttGPSOffset)},
                {"InteropIFD", Follow(Exif, ttInteropOffset)},
                {"IFD1", P->Chain.size() > 1 ? P->Chain[1] : nullptr}};
    for (const Sub& S : Subs) {
      const auto It = Counts.find(QString::fromLatin1(S.Name));
      // A directory the table does not list for this photo is not compared; one that it lists must
      // have been found.
      if (It == Counts.end()) continue;
      ASSERT_TRUE(S.Dir) << Name << ": " << S.Name;
      EXPECT_EQ(S.Dir->TagCount(), It->second) << Name << ": " << S.Name;
    }
    // Every tag value of every directory can be read.
    for (const Sub& S : Subs) {
      if (!S.Dir) continue;
      auto Tags = S.Dir->GetEnumerator();
      while (Tags->MoveNext()) ASSERT_TRUE(Tags->Current());
    }
  }
  // Guards against an empty or shortened table, with which the loop would pass without having
  // checked much.
  EXPECT_GT(Photos, 30);
}

}  // namespace
