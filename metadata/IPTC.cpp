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

constexpr uint8_t IPTCTagMarker = 0x1C;
constexpr TIPTCTagID CodedCharacterSetID = 90;
const QByteArray UTF8Mark("\x1B\x25\x47", 3);  // ESC % G

// Text datasets not marked as UTF-8 are in the system's 8-bit code page.
QString DecodeText(const QByteArray &Bytes, bool UTF8) {
  if (UTF8) return QString::fromUtf8(Bytes);
  QStringDecoder Decoder("windows-1252");
  if (!Decoder.isValid()) return QString::fromLatin1(Bytes);
  return Decoder.decode(Bytes);
}

QByteArray EncodeText(const QString &Text, bool UTF8) {
  if (UTF8) return Text.toUtf8();
  QStringEncoder Encoder("windows-1252");
  if (!Encoder.isValid()) return Text.toLatin1();
  return Encoder.encode(Text);
}

QByteArray BigEndianWord(quint16 Value) {
  const char Bytes[2] = {char(Value >> 8), char(Value & 0xFF)};
  return QByteArray(Bytes, 2);
}

// Reads the size field of a dataset header whose first two size bytes are
// Word. False for a reserved value or a short extension (nothing consumed then).
bool TryReadDataSize(QIODevice &Stream, quint16 Word, quint32 &Size) {
  if (Word < 0x8000) {
    Size = Word;
    return true;
  }
  switch (Word) {
    case 0xFFFC: {
      uint32_t Value;
      if (!TryReadLongWord(Stream, BigEndian, Value)) return false;
      Size = Value;
      return true;
    }
    case 0xFFFE: {
      uint16_t Value;
      if (!TryReadWord(Stream, BigEndian, Value)) return false;
      Size = Value;
      return true;
    }
    case 0xFFFF: {
      uint8_t Value;
      if (!TryReadByte(Stream, Value)) return false;
      Size = Value;
      return true;
    }
    default:
      return false;
  }
}

// Writes the stream's bytes from From to To into Out.
void CopyRange(QIODevice &In, QIODevice &Out, qint64 From, qint64 To) {
  if (To <= From) return;
  In.seek(From);
  CopyStreamBytes(Out, In, To - From);
}

// Rewrites the TIFF file read from In's position Start with IIM as tag 33723
// of its first directory (no tag when IIM is empty). The old first directory
// is left in place, unreferenced; a copy with the tag replaced is appended and
// the header pointed at it, so every other offset in the file stays valid.
void WriteTiffWithIPTC(QIODevice &InStream, qint64 Start, TEndianness Endianness, const QByteArray &IIM,
                       QIODevice &OutStream) {
  InStream.seek(Start);
  std::shared_ptr<ITiffParser> Parser = ParseTiff(InStream);
  TTiffParserEnumerator Directories = Parser->GetEnumerator();
  if (!Directories.MoveNext()) throw EInvalidTiffData();
  auto Directory = Directories.Current();
  InStream.seek(Start);
  const QByteArray Old = InStream.readAll();
  QBuffer Out;
  Out.setData(Old);
  Out.open(QIODevice::ReadWrite);
  Out.seek(Out.size());
  if (Out.size() & 1) WriteByte(Out, 0);
  const qint64 IIMOffset = Out.pos();
  WriteRawBytes(Out, IIM);
  WriteRawBytes(Out, QByteArray((4 - IIM.size() % 4) % 4, '\0'));
  // Entries of the old directory are copied as their 12 raw bytes.
  std::vector<QByteArray> Entries;
  bool Placed = IIM.isEmpty();
  auto NewEntry = [&]() {
    QBuffer E;
    E.open(QIODevice::WriteOnly);
    // Typed LONG as readers expect, the bytes padded to whole longs.
    WriteWord(E, ttIPTC, Endianness);
    WriteWord(E, dtLongWord, Endianness);
    WriteLongWord(E, uint32_t((IIM.size() + 3) / 4), Endianness);
    WriteLongWord(E, uint32_t(IIMOffset), Endianness);
    return E.data();
  };
  // Entries in ascending order, each number once; entries of a damaged
  // directory that cannot be read are not carried over, since a reader
  // would stop at them before reaching the IPTC entry.
  TTiffTagInfoDynArray Infos = Directory->TagInfo();
  std::stable_sort(Infos.begin(), Infos.end(), [](const auto &A, const auto &B) { return A.ID < B.ID; });
  int LastID = -1;
  for (const TTiffTagInfo &Info : Infos) {
    if (Info.ID == ttIPTC || Info.ID == LastID || !Info.IsWellFormed() || Info.ElementCount < 0 ||
        qint64(Info.HeaderOffset) + 12 > Old.size())
      continue;
    LastID = Info.ID;
    if (!Placed && Info.ID > ttIPTC) {
      Entries.push_back(NewEntry());
      Placed = true;
    }
    Entries.push_back(Old.mid(Info.HeaderOffset, 12));
  }
  if (!Placed) Entries.push_back(NewEntry());
  if (Entries.size() > 0xFFFF) throw EInvalidTiffData();
  // The new directory keeps the old one's link to the next directory
  // (read from the old bytes: seeking the writable copy would grow it).
  TReadBuffer OldView(Old);
  OldView.seek(4);
  const uint32_t FirstIFD = ReadLongWord(OldView, Endianness);
  SeekClamped(OldView, FirstIFD);
  const uint16_t OldCount = ReadWord(OldView, Endianness);
  SeekClamped(OldView, qint64(FirstIFD) + 2 + 12 * qint64(OldCount));
  uint32_t NextIFD = 0;
  TryReadLongWord(OldView, Endianness, NextIFD);
  Out.seek(Out.size());
  const qint64 NewIFD = Out.pos();
  if (NewIFD + 6 + 12 * qint64(Entries.size()) > 0xFFFFFFFFLL) throw EInvalidTiffData();
  WriteWord(Out, uint16_t(Entries.size()), Endianness);
  for (const QByteArray &Entry : Entries) WriteRawBytes(Out, Entry);
  WriteLongWord(Out, NextIFD, Endianness);
  Out.seek(4);
  WriteLongWord(Out, uint32_t(NewIFD), Endianness);
  WriteRawBytes(OutStream, Out.data());
}

