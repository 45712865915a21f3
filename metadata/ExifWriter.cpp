// ExifWriter: the writing side of TExifData.
//
// Three layers: SaveToStream lays the six sections out as one TIFF block (the
// byte format the TIFF parser reads), WriteToJPEGStream puts that block and the
// XMP packet into a JPEG stream as its APP1 segments, and the typed setters keep
// the EXIF tags and their XMP counterparts in step. The layout is computed in
// memory first; the block is then written in one pass.
#include "metadata/Exif.h"
#include "metadata/ExifJPEGImageEx.h"

#include <QBuffer>
#include <QDate>
#include <QFileDevice>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// An APP1 segment's length field holds at most 65535: 2 bytes for the field
// itself and 6 for "Exif" 00 00 leave this much for the TIFF block.
constexpr qint64 MaxSegmentData = 65533;
constexpr qint64 MaxTiffBlockInSegment = MaxSegmentData - 6;
// Thumbnails above this size are shrunk before they are written.
constexpr qint64 MaxThumbnailSize = 61440;
// A TIFF block that fits a JPEG segment never reaches beyond this offset, so a
// maker note said to lie further out is not kept at its place.
constexpr qint64 MaxKeptMakerNoteEnd = 0xFFFF;

// Where a written section lies, counted from the TIFF base.
struct TSectionLayout {
  bool Written = false;
  qint64 Offset = 0;
  qint64 DirSize = 0;
  qint64 DataSize = 0;
  qint64 End() const { return Offset + DirSize + DataSize; }
};

// TIFF wants every value and directory on a word boundary: a value of odd
// size is followed by one fill byte.
qint64 Even(qint64 size) { return size + (size & 1); }

// The private sub-directory a pointer tag carries, when it can go into a
// block of this byte order (its values are bytes of the order they came in).
const TExifTag::TSubDirectory* CarriedSubDirectory(const TExifTag& tag, TEndianness endianness) {
  const auto& sub = tag.SubDirectory();
  return sub && sub->Endianness == endianness && tag.DataSize() == 4 ? sub.get() : nullptr;
}

// Directory and value-area sizes of a section that has tags; one without is
// not written. A maker note kept at its own place takes no room here; a
// private sub-directory goes in the value area of its pointer's section.
TSectionLayout SizeSection(const TExifSection& section, const TExifTag* keptMakerNote = nullptr) {
  TSectionLayout layout;
  if (section.Count() == 0) return layout;
  layout.Written = true;
  layout.DirSize = 2 + 12 * qint64(section.Count()) + 4;
  const TEndianness endianness = section.Owner() ? section.Owner()->Endianness() : SmallEndian;
  for (const auto& tag : section)
    if (const TExifTag::TSubDirectory* sub = CarriedSubDirectory(*tag, endianness))
      layout.DataSize += Even(sub->Bytes.size());
    else if (tag->DataSize() > 4 && tag.get() != keptMakerNote)
      layout.DataSize += Even(tag->DataSize());
  return layout;
}

// Sets a one-element LONG pointer (or offset) tag, adding it when absent.
void SetLongWordTag(TExifSection& section, TTiffTagID id, quint32 value) {
  TExifTag* tag = section.Find(id);
  if (tag && tag->DataType() == dtLongWord && tag->ElementCount() == 1 && std::memcmp(tag->RawData(), &value, 4) == 0)
    return;
  section.AddOrUpdate(id, dtLongWord, 1, &value);
}

void SetWordTag(TExifSection& section, TTiffTagID id, quint16 value) {
  TExifTag* tag = section.Find(id);
  if (tag && tag->DataType() == dtWord && tag->ElementCount() == 1 && std::memcmp(tag->RawData(), &value, 2) == 0)
    return;
  section.AddOrUpdate(id, dtWord, 1, &value);
}

// Writes numbers into a block held in memory, in the block's byte order.
class TBlockWriter {
 public:
  TBlockWriter(QByteArray& block, TEndianness endianness) : FBlock(block), FBig(endianness == BigEndian) {}

  void Word(qint64 pos, quint16 v) {
    uchar* p = At(pos, 2);
    if (FBig) {
      p[0] = uchar(v >> 8);
      p[1] = uchar(v);
    } else {
      p[0] = uchar(v);
      p[1] = uchar(v >> 8);
    }
  }
  void LongWord(qint64 pos, quint32 v) {
    uchar* p = At(pos, 4);
    for (int i = 0; i < 4; ++i) p[i] = uchar(v >> (FBig ? 24 - 8 * i : 8 * i));
  }
  quint32 LongWordAt(qint64 pos) {
    const uchar* p = At(pos, 4);
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= quint32(p[i]) << (FBig ? 24 - 8 * i : 8 * i);
    return v;
  }
  void Bytes(qint64 pos, const void* data, qint64 size) {
    if (size > 0) std::memcpy(At(pos, size), data, size_t(size));
  }
  // A tag's value (machine byte order in memory) in the block's byte order:
  // 2-byte elements as 16-bit numbers, doubles as 8 bytes, every other wide
  // type as a run of 32-bit numbers (a rational's halves swapped separately).
  void Value(qint64 pos, const TExifTag& tag) {
    const qint64 size = tag.DataSize();
    if (size <= 0) return;
    const uchar* src = tag.RawData();
    uchar* dst = At(pos, size);
    std::memcpy(dst, src, size_t(size));
    if (FBig == (MachineEndianness() == BigEndian)) return;  // same order: done
    int unit = 4;
    switch (TiffElementSize(tag.DataType())) {
      case 1:
        return;
      case 2:
        unit = 2;
        break;
      default:
        unit = tag.DataType() == dtDouble ? 8 : 4;
        break;
    }
    for (qint64 i = 0; i + unit <= size; i += unit) std::reverse(dst + i, dst + i + unit);
  }

