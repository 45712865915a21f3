// BaseUtils: JPEG segments, Photoshop resource blocks, carrier tests and the
// value records.
#include "metadata/container/BaseUtils.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// IsAdobeApp13 accepts both signatures, while CreateAdobeApp13Segment writes the 3.0 form, its
// terminating zero included.
const char PhotoshopHeader3[] = "Photoshop 3.0";         // + its zero byte: 14 bytes
const char PhotoshopHeader25[] = "Adobe_Photoshop2.5:";  // 19 bytes, no terminator
const int PhotoshopHeader3Size = 14;
const int PhotoshopHeader25Size = 19;
const char PSDFileHeader[12] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
const char XPacketStart[] = "<?xpacket ";  // 10 bytes
// The 16-bit length field counts its own two bytes, so at most 65533 bytes of data fit in one
// segment.
const qint64 MaxSegmentDataSize = 0xFFFF - 2;

// Restores a stream's position when leaving a scope, however it is left.
class TPositionKeeper {
 public:
  explicit TPositionKeeper(QIODevice& stream) : FStream(stream), FPos(stream.pos()) {}
  ~TPositionKeeper() { FStream.seek(FPos); }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  QIODevice& FStream;
  qint64 FPos;
};

// Built on size() and pos(), so the readers that depend on it expect a seekable stream.
qint64 Remaining(QIODevice& stream) { return stream.size() - stream.pos(); }

// Reads count bytes into a fresh array, checking the count against what the
// stream holds before allocating.
bool TryReadBytes(QIODevice& stream, qint64 count, QByteArray& bytes) {
  // A refusal here touches neither the stream position nor the array, and a negative count is
  // refused like one that is too large.
  if (count < 0 || count > Remaining(stream)) return false;
  bytes.resize(count);
  return TryReadBuffer(stream, bytes.data(), count);
}