bool IsNumericDataset(TIPTCSectionID Section, TIPTCTagID ID) {
  if (Section == 1) return ID == 0 || ID == 20 || ID == 22 || ID == 120 || ID == 122;
  return Section == 2 && ID == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIPTCTag

void TIPTCTag::SetID(TIPTCTagID Value) {
  if (Value == FID) return;
  FID = Value;
  Changed(true);
}

int TIPTCTag::Index() const { return FSection ? FSection->IndexOf(this) : -1; }

void TIPTCTag::SetData(const QByteArray &Value) {
  FData = Value;
  Changed();
}

void TIPTCTag::SetData(const void *Buffer, int Size) {
  SetData(QByteArray(static_cast<const char *>(Buffer), std::max(Size, 0)));
}

bool TIPTCTag::IsNumeric() const { return FSection && IsNumericDataset(FSection->ID(), FID); }

QString TIPTCTag::AsString() const {
  if (IsNumeric()) {
    const auto *B = reinterpret_cast<const uint8_t *>(FData.constData());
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
  const bool UTF8 = FSection ? FSection->Owner()->UTF8Encoded() : true;
  return DecodeText(FData, UTF8);
}

void TIPTCTag::SetAsString(const QString &Value) {
  if (IsNumeric()) {
    SetData(BigEndianWord(quint16(Value.trimmed().toUInt())));
    return;
  }
  const bool UTF8 = FSection ? FSection->Owner()->UTF8Encoded() : true;
  SetData(EncodeText(Value, UTF8));
}

void TIPTCTag::Changed(bool IDChanged) {
  if (!FSection) return;
  FSection->Changed();
  if (IDChanged) FSection->FSorted = false;
}

// ---------------------------------------------------------------------------
// TIPTCSection

TIPTCSection::~TIPTCSection() = default;

const TIPTCSection::TagList &TIPTCSection::Tags() const {
  FOwner->ParseLazyData();
  return FTags;
}

TIPTCSection::TagList &TIPTCSection::TagsForChange() {
  FOwner->ParseLazyData();
  return FTags;
}

int TIPTCSection::Count() const { return int(Tags().size()); }

TIPTCTag *TIPTCSection::Tag(int Index) const {
  const TagList &List = Tags();
  if (Index < 0 || Index >= int(List.size())) throw std::out_of_range("IPTC tag index out of range");
  return List[size_t(Index)].get();
}

int TIPTCSection::IndexOf(const TIPTCTag *Tag) const {
  const TagList &List = Tags();
  for (size_t I = 0; I < List.size(); ++I)
    if (List[I].get() == Tag) return int(I);
  return -1;
}

TIPTCSection::Iterator TIPTCSection::begin() const { return Iterator(Tags().cbegin()); }
TIPTCSection::Iterator TIPTCSection::end() const { return Iterator(Tags().cend()); }

bool TIPTCSection::Find(TIPTCTagID ID, TIPTCTag *&Tag) const {
  Tag = nullptr;
  for (const auto &Item : Tags()) {
    if (Item->ID() == ID) {
      Tag = Item.get();
      return true;
    }
    if (FSorted && Item->ID() > ID) break;
  }
  return false;
}

TIPTCTag *TIPTCSection::InsertAt(int Index, TIPTCTagID ID) {
  TagList &List = TagsForChange();
  Index = std::clamp(Index, 0, int(List.size()));
  auto Tag = std::unique_ptr<TIPTCTag>(new TIPTCTag(this, ID));
  TIPTCTag *Result = Tag.get();
  List.insert(List.begin() + Index, std::move(Tag));
  if (FSorted) {
    const bool AfterPrev = Index == 0 || List[size_t(Index - 1)]->ID() <= ID;
    const bool BeforeNext = Index + 1 >= int(List.size()) || ID <= List[size_t(Index + 1)]->ID();
    FSorted = AfterPrev && BeforeNext;
  }
  Changed();
  return Result;
}

// Inserted directly after the last tag with a smaller number, so a tag goes in
// front of the tags already carrying its number; number 0 goes at the end.
TIPTCTag *TIPTCSection::Add(TIPTCTagID ID) {
  const TagList &List = Tags();
  if (ID == 0) return InsertAt(int(List.size()), ID);
  int Index = int(List.size()) - 1;
  while (Index >= 0 && List[size_t(Index)]->ID() >= ID) --Index;
  return InsertAt(Index + 1, ID);
}

TIPTCTag *TIPTCSection::Append(TIPTCTagID ID) { return InsertAt(int(Tags().size()), ID); }

TIPTCTag *TIPTCSection::Insert(int Index, TIPTCTagID ID) { return InsertAt(Index, ID); }

TIPTCTag *TIPTCSection::AddOrUpdate(TIPTCTagID ID, int Size, const void *Buffer) {
  TIPTCTag *Tag;
  if (!Find(ID, Tag)) Tag = Add(ID);
  Tag->SetData(Buffer, Size);
  return Tag;
}

void TIPTCSection::Delete(int Index) {
  TagList &List = TagsForChange();
  if (Index < 0 || Index >= int(List.size())) throw std::out_of_range("IPTC tag index out of range");
  List.erase(List.begin() + Index);
  if (List.size() <= 1) FSorted = true;
  Changed();
}

int TIPTCSection::Remove(TIPTCTagID ID) { return Remove(TIPTCTagIDs{ID}); }

int TIPTCSection::Remove(const TIPTCTagIDs &IDs) {
  const TagList &List = Tags();
  int Removed = 0;
  for (int I = int(List.size()) - 1; I >= 0; --I)
    if (IDs.count(List[size_t(I)]->ID())) {
      Delete(I);
      ++Removed;
    }
  return Removed;
}

void TIPTCSection::Clear() {
  TagList &List = TagsForChange();
  if (List.empty()) return;
  List.clear();
  FSorted = true;
  Changed();
}

void TIPTCSection::Move(int CurIndex, int NewIndex) {
  TagList &List = TagsForChange();
  const int N = int(List.size());
  if (CurIndex < 0 || CurIndex >= N || NewIndex < 0 || NewIndex >= N)
    throw std::out_of_range("IPTC tag index out of range");
  if (CurIndex == NewIndex) return;
  auto Tag = std::move(List[size_t(CurIndex)]);
  List.erase(List.begin() + CurIndex);
  List.insert(List.begin() + NewIndex, std::move(Tag));
  UpdateSortedHint();
  Changed();
}

bool TIPTCSection::TagExists(TIPTCTagID ID, int MinSize) const {
  TIPTCTag *Tag;
  return Find(ID, Tag) && Tag->DataSize() >= MinSize;
}

QString TIPTCSection::GetStringValue(TIPTCTagID ID) const {
  TIPTCTag *Tag;
  return Find(ID, Tag) ? Tag->AsString() : QString();
}

void TIPTCSection::SetStringValue(TIPTCTagID ID, const QString &Value) {
  if (Value.isEmpty()) {
    Remove(ID);
    return;
  }
  TIPTCTag *Tag;
  if (!Find(ID, Tag)) Tag = Add(ID);
  Tag->SetAsString(Value);
}

std::optional<quint16> TIPTCSection::GetWordValue(TIPTCTagID ID) const {
  TIPTCTag *Tag;
  if (!Find(ID, Tag)) return std::nullopt;
  const auto *B = reinterpret_cast<const uint8_t *>(Tag->Data().constData());
  switch (Tag->DataSize()) {
    case 1:
      return quint16(B[0]);
    case 2:
      return quint16((B[0] << 8) | B[1]);
    default:
      return std::nullopt;
  }
}

void TIPTCSection::SetWordValue(TIPTCTagID ID, std::optional<quint32> Value) {
  if (!Value || *Value > 0xFFFF) {
    Remove(ID);
    return;
  }
  const QByteArray Bytes = BigEndianWord(quint16(*Value));
  AddOrUpdate(ID, int(Bytes.size()), Bytes.constData());
}

QStringList TIPTCSection::GetRepeatableValue(TIPTCTagID ID) const {
  QStringList Result;
  for (const auto &Tag : Tags())
    if (Tag->ID() == ID) Result << Tag->AsString();
  return Result;
}

void TIPTCSection::SetRepeatableValue(TIPTCTagID ID, const QStringList &Values) {
  Remove(ID);
  // Where Add would put the first one; the rest follow it in order.
  const TagList &List = Tags();
  int Index = int(List.size());
  if (ID != 0) {
    Index = int(List.size()) - 1;
    while (Index >= 0 && List[size_t(Index)]->ID() >= ID) --Index;
    ++Index;
  }
  for (const QString &Value : Values) {
    if (Value.isEmpty()) continue;
    InsertAt(Index++, ID)->SetAsString(Value);
  }
}

void TIPTCSection::UpdateSortedHint() {
  FSorted = std::is_sorted(FTags.begin(), FTags.end(), [](const auto &A, const auto &B) { return A->ID() < B->ID(); });
}

// ---------------------------------------------------------------------------
// TIPTCData

TIPTCData::TIPTCData() {
  for (int I = 0; I < 9; ++I) FSections[I].reset(new TIPTCSection(this, TIPTCSectionID(I + 1)));
}

TIPTCData::~TIPTCData() = default;

TIPTCSection &TIPTCData::Section(TIPTCSectionID ID) const {
  if (ID < 1 || ID > 9) throw std::out_of_range("IPTC record number out of range");
  return *FSections[ID - 1];
}

TIPTCData::Iterator TIPTCData::begin() const { return Iterator(this, 1); }

void TIPTCData::ParseLazyData() const {
  if (!FDataToLazyLoad) return;
  const QByteArray Bytes = FLazyBytes;
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  const_cast<TIPTCData *>(this)->LoadFromBytes(Bytes);
}

void TIPTCData::LoadFromBytes(const QByteArray &Bytes) {
  TReadBuffer Buffer(Bytes);
  LoadFromStream(Buffer);
}

void TIPTCData::SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &Value) {
  if (Value == FDataToLazyLoad) return;
  Clear();
  if (!Value) return;
  FLazyBytes = Value->Data().data();
  FDataToLazyLoad = Value;
}

void TIPTCData::Clear() {
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  for (auto &Section : FSections) Section->Clear();
}

bool TIPTCData::Empty() const {
  if (FDataToLazyLoad) return false;
  for (const auto &Section : FSections)
    if (!Section->FTags.empty()) return false;
  return true;
}

bool TIPTCData::Modified() const {
  if (FDataToLazyLoad) return false;
  for (const auto &Section : FSections)
    if (Section->Modified()) return true;
  return false;
}

bool TIPTCData::UTF8Encoded() const {
  ParseLazyData();
  return FUTF8Encoded;
}

void TIPTCData::SetUTF8Encoded(bool Value) {
  ParseLazyData();
  FUTF8Encoded = Value;
}

// Datasets that share a number keep the source's order (a plain Add of each
// would reverse keywords and bylines on every copy), and the text encoding
// state goes with the bytes it describes.
void TIPTCData::Assign(const TIPTCData *Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (Source == this) return;
  if (Source->FDataToLazyLoad) {
    Clear();
    FLazyBytes = Source->FLazyBytes;
    FDataToLazyLoad = Source->FDataToLazyLoad;
    return;
  }
  FDataToLazyLoad.reset();
  FLazyBytes.clear();
  for (int I = 0; I < 9; ++I) {
    TIPTCSection &Dest = *FSections[I];
    const TIPTCSection &From = *Source->FSections[I];
    Dest.FTags.clear();
    for (const auto &Tag : From.FTags) {
      auto Copy = std::unique_ptr<TIPTCTag>(new TIPTCTag(&Dest, Tag->ID()));
      Copy->FData = Tag->Data();
      Dest.FTags.push_back(std::move(Copy));
    }
    std::stable_sort(Dest.FTags.begin(), Dest.FTags.end(),
                     [](const auto &A, const auto &B) { return A->ID() < B->ID(); });
    Dest.FSorted = true;
    Dest.FModified = true;
  }
  FUTF8Encoded = Source->FUTF8Encoded;
}

void TIPTCData::LoadFromStream(QIODevice &Stream) {
  Clear();
  FUTF8Encoded = FAlwaysAssumeUTF8Encoding;
  AddFromStream(Stream);
  for (auto &Section : FSections) {
    Section->FModified = false;
    Section->UpdateSortedHint();
  }
}

void TIPTCData::AddFromStream(QIODevice &Stream) {
  ParseLazyData();
  for (;;) {
    uint8_t Header[5];
    if (!TryReadBuffer(Stream, Header, 5)) break;
    const uint8_t Record = Header[1];
    const TIPTCTagID ID = Header[2];
    quint32 Size = 0;
    if (Header[0] != IPTCTagMarker || Record < 1 || Record > 9 ||
        !TryReadDataSize(Stream, quint16((Header[3] << 8) | Header[4]), Size)) {
      Stream.seek(Stream.pos() - 5);
      break;
    }
    // Checked before the buffer is sized: a hostile size never allocates
    // more than the stream holds.
    if (qint64(Size) > Stream.size() - Stream.pos()) throw EReadError();
    QByteArray Data(qsizetype(Size), Qt::Uninitialized);
    ReadBuffer(Stream, Data.data(), Data.size());
    TIPTCSection &Dest = *FSections[Record - 1];
    TIPTCTag *Tag = Dest.InsertAt(int(Dest.FTags.size()), ID);
    Tag->FData = Data;
    if (Record == 1 && ID == CodedCharacterSetID && Data == UTF8Mark) FUTF8Encoded = true;
  }
}

void TIPTCData::SaveToStream(QIODevice &Stream) {
  if (FDataToLazyLoad) {
    WriteRawBytes(Stream, FLazyBytes);
    return;
  }
  TIPTCSection &Envelope = EnvelopeSection();
  if (FUTF8Encoded) {
    Envelope.AddOrUpdate(CodedCharacterSetID, int(UTF8Mark.size()), UTF8Mark.constData());
  } else {
    TIPTCTag *Tag;
    if (Envelope.Find(CodedCharacterSetID, Tag) && Tag->Data() == UTF8Mark) Envelope.Delete(Tag->Index());
  }
  for (const auto &Section : FSections)
    for (const auto &Tag : Section->FTags) {
      const uint8_t Head[3] = {IPTCTagMarker, Section->ID(), Tag->ID()};
      WriteBuffer(Stream, Head, 3);
      if (Tag->DataSize() <= 0x7FFF) {
        WriteWord(Stream, uint16_t(Tag->DataSize()), BigEndian);
      } else {
        WriteWord(Stream, 0xFFFC, BigEndian);
        WriteLongWord(Stream, uint32_t(Tag->DataSize()), BigEndian);
      }
      WriteRawBytes(Stream, Tag->Data());
    }
}

QByteArray TIPTCData::SaveToBytes() {
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  SaveToStream(Buffer);
  return Buffer.data();
}

bool TIPTCData::LoadFromGraphic(QIODevice &Stream) {
  if (HasJPEGHeader(Stream)) {
    auto Parser = JPEGHeader(Stream, TJPEGMarkers{jmApp13});
    while (Parser->MoveNext()) {
      auto Blocks = Parser->Current()->GetEnumerator();
      while (Blocks->MoveNext()) {
        auto Block = Blocks->Current();
        if (Block->IsIPTCBlock(true)) {
          Block->Data().seek(0);
          LoadFromStream(Block->Data());
          return true;
        }
      }
    }
    Clear();
    return true;
  }
  if (HasPSDHeader(Stream)) {
    TPSDInfo Info;
    TAdobeResBlockParser Blocks(&Stream, Info);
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
  if (TryReadTiffHeader(Stream, Endianness)) {
    QByteArray Bytes;
    if (TryReadFirstDirectoryTag(Stream, ttIPTC, Bytes))
      LoadFromBytes(Bytes);
    else
      Clear();
    return true;
  }
  Clear();
  return false;
}

bool TIPTCData::LoadFromGraphic(const QString &FileName) {
  TReadBuffer Buffer(ReadWholeFile(FileName));
  return LoadFromGraphic(Buffer);
}

void TIPTCData::LoadFromJPEG(QIODevice &Stream) {
  if (!HasJPEGHeader(Stream)) throw EInvalidJPEGHeader();
  LoadFromGraphic(Stream);
}

void TIPTCData::LoadFromJPEG(const QString &FileName) {
  TReadBuffer Buffer(ReadWholeFile(FileName));
  LoadFromJPEG(Buffer);
}

QByteArray AdobeApp13WithIPTC(IJPEGSegment &Segment, const QByteArray &IIM) {
  std::vector<std::shared_ptr<IAdobeResBlock>> Old;
  auto Blocks = Segment.GetEnumerator();
  while (Blocks && Blocks->MoveNext()) Old.push_back(Blocks->Current());
  const auto FirstIPTC = std::find_if(Old.begin(), Old.end(), [](const auto &B) { return B->IsIPTCBlock(true); });
  const bool HadIPTC = FirstIPTC != Old.end();
  if (!HadIPTC && IIM.isEmpty()) return Segment.Data().data();
  const auto Digest = [](const QByteArray &Bytes) { return QCryptographicHash::hash(Bytes, QCryptographicHash::Md5); };
  const QByteArray OldDigest = HadIPTC ? Digest((*FirstIPTC)->Data().data()) : QByteArray();

  std::vector<std::shared_ptr<IAdobeResBlock>> New;
  if (!IIM.isEmpty()) New.push_back(CreateAdobeBlock(AdobeIPTCTypeID, IIM));
  for (const auto &Block : Old) {
    if (Block->IsIPTCBlock(true)) continue;
    if (Block->TypeID() == AdobeIPTCDigestTypeID) {
      if (IIM.isEmpty()) continue;  // a digest of nothing
      if (!HadIPTC || Block->Data().data() == OldDigest) {
        New.push_back(
            std::make_shared<TAdobeBlock>(Block->Signature(), AdobeIPTCDigestTypeID, Block->Name(), Digest(IIM)));
        continue;
      }
    }
    New.push_back(Block);
  }
  return CreateAdobeApp13Segment(New)->Data().data();
}

void TIPTCData::SaveToJPEG(QIODevice &InStream, QIODevice &Dest) {
  // Every segment is made before anything is written: one that cannot be
  // (too large) raises before anything reaches Dest.
  const QByteArray IIM = Empty() ? QByteArray() : SaveToBytes();
  const qint64 Start = InStream.pos();
  std::vector<TJPEGSegmentEdit> Edits;
  std::vector<std::shared_ptr<IFoundJPEGSegment>> Segments;
  {
    auto Parser = JPEGHeader(InStream, TJPEGMarkers{jmApp13});
    while (Parser->MoveNext()) Segments.push_back(Parser->Current());
  }
  bool IPTCWritten = false;
  for (const auto &Segment : Segments) {
    if (!Segment->IsAdobeApp13()) continue;
    // The first Photoshop segment takes the IPTC data; later ones lose theirs.
    const QByteArray Data = AdobeApp13WithIPTC(*Segment, IPTCWritten ? QByteArray() : IIM);
    IPTCWritten = true;
    if (Data != Segment->Data().data())
      Edits.push_back(TJPEGSegmentEdit::ReplaceInPlace(*Segment, JPEGSegmentBytes(jmApp13, Data)));
  }
  if (!IPTCWritten && !IIM.isEmpty()) {
    // The new segment goes after the JFIF, EXIF and XMP segments.
    InStream.seek(Start);
    auto Parser = JPEGHeader(InStream, TJPEGMarkers::All() - TJPEGMarkers{jmApp0, jmApp1});
    const qint64 InsertPos = Parser->MoveNext() ? Parser->Current()->Offset() : InStream.size();
    Edits.push_back(TJPEGSegmentEdit::Insert(
        InsertPos, JPEGSegmentBytes(*CreateAdobeApp13Segment({CreateAdobeBlock(AdobeIPTCTypeID, IIM)}))));
  }
  QBuffer OutStream;
  OutStream.open(QIODevice::WriteOnly);
  InStream.seek(Start);
  RewriteJPEGSegments(InStream, OutStream, std::move(Edits));
  WriteRawBytes(Dest, OutStream.data());
}

void TIPTCData::SaveToJPEG(const QString &FileName) {
  TReadBuffer In(ReadWholeFile(FileName));
  if (!HasJPEGHeader(In)) throw EInvalidJPEGHeader();
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToJPEG(In, Out);
  WriteWholeFile(FileName, Out.data());
}

void TIPTCData::SaveToGraphic(QIODevice &InStream, QIODevice &OutStream) {
  const qint64 Start = InStream.pos();
  if (HasJPEGHeader(InStream)) {
    SaveToJPEG(InStream, OutStream);
    return;
  }
  if (HasPSDHeader(InStream)) {
    TPSDInfo Info;
    std::vector<std::shared_ptr<IAdobeResBlock>> Blocks;
    {
      TAdobeResBlockParser Parser(&InStream, Info);
      if (!Empty()) Blocks.push_back(CreateAdobeBlock(AdobeIPTCTypeID, SaveToBytes()));
      while (Parser.MoveNext())
        if (!Parser.Current()->IsIPTCBlock(true)) Blocks.push_back(Parser.Current());
    }
    QBuffer Section;
    Section.open(QIODevice::WriteOnly);
    for (const auto &Block : Blocks) Block->SaveToStream(Section);
    // Header and palette, the new resource section, then the layers onwards.
    CopyRange(InStream, OutStream, Start, Start + Info.ResourceSectionOffset());
    WriteLongWord(OutStream, uint32_t(Section.size()), BigEndian);
    WriteRawBytes(OutStream, Section.data());
    CopyRange(InStream, OutStream, Start + Info.LayersSectionOffset(), InStream.size());
    return;
  }
  TEndianness Endianness;
  if (TryReadTiffHeader(InStream, Endianness)) {
    WriteTiffWithIPTC(InStream, Start, Endianness, Empty() ? QByteArray() : SaveToBytes(), OutStream);
    return;
  }
  throw EUnsupportedGraphicFormat();
}

void TIPTCData::SaveToGraphic(const QString &FileName) {
  TReadBuffer In(ReadWholeFile(FileName));
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToGraphic(In, Out);
  WriteWholeFile(FileName, Out.data());
}

// ---------------------------------------------------------------------------
// Typed dates: IIM dates are "CCYYMMDD", times "HHMMSS" with an optional
// "+HHMM" / "-HHMM" offset.

QDate TIPTCData::GetDateValue(TIPTCSectionID Rec, TIPTCTagID DS) const {
  return QDate::fromString(Section(Rec).GetStringValue(DS).left(8), QStringLiteral("yyyyMMdd"));
}

void TIPTCData::SetDateValue(TIPTCSectionID Rec, TIPTCTagID DS, const QDate &Value) {
  Section(Rec).SetStringValue(DS, Value.isValid() ? Value.toString(QStringLiteral("yyyyMMdd")) : QString());
}

QDateTime TIPTCData::GetDateTimeValue(TIPTCSectionID Rec, TIPTCTagID DateDS, TIPTCTagID TimeDS) const {
  const QDate Date = GetDateValue(Rec, DateDS);
  if (!Date.isValid()) return QDateTime();
  const QTime Time = QTime::fromString(Section(Rec).GetStringValue(TimeDS).left(6), QStringLiteral("HHmmss"));
  return QDateTime(Date, Time.isValid() ? Time : QTime(0, 0));
}

void TIPTCData::SetDateTimeValue(TIPTCSectionID Rec, TIPTCTagID DateDS, TIPTCTagID TimeDS, const QDateTime &Value) {
  SetDateValue(Rec, DateDS, Value.isValid() ? Value.date() : QDate());
  Section(Rec).SetStringValue(TimeDS, Value.isValid() ? Value.time().toString(QStringLiteral("HHmmss")) : QString());
}