 private:
  uchar* At(qint64 pos, qint64 size) {
    if (pos + size > FBlock.size()) FBlock.resize(pos + size, '\0');
    return reinterpret_cast<uchar*>(FBlock.data()) + pos;
  }
  QByteArray& FBlock;
  bool FBig;
};

// Cuts a device at its position (only memory and file devices can be cut).
void TruncateAt(QIODevice& stream, qint64 pos) {
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
    if (buffer->buffer().size() > pos) buffer->buffer().resize(pos);
  } else if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
    if (file->size() > pos) file->resize(pos);
  }
}

// The XMP packet as a data source for the APP1 replacement.
class TXMPSource : public IStreamPersistEx {
 public:
  explicit TXMPSource(const TXMPPacket& packet) : FPacket(packet) {}
  void LoadFromStream(QIODevice&) override {}
  void SaveToStream(QIODevice& stream) override { FPacket.SaveToStream(stream); }
  bool Empty() override { return FPacket.Empty(); }

 private:
  const TXMPPacket& FPacket;
};

// The EXIF data object as a data source; keeps its block within one segment
// by leaving the thumbnail out when it must.
class TExifSource : public IStreamPersistEx {
 public:
  explicit TExifSource(TExifData& data) : FData(data) {}
  void LoadFromStream(QIODevice&) override {}
  void SaveToStream(QIODevice& stream) override { WriteRawBytes(stream, FData.SegmentBlock()); }
  bool Empty() override { return FData.Empty(); }

 private:
  TExifData& FData;
};

// Writes a source as one APP1 segment: unchanged when it is a segment itself,
// else Header followed by what it saves.
void WriteApp1(QIODevice& out, IStreamPersistEx& source, const QByteArray& header, const char* what) {
  if (auto* segment = dynamic_cast<IJPEGSegment*>(&source)) {
    WriteJPEGSegment(out, *segment);
    return;
  }
  QBuffer payload;
  payload.open(QIODevice::ReadWrite);
  WriteRawBytes(payload, header);
  source.SaveToStream(payload);
  if (payload.size() > MaxSegmentData)
    throw EMetadataTooLarge(QStringLiteral("%1 of %2 bytes does not fit a JPEG segment (at most %3)")
                                .arg(QLatin1String(what))
                                .arg(payload.size() - header.size())
                                .arg(MaxSegmentData - header.size()));
  WriteJPEGSegment(out, jmApp1, payload.buffer());
}

}  // namespace

// ---------------------------------------------------------------------------
// The TIFF block

void TExifData::RemovePaddingTags() {
  for (TExifSection* section : AllSections()) section->RemovePaddingTag();
}

void TExifData::RemoveMakerNote() { Sections(esDetails).Remove(ttMakerNote); }

