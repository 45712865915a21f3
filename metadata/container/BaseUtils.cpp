// BaseUtils: JPEG segments, Photoshop resource blocks, carrier tests and the
// value records.
#include "metadata/container/BaseUtils.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char PhotoshopHeader3[] = "Photoshop 3.0";         // + its zero byte: 14 bytes
const char PhotoshopHeader25[] = "Adobe_Photoshop2.5:";  // 19 bytes, no terminator
const int PhotoshopHeader3Size = 14;
const int PhotoshopHeader25Size = 19;
const char PSDFileHeader[12] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
const char XPacketStart[] = "<?xpacket ";  // 10 bytes
const qint64 MaxSegmentDataSize = 0xFFFF - 2;

// Restores a stream's position when leaving a scope, however it is left.
class TPositionKeeper {
 public:
  explicit TPositionKeeper(QIODevice& Stream) : FStream(Stream), FPos(Stream.pos()) {}
  ~TPositionKeeper() { FStream.seek(FPos); }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  QIODevice& FStream;
  qint64 FPos;
};

qint64 Remaining(QIODevice& Stream) { return Stream.size() - Stream.pos(); }

// Reads Count bytes into a fresh array, checking the count against what the
// stream holds before allocating.
bool TryReadBytes(QIODevice& Stream, qint64 Count, QByteArray& Bytes) {
  if (Count < 0 || Count > Remaining(Stream)) return false;
  Bytes.resize(Count);
  return TryReadBuffer(Stream, Bytes.data(), Count);
}

