// Exif: tags, sections and the data object with its loading.
//
// Typed getters and value objects are in ExifValues.cpp, maker-note kinds and
// their parsing in ExifMakerNotes.cpp, the writing side in ExifWriter.cpp.
#include "metadata/Exif.h"

#include "metadata/MetadataFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Exceptions

ETagAlreadyExists::ETagAlreadyExists(TTiffTagID id)
    : EMirnExifException("Tag with ID of \"" + std::to_string(id) + "\" already exists in section") {}

EIllegalEditOfExifData::EIllegalEditOfExifData()
    : EExifDataPatcherError(
          "Illegal attempt to edit the Exif data in such a way that it would change the file structure") {}

ENotOnlyASCIIError::ENotOnlyASCIIError() : EInvalidTiffData("Tag may contain only ASCII string data") {}

EInvalidMakerNoteFormat::EInvalidMakerNoteFormat() : EInvalidTiffData("Invalid MakerNote format") {}

namespace {

int ElementSize(TTiffDataType type) { return TiffElementSize(type); }

// The product is taken in 64 bits, so a huge element count from a file cannot wrap around before a
// caller compares it with its size limit. A negative count gives zero bytes.
qint64 SizeOf(TTiffDataType type, qint64 count) { return qint64(ElementSize(type)) * std::max<qint64>(count, 0); }

// Integer types whose elements can be widened or narrowed when retyping.
bool IsPlainIntegerType(TTiffDataType type) {
  switch (type) {
    case dtByte:
    case dtWord:
    case dtLongWord:
    case dtShortInt:
    case dtSmallInt:
      return true;
    default:
      return false;
  }
}

// IFD0 tags a TIFF file's main image may share with what a JPEG writes.
bool KeptInTiffFile(TTiffTagID id, TTiffDataType type) {
  switch (id) {
    case ttImageDescription:
    case ttMake:
    case ttModel:
    case ttOrientation:
    case ttXResolution:
    case ttYResolution:
    case ttResolutionUnit:
    case ttSoftware:
    case ttDateTime:
    case ttArtist:
    case ttWhitePoint:
    case ttPrimaryChromaticities:
    case ttYCbCrCoefficients:
    case ttYCbCrPositioning:
    case ttReferenceBlackWhite:
    case ttCopyright:
    case ttIPTC:
    case ttExifOffset:
    case ttGPSOffset:
    case ttPrintIM:
      return true;
    case ttRating:
    case ttWindowsTitle:
    case ttWindowsComments:
    case ttWindowsAuthor:
    case ttWindowsKeywords:
    case ttWindowsSubject:
    case ttPadding:
      // These IDs are kept only when stored as bytes. One of them typed as dtWord is dropped by
      // Load when the general section comes from a TIFF file.
      return type == dtByte;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TExifTag

TExifTag::TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType, int elementCount)
    : FDataType(dataType), FElementCount(std::max(elementCount, 0)), FID(id), FSection(section) {
  // A new tag starts zero-filled, at exactly the size its type and count call for. That size is
  // also recorded as the original size, which CheckTagChange later uses as the ceiling for growth
  // in a section that cannot be extended.
  FData = QByteArray(int(SizeOf(FDataType, FElementCount)), '\0');
  FOriginalDataSize = int(FData.size());
}

TExifTag::~TExifTag() = default;

ITiffDirectory* TExifTag::Parent() const { return FSection; }

QBuffer& TExifTag::Data() {
  // The stream object is made on first use and given the current bytes on each call. Edits replace
  // FData, so call Data() again after a change instead of reading on through a stream obtained
  // earlier.
  if (!FDataStream) FDataStream = std::make_unique<TUserMemoryStream>();
  FDataStream->ChangeMemory(FData.constData(), FData.size());
  return *FDataStream;
}

// A tag ID cannot mark a whole Exif block, so asking for a check by ID gives false; the IPTC and
// XMP tests below have an ID to compare.
bool TExifTag::IsExifBlock(bool checkID) { return !checkID && HasExifBlockContent(FData.constData(), FData.size()); }

bool TExifTag::IsIPTCBlock(bool checkID) {
  if (checkID && FID != ttIPTC) return false;
  return HasIPTCBlockContent(FData.constData(), FData.size());
}

bool TExifTag::IsXMPBlock(bool checkID) {
  if (checkID && FID != ttXMP) return false;
  return HasXMPBlockContent(FData.constData(), FData.size());
}

const quint8* TExifTag::RawData() const { return reinterpret_cast<const quint8*>(FData.constData()); }

int TExifTag::DataSize() const { return int(FData.size()); }

void TExifTag::SetID(TTiffTagID newID) {
  if (newID == FID) return;
  // The check comes first because it may throw, and the tag must then still have its old ID and
  // its place in the section.
  if (FSection) FSection->CheckTagChange(*this, newID, FDataType, FElementCount);
  // This has to be worked out before FID is overwritten. Once the ID has changed, nothing shows
  // that the tag used to be the maker note, and the values parsed from it would stay behind.
  const bool wasMakerNote = FSection && FSection->Kind() == esDetails && FID == ttMakerNote;
  FID = newID;
  if (FSection) {
    // Re-sorts the section, since Find is a binary search by ID. It also resets the maker note
    // when the new ID is ttMakerNote; the line after covers the opposite case, a tag that stops
    // being one.
    FSection->TagIDChanged(*this);
    if (wasMakerNote) FSection->MakerNoteTagChanged(*this);
  }
  Changed();
}

void TExifTag::SetDataType(TTiffDataType newType) {
  if (newType == FDataType) return;
  Reshape(newType, FElementCount, true);
}

void TExifTag::SetElementCount(int newCount) {
  newCount = std::max(newCount, 0);
  if (newCount == FElementCount) return;
  Reshape(FDataType, newCount, true);
}

// Retypes and resizes, keeping old elements where the types allow it.
void TExifTag::Reshape(TTiffDataType newType, int newCount, bool notify) {
  // Both this check and the size limit run before any field is touched, so a refused change leaves
  // type, count and bytes as they were.
  if (FSection) FSection->CheckTagChange(*this, FID, newType, newCount);
  const qint64 newSize64 = SizeOf(newType, newCount);
  if (newSize64 > INT32_MAX / 2) throw EIllegalEditOfExifData();
  QByteArray newData(int(newSize64), '\0');
  // Integers are converted element by element so that the numbers survive. Two dtWord values
  // 0x0102 and 0x0003 are stored as 02 01 03 00 and become 02 01 00 00 03 00 00 00 as dtLongWord.
  // Narrowing the first to dtByte keeps only its low byte, 02.
  if (IsPlainIntegerType(FDataType) && IsPlainIntegerType(newType) && newType != FDataType) {
    const int oldWidth = ElementSize(FDataType), newWidth = ElementSize(newType);
    const int kept = std::min(FElementCount, newCount);
    for (int i = 0; i < kept; ++i)  // machine order is little-endian: low bytes first
      std::memcpy(newData.data() + i * newWidth, FData.constData() + i * oldWidth,
                  size_t(std::min(oldWidth, newWidth)));
  } else {
    // With any other pair of types, or the same type at a new count, the raw bytes are carried
    // over up to the shorter length. Whatever is added stays zero.
    std::memcpy(newData.data(), FData.constData(), size_t(std::min(FData.size(), newData.size())));
  }
  FData = newData;
  FDataType = newType;
  FElementCount = newCount;
  // The stored sub-directory was read through the old pointer value, so it goes when the value
  // changes shape. A caller that wants to keep one must set it again afterwards, as CopyTags does.
  FSubDirectory.reset();
  if (notify) Changed();
}

bool TExifTag::TryReadWord(int index, quint16& value) const {
  if (index < 0 || index >= FElementCount) return false;
  // Signed types come back as their unsigned bit pattern: a dtShortInt of -1 reads as 255 and a
  // dtSmallInt of -1 as 65535. Four-byte types are refused, not cut down to 16 bits.
  switch (FDataType) {
    case dtByte:
    case dtShortInt:
      value = ReadRawValue<quint8>(FData, index);
      return true;
    case dtWord:
    case dtSmallInt:
      // ReadRawValue takes a byte offset, not an element index, so element 3 of a word array is
      // read at offset 6.
      value = ReadRawValue<quint16>(FData, 2 * qsizetype(index));
      return true;
    default:
      return false;
  }
}

quint16 TExifTag::ReadWord(int index, quint16 defaultValue) const {
  quint16 value;
  return TryReadWord(index, value) ? value : defaultValue;
}

quint32 TExifTag::ReadLongWord(int index, quint32 defaultValue) const {
  if (index < 0 || index >= FElementCount) return defaultValue;
  // Wider than TryReadWord: it also takes undefined bytes and the dtSubDirectory type, which lets
  // pointer tags be read here. Nothing is sign-extended, so a dtSmallInt of -2 reads as 65534.
  // Text and fractions give the default.
  switch (FDataType) {
    case dtByte:
    case dtShortInt:
    case dtUndefined:
      return ReadRawValue<quint8>(FData, index);
    case dtWord:
    case dtSmallInt:
      return ReadRawValue<quint16>(FData, 2 * qsizetype(index));
    case dtLongWord:
    case dtLongInt:
    case dtSubDirectory:
      return ReadRawValue<quint32>(FData, 4 * qsizetype(index));
    default:
      return defaultValue;
  }
}

TTiffLongWordFraction TExifTag::ReadFraction(int index, TTiffLongWordFraction defaultValue) const {
  if (index < 0 || index >= FElementCount) return defaultValue;
  if (FDataType != dtLongWordFraction && FDataType != dtLongIntFraction) return defaultValue;
  TTiffLongWordFraction f;
  // Each fraction takes eight bytes, numerator first, so element 2 has its numerator at offset 16
  // and its denominator at 20. Signed fractions pass through as raw bits: a numerator of -1
  // arrives as 4294967295.
  f.Numerator = ReadRawValue<quint32>(FData, 8 * qsizetype(index));
  f.Denominator = ReadRawValue<quint32>(FData, 8 * qsizetype(index) + 4);
  return f;
}

bool TExifTag::HasWindowsStringData() const {
  return FDataType == dtByte && FSection && FSection->Kind() == esGeneral && FID >= ttWindowsTitle &&
         FID <= ttWindowsSubject;
}

bool TExifTag::IsPadding() const {
  // At least two bytes are needed because the next line reads a 16-bit mark from the start of the
  // value. SetAsPadding writes that same mark and never makes the tag shorter than two bytes.
  if (FID != ttPadding || FDataType != dtUndefined || FElementCount <= 1) return false;
  return ReadRawValue<quint16>(FData, 0) == ttPadding;
}

void TExifTag::SetAsPadding(int size) {
  // Changing the ID and then the data would notify the owner twice; the scope joins them into one.
  // SetID throws if the section already holds another ttPadding tag, and the data is then left
  // untouched.
  TExifUpdateScope scope(FSection ? FSection->Owner() : nullptr);
  size = std::max(size, 2);
  SetID(ttPadding);
  QByteArray bytes(size, '\0');
  const quint16 mark = ttPadding;
  std::memcpy(bytes.data(), &mark, 2);
  UpdateData(dtUndefined, size, bytes.constData());
}

void TExifTag::UpdateData(const QByteArray& newData) {
  // The count is rounded up and the last element filled with zeros. Six bytes given to a
  // dtLongWord tag make (6 + 3) / 4 = 2 elements, padded to eight bytes. The minimum width of 1
  // keeps the division valid for a type whose element size is 0.
  const int width = std::max(ElementSize(FDataType), 1);
  const int count = int((newData.size() + width - 1) / width);
  QByteArray padded = newData;
  padded.resize(qsizetype(count) * width, '\0');
  UpdateData(FDataType, count, padded.constData());
}

void TExifTag::UpdateData(TTiffDataType newType, int newCount, const void* newData) {
  newCount = std::max(newCount, 0);
  if (FSection) FSection->CheckTagChange(*this, FID, newType, newCount);
  const qint64 size = SizeOf(newType, newCount);
  if (size > INT32_MAX / 2) throw EIllegalEditOfExifData();
  FDataType = newType;
  FElementCount = newCount;
  FSubDirectory.reset();
  // Null data gives a zero-filled value of the requested size. The temporary array copies the
  // bytes before FData is replaced, so newData may point into this tag's own value.
  if (newData && size > 0)
    FData = QByteArray(static_cast<const char*>(newData), int(size));
  else
    FData = QByteArray(int(size), '\0');
  Changed();
}

void TExifTag::Assign(const TExifTag& source) {
  if (&source == this) return;
  // Takes over type, count and bytes only. The tag keeps its own ID, and any sub-directory it had
  // is dropped by UpdateData.
  UpdateData(source.FDataType, source.FElementCount, source.FData.constData());
}

void TExifTag::Delete() {
  // The section's list may hold the last reference to this tag, so the object can be gone when the
  // call returns. Do not touch the tag after it.
  if (FSection) FSection->TagRemoved(this);
}

void TExifTag::Changed() {
  FAsStringCached = false;
  FAsStringCache.clear();
  if (FSection) {
    // The maker note is reset before the section reports the change, so a change handler that asks
    // for maker-note data does not get values parsed from the old bytes.
    if (FSection->Kind() == esDetails && FID == ttMakerNote) FSection->MakerNoteTagChanged(*this);
    FSection->Changed();
  }
}

// ---------------------------------------------------------------------------
// TExifSection

namespace {

class TExifSectionEnumerator : public ITiffDirectoryEnumerator {
 public:
  explicit TExifSectionEnumerator(std::vector<TExifTagPtr> tags) : FTags(std::move(tags)) {}
  std::shared_ptr<ITiffTag> Current() override {
    return FIndex >= 0 && size_t(FIndex) < FTags.size() ? FTags[size_t(FIndex)] : nullptr;
  }
  bool MoveNext() override { return size_t(++FIndex) < FTags.size(); }

 private:
  std::vector<TExifTagPtr> FTags;  // a snapshot, so removing tags while enumerating is safe
  int FIndex = -1;
};

}  // namespace

TExifSection::TExifSection(TCustomExifData* owner, TExifSectionKindEx kind) : FKind(kind), FOwner(owner) {}

TExifSection::~TExifSection() {
  // Tags are shared pointers, and a caller or an enumerator may still hold some after the section
  // is gone. Detaching keeps them from reporting later changes to a destroyed section.
  for (auto& tag : FTagList) tag->DetachFromSection();
}

std::shared_ptr<ITiffDirectoryEnumerator> TExifSection::GetEnumerator() {
  return std::make_shared<TExifSectionEnumerator>(FTagList);
}

int TExifSection::Index() const {
  // The main and thumbnail directories are numbered by their place in the chain, 0 and 1. A
  // sub-directory goes by the ID of the pointer tag that leads to it, and kinds with neither give
  // -1.
  switch (FKind) {
    case esGeneral:
      return 0;
    case esDetails:
      return ttExifOffset;
    case esInterop:
      return ttInteropOffset;
    case esGPS:
      return ttGPSOffset;
    case esThumbnail:
      return 1;
    default:
      return -1;
  }
}

ITiffDirectory* TExifSection::Parent() const {
  if (!FOwner) return nullptr;
  // Mirrors the way LoadTiffBlock reaches the directories: details and GPS are followed from the
  // general section, interop from details. The maker note is itself a tag of details. The result
  // is null while the sections have not been created.
  switch (FKind) {
    case esDetails:
    case esGPS:
      return FOwner->FSections[esGeneral - esGeneral].get();
    case esInterop:
    case esMakerNote:
      return FOwner->FSections[esDetails - esGeneral].get();
    default:
      return nullptr;
  }
}

bool TExifSection::FindTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) {
  for (auto& t : FTagList) {
    if (t->ID() == id) {
      tag = t;
      return true;
    }
    if (t->ID() > id) break;
  }
  tag.reset();
  return false;
}

bool TExifSection::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount,
                             int32_t maxElementCount) {
  // The cast selects the const overload, which does the work. Without it this method would call
  // itself without end.
  return static_cast<const TExifSection*>(this)->TagExists(id, validDataTypes, minElementCount, maxElementCount);
}