void TExifData::StandardizeThumbnail() {
  if (!HasThumbnail()) return;
  TExifThumbnail& thumb = Thumbnail();
  const int w = thumb.Width(), h = thumb.Height();
  if (w <= 160 && h <= 120) return;
  const QSize fitted = FitThumbnailSize(w, h, 160, 120);
  if (fitted.isEmpty()) return;
  const QImage picture = thumb.ToImage();
  thumb.Assign(picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  ThumbnailChanged();
}

void TExifData::CreateThumbnail(const TJPEGImage& source, int width, int height) {
  if (source.Empty()) {
    SetThumbnail(nullptr);
    return;
  }
  const QSize fitted = FitThumbnailSize(source.Width(), source.Height(), width, height);
  if (fitted.isEmpty()) {
    SetThumbnail(nullptr);
    return;
  }
  const QImage picture = source.ToImage();
  QImage small = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  TExifThumbnail thumb;
  if (HasThumbnail()) thumb.CompressionQuality = Thumbnail().CompressionQuality;
  thumb.Assign(small);
  SetThumbnail(&thumb);
}

// The thumbnail's JPEG bytes as written: cut at the end of the first EOI, and
// shrunk (and compressed at quality 90 at most) when above the size limit.
// Thumbnails larger than this are never decoded to be shrunk: a real one is a
// few hundred pixels wide, and a header claiming more is damaged or hostile.
constexpr qint64 MaxShrinkablePixels = 4096LL * 4096LL;

// The thumbnail's bytes as they go into IFD1, shrunk when they are over the
// limit. Empty when an oversized thumbnail cannot be shrunk (its picture is
// damaged or absurdly large): the file is then written without it rather than
// not at all.
static QByteArray ThumbnailBytes(TExifData& data) {
  TExifThumbnail& thumb = data.Thumbnail();
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  buffer.write(thumb.Data());
  buffer.seek(0);
  // A thumbnail cut short (as the camera's block ended) goes whole.
  qint64 size = buffer.size();
  try {
    size = GetJPEGDataSize(buffer, false);
  } catch (const std::exception&) {
  }
  QByteArray bytes = buffer.buffer().left(size);
  if (bytes.size() <= MaxThumbnailSize) return bytes;

  if (qint64(thumb.Width()) * thumb.Height() > MaxShrinkablePixels) return QByteArray();
  try {
    data.StandardizeThumbnail();
    if (thumb.CompressionQuality > 90) thumb.CompressionQuality = 90;
    // A thumbnail held as bytes would save the same bytes again: compress it afresh.
    thumb.Assign(thumb.ToImage());
    bytes = thumb.Data();
  } catch (const EJPEGError&) {
    return QByteArray();
  }
  if (bytes.size() > MaxThumbnailSize) throw EMirnExifException("Assertion failure");
  return bytes;
}

namespace {

// The strips held are the ones IFD1's tags describe: as many strips as
// offsets, and their byte counts adding up to the bytes held.
bool StripsMatchTheirTags(const TExifData& data) {
  if (data.ThumbnailStrips().isEmpty()) return false;
  const TExifSection& thumbnail = data.Sections(esThumbnail);
  const TExifTag* offsets = thumbnail.Find(ttStripOffsets);
  const TExifTag* counts = thumbnail.Find(ttStripByteCounts);
  if (!offsets || !counts || counts->ElementCount() < 1 || offsets->ElementCount() != counts->ElementCount())
    return false;
  qint64 total = 0;
  for (int i = 0; i < counts->ElementCount(); ++i) total += counts->ReadLongWord(i, 0);
  return total == data.ThumbnailStrips().size();
}

// Where each part of the TIFF block goes, counted from the TIFF base.
struct TBlockLayout {
  TSectionLayout General, Details, Interop, GPS, Thumb;
  QByteArray ThumbBytes;  // JPEG bytes, or the strips of an uncompressed thumbnail
  bool Strips = false;
  // The maker note kept at the offset it was loaded from, or null.
  TExifTag* MakerNote = nullptr;
  qint64 MakerNoteOffset = 0;
  qint64 MakerNoteSize = 0;
  qint64 End = 0;  // of the last section
};

// Plans the block: brings the pointer and thumbnail tags up to date and gives
// every section its place.
TBlockLayout PlanBlock(TExifData& data, bool withThumbnail, bool withReach) {
  TBlockLayout layout;
  TExifSection& general = data.Sections(esGeneral);
  TExifSection& details = data.Sections(esDetails);
  TExifSection& thumbSection = data.Sections(esThumbnail);

  layout.Interop = SizeSection(data.Sections(esInterop));
  layout.GPS = SizeSection(data.Sections(esGPS));

  // A maker note keeps the offset it was loaded from, so that its internal
  // offsets stay valid; one that grew no longer fits there and is written
  // with the other values.
  TExifTag* makerNote = details.Find(ttMakerNote);
  bool keepMakerNote = makerNote && makerNote->OriginalDataOffset() != 0 && makerNote->DataSize() > 4 &&
                       makerNote->DataSize() <= makerNote->OriginalDataSize();
  qint64 makerNoteOffset = keepMakerNote ? makerNote->OriginalDataOffset() : 0;
  // The values its entries reach past its declared bytes stay behind it.
  qint64 makerNoteSize =
      keepMakerNote ? makerNote->OriginalDataSize() + (withReach ? makerNote->TrailingReach().size() : 0) : 0;
  if (keepMakerNote) {
    TExifTag* schema = details.Find(ttOffsetSchema);
    if (schema && schema->DataType() == dtLongInt && schema->ElementCount() == 1) {
      qint32 v;
      std::memcpy(&v, schema->RawData(), 4);
      // Back to where the camera put it, unless that would reach into the header.
      if (makerNoteOffset - v >= 8) {
        makerNoteOffset -= v;
        const qint32 zero = 0;
        schema->UpdateData(dtLongInt, 1, &zero);
        // The note is read from there now too, and a later plan starts there.
        makerNote->SetOriginalDataOffset(makerNoteOffset);
      }
    }
    if (makerNoteOffset + makerNoteSize > MaxKeptMakerNoteEnd) makerNoteSize = makerNote->OriginalDataSize();
    if (makerNoteOffset < 8 || makerNoteOffset + makerNoteSize > MaxKeptMakerNoteEnd) keepMakerNote = false;
  }
  if (keepMakerNote) {
    layout.MakerNote = makerNote;
    layout.MakerNoteOffset = makerNoteOffset;
    layout.MakerNoteSize = makerNoteSize;
  }

  if (layout.Interop.Written)
    SetLongWordTag(details, ttInteropOffset, 0);
  else
    details.Remove(ttInteropOffset);
  layout.Details = SizeSection(details, keepMakerNote ? makerNote : nullptr);

  if (withThumbnail && data.HasThumbnail()) {
    layout.ThumbBytes = ThumbnailBytes(data);
    if (layout.ThumbBytes.isEmpty())
      data.SetThumbnailLeftOut(QStringLiteral("too large, and it cannot be decoded to be made smaller"));
  }
  if (!layout.ThumbBytes.isEmpty()) {
    SetWordTag(thumbSection, ttCompression, 6);
    SetLongWordTag(thumbSection, ttJPEGInterchangeFormatLength, quint32(layout.ThumbBytes.size()));
    SetLongWordTag(thumbSection, ttJPEGInterchangeFormat, 0);
    // Strips of an earlier uncompressed thumbnail would point at nothing.
    thumbSection.Remove({ttStripOffsets, ttStripByteCounts});
  } else if (withThumbnail && StripsMatchTheirTags(data)) {
    // An uncompressed thumbnail goes as it came: its strips side by side at
    // the end of IFD1, StripOffsets pointing at each.
    layout.ThumbBytes = data.ThumbnailStrips();
    layout.Strips = true;
    const int count = thumbSection.Find(ttStripOffsets)->ElementCount();
    thumbSection.AddOrUpdate(ttStripOffsets, dtLongWord, count, QByteArray(4 * count, '\0').constData());
  }
  if (!layout.ThumbBytes.isEmpty()) {
    layout.Thumb = SizeSection(thumbSection);
    layout.Thumb.DataSize += layout.ThumbBytes.size();
  }

  if (layout.Details.Written)
    SetLongWordTag(general, ttExifOffset, 0);
  else
    general.Remove(ttExifOffset);
  if (layout.GPS.Written)
    SetLongWordTag(general, ttGPSOffset, 0);
  else
    general.Remove(ttGPSOffset);
  layout.General = SizeSection(general);
  layout.General.Written = true;  // IFD0 is always written, even empty
  if (layout.General.DirSize == 0) layout.General.DirSize = 6;

  // Offsets: each section follows the previous one; one that would overlap a
  // kept maker note moves past it.
  TSectionLayout* order[] = {&layout.General, &layout.Details, &layout.Interop, &layout.GPS, &layout.Thumb};
  qint64 next = 8;
  for (TSectionLayout* l : order) {
    if (!l->Written) continue;
    l->Offset = next;
    if (keepMakerNote && l->End() > makerNoteOffset && l->Offset < makerNoteOffset + makerNoteSize)
      l->Offset = Even(makerNoteOffset + makerNoteSize);
    next = l->End();
  }
  layout.End = next;
  if (layout.Details.Written) SetLongWordTag(general, ttExifOffset, quint32(layout.Details.Offset));
  if (layout.Interop.Written) SetLongWordTag(details, ttInteropOffset, quint32(layout.Interop.Offset));
  if (layout.GPS.Written) SetLongWordTag(general, ttGPSOffset, quint32(layout.GPS.Offset));
  const quint32 thumbAt = quint32(layout.Thumb.End() - layout.ThumbBytes.size());
  if (layout.Thumb.Written && !layout.Strips) SetLongWordTag(thumbSection, ttJPEGInterchangeFormat, thumbAt);
  if (layout.Thumb.Written && layout.Strips) {
    const TExifTag* counts = thumbSection.Find(ttStripByteCounts);
    std::vector<quint32> offsets(size_t(counts->ElementCount()));
    quint32 at = thumbAt;
    for (size_t i = 0; i < offsets.size(); ++i) {
      offsets[i] = at;
      at += counts->ReadLongWord(int(i), 0);
    }
    thumbSection.AddOrUpdate(ttStripOffsets, dtLongWord, int(offsets.size()), offsets.data());
  }
  return layout;
}

// Writes the planned block in memory; bytes nobody writes (gaps left by the
// maker-note rule) stay zero.
QByteArray WriteBlock(TExifData& data, const TBlockLayout& layout) {
  QByteArray block;
  block.reserve(std::max(layout.End, layout.MakerNote ? layout.MakerNoteOffset + layout.MakerNoteSize : 0));
  const TEndianness endianness = data.Endianness();
  TBlockWriter w(block, endianness);
  w.Bytes(0, endianness == BigEndian ? "MM" : "II", 2);
  w.Word(2, 42);
  // The first directory's real offset (8 unless a kept maker note sits there).
  w.LongWord(4, quint32(layout.General.Offset));

  auto writeSection = [&](TExifSection& section, const TSectionLayout& l, quint32 nextLink) {
    qint64 pos = l.Offset;
    w.Word(pos, quint16(section.Count()));
    pos += 2;
    qint64 valuePos = l.Offset + l.DirSize;
    for (const auto& tag : section) {
      w.Word(pos, tag->ID());
      w.Word(pos + 2, quint16(tag->DataType()));
      w.LongWord(pos + 4, quint32(tag->ElementCount()));
      if (tag.get() == layout.MakerNote) {
        w.LongWord(pos + 8, quint32(layout.MakerNoteOffset));
      } else if (const TExifTag::TSubDirectory* sub = CarriedSubDirectory(*tag, endianness)) {
        w.LongWord(pos + 8, quint32(valuePos));
        w.Bytes(valuePos, sub->Bytes.constData(), sub->Bytes.size());
        for (int at : sub->Relocations) w.LongWord(valuePos + at, w.LongWordAt(valuePos + at) + quint32(valuePos));
        valuePos += Even(sub->Bytes.size());
      } else if (tag->DataSize() <= 4) {
        w.LongWord(pos + 8, 0);
        w.Value(pos + 8, *tag);
      } else {
        w.LongWord(pos + 8, quint32(valuePos));
        w.Value(valuePos, *tag);
        valuePos += Even(tag->DataSize());
      }
      pos += 12;
    }
    w.LongWord(pos, nextLink);
  };

  writeSection(data.Sections(esGeneral), layout.General, layout.Thumb.Written ? quint32(layout.Thumb.Offset) : 0);
  if (layout.Details.Written) writeSection(data.Sections(esDetails), layout.Details, 0);
  if (layout.Interop.Written) writeSection(data.Sections(esInterop), layout.Interop, 0);
  if (layout.GPS.Written) writeSection(data.Sections(esGPS), layout.GPS, 0);
  if (layout.Thumb.Written) {
    writeSection(data.Sections(esThumbnail), layout.Thumb, 0);
    w.Bytes(layout.Thumb.End() - layout.ThumbBytes.size(), layout.ThumbBytes.constData(), layout.ThumbBytes.size());
  }
  if (layout.MakerNote) {
    const TExifTag& note = *layout.MakerNote;
    w.Bytes(layout.MakerNoteOffset, note.RawData(), note.DataSize());
    const QByteArray& reach = note.TrailingReach();
    if (layout.MakerNoteSize >= note.OriginalDataSize() + reach.size())
      w.Bytes(layout.MakerNoteOffset + note.OriginalDataSize(), reach.constData(), reach.size());
  }
  // The block ends with the last section (or the kept maker note beyond it).
  if (block.size() < layout.End) block.resize(layout.End, '\0');
  return block;
}

}  // namespace

void TExifData::SaveToStream(QIODevice& stream, bool withThumbnail) {
  WriteRawBytes(stream, SaveToBlock(withThumbnail));
}

QByteArray TExifData::SaveToBlock(bool withThumbnail, bool withMakerNoteReach) {
  if (FRemovePaddingTagsOnSave) RemovePaddingTags();
  FThumbnailLeftOut.clear();
  return WriteBlock(*this, PlanBlock(*this, withThumbnail, withMakerNoteReach));
}

namespace {

// A JPEG thumbnail that does not fit the segment beside the other tags is
// compressed again, at lower qualities and then smaller, until the block
// fits; the block with the first that fits, or empty (the thumbnail as it
// was) when none does or the thumbnail cannot be decoded.
QByteArray FitThumbnail(TExifData& data) {
  TExifThumbnail& thumb = data.Thumbnail();
  TExifThumbnail original;
  original.Assign(thumb);
  QImage picture;
  try {
    if (qint64(thumb.Width()) * thumb.Height() <= MaxShrinkablePixels) picture = thumb.ToImage();
  } catch (const EJPEGError&) {
  }
  if (picture.isNull()) return {};
  struct TStep {
    int Quality;
    int Divisor;
  };
  for (const TStep step : {TStep{75, 1}, TStep{50, 1}, TStep{25, 1}, TStep{50, 2}, TStep{25, 2}, TStep{25, 4}}) {
    const QSize size(std::max(1, picture.width() / step.Divisor), std::max(1, picture.height() / step.Divisor));
    thumb.CompressionQuality = step.Quality;
    thumb.Assign(step.Divisor == 1 ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const QByteArray block = data.SaveToBlock(true);
    if (block.size() <= MaxTiffBlockInSegment && data.ThumbnailLeftOut().isEmpty()) return block;
  }
  thumb.Assign(original);
  return {};
}

}  // namespace

QByteArray TExifData::SegmentBlock(const TJPEGImage* picture) {
  QByteArray block = SaveToBlock(true);
  if (block.size() > MaxTiffBlockInSegment && HasThumbnail()) {
    const QByteArray fitted = FitThumbnail(*this);
    if (!fitted.isEmpty()) return fitted;
  }
  if (block.size() > MaxTiffBlockInSegment && picture && !HasThumbnail() && !FThumbnailStrips.isEmpty()) {
    // An uncompressed thumbnail too large to go along is replaced by a JPEG
    // one of the picture, rather than lost.
    Sections(esThumbnail)
        .Remove({ttStripOffsets, ttStripByteCounts, ttRowsPerStrip, ttBitsPerSample, ttSamplesPerPixel,
                 ttPhotometricInterp, ttPlanarConfiguration});
    try {
      CreateThumbnail(*picture);
    } catch (const EJPEGError&) {
      // A picture that cannot be decoded here gives no thumbnail.
    }
    block = SaveToBlock(true);
  }
  const QString leftOut = QStringLiteral("the EXIF data does not fit one JPEG segment with it");
  const bool thumbnail = HasThumbnail() || !FThumbnailStrips.isEmpty();
  if (block.size() > MaxTiffBlockInSegment && thumbnail) {
    block = SaveToBlock(false);
    FThumbnailLeftOut = leftOut;
  }
  // Last, the maker note's values past its declared bytes rather than the
  // whole block: with the thumbnail if that fits then.
  if (block.size() > MaxTiffBlockInSegment && thumbnail) block = SaveToBlock(true, false);
  if (block.size() > MaxTiffBlockInSegment) {
    block = SaveToBlock(false, false);
    if (thumbnail) FThumbnailLeftOut = leftOut;
  }
  if (block.size() > MaxTiffBlockInSegment)
    throw EMetadataTooLarge(QStringLiteral("EXIF data of %1 bytes does not fit a JPEG segment (at most %2)")
                                .arg(block.size())
                                .arg(MaxTiffBlockInSegment));
  return block;
}

// ---------------------------------------------------------------------------
// JPEG segments

namespace {

// The segment work of writing EXIF and XMP into a JPEG: copies inStream (from
// its position) to outStream with the JFIF segment, then the APP1 EXIF and XMP
// segments that the sources save, at the head of the file (a null source keeps
// the old segment of its kind, moved to its place in that order).
void ReplaceApp1Segments(QIODevice& inStream, QIODevice& outStream, IStreamPersistEx* exifSource,
                         IStreamPersistEx* xmpSource) {
  if (!HasJPEGHeader(inStream)) throw EInvalidJPEGHeader();
  const qint64 start = inStream.pos();

  // Every segment is looked at, so that a moved segment takes its fill bytes
  // with it.
  std::vector<TJPEGSegmentEdit> edits;
  QBuffer head;
  head.open(QIODevice::ReadWrite);
  std::shared_ptr<IFoundJPEGSegment> oldExif, oldXMP;
  for (const TJPEGSegmentSpan& span : JPEGSegmentSpans(inStream)) {
    const auto& segment = span.Segment;
    if (segment->MarkerNum() == jmApp0) {
      WriteJPEGSegment(head, *segment);
      edits.push_back(TJPEGSegmentEdit::Remove(span));
    } else if (segment->MarkerNum() != jmApp1) {
      continue;
    } else if (!oldExif && segment->IsExifBlock(true)) {
      oldExif = segment;
      edits.push_back(TJPEGSegmentEdit::Remove(span));
    } else if (!oldXMP && segment->IsXMPBlock(true)) {
      oldXMP = segment;
      edits.push_back(TJPEGSegmentEdit::Remove(span));
    }
  }
  if (!exifSource) exifSource = oldExif.get();
  if (!xmpSource) xmpSource = oldXMP.get();
  if (exifSource && !exifSource->Empty()) WriteApp1(head, *exifSource, ExifSegmentHeader, "EXIF data");
  if (xmpSource && !xmpSource->Empty()) WriteApp1(head, *xmpSource, XMPSegmentHeader, "XMP packet");
  // Right after SOI, ahead of a removal that starts there too.
  edits.insert(edits.begin(), TJPEGSegmentEdit::Insert(start + 2, head.data()));

  inStream.seek(start);
  RewriteJPEGSegments(inStream, outStream, std::move(edits));
  TruncateAt(outStream, outStream.pos());
}

}  // namespace

void ReplaceXMPSegment(QIODevice& inStream, QIODevice& outStream, const TXMPPacket& packet) {
  TXMPSource source(packet);
  ReplaceApp1Segments(inStream, outStream, nullptr, &source);
}

void TExifData::UpdatePixelDimensions(quint32 width, quint32 height) {
  TExifSection& details = Sections(esDetails);
  if (!details.Find(ttExifImageWidth) && !details.Find(ttExifImageHeight)) return;
  // The EXIF tag is written before its XMP counterpart; a packet that does
  // not parse is carried through unchanged and must not stop the save.
  try {
    SetExifImageWidth(TLongWordTagValue(width));
  } catch (const EInvalidXMPPacket&) {
  }
  try {
    SetExifImageHeight(TLongWordTagValue(height));
  } catch (const EInvalidXMPPacket&) {
  }
}

void TExifData::WriteToJPEGStream(QIODevice& inStream, QIODevice& outStream) {
  // Refresh the pixel dimensions from the frame header, when the tags exist.
  TExifSection& details = Sections(esDetails);
  if (details.Find(ttExifImageWidth) || details.Find(ttExifImageHeight)) {
    const qint64 pos = inStream.pos();
    {
      auto parser = JPEGHeader(inStream, TJPEGMarkers{jmSOF0, jmSOF1, jmSOF2, jmSOF3, jmSOF5, jmSOF6, jmSOF7});
      while (parser->MoveNext()) {
        QBuffer& frame = parser->Current()->Data();
        if (frame.size() < 6) continue;
        const auto* d = reinterpret_cast<const uchar*>(frame.buffer().constData());
        UpdatePixelDimensions(quint32((d[3] << 8) | d[4]), quint32((d[1] << 8) | d[2]));
        break;
      }
    }
    inStream.seek(pos);
  }
  TExifSource exif(*this);
  TXMPSource xmp(XMPPacket());
  ReplaceApp1Segments(inStream, outStream, &exif, &xmp);
}

// ---------------------------------------------------------------------------
// Typed setters: the EXIF tag first, then its XMP counterpart through the
// packet's write policy (an empty text removes the XMP property).

namespace {

bool HasCharAbove128(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 128; });
}

// The EXIF date text of a date-time (19 spaces for exactly 0).
QString ExifDateText(double value, int* milliseconds) {
  if (milliseconds) *milliseconds = 0;
  if (value == 0) return QString(19, QLatin1Char(' '));
  const double days = std::trunc(value);
  qint64 ms = qint64(std::llround(std::fabs(value - days) * 86400000.0));
  qint64 dayCount = qint64(days);
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    dayCount += value < 0 ? -1 : 1;
  }
  const QDate date = QDate(1899, 12, 30).addDays(dayCount);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
  if (milliseconds) *milliseconds = time.msec();
  return QString::asprintf("%.4d:%.2d:%.2d %.2d:%.2d:%.2d", date.year(), date.month(), date.day(), time.hour(),
                           time.minute(), time.second());
}

}  // namespace

