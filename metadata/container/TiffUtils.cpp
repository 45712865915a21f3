// TiffUtils: the defensive TIFF parser, directory and tag objects, fractions.
#include "metadata/container/TiffUtils.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Data types and entries

int TiffElementSize(TTiffDataType DataType) {
  switch (DataType) {
    case dtByte:
    case dtAscii:
    case dtShortInt:
    case dtUndefined:
      return 1;
    case dtWord:
    case dtSmallInt:
      return 2;
    case dtLongWord:
    case dtLongInt:
    case dtSingle:
    case dtSubDirectory:
      return 4;
    case dtLongWordFraction:
    case dtLongIntFraction:
    case dtDouble:
      return 8;
  }
  return 0;
}

bool TTiffTagInfo::IsWellFormed() const {
  if (!IsKnownTiffDataType(DataType) || ElementCount < 0) return false;
  // Computed wide: a hostile count must not wrap round to a small size.
  const int64_t Size = int64_t(ElementCount) * TiffElementSize(DataType);
  return Size <= std::numeric_limits<int32_t>::max();
}

int32_t TTiffTagInfo::DataSize() const {
  return IsWellFormed() ? int32_t(int64_t(ElementCount) * TiffElementSize(DataType)) : 0;
}

bool IsSubDirectoryCandidate(TTiffTagID ID, TTiffDataType DataType, int32_t ElementCount) {
  if (ElementCount != 1) return false;
  if (DataType == dtSubDirectory) return true;
  if (DataType != dtLongWord) return false;
  switch (ID) {
    case ttImageWidth:
    case ttImageHeight:
    case ttStripOffsets:
    case ttStripByteCounts:
    case ttTileOffsets:
    case ttTileByteCounts:
    case ttJPEGInterchangeFormat:
    case ttJPEGInterchangeFormatLength:
    case ttExifImageWidth:
    case ttExifImageHeight:
      return false;
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------
// Header and directory loading

bool TryReadTiffHeader(QIODevice& Stream, TEndianness& Endianness, bool MoveOnSuccess) {
  uint8_t Head[4];
  if (!TryReadBuffer(Stream, Head, 4)) return false;
  const bool MarkOK = (Head[0] == 'I' && Head[1] == 'I') || (Head[0] == 'M' && Head[1] == 'M');
  bool Valid = false;
  // The byte order comes from how 42 is stored, not from the mark.
  if (MarkOK && Head[2] == 0x2A && Head[3] == 0) {
    Endianness = SmallEndian;
    Valid = true;
  } else if (MarkOK && Head[2] == 0 && Head[3] == 0x2A) {
    Endianness = BigEndian;
    Valid = true;
  }
  if (!Valid || !MoveOnSuccess) Stream.seek(Stream.pos() - 4);
  return Valid;
}

void LoadTiffDirectory(QIODevice& Stream, TEndianness Endianness, qint64 BasePosition, qint64 Offset,
                       qint64 InternalOffset, TTiffTagInfoDynArray& Tags, TMetadataLoadErrors& LoadErrors) {
  Tags.clear();
  LoadErrors = TMetadataLoadErrors();
  const qint64 StreamSize = Stream.size();
  const qint64 DirStart = BasePosition + Offset;
  if (DirStart < 0 || DirStart + 2 > StreamSize) {
    LoadErrors.Include(leBadOffset);
    Stream.seek(StreamSize);  // so that a following next-link read fails
    return;
  }
  const qint64 MaxCount = (StreamSize - DirStart - 2) / 12;
  Stream.seek(DirStart);
  qint64 Count = ReadWord(Stream, Endianness);
  if (Count > MaxCount) {
    Count = MaxCount;
    LoadErrors.Include(leBadTagCount);
  }
  Tags.reserve(size_t(Count));
  for (qint64 I = 0; I < Count; ++I) {
    TTiffTagInfo Info;
    Info.HeaderOffset = uint32_t(Stream.pos() - BasePosition);
    uint8_t Entry[12];
    ReadBuffer(Stream, Entry, 12);
    const bool Big = Endianness == BigEndian;
    auto Word = [&](int At) {
      return Big ? qFromBigEndian<uint16_t>(Entry + At) : qFromLittleEndian<uint16_t>(Entry + At);
    };
    auto Long = [&](int At) {
      return Big ? qFromBigEndian<uint32_t>(Entry + At) : qFromLittleEndian<uint32_t>(Entry + At);
    };
    Info.ID = Word(0);
    Info.DataType = TTiffDataType(Word(2));
    Info.ElementCount = int32_t(Long(4));
    const int32_t DataSize = Info.DataSize();
    if (DataSize <= 4) {
      Info.DataOffset = Info.HeaderOffset + 8;
    } else {
      const qint64 P = qint64(Long(8)) + InternalOffset;
      if (P < 8 || BasePosition + P < 0 || BasePosition + P + DataSize > StreamSize)
        Info.ElementCount = -1;
      else
        Info.DataOffset = uint32_t(P);
    }
    if (!Info.IsWellFormed()) {
      if (I > 0 && !Tags.back().IsWellFormed()) {
        // Two bad entries in a row: the rest of the list cannot be trusted.
        LoadErrors.Include(leBadTagCount);
        return;
      }
      LoadErrors.Include(leBadTagHeader);
      if (I == 0 && LoadErrors.Contains(leBadTagCount)) {
        Tags.clear();
        return;
      }
    }
    Tags.push_back(Info);
  }
}

// ---------------------------------------------------------------------------
// Implementation classes

namespace {

class TTiffParser;
class TFoundTiffDirectory;

class TTiffParser : public ITiffParser, public std::enable_shared_from_this<TTiffParser> {
 public:
  // Over a TIFF block at the stream's position; reads and checks the header.
  TTiffParser(QIODevice* AStream, TStreamOwnership AStreamOwnership)
      : FStream(AStream), FStreamOwnership(AStreamOwnership) {
    try {
      if (!FStream) throw EInvalidTiffData();
      FBasePosition = FStream->pos();
      if (!TryReadTiffHeader(*FStream, FEndianness, true) || !TryReadLongInt(*FStream, FEndianness, FFirstDirOffset))
        throw EInvalidTiffData();
      FMaxOffsetValue = FStream->size() - FBasePosition - 4;
    } catch (...) {
      ReleaseStream();
      throw;
    }
  }

  // For a single directory: no header, the stream only referenced.
  TTiffParser(QIODevice& AStream, TEndianness AEndianness, qint64 ABasePosition)
      : FBasePosition(ABasePosition), FEndianness(AEndianness), FStream(&AStream) {
    FMaxOffsetValue = FStream->size() - FBasePosition - 4;
  }

  ~TTiffParser() override { ReleaseStream(); }
  TTiffParser(const TTiffParser&) = delete;
  TTiffParser& operator=(const TTiffParser&) = delete;

  qint64 BasePosition() const override { return FBasePosition; }
  TEndianness Endianness() const override { return FEndianness; }
  TTiffParserEnumerator GetEnumerator() override {
    return TTiffParserEnumerator(shared_from_this(), FMaxOffsetValue, FFirstDirOffset);
  }
  QIODevice& Stream() const override { return *FStream; }

  void ReadTagData(const TTiffTagInfo& Info, void* Buffer) override;
  QByteArray ReadTagData(const TTiffTagInfo& Info) override {
    QByteArray Bytes(Info.DataSize(), '\0');
    ReadTagData(Info, Bytes.data());
    return Bytes;
  }

  bool TryParseSubDirectory(ITiffTag& OffsetTag, std::shared_ptr<IFoundTiffDirectory>& Directory) override;
  bool TryParseSubDirectory(std::shared_ptr<ITiffDirectory> Parent, const TTiffTagInfo& OffsetTag,
                            std::shared_ptr<IFoundTiffDirectory>& Directory) override;

  // Loads the directory at Offset; the stream is left after its last entry.
  std::shared_ptr<TFoundTiffDirectory> LoadDirectory(int Index, std::shared_ptr<ITiffDirectory> Parent, qint64 Offset,
                                                     qint64 InternalOffset);

 private:
  bool AcceptSubDirectory(TTiffTagID ID, std::shared_ptr<ITiffDirectory> Parent, uint32_t Offset,
                          std::shared_ptr<IFoundTiffDirectory>& Directory);
  void ReleaseStream() {
    if (FStream && FStreamOwnership == soOwned) delete FStream;
    FStream = nullptr;
  }

  qint64 FBasePosition = 0;
  qint64 FMaxOffsetValue = 0;
  TEndianness FEndianness = SmallEndian;
  int32_t FFirstDirOffset = 0;
  QIODevice* FStream = nullptr;
  TStreamOwnership FStreamOwnership = soReference;
};

class TFoundTiffDirectory : public IFoundTiffDirectory, public std::enable_shared_from_this<TFoundTiffDirectory> {
 public:
  TFoundTiffDirectory(std::shared_ptr<TTiffParser> AParser, int AIndex, std::shared_ptr<ITiffDirectory> AParent,
                      qint64 Offset, qint64 InternalOffset)
      : FIndex(AIndex), FParent(std::move(AParent)), FParser(std::move(AParser)) {
    LoadTiffDirectory(FParser->Stream(), FParser->Endianness(), FParser->BasePosition(), Offset, InternalOffset, FTags,
                      FLoadErrors);
  }

  std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
  int Index() const override { return FIndex; }
  ITiffDirectory* Parent() const override { return FParent.get(); }
  int TagCount() const override { return int(FTags.size()); }
  bool FindTag(TTiffTagID ID, std::shared_ptr<ITiffTag>& Tag) override;
  bool TagExists(TTiffTagID ID, TTiffDataTypes ValidDataTypes, int32_t MinElementCount,
                 int32_t MaxElementCount) override {
    const TTiffTagInfo* Info = FindEntry(ID);
    return Info && ValidDataTypes.Contains(Info->DataType) && Info->ElementCount >= MinElementCount &&
           Info->ElementCount <= MaxElementCount;
  }

  TMetadataLoadErrors LoadErrors() const override { return FLoadErrors; }
  std::shared_ptr<ITiffParser> Parser() const override { return FParser; }
  TTiffTagInfoDynArray TagInfo() const override { return FTags; }
  bool IsLastDirectoryInFile() const override { return !FMoreToFollow; }
  bool IsThumbnailDirectory() override;
  bool TryLoadThumbnail(IStreamPersist& Dest) override;
  bool TryLoadThumbnail(QByteArray& Dest) override;

  std::shared_ptr<ITiffTag> CreateTag(size_t At);
  const TTiffTagInfoDynArray& Tags() const { return FTags; }
  void SetMoreToFollow(bool Value) { FMoreToFollow = Value; }

 private:
  // Entries are expected in ascending ID order: the scan stops at the first
  // ID not below the wanted one.
  const TTiffTagInfo* FindEntry(TTiffTagID ID) const {
    for (const TTiffTagInfo& Info : FTags)
      if (Info.ID >= ID) return Info.ID == ID ? &Info : nullptr;
    return nullptr;
  }
  // Positions the stream at the thumbnail and gives its size, or answers False.
  bool LocateThumbnail(qint64& Size);

  int FIndex;
  TMetadataLoadErrors FLoadErrors;
  std::shared_ptr<ITiffDirectory> FParent;
  std::shared_ptr<TTiffParser> FParser;
  TTiffTagInfoDynArray FTags;
  bool FMoreToFollow = false;
};

class TFoundTiffTag : public TMetadataBlock, public virtual ITiffTag {
 public:
  TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> AParent, const TTiffTagInfo& AInfo)
      : FParentIntf(std::move(AParent)), FInfo(AInfo) {
    const int32_t Size = FInfo.DataSize();
    if (Size > 0) {
      FData.SetSize(Size);
      FParentIntf->Parser()->ReadTagData(FInfo, FData.buffer().data());
    }
    FData.SetDisableChanges(true);
  }

  TTiffDataType DataType() const override { return FInfo.DataType; }
  ITiffDirectory* Parent() const override { return FParentIntf.get(); }
  int32_t ElementCount() const override { return FInfo.ElementCount; }
  TTiffTagID ID() const override { return FInfo.ID; }
  qint64 OriginalDataOffset() const override { return FInfo.DataOffset; }

 protected:
  bool IPTCIDMatches() override { return FInfo.ID == ttIPTC; }
  bool XMPIDMatches() override { return FInfo.ID == ttXMP; }

 private:
  std::shared_ptr<TFoundTiffDirectory> FParentIntf;
  TTiffTagInfo FInfo;
};

class TFoundTiffDirectoryEnumerator : public ITiffDirectoryEnumerator {
 public:
  explicit TFoundTiffDirectoryEnumerator(std::shared_ptr<TFoundTiffDirectory> ASource) : FSource(std::move(ASource)) {}

  std::shared_ptr<ITiffTag> Current() override { return FCurrent; }
  bool MoveNext() override {
    FCurrent.reset();
    if (FCurrentIndex + 1 >= int(FSource->Tags().size())) return false;
    ++FCurrentIndex;
    FCurrent = FSource->CreateTag(size_t(FCurrentIndex));
    return true;
  }

 private:
  int FCurrentIndex = -1;
  std::shared_ptr<TFoundTiffDirectory> FSource;
  std::shared_ptr<ITiffTag> FCurrent;
};

// A parent pointer for a sub-directory: shared when the parent is one of ours,
// otherwise (a modelled section) merely referenced.
std::shared_ptr<ITiffDirectory> ParentPointer(ITiffDirectory* Parent) {
  if (!Parent) return nullptr;
  if (auto* Found = dynamic_cast<TFoundTiffDirectory*>(Parent))
    if (auto Shared = Found->weak_from_this().lock()) return Shared;
  return std::shared_ptr<ITiffDirectory>(std::shared_ptr<void>(), Parent);
}

// --- TTiffParser -----------------------------------------------------------

void TTiffParser::ReadTagData(const TTiffTagInfo& Info, void* Buffer) {
  const int32_t Size = Info.DataSize();
  if (Size <= 0) return;
  SeekClamped(*FStream, FBasePosition + Info.DataOffset);
  ReadBuffer(*FStream, Buffer, Size);
  if (FEndianness == MachineEndianness()) return;
  const int ElementSize = TiffElementSize(Info.DataType);
  auto* Bytes = static_cast<uchar*>(Buffer);
  // A rational's numerator and denominator are swapped separately.
  if (ElementSize == 2)
    qFromBigEndian<uint16_t>(Bytes, Size / 2, Bytes);
  else if (Info.DataType == dtDouble)
    qFromBigEndian<uint64_t>(Bytes, Size / 8, Bytes);
  else if (ElementSize >= 4)
    qFromBigEndian<uint32_t>(Bytes, Size / 4, Bytes);
}

std::shared_ptr<TFoundTiffDirectory> TTiffParser::LoadDirectory(int Index, std::shared_ptr<ITiffDirectory> Parent,
                                                                qint64 Offset, qint64 InternalOffset) {
  return std::make_shared<TFoundTiffDirectory>(shared_from_this(), Index, std::move(Parent), Offset, InternalOffset);
}

bool TTiffParser::AcceptSubDirectory(TTiffTagID ID, std::shared_ptr<ITiffDirectory> Parent, uint32_t Offset,
                                     std::shared_ptr<IFoundTiffDirectory>& Directory) {
  auto Sub = LoadDirectory(ID, std::move(Parent), Offset, 0);
  if (!Sub->LoadErrors().IsEmpty() && Sub->TagCount() <= 2) {
    // A short damaged list is taken for a pointer into other data, unless its
    // only flaw is an entry of type 0 (often all zero) beside sound ones:
    // cameras leave such entries in real directories, and the sound ones are
    // worth keeping. Random bytes seldom make a sound entry.
    int Sound = 0, TypeZero = 0;
    for (const TTiffTagInfo& Info : Sub->Tags()) {
      if (Info.IsWellFormed())
        ++Sound;
      else if (Info.DataType == 0)
        ++TypeZero;
    }
    const bool OnlyBadHeaders = Sub->LoadErrors() == TMetadataLoadErrors{leBadTagHeader};
    if (!OnlyBadHeaders || Sound == 0 || Sound + TypeZero < Sub->TagCount()) return false;
  }
  Directory = Sub;
  return true;
}

bool TTiffParser::TryParseSubDirectory(ITiffTag& OffsetTag, std::shared_ptr<IFoundTiffDirectory>& Directory) {
  if (!IsSubDirectoryCandidate(OffsetTag.ID(), OffsetTag.DataType(), OffsetTag.ElementCount())) return false;
  const QByteArray& Value = OffsetTag.Data().buffer();
  uint32_t Offset;
  if (OffsetTag.DataType() == dtWord) {
    if (Value.size() < 2) return false;
    uint16_t W;
    std::memcpy(&W, Value.constData(), 2);
    Offset = W;
  } else {
    if (Value.size() < 4) return false;
    std::memcpy(&Offset, Value.constData(), 4);
  }
  return AcceptSubDirectory(OffsetTag.ID(), ParentPointer(OffsetTag.Parent()), Offset, Directory);
}

bool TTiffParser::TryParseSubDirectory(std::shared_ptr<ITiffDirectory> Parent, const TTiffTagInfo& OffsetTag,
                                       std::shared_ptr<IFoundTiffDirectory>& Directory) {
  if (!IsSubDirectoryCandidate(OffsetTag.ID, OffsetTag.DataType, OffsetTag.ElementCount)) return false;
  uint32_t Offset;
  if (OffsetTag.DataType == dtWord) {
    uint16_t W = 0;
    ReadTagData(OffsetTag, &W);
    Offset = W;
  } else {
    Offset = 0;
    ReadTagData(OffsetTag, &Offset);
  }
  return AcceptSubDirectory(OffsetTag.ID, std::move(Parent), Offset, Directory);
}

// --- TFoundTiffDirectory ---------------------------------------------------

std::shared_ptr<ITiffDirectoryEnumerator> TFoundTiffDirectory::GetEnumerator() {
  return std::make_shared<TFoundTiffDirectoryEnumerator>(shared_from_this());
}

std::shared_ptr<ITiffTag> TFoundTiffDirectory::CreateTag(size_t At) {
  return std::make_shared<TFoundTiffTag>(shared_from_this(), FTags[At]);
}

bool TFoundTiffDirectory::FindTag(TTiffTagID ID, std::shared_ptr<ITiffTag>& Tag) {
  const TTiffTagInfo* Info = FindEntry(ID);
  if (!Info) return false;
  Tag = CreateTag(size_t(Info - FTags.data()));
  return true;
}

bool TFoundTiffDirectory::IsThumbnailDirectory() {
  if (FIndex != 1 || FParent || FMoreToFollow) return false;
  if (!TagExists(ttJPEGInterchangeFormat, {dtWord, dtLongWord, dtSubDirectory}, 1, 1)) return false;
  for (TTiffTagID ImageData : {ttStripOffsets, ttTileOffsets}) {
    const TTiffTagInfo* Info = FindEntry(ImageData);
    if (Info && Info->ElementCount >= 1) return false;
  }
  return true;
}

bool TFoundTiffDirectory::LocateThumbnail(qint64& Size) {
  if (!TagExists(ttJPEGInterchangeFormat, {dtWord, dtLongWord, dtSubDirectory}, 1, 1)) return false;
  const TTiffTagInfo& Info = *FindEntry(ttJPEGInterchangeFormat);
  uint32_t Offset = 0;
  if (Info.DataType == dtWord) {
    uint16_t W = 0;
    FParser->ReadTagData(Info, &W);
    Offset = W;
  } else {
    FParser->ReadTagData(Info, &Offset);
  }
  QIODevice& S = FParser->Stream();
  const qint64 Start = FParser->BasePosition() + Offset;
  if (Start >= S.size()) return false;
  S.seek(Start);
  if (!HasJPEGHeader(S)) return false;
  // The thumbnail ends with its EOI. One cut short by the end of the block
  // (a segment of it running past the end, or no EOI before the end) is kept
  // as far as its declared length and the block allow: a viewer shows what
  // it can of it, and nothing is lost that was there.
  try {
    Size = GetJPEGDataSize(S, true);
  } catch (const std::exception&) {
    Size = 0;
  }
  S.seek(Start);
  if (Size > 0) return true;
  qint64 Declared = S.size() - Start;
  if (const TTiffTagInfo* Length = FindEntry(ttJPEGInterchangeFormatLength);
      Length && TagExists(ttJPEGInterchangeFormatLength, {dtWord, dtLongWord}, 1, 1)) {
    uint32_t L = 0;
    if (Length->DataType == dtWord) {
      uint16_t W = 0;
      FParser->ReadTagData(*Length, &W);
      L = W;
    } else {
      FParser->ReadTagData(*Length, &L);
    }
    if (L > 0) Declared = std::min<qint64>(Declared, L);
    S.seek(Start);
  }
  Size = Declared;
  return Size > 2;
}

bool TFoundTiffDirectory::TryLoadThumbnail(IStreamPersist& Dest) {
  try {
    qint64 Size;
    if (!LocateThumbnail(Size)) return false;
    QIODevice& S = FParser->Stream();
    if (Size == S.size() - S.pos()) {
      Dest.LoadFromStream(S);
    } else {
      TDataStream Copy;
      CopyStreamBytes(Copy, S, Size);
      Copy.seek(0);
      Dest.LoadFromStream(Copy);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TFoundTiffDirectory::TryLoadThumbnail(QByteArray& Dest) {
  try {
    qint64 Size;
    if (!LocateThumbnail(Size)) return false;
    QByteArray Bytes(Size, Qt::Uninitialized);
    ReadBuffer(FParser->Stream(), Bytes.data(), Size);
    Dest = Bytes;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Main chain

TTiffParserEnumerator::TTiffParserEnumerator(std::shared_ptr<ITiffParser> Source, qint64 MaxPossibleOffset,
                                             int32_t NextOffset)
    : FMaxPossibleOffset(MaxPossibleOffset), FNextOffset(NextOffset), FSource(std::move(Source)) {}

bool TTiffParserEnumerator::MoveNext() {
  FCurrent.reset();
  auto* Parser = dynamic_cast<TTiffParser*>(FSource.get());
  if (!Parser || FNextOffset == 0) return false;
  if (!FVisited.insert(FNextOffset).second) return false;  // the chain loops back
  auto Directory = Parser->LoadDirectory(FNextIndex, nullptr, FNextOffset, 0);
  int32_t Link;
  const bool Valid =
      TryReadLongInt(Parser->Stream(), Parser->Endianness(), Link) && Link != 0 && qint64(Link) <= FMaxPossibleOffset;
  Directory->SetMoreToFollow(Valid);
  if (Valid) {
    ++FNextIndex;
    FNextOffset = Link;
  } else {
    FNextOffset = 0;
  }
  FCurrent = Directory;
  return true;
}

// ---------------------------------------------------------------------------
// Unit operations

std::shared_ptr<ITiffParser> ParseTiff(QIODevice* Stream, TStreamOwnership StreamOwnership) {
  return std::make_shared<TTiffParser>(Stream, StreamOwnership);
}

std::shared_ptr<ITiffParser> ParseTiff(QIODevice& Stream) { return ParseTiff(&Stream, soReference); }

bool TryReadRawTagData(ITiffParser& Parser, const TTiffTagInfo& Info, QByteArray& Bytes) {
  QIODevice& Stream = Parser.Stream();
  const qint64 Start = Parser.BasePosition() + Info.DataOffset;
  const qint64 Size = Info.DataSize();
  if (Size < 0 || Start + Size > Stream.size()) return false;
  const qint64 Saved = Stream.pos();
  QByteArray Read(Size, Qt::Uninitialized);
  const bool OK = Stream.seek(Start) && TryReadBuffer(Stream, Read.data(), Size);
  Stream.seek(Saved);
  if (OK) Bytes = Read;
  return OK;
}

bool TryReadFirstDirectoryTag(QIODevice& Stream, TTiffTagID ID, QByteArray& Bytes) {
  std::shared_ptr<ITiffParser> Parser = ParseTiff(Stream);
  TTiffParserEnumerator Directories = Parser->GetEnumerator();
  if (!Directories.MoveNext()) return false;
  for (const TTiffTagInfo& Info : Directories.Current()->TagInfo())
    if (Info.ID == ID && Info.IsWellFormed() && Info.ElementCount >= 0) return TryReadRawTagData(*Parser, Info, Bytes);
  return false;
}

void ParseTiffDirectory(QIODevice& Stream, TEndianness Endianness, std::shared_ptr<IFoundTiffDirectory>& Directory,
                        qint64 BasePosition, qint64 Offset, qint64 InternalOffset) {
  auto Parser = std::make_shared<TTiffParser>(Stream, Endianness, BasePosition);
  Directory = Parser->LoadDirectory(-1, nullptr, Offset, InternalOffset);
}

// ---------------------------------------------------------------------------
// Fractions

namespace {

uint64_t GreatestCommonDivisor(uint64_t A, uint64_t B) {
  while (B != 0) {
    const uint64_t T = A % B;
    A = B;
    B = T;
  }
  return A;
}

// Numerator and denominator of Scaled / 10000, reduced.
void ReduceScaled(int64_t Scaled, int64_t& Numerator, int64_t& Denominator) {
  const uint64_t Magnitude = Scaled < 0 ? 0 - uint64_t(Scaled) : uint64_t(Scaled);
  const uint64_t Divisor = GreatestCommonDivisor(Magnitude, 10000);
  Denominator = int64_t(10000 / Divisor);
  const uint64_t Reduced = Magnitude / Divisor;
  Numerator = Scaled < 0 ? int64_t(0 - Reduced) : int64_t(Reduced);
}

// A decimal with four places, rounded to the nearest 1/10000 (ties to even).
int64_t ScaleQuotient(double Quotient) {
  const double Scaled = std::nearbyint(Quotient * 10000.0);
  if (!std::isfinite(Scaled) || Scaled < -9.2e18 || Scaled > 9.2e18) throw ERangeCheckError();
  return int64_t(Scaled);
}

bool ParseUnsigned32(const QString& Text, uint32_t& Value) {
  bool OK = false;
  const qlonglong V = Text.toLongLong(&OK);
  if (!OK || V < 0 || V > qlonglong(UINT32_MAX)) return false;
  Value = uint32_t(V);
  return true;
}

bool ParseSigned32(const QString& Text, int32_t& Value) {
  bool OK = false;
  const int V = Text.toInt(&OK);
  if (!OK) return false;
  Value = V;
  return true;
}

template <typename TFraction, typename TParse>
TFraction FractionFromString(const QString& Text, TParse Parse) {
  TFraction R{};
  const qsizetype Slash = Text.indexOf(u'/');
  if (Slash < 0) {
    if (!Parse(Text, R.Numerator)) return {};
    R.Denominator = 1;
  } else if (!Parse(Text.left(Slash), R.Numerator) || !Parse(Text.mid(Slash + 1), R.Denominator)) {
    return {};
  }
  return R;
}

}  // namespace

TTiffLongWordFraction TTiffLongWordFraction::Create(uint32_t ANumerator, uint32_t ADenominator) {
  return {ANumerator, ADenominator};
}

TTiffLongWordFraction TTiffLongWordFraction::Create(double Quotient) {
  return CreateFromScaled(ScaleQuotient(Quotient));
}

TTiffLongWordFraction TTiffLongWordFraction::CreateFromScaled(int64_t Scaled) {
  int64_t N, D;
  ReduceScaled(Scaled, N, D);
  return {uint32_t(uint64_t(N)), uint32_t(D)};  // the low 32 bits are kept
}

TTiffLongWordFraction TTiffLongWordFraction::CreateFromString(const QString& Text) {
  return FractionFromString<TTiffLongWordFraction>(Text, ParseUnsigned32);
}

long double TTiffLongWordFraction::Quotient() const {
  return Denominator == 0 ? 0.0L : static_cast<long double>(Numerator) / Denominator;
}

QString TTiffLongWordFraction::AsString() const {
  if (Denominator == 0) return QString();
  if (Denominator == 1) return QString::number(Numerator);
  return QString::number(Numerator) + u'/' + QString::number(Denominator);
}

uint64_t TTiffLongWordFraction::PackedValue() const {
  uint64_t V;
  std::memcpy(&V, this, sizeof V);
  return V;
}

TTiffLongIntFraction TTiffLongIntFraction::Create(int32_t ANumerator, int32_t ADenominator) {
  return {ANumerator, ADenominator};
}

TTiffLongIntFraction TTiffLongIntFraction::Create(double Quotient) { return CreateFromScaled(ScaleQuotient(Quotient)); }

TTiffLongIntFraction TTiffLongIntFraction::CreateFromScaled(int64_t Scaled) {
  int64_t N, D;
  ReduceScaled(Scaled, N, D);
  if (N < INT32_MIN || N > INT32_MAX) throw ERangeCheckError();
  return {int32_t(N), int32_t(D)};
}

TTiffLongIntFraction TTiffLongIntFraction::CreateFromString(const QString& Text) {
  return FractionFromString<TTiffLongIntFraction>(Text, ParseSigned32);
}

long double TTiffLongIntFraction::Quotient() const {
  return Denominator == 0 ? 0.0L : static_cast<long double>(Numerator) / Denominator;
}

QString TTiffLongIntFraction::AsString() const {
  if (Denominator == 0) return QString();
  if (Denominator == 1) return QString::number(Numerator);
  return QString::number(Numerator) + u'/' + QString::number(Denominator);
}

uint64_t TTiffLongIntFraction::PackedValue() const {
  uint64_t V;
  std::memcpy(&V, this, sizeof V);
  return V;
}
