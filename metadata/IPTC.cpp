// IPTC: datasets in memory, the IIM stream reader and writer, and the
// rewriting of the Photoshop APP13 segment (or PSD resource section, or TIFF
// tag 33723) that carries them.
#include "metadata/IPTC.h"

#include "metadata/MetadataFile.h"
#include "metadata/container/TiffUtils.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>

namespace {

// SaveToStream writes this byte at the start of a dataset, and AddFromStream stops at the first
// header that lacks it.
constexpr uint8_t IPTCTagMarker = 0x1C;
constexpr TIPTCTagID CodedCharacterSetID = 90;
const QByteArray UTF8Mark("\x1B\x25\x47", 3);  // ESC % G

// Text datasets not marked as UTF-8 are in the system's 8-bit code page.
QString DecodeText(const QByteArray &bytes, bool utF8) {
  if (utF8) return QString::fromUtf8(bytes);
  QStringDecoder Decoder("windows-1252");
  // Qt may have no codec of this name on a given system. Latin-1 then stands in, which agrees with
  // windows-1252 except in the range 0x80 to 0x9F.
  if (!Decoder.isValid()) return QString::fromLatin1(bytes);
  return Decoder.decode(bytes);
}

QByteArray EncodeText(const QString &text, bool utF8) {
  if (utF8) return text.toUtf8();
  QStringEncoder Encoder("windows-1252");
  if (!Encoder.isValid()) return text.toLatin1();
  return Encoder.encode(text);
}

QByteArray BigEndianWord(quint16 value) {
  // The high byte goes first whatever the machine's own order: 300 is 0x012C and gives the bytes
  // 01 2C.
  const char Bytes[2] = {char(value >> 8), char(value & 0xFF)};
  return QByteArray(Bytes, 2);
}

// Reads the size field of a dataset header whose first two size bytes are
// word. False for a reserved value or a short extension (nothing consumed then).
bool TryReadDataSize(QIODevice &stream, quint16 word, quint32 &size) {
  if (word < 0x8000) {
    size = word;
    return true;
  }
  // Read as signed words these three values are -4, -2 and -1, which is the number of size bytes
  // that follow. FF FE 01 2C therefore means a size of 300.
  switch (word) {
    case 0xFFFC: {
      uint32_t Value;
      if (!TryReadLongWord(stream, BigEndian, Value)) return false;
      size = Value;
      return true;
    }
    case 0xFFFE: {
      uint16_t Value;
      if (!TryReadWord(stream, BigEndian, Value)) return false;
      size = Value;
      return true;
    }
    case 0xFFFF: {
      uint8_t Value;
      if (!TryReadByte(stream, Value)) return false;
      size = Value;
      return true;
    }
    default:
      return false;
  }
}

// Writes the stream's bytes from From to To into Out.
void CopyRange(QIODevice &in, QIODevice &out, qint64 from, qint64 to) {
  if (to <= from) return;
  in.seek(from);
  CopyStreamBytes(out, in, to - from);
}

// Rewrites the TIFF file read from In's position start with IIM as tag 33723
// of its first directory (no tag when IIM is empty). The old first directory
// is left in place, unreferenced; a copy with the tag replaced is appended and
// the header pointed at it, so every other offset in the file stays valid.
void WriteTiffWithIPTC(QIODevice &inStream, qint64 start, TEndianness endianness, const QByteArray &iim,
                       QIODevice &outStream) {
  inStream.seek(start);
  std::shared_ptr<ITiffParser> Parser = ParseTiff(inStream);
  TTiffParserEnumerator Directories = Parser->GetEnumerator();
  if (!Directories.MoveNext()) throw EInvalidTiffData();
  auto Directory = Directories.Current();
  inStream.seek(start);
  // Old begins at the TIFF header, from which TIFF offsets are counted, so an offset found in the
  // file indexes Old directly.
  const QByteArray Old = inStream.readAll();
  QBuffer Out;
  Out.setData(Old);
  Out.open(QIODevice::ReadWrite);
  Out.seek(Out.size());
  // TIFF wants directories and values on even offsets. A file of 101 bytes gets one filler byte,
  // and the IIM data starts at 102. Its own padding to whole longs then keeps the new directory
  // even as well.
  if (Out.size() & 1) WriteByte(Out, 0);
  const qint64 IIMOffset = Out.pos();
  WriteRawBytes(Out, iim);
  WriteRawBytes(Out, QByteArray((4 - iim.size() % 4) % 4, '\0'));
  // Entries of the old directory are copied as their 12 raw bytes.
  std::vector<QByteArray> Entries;
  // With no IIM data the entry counts as placed from the start, so none is made, and the loop
  // below still drops the old one. That is how the tag is removed.
  bool Placed = iim.isEmpty();
  auto NewEntry = [&]() {
    QBuffer E;
    E.open(QIODevice::WriteOnly);
    // Typed LONG as readers expect, the bytes padded to whole longs.
    WriteWord(E, ttIPTC, endianness);
    WriteWord(E, dtLongWord, endianness);
    // The count is in longs, rounded up to match the padding: 10 bytes of IIM are followed by 2
    // zero bytes and counted as 3.
    WriteLongWord(E, uint32_t((iim.size() + 3) / 4), endianness);
    WriteLongWord(E, uint32_t(IIMOffset), endianness);
    return E.data();
  };
  // Entries in ascending order, each number once; entries of a damaged
  // directory that cannot be read are not carried over, since a reader
  // would stop at them before reaching the IPTC entry.
  TTiffTagInfoDynArray Infos = Directory->TagInfo();
  // Sorting puts repeats of a number side by side, so comparing with LastID is enough to find
  // them. The stable sort makes the earliest of them the one that is kept.
  std::stable_sort(Infos.begin(), Infos.end(), [](const auto &a, const auto &b) { return a.ID < b.ID; });
  int LastID = -1;
  for (const TTiffTagInfo &Info : Infos) {
    if (Info.ID == ttIPTC || Info.ID == LastID || !Info.IsWellFormed() || Info.ElementCount < 0 ||
        qint64(Info.HeaderOffset) + 12 > Old.size())
      continue;
    LastID = Info.ID;
    // The new entry goes in front of the first higher number, which keeps the directory ascending.
    // If no higher number turns up, it is added after the loop.
    if (!Placed && Info.ID > ttIPTC) {
      Entries.push_back(NewEntry());
      Placed = true;
    }
    // The raw entry can be reused as it is, because a value offset inside it points into the old
    // bytes, and those have not moved.
    Entries.push_back(Old.mid(Info.HeaderOffset, 12));
  }
  if (!Placed) Entries.push_back(NewEntry());
  // The entry count is a 16-bit field in the directory.
  if (Entries.size() > 0xFFFF) throw EInvalidTiffData();
  // The new directory keeps the old one's link to the next directory
  // (read from the old bytes: seeking the writable copy would grow it).
  TReadBuffer OldView(Old);
  OldView.seek(4);
  const uint32_t FirstIFD = ReadLongWord(OldView, endianness);
  SeekClamped(OldView, FirstIFD);
  const uint16_t OldCount = ReadWord(OldView, endianness);
  // The link follows the two count bytes and the 12-byte entries. For a directory at 8 with 10
  // entries it is at 8 + 2 + 120 = 130. The old count is used here, as the new one may differ.
  SeekClamped(OldView, qint64(FirstIFD) + 2 + 12 * qint64(OldCount));
  uint32_t NextIFD = 0;
  TryReadLongWord(OldView, endianness, NextIFD);
  Out.seek(Out.size());
  const qint64 NewIFD = Out.pos();
  // The 6 is the count word plus the link to the next directory. TIFF offsets have 32 bits, so a
  // result that would reach past them is refused before the directory is written.
  if (NewIFD + 6 + 12 * qint64(Entries.size()) > 0xFFFFFFFFLL) throw EInvalidTiffData();
  WriteWord(Out, uint16_t(Entries.size()), endianness);
  for (const QByteArray &Entry : Entries) WriteRawBytes(Out, Entry);
  WriteLongWord(Out, NextIFD, endianness);
  // Bytes 4 to 7 of the header hold the offset of the first directory. Overwriting them is what
  // brings the appended copy into use.
  Out.seek(4);
  WriteLongWord(Out, uint32_t(NewIFD), endianness);
  WriteRawBytes(outStream, Out.data());
}

// These datasets hold binary numbers instead of text. AsString and SetAsString ask here, through
// IsNumeric, before they apply a text encoding.
bool IsNumericDataset(TIPTCSectionID section, TIPTCTagID id) {
  if (section == 1) return id == 0 || id == 20 || id == 22 || id == 120 || id == 122;
  return section == 2 && id == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIPTCTag

void TIPTCTag::SetID(TIPTCTagID value) {
  // Setting the same number again leaves the section unmodified and its sorted hint intact.
  if (value == FID) return;
  FID = value;
  Changed(true);
}

int TIPTCTag::Index() const { return FSection ? FSection->IndexOf(this) : -1; }

void TIPTCTag::SetData(const QByteArray &value) {
  FData = value;
  Changed();
}

void TIPTCTag::SetData(const void *buffer, int size) {
  // The bytes are copied, so the caller keeps its buffer. A negative size is taken as 0 and gives
  // empty data.
  SetData(QByteArray(static_cast<const char *>(buffer), std::max(size, 0)));
}

bool TIPTCTag::IsNumeric() const { return FSection && IsNumericDataset(FSection->ID(), FID); }

QString TIPTCTag::AsString() const {
  if (IsNumeric()) {
    const auto *B = reinterpret_cast<const uint8_t *>(FData.constData());
    // Big-endian sizes of 1, 2 and 4 bytes are shown as numbers, so 00 04 reads "4". Any other
    // size falls through and is decoded as text.
    switch (FData.size()) {
      case 1:
        return QString::number(B[0]);
      case 2:
        return QString::number((B[0] << 8) | B[1]);
      case 4:
        return QString::number((quint32(B[0]) << 24) | (quint32(B[1]) << 16) | (quint32(B[2]) << 8) | B[3]);
      default:
        break;
    }
  }
  // The encoding belongs to the whole TIPTCData, and asking for it parses data still pending. A
  // tag without a section is taken as UTF-8.
  const bool UTF8 = FSection ? FSection->Owner()->UTF8Encoded() : true;
  return DecodeText(FData, UTF8);
}

void TIPTCTag::SetAsString(const QString &value) {
  if (IsNumeric()) {
    // A number is stored as two bytes whatever size it had before: " 4 " becomes 00 04. Text that
    // does not parse as a number gives 0.
    SetData(BigEndianWord(quint16(value.trimmed().toUInt())));
    return;
  }
  const bool UTF8 = FSection ? FSection->Owner()->UTF8Encoded() : true;
  SetData(EncodeText(value, UTF8));
}

void TIPTCTag::Changed(bool idChanged) {
  if (!FSection) return;
  FSection->Changed();
  // The hint is dropped without checking whether the order still holds. Find then searches the
  // whole list until UpdateSortedHint runs or the list shrinks to at most one tag.
  if (idChanged) FSection->FSorted = false;
}

// ---------------------------------------------------------------------------
// TIPTCSection

TIPTCSection::~TIPTCSection() = default;

const TIPTCSection::TagList &TIPTCSection::Tags() const {
  // Access to the tags goes through here or TagsForChange, so a lazily loaded block is parsed on
  // first use. Code that reads FTags directly has to deal with pending data itself.
  FOwner->ParseLazyData();
  return FTags;
}

TIPTCSection::TagList &TIPTCSection::TagsForChange() {
  FOwner->ParseLazyData();
  return FTags;
}

int TIPTCSection::Count() const { return int(Tags().size()); }

TIPTCTag *TIPTCSection::Tag(int index) const {
  const TagList &List = Tags();
  if (index < 0 || index >= int(List.size())) throw std::out_of_range("IPTC tag index out of range");
  return List[size_t(index)].get();
}

int TIPTCSection::IndexOf(const TIPTCTag *tag) const {
  const TagList &List = Tags();
  for (size_t I = 0; I < List.size(); ++I)
    if (List[I].get() == tag) return int(I);
  return -1;
}

TIPTCSection::Iterator TIPTCSection::begin() const { return Iterator(Tags().cbegin()); }
TIPTCSection::Iterator TIPTCSection::end() const { return Iterator(Tags().cend()); }

bool TIPTCSection::Find(TIPTCTagID id, TIPTCTag *&tag) const {
  tag = nullptr;
  // The first tag with the number wins. In a sorted list the search ends early: looking for 20
  // among 5, 25 and 80 stops at 25. Unsorted lists are searched to the end.
  for (const auto &Item : Tags()) {
    if (Item->ID() == id) {
      tag = Item.get();
      return true;
    }
    if (FSorted && Item->ID() > id) break;
  }
  return false;
}

TIPTCTag *TIPTCSection::InsertAt(int index, TIPTCTagID id) {
  TagList &List = TagsForChange();
  index = std::clamp(index, 0, int(List.size()));
  auto Tag = std::unique_ptr<TIPTCTag>(new TIPTCTag(this, id));
  TIPTCTag *Result = Tag.get();
  List.insert(List.begin() + index, std::move(Tag));
  // A sorted list needs just the two neighbours compared, and equal numbers count as in order. The
  // hint can be lost here but not regained, since an unsorted list stays unsorted when a tag is
  // added.
  if (FSorted) {
    const bool AfterPrev = index == 0 || List[size_t(index - 1)]->ID() <= id;
    const bool BeforeNext = index + 1 >= int(List.size()) || id <= List[size_t(index + 1)]->ID();
    FSorted = AfterPrev && BeforeNext;
  }
  Changed();
  return Result;
}

// Inserted directly after the last tag with a smaller number, so a tag goes in
// front of the tags already carrying its number; number 0 goes at the end.
TIPTCTag *TIPTCSection::Add(TIPTCTagID id) {
  const TagList &List = Tags();
  if (id == 0) return InsertAt(int(List.size()), id);
  int Index = int(List.size()) - 1;
  while (Index >= 0 && List[size_t(Index)]->ID() >= id) --Index;
  // With 5, 25, 25, 80 and a new 25, the scan passes 80 and both 25s, stops at 5 and inserts at
  // index 1.
  return InsertAt(Index + 1, id);
}

TIPTCTag *TIPTCSection::Append(TIPTCTagID id) { return InsertAt(int(Tags().size()), id); }

TIPTCTag *TIPTCSection::Insert(int index, TIPTCTagID id) { return InsertAt(index, id); }

TIPTCTag *TIPTCSection::AddOrUpdate(TIPTCTagID id, int size, const void *buffer) {
  TIPTCTag *Tag;
  // The first tag with this number is updated in place. Others that share the number are left
  // alone.
  if (!Find(id, Tag)) Tag = Add(id);
  Tag->SetData(buffer, size);
  return Tag;
}

void TIPTCSection::Delete(int index) {
  TagList &List = TagsForChange();
  if (index < 0 || index >= int(List.size())) throw std::out_of_range("IPTC tag index out of range");
  List.erase(List.begin() + index);
  // A list of one tag or none is in order by definition. With more left, the hint stays as it was,
  // since a deletion cannot disturb an existing order.
  if (List.size() <= 1) FSorted = true;
  Changed();
}

int TIPTCSection::Remove(TIPTCTagID id) { return Remove(TIPTCTagIDs{id}); }

int TIPTCSection::Remove(const TIPTCTagIDs &iDs) {
  const TagList &List = Tags();
  int Removed = 0;
  // Going backwards, a deletion shifts just the tags already visited. List refers to the same
  // vector that Delete changes, so its size must not be relied on inside the loop.
  for (int I = int(List.size()) - 1; I >= 0; --I)
    if (iDs.count(List[size_t(I)]->ID())) {
      Delete(I);
      ++Removed;
    }
  return Removed;
}

void TIPTCSection::Clear() {
  TagList &List = TagsForChange();
  // Clearing a section that is already empty does not mark it as modified.
  if (List.empty()) return;
  List.clear();
  FSorted = true;
  Changed();
}

void TIPTCSection::Move(int curIndex, int newIndex) {
  TagList &List = TagsForChange();
  const int N = int(List.size());
  if (curIndex < 0 || curIndex >= N || newIndex < 0 || newIndex >= N)
    throw std::out_of_range("IPTC tag index out of range");
  if (curIndex == newIndex) return;
  auto Tag = std::move(List[size_t(curIndex)]);
  List.erase(List.begin() + curIndex);
  // The new index counts after the removal, so it is the tag's final position: moving 0 to 2 in A,
  // B, C gives B, C, A.
  List.insert(List.begin() + newIndex, std::move(Tag));
  // A move can break the order or restore it, so the hint is worked out afresh from the whole
  // list.
  UpdateSortedHint();
  Changed();
}

bool TIPTCSection::TagExists(TIPTCTagID id, int minSize) const {
  TIPTCTag *Tag;
  return Find(id, Tag) && Tag->DataSize() >= minSize;
}

QString TIPTCSection::GetStringValue(TIPTCTagID id) const {
  TIPTCTag *Tag;
  return Find(id, Tag) ? Tag->AsString() : QString();
}

void TIPTCSection::SetStringValue(TIPTCTagID id, const QString &value) {
  // An empty string removes all tags with this number, whereas a non-empty one changes just the
  // first.
  if (value.isEmpty()) {
    Remove(id);
    return;
  }
  TIPTCTag *Tag;
  if (!Find(id, Tag)) Tag = Add(id);
  Tag->SetAsString(value);
}

std::optional<quint16> TIPTCSection::GetWordValue(TIPTCTagID id) const {
  TIPTCTag *Tag;
  if (!Find(id, Tag)) return std::nullopt;
  const auto *B = reinterpret_cast<const uint8_t *>(Tag->Data().constData());
  // One or two bytes are accepted: 01 2C gives 300. Unlike AsString, this gives no value for four
  // bytes, since they may not fit a word.
  switch (Tag->DataSize()) {
    case 1:
      return quint16(B[0]);
    case 2:
      return quint16((B[0] << 8) | B[1]);
    default:
      return std::nullopt;
  }
}

void TIPTCSection::SetWordValue(TIPTCTagID id, std::optional<quint32> value) {
  // A value above 65535 removes the dataset, the same as no value, so it is not stored cut down to
  // 16 bits.
  if (!value || *value > 0xFFFF) {
    Remove(id);
    return;
  }
  const QByteArray Bytes = BigEndianWord(quint16(*value));
  AddOrUpdate(id, int(Bytes.size()), Bytes.constData());
}

QStringList TIPTCSection::GetRepeatableValue(TIPTCTagID id) const {
  QStringList Result;
  for (const auto &Tag : Tags())
    if (Tag->ID() == id) Result << Tag->AsString();
  return Result;
}

void TIPTCSection::SetRepeatableValue(TIPTCTagID id, const QStringList &values) {
  Remove(id);
  // Where Add would put the first one; the rest follow it in order.
  const TagList &List = Tags();
  int Index = int(List.size());
  if (id != 0) {
    Index = int(List.size()) - 1;
    while (Index >= 0 && List[size_t(Index)]->ID() >= id) --Index;
    ++Index;
  }
  for (const QString &Value : values) {
    if (Value.isEmpty()) continue;
    // The index advances with each tag stored, which keeps the order of the values. Into 5, 80 the
    // values a and b for number 25 go at 1 and 2, giving 5, 25 (a), 25 (b), 80. Calling Add for
    // each would reverse them.
    InsertAt(Index++, id)->SetAsString(Value);
  }
}

void TIPTCSection::UpdateSortedHint() {
  FSorted = std::is_sorted(FTags.begin(), FTags.end(), [](const auto &a, const auto &b) { return a->ID() < b->ID(); });
}

// ---------------------------------------------------------------------------
// TIPTCData

TIPTCData::TIPTCData() {
  // All nine sections exist from the start and live as long as this object. Record N is at index N
  // - 1, and a section without tags stands for an absent record.
  for (int I = 0; I < 9; ++I) FSections[I].reset(new TIPTCSection(this, TIPTCSectionID(I + 1)));
}

TIPTCData::~TIPTCData() = default;

TIPTCSection &TIPTCData::Section(TIPTCSectionID id) const {
  if (id < 1 || id > 9) throw std::out_of_range("IPTC record number out of range");
  return *FSections[id - 1];
}

TIPTCData::Iterator TIPTCData::begin() const { return Iterator(this, 1); }

void TIPTCData::ParseLazyData() const {
  if (!FDataToLazyLoad) return;
  // The pending state is copied and dropped before loading. Loading clears the sections, which
  // calls back into this method: with the block still set it would recurse without end, and Clear
  // would wipe the bytes.
  const QByteArray Bytes = FLazyBytes;
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  const_cast<TIPTCData *>(this)->LoadFromBytes(Bytes);
}

void TIPTCData::LoadFromBytes(const QByteArray &bytes) {
  TReadBuffer Buffer(bytes);
  LoadFromStream(Buffer);
}

void TIPTCData::SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &value) {
  // Setting the block that is already pending changes nothing. After it has been parsed the
  // pointer is null, so setting the same block again loads it anew and discards edits.
  if (value == FDataToLazyLoad) return;
  Clear();
  if (!value) return;
  FLazyBytes = value->Data().data();
  FDataToLazyLoad = value;
}

void TIPTCData::Clear() {
  // The pending block goes first, since clearing a section would otherwise parse it just to throw
  // the tags away. The text encoding flag is not reset here.
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  for (auto &Section : FSections) Section->Clear();
}

bool TIPTCData::Empty() const {
  // Pending data counts as present without being parsed, so a block that turns out to hold no
  // datasets reports false until then.
  if (FDataToLazyLoad) return false;
  for (const auto &Section : FSections)
    if (!Section->FTags.empty()) return false;
  return true;
}

bool TIPTCData::Modified() const {
  // Data that is still pending has not been touched, because an edit would have parsed it first.
  if (FDataToLazyLoad) return false;
  for (const auto &Section : FSections)
    if (Section->Modified()) return true;
  return false;
}

bool TIPTCData::UTF8Encoded() const {
  ParseLazyData();
  return FUTF8Encoded;
}

void TIPTCData::SetUTF8Encoded(bool value) {
  // Parsing sets the flag itself, so it has to come first, or a later parse would overwrite the
  // value given here.
  ParseLazyData();
  FUTF8Encoded = value;
}

// Datasets that share a number keep the source's order (a plain Add of each
// would reverse keywords and bylines on every copy), and the text encoding
// state goes with the bytes it describes.
void TIPTCData::Assign(const TIPTCData *source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  // A source not yet parsed is shared as raw bytes, and each side parses them when it needs to.
  // The encoding flag is then settled by that parse.
  if (source->FDataToLazyLoad) {
    Clear();
    FLazyBytes = source->FLazyBytes;
    FDataToLazyLoad = source->FDataToLazyLoad;
    return;
  }
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  for (int I = 0; I < 9; ++I) {
    TIPTCSection &Dest = *FSections[I];
    const TIPTCSection &From = *source->FSections[I];
    Dest.FTags.clear();
    for (const auto &Tag : From.FTags) {
      // The copy is tied to the destination section, so later changes and encoding lookups go to
      // this object and not to the source.
      auto Copy = std::unique_ptr<TIPTCTag>(new TIPTCTag(&Dest, Tag->ID()));
      Copy->FData = Tag->Data();
      Dest.FTags.push_back(std::move(Copy));
    }
    // The source may be unsorted. The stable sort lets the hint be set to true while equal numbers
    // keep their order.
    std::stable_sort(Dest.FTags.begin(), Dest.FTags.end(),
                     [](const auto &a, const auto &b) { return a->ID() < b->ID(); });
    Dest.FSorted = true;
    Dest.FModified = true;
  }
  FUTF8Encoded = source->FUTF8Encoded;
}

void TIPTCData::LoadFromStream(QIODevice &stream) {
  Clear();
  // This is the starting value. It has to be set before reading, since a UTF-8 mark in the stream
  // can switch it on but nothing there switches it off.
  FUTF8Encoded = FAlwaysAssumeUTF8Encoding;
  AddFromStream(stream);
  for (auto &Section : FSections) {
    // Reading inserts tags as an edit would and marks the sections as modified. Freshly loaded
    // data has to count as unmodified.
    Section->FModified = false;
    Section->UpdateSortedHint();
  }
}

void TIPTCData::AddFromStream(QIODevice &stream) {
  // New datasets are appended to those already present, so pending ones must be parsed first.
  // Otherwise the first insertion would trigger a load that replaces everything.
  ParseLazyData();
  for (;;) {
    // The five bytes are marker, record, dataset number and a two-byte size. 1C 02 19 00 03
    // announces 3 bytes for dataset 25 of record 2.
    uint8_t Header[5];
    if (!TryReadBuffer(stream, Header, 5)) break;
    const uint8_t Record = Header[1];
    const TIPTCTagID ID = Header[2];
    quint32 Size = 0;
    if (Header[0] != IPTCTagMarker || Record < 1 || Record > 9 ||
        !TryReadDataSize(stream, quint16((Header[3] << 8) | Header[4]), Size)) {
      // The stream goes back to the start of the header that was not accepted, so the caller can
      // see where the datasets ended. What was read before it is kept.
      stream.seek(stream.pos() - 5);
      break;
    }
    // Checked before the buffer is sized: a hostile size never allocates
    // more than the stream holds.
    if (qint64(Size) > stream.size() - stream.pos()) throw EReadError();
    QByteArray Data(qsizetype(Size), Qt::Uninitialized);
    ReadBuffer(stream, Data.data(), Data.size());
    TIPTCSection &Dest = *FSections[Record - 1];
    TIPTCTag *Tag = Dest.InsertAt(int(Dest.FTags.size()), ID);
    // Assigned directly, since InsertAt has already marked the section. The bytes stay undecoded
    // until AsString, so text read before the UTF-8 mark is not affected by the order.
    Tag->FData = Data;
    if (Record == 1 && ID == CodedCharacterSetID && Data == UTF8Mark) FUTF8Encoded = true;
  }
}

void TIPTCData::SaveToStream(QIODevice &stream) {
  // Data nobody has looked at is written back byte for byte, which also keeps anything the parser
  // would not read.
  if (FDataToLazyLoad) {
    WriteRawBytes(stream, FLazyBytes);
    return;
  }
  TIPTCSection &Envelope = EnvelopeSection();
  if (FUTF8Encoded) {
    // The mark must agree with the flag, or a reader would decode the text wrongly. Saving can
    // therefore add a dataset to the envelope and leave it modified.
    Envelope.AddOrUpdate(CodedCharacterSetID, int(UTF8Mark.size()), UTF8Mark.constData());
  } else {
    TIPTCTag *Tag;
    // Just the UTF-8 mark is taken out. A coded character set with another value is kept.
    if (Envelope.Find(CodedCharacterSetID, Tag) && Tag->Data() == UTF8Mark) Envelope.Delete(Tag->Index());
  }
  for (const auto &Section : FSections)
    for (const auto &Tag : Section->FTags) {
      const uint8_t Head[3] = {IPTCTagMarker, Section->ID(), Tag->ID()};
      WriteBuffer(stream, Head, 3);
      // The top bit of the size word announces an extended size, so 32767 is the largest plain
      // one. 32768 is written as FF FC 00 00 80 00.
      if (Tag->DataSize() <= 0x7FFF) {
        WriteWord(stream, uint16_t(Tag->DataSize()), BigEndian);
      } else {
        WriteWord(stream, 0xFFFC, BigEndian);
        WriteLongWord(stream, uint32_t(Tag->DataSize()), BigEndian);
      }
      WriteRawBytes(stream, Tag->Data());
    }
}

QByteArray TIPTCData::SaveToBytes() {
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  SaveToStream(Buffer);
  return Buffer.data();
}

bool TIPTCData::LoadFromGraphic(QIODevice &stream) {
  if (HasJPEGHeader(stream)) {
    auto Parser = JPEGHeader(stream, TJPEGMarkers{jmApp13});
    while (Parser->MoveNext()) {
      auto Blocks = Parser->Current()->GetEnumerator();
      while (Blocks->MoveNext()) {
        auto Block = Blocks->Current();
        if (Block->IsIPTCBlock(true)) {
          // The block's stream may stand anywhere after the test above, so reading starts again
          // from its beginning.
          Block->Data().seek(0);
          LoadFromStream(Block->Data());
          return true;
        }
      }
    }
    // The format was recognised but holds no IPTC data. That still returns true, with the old
    // contents gone; false is kept for a format that is not known.
    Clear();
    return true;
  }
  if (HasPSDHeader(stream)) {
    TPSDInfo Info;
    TAdobeResBlockParser Blocks(&stream, Info);
    while (Blocks.MoveNext()) {
      auto Block = Blocks.Current();
      if (Block->IsIPTCBlock(true)) {
        Block->Data().seek(0);
        LoadFromStream(Block->Data());
        return true;
      }
    }
    Clear();
    return true;
  }
  TEndianness Endianness;
  if (TryReadTiffHeader(stream, Endianness)) {
    QByteArray Bytes;
    if (TryReadFirstDirectoryTag(stream, ttIPTC, Bytes))
      LoadFromBytes(Bytes);
    else
      Clear();
    return true;
  }
  Clear();
  return false;
}

bool TIPTCData::LoadFromGraphic(const QString &fileName) {
  TReadBuffer Buffer(ReadWholeFile(fileName));
  return LoadFromGraphic(Buffer);
}

void TIPTCData::LoadFromJPEG(QIODevice &stream) {
  // LoadFromGraphic would also take a PSD or TIFF file, so the format is checked before anything
  // is loaded.
  if (!HasJPEGHeader(stream)) throw EInvalidJPEGHeader();
  LoadFromGraphic(stream);
}

void TIPTCData::LoadFromJPEG(const QString &fileName) {
  TReadBuffer Buffer(ReadWholeFile(fileName));
  LoadFromJPEG(Buffer);
}

QByteArray AdobeApp13WithIPTC(IJPEGSegment &segment, const QByteArray &iim) {
  std::vector<std::shared_ptr<IAdobeResBlock>> Old;
  auto Blocks = segment.GetEnumerator();
  while (Blocks && Blocks->MoveNext()) Old.push_back(Blocks->Current());
  const auto FirstIPTC = std::find_if(Old.begin(), Old.end(), [](const auto &b) { return b->IsIPTCBlock(true); });
  const bool HadIPTC = FirstIPTC != Old.end();
  // Nothing to remove and nothing to add: the original bytes are returned, so SaveToJPEG finds no
  // difference and leaves the segment alone.
  if (!HadIPTC && iim.isEmpty()) return segment.Data().data();
  const auto Digest = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); };
  // Taken from the old data before it is replaced, to tell whether a stored digest matched it.
  const QByteArray OldDigest = HadIPTC ? Digest((*FirstIPTC)->Data().data()) : QByteArray();

  std::vector<std::shared_ptr<IAdobeResBlock>> New;
  if (!iim.isEmpty()) New.push_back(CreateAdobeBlock(AdobeIPTCTypeID, iim));
  for (const auto &Block : Old) {
    if (Block->IsIPTCBlock(true)) continue;
    if (Block->TypeID() == AdobeIPTCDigestTypeID) {
      if (iim.isEmpty()) continue;  // a digest of nothing
      // A digest that matched the old data, or had none to match, is brought up to date. One that
      // did not match is kept as it is, so the mismatch it records is not hidden.
      if (!HadIPTC || Block->Data().data() == OldDigest) {
        New.push_back(
            std::make_shared<TAdobeBlock>(Block->Signature(), AdobeIPTCDigestTypeID, Block->Name(), Digest(iim)));
        continue;
      }
    }
    New.push_back(Block);
  }
  return CreateAdobeApp13Segment(New)->Data().data();
}