bool TExifSection::Find(TTiffTagID id, TExifTag*& tag) const {
  tag = Find(id);
  return tag != nullptr;
}

TExifTag* TExifSection::Find(TTiffTagID id) const {
  // The search relies on FTagList being sorted by ID, which InsertNew, TagIDChanged and Load
  // maintain. Where an ID occurs twice it stops at the first entry: with IDs 5, 9, 9, 12, looking
  // for 9 gives index 1.
  auto it = std::lower_bound(FTagList.begin(), FTagList.end(), id,
                             [](const TExifTagPtr& t, TTiffTagID v) { return t->ID() < v; });
  return it != FTagList.end() && (*it)->ID() == id ? it->get() : nullptr;
}

bool TExifSection::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount,
                             int32_t maxElementCount) const {
  const TExifTag* tag = Find(id);
  return tag && validDataTypes.Contains(tag->DataType()) && tag->ElementCount() >= minElementCount &&
         tag->ElementCount() <= maxElementCount;
}

void TExifSection::Clear() {
  if (FTagList.empty()) return;
  // This must be looked up while the tags are still listed. An already empty section has returned
  // by now, so clearing it neither marks it modified nor notifies the owner.
  const bool hadMakerNote = FKind == esDetails && Find(ttMakerNote);
  for (auto& tag : FTagList) tag->DetachFromSection();
  FTagList.clear();
  if (hadMakerNote && FOwner && !FOwner->FParsingMakerNote) FOwner->ResetMakerNote();
  Changed();
}