void TCustomExifData::SetImageDescription(const QString& value) {
  TExifSection& general = Sections(esGeneral);
  general.SetStringValue(ttImageDescription, value);
  // dc:description mirrors the Windows subject too; an emptied description
  // must not wipe it while that tag is there.
  if (value.isEmpty() && XMPWritePolicy() != xwRemove && general.TagExists(ttWindowsSubject, TTiffDataTypes::All(), 1))
    return;
  XMPPacket().UpdateProperty(xsDublinCore, QStringLiteral("description"), value, xpAltArray);
}

void TCustomExifData::SetCameraMake(const QString& value) {
  Sections(esGeneral).SetStringValue(ttMake, value);
  XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Make"), value, xpSimple);
}

void TCustomExifData::SetCameraModel(const QString& value) {
  Sections(esGeneral).SetStringValue(ttModel, value);
  XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Model"), value, xpSimple);
}

void TCustomExifData::SetSoftware(const QString& value) {
  Sections(esGeneral).SetStringValue(ttSoftware, value);
  XMPPacket().UpdateProperty(xsXMPBasic, QStringLiteral("creatortool"), value, xpSimple);
  XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Software"), value, xpSimple);
}

void TCustomExifData::SetCopyright(const QString& value) {
  Sections(esGeneral).SetStringValue(ttCopyright, value);
  XMPPacket().UpdateProperty(xsDublinCore, QStringLiteral("rights"), value, xpAltArray);
}