// A null source leaves the data empty. Otherwise the data is rewound, so the first reader starts
// at its beginning.
void SaveSourceInto(IStreamPersist* source, TDataStream& data) {
  if (!source) return;
  source->SaveToStream(data);
  data.seek(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Markers

bool JPEGMarkerHasLength(TJPEGMarker marker) {
  // The range from jmRST0 to jmEOI takes in SOI too: D0 to D7 are the restart markers, D8 is SOI
  // and D9 is EOI. Reading, sizing and writing of segments all rest on this test, so they agree on
  // which markers are two bare bytes.
  return !(marker == 0x00 || marker == jmTEM || (marker >= jmRST0 && marker <= jmEOI));
}

TJPEGMarkers::TJPEGMarkers(std::initializer_list<TJPEGMarker> markers) {
  // The marker byte itself is the bit index, so a marker listed twice does no harm.
  for (TJPEGMarker M : markers) FBits.set(M);
}

TJPEGMarkers TJPEGMarkers::All() {
  TJPEGMarkers R;
  R.FBits.set();
  return R;
}

// Set difference: {APP0, APP1} minus {APP1, APP13} leaves {APP0}.
TJPEGMarkers TJPEGMarkers::operator-(const TJPEGMarkers& other) const {
  TJPEGMarkers R;
  R.FBits = FBits & ~other.FBits;
  return R;
}

// ---------------------------------------------------------------------------
// Carrier tests

const QByteArray ExifSegmentHeader("Exif\0\0", 6);
// The explicit length keeps the final zero byte, which a constructor that stops at the terminator
// would drop: 28 characters and the zero make 29. TXMPPacket::SaveToGraphic puts these bytes in
// front of the packet.
const QByteArray XMPSegmentHeader("http://ns.adobe.com/xap/1.0/\0", 29);

// Accepts a TIFF header with or without the six-byte segment header before it. With that header P
// becomes 6, so at least 10 bytes are needed; the second size check covers this, since the first
// one guarantees only 8.
bool HasExifBlockContent(const char* data, qint64 size) {
  if (!data || size < 8) return false;
  qint64 P = 0;
  if (std::memcmp(data, ExifSegmentHeader.constData(), 6) == 0) P = 6;
  if (P + 4 > size) return false;
  const bool MarkOK = (data[P] == 'I' && data[P + 1] == 'I') || (data[P] == 'M' && data[P + 1] == 'M');
  // The mark and the way 42 is stored are tested independently.
  const bool FortyTwo = (data[P + 2] == 0x2A && data[P + 3] == 0) || (data[P + 2] == 0 && data[P + 3] == 0x2A);
  return MarkOK && FortyTwo;
}

// The packet may follow the 29-byte signature or stand alone, but its processing instruction must
// come first: even one blank before it makes the test fail. With the signature, at least 39 bytes
// are needed.
bool HasXMPBlockContent(const char* data, qint64 size) {
  if (!data || size < 20) return false;
  qint64 P = 0;
  if (size >= XMPSegmentHeader.size() &&
      std::memcmp(data, XMPSegmentHeader.constData(), size_t(XMPSegmentHeader.size())) == 0)
    P = XMPSegmentHeader.size();
  return P + 10 <= size && std::memcmp(data + P, XPacketStart, 10) == 0;
}

bool HasIPTCBlockContent(const char* data, qint64 size) {
  if (!data || size < 5) return false;
  // Read as unsigned bytes: where plain char is signed, a size byte of 0x80 or more would turn
  // negative and spoil both the comparisons and the shift below.
  const auto* B = reinterpret_cast<const uint8_t*>(data);
  if (B[0] != 0x1C || B[1] < 1 || B[1] > 9) return false;
  const uint16_t SizeField = uint16_t(B[3] << 8 | B[4]);
  return SizeField < 0x8000 || SizeField == 0xFFFC || SizeField == 0xFFFE || SizeField == 0xFFFF;
}

// ---------------------------------------------------------------------------
// TMetadataBlock

TMetadataBlock::TMetadataBlock() = default;

TMetadataBlock::TMetadataBlock(IStreamPersist* dataSource) { SaveSourceInto(dataSource, FData); }

// A count of zero or less gives an empty block and reads nothing. A count beyond the end of the
// stream raises EReadError before any byte is consumed.
TMetadataBlock::TMetadataBlock(QIODevice& source, qint64 bytesToRead) {
  if (bytesToRead <= 0) return;
  QByteArray Bytes;
  if (!TryReadBytes(source, bytesToRead, Bytes)) throw EReadError();
  FData.SetBytes(Bytes);
}

// With checkId the block's own ID must match before its content is looked at; without it the
// content alone decides. The content is read straight from the buffer, so the position of the data
// stream stays where it was.
bool TMetadataBlock::IsExifBlock(bool checkId) {
  if (checkId && !ExifIDMatches()) return false;
  QBuffer& D = Data();
  return HasExifBlockContent(D.buffer().constData(), D.buffer().size());
}

bool TMetadataBlock::IsIPTCBlock(bool checkId) {
  if (checkId && !IPTCIDMatches()) return false;
  QBuffer& D = Data();
  return HasIPTCBlockContent(D.buffer().constData(), D.buffer().size());
}

bool TMetadataBlock::IsXMPBlock(bool checkId) {
  if (checkId && !XMPIDMatches()) return false;
  QBuffer& D = Data();
  return HasXMPBlockContent(D.buffer().constData(), D.buffer().size());
}

// ---------------------------------------------------------------------------
// TAdobeBlock

TAdobeBlock::TAdobeBlock() { Reset(); }

// Truncated input ends the load early instead of raising, so callers have to ask LoadedCleanly()
// to tell a whole block from a partial one.
TAdobeBlock::TAdobeBlock(QIODevice& stream) { LoadFromStream(stream); }

TAdobeBlock::TAdobeBlock(const QByteArray& aSignature, uint16_t aTypeId, const QByteArray& aName,
                         IStreamPersist* aDataSource)
    : TMetadataBlock(aDataSource), FTypeID(aTypeId), FName(aName) {
  // Set through SetSignature because SaveToStream appends the field as it stands and counts on it
  // being exactly four bytes.
  SetSignature(aSignature);
}

TAdobeBlock::TAdobeBlock(const QByteArray& aSignature, uint16_t aTypeId, const QByteArray& aName,
                         const QByteArray& aData)
    : FTypeID(aTypeId), FName(aName) {
  SetSignature(aSignature);
  FData.SetBytes(aData);
}

// An empty block counts as cleanly loaded. LoadFromStream therefore has to clear that flag itself
// right after calling this.
void TAdobeBlock::Reset() {
  SetSignature(QByteArray());
  FTypeID = 0;
  FName.clear();
  FData.SetDisableChanges(false);
  FData.SetBytes(QByteArray());
  FLoadedCleanly = true;
}

void TAdobeBlock::SetSignature(const QByteArray& value) {
  // Copied into four spaces as a zero-terminated string.
  QByteArray S(4, ' ');
  const int N = int(std::min<qsizetype>(value.size(), 4));
  std::memcpy(S.data(), value.constData(), size_t(N));
  // A two-character value such as "AB" becomes A, B, zero, space. Four or more characters fill the
  // field and leave no zero.
  if (N < 4) S[N] = '\0';
  FSignature = S;
}

// The 11 fixed bytes are signature 4, type 2, name length 1 and data size 4. The name with its
// length byte is padded to an even size, and so is the data. An empty name and 5 data bytes give
// 11 + 0 + 1 + 5 = 17, rounded up to 18, which is what SaveToStream writes.
qint64 TAdobeBlock::TotalSize() {
  const qint64 N = std::min<qint64>(FName.size(), 255);
  qint64 Result = 11 + N + (N % 2 == 0 ? 1 : 0) + FData.size();
  return Result + (Result & 1);
}

void TAdobeBlock::LoadFromStream(QIODevice& stream) {
  Reset();
  // Stays false through each early return below and turns true only at the end. Fields read before
  // a failure keep their values, and the enumerator uses the flag to decide whether it can go on.
  FLoadedCleanly = false;
  uint8_t Head[7];
  if (!TryReadBuffer(stream, Head, 7)) return;
  FSignature = QByteArray(reinterpret_cast<const char*>(Head), 4);
  FTypeID = uint16_t(Head[4] << 8 | Head[5]);
  const int NameLength = Head[6];
  if (!TryReadBytes(stream, NameLength, FName)) {
    FName.clear();
    return;
  }
  uint8_t Pad;
  // The length byte and the name together take an even number of bytes, so a name of even length,
  // the empty one included, is followed by one pad byte.
  if (NameLength % 2 == 0 && !TryReadByte(stream, Pad)) return;
  int32_t DataSize;
  // The size is read as a signed number, so a stored value with its top bit set comes out negative
  // and ends the load.
  if (!TryReadLongInt(stream, BigEndian, DataSize) || DataSize < 0) return;
  if (DataSize > 0) {
    QByteArray Bytes;
    if (!TryReadBytes(stream, DataSize, Bytes)) return;
    FData.SetBytes(Bytes);
    // The data has been stored by now. A missing pad byte costs only the clean flag, not the
    // content.
    if (DataSize % 2 == 1 && !TryReadByte(stream, Pad)) return;
  }
  FLoadedCleanly = true;
}

void TAdobeBlock::SaveToStream(QIODevice& stream) {
  // The name length is a single byte, so longer names are cut to 255 here, just as TotalSize
  // counts them.
  const QByteArray Name = FName.left(255);
  QByteArray Out;
  Out.reserve(int(TotalSize()));
  Out.append(FSignature);
  Out.append(char(FTypeID >> 8)).append(char(FTypeID & 0xFF));
  Out.append(char(Name.size())).append(Name);
  if (Name.size() % 2 == 0) Out.append('\0');
  const uint32_t Size = uint32_t(FData.size());
  Out.append(char(Size >> 24)).append(char(Size >> 16)).append(char(Size >> 8)).append(char(Size));
  Out.append(FData.buffer());
  if (Size % 2 == 1) Out.append('\0');
  WriteRawBytes(stream, Out);
}

// ---------------------------------------------------------------------------
// TAdobeResBlockEnumerator

TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(QIODevice* aStream, TStreamOwnership aStreamOwnership,
                                                   std::shared_ptr<void> keepAlive)
    : FStream(aStream), FStreamOwnership(aStreamOwnership), FKeepAlive(std::move(keepAlive)) {
  // A null stream is allowed and makes an enumerator that ends at the first MoveNext.
  if (FStream) {
    FNextPos = FStream->pos();
    FPosTooFar = FStream->size();
  }
}

TAdobeResBlockEnumerator::~TAdobeResBlockEnumerator() { ReleaseStream(); }

void TAdobeResBlockEnumerator::ReleaseStream() {
  // Runs both at the end of the enumeration and from the destructor, so a second call must find
  // nothing left to do. The keep-alive reference goes last, because dropping it may destroy the
  // object that holds the stream.
  if (FStream && FStreamOwnership == soOwned) delete FStream;
  FStream = nullptr;
  FKeepAlive.reset();
}

bool TAdobeResBlockEnumerator::MoveNext() {
  FCurrent.reset();
  // More than 12 bytes must remain (a final block of exactly 12 is not read).
  if (FStream && FNextPos < FPosTooFar - 12) {
    // Each step seeks to its own saved position, so callers may move the stream, or run another
    // enumerator over it, between calls.
    FStream->seek(FNextPos);
    auto Block = std::make_shared<TAdobeBlock>(*FStream);
    FCurrent = Block;
    // A damaged block is still handed out as the current one, but where the next block starts is
    // then unknown, so the position jumps to the end and the following call stops.
    FNextPos = Block->LoadedCleanly() ? FStream->pos() : FPosTooFar;
    return true;
  }
  ReleaseStream();
  return false;
}

// ---------------------------------------------------------------------------
// Photoshop files

bool HasPSDHeader(QIODevice& stream) { return MatchStreamBytes(stream, PSDFileHeader, 12, true); }

namespace {

// A stream that ends too soon and a negative length both raise EInvalidPSDHeader.
int32_t ReadPSDSectionLength(QIODevice& stream) {
  int32_t Length;
  if (!TryReadLongInt(stream, BigEndian, Length) || Length < 0) throw EInvalidPSDHeader();
  return Length;
}

}  // namespace

TAdobeResBlockParser::TAdobeResBlockParser(QIODevice* aStream, TPSDInfo& info, TStreamOwnership aStreamOwnership)
    : TAdobeResBlockEnumerator(aStream, aStreamOwnership) {
  // The base class is fully built by now, so if anything here raises, its destructor still
  // releases an owned stream.
  if (!FStream || !MatchStreamBytes(*FStream, PSDFileHeader, 12, false)) throw EInvalidPSDHeader();
  QIODevice& S = *FStream;
  info = TPSDInfo();
  info.Header.Channels = ReadWord(S, BigEndian);
  info.Header.Height = ReadLongWord(S, BigEndian);
  info.Header.Width = ReadLongWord(S, BigEndian);
  info.Header.Depth = ReadWord(S, BigEndian);
  info.Header.ColorMode = TAdobeColorMode(ReadWord(S, BigEndian));
  const int32_t PaletteLength = ReadPSDSectionLength(S);
  if (!TryReadBytes(S, PaletteLength, info.Header.PaletteData)) throw EReadError();
  const int32_t ResourceLength = ReadPSDSectionLength(S);
  // Both section sizes include the four bytes of their own length field: a stored length of 100 is
  // reported as 104.
  info.ResourceSectionSize = qint64(ResourceLength) + 4;
  FNextPos = S.pos();
  // These limits replace the ones the base constructor took from the start of the file. Taking the
  // smaller value keeps the enumeration inside a truncated file.
  FPosTooFar = std::min(S.size(), FNextPos + ResourceLength);
  SeekClamped(S, FNextPos + ResourceLength);
  // Reading this length leaves the stream beyond the resources, which does no harm because
  // MoveNext seeks to FNextPos first.
  info.LayersSectionSize = qint64(ReadPSDSectionLength(S)) + 4;
}

// ---------------------------------------------------------------------------
// TUserJPEGSegment

TUserJPEGSegment::TUserJPEGSegment(TJPEGMarker aMarkerNum, IStreamPersist* aSource)
    : TMetadataBlock(aSource), FMarkerNum(aMarkerNum) {}

TUserJPEGSegment::TUserJPEGSegment(TJPEGMarker aMarkerNum, const QByteArray& aData) : FMarkerNum(aMarkerNum) {
  FData.SetBytes(aData);
}

// Also records how long the header is, and GetEnumerator starts reading at that offset, so this
// must run before FAdobeHeaderSize is used.
bool TUserJPEGSegment::IsAdobeApp13() {
  FAdobeHeaderSize = 0;
  const QByteArray& D = FData.buffer();
  // Twenty bytes cover both comparisons, of 14 and 19 bytes. A segment that holds only the 14-byte
  // header is therefore not taken for one.
  if (FMarkerNum != jmApp13 || D.size() < 20) return false;
  if (std::memcmp(D.constData(), PhotoshopHeader3, PhotoshopHeader3Size) == 0)
    FAdobeHeaderSize = PhotoshopHeader3Size;
  else if (std::memcmp(D.constData(), PhotoshopHeader25, PhotoshopHeader25Size) == 0)
    FAdobeHeaderSize = PhotoshopHeader25Size;
  return FAdobeHeaderSize != 0;
}

std::shared_ptr<IAdobeResBlockEnumerator> TUserJPEGSegment::GetEnumerator() {
  // Other segments get an enumerator without a stream, so callers can loop without testing the
  // segment kind first.
  if (!IsAdobeApp13()) return std::make_shared<TAdobeResBlockEnumerator>(nullptr, soReference);
  FData.seek(FAdobeHeaderSize);
  // The enumerator reads our data stream, so it keeps us alive while it runs.
  return std::make_shared<TAdobeResBlockEnumerator>(&FData, soReference, weak_from_this().lock());
}

// In a JPEG segment IPTC data sits inside a Photoshop resource block, so the blocks are searched
// rather than the segment's own bytes. checkId applies to the block's type, not to the marker.
bool TUserJPEGSegment::IsIPTCBlock(bool checkId) {
  auto Blocks = GetEnumerator();
  while (Blocks->MoveNext())
    if (Blocks->Current()->IsIPTCBlock(checkId)) return true;
  return false;
}

void TUserJPEGSegment::LoadFromStream(QIODevice& stream) {
  FData.SetDisableChanges(false);
  FData.SetBytes(QByteArray());
  uint8_t Marker;
  // Skips any run of FF bytes, even an empty one, so the stream may stand on the FF or on the
  // marker number right after it.
  do Marker = ReadByte(stream);
  while (Marker == 0xFF);
  FMarkerNum = Marker;
  // Bare markers such as EOI end here with empty data.
  if (!JPEGMarkerHasLength(Marker)) return;
  uint16_t Length;
  if (!TryReadWord(stream, BigEndian, Length)) throw EReadError();
  // A stored length of 0 or 1 wraps, as the 16-bit arithmetic does.
  const uint16_t DataSize = uint16_t(Length - 2);
  QByteArray Bytes;
  // A stored length of 0 has become 65534 here, so it raises unless that many bytes follow.
  if (!TryReadBytes(stream, DataSize, Bytes)) throw EReadError();
  FData.SetBytes(Bytes);
}

void TUserJPEGSegment::SaveToStream(QIODevice& stream) { WriteJPEGSegment(stream, *this); }

// ---------------------------------------------------------------------------
// TFoundJPEGSegment

TFoundJPEGSegment::TFoundJPEGSegment(TJPEGMarker aMarkerNum, qint64 aDataSize, QIODevice& aSource)
    : TUserJPEGSegment(aMarkerNum) {
  const bool HasLength = JPEGMarkerHasLength(aMarkerNum);
  // The source must stand just past the marker, and past the length field where there is one;
  // stepping back 4 or 2 bytes gives the position of the FF. For a segment at 20 whose length has
  // been read, the stream is at 24 and the offset is 20.
  FOffset = aSource.pos() - (HasLength ? 4 : 2);
  if (HasLength && aDataSize > 0) {
    QByteArray Bytes;
    if (!TryReadBytes(aSource, aDataSize, Bytes)) throw EReadError();
    FData.SetBytes(Bytes);
  }
}

// Counts the marker, the length field and the data, but not fill bytes before the marker;
// TJPEGSegmentSpan::Of adds those.
qint64 TFoundJPEGSegment::TotalSize() { return FData.size() + (JPEGMarkerHasLength(FMarkerNum) ? 4 : 2); }

// ---------------------------------------------------------------------------
// TJPEGHeaderParser

TJPEGHeaderParser::TJPEGHeaderParser(QIODevice* jpegStream, const TJPEGMarkers& markersToLookFor,
                                     TStreamOwnership streamOwnership)
    : FStream(jpegStream), FStreamOwnership(streamOwnership), FMarkersToLookFor(markersToLookFor) {
  try {
    if (!FStream) throw EReadError();
    FStartPos = FStream->pos();
    uint8_t Head[2];
    if (!TryReadBuffer(*FStream, Head, 2)) throw EReadError();
    if (Head[0] != 0xFF || Head[1] != jmSOI) throw EInvalidJPEGHeader();
    FSavedPos = FStartPos + 2;
  } catch (...) {
    // A constructor that raises never gets its destructor run, so an owned stream has to be
    // released here.
    ReleaseStream();
    throw;
  }
}

TJPEGHeaderParser::~TJPEGHeaderParser() { ReleaseStream(); }

void TJPEGHeaderParser::ReleaseStream() {
  if (FStream && FStreamOwnership == soOwned) delete FStream;
  FStream = nullptr;
}

// Returns the parser itself, so a loop goes on from the current segment instead of starting over.
// The parser must be held by a shared_ptr, as the JPEGHeader functions do.
std::shared_ptr<IJPEGHeaderParser> TJPEGHeaderParser::GetEnumerator() { return shared_from_this(); }

bool TJPEGHeaderParser::MoveNext() {
  FCurrent.reset();
  if (!FStream || FLastMarker == jmEOI) return false;
  QIODevice& S = *FStream;
  // The caller may have moved the stream since the last call, so the walk resumes from the saved
  // position.
  S.seek(FSavedPos);
  qint64 MarkerStart = S.pos();
  while (ReadByte(S) == 0xFF) {
    uint8_t Marker;
    do Marker = ReadByte(S);
    while (Marker == 0xFF);
    // Fill bytes are the extra FFs before the marker number. For FF FF E1 starting at 100, the
    // stream is at 103 after the number, LastFF is 101 and one fill byte is recorded.
    const qint64 LastFF = S.pos() - 2;
    FLastMarker = Marker;
    qint64 DataSize = 0;
    if (JPEGMarkerHasLength(Marker)) {
      uint16_t Length;
      if (!TryReadWord(S, BigEndian, Length)) throw EReadError();
      DataSize = uint16_t(Length - 2);
    }
    if (FMarkersToLookFor.Contains(Marker)) {
      auto Found = std::make_shared<TFoundJPEGSegment>(Marker, DataSize, S);
      Found->SetFillBytes(LastFF - MarkerStart);
      FCurrent = Found;
      FSavedPos = S.pos();
      return true;
    }
    // Reached only when EOI was not asked for; nothing after it belongs to the image.
    if (Marker == jmEOI) break;
    // Skipped segments are passed over, never read; past the end the next
    // read fails as it should.
    SeekClamped(S, S.pos() + DataSize);
    // The end of this segment is where the fill bytes of the next one would begin.
    MarkerStart = S.pos();
  }
  // After the SOS header comes scan data, which has no segment lengths to follow and normally
  // stops the loop above. It is searched byte by byte only when the caller wants EOI, since that
  // can mean going through the whole image.
  if (FLastMarker == jmSOS && FMarkersToLookFor.Contains(jmEOI) && SearchForEOI()) return true;
  ReleaseStream();
  return false;
}

bool TJPEGHeaderParser::SearchForEOI() {
  QIODevice& S = *FStream;
  FSavedPos = S.pos();
  const qint64 Length = S.size() - FSavedPos;
  QByteArray Temp;
  // A stream already in memory is searched in place; for others this gives null and the rest of
  // the stream is read into Temp.
  const char* Memory = StreamMemory(S);
  const uint8_t* Buf;
  if (Memory) {
    Buf = reinterpret_cast<const uint8_t*>(Memory + FSavedPos);
  } else {
    Temp = S.read(Length);
    Buf = reinterpret_cast<const uint8_t*>(Temp.constData());
  }
  const qint64 Available = Memory ? Length : Temp.size();
  // The first byte is never taken as the FF of EOI. A run of FF bytes is fill
  // before a marker number: encoders do write FF FF D9 at the end of a scan.
  // The scan data is nearly all bytes other than FF, so memchr leaps over it.
  qint64 I = 1;
  while (I < Available) {
    const void* FF = std::memchr(Buf + I, 0xFF, size_t(Available - I));
    if (!FF) break;
    I = static_cast<const uint8_t*>(FF) - Buf;
    do ++I;
    while (I < Available && Buf[I] == 0xFF);
    if (I < Available && Buf[I] == jmEOI) {
      // The segment works out its offset from the stream position, so the seek must come first.
      // With D9 at index 11, the stream goes to 12 and the offset comes out as 10, the last FF.
      S.seek(FSavedPos + I + 1);
      FCurrent = std::make_shared<TFoundJPEGSegment>(jmEOI, 0, S);
      FLastMarker = jmEOI;
      return true;
    }
  }
  S.seek(S.size());
  return false;
}

// ---------------------------------------------------------------------------
// Unit operations

bool HasJPEGHeader(QIODevice& stream) { return MatchStreamBytes(stream, "\xFF\xD8", 2, true); }

// The parser only refers to the stream, which must outlive it.
std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice& stream, const TJPEGMarkers& markersToLookFor) {
  return std::make_shared<TJPEGHeaderParser>(&stream, markersToLookFor, soReference);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice* stream, const TJPEGMarkers& markersToLookFor,
                                              TStreamOwnership streamOwnership) {
  return std::make_shared<TJPEGHeaderParser>(stream, markersToLookFor, streamOwnership);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(IStreamPersist& graphic, const TJPEGMarkers& markersToLookFor) {
  auto* Stream = new TDataStream();
  try {
    // No parser owns the new stream yet, so a failing save has to delete it here. Once handed
    // over, the parser deletes it, even when its constructor raises.
    graphic.SaveToStream(*Stream);
  } catch (...) {
    delete Stream;
    throw;
  }
  Stream->seek(0);
  return std::make_shared<TJPEGHeaderParser>(Stream, markersToLookFor, soOwned);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(const QByteArray& bytes, const TJPEGMarkers& markersToLookFor) {
  return std::make_shared<TJPEGHeaderParser>(new TUserMemoryStream(bytes.constData(), bytes.size()), markersToLookFor,
                                             soOwned);
}

// Measures from the current position up to and including EOI. With a start of 100 and EOI at 5098,
// the result is 5098 + 2 - 100 = 5000. Without EOI the result is 0 or everything up to the end of
// the stream, as zeroIfNoEoi asks. Data that does not begin with SOI raises.
qint64 GetJPEGDataSize(QIODevice& stream, bool zeroIfNoEoi) {
  TPositionKeeper Keep(stream);
  const qint64 Start = stream.pos();
  auto Parser = JPEGHeader(stream, TJPEGMarkers{jmEOI});
  while (Parser->MoveNext())
    if (Parser->Current()->MarkerNum() == jmEOI) return Parser->Current()->Offset() + 2 - Start;
  return zeroIfNoEoi ? 0 : stream.size() - Start;
}

qint64 GetJPEGDataSize(const QByteArray& bytes, bool zeroIfNoEoi) {
  TUserMemoryStream Stream(bytes.constData(), bytes.size());
  return GetJPEGDataSize(Stream, zeroIfNoEoi);
}

void WriteJPEGFileHeader(QIODevice& stream) { WriteRawBytes(stream, QByteArray("\xFF\xD8", 2)); }

void WriteJPEGSegment(QIODevice& stream, TJPEGMarker markerNum, QIODevice& data, qint64 size) {
  // A size of 0 means the whole stream from its beginning, while any other size is taken from the
  // current position. Empty data is therefore valid and gives a segment with length 2.
  if (size == 0) {
    data.seek(0);
    size = data.size();
  }
  // Refuse before writing anything: a wrapped length would corrupt the file.
  if (size < 0 || size > MaxSegmentDataSize) throw EJPEGSegmentTooLarge();
  // Checked before the header goes out, so that missing data cannot leave a half-written segment
  // behind.
  if (size > Remaining(data)) throw EReadError();
  // Ten bytes of data give a stored length of 12, written high byte first as 00 0C.
  const uint16_t Length = uint16_t(size + 2);
  const char Head[4] = {char(0xFF), char(markerNum), char(Length >> 8), char(Length & 0xFF)};
  WriteBuffer(stream, Head, 4);
  CopyStreamBytes(stream, data, size);
}

void WriteJPEGSegment(QIODevice& stream, TJPEGMarker markerNum, const QByteArray& data) {
  TUserMemoryStream Source(data.constData(), data.size());
  WriteJPEGSegment(stream, markerNum, Source, 0);
}

void WriteJPEGSegment(QIODevice& stream, IJPEGSegment& segment) {
  const TJPEGMarker Marker = segment.MarkerNum();
  if (!JPEGMarkerHasLength(Marker)) {
    // SOI, EOI and RSTn are bare markers; a length after them would break the file.
    const char Head[2] = {char(0xFF), char(Marker)};
    WriteBuffer(stream, Head, 2);
    return;
  }
  QBuffer& Data = segment.Data();
  // Writing with size 0 rewinds the segment's data stream, so its position is put back afterwards
  // for whoever is reading it.
  const qint64 Pos = Data.pos();
  WriteJPEGSegment(stream, Marker, Data, 0);
  Data.seek(Pos);
}

// Because the segment is built in memory, data that is too large raises before the caller's output
// is touched. SaveToGraphic depends on this.
QByteArray JPEGSegmentBytes(TJPEGMarker markerNum, const QByteArray& data) {
  TDataStream Out;
  WriteJPEGSegment(Out, markerNum, data);
  return Out.buffer();
}

QByteArray JPEGSegmentBytes(IJPEGSegment& segment) {
  TDataStream Out;
  WriteJPEGSegment(Out, segment);
  return Out.buffer();
}

TJPEGSegmentSpan TJPEGSegmentSpan::Of(const std::shared_ptr<IFoundJPEGSegment>& segment) {
  // The span begins at the fill bytes, so removing it leaves no stray FFs. With offset 101, one
  // fill byte and 50 data bytes it runs from 100 to 101 + 54 = 155.
  return {segment, segment->Offset() - segment->FillBytes(), segment->Offset() + segment->TotalSize()};
}

std::vector<TJPEGSegmentSpan> JPEGSegmentSpans(QIODevice& stream) {
  std::vector<TJPEGSegmentSpan> Spans;
  TJPEGMarkers Markers = TJPEGMarkers::All();
  // Without EOI in the set the parser does not search the scan data, so listing the segments stays
  // cheap.
  Markers.Exclude(jmEOI);
  auto Parser = JPEGHeader(stream, Markers);
  while (Parser->MoveNext()) Spans.push_back(TJPEGSegmentSpan::Of(Parser->Current()));
  return Spans;
}

TJPEGSegmentEdit TJPEGSegmentEdit::Remove(const TJPEGSegmentSpan& span) { return {span.Start, span.End, {}}; }

TJPEGSegmentEdit TJPEGSegmentEdit::Replace(const TJPEGSegmentSpan& span, const QByteArray& bytes) {
  return {span.Start, span.End, bytes};
}

// Unlike Replace, this starts at the marker's own FF, so fill bytes before the segment stay in the
// output.
TJPEGSegmentEdit TJPEGSegmentEdit::ReplaceInPlace(IFoundJPEGSegment& segment, const QByteArray& bytes) {
  return {segment.Offset(), segment.Offset() + segment.TotalSize(), bytes};
}

// Start and end are the same, so nothing of the input is dropped.
TJPEGSegmentEdit TJPEGSegmentEdit::Insert(qint64 pos, const QByteArray& bytes) { return {pos, pos, bytes}; }

void RewriteJPEGSegments(QIODevice& input, QIODevice& output, std::vector<TJPEGSegmentEdit> edits) {
  // Edits may come in any order. The stable sort keeps those with the same start as given, so two
  // inserts at one position are written in the caller's order.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TJPEGSegmentEdit& a, const TJPEGSegmentEdit& b) { return a.Start < b.Start; });
  // Edit positions are absolute in the input, and copying begins at its current position, so
  // callers must first seek back to the start of the image.
  qint64 Copied = input.pos();
  for (const TJPEGSegmentEdit& Edit : edits) {
    if (Edit.Start > Copied) {
      input.seek(Copied);
      CopyStreamBytes(output, input, Edit.Start - Copied);
    }
    if (!Edit.Bytes.isEmpty()) WriteRawBytes(output, Edit.Bytes);
    // Never moves backwards, so overlapping edits cannot copy input twice. Removing 100 to 155 and
    // inserting at 155 copies up to 100, writes the new bytes and goes on from 155.
    Copied = std::max(Copied, Edit.End);
  }
  SeekClamped(input, Copied);
  CopyStreamBytes(output, input);
}

QByteArray RewriteJPEGSegments(const QByteArray& jpeg, std::vector<TJPEGSegmentEdit> edits) {
  TUserMemoryStream Input(jpeg.constData(), jpeg.size());
  TDataStream Output;
  RewriteJPEGSegments(Input, Output, std::move(edits));
  return Output.buffer();
}

TJPEGMarkers RemoveJPEGSegments(QIODevice& input, QIODevice& output, TJPEGMarkers markers) {
  TJPEGMarkers Result;
  markers.Exclude(jmEOI);  // EOI is never removed
  const qint64 Start = input.pos();
  std::vector<TJPEGSegmentEdit> Edits;
  auto Parser = JPEGHeader(input, markers);
  while (Parser->MoveNext()) {
    Result.Include(Parser->Current()->MarkerNum());
    Edits.push_back(TJPEGSegmentEdit::Remove(TJPEGSegmentSpan::Of(Parser->Current())));
  }
  // The parser has moved the stream, and RewriteJPEGSegments copies from wherever it stands;
  // without this seek the start of the file would be lost.
  input.seek(Start);
  RewriteJPEGSegments(input, output, std::move(Edits));
  return Result;
}

TJPEGMarkers RemoveJPEGSegments(IStreamPersist& graphic, TJPEGMarkers markers) {
  if (markers.IsEmpty()) return {};
  TDataStream Input, Output;
  graphic.SaveToStream(Input);
  Input.seek(0);
  const TJPEGMarkers Result = RemoveJPEGSegments(Input, Output, markers);
  // The graphic is reloaded only when a segment was really removed; otherwise it is left as it
  // was. The result tells which markers were found.
  if (!Result.IsEmpty()) {
    Output.seek(0);
    graphic.LoadFromStream(Output);
  }
  return Result;
}

// Resource blocks made here carry Photoshop's usual 8BIM signature and no name. A null source
// gives a block without data.
std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t typeId, IStreamPersist* dataSource) {
  return std::make_shared<TAdobeBlock>(QByteArray("8BIM"), typeId, QByteArray(), dataSource);
}

std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t typeId, const QByteArray& data) {
  return std::make_shared<TAdobeBlock>(QByteArray("8BIM"), typeId, QByteArray(), data);
}

std::shared_ptr<IJPEGSegment> CreateAdobeApp13Segment(const std::vector<std::shared_ptr<IAdobeResBlock>>& blocks) {
  auto Segment = std::make_shared<TUserJPEGSegment>(jmApp13);
  TDataStream& Data = Segment->Data();
  WriteBuffer(Data, PhotoshopHeader3, PhotoshopHeader3Size);
  // Null entries are skipped. The total size is not checked here; the limit applies when the
  // segment is written.
  for (const auto& Block : blocks)
    if (Block) Block->SaveToStream(Data);
  Data.seek(0);
  return Segment;
}

// ---------------------------------------------------------------------------
// Value records

namespace {

// Day count of the platform's date-time: days since 30 December 1899, the
// time as a fraction that counts away from zero for days before it.
double ToDayCount(const QDateTime& value) {
  static const QDate Epoch(1899, 12, 30);
  const double Days = double(Epoch.daysTo(value.date()));
  const double Fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
  // 1 January 1900 at 06:00 is 2.25. The day before the epoch at 06:00 is -1.25, not -0.75,
  // because the fraction is subtracted for negative days.
  return Days < 0 ? Days - Fraction : Days + Fraction;
}

}  // namespace

TDateTimeTagValue TDateTimeTagValue::CreateFromString(const QString& text) {
  const QString T = text.trimmed();
  // The first format that matches the whole text wins, beginning with the colon-separated dates of
  // Exif. Text that fits none of them goes on to the ISO forms below.
  for (const char* Format : {"yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
    const QDateTime V = QDateTime::fromString(T, QLatin1String(Format));
    if (V.isValid()) return TDateTimeTagValue(ToDayCount(V));
  }
  const QDateTime Iso = QDateTime::fromString(T, Qt::ISODate);
  // The date and time are used as written in the text: an offset such as +02:00 is accepted but
  // does not shift the value.
  if (Iso.isValid()) return TDateTimeTagValue(ToDayCount(Iso));
  const QDate DateOnly = QDate::fromString(T, Qt::ISODate);
  if (DateOnly.isValid()) return TDateTimeTagValue(ToDayCount(DateOnly.startOfDay()));
  return CreateMissingOrInvalid();
}

template <typename T>
TIntegerTagValue<T> TIntegerTagValue<T>::CreateFromString(const QString& text) {
  bool OK = false;
  const qlonglong V = text.trimmed().toLongLong(&OK);
  // Parsed as 64 bits first, so that values outside T are caught before the cast. For uint16_t,
  // "70000" and "-1" both come out as missing or invalid, as does text that is not a number.
  if (!OK || V < qlonglong(std::numeric_limits<T>::min()) || V > qlonglong(std::numeric_limits<T>::max()))
    return CreateMissingOrInvalid();
  return TIntegerTagValue(T(V));
}

// The template's body is in this source file, so another integer type needs its own line here or
// its callers will not link.
template struct TIntegerTagValue<uint32_t>;
template struct TIntegerTagValue<uint16_t>;
template struct TIntegerTagValue<int32_t>;
