// TiffUtils: the defensive TIFF parser, directory and tag objects, fractions.
#include "metadata/container/TiffUtils.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Data types and entries

int TiffElementSize(TTiffDataType dataType) {
  switch (dataType) {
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
  // The type is cast from 16 raw bits of the file, so values outside the list do occur; they get
  // size 0.
  return 0;
}

bool TTiffTagInfo::IsWellFormed() const {
  // A negative count marks a bad entry. It arises when the stored unsigned count exceeds the int32
  // range, or when LoadTiffDirectory sets -1 for data lying outside the stream.
  if (!IsKnownTiffDataType(DataType) || ElementCount < 0) return false;
  // Computed wide: a hostile count must not wrap round to a small size.
  const int64_t Size = int64_t(ElementCount) * TiffElementSize(DataType);
  // 536870912 doubles need 4294967296 bytes, which would be 0 in 32 bits; here the entry is
  // rejected instead.
  return Size <= std::numeric_limits<int32_t>::max();
}

int32_t TTiffTagInfo::DataSize() const {
  // A malformed entry has size 0, so the readers below treat it as having no data.
  return IsWellFormed() ? int32_t(int64_t(ElementCount) * TiffElementSize(DataType)) : 0;
}

// A single LongWord may be a plain number or a pointer to a directory, and the type does not tell
// which. IDs known to hold dimensions, lengths or image data offsets are ruled out; other IDs
// pass, and AcceptSubDirectory then judges what is found at the offset.
bool IsSubDirectoryCandidate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount) {
  if (elementCount != 1) return false;
  if (dataType == dtSubDirectory) return true;
  if (dataType != dtLongWord) return false;
  switch (id) {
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

bool TryReadTiffHeader(QIODevice& stream, TEndianness& endianness, bool moveOnSuccess) {
  uint8_t Head[4];
  if (!TryReadBuffer(stream, Head, 4)) return false;
  // Both letters must agree, but they do not choose the order: II followed by 00 2A is read as
  // BigEndian.
  const bool MarkOK = (Head[0] == 'I' && Head[1] == 'I') || (Head[0] == 'M' && Head[1] == 'M');
  bool Valid = false;
  // The byte order comes from how 42 is stored, not from the mark.
  if (MarkOK && Head[2] == 0x2A && Head[3] == 0) {
    endianness = SmallEndian;
    Valid = true;
  } else if (MarkOK && Head[2] == 0 && Head[3] == 0x2A) {
    endianness = BigEndian;
    Valid = true;
  }
  // On failure endianness is left as the caller set it and the position returns to the start of
  // the mark.
  if (!Valid || !moveOnSuccess) stream.seek(stream.pos() - 4);
  return Valid;
}

// Reads the entry count and then the 12-byte entries, leaving the stream after the last one, where
// the link to the next directory is stored. HeaderOffset and DataOffset are relative to
// basePosition; internalOffset is added only to the data offsets stored in the entries. Problems
// go into loadErrors, and entries read before a problem are mostly kept.
void LoadTiffDirectory(QIODevice& stream, TEndianness endianness, qint64 basePosition, qint64 offset,
                       qint64 internalOffset, TTiffTagInfoDynArray& tags, TMetadataLoadErrors& loadErrors) {
  tags.clear();
  loadErrors = TMetadataLoadErrors();
  const qint64 StreamSize = stream.size();
  const qint64 DirStart = basePosition + offset;
  // The two bytes of the entry count must fit too, or ReadWord below would raise.
  if (DirStart < 0 || DirStart + 2 > StreamSize) {
    loadErrors.Include(leBadOffset);
    stream.seek(StreamSize);  // so that a following next-link read fails
    return;
  }
  // The number of whole entries that fit after the count: with 100 bytes and a start at 8 it is
  // (100 - 8 - 2) / 12 = 7. A claimed 500 is cut to 7, which bounds the reserve and keeps the
  // entry reads inside the stream.
  const qint64 MaxCount = (StreamSize - DirStart - 2) / 12;
  stream.seek(DirStart);
  qint64 Count = ReadWord(stream, endianness);
  if (Count > MaxCount) {
    Count = MaxCount;
    loadErrors.Include(leBadTagCount);
  }
  tags.reserve(size_t(Count));
  for (qint64 I = 0; I < Count; ++I) {
    TTiffTagInfo Info;
    Info.HeaderOffset = uint32_t(stream.pos() - basePosition);
    uint8_t Entry[12];
    ReadBuffer(stream, Entry, 12);
    const bool Big = endianness == BigEndian;
    auto Word = [&](int at) {
      return Big ? qFromBigEndian<uint16_t>(Entry + at) : qFromLittleEndian<uint16_t>(Entry + at);
    };
    auto Long = [&](int at) {
      return Big ? qFromBigEndian<uint32_t>(Entry + at) : qFromLittleEndian<uint32_t>(Entry + at);
    };
    Info.ID = Word(0);
    Info.DataType = TTiffDataType(Word(2));
    // Stored counts above 2147483647 turn negative here, which makes the entry malformed.
    Info.ElementCount = int32_t(Long(4));
    const int32_t DataSize = Info.DataSize();
    // Values of up to four bytes sit in the entry itself, in its last four bytes. Malformed
    // entries also come this way, since their DataSize is 0, and are caught by the check below.
    if (DataSize <= 4) {
      Info.DataOffset = Info.HeaderOffset + 8;
    } else {
      const qint64 P = qint64(Long(8)) + internalOffset;
      // The first eight bytes are the header, so data cannot start there, and the whole value must
      // end inside the stream. The sums are 64-bit and cannot wrap. A count of -1 marks the entry
      // as bad while its ID and type are kept.
      if (P < 8 || basePosition + P < 0 || basePosition + P + DataSize > StreamSize)
        Info.ElementCount = -1;
      else
        Info.DataOffset = uint32_t(P);
    }
    if (!Info.IsWellFormed()) {
      // Every earlier pass stored exactly one entry, so back() is the previous one. The second bad
      // entry itself is not stored.
      if (I > 0 && !tags.back().IsWellFormed()) {
        // Two bad entries in a row: the rest of the list cannot be trusted.
        loadErrors.Include(leBadTagCount);
        return;
      }
      loadErrors.Include(leBadTagHeader);
      // With the count already cut and the very first entry bad, nothing suggests a real
      // directory, so the list is left empty.
      if (I == 0 && loadErrors.Contains(leBadTagCount)) {
        tags.clear();
        return;
      }
    }
    // A lone bad entry is stored as well, so users of the list must test IsWellFormed.
    tags.push_back(Info);
  }
}

// ---------------------------------------------------------------------------
// Implementation classes

namespace {

class TTiffParser;
class TFoundTiffDirectory;

// Holds the stream and the base position that offsets count from. Directories and enumerators keep
// the parser alive through shared_from_this, so it has to be created by make_shared. The parser
// keeps no pointer to its directories, so no ownership cycle arises.
class TTiffParser : public ITiffParser, public std::enable_shared_from_this<TTiffParser> {
 public:
  // Over a TIFF block at the stream's position; reads and checks the header.
  TTiffParser(QIODevice* aStream, TStreamOwnership aStreamOwnership)
      : FStream(aStream), FStreamOwnership(aStreamOwnership) {
    // The destructor does not run for an object whose constructor throws, so an owned stream must
    // be released here.
    try {
      if (!FStream) throw EInvalidTiffData();
      // Taken before the header is read, because TIFF offsets count from the byte-order mark.
      FBasePosition = FStream->pos();
      if (!TryReadTiffHeader(*FStream, FEndianness, true) || !TryReadLongInt(*FStream, FEndianness, FFirstDirOffset))
        throw EInvalidTiffData();
      // The highest offset a link to a next directory may have; in a block of 100 bytes it is 96.
      FMaxOffsetValue = FStream->size() - FBasePosition - 4;
    } catch (...) {
      ReleaseStream();
      throw;
    }
  }

  // For a single directory: no header, the stream only referenced.
  TTiffParser(QIODevice& aStream, TEndianness aEndianness, qint64 aBasePosition)
      : FBasePosition(aBasePosition), FEndianness(aEndianness), FStream(&aStream) {
    // FFirstDirOffset stays 0 in this form, so an enumerator from such a parser ends at once.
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

  void ReadTagData(const TTiffTagInfo& info, void* buffer) override;
  QByteArray ReadTagData(const TTiffTagInfo& info) override {
    // A malformed entry gives an empty array, as its DataSize is 0.
    QByteArray Bytes(info.DataSize(), '\0');
    ReadTagData(info, Bytes.data());
    return Bytes;
  }

  bool TryParseSubDirectory(ITiffTag& offsetTag, std::shared_ptr<IFoundTiffDirectory>& directory) override;
  bool TryParseSubDirectory(std::shared_ptr<ITiffDirectory> parent, const TTiffTagInfo& offsetTag,
                            std::shared_ptr<IFoundTiffDirectory>& directory) override;

  // Loads the directory at offset; the stream is left after its last entry.
  std::shared_ptr<TFoundTiffDirectory> LoadDirectory(int index, std::shared_ptr<ITiffDirectory> parent, qint64 offset,
                                                     qint64 internalOffset);

 private:
  bool AcceptSubDirectory(TTiffTagID id, std::shared_ptr<ITiffDirectory> parent, uint32_t offset,
                          std::shared_ptr<IFoundTiffDirectory>& directory);
  // Serves both the destructor and the failed constructor; a stream that is only referenced is
  // left alone.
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

// One loaded directory. The entry list is read in the constructor, while tag values are read only
// when CreateTag builds a tag object. The directory keeps its parser alive, so values can still be
// fetched after the caller drops the parser; a stream that is only referenced must live as long.
class TFoundTiffDirectory : public IFoundTiffDirectory, public std::enable_shared_from_this<TFoundTiffDirectory> {
 public:
  TFoundTiffDirectory(std::shared_ptr<TTiffParser> aParser, int aIndex, std::shared_ptr<ITiffDirectory> aParent,
                      qint64 offset, qint64 internalOffset)
      : FIndex(aIndex), FParent(std::move(aParent)), FParser(std::move(aParser)) {
    // Uses FParser, as the aParser argument has been moved from by now.
    LoadTiffDirectory(FParser->Stream(), FParser->Endianness(), FParser->BasePosition(), offset, internalOffset, FTags,
                      FLoadErrors);
  }

  std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
  int Index() const override { return FIndex; }
  ITiffDirectory* Parent() const override { return FParent.get(); }
  int TagCount() const override { return int(FTags.size()); }
  bool FindTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) override;
  bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount,
                 int32_t maxElementCount) override {
    // A bad entry with a count of -1 fails any minimum of 0 or more.
    const TTiffTagInfo* Info = FindEntry(id);
    return Info && validDataTypes.Contains(Info->DataType) && Info->ElementCount >= minElementCount &&
           Info->ElementCount <= maxElementCount;
  }

  TMetadataLoadErrors LoadErrors() const override { return FLoadErrors; }
  std::shared_ptr<ITiffParser> Parser() const override { return FParser; }
  TTiffTagInfoDynArray TagInfo() const override { return FTags; }
  // The flag is set by TTiffParserEnumerator::MoveNext once the link has been read. A directory
  // loaded any other way keeps false and so counts as last.
  bool IsLastDirectoryInFile() const override { return !FMoreToFollow; }
  bool IsThumbnailDirectory() override;
  bool TryLoadThumbnail(IStreamPersist& dest) override;
  bool TryLoadThumbnail(QByteArray& dest) override;

  std::shared_ptr<ITiffTag> CreateTag(size_t at);
  const TTiffTagInfoDynArray& Tags() const { return FTags; }
  void SetMoreToFollow(bool value) { FMoreToFollow = value; }

 private:
  // Entries are expected in ascending ID order: the scan stops at the first
  // ID not below the wanted one.
  const TTiffTagInfo* FindEntry(TTiffTagID id) const {
    // Of duplicate IDs the first is found. The pointer goes into FTags, which is not altered after
    // construction, and FindTag relies on that to compute an index.
    for (const TTiffTagInfo& Info : FTags)
      if (Info.ID >= id) return Info.ID == id ? &Info : nullptr;
    return nullptr;
  }
  // Positions the stream at the thumbnail and gives its size, or answers False.
  bool LocateThumbnail(qint64& size);

  // The position in the main chain, the ID of the offset tag for a sub-directory, or -1 when
  // loaded by ParseTiffDirectory.
  int FIndex;
  TMetadataLoadErrors FLoadErrors;
  // Null for directories of the main chain.
  std::shared_ptr<ITiffDirectory> FParent;
  std::shared_ptr<TTiffParser> FParser;
  TTiffTagInfoDynArray FTags;
  bool FMoreToFollow = false;
};

// A tag that copies its value from the stream on construction, in machine byte order, and then
// locks it. Building one can therefore raise EReadError and moves the parser's stream.
class TFoundTiffTag : public TMetadataBlock, public virtual ITiffTag {
 public:
  TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> aParent, const TTiffTagInfo& aInfo)
      : FParentIntf(std::move(aParent)), FInfo(aInfo) {
    const int32_t Size = FInfo.DataSize();
    if (Size > 0) {
      FData.SetSize(Size);
      FParentIntf->Parser()->ReadTagData(FInfo, FData.buffer().data());
    }
    // Must come last, since SetSize raises once changes are disabled.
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

// Creates each tag object when MoveNext reaches it, so a value is read only at that point and a
// read error surfaces from MoveNext.
class TFoundTiffDirectoryEnumerator : public ITiffDirectoryEnumerator {
 public:
  explicit TFoundTiffDirectoryEnumerator(std::shared_ptr<TFoundTiffDirectory> aSource) : FSource(std::move(aSource)) {}

  std::shared_ptr<ITiffTag> Current() override { return FCurrent; }
  bool MoveNext() override {
    // Cleared before the end test, so Current is null once the list is exhausted. The index does
    // not advance then, and further calls keep answering False.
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
std::shared_ptr<ITiffDirectory> ParentPointer(ITiffDirectory* parent) {
  if (!parent) return nullptr;
  // The lock fails for a directory that no shared_ptr owns; such a parent is then only referenced.
  if (auto* Found = dynamic_cast<TFoundTiffDirectory*>(parent))
    if (auto Shared = Found->weak_from_this().lock()) return Shared;
  // The aliasing constructor with an empty owner gives a non-null pointer that deletes nothing.
  // The caller must keep the parent alive for as long as the sub-directory uses it.
  return std::shared_ptr<ITiffDirectory>(std::shared_ptr<void>(), parent);
}

// --- TTiffParser -----------------------------------------------------------

void TTiffParser::ReadTagData(const TTiffTagInfo& info, void* buffer) {
  const int32_t Size = info.DataSize();
  if (Size <= 0) return;
  // An offset past the end is clamped to the end, and ReadBuffer then raises EReadError. The
  // stream is left after the value, so callers that rely on a position must seek again.
  SeekClamped(*FStream, FBasePosition + info.DataOffset);
  ReadBuffer(*FStream, buffer, Size);
  // Values are handed out in machine order, so SmallEndian data needs no swapping.
  if (FEndianness == MachineEndianness()) return;
  // The element size picks the unit to swap, and one-byte types stay as they are. A BigEndian
  // rational 00 00 00 01 00 00 00 02 becomes 1 and 2; swapping all eight bytes at once would
  // exchange numerator and denominator.
  const int ElementSize = TiffElementSize(info.DataType);
  auto* Bytes = static_cast<uchar*>(buffer);
  // A rational's numerator and denominator are swapped separately.
  if (ElementSize == 2)
    qFromBigEndian<uint16_t>(Bytes, Size / 2, Bytes);
  else if (info.DataType == dtDouble)
    qFromBigEndian<uint64_t>(Bytes, Size / 8, Bytes);
  else if (ElementSize >= 4)
    qFromBigEndian<uint32_t>(Bytes, Size / 4, Bytes);
}

// The new directory takes a shared pointer to this parser, so the parser must already be owned by
// a shared_ptr.
std::shared_ptr<TFoundTiffDirectory> TTiffParser::LoadDirectory(int index, std::shared_ptr<ITiffDirectory> parent,
                                                                qint64 offset, qint64 internalOffset) {
  return std::make_shared<TFoundTiffDirectory>(shared_from_this(), index, std::move(parent), offset, internalOffset);
}

bool TTiffParser::AcceptSubDirectory(TTiffTagID id, std::shared_ptr<ITiffDirectory> parent, uint32_t offset,
                                     std::shared_ptr<IFoundTiffDirectory>& directory) {
  auto Sub = LoadDirectory(id, std::move(parent), offset, 0);
  // Lists of three or more entries are accepted even with errors, and an error-free list is
  // accepted even when empty. A bad offset gives an error and no entries, so it is rejected below.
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
    // One sound entry beside one of type 0 gives 1 + 1 = 2 and passes. One sound entry beside one
    // with a known type but data outside the stream gives 1 + 0 < 2 and is refused, as is any list
    // whose count had to be cut.
    if (!OnlyBadHeaders || Sound == 0 || Sound + TypeZero < Sub->TagCount()) return false;
  }
  directory = Sub;
  return true;
}

bool TTiffParser::TryParseSubDirectory(ITiffTag& offsetTag, std::shared_ptr<IFoundTiffDirectory>& directory) {
  if (!IsSubDirectoryCandidate(offsetTag.ID(), offsetTag.DataType(), offsetTag.ElementCount())) return false;
  // The value is taken to be in machine order, as TFoundTiffTag stores it, so the offset can be
  // copied out directly.
  const QByteArray& Value = offsetTag.Data().buffer();
  uint32_t Offset;
  if (offsetTag.DataType() == dtWord) {
    if (Value.size() < 2) return false;
    uint16_t W;
    std::memcpy(&W, Value.constData(), 2);
    Offset = W;
  } else {
    if (Value.size() < 4) return false;
    std::memcpy(&Offset, Value.constData(), 4);
  }
  return AcceptSubDirectory(offsetTag.ID(), ParentPointer(offsetTag.Parent()), Offset, directory);
}

bool TTiffParser::TryParseSubDirectory(std::shared_ptr<ITiffDirectory> parent, const TTiffTagInfo& offsetTag,
                                       std::shared_ptr<IFoundTiffDirectory>& directory) {
  // This form works from the raw entry and fetches the offset from the stream, so no tag object is
  // needed. A read error is raised, not answered as False.
  if (!IsSubDirectoryCandidate(offsetTag.ID, offsetTag.DataType, offsetTag.ElementCount)) return false;
  uint32_t Offset;
  if (offsetTag.DataType == dtWord) {
    uint16_t W = 0;
    ReadTagData(offsetTag, &W);
    Offset = W;
  } else {
    Offset = 0;
    ReadTagData(offsetTag, &Offset);
  }
  return AcceptSubDirectory(offsetTag.ID, std::move(parent), Offset, directory);
}

// --- TFoundTiffDirectory ---------------------------------------------------

std::shared_ptr<ITiffDirectoryEnumerator> TFoundTiffDirectory::GetEnumerator() {
  return std::make_shared<TFoundTiffDirectoryEnumerator>(shared_from_this());
}

std::shared_ptr<ITiffTag> TFoundTiffDirectory::CreateTag(size_t at) {
  return std::make_shared<TFoundTiffTag>(shared_from_this(), FTags[at]);
}

bool TFoundTiffDirectory::FindTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) {
  const TTiffTagInfo* Info = FindEntry(id);
  if (!Info) return false;
  // Info points into FTags, so the difference is the entry's index.
  tag = CreateTag(size_t(Info - FTags.data()));
  return true;
}

bool TFoundTiffDirectory::IsThumbnailDirectory() {
  // Expects a directory with index 1 in the main chain and nothing after it. The index of a
  // sub-directory is a tag ID, which could also be 1, hence the test for a parent.
  if (FIndex != 1 || FParent || FMoreToFollow) return false;
  if (!TagExists(ttJPEGInterchangeFormat, {dtWord, dtLongWord, dtSubDirectory}, 1, 1)) return false;
  // Strips or tiles mean the directory describes an image of its own, not just an embedded JPEG.
  for (TTiffTagID ImageData : {ttStripOffsets, ttTileOffsets}) {
    const TTiffTagInfo* Info = FindEntry(ImageData);
    if (Info && Info->ElementCount >= 1) return false;
  }
  return true;
}

bool TFoundTiffDirectory::LocateThumbnail(qint64& size) {
  if (!TagExists(ttJPEGInterchangeFormat, {dtWord, dtLongWord, dtSubDirectory}, 1, 1)) return false;
  const TTiffTagInfo& Info = *FindEntry(ttJPEGInterchangeFormat);
  uint32_t Offset = 0;
  if (Info.DataType == dtWord) {
    // ReadTagData writes only two bytes for a Word, so it gets a 16-bit variable that is then
    // widened.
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
    size = GetJPEGDataSize(S, true);
  } catch (const std::exception&) {
    size = 0;
  }
  // Finding the size has moved the stream, and callers expect it at the first byte of the
  // thumbnail.
  S.seek(Start);
  if (size > 0) return true;
  // The fallback is everything up to the end of the stream, shortened by a declared length if
  // there is one. With Start 500 in 2000 bytes, a length of 900 gives 900, while 3000, 0 or no
  // length gives 1500.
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
    // Reading the length entry moved the stream away from the thumbnail.
    S.seek(Start);
  }
  size = Declared;
  // Two bytes would be no more than the JPEG start marker.
  return size > 2;
}

bool TFoundTiffDirectory::TryLoadThumbnail(IStreamPersist& dest) {
  try {
    qint64 Size;
    if (!LocateThumbnail(Size)) return false;
    QIODevice& S = FParser->Stream();
    // A thumbnail that reaches the end of the stream can be loaded in place. Otherwise it is
    // copied out first, so that dest cannot read on into the data behind it.
    if (Size == S.size() - S.pos()) {
      dest.LoadFromStream(S);
    } else {
      TDataStream Copy;
      CopyStreamBytes(Copy, S, Size);
      // Writing left the copy at its end, and dest loads from the current position.
      Copy.seek(0);
      dest.LoadFromStream(Copy);
    }
    return true;
  } catch (...) {
    // Errors from dest's own loading are answered as False too.
    return false;
  }
}

bool TFoundTiffDirectory::TryLoadThumbnail(QByteArray& dest) {
  try {
    qint64 Size;
    if (!LocateThumbnail(Size)) return false;
    QByteArray Bytes(Size, Qt::Uninitialized);
    ReadBuffer(FParser->Stream(), Bytes.data(), Size);
    // Assigned only after a full read, so dest keeps its old content on failure.
    dest = Bytes;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Main chain

TTiffParserEnumerator::TTiffParserEnumerator(std::shared_ptr<ITiffParser> source, qint64 maxPossibleOffset,
                                             int32_t nextOffset)
    : FMaxPossibleOffset(maxPossibleOffset), FNextOffset(nextOffset), FSource(std::move(source)) {}

bool TTiffParserEnumerator::MoveNext() {
  FCurrent.reset();
  // LoadDirectory belongs to TTiffParser, so a source of another class yields no directories.
  auto* Parser = dynamic_cast<TTiffParser*>(FSource.get());
  if (!Parser || FNextOffset == 0) return false;
  // A chain 8, 200, 8 yields two directories and then stops, as 8 has been seen already.
  if (!FVisited.insert(FNextOffset).second) return false;  // the chain loops back
  // Loading leaves the stream where the link is stored, so the link must be read next, before
  // anything else moves the shared stream.
  auto Directory = Parser->LoadDirectory(FNextIndex, nullptr, FNextOffset, 0);
  int32_t Link;
  const bool Valid =
      TryReadLongInt(Parser->Stream(), Parser->Endianness(), Link) && Link != 0 && qint64(Link) <= FMaxPossibleOffset;
  // Set before the directory is handed out, because IsThumbnailDirectory and IsLastDirectoryInFile
  // depend on it.
  Directory->SetMoreToFollow(Valid);
  if (Valid) {
    ++FNextIndex;
    FNextOffset = Link;
  } else {
    // The current directory is still delivered; the 0 makes the next call answer False.
    FNextOffset = 0;
  }
  FCurrent = Directory;
  return true;
}

// ---------------------------------------------------------------------------
// Unit operations

std::shared_ptr<ITiffParser> ParseTiff(QIODevice* stream, TStreamOwnership streamOwnership) {
  // Raises EInvalidTiffData for a null stream or a bad header, and an owned stream is freed even
  // then.
  return std::make_shared<TTiffParser>(stream, streamOwnership);
}

std::shared_ptr<ITiffParser> ParseTiff(QIODevice& stream) { return ParseTiff(&stream, soReference); }

// Gives the bytes in the order of the file, unlike ReadTagData, which swaps them to machine order.
// The stream position is restored, and bytes is changed only on success.
bool TryReadRawTagData(ITiffParser& parser, const TTiffTagInfo& info, QByteArray& bytes) {
  QIODevice& Stream = parser.Stream();
  const qint64 Start = parser.BasePosition() + info.DataOffset;
  const qint64 Size = info.DataSize();
  if (Size < 0 || Start + Size > Stream.size()) return false;
  const qint64 Saved = Stream.pos();
  QByteArray Read(Size, Qt::Uninitialized);
  const bool OK = Stream.seek(Start) && TryReadBuffer(Stream, Read.data(), Size);
  Stream.seek(Saved);
  if (OK) bytes = Read;
  return OK;
}

bool TryReadFirstDirectoryTag(QIODevice& stream, TTiffTagID id, QByteArray& bytes) {
  std::shared_ptr<ITiffParser> Parser = ParseTiff(stream);
  TTiffParserEnumerator Directories = Parser->GetEnumerator();
  if (!Directories.MoveNext()) return false;
  // Looks at every entry until one matches, so it does not need ascending IDs as FindEntry does.
  // The first well-formed match decides the result, even if reading it fails.
  for (const TTiffTagInfo& Info : Directories.Current()->TagInfo())
    if (Info.ID == id && Info.IsWellFormed() && Info.ElementCount >= 0) return TryReadRawTagData(*Parser, Info, bytes);
  return false;
}

void ParseTiffDirectory(QIODevice& stream, TEndianness endianness, std::shared_ptr<IFoundTiffDirectory>& directory,
                        qint64 basePosition, qint64 offset, qint64 internalOffset) {
  // The directory keeps this local parser alive after the function returns. The stream is only
  // referenced and must outlive the directory.
  auto Parser = std::make_shared<TTiffParser>(stream, endianness, basePosition);
  directory = Parser->LoadDirectory(-1, nullptr, offset, internalOffset);
}

// ---------------------------------------------------------------------------
// Fractions

namespace {

// Euclid's method: 15000 and 10000 leave 5000, then 0, so the answer is 5000. For 0 and 10000 it
// is 10000, which lets ReduceScaled turn zero into 0/1.
uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b) {
  while (b != 0) {
    const uint64_t T = a % b;
    a = b;
    b = T;
  }
  return a;
}

// numerator and denominator of scaled / 10000, reduced.
void ReduceScaled(int64_t scaled, int64_t& numerator, int64_t& denominator) {
  // Negating as unsigned also works for the lowest int64, whose magnitude has no signed form.
  // 15000 becomes 3/2 and -2500 becomes -1/4.
  const uint64_t Magnitude = scaled < 0 ? 0 - uint64_t(scaled) : uint64_t(scaled);
  const uint64_t Divisor = GreatestCommonDivisor(Magnitude, 10000);
  denominator = int64_t(10000 / Divisor);
  const uint64_t Reduced = Magnitude / Divisor;
  numerator = scaled < 0 ? int64_t(0 - Reduced) : int64_t(Reduced);
}

// A decimal with four places, rounded to the nearest 1/10000 (ties to even).
int64_t ScaleQuotient(double quotient) {
  const double Scaled = std::nearbyint(quotient * 10000.0);
  // NaN, infinity and values near the int64 limit are refused, because casting them to int64 would
  // be undefined.
  if (!std::isfinite(Scaled) || Scaled < -9.2e18 || Scaled > 9.2e18) throw ERangeCheckError();
  return int64_t(Scaled);
}

bool ParseUnsigned32(const QString& text, uint32_t& value) {
  bool OK = false;
  // Parsed as 64 bits, so that -1 and 4294967296 are seen to be out of range and rejected instead
  // of wrapping.
  const qlonglong V = text.toLongLong(&OK);
  if (!OK || V < 0 || V > qlonglong(UINT32_MAX)) return false;
  value = uint32_t(V);
  return true;
}

bool ParseSigned32(const QString& text, int32_t& value) {
  bool OK = false;
  const int V = text.toInt(&OK);
  if (!OK) return false;
  value = V;
  return true;
}

template <typename TFraction, typename TParse>
TFraction FractionFromString(const QString& text, TParse parse) {
  // "1/200" gives 1 and 200, and "5" gives 5/1. "1/2/3" fails because the part after the first
  // slash is no number. Any failure answers a default fraction, not a half-filled one.
  TFraction R{};
  const qsizetype Slash = text.indexOf(u'/');
  if (Slash < 0) {
    if (!parse(text, R.Numerator)) return {};
    R.Denominator = 1;
  } else if (!parse(text.left(Slash), R.Numerator) || !parse(text.mid(Slash + 1), R.Denominator)) {
    return {};
  }
  return R;
}

}  // namespace

TTiffLongWordFraction TTiffLongWordFraction::Create(uint32_t aNumerator, uint32_t aDenominator) {
  return {aNumerator, aDenominator};
}

TTiffLongWordFraction TTiffLongWordFraction::Create(double quotient) {
  // 0.0125 is scaled to 125 and reduced to 1/80.
  return CreateFromScaled(ScaleQuotient(quotient));
}

TTiffLongWordFraction TTiffLongWordFraction::CreateFromScaled(int64_t scaled) {
  int64_t N, D;
  ReduceScaled(scaled, N, D);
  return {uint32_t(uint64_t(N)), uint32_t(D)};  // the low 32 bits are kept
}

TTiffLongWordFraction TTiffLongWordFraction::CreateFromString(const QString& text) {
  return FractionFromString<TTiffLongWordFraction>(text, ParseUnsigned32);
}

long double TTiffLongWordFraction::Quotient() const {
  // A zero denominator answers 0 instead of dividing.
  return Denominator == 0 ? 0.0L : static_cast<long double>(Numerator) / Denominator;
}

QString TTiffLongWordFraction::AsString() const {
  if (Denominator == 0) return QString();
  if (Denominator == 1) return QString::number(Numerator);
  return QString::number(Numerator) + u'/' + QString::number(Denominator);
}

uint64_t TTiffLongWordFraction::PackedValue() const {
  uint64_t V;
  // Copies both 32-bit fields as they stand, without reducing, so 1/2 and 2/4 pack to different
  // values.
  std::memcpy(&V, this, sizeof V);
  return V;
}

TTiffLongIntFraction TTiffLongIntFraction::Create(int32_t aNumerator, int32_t aDenominator) {
  return {aNumerator, aDenominator};
}

TTiffLongIntFraction TTiffLongIntFraction::Create(double quotient) { return CreateFromScaled(ScaleQuotient(quotient)); }

TTiffLongIntFraction TTiffLongIntFraction::CreateFromScaled(int64_t scaled) {
  int64_t N, D;
  ReduceScaled(scaled, N, D);
  // The check follows the reduction: 300000 reduces to 300000/1 and fits, but 300000.0001 stays
  // 3000000001/10000 and raises. The denominator is at most 10000 and needs no check.
  if (N < INT32_MIN || N > INT32_MAX) throw ERangeCheckError();
  return {int32_t(N), int32_t(D)};
}

TTiffLongIntFraction TTiffLongIntFraction::CreateFromString(const QString& text) {
  return FractionFromString<TTiffLongIntFraction>(text, ParseSigned32);
}

long double TTiffLongIntFraction::Quotient() const {
  return Denominator == 0 ? 0.0L : static_cast<long double>(Numerator) / Denominator;
}

QString TTiffLongIntFraction::AsString() const {
  if (Denominator == 0) return QString();
  if (Denominator == 1) return QString::number(Numerator);
  // Signs are written as stored, so 1 over -4 reads "1/-4", which CreateFromString accepts again.
  return QString::number(Numerator) + u'/' + QString::number(Denominator);
}

uint64_t TTiffLongIntFraction::PackedValue() const {
  uint64_t V;
  // Negative fields keep their two's-complement bits, so the order of packed values is not the
  // order of the quotients.
  std::memcpy(&V, this, sizeof V);
  return V;
}