void TCustomExifData::SetTitle(const QString& value) {
  Sections(esGeneral).SetWindowsStringValue(ttWindowsTitle, value);
  XMPPacket().UpdateProperty(xsDublinCore, QStringLiteral("title"), value, xpAltArray);
}

void TCustomExifData::SetKeywords(const QString& value) {
  Sections(esGeneral).SetWindowsStringValue(ttWindowsKeywords, value);
  XMPPacket().UpdateBagProperty(xsDublinCore, QStringLiteral("subject"), value);
  XMPPacket().UpdateBagProperty(xsMicrosoftPhoto, QStringLiteral("LastKeywordXMP"), value);
}

void TCustomExifData::SetSubject(const QString& value) {
  Sections(esGeneral).SetWindowsStringValue(ttWindowsSubject, value);
  XMPPacket().UpdateProperty(xsDublinCore, QStringLiteral("description"), value, xpAltArray);
}

void TCustomExifData::SetAuthor(const QString& value) {
  XMPPacket().UpdateSeqProperty(xsDublinCore, QStringLiteral("creator"), value);
  XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Artist"), value, xpSimple);
  TExifSection& general = Sections(esGeneral);
  if (value.isEmpty()) {
    general.Remove(ttArtist);
    general.Remove(ttWindowsAuthor);
  } else if (HasCharAbove128(value)) {
    general.Remove(ttArtist);
    general.SetWindowsStringValue(ttWindowsAuthor, value);
  } else if (TExifTag* artist = general.Find(ttArtist)) {
    const QByteArray bytes = StringToAnsiBytes(value);
    artist->UpdateData(dtAscii, int(bytes.size()), bytes.constData());
    if (general.Find(ttWindowsAuthor)) general.SetWindowsStringValue(ttWindowsAuthor, value);
  } else {
    general.SetWindowsStringValue(ttWindowsAuthor, value);
  }
}