void TIPTCData::SaveToJPEG(QIODevice &inStream, QIODevice &dest) {
  // Every segment is made before anything is written: one that cannot be
  // (too large) raises before anything reaches Dest.
  const QByteArray IIM = Empty() ? QByteArray() : SaveToBytes();
  const qint64 Start = inStream.pos();
  std::vector<TJPEGSegmentEdit> Edits;
  std::vector<std::shared_ptr<IFoundJPEGSegment>> Segments;
  {
    auto Parser = JPEGHeader(inStream, TJPEGMarkers{jmApp13});
    while (Parser->MoveNext()) Segments.push_back(Parser->Current());
  }
  bool IPTCWritten = false;
  for (const auto &Segment : Segments) {
    if (!Segment->IsAdobeApp13()) continue;
    // The first Photoshop segment takes the IPTC data; later ones lose theirs.
    const QByteArray Data = AdobeApp13WithIPTC(*Segment, IPTCWritten ? QByteArray() : IIM);
    // Set even when there was no data to write, which means that a Photoshop segment has been
    // dealt with and no new one has to be inserted.
    IPTCWritten = true;
    if (Data != Segment->Data().data())
      Edits.push_back(TJPEGSegmentEdit::ReplaceInPlace(*Segment, JPEGSegmentBytes(jmApp13, Data)));
  }
  if (!IPTCWritten && !IIM.isEmpty()) {
    // The new segment goes after the JFIF, EXIF and XMP segments.
    inStream.seek(Start);
    // The parser looks for the first segment that is neither APP0 nor APP1, and the new one goes
    // in front of it. If there is none, it goes at the end of the stream.
    auto Parser = JPEGHeader(inStream, TJPEGMarkers::All() - TJPEGMarkers{jmApp0, jmApp1});
    const qint64 InsertPos = Parser->MoveNext() ? Parser->Current()->Offset() : inStream.size();
    Edits.push_back(TJPEGSegmentEdit::Insert(
        InsertPos, JPEGSegmentBytes(*CreateAdobeApp13Segment({CreateAdobeBlock(AdobeIPTCTypeID, IIM)}))));
  }
  // The result is built in memory first, so an exception during the rewriting leaves dest
  // untouched.
  QBuffer OutStream;
  OutStream.open(QIODevice::WriteOnly);
  inStream.seek(Start);
  RewriteJPEGSegments(inStream, OutStream, std::move(Edits));
  WriteRawBytes(dest, OutStream.data());
}