bool TExifSection::Remove(TTiffTagID id) {
  // One entry goes per call. When a file held the ID twice, the first is removed and the second
  // stays.
  TExifTag* tag = Find(id);
  if (!tag) return false;
  TagRemoved(tag);
  return true;
}

int TExifSection::Remove(std::initializer_list<TTiffTagID> ids) {
  int removed = 0;
  for (TTiffTagID id : ids) removed += Remove(id) ? 1 : 0;
  return removed;
}

bool TExifSection::RemovePaddingTag() {
  for (auto& tag : FTagList)
    if (tag->IsPadding()) {
      // Removing the tag erases it from the list being walked, which invalidates the loop's
      // iterators, so the method has to return straight away.
      TagRemoved(tag.get());
      return true;
    }
  return false;
}

void TExifSection::TagRemoved(TExifTag* tag) {
  auto it = std::find_if(FTagList.begin(), FTagList.end(), [tag](const TExifTagPtr& t) { return t.get() == tag; });
  if (it == FTagList.end()) return;
  TExifTagPtr keep = *it;  // the tag lives until the change has been handled
  FTagList.erase(it);
  keep->DetachFromSection();
  if (FKind == esDetails && keep->ID() == ttMakerNote && FOwner) FOwner->ResetMakerNote();
  Changed();
}

void TExifSection::CheckTagChange(const TExifTag& tag, TTiffTagID newID, TTiffDataType newType, int newCount) {
  // A new ID needs an extendable section and must not be taken already, since lookups would find
  // just one of the two tags.
  if (newID != tag.ID()) {
    if (!IsExtendable()) throw EIllegalEditOfExifData();
    if (Find(newID)) throw ETagAlreadyExists(newID);
  }
  // In a section that cannot be extended, a value may grow no further than the room it had. Up to
  // four bytes always fit, because TIFF stores them inside the directory entry itself. A value
  // that was 10 bytes may be rewritten with 10 or fewer but not 12, while one of 2 bytes may grow
  // to 4.
  const qint64 newSize = SizeOf(newType, newCount);
  if (newSize > 4 && newSize > tag.OriginalDataSize() && !IsExtendable()) throw EIllegalEditOfExifData();
}

void TExifSection::TagIDChanged(TExifTag& tag) {
  std::stable_sort(FTagList.begin(), FTagList.end(),
                   [](const TExifTagPtr& a, const TExifTagPtr& b) { return a->ID() < b->ID(); });
  if (FKind == esDetails && tag.ID() == ttMakerNote) MakerNoteTagChanged(tag);
}

void TExifSection::MakerNoteTagChanged(const TExifTag&) {
  // While a note is being parsed, the reset is held back; otherwise a change to the tag made by
  // the parser would throw away the result being built.
  if (FOwner && !FOwner->FParsingMakerNote) FOwner->ResetMakerNote();
}

TExifTag* TExifSection::InsertNew(TTiffTagID id, TTiffDataType dataType, int elementCount) {
  // The new tag goes after any tag with the same ID, which lets Assign copy duplicates in their
  // original order. This method neither checks whether the section may grow nor reports a change;
  // callers see to both.
  auto it = std::upper_bound(FTagList.begin(), FTagList.end(), id,
                             [](TTiffTagID v, const TExifTagPtr& t) { return v < t->ID(); });
  auto tag = std::make_shared<TExifTag>(this, id, dataType, elementCount);
  return FTagList.insert(it, tag)->get();
}

TExifTag* TExifSection::Add(TTiffTagID id, TTiffDataType dataType, int elementCount) {
  if (!IsExtendable()) throw EIllegalEditOfExifData();
  if (Find(id)) throw ETagAlreadyExists(id);
  // Checked before the tag is built, because its constructor narrows the byte size to int.
  if (SizeOf(dataType, elementCount) > INT32_MAX / 2) throw EIllegalEditOfExifData();
  TExifTag* tag = InsertNew(id, dataType, elementCount);
  tag->Changed();
  return tag;
}

TExifTag* TExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int elementCount) {
  TExifTag* tag = Find(id);
  if (!tag) return Add(id, dataType, elementCount);
  // A tag that already has the wanted shape is returned with its old value, and a reshaped one
  // keeps what fits. The caller has to write the value if it wants a known one.
  if (tag->DataType() != dataType || tag->ElementCount() != elementCount) tag->Reshape(dataType, elementCount, true);
  return tag;
}

TExifTag* TExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int elementCount, const void* data) {
  // Adding the tag and then filling it would each report a change; the scope makes that one
  // notification for the owner.
  TExifUpdateScope scope(FOwner);
  TExifTag* tag = Find(id);
  if (!tag) tag = Add(id, dataType, elementCount);
  tag->UpdateData(dataType, elementCount, data);
  return tag;
}

TExifTag* TExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, const QByteArray& source) {
  const int width = std::max(ElementSize(dataType), 1);
  const int count = int((source.size() + width - 1) / width);
  QByteArray padded = source;
  padded.resize(qsizetype(count) * width, '\0');
  return AddOrUpdate(id, dataType, count, padded.constData());
}

TExifTag* TExifSection::EnsureTag(TTiffTagID id, TTiffDataType dataType, int minCount) {
  TExifUpdateScope scope(FOwner);
  TExifTag* tag = Find(id);
  if (!tag) return Add(id, dataType, minCount);
  // The count is only ever raised. A tag of 5 elements asked for at least 3 keeps all 5, even when
  // its type has to change.
  if (tag->DataType() != dataType || tag->ElementCount() < minCount)
    tag->Reshape(dataType, std::max(minCount, tag->ElementCount()), true);
  return tag;
}