void TCustomExifData::SetComments(const QString& value) {
  XMPPacket().UpdateProperty(xsExif, QStringLiteral("UserComment"), value, xpAltArray);
  TExifSection& general = Sections(esGeneral);
  TExifSection& details = Sections(esDetails);
  if (value.isEmpty()) {
    general.Remove(ttWindowsComments);
    details.Remove(ttUserComment);
    return;
  }
  general.SetWindowsStringValue(ttWindowsComments, value);
  if (TExifTag* comment = details.Find(ttUserComment)) {
    QByteArray bytes("UNICODE\0", 8);
    bytes.append(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
    if (!details.IsExtendable() && comment->OriginalDataSize() < bytes.size())
      comment->UpdateData(dtUndefined, 0, nullptr);
    else
      comment->UpdateData(dtUndefined, int(bytes.size()), bytes.constData());
  }
}

void TCustomExifData::SetCameraOwnerName(const QString& value) {
  Sections(esDetails).SetStringValue(ttCameraOwnerName, value);
}

void TCustomExifData::SetImageUniqueID(const QString& value) {
  Sections(esDetails).SetStringValue(ttImageUniqueID, value);
  XMPPacket().UpdateProperty(xsExif, QStringLiteral("ImageUniqueID"), value, xpSimple);
}

namespace {

void SetDateTimeTags(TCustomExifData& data, TExifSectionKind kind, TTiffTagID mainID, TTiffTagID subSecID,
                     TXMPNamespace xmpKind, const QString& xmpName, TDateTimeTagValue value) {
  TExifSection& section = data.Sections(kind);
  TExifSection& details = data.Sections(esDetails);
  if (value.MissingOrInvalid()) {
    section.Remove(mainID);
    details.Remove(subSecID);
    data.XMPPacket().UpdateDateTimeProperty(xmpKind, xmpName, false, std::optional<double>());
    return;
  }
  int ms = 0;
  section.SetStringValue(mainID, ExifDateText(value.Value(), &ms));
  // Always three digits, so that the text reads back as the same fraction
  // of a second (a bare "5" would mean 500 ms).
  if (details.Find(subSecID) || data.AlwaysWritePreciseTimes())
    details.SetStringValue(subSecID, QString::asprintf("%.3d", ms));
  data.XMPPacket().UpdateDateTimeProperty(xmpKind, xmpName, false, std::optional<double>(value.Value()));
}

}  // namespace

void TCustomExifData::SetDateTime(TDateTimeTagValue value) {
  SetDateTimeTags(*this, esGeneral, ttDateTime, ttSubsecTime, xsTIFF, QStringLiteral("DateTime"), value);
}

void TCustomExifData::SetDateTimeOriginal(TDateTimeTagValue value) {
  SetDateTimeTags(*this, esDetails, ttDateTimeOriginal, ttSubsecTimeOriginal, xsExif,
                  QStringLiteral("DateTimeOriginal"), value);
}

void TCustomExifData::SetDateTimeDigitized(TDateTimeTagValue value) {
  SetDateTimeTags(*this, esDetails, ttDateTimeDigitized, ttSubsecTimeDigitized, xsExif,
                  QStringLiteral("DateTimeDigitized"), value);
}

namespace {

void SetFractionTag(TCustomExifData& data, TExifSectionKind kind, TTiffTagID id, const QString& xmpName,
                    TTiffLongWordFraction value) {
  if (value.MissingOrInvalid())
    data.Sections(kind).Remove(id);
  else
    data.Sections(kind).SetFractionValue(id, 0, value);
  data.XMPPacket().UpdateProperty(xsExif, xmpName, value.AsString(), xpSimple);
}

// ExifImageWidth/Height: a SHORT is kept while the value fits it, else LONG.
void SetPixelDimension(TCustomExifData& data, TTiffTagID id, const QString& xmpName, TLongWordTagValue value) {
  TExifSection& details = data.Sections(esDetails);
  if (value.MissingOrInvalid()) {
    details.Remove(id);
    data.XMPPacket().UpdateProperty(xsExif, xmpName, QString(), xpSimple);
    return;
  }
  const quint32 v = value.Value();
  TExifTag* tag = details.Find(id);
  if (tag && v <= 0xFFFF && tag->DataType() == dtWord && tag->ElementCount() == 1) {
    const quint16 w = quint16(v);
    if (std::memcmp(tag->RawData(), &w, 2) != 0) tag->UpdateData(dtWord, 1, &w);
  } else if (!tag || tag->DataType() != dtLongWord || tag->ElementCount() != 1 ||
             std::memcmp(tag->RawData(), &v, 4) != 0) {
    details.AddOrUpdate(id, dtLongWord, 1, &v);
  }
  data.XMPPacket().UpdateProperty(xsExif, xmpName, QString::number(v), xpSimple);
}

}  // namespace

void TCustomExifData::SetExposureTime(TTiffLongWordFraction value) {
  SetFractionTag(*this, esDetails, ttExposureTime, QStringLiteral("ExposureTime"), value);
}

void TCustomExifData::SetFNumber(TTiffLongWordFraction value) {
  SetFractionTag(*this, esDetails, ttFNumber, QStringLiteral("FNumber"), value);
}

void TCustomExifData::SetFocalLength(TTiffLongWordFraction value) {
  SetFractionTag(*this, esDetails, ttFocalLength, QStringLiteral("FocalLength"), value);
}

void TCustomExifData::SetDigitalZoomRatio(TTiffLongWordFraction value) {
  SetFractionTag(*this, esDetails, ttDigitalZoomRatio, QStringLiteral("DigitalZoomRatio"), value);
}

void TCustomExifData::SetGPSAltitude(TTiffLongWordFraction value) {
  SetFractionTag(*this, esGPS, ttGPSAltitude, QStringLiteral("GPSAltitude"), value);
}

void TCustomExifData::SetGPSSpeed(TTiffLongWordFraction value) {
  SetFractionTag(*this, esGPS, ttGPSSpeed, QStringLiteral("GPSSpeed"), value);
}

void TCustomExifData::SetExifImageWidth(TLongWordTagValue value) {
  SetPixelDimension(*this, ttExifImageWidth, QStringLiteral("PixelXDimension"), value);
}

void TCustomExifData::SetExifImageHeight(TLongWordTagValue value) {
  SetPixelDimension(*this, ttExifImageHeight, QStringLiteral("PixelYDimension"), value);
}

void TCustomExifData::SetOrientation(TTiffOrientation value) {
  TExifSection& general = Sections(esGeneral);
  if (value == toUndefined) {
    general.Remove(ttOrientation);
    XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Orientation"), QString(), xpSimple);
    return;
  }
  general.SetWordValue(ttOrientation, 0, quint16(value));
  XMPPacket().UpdateProperty(xsTIFF, QStringLiteral("Orientation"), QString::number(int(value)), xpSimple);
}

int TCustomExifData::UserRating() const {
  quint16 stars = 0;
  if (!Sections(esGeneral).TryGetWordValue(ttRating, 0, stars) || stars > 5) return 0;
  return stars;
}

void TCustomExifData::SetUserRating(int stars) {
  static const char* const percent[] = {"", "1", "25", "50", "75", "99"};
  if (stars < 0 || stars > 5) stars = 0;
  if (stars == 0)
    Sections(esGeneral).Remove(ttRating);
  else
    Sections(esGeneral).SetWordValue(ttRating, 0, quint16(stars));
  XMPPacket().UpdateProperty(xsMicrosoftPhoto, QStringLiteral("Rating"), QLatin1String(percent[stars]), xpSimple);
  XMPPacket().UpdateProperty(xsXMPBasic, QStringLiteral("Rating"), stars ? QString::number(stars) : QString(),
                             xpSimple);
}