void SaveSourceInto(IStreamPersist* Source, TDataStream& Data) {
  if (!Source) return;
  Source->SaveToStream(Data);
  Data.seek(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Markers

bool JPEGMarkerHasLength(TJPEGMarker Marker) {
  return !(Marker == 0x00 || Marker == jmTEM || (Marker >= jmRST0 && Marker <= jmEOI));
}

TJPEGMarkers::TJPEGMarkers(std::initializer_list<TJPEGMarker> Markers) {
  for (TJPEGMarker M : Markers) FBits.set(M);
}

TJPEGMarkers TJPEGMarkers::All() {
  TJPEGMarkers R;
  R.FBits.set();
  return R;
}

TJPEGMarkers TJPEGMarkers::operator-(const TJPEGMarkers& Other) const {
  TJPEGMarkers R;
  R.FBits = FBits & ~Other.FBits;
  return R;
}

// ---------------------------------------------------------------------------
// Carrier tests

const QByteArray ExifSegmentHeader("Exif\0\0", 6);
const QByteArray XMPSegmentHeader("http://ns.adobe.com/xap/1.0/\0", 29);

bool HasExifBlockContent(const char* Data, qint64 Size) {
  if (!Data || Size < 8) return false;
  qint64 P = 0;
  if (std::memcmp(Data, ExifSegmentHeader.constData(), 6) == 0) P = 6;
  if (P + 4 > Size) return false;
  const bool MarkOK = (Data[P] == 'I' && Data[P + 1] == 'I') || (Data[P] == 'M' && Data[P + 1] == 'M');
  // The mark and the way 42 is stored are tested independently.
  const bool FortyTwo = (Data[P + 2] == 0x2A && Data[P + 3] == 0) || (Data[P + 2] == 0 && Data[P + 3] == 0x2A);
  return MarkOK && FortyTwo;
}

bool HasXMPBlockContent(const char* Data, qint64 Size) {
  if (!Data || Size < 20) return false;
  qint64 P = 0;
  if (Size >= XMPSegmentHeader.size() &&
      std::memcmp(Data, XMPSegmentHeader.constData(), size_t(XMPSegmentHeader.size())) == 0)
    P = XMPSegmentHeader.size();
  return P + 10 <= Size && std::memcmp(Data + P, XPacketStart, 10) == 0;
}

bool HasIPTCBlockContent(const char* Data, qint64 Size) {
  if (!Data || Size < 5) return false;
  const auto* B = reinterpret_cast<const uint8_t*>(Data);
  if (B[0] != 0x1C || B[1] < 1 || B[1] > 9) return false;
  const uint16_t SizeField = uint16_t(B[3] << 8 | B[4]);
  return SizeField < 0x8000 || SizeField == 0xFFFC || SizeField == 0xFFFE || SizeField == 0xFFFF;
}

// ---------------------------------------------------------------------------
// TMetadataBlock

TMetadataBlock::TMetadataBlock() = default;

TMetadataBlock::TMetadataBlock(IStreamPersist* DataSource) { SaveSourceInto(DataSource, FData); }

TMetadataBlock::TMetadataBlock(QIODevice& Source, qint64 BytesToRead) {
  if (BytesToRead <= 0) return;
  QByteArray Bytes;
  if (!TryReadBytes(Source, BytesToRead, Bytes)) throw EReadError();
  FData.SetBytes(Bytes);
}

bool TMetadataBlock::IsExifBlock(bool CheckID) {
  if (CheckID && !ExifIDMatches()) return false;
  QBuffer& D = Data();
  return HasExifBlockContent(D.buffer().constData(), D.buffer().size());
}

bool TMetadataBlock::IsIPTCBlock(bool CheckID) {
  if (CheckID && !IPTCIDMatches()) return false;
  QBuffer& D = Data();
  return HasIPTCBlockContent(D.buffer().constData(), D.buffer().size());
}

bool TMetadataBlock::IsXMPBlock(bool CheckID) {
  if (CheckID && !XMPIDMatches()) return false;
  QBuffer& D = Data();
  return HasXMPBlockContent(D.buffer().constData(), D.buffer().size());
}

// ---------------------------------------------------------------------------
// TAdobeBlock

TAdobeBlock::TAdobeBlock() { Reset(); }

TAdobeBlock::TAdobeBlock(QIODevice& Stream) { LoadFromStream(Stream); }

TAdobeBlock::TAdobeBlock(const QByteArray& ASignature, uint16_t ATypeID, const QByteArray& AName,
                         IStreamPersist* ADataSource)
    : TMetadataBlock(ADataSource), FTypeID(ATypeID), FName(AName) {
  SetSignature(ASignature);
}

TAdobeBlock::TAdobeBlock(const QByteArray& ASignature, uint16_t ATypeID, const QByteArray& AName,
                         const QByteArray& AData)
    : FTypeID(ATypeID), FName(AName) {
  SetSignature(ASignature);
  FData.SetBytes(AData);
}

void TAdobeBlock::Reset() {
  SetSignature(QByteArray());
  FTypeID = 0;
  FName.clear();
  FData.SetDisableChanges(false);
  FData.SetBytes(QByteArray());
  FLoadedCleanly = true;
}

void TAdobeBlock::SetSignature(const QByteArray& Value) {
  // Copied into four spaces as a zero-terminated string.
  QByteArray S(4, ' ');
  const int N = int(std::min<qsizetype>(Value.size(), 4));
  std::memcpy(S.data(), Value.constData(), size_t(N));
  if (N < 4) S[N] = '\0';
  FSignature = S;
}

qint64 TAdobeBlock::TotalSize() {
  const qint64 N = std::min<qint64>(FName.size(), 255);
  qint64 Result = 11 + N + (N % 2 == 0 ? 1 : 0) + FData.size();
  return Result + (Result & 1);
}

void TAdobeBlock::LoadFromStream(QIODevice& Stream) {
  Reset();
  FLoadedCleanly = false;
  uint8_t Head[7];
  if (!TryReadBuffer(Stream, Head, 7)) return;
  FSignature = QByteArray(reinterpret_cast<const char*>(Head), 4);
  FTypeID = uint16_t(Head[4] << 8 | Head[5]);
  const int NameLength = Head[6];
  if (!TryReadBytes(Stream, NameLength, FName)) {
    FName.clear();
    return;
  }
  uint8_t Pad;
  if (NameLength % 2 == 0 && !TryReadByte(Stream, Pad)) return;
  int32_t DataSize;
  if (!TryReadLongInt(Stream, BigEndian, DataSize) || DataSize < 0) return;
  if (DataSize > 0) {
    QByteArray Bytes;
    if (!TryReadBytes(Stream, DataSize, Bytes)) return;
    FData.SetBytes(Bytes);
    if (DataSize % 2 == 1 && !TryReadByte(Stream, Pad)) return;
  }
  FLoadedCleanly = true;
}

void TAdobeBlock::SaveToStream(QIODevice& Stream) {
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
  WriteRawBytes(Stream, Out);
}

// ---------------------------------------------------------------------------
// TAdobeResBlockEnumerator

TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(QIODevice* AStream, TStreamOwnership AStreamOwnership,
                                                   std::shared_ptr<void> KeepAlive)
    : FStream(AStream), FStreamOwnership(AStreamOwnership), FKeepAlive(std::move(KeepAlive)) {
  if (FStream) {
    FNextPos = FStream->pos();
    FPosTooFar = FStream->size();
  }
}

TAdobeResBlockEnumerator::~TAdobeResBlockEnumerator() { ReleaseStream(); }

void TAdobeResBlockEnumerator::ReleaseStream() {
  if (FStream && FStreamOwnership == soOwned) delete FStream;
  FStream = nullptr;
  FKeepAlive.reset();
}

bool TAdobeResBlockEnumerator::MoveNext() {
  FCurrent.reset();
  // More than 12 bytes must remain (a final block of exactly 12 is not read).
  if (FStream && FNextPos < FPosTooFar - 12) {
    FStream->seek(FNextPos);
    auto Block = std::make_shared<TAdobeBlock>(*FStream);
    FCurrent = Block;
    FNextPos = Block->LoadedCleanly() ? FStream->pos() : FPosTooFar;
    return true;
  }
  ReleaseStream();
  return false;
}

// ---------------------------------------------------------------------------
// Photoshop files

bool HasPSDHeader(QIODevice& Stream) { return MatchStreamBytes(Stream, PSDFileHeader, 12, true); }

namespace {

int32_t ReadPSDSectionLength(QIODevice& Stream) {
  int32_t Length;
  if (!TryReadLongInt(Stream, BigEndian, Length) || Length < 0) throw EInvalidPSDHeader();
  return Length;
}

}  // namespace

TAdobeResBlockParser::TAdobeResBlockParser(QIODevice* AStream, TPSDInfo& Info, TStreamOwnership AStreamOwnership)
    : TAdobeResBlockEnumerator(AStream, AStreamOwnership) {
  if (!FStream || !MatchStreamBytes(*FStream, PSDFileHeader, 12, false)) throw EInvalidPSDHeader();
  QIODevice& S = *FStream;
  Info = TPSDInfo();
  Info.Header.Channels = ReadWord(S, BigEndian);
  Info.Header.Height = ReadLongWord(S, BigEndian);
  Info.Header.Width = ReadLongWord(S, BigEndian);
  Info.Header.Depth = ReadWord(S, BigEndian);
  Info.Header.ColorMode = TAdobeColorMode(ReadWord(S, BigEndian));
  const int32_t PaletteLength = ReadPSDSectionLength(S);
  if (!TryReadBytes(S, PaletteLength, Info.Header.PaletteData)) throw EReadError();
  const int32_t ResourceLength = ReadPSDSectionLength(S);
  Info.ResourceSectionSize = qint64(ResourceLength) + 4;
  FNextPos = S.pos();
  FPosTooFar = std::min(S.size(), FNextPos + ResourceLength);
  SeekClamped(S, FNextPos + ResourceLength);
  Info.LayersSectionSize = qint64(ReadPSDSectionLength(S)) + 4;
}

// ---------------------------------------------------------------------------
// TUserJPEGSegment

TUserJPEGSegment::TUserJPEGSegment(TJPEGMarker AMarkerNum, IStreamPersist* ASource)
    : TMetadataBlock(ASource), FMarkerNum(AMarkerNum) {}

TUserJPEGSegment::TUserJPEGSegment(TJPEGMarker AMarkerNum, const QByteArray& AData) : FMarkerNum(AMarkerNum) {
  FData.SetBytes(AData);
}

bool TUserJPEGSegment::IsAdobeApp13() {
  FAdobeHeaderSize = 0;
  const QByteArray& D = FData.buffer();
  if (FMarkerNum != jmApp13 || D.size() < 20) return false;
  if (std::memcmp(D.constData(), PhotoshopHeader3, PhotoshopHeader3Size) == 0)
    FAdobeHeaderSize = PhotoshopHeader3Size;
  else if (std::memcmp(D.constData(), PhotoshopHeader25, PhotoshopHeader25Size) == 0)
    FAdobeHeaderSize = PhotoshopHeader25Size;
  return FAdobeHeaderSize != 0;
}

std::shared_ptr<IAdobeResBlockEnumerator> TUserJPEGSegment::GetEnumerator() {
  if (!IsAdobeApp13()) return std::make_shared<TAdobeResBlockEnumerator>(nullptr, soReference);
  FData.seek(FAdobeHeaderSize);
  // The enumerator reads our data stream, so it keeps us alive while it runs.
  return std::make_shared<TAdobeResBlockEnumerator>(&FData, soReference, weak_from_this().lock());
}

bool TUserJPEGSegment::IsIPTCBlock(bool CheckID) {
  auto Blocks = GetEnumerator();
  while (Blocks->MoveNext())
    if (Blocks->Current()->IsIPTCBlock(CheckID)) return true;
  return false;
}

void TUserJPEGSegment::LoadFromStream(QIODevice& Stream) {
  FData.SetDisableChanges(false);
  FData.SetBytes(QByteArray());
  uint8_t Marker;
  do Marker = ReadByte(Stream);
  while (Marker == 0xFF);
  FMarkerNum = Marker;
  if (!JPEGMarkerHasLength(Marker)) return;
  uint16_t Length;
  if (!TryReadWord(Stream, BigEndian, Length)) throw EReadError();
  // A stored length of 0 or 1 wraps, as the 16-bit arithmetic does.
  const uint16_t DataSize = uint16_t(Length - 2);
  QByteArray Bytes;
  if (!TryReadBytes(Stream, DataSize, Bytes)) throw EReadError();
  FData.SetBytes(Bytes);
}

void TUserJPEGSegment::SaveToStream(QIODevice& Stream) { WriteJPEGSegment(Stream, *this); }

// ---------------------------------------------------------------------------
// TFoundJPEGSegment

TFoundJPEGSegment::TFoundJPEGSegment(TJPEGMarker AMarkerNum, qint64 ADataSize, QIODevice& ASource)
    : TUserJPEGSegment(AMarkerNum) {
  const bool HasLength = JPEGMarkerHasLength(AMarkerNum);
  FOffset = ASource.pos() - (HasLength ? 4 : 2);
  if (HasLength && ADataSize > 0) {
    QByteArray Bytes;
    if (!TryReadBytes(ASource, ADataSize, Bytes)) throw EReadError();
    FData.SetBytes(Bytes);
  }
}

qint64 TFoundJPEGSegment::TotalSize() { return FData.size() + (JPEGMarkerHasLength(FMarkerNum) ? 4 : 2); }

// ---------------------------------------------------------------------------
// TJPEGHeaderParser

TJPEGHeaderParser::TJPEGHeaderParser(QIODevice* JPEGStream, const TJPEGMarkers& MarkersToLookFor,
                                     TStreamOwnership StreamOwnership)
    : FStream(JPEGStream), FStreamOwnership(StreamOwnership), FMarkersToLookFor(MarkersToLookFor) {
  try {
    if (!FStream) throw EReadError();
    FStartPos = FStream->pos();
    uint8_t Head[2];
    if (!TryReadBuffer(*FStream, Head, 2)) throw EReadError();
    if (Head[0] != 0xFF || Head[1] != jmSOI) throw EInvalidJPEGHeader();
    FSavedPos = FStartPos + 2;
  } catch (...) {
    ReleaseStream();
    throw;
  }
}

TJPEGHeaderParser::~TJPEGHeaderParser() { ReleaseStream(); }

void TJPEGHeaderParser::ReleaseStream() {
  if (FStream && FStreamOwnership == soOwned) delete FStream;
  FStream = nullptr;
}

std::shared_ptr<IJPEGHeaderParser> TJPEGHeaderParser::GetEnumerator() { return shared_from_this(); }

bool TJPEGHeaderParser::MoveNext() {
  FCurrent.reset();
  if (!FStream || FLastMarker == jmEOI) return false;
  QIODevice& S = *FStream;
  S.seek(FSavedPos);
  qint64 MarkerStart = S.pos();
  while (ReadByte(S) == 0xFF) {
    uint8_t Marker;
    do Marker = ReadByte(S);
    while (Marker == 0xFF);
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
    if (Marker == jmEOI) break;
    // Skipped segments are passed over, never read; past the end the next
    // read fails as it should.
    SeekClamped(S, S.pos() + DataSize);
    MarkerStart = S.pos();
  }
  if (FLastMarker == jmSOS && FMarkersToLookFor.Contains(jmEOI) && SearchForEOI()) return true;
  ReleaseStream();
  return false;
}

bool TJPEGHeaderParser::SearchForEOI() {
  QIODevice& S = *FStream;
  FSavedPos = S.pos();
  const qint64 Length = S.size() - FSavedPos;
  QByteArray Temp;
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
  qint64 I = 0;
  while (I < Available - 1) {
    ++I;
    if (Buf[I] != 0xFF) continue;
    do ++I;
    while (I < Available && Buf[I] == 0xFF);
    if (I < Available && Buf[I] == jmEOI) {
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

bool HasJPEGHeader(QIODevice& Stream) { return MatchStreamBytes(Stream, "\xFF\xD8", 2, true); }

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice& Stream, const TJPEGMarkers& MarkersToLookFor) {
  return std::make_shared<TJPEGHeaderParser>(&Stream, MarkersToLookFor, soReference);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice* Stream, const TJPEGMarkers& MarkersToLookFor,
                                              TStreamOwnership StreamOwnership) {
  return std::make_shared<TJPEGHeaderParser>(Stream, MarkersToLookFor, StreamOwnership);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(IStreamPersist& Graphic, const TJPEGMarkers& MarkersToLookFor) {
  auto* Stream = new TDataStream();
  try {
    Graphic.SaveToStream(*Stream);
  } catch (...) {
    delete Stream;
    throw;
  }
  Stream->seek(0);
  return std::make_shared<TJPEGHeaderParser>(Stream, MarkersToLookFor, soOwned);
}

std::shared_ptr<IJPEGHeaderParser> JPEGHeader(const QByteArray& Bytes, const TJPEGMarkers& MarkersToLookFor) {
  return std::make_shared<TJPEGHeaderParser>(new TUserMemoryStream(Bytes.constData(), Bytes.size()), MarkersToLookFor,
                                             soOwned);
}

qint64 GetJPEGDataSize(QIODevice& Stream, bool ZeroIfNoEOI) {
  TPositionKeeper Keep(Stream);
  const qint64 Start = Stream.pos();
  auto Parser = JPEGHeader(Stream, TJPEGMarkers{jmEOI});
  while (Parser->MoveNext())
    if (Parser->Current()->MarkerNum() == jmEOI) return Parser->Current()->Offset() + 2 - Start;
  return ZeroIfNoEOI ? 0 : Stream.size() - Start;
}

qint64 GetJPEGDataSize(const QByteArray& Bytes, bool ZeroIfNoEOI) {
  TUserMemoryStream Stream(Bytes.constData(), Bytes.size());
  return GetJPEGDataSize(Stream, ZeroIfNoEOI);
}

void WriteJPEGFileHeader(QIODevice& Stream) { WriteRawBytes(Stream, QByteArray("\xFF\xD8", 2)); }

void WriteJPEGSegment(QIODevice& Stream, TJPEGMarker MarkerNum, QIODevice& Data, qint64 Size) {
  if (Size == 0) {
    Data.seek(0);
    Size = Data.size();
  }
  // Refuse before writing anything: a wrapped length would corrupt the file.
  if (Size < 0 || Size > MaxSegmentDataSize) throw EJPEGSegmentTooLarge();
  if (Size > Remaining(Data)) throw EReadError();
  const uint16_t Length = uint16_t(Size + 2);
  const char Head[4] = {char(0xFF), char(MarkerNum), char(Length >> 8), char(Length & 0xFF)};
  WriteBuffer(Stream, Head, 4);
  CopyStreamBytes(Stream, Data, Size);
}

void WriteJPEGSegment(QIODevice& Stream, TJPEGMarker MarkerNum, const QByteArray& Data) {
  TUserMemoryStream Source(Data.constData(), Data.size());
  WriteJPEGSegment(Stream, MarkerNum, Source, 0);
}

void WriteJPEGSegment(QIODevice& Stream, IJPEGSegment& Segment) {
  const TJPEGMarker Marker = Segment.MarkerNum();
  if (!JPEGMarkerHasLength(Marker)) {
    // SOI, EOI and RSTn are bare markers; a length after them would break the file.
    const char Head[2] = {char(0xFF), char(Marker)};
    WriteBuffer(Stream, Head, 2);
    return;
  }
  QBuffer& Data = Segment.Data();
  const qint64 Pos = Data.pos();
  WriteJPEGSegment(Stream, Marker, Data, 0);
  Data.seek(Pos);
}

QByteArray JPEGSegmentBytes(TJPEGMarker MarkerNum, const QByteArray& Data) {
  TDataStream Out;
  WriteJPEGSegment(Out, MarkerNum, Data);
  return Out.buffer();
}

QByteArray JPEGSegmentBytes(IJPEGSegment& Segment) {
  TDataStream Out;
  WriteJPEGSegment(Out, Segment);
  return Out.buffer();
}

TJPEGSegmentSpan TJPEGSegmentSpan::Of(const std::shared_ptr<IFoundJPEGSegment>& Segment) {
  return {Segment, Segment->Offset() - Segment->FillBytes(), Segment->Offset() + Segment->TotalSize()};
}

std::vector<TJPEGSegmentSpan> JPEGSegmentSpans(QIODevice& Stream) {
  std::vector<TJPEGSegmentSpan> Spans;
  TJPEGMarkers Markers = TJPEGMarkers::All();
  Markers.Exclude(jmEOI);
  auto Parser = JPEGHeader(Stream, Markers);
  while (Parser->MoveNext()) Spans.push_back(TJPEGSegmentSpan::Of(Parser->Current()));
  return Spans;
}

TJPEGSegmentEdit TJPEGSegmentEdit::Remove(const TJPEGSegmentSpan& Span) { return {Span.Start, Span.End, {}}; }

TJPEGSegmentEdit TJPEGSegmentEdit::Replace(const TJPEGSegmentSpan& Span, const QByteArray& Bytes) {
  return {Span.Start, Span.End, Bytes};
}

TJPEGSegmentEdit TJPEGSegmentEdit::ReplaceInPlace(IFoundJPEGSegment& Segment, const QByteArray& Bytes) {
  return {Segment.Offset(), Segment.Offset() + Segment.TotalSize(), Bytes};
}

TJPEGSegmentEdit TJPEGSegmentEdit::Insert(qint64 Pos, const QByteArray& Bytes) { return {Pos, Pos, Bytes}; }

void RewriteJPEGSegments(QIODevice& Input, QIODevice& Output, std::vector<TJPEGSegmentEdit> Edits) {
  std::stable_sort(Edits.begin(), Edits.end(),
                   [](const TJPEGSegmentEdit& A, const TJPEGSegmentEdit& B) { return A.Start < B.Start; });
  qint64 Copied = Input.pos();
  for (const TJPEGSegmentEdit& Edit : Edits) {
    if (Edit.Start > Copied) {
      Input.seek(Copied);
      CopyStreamBytes(Output, Input, Edit.Start - Copied);
    }
    if (!Edit.Bytes.isEmpty()) WriteRawBytes(Output, Edit.Bytes);
    Copied = std::max(Copied, Edit.End);
  }
  SeekClamped(Input, Copied);
  CopyStreamBytes(Output, Input);
}

QByteArray RewriteJPEGSegments(const QByteArray& JPEG, std::vector<TJPEGSegmentEdit> Edits) {
  TUserMemoryStream Input(JPEG.constData(), JPEG.size());
  TDataStream Output;
  RewriteJPEGSegments(Input, Output, std::move(Edits));
  return Output.buffer();
}

TJPEGMarkers RemoveJPEGSegments(QIODevice& Input, QIODevice& Output, TJPEGMarkers Markers) {
  TJPEGMarkers Result;
  Markers.Exclude(jmEOI);  // EOI is never removed
  const qint64 Start = Input.pos();
  std::vector<TJPEGSegmentEdit> Edits;
  auto Parser = JPEGHeader(Input, Markers);
  while (Parser->MoveNext()) {
    Result.Include(Parser->Current()->MarkerNum());
    Edits.push_back(TJPEGSegmentEdit::Remove(TJPEGSegmentSpan::Of(Parser->Current())));
  }
  Input.seek(Start);
  RewriteJPEGSegments(Input, Output, std::move(Edits));
  return Result;
}

TJPEGMarkers RemoveJPEGSegments(IStreamPersist& Graphic, TJPEGMarkers Markers) {
  if (Markers.IsEmpty()) return {};
  TDataStream Input, Output;
  Graphic.SaveToStream(Input);
  Input.seek(0);
  const TJPEGMarkers Result = RemoveJPEGSegments(Input, Output, Markers);
  if (!Result.IsEmpty()) {
    Output.seek(0);
    Graphic.LoadFromStream(Output);
  }
  return Result;
}

std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t TypeID, IStreamPersist* DataSource) {
  return std::make_shared<TAdobeBlock>(QByteArray("8BIM"), TypeID, QByteArray(), DataSource);
}

std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t TypeID, const QByteArray& Data) {
  return std::make_shared<TAdobeBlock>(QByteArray("8BIM"), TypeID, QByteArray(), Data);
}

std::shared_ptr<IJPEGSegment> CreateAdobeApp13Segment(const std::vector<std::shared_ptr<IAdobeResBlock>>& Blocks) {
  auto Segment = std::make_shared<TUserJPEGSegment>(jmApp13);
  TDataStream& Data = Segment->Data();
  WriteBuffer(Data, PhotoshopHeader3, PhotoshopHeader3Size);
  for (const auto& Block : Blocks)
    if (Block) Block->SaveToStream(Data);
  Data.seek(0);
  return Segment;
}

// ---------------------------------------------------------------------------
// Value records

namespace {

// Day count of the platform's date-time: days since 30 December 1899, the
// time as a fraction that counts away from zero for days before it.
double ToDayCount(const QDateTime& Value) {
  static const QDate Epoch(1899, 12, 30);
  const double Days = double(Epoch.daysTo(Value.date()));
  const double Fraction = Value.time().msecsSinceStartOfDay() / 86400000.0;
  return Days < 0 ? Days - Fraction : Days + Fraction;
}

}  // namespace

TDateTimeTagValue TDateTimeTagValue::CreateFromString(const QString& Text) {
  const QString T = Text.trimmed();
  for (const char* Format : {"yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
    const QDateTime V = QDateTime::fromString(T, QLatin1String(Format));
    if (V.isValid()) return TDateTimeTagValue(ToDayCount(V));
  }
  const QDateTime Iso = QDateTime::fromString(T, Qt::ISODate);
  if (Iso.isValid()) return TDateTimeTagValue(ToDayCount(Iso));
  const QDate DateOnly = QDate::fromString(T, Qt::ISODate);
  if (DateOnly.isValid()) return TDateTimeTagValue(ToDayCount(DateOnly.startOfDay()));
  return CreateMissingOrInvalid();
}

template <typename T>
TIntegerTagValue<T> TIntegerTagValue<T>::CreateFromString(const QString& Text) {
  bool OK = false;
  const qlonglong V = Text.trimmed().toLongLong(&OK);
  if (!OK || V < qlonglong(std::numeric_limits<T>::min()) || V > qlonglong(std::numeric_limits<T>::max()))
    return CreateMissingOrInvalid();
  return TIntegerTagValue(T(V));
}

template struct TIntegerTagValue<uint32_t>;
template struct TIntegerTagValue<uint16_t>;
template struct TIntegerTagValue<int32_t>;