// Merges, where Assign replaces: tags that the source lacks stay as they are. A section that
// cannot be extended accepts only IDs it already has and throws at the first new one, with the
// tags before it already copied. If the source holds an ID twice, the later value wins.
void TExifSection::CopyTags(const TExifSection& source) {
  if (&source == this) return;
  TExifUpdateScope scope(FOwner);
  for (const auto& src : source.FTagList) {
    TExifTag* tag = Find(src->ID());
    if (!tag) {
      if (!IsExtendable()) throw EIllegalEditOfExifData();
      tag = InsertNew(src->ID(), src->DataType(), src->ElementCount());
    }
    tag->UpdateData(src->DataType(), src->ElementCount(), src->Bytes().constData());
    // This must follow UpdateData, which drops the tag's sub-directory.
    tag->SetSubDirectory(src->SubDirectory());
  }
}

void TExifSection::Assign(const TExifSection& source) {
  if (&source == this) return;
  TExifUpdateScope scope(FOwner);
  Clear();
  // Copies are new tags: no original offset, sized as they are now.
  for (const auto& src : source.FTagList) {
    TExifTag* tag = InsertNew(src->ID(), src->DataType(), src->ElementCount());
    // Writing the bytes directly bypasses CheckTagChange and InsertNew does not ask whether the
    // section can be extended, so a whole copy also works on a fixed section. The original size
    // set next then becomes the limit for later edits.
    tag->MutableBytes() = src->Bytes();
    tag->SetOriginalDataSize(src->DataSize());
    tag->SetSubDirectory(src->SubDirectory());
    tag->Changed();
  }
}

void TExifSection::Changed() {
  FModified = true;
  // A section of kind esUserDefined records its own modified flag but does not pass the change on
  // to the owner.
  if (FOwner && FKind != esUserDefined) FOwner->Changed(this);
}

void TExifSection::Load(const std::shared_ptr<IFoundTiffDirectory>& directory, bool tiffFile) {
  for (auto& tag : FTagList) tag->DetachFromSection();
  FTagList.clear();
  FFirstTagHeaderOffset = 0;
  FLoadErrors = directory->LoadErrors();
  const TTiffTagInfoDynArray infos = directory->TagInfo();
  if (!infos.empty()) {
    // This is where the first entry lies, two bytes past the start of the directory because a
    // 16-bit entry count comes first. LoadTiffBlock subtracts those two bytes to recognise a
    // pointer to a directory it has already read.
    FFirstTagHeaderOffset = infos.front().HeaderOffset;
    auto parser = directory->Parser();
    FTagList.reserve(infos.size());
    for (const TTiffTagInfo& info : infos) {
      const bool wellFormed = info.IsWellFormed();
      // An entry of no known type, or whose value lies outside the block,
      // holds nothing that can be read or written back: a directory that is
      // written from its section leaves it out rather than turning it into a
      // tag it never was. A maker note is written as its own bytes; its
      // section lists every entry it has.
      if (!wellFormed && FKind != esMakerNote) continue;
      if (tiffFile && FKind == esGeneral && !KeptInTiffFile(info.ID, wellFormed ? info.DataType : dtUndefined))
        continue;
      auto tag = wellFormed ? std::make_shared<TExifTag>(this, info.ID, info.DataType, info.ElementCount)
                            : std::make_shared<TExifTag>(this, info.ID, dtUndefined, 0);
      tag->SetOriginalDataOffset(info.DataOffset);
      tag->SetOriginalDataSize(tag->DataSize());
      tag->SetWellFormed(wellFormed);
      if (wellFormed && info.ElementCount > 0 && tag->DataSize() > 0)
        parser->ReadTagData(info, tag->MutableBytes().data());
      FTagList.push_back(std::move(tag));
    }
    // Sorted by ID; an ID a camera wrote twice keeps both entries (file order),
    // and lookups find the first, so nothing the file held is dropped.
    std::stable_sort(FTagList.begin(), FTagList.end(),
                     [](const TExifTagPtr& a, const TExifTagPtr& b) { return a->ID() < b->ID(); });
  }
  // Reading from a file is not an edit. The values were put straight into the tags' bytes, so the
  // owner has not been notified either.
  FModified = false;
}

// ---------------------------------------------------------------------------
// TCustomExifData

// ---------------------------------------------------------------------------
// TExifThumbnail

void TExifThumbnail::Changed() {
  // Without an owner a change goes unreported. The loaders use this: they fill a thumbnail created
  // with a null owner and attach it afterwards.
  if (FOwner) FOwner->ThumbnailChanged();
}

int TExifThumbnail::Width() const {
  if (!FRaster.isNull()) return FRaster.width();
  int width = 0, height = 0;
  TJPEGImage::ReadSize(FData, width, height);
  return width;
}

int TExifThumbnail::Height() const {
  if (!FRaster.isNull()) return FRaster.height();
  int width = 0, height = 0;
  TJPEGImage::ReadSize(FData, width, height);
  return height;
}

const QByteArray& TExifThumbnail::Data() const {
  const int quality = std::clamp(CompressionQuality, 1, 100);
  // While there is a raster, FData is just a cache of its encoding and FDataQuality tells which
  // quality it was made with. Raising CompressionQuality from 60 to 90 makes the next call encode
  // again. Without a raster the stored bytes are returned unchanged, whatever the quality.
  if (!FRaster.isNull() && (FData.isEmpty() || FDataQuality != quality)) {
    FData = EncodeJPEG(FRaster, quality);
    FDataQuality = quality;
  }
  return FData;
}

QImage TExifThumbnail::ToImage() const {
  if (!FRaster.isNull()) return FRaster.convertToFormat(QImage::Format_RGB32);
  TJPEGImage picture;
  picture.SetData(FData);
  return picture.ToImage();
}

void TExifThumbnail::SetData(const QByteArray& bytes) {
  FData = bytes;
  // The bytes are now the original, so an older raster must go, or Data() and ToImage() would go
  // on using it. Quality -1 matches no clamped value from 1 to 100.
  FRaster = QImage();
  FDataQuality = -1;
  Changed();
}

void TExifThumbnail::Assign(const QImage& raster) {
  FData.clear();
  FRaster = raster;
  FDataQuality = -1;
  Changed();
}

void TExifThumbnail::Assign(const TExifThumbnail& source) {
  if (&source == this) return;
  FData = source.FData;
  FRaster = source.FRaster;
  FDataQuality = source.FDataQuality;
  CompressionQuality = source.CompressionQuality;
  Changed();
}

TExifUpdateScope::TExifUpdateScope(TCustomExifData* owner, TKind kind) : FOwner(owner), FKind(kind) {
  if (FOwner) FOwner->BeginUpdate();
}

TExifUpdateScope::~TExifUpdateScope() {
  if (!FOwner) return;
  FOwner->EndUpdate();
  // The flag is cleared after EndUpdate, because ending the outermost update sets it and may call
  // the change handler. Inside another scope the pending change is reported only when that one
  // ends, so an outer scope around a load has to be of kind Load as well, as in LoadFromGraphic.
  if (FKind == Load) FOwner->SetModified(false);
}

// No sections are made here. During this constructor a call to CreateSection would not reach the
// override in TExifData, so CreateSections builds them on first use.
TCustomExifData::TCustomExifData() {
  FEmbeddedIPTC = std::make_unique<TIPTCData>();
  FGPSLatitude = std::make_unique<TGPSLatitude>(*this, ttGPSLatitude, QStringLiteral("GPSLatitude"));
  FGPSLongitude = std::make_unique<TGPSLongitude>(*this, ttGPSLongitude, QStringLiteral("GPSLongitude"));
  FGPSDestLatitude = std::make_unique<TGPSLatitude>(*this, ttGPSDestLatitude, QStringLiteral("GPSDestLatitude"));
  FGPSDestLongitude = std::make_unique<TGPSLongitude>(*this, ttGPSDestLongitude, QStringLiteral("GPSDestLongitude"));
  FISOSpeedRatings = std::make_unique<TISOSpeedRatings>(*this);
  FResolution = std::make_unique<TResolution>(*this, esGeneral);
  FThumbnailResolution = std::make_unique<TResolution>(*this, esThumbnail);
  FXMPPacket = std::make_unique<TContainedXMPPacket>();
  FXMPPacket->SetUpdatePolicy(xwUpdateIfExists);
  FMakerNoteType = TUnrecognizedMakerNote::Class();
}