void TIPTCData::SaveToJPEG(const QString &fileName) {
  TReadBuffer In(ReadWholeFile(fileName));
  if (!HasJPEGHeader(In)) throw EInvalidJPEGHeader();
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToJPEG(In, Out);
  // The file is overwritten after the whole result has been made. If an earlier step throws, it
  // keeps its old contents.
  WriteWholeFile(fileName, Out.data());
}

void TIPTCData::SaveToGraphic(QIODevice &inStream, QIODevice &outStream) {
  const qint64 Start = inStream.pos();
  if (HasJPEGHeader(inStream)) {
    SaveToJPEG(inStream, outStream);
    return;
  }
  if (HasPSDHeader(inStream)) {
    TPSDInfo Info;
    std::vector<std::shared_ptr<IAdobeResBlock>> Blocks;
    {
      TAdobeResBlockParser Parser(&inStream, Info);
      // The new IPTC block goes first, and the loop then carries over the other blocks in their
      // order, leaving out the old IPTC ones.
      if (!Empty()) Blocks.push_back(CreateAdobeBlock(AdobeIPTCTypeID, SaveToBytes()));
      while (Parser.MoveNext())
        if (!Parser.Current()->IsIPTCBlock(true)) Blocks.push_back(Parser.Current());
    }
    QBuffer Section;
    Section.open(QIODevice::WriteOnly);
    for (const auto &Block : Blocks) Block->SaveToStream(Section);
    // Header and palette, the new resource section, then the layers onwards.
    CopyRange(inStream, outStream, Start, Start + Info.ResourceSectionOffset());
    // The resource section starts with its length in four bytes. It is written anew because the
    // blocks may have grown or shrunk.
    WriteLongWord(outStream, uint32_t(Section.size()), BigEndian);
    WriteRawBytes(outStream, Section.data());
    CopyRange(inStream, outStream, Start + Info.LayersSectionOffset(), inStream.size());
    return;
  }
  TEndianness Endianness;
  if (TryReadTiffHeader(inStream, Endianness)) {
    WriteTiffWithIPTC(inStream, Start, Endianness, Empty() ? QByteArray() : SaveToBytes(), outStream);
    return;
  }
  throw EUnsupportedGraphicFormat();
}

