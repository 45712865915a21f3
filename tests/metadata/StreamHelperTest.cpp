// Byte-order aware stream routines and the two memory stream classes.
#include "metadata/container/StreamHelper.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <functional>

namespace {

// Taking int and casting lets callers list values such as 0xFF, which would be a narrowing error
// in a list of signed char. Appending one by one also keeps zero bytes, where a string literal
// would end.
QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray R;
  for (int V : Values) R.append(char(V));
  return R;
}

// Each call gets a fresh buffer, so the result holds just what Write produced, starting at offset
// 0.
QByteArray Written(const std::function<void(QIODevice&)>& Write) {
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  Write(Out);
  return Out.data();
}

TEST(StreamHelper, ReadsNumbersInEitherByteOrder) {
  const QByteArray Data = Bytes({0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFE});
  QBuffer S;
  S.setData(Data);
  S.open(QIODevice::ReadOnly);

  uint16_t W;
  int32_t I;
  uint32_t L;
  ASSERT_TRUE(TryReadWord(S, BigEndian, W));
  EXPECT_EQ(W, 0x1234);
  // Reading goes on from offset 2, so the bytes 56 78 give 0x7856 with the low byte first. The
  // next four, FF FF FF FE, are -2 as a signed big-endian number.
  ASSERT_TRUE(TryReadWord(S, SmallEndian, W));
  EXPECT_EQ(W, 0x7856);
  ASSERT_TRUE(TryReadLongInt(S, BigEndian, I));
  EXPECT_EQ(I, -2);
  S.seek(0);
  ASSERT_TRUE(TryReadLongWord(S, SmallEndian, L));
  EXPECT_EQ(L, 0x78563412u);
  ASSERT_TRUE(TryReadLongWord(S, BigEndian, L));
  EXPECT_EQ(L, 0xFFFFFFFEu);
}

TEST(StreamHelper, ShortReadsRewindAndReport) {
  QBuffer S;
  S.setData(Bytes({1, 2, 3}));
  S.open(QIODevice::ReadOnly);
  // Starting at 1 instead of 0 tells a relative rewind from a jump to the start: two of the four
  // bytes wanted can be read, and the position must return from 3 to 1.
  S.seek(1);

  uint32_t L;
  EXPECT_FALSE(TryReadLongWord(S, SmallEndian, L));
  EXPECT_EQ(S.pos(), 1) << "seeks back by the bytes actually read";
  char Buffer[4];
  EXPECT_FALSE(TryReadBuffer(S, Buffer, 4));
  EXPECT_EQ(S.pos(), 1);
  EXPECT_THROW(ReadDouble(S, BigEndian), EReadError);

  // Position 3 is the end of the data, so even a single byte is too much to ask.
  S.seek(3);
  try {
    ReadByte(S);
    FAIL() << "no exception at the end of the stream";
  } catch (const EMirnExifException& E) {
    EXPECT_STREQ(E.what(), "Stream read error");
  }
}