TCustomExifData::~TCustomExifData() {
  FUpdateCount = 1000;  // no notifications while tearing down
  FOnChange = nullptr;
  FMakerNoteValue.reset();
  // Sections and tags are shared and may outlive this object. Cutting both links keeps a survivor
  // from calling back into a destroyed owner.
  for (auto& section : FSections)
    if (section) {
      for (auto& tag : section->FTagList) tag->DetachFromSection();
      section->FTagList.clear();
      section->FOwner = nullptr;
    }
}

void TCustomExifData::CreateSections() {
  if (FSectionsCreated) return;
  FSectionsCreated = true;
  for (int k = esGeneral; k <= esMakerNote; ++k) FSections[size_t(k - esGeneral)] = CreateSection(TExifSectionKind(k));
}

TExifSectionPtr TCustomExifData::CreateSection(TExifSectionKind kind) {
  return std::make_shared<TExifSection>(this, kind);
}

TExifSection& TCustomExifData::Sections(TExifSectionKind kind) {
  // Sections appear on first access, and a kind out of range falls back to the general section.
  // Asking for esMakerNote also parses a recognised note that has no value yet. FParsingMakerNote
  // keeps the parser's own access to this section from starting a second parse, and after a
  // failure the type is reset so that the parse is not tried again each time.
  const_cast<TCustomExifData*>(this)->CreateSections();
  if (kind < esGeneral || kind > esMakerNote) kind = esGeneral;
  if (kind == esMakerNote && FMakerNoteType != TUnrecognizedMakerNote::Class() && !FMakerNoteValue &&
      !FParsingMakerNote) {
    try {
      ParseMakerNote();
    } catch (const EMirnExifException&) {
      // A note that no longer fits its format reads as not recognised.
      FMakerNoteType = TUnrecognizedMakerNote::Class();
    }
  }
  return *FSections[size_t(kind - esGeneral)];
}

const TExifSection& TCustomExifData::Sections(TExifSectionKind kind) const {
  // Even const access can create the sections or parse the maker note, so it may change the
  // object's state.
  return const_cast<TCustomExifData*>(this)->Sections(kind);
}

std::array<TExifSection*, ExifSectionCount> TCustomExifData::AllSections() const {
  std::array<TExifSection*, ExifSectionCount> result{};
  for (int k = esGeneral; k <= esMakerNote; ++k)
    result[size_t(k - esGeneral)] = &const_cast<TCustomExifData*>(this)->Sections(TExifSectionKind(k));
  return result;
}

void TCustomExifData::BeginUpdate() { ++FUpdateCount; }

void TCustomExifData::EndUpdate() {
  if (FUpdateCount <= 0) return;
  // With scopes nested two deep and five changes made inside, the handler is called once, when the
  // count returns to 0. The flag is cleared first so that the closing Changed starts from a clean
  // state. A surplus call finds the count at 0 and does nothing.
  if (--FUpdateCount == 0 && FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    Changed(nullptr);
  }
}

void TCustomExifData::Changed(TExifSection*) {
  if (FUpdateCount > 0) {
    // During an update even FModified is left alone; it is set when the outermost update ends. The
    // section passed in plays no part.
    FChangedWhileUpdating = true;
    return;
  }
  FModified = true;
  if (FOnChange) FOnChange(*this);
}

void TCustomExifData::SetModified(bool value) {
  if (value)
    Changed(nullptr);
  else
    FModified = false;
}

void TCustomExifData::SetEndianness(TEndianness value) {
  if (value == FEndianness) return;
  FEndianness = value;
  Changed(nullptr);
}

TXMPWritePolicy TCustomExifData::XMPWritePolicy() const { return FXMPPacket->UpdatePolicy(); }

void TCustomExifData::SetXMPWritePolicy(TXMPWritePolicy value) { FXMPPacket->SetUpdatePolicy(value); }

qint32 TCustomExifData::OffsetSchema() const {
  const TExifTag* tag = Sections(esDetails).Find(ttOffsetSchema);
  if (!tag || tag->ElementCount() < 1) return 0;
  switch (tag->DataType()) {
    case dtLongInt:
    case dtLongWord:
      // The value is read as signed whichever 32-bit type it was stored with, so a dtLongWord of
      // 4294967295 gives -1. A missing, empty or otherwise typed tag counts as schema 0.
      return ReadRawValue<qint32>(tag->Bytes(), 0);
    case dtSmallInt:
      return ReadRawValue<qint16>(tag->Bytes(), 0);
    case dtWord:
      return qint32(tag->ReadWord(0, 0));
    default:
      return 0;
  }
}

void TCustomExifData::ResetMakerNote() {
  FMakerNoteValue.reset();
  FMakerNoteType = TUnrecognizedMakerNote::Class();
  // Tags parsed from an earlier maker note no longer describe tag 37500.
  if (FSectionsCreated && !FParsingMakerNote) {
    // The parsed entries are dropped without a notification; callers report the change themselves.
    // During a parse they are left alone, since they are what the parser is filling in.
    TExifSection& notes = *FSections[size_t(esMakerNote - esGeneral)];
    for (auto& tag : notes.FTagList) tag->DetachFromSection();
    notes.FTagList.clear();
    notes.FLoadErrors = {};
  }
}

bool TCustomExifData::HasMakerNote() const {
  return Sections(esDetails).TagExists(ttMakerNote, {dtUndefined}, 5, INT32_MAX);
}

TExifMakerNote& TCustomExifData::MakerNote() {
  // Parses on demand whatever the recognised type. Exceptions from the parse reach the caller
  // here, whereas Sections(esMakerNote) catches them and treats the note as unrecognised.
  if (!FMakerNoteValue) ParseMakerNote();
  return *FMakerNoteValue;
}

void TCustomExifData::Clear(bool xmpPacketToo) {
  TExifUpdateScope scope(this);
  SetThumbnailOrNil(nullptr);
  FThumbnailStrips.clear();
  CreateSections();
  FMakerNoteValue.reset();
  FMakerNoteType = TUnrecognizedMakerNote::Class();
  // A photo without EXIF must not inherit the byte order of the one before.
  FEndianness = SmallEndian;
  for (auto& section : FSections) section->Clear();
  // Section Clear leaves these two fields alone, and returns early for an empty section. An offset
  // left from the previous photo could make LoadTiffBlock take a sound pointer for a loop and skip
  // its directory.
  for (auto& section : FSections) section->FLoadErrors = {}, section->FFirstTagHeaderOffset = 0;
  if (xmpPacketToo) FXMPPacket->Clear();
}

bool TCustomExifData::Empty() const {
  // Looks at the array directly, so the question itself creates no sections and parses no maker
  // note. The XMP packet does not count; LoadFromTIFFStream checks that separately.
  for (int k = esGeneral; k <= esMakerNote; ++k)
    if (FSectionsCreated && FSections[size_t(k - esGeneral)]->Count() > 0) return false;
  return !HasThumbnail() && FThumbnailStrips.isEmpty();
}

bool TCustomExifData::HasThumbnail() const { return FThumbnailOrNil && !FThumbnailOrNil->Empty(); }

void TCustomExifData::SetThumbnailOrNil(std::unique_ptr<TExifThumbnail> image) {
  const bool had = FThumbnailOrNil != nullptr;
  FThumbnailOrNil = std::move(image);
  if (had || FThumbnailOrNil) ThumbnailChanged();
}