void TIPTCData::SaveToGraphic(const QString &fileName) {
  TReadBuffer In(ReadWholeFile(fileName));
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToGraphic(In, Out);
  WriteWholeFile(fileName, Out.data());
}

// ---------------------------------------------------------------------------
// Typed dates: IIM dates are "CCYYMMDD", times "HHMMSS" with an optional
// "+HHMM" / "-HHMM" offset.

QDate TIPTCData::GetDateValue(TIPTCSectionID rec, TIPTCTagID ds) const {
  // Text beyond the eighth character is ignored. A missing dataset or one that is not a date gives
  // an invalid QDate.
  return QDate::fromString(Section(rec).GetStringValue(ds).left(8), QStringLiteral("yyyyMMdd"));
}

void TIPTCData::SetDateValue(TIPTCSectionID rec, TIPTCTagID ds, const QDate &value) {
  // An invalid date becomes an empty string, which makes SetStringValue remove the dataset.
  Section(rec).SetStringValue(ds, value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")) : QString());
}

QDateTime TIPTCData::GetDateTimeValue(TIPTCSectionID rec, TIPTCTagID dateDs, TIPTCTagID timeDs) const {
  const QDate Date = GetDateValue(rec, dateDs);
  if (!Date.isValid()) return QDateTime();
  // The first six characters are the time, so "143000+0200" gives 14:30:00. A missing or
  // unreadable time counts as midnight, while without a valid date there is no result at all.
  const QTime Time = QTime::fromString(Section(rec).GetStringValue(timeDs).left(6), QStringLiteral("HHmmss"));
  return QDateTime(Date, Time.isValid() ? Time : QTime(0, 0));
}

void TIPTCData::SetDateTimeValue(TIPTCSectionID rec, TIPTCTagID dateDs, TIPTCTagID timeDs, const QDateTime &value) {
  // Date and time are separate datasets, so an invalid value has to remove both, or a stale half
  // would remain.
  SetDateValue(rec, dateDs, value.isValid() ? value.date() : QDate());
  Section(rec).SetStringValue(timeDs, value.isValid() ? value.time().toString(QStringLiteral("HHmmss")) : QString());
}