TEST(StreamHelper, WritesNumbersInEitherByteOrder) {
  // Expected bytes are spelled out by hand instead of being read back, so a mistake shared by
  // reader and writer can't hide. For example, -2 as a 16-bit number is FF FE, and the double 1.0
  // is 3F F0 followed by six zero bytes.
  struct Case {
    const char* Name;
    std::function<void(QIODevice&)> Write;
    QByteArray Expected;
  } Cases[] = {
      {"word BE", [](QIODevice& S) { WriteWord(S, 0x1234, BigEndian); }, Bytes({0x12, 0x34})},
      {"word LE", [](QIODevice& S) { WriteWord(S, 0x1234, SmallEndian); }, Bytes({0x34, 0x12})},
      {"smallint BE", [](QIODevice& S) { WriteSmallInt(S, -2, BigEndian); }, Bytes({0xFF, 0xFE})},
      {"longword BE", [](QIODevice& S) { WriteLongWord(S, 0x01020304, BigEndian); }, Bytes({1, 2, 3, 4})},
      {"longint LE", [](QIODevice& S) { WriteLongInt(S, -2, SmallEndian); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"double BE", [](QIODevice& S) { WriteDouble(S, 1.0, BigEndian); }, Bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
      {"double LE", [](QIODevice& S) { WriteDouble(S, 1.0, SmallEndian); }, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"wide BE", [](QIODevice& S) { WriteWideChars(S, QStringLiteral("A\u00e9"), BigEndian); },
       Bytes({0, 'A', 0, 0xE9})},
      {"wide LE", [](QIODevice& S) { WriteWideChars(S, QStringLiteral("A\u00e9"), SmallEndian); },
       Bytes({'A', 0, 0xE9, 0})},
      {"raw",
       [](QIODevice& S) {
         WriteRawBytes(S, Bytes({0, 0xFF, 7}));
       },
       Bytes({0, 0xFF, 7})},
      {"utf8 format", [](QIODevice& S) { WriteUTF8Fmt(S, "%s=%d", "\xC3\xA4", 5); }, QByteArray("\xC3\xA4=5")},
  };
  for (const Case& C : Cases) EXPECT_EQ(Written(C.Write), C.Expected) << C.Name;
}

TEST(StreamHelper, DoubleRoundTripsThroughBothOrders) {
  for (TEndianness E : {SmallEndian, BigEndian}) {
    QBuffer S;
    S.open(QIODevice::ReadWrite);
    WriteDouble(S, -1234.5678, E);
    // Reads and writes share one position, which stands at 8 after the write.
    S.seek(0);
    // Exact equality is right here, as the same eight bytes come back and no arithmetic is done on
    // them.
    EXPECT_EQ(ReadDouble(S, E), -1234.5678);
  }
}

TEST(StreamHelper, MatchStreamBytesRewindsAsAsked) {
  QBuffer S;
  S.setData(QByteArray("8BIMrest"));
  S.open(QIODevice::ReadOnly);

  // The last argument matters just for a match: true leaves the position where it was, so a caller
  // can peek at a signature, and false moves past it.
  EXPECT_TRUE(MatchStreamBytes(S, "8BIM", 4, true));
  EXPECT_EQ(S.pos(), 0);
  EXPECT_TRUE(MatchStreamBytes(S, "8BIM", 4, false));
  EXPECT_EQ(S.pos(), 4);
  EXPECT_FALSE(MatchStreamBytes(S, "xxxx", 4, false));
  EXPECT_EQ(S.pos(), 4) << "a mismatch always seeks back";
  // Four bytes, "rest", are left of the six wanted, so this fails on length although the start
  // agrees.
  EXPECT_FALSE(MatchStreamBytes(S, "restXX", 6, false));
  EXPECT_EQ(S.pos(), 4) << "a short read seeks back by what it read";
}

TEST(StreamHelper, DataStreamRefusesChangesWhenDisabled) {
  TDataStream S(QByteArray("abcd"));
  EXPECT_FALSE(S.DisableChanges());
  S.SetDisableChanges(true);
  EXPECT_TRUE(S.DisableChanges());
  try {
    WriteWord(S, 1, BigEndian);
    FAIL() << "write accepted";
  } catch (const EStreamError& E) {
    EXPECT_STREQ(E.what(), "Stream is read-only");
  }
  EXPECT_THROW(S.SetSize(10), EStreamError);
  EXPECT_EQ(S.data(), QByteArray("abcd"));
  S.seek(0);
  EXPECT_EQ(ReadByte(S), 'a') << "reading still works";

  S.SetDisableChanges(false);
  // The read above left the position at 1, so without this seek the word would overwrite "bc"
  // instead of being appended.
  S.seek(4);
  WriteWord(S, 0x3132, BigEndian);
  EXPECT_EQ(S.data(), QByteArray("abcd12"));
}

TEST(StreamHelper, UserMemoryStreamIsReadOnlyViewOfForeignMemory) {
  const char First[] = "first";
  const char Second[] = "xy";
  // The length 5 leaves out the terminating zero of the array. The stream keeps the pointer, so
  // the arrays must outlive it.
  TUserMemoryStream S(First, 5);
  EXPECT_EQ(S.size(), 5);
  EXPECT_EQ(S.Memory(), First) << "no copy is made";
  EXPECT_THROW(WriteByte(S, 1), EStreamError);
  EXPECT_THROW(S.SetSize(1), EStreamError);

  // Position 3 lies beyond the two bytes of the next block, which is why changing the memory has
  // to reset it to 0.
  S.seek(3);
  S.ChangeMemory(Second, 2);
  EXPECT_EQ(S.pos(), 0);
  EXPECT_EQ(ReadByte(S), 'x');
}

TEST(StreamHelper, ClampedSeekNeverGrowsAWritableBuffer) {
  QBuffer S;
  S.setData(QByteArray("abc"));
  S.open(QIODevice::ReadWrite);
  // A plain seek past the end of a writable QBuffer fills the gap with zeros, here up to 1 GiB.
  // Clamping stops at the size, 3, and a negative target stops at 0.
  SeekClamped(S, 1 << 30);
  EXPECT_EQ(S.pos(), 3);
  EXPECT_EQ(S.size(), 3);
  SeekClamped(S, -5);
  EXPECT_EQ(S.pos(), 0);
}

TEST(StreamHelper, CopyStreamBytesChecksTheSourceFirst) {
  QBuffer In, Out;
  In.setData(QByteArray("0123456789"));
  In.open(QIODevice::ReadOnly);
  Out.open(QIODevice::WriteOnly);
  // Copying starts at the current position of the source: three bytes from offset 2 are "234".
  In.seek(2);
  CopyStreamBytes(Out, In, 3);
  EXPECT_EQ(Out.data(), QByteArray("234"));
  EXPECT_EQ(In.pos(), 5);
  EXPECT_THROW(CopyStreamBytes(Out, In, 100), EReadError);
  EXPECT_EQ(Out.data(), QByteArray("234")) << "nothing written from a short source";
  // Without a count the rest of the source is copied. Getting "56789" also shows that the refused
  // copy left the source at 5.
  CopyStreamBytes(Out, In);
  EXPECT_EQ(Out.data(), QByteArray("23456789"));
}

}  // namespace