void TCustomExifData::SetThumbnailStrips(const QByteArray& strips) {
  if (strips == FThumbnailStrips) return;
  FThumbnailStrips = strips;
  Changed(nullptr);
}

void TCustomExifData::ThumbnailChanged() {
  TExifUpdateScope scope(this);
  if (FThumbnailOrNil && FSectionsCreated) {
    TExifSection& thumbs = *FSections[size_t(esThumbnail - esGeneral)];
    // The size tags are updated only if the thumbnail directory already has at least one of them.
    // If it holds just ttImageWidth, an extendable section gains the height as well, while a fixed
    // one gets only its width rewritten.
    if (thumbs.Find(ttImageWidth) || thumbs.Find(ttImageHeight)) {
      const quint16 size[2] = {quint16(FThumbnailOrNil->Width()), quint16(FThumbnailOrNil->Height())};
      const TTiffTagID ids[2] = {ttImageWidth, ttImageHeight};
      for (int i = 0; i < 2; ++i)  // a plain section can only rewrite what it has
        if (thumbs.IsExtendable() || thumbs.Find(ids[i])) thumbs.AddOrUpdate(ids[i], dtWord, 1, &size[i]);
    }
  }
  Changed(nullptr);
}

void TCustomExifData::Assign(const TCustomExifData* source) {
  if (source == this) return;
  TExifUpdateScope scope(this);
  if (!source) {
    Clear(true);
    return;
  }
  CreateSections();
  // The maker-note section has to come last. Copying tag ttMakerNote into the details section
  // resets the maker note and empties that section, so entries copied earlier would be lost.
  for (int k = esGeneral; k <= esMakerNote; ++k) {
    const TExifSection& from = source->Sections(TExifSectionKind(k));
    FSections[size_t(k - esGeneral)]->Assign(from);
  }
  SetEndianness(source->Endianness());
}

// --- Loading ---------------------------------------------------------------

namespace {

// The value bytes of a directory's tag exactly as stored, as a block.
std::shared_ptr<IMetadataBlock> RawTagBlock(IFoundTiffDirectory& directory, TTiffTagID id) {
  for (const TTiffTagInfo& info : directory.TagInfo()) {
    if (info.ID > id) break;  // entries are scanned in ID order, like any lookup
    if (info.ID != id) continue;
    // The first entry with the ID decides. If it is malformed, empty or unreadable, the result is
    // null, even if a second entry with the same ID follows.
    if (!info.IsWellFormed() || info.DataSize() <= 0) return nullptr;
    QByteArray bytes;
    if (!TryReadRawTagData(*directory.Parser(), info, bytes)) return nullptr;
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().SetBytes(bytes);
    return block;
  }
  return nullptr;
}

// The strips of an uncompressed thumbnail, read where StripOffsets says
// (counted from the TIFF header); empty unless every strip lies in the stream.
QByteArray ReadThumbnailStrips(ITiffParser& parser, const TExifSection& thumbnail) {
  const TExifTag* offsets = thumbnail.Find(ttStripOffsets);
  const TExifTag* counts = thumbnail.Find(ttStripByteCounts);
  if (!offsets || !counts || offsets->ElementCount() < 1 || offsets->ElementCount() != counts->ElementCount())
    return {};
  QIODevice& stream = parser.Stream();
  const qint64 base = parser.BasePosition();
  QByteArray strips;
  for (int i = 0; i < offsets->ElementCount(); ++i) {
    const quint32 none = 0xFFFFFFFFu;
    // The default marks an element that cannot be read as a number. In a stream of 1000 bytes with
    // base 6, a strip at 500 of 400 bytes passes, as 906 lies inside. A second one at 100 of 600
    // also lies inside, but 400 + 600 exceeds the 994 bytes of the block, so the result is empty.
    // The checks come before the buffer grows.
    const quint32 at = offsets->ReadLongWord(i, none), size = counts->ReadLongWord(i, none);
    // Strips lie side by side in the block: together they cannot exceed it.
    if (at == none || size == none || size == 0 || base + qint64(at) + qint64(size) > stream.size() ||
        strips.size() + qint64(size) > stream.size() - base)
      return {};
    const qint64 before = strips.size();
    strips.resize(before + size);
    if (!stream.seek(base + at) || stream.read(strips.data() + before, size) != qint64(size)) return {};
  }
  return strips;
}

// The private sub-directory a pointer tag leads to, taken whole: its sound
// entries and their values, laid out from offset 0 in the block's byte order.
// Null when its values together would be larger than the block they came
// from (entries sharing one value cannot be told from a hostile list).
std::shared_ptr<const TExifTag::TSubDirectory> ReadSubDirectory(ITiffParser& parser, IFoundTiffDirectory& directory) {
  std::vector<TTiffTagInfo> entries;
  for (const TTiffTagInfo& info : directory.TagInfo())
    if (info.IsWellFormed()) entries.push_back(info);
  const bool big = parser.Endianness() == BigEndian;
  auto result = std::make_shared<TExifTag::TSubDirectory>();
  result->Endianness = parser.Endianness();
  QByteArray& bytes = result->Bytes;
  // Writes the low bytes of v in the block's byte order: 0x0102 in two bytes becomes 01 02 when
  // big-endian and 02 01 when little-endian.
  auto put = [&](qsizetype at, quint32 v, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = char(v >> (big ? 8 * (size - 1 - i) : 8 * i));
  };
  const qint64 limit = parser.Stream().size() - parser.BasePosition();
  // Two bytes of entry count, twelve per entry and four for the link to a next directory, which
  // stays zero. Three entries take 42 bytes, so the first value stored outside its entry starts at
  // offset 42.
  const qsizetype dirSize = 2 + 12 * qsizetype(entries.size()) + 4;
  bytes = QByteArray(dirSize, '\0');
  put(0, quint32(entries.size()), 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TTiffTagInfo& info = entries[i];
    const qsizetype at = 2 + 12 * qsizetype(i);
    put(at, info.ID, 2);
    put(at + 2, info.DataType, 2);
    put(at + 4, quint32(info.ElementCount), 4);
    QByteArray value;
    if (!TryReadRawTagData(parser, info, value)) return nullptr;
    // Values of up to four bytes sit in the entry's own value field, starting at its first byte
    // with zeros after them. Longer ones are appended behind the directory and the field holds
    // their offset.
    if (value.size() <= 4) {
      bytes.replace(at + 8, value.size(), value);
      continue;
    }
    if (bytes.size() + value.size() > limit) return nullptr;
    put(at + 8, quint32(bytes.size()), 4);
    // Offsets here count from the start of this copy. The position of each offset field is kept so
    // that it can be shifted when the directory is placed somewhere else.
    result->Relocations.push_back(int(at + 8));
    bytes += value;
    // An odd length gets a filler byte so that the next value starts at an even offset, as TIFF
    // asks.
    if (bytes.size() & 1) bytes += '\0';
  }
  return result;
}

}  // namespace

void TCustomExifData::LoadTiffBlock(QIODevice& stream, bool tiffFile) {
  // A stream that opens with the Exif segment header is a JPEG-style block, whatever the caller
  // said, so the tag filter for TIFF files must not apply.
  if (MatchStreamBytes(stream, ExifSegmentHeader.constData(), ExifSegmentHeader.size(), false)) tiffFile = false;
  TExifUpdateScope scope(this, TExifUpdateScope::Load);
  auto parser = ParseTiff(stream);
  FOffsetBase = parser->BasePosition();
  FEndianness = parser->Endianness();
  CreateSections();
  TExifSection& general = *FSections[size_t(esGeneral - esGeneral)];
  TTiffParserEnumerator chain = parser->GetEnumerator();
  for (int index = 0; index < 2 && chain.MoveNext(); ++index) {
    auto directory = chain.Current();
    if (index == 0) {
      general.Load(directory, tiffFile);
      if (auto iptc = RawTagBlock(*directory, ttIPTC); iptc && iptc->IsIPTCBlock(false))
        FEmbeddedIPTC->SetDataToLazyLoad(iptc);
      // In a TIFF file this tag is where the packet lives, so it is taken. Elsewhere it serves
      // only when no packet is there yet, and an XMP segment met later in a JPEG still replaces
      // it.
      if (tiffFile || FXMPPacket->Empty())
        if (auto xmp = RawTagBlock(*directory, ttXMP); xmp && xmp->IsXMPBlock(false))
          FXMPPacket->SetDataToLazyLoad(xmp);
      continue;
    }
    // The second directory of a TIFF file may be another page and not a thumbnail, and is then
    // left out.
    if (tiffFile && !directory->IsThumbnailDirectory()) break;
    FSections[size_t(esThumbnail - esGeneral)]->Load(directory, false);
    QByteArray thumbnailBytes;
    if (directory->TryLoadThumbnail(thumbnailBytes) && !thumbnailBytes.isEmpty()) {
      auto image = std::make_unique<TExifThumbnail>(nullptr);  // silent while it loads
      image->SetData(thumbnailBytes);                          // kept compressed; never decoded here
      image->Attach(this);
      // Stored directly and not through SetThumbnailOrNil, which would call ThumbnailChanged and
      // rewrite the width and height tags just read.
      FThumbnailOrNil = std::move(image);
    } else {
      FThumbnailOrNil.reset();
      FThumbnailStrips = ReadThumbnailStrips(*parser, *FSections[size_t(esThumbnail - esGeneral)]);
    }
    break;
  }
  // Pointer tags, each only when the parser trusts the sub-directory and it
  // is not one already read: a pointer back at IFD0 (or any directory seen)
  // is a loop, whose target is written once, in its own place; the pointer
  // goes with the empty section it would have filled.
  auto seen = [&](const TExifTag& pointer) {
    // A directory at offset 8 has its first entry at 10, and 10 - 2 = 8 matches a pointer holding
    // 8. Sections with offset 0 have not been filled from a directory and are passed over.
    const quint32 target = pointer.ReadLongWord(0, 0);
    for (const auto& section : FSections)
      if (section->FirstTagHeaderOffset() > 0 && section->FirstTagHeaderOffset() - 2 == qint64(target)) return true;
    return false;
  };
  auto follow = [&](TExifSectionKind ownerKind, TTiffTagID id, TExifSectionKind into) {
    TExifSection& owner = *FSections[size_t(ownerKind - esGeneral)];
    TExifTag* pointer = owner.Find(id);
    std::shared_ptr<IFoundTiffDirectory> sub;
    if (pointer && !seen(*pointer) && parser->TryParseSubDirectory(*pointer, sub) && sub)
      FSections[size_t(into - esGeneral)]->Load(sub, false);
  };
  follow(esGeneral, ttExifOffset, esDetails);
  follow(esGeneral, ttGPSOffset, esGPS);
  // This pointer is a tag of the details section, so that section must have been loaded by the
  // first call; before it, there would be nothing to find.
  follow(esDetails, ttInteropOffset, esInterop);
  // A maker's private sub-directory goes along whole; a pointer to nothing
  // that can be read would point at whatever lands there in a new block.
  for (TExifSectionKind kind : {esGeneral, esDetails}) {
    TExifSection& owner = *FSections[size_t(kind - esGeneral)];
    TExifTag* pointer = owner.Find(ttKodakIFD);
    // A tag with this ID whose type or count does not make it a pointer is kept as an ordinary
    // value.
    if (!pointer || !IsSubDirectoryCandidate(pointer->ID(), pointer->DataType(), pointer->ElementCount())) continue;
    std::shared_ptr<IFoundTiffDirectory> sub;
    std::shared_ptr<const TExifTag::TSubDirectory> kept;
    if (!seen(*pointer) && parser->TryParseSubDirectory(*pointer, sub) && sub) kept = ReadSubDirectory(*parser, *sub);
    if (kept)
      pointer->SetSubDirectory(kept);
    else
      owner.Remove(ttKodakIFD);
  }
  // Recognise the maker note's kind; it is parsed on first use.
  // A note of the wrong type (not undefined bytes) cannot be parsed by any
  // kind, so it stays unrecognised rather than failing on first use.
  TExifTag* note = FSections[size_t(esDetails - esGeneral)]->Find(ttMakerNote);
  // The headerless test acts as the gate and also gives the fallback type. The registered types
  // are then tried from last to first, so of two that accept the note, the one registered later
  // wins.
  if (note && THeaderlessMakerNote::Class()->FormatIsOK(*note)) {
    FMakerNoteType = THeaderlessMakerNote::Class();
    const auto order = RegisteredMakerNoteTypes();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if ((*it)->FormatIsOK(*note)) {
        FMakerNoteType = *it;
        break;
      }
  }
  if (note && !tiffFile) KeepMakerNoteReach(*note, *parser);
}

// The bytes past a maker note's declared end that its entries still point
// into, taken from the block while it is at hand.
void TCustomExifData::KeepMakerNoteReach(TExifTag& note, ITiffParser& parser) {
  // Cleared first, so that each early return leaves the tag with no trailing bytes.
  note.SetTrailingReach({});
  const qint64 end = note.OriginalDataOffset() + note.DataSize();
  if (note.OriginalDataOffset() <= 0 || end > 0xFFFF) return;
  QIODevice& stream = parser.Stream();
  const qint64 base = parser.BasePosition(), pos = stream.pos();
  // A JPEG segment holds at most 64 KiB, and so does the part of a block a
  // kept note can reach.
  const qint64 size = std::min<qint64>(stream.size() - base, 0xFFFF);
  if (size <= end || !stream.seek(base)) return;
  const QByteArray block = stream.read(size);
  stream.seek(pos);
  // A note at offset 800 with 200 bytes ends at 1000. If its entries reach 1100, the 100 bytes
  // from 1000 on are kept with the tag.
  const qint64 reach = MakerNoteReach(block, note, FMakerNoteType, FEndianness, OffsetSchema());
  if (reach > end) note.SetTrailingReach(block.mid(end, reach - end));
}

void TCustomExifData::LoadFromStream(QIODevice& stream) {
  TExifUpdateScope scope(this, TExifUpdateScope::Load);
  // The XMP packet survives this call, since the stream holds just the Exif block. A packet
  // already loaded is then also preferred to one inside the block.
  Clear(false);
  LoadTiffBlock(stream, false);
}

void TCustomExifData::LoadFromJPEGStream(QIODevice& stream) {
  bool exifFound = false, xmpFound = false;
  auto parser = JPEGHeader(stream, TJPEGMarkers{jmApp1});
  while (parser->MoveNext()) {
    auto segment = parser->Current();
    // Only the first Exif segment and the first XMP segment count; later ones of the same kind are
    // ignored.
    if (!exifFound && segment->IsExifBlock(true)) {
      exifFound = true;
      FMetadataInSource |= mkExif;
      QBuffer& data = segment->Data();
      data.seek(0);
      LoadTiffBlock(data, false);
      // LoadTiffBlock has set the base relative to the segment's data; adding the segment's place
      // makes it relative to the file. Data starting at 6 with a TIFF header 6 bytes into it gives
      // 12. The thumbnail search below depends on this value, so it has to come after.
      FOffsetBase += segment->OffsetOfData();
      if (!HasThumbnail() && FThumbnailStrips.isEmpty())
        LoadThumbnailPastSegment(stream, segment->OffsetOfData() + data.size());
    } else if (!xmpFound && segment->IsXMPBlock(true)) {
      xmpFound = true;
      FMetadataInSource |= mkXMP;
      FXMPSegmentPosition = segment->Offset();
      FXMPPacketSizeInSource = segment->Data().size();
      FXMPPacket->SetDataToLazyLoad(segment);
    }
  }
}

// A thumbnail IFD1 places past the end of the EXIF segment (a segment whose
// length was written too short, or a thumbnail put after the picture) lies
// where readers of the whole file find it: it is taken from there, within
// its declared length and the file.
void TCustomExifData::LoadThumbnailPastSegment(QIODevice& stream, qint64 segmentEnd) {
  const TExifSection& thumbnail = *FSections[size_t(esThumbnail - esGeneral)];
  const TExifTag* offset = thumbnail.Find(ttJPEGInterchangeFormat);
  const TExifTag* length = thumbnail.Find(ttJPEGInterchangeFormatLength);
  if (!offset || !length || offset->ElementCount() != 1 || length->ElementCount() != 1) return;
  const quint32 none = 0xFFFFFFFFu;
  const quint32 at = offset->ReadLongWord(0, none), size = length->ReadLongWord(0, none);
  const qint64 from = FOffsetBase + qint64(at);
  // Only a thumbnail that starts past the segment's end: inside it, the
  // block's own loader has looked.
  if (at == none || size == none || size < 4 || size > 0xFFFF || from < segmentEnd || from + size > stream.size())
    return;
  // The JPEG parser that called for this goes on reading from the same stream, so the position is
  // put back whether or not the read succeeds.
  const qint64 saved = stream.pos();
  QByteArray bytes(qint64(size), Qt::Uninitialized);
  const bool read = stream.seek(from) && stream.read(bytes.data(), size) == qint64(size);
  stream.seek(saved);
  // A JPEG picture starts with the bytes FF D8; anything else found at that place is not taken as
  // a thumbnail.
  if (!read || !bytes.startsWith("\xFF\xD8")) return;
  auto image = std::make_unique<TExifThumbnail>(nullptr);
  image->SetData(bytes);
  image->Attach(this);
  FThumbnailOrNil = std::move(image);
}

// True when the thumbnail directory declares a JPEG thumbnail of non-zero length but loading
// produced neither a picture nor strips.
bool TCustomExifData::ThumbnailUnreadable() const {
  if (HasThumbnail() || !FThumbnailStrips.isEmpty()) return false;
  const TExifSection& thumbnail = Sections(esThumbnail);
  const TExifTag* length = thumbnail.Find(ttJPEGInterchangeFormatLength);
  return thumbnail.Find(ttJPEGInterchangeFormat) && length && length->ReadLongWord(0, 0) > 0;
}

bool TCustomExifData::LoadFromPSDStream(QIODevice& stream) {
  bool exifFound = false, xmpFound = false;
  TPSDInfo info;
  TAdobeResBlockParser blocks(&stream, info, soReference);
  while (blocks.MoveNext()) {
    auto block = blocks.Current();
    if (!exifFound && block->IsExifBlock(true)) {
      exifFound = true;
      FMetadataInSource |= mkExif;
      QBuffer& data = block->Data();
      data.seek(0);
      LoadTiffBlock(data, false);
    } else if (!xmpFound && block->IsXMPBlock(true)) {
      xmpFound = true;
      FMetadataInSource |= mkXMP;
      FXMPPacketSizeInSource = block->Data().size();
      FXMPPacket->SetDataToLazyLoad(block);
    }
  }
  return true;
}

void TCustomExifData::LoadFromTIFFStream(QIODevice& stream) {
  LoadTiffBlock(stream, true);
  // A TIFF file has no separate segments to mark as found, so what the source held is judged by
  // what was loaded from it.
  if (!Empty()) FMetadataInSource |= mkExif;
  if (!FXMPPacket->Empty()) FMetadataInSource |= mkXMP;
}

bool TCustomExifData::LoadFromGraphic(QIODevice& stream) {
  FMetadataInSource = 0;
  FXMPSegmentPosition = 0;
  FXMPPacketSizeInSource = 0;
  TExifUpdateScope scope(this, TExifUpdateScope::Load);
  // Clearing comes before the format is known, so a stream of no known kind returns false and
  // leaves the object empty, not with the previous photo's data.
  Clear(true);
  TEndianness order;
  if (HasJPEGHeader(stream))
    LoadFromJPEGStream(stream);
  else if (HasPSDHeader(stream))
    LoadFromPSDStream(stream);
  else if (TryReadTiffHeader(stream, order, false))
    LoadFromTIFFStream(stream);
  else
    return false;
  return true;
}

bool TCustomExifData::LoadFromGraphic(const QString& fileName) {
  QFile file(fileName);
  OpenForReading(file);
  return LoadFromGraphic(file);
}

bool TCustomExifData::LoadFromGraphic(const TJPEGImage& graphic) {
  TReadBuffer buffer(graphic.Data());
  return LoadFromGraphic(buffer);
}

void TCustomExifData::LoadFromJPEG(QIODevice& stream) {
  // Tested before LoadFromGraphic clears anything, so a stream that is not a JPEG raises the
  // exception with the current data intact.
  if (!HasJPEGHeader(stream)) throw EInvalidJPEGHeader();
  LoadFromGraphic(stream);
}

void TCustomExifData::LoadFromJPEG(const QString& fileName) {
  QFile file(fileName);
  OpenForReading(file);
  LoadFromJPEG(file);
}

void TCustomExifData::LoadFromJPEG(const TJPEGImage& image) {
  TReadBuffer buffer(image.Data());
  LoadFromJPEG(buffer);
}

// ---------------------------------------------------------------------------
// TExifData

TExifData::TExifData() = default;

TExifData::~TExifData() = default;

TExifSectionPtr TExifData::CreateSection(TExifSectionKind kind) {
  return std::make_shared<TExtendableExifSection>(this, kind);
}

TExtendableExifSection& TExifData::Sections(TExifSectionKind kind) {
  // The cast is valid because CreateSection above makes each section a TExtendableExifSection. A
  // derived class that overrides CreateSection must keep to that.
  return static_cast<TExtendableExifSection&>(TCustomExifData::Sections(kind));
}

const TExtendableExifSection& TExifData::Sections(TExifSectionKind kind) const {
  return static_cast<const TExtendableExifSection&>(TCustomExifData::Sections(kind));
}

TExifThumbnail& TExifData::Thumbnail() {
  // Asking for the thumbnail may create an empty one, without a notification. That is why
  // HasThumbnail tests for emptiness and not just for a null pointer.
  if (!FThumbnailOrNil) FThumbnailOrNil = std::make_unique<TExifThumbnail>(this);
  return *FThumbnailOrNil;
}

void TExifData::SetThumbnail(const TExifThumbnail* image) {
  if (!image || image->Empty()) {
    SetThumbnailOrNil(nullptr);
    return;
  }
  if (image == FThumbnailOrNil.get()) return;
  FThumbnailStrips.clear();
  // The copy is filled while it has no owner, so the owner hears of the change once, from
  // SetThumbnailOrNil, and not from a thumbnail it does not hold yet.
  auto copy = std::make_unique<TExifThumbnail>(nullptr);
  copy->Assign(*image);
  copy->Attach(this);
  SetThumbnailOrNil(std::move(copy));
}

void TCustomExifData::AssignKeepingMakerNotePlace(const TCustomExifData& source) {
  Assign(&source);
  const TExifTag* from = source.Sections(esDetails).Find(ttMakerNote);
  TExifTag* to = Sections(esDetails).Find(ttMakerNote);
  // Assign makes new tags that have lost their place in the source block. The old offset, size and
  // trailing bytes describe the note only as it was stored there, so they are restored only when
  // the bytes are identical.
  if (from && to && to->Bytes() == from->Bytes()) {
    to->SetOriginalDataOffset(from->OriginalDataOffset());
    to->SetOriginalDataSize(from->OriginalDataSize());
    to->SetTrailingReach(from->TrailingReach());
  }
}
