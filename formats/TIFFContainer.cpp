// TIFFContainer: the metadata library reads the file's directories; a file
// is written by libtiff (the pages) around the metadata block, whose IFD0
// entries join the first page's own.
//
// The metadata block (SaveToBlock) lies at the start of the written file, so
// that its offsets, counted from the TIFF header, are file offsets: the EXIF,
// GPS and interoperability directories and IFD0's values stay where it puts
// them. libtiff writes its header over the block's and appends the pages
// behind it; the first page's directory is then written again at the end
// with the block's IFD0 entries among its own.
#include "formats/TIFFContainer.h"

#include <tiffio.h>

#include <QFile>

#include <algorithm>
#include <map>

#include "formats/PictureCodec.h"
#include "formats/TIFFLib.h"
#include "platform/FileSystem.h"
#include "platform/JPEGLib.h"
#include "platform/SafeFile.h"

namespace {

// A whole file is read into memory; past this, QByteArray cannot hold it.
constexpr qint64 kMaxFileBytes = (qint64(1) << 31) - 64;

// Numbers in a TIFF file's byte order.
class TTIFFBytes {
 public:
  TTIFFBytes(QByteArray& bytes, bool big) : FBytes(bytes), FBig(big) {}
  quint32 Get(qint64 pos, int size) const {
    if (pos < 0 || pos + size > FBytes.size()) throw ETIFFError("a directory lies beyond the end of the file");
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v |= quint32(uchar(FBytes[pos + i])) << 8 * (FBig ? size - 1 - i : i);
    return v;
  }
  void Put(qint64 pos, quint32 v, int size) {
    if (pos + size > FBytes.size()) FBytes.resize(pos + size, '\0');
    for (int i = 0; i < size; ++i) FBytes[pos + i] = char(v >> 8 * (FBig ? size - 1 - i : i));
  }

 private:
  QByteArray& FBytes;
  bool FBig;
};

using TEntries = std::map<quint16, QByteArray>;  // a directory's 12-byte entries by tag

// The entries of the directory at offset, which is then blanked (nothing
// points at it any more); next is its link to the next directory.
TEntries TakeDirectory(QByteArray& bytes, bool big, qint64 offset, quint32* next) {
  TTIFFBytes b(bytes, big);
  const int count = int(b.Get(offset, 2));
  TEntries entries;
  for (int i = 0; i < count; ++i) {
    const qint64 at = offset + 2 + 12 * qint64(i);
    entries.emplace(quint16(b.Get(at, 2)), bytes.mid(at, 12));
  }
  if (next) *next = b.Get(offset + 2 + 12 * qint64(count), 4);
  const qint64 size = 2 + 12 * qint64(count) + 4;
  std::fill_n(bytes.data() + offset, size, '\0');
  return entries;
}

// The first page's directory made again at the file's end, with the
// metadata entries the page does not have itself.
void JoinFirstDirectory(QByteArray& file, bool big, const TEntries& metadata) {
  TTIFFBytes b(file, big);
  quint32 next = 0;
  TEntries entries = TakeDirectory(file, big, b.Get(4, 4), &next);
  for (const auto& [tag, entry] : metadata) entries.emplace(tag, entry);  // the page's own win
  const qint64 at = file.size() + (file.size() & 1);
  b.Put(at, quint32(entries.size()), 2);
  qint64 pos = at + 2;
  for (const auto& [tag, entry] : entries) {
    file.replace(pos, 12, entry);
    pos += 12;
  }
  b.Put(pos, next, 4);
  b.Put(4, quint32(at), 4);
}

void AddBytesTag(TExifSection& section, TTiffTagID id, TTiffDataType type, QByteArray bytes) {
  if (bytes.isEmpty()) return;
  if (type == dtLongWord) bytes.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
  const int count = type == dtLongWord ? int(bytes.size() / 4) : int(bytes.size());
  section.AddOrUpdate(id, type, count, bytes.constData());
}

quint32 ReadNumber(QIODevice& file, qint64 pos, int size, bool big) {
  QByteArray bytes;
  if (!file.seek(pos) || (bytes = file.read(size)).size() != size) return 0xFFFFFFFFu;
  TTIFFBytes b(bytes, big);
  return b.Get(0, size);
}

// The end of the first page's strips or tiles, as IFD0 places them; 0 when
// IFD0 cannot be read, -1 past the file's end.
qint64 FirstPageEnd(QIODevice& file, bool big) {
  const qint64 size = file.size();
  const quint32 ifd = ReadNumber(file, 4, 4, big);
  const quint32 count = ReadNumber(file, ifd, 2, big);
  if (ifd < 8 || count == 0xFFFFFFFFu || qint64(ifd) + 2 + 12 * qint64(count) + 4 > size) return -1;
  // The offsets' and the counts' entries: where each lies, its type and count.
  struct TArray {
    qint64 At = 0;
    quint32 Type = 0, Count = 0;
  } offsets, counts;
  for (quint32 i = 0; i < count; ++i) {
    const qint64 at = qint64(ifd) + 2 + 12 * qint64(i);
    const quint32 tag = ReadNumber(file, at, 2, big);
    const TArray a{at, ReadNumber(file, at + 2, 2, big), ReadNumber(file, at + 4, 4, big)};
    if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) offsets = a;
    if (tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS) counts = a;
  }
  if (offsets.Count == 0 || offsets.Count != counts.Count || offsets.Count > (1u << 24)) return -1;
  auto element = [&](const TArray& a, quint32 i) -> qint64 {
    const int unit = a.Type == TIFF_SHORT ? 2 : 4;
    const qint64 values = qint64(a.Count) * unit <= 4 ? a.At + 8 : qint64(ReadNumber(file, a.At + 8, 4, big));
    return ReadNumber(file, values + qint64(i) * unit, unit, big);
  };
  qint64 end = 0;
  for (quint32 i = 0; i < offsets.Count; ++i) {
    const qint64 from = element(offsets, i), bytes = element(counts, i);
    if (from == 0xFFFFFFFFu || bytes == 0xFFFFFFFFu) return -1;
    end = std::max(end, from + bytes);
  }
  return end;
}

}  // namespace

bool SniffTIFF(QByteArrayView head) {
  for (const char* tiff : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
    if (head.startsWith(QByteArrayView(tiff, 4))) return true;
  return false;
}

bool IsWholeTIFF(QIODevice& file) {
  file.seek(0);
  const QByteArray head = file.read(8);
  bool whole = false;
  if (head.size() == 8 && SniffTIFF(head)) {
    const bool big = head.startsWith("MM");
    // A BigTIFF file is taken as whole once its header is.
    whole = head[2] == '+' || head[3] == '+' ? file.size() >= 16 : [&] {
      const qint64 end = FirstPageEnd(file, big);
      return end > 0 && end <= file.size();
    }();
  }
  file.seek(0);
  return whole;
}

void TTIFFContainer::LoadFromFile(const QString& fileName) {
  QFile file;
  QString why;
  if (!OpenForReading(file, fileName, &why)) throw ETIFFError(why.toStdString());
  LoadFromOpenFile(file);
}

void TTIFFContainer::LoadFromOpenFile(QIODevice& file) {
  Clear();
  if (file.size() > kMaxFileBytes) throw ETIFFError("the file is too large");
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) throw ETIFFError("the file cannot be read whole");
  LoadBytes(bytes);
}

void TTIFFContainer::LoadBytes(const QByteArray& bytes) {
  if (!SniffTIFF(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4))))
    throw ETIFFError("not a TIFF file");
  // libtiff reads the first page's directory, and tells what is wrong with it.
  TTIFFFile tiff(bytes, JPEGLib::MaxDecodePixels() * 8);
  const TTIFFLayout layout = ReadTIFFLayout(tiff.Handle());
  uint32_t count = 0;
  void* profile = nullptr;
  if (TIFFGetField(tiff.Handle(), TIFFTAG_ICCPROFILE, &count, &profile) && profile)
    FICCProfile = QByteArray(static_cast<const char*>(profile), qsizetype(count));
  FPageCount = TIFFNumberOfDirectories(tiff.Handle());
  FBytes = bytes;
  FSize = QSize(int(std::min<uint32_t>(layout.Width, INT_MAX)), int(std::min<uint32_t>(layout.Height, INT_MAX)));
  FGrayscale = layout.Photometric == PHOTOMETRIC_MINISBLACK || layout.Photometric == PHOTOMETRIC_MINISWHITE;
  // IFD0's texts, the EXIF and GPS directories and the XMP packet; the IPTC
  // block IFD0 carries as it is stored.
  TReadBuffer in(FBytes);
  FExif.LoadFromGraphic(in);
  if (const auto iptc = FExif.EmbeddedIPTC().DataToLazyLoad()) FIPTC.SetDataToLazyLoad(iptc);
}

void TTIFFContainer::Clear() {
  FBytes.clear();
  FSize = QSize();
  FExif.Clear(true);
  FIPTC.Clear();
  FICCProfile.clear();
  FGrayscale = false;
  FPageCount = 0;
  FPages.clear();
}

void TTIFFContainer::SetExifData(const TExifData& source) {
  FExif.Assign(&source);
  // A maker note's offsets may count from the TIFF header: it keeps its
  // place, which the block at the file's start keeps too.
  const TExifTag* from = source.Sections(esDetails).Find(ttMakerNote);
  TExifTag* to = FExif.Sections(esDetails).Find(ttMakerNote);
  if (from && to && to->Bytes() == from->Bytes()) {
    to->SetOriginalDataOffset(from->OriginalDataOffset());
    to->SetOriginalDataSize(from->OriginalDataSize());
    to->SetTrailingReach(from->TrailingReach());
  }
}

void TTIFFContainer::CarryFrom(const IPictureContainer& source, bool) {
  // The other pages are pictures, not metadata: they go along either way.
  const auto* tiff = dynamic_cast<const TTIFFContainer*>(&source);
  if (!tiff || tiff->FPageCount < 2) return;
  FPages = tiff->FBytes;
  FPageCount = tiff->FPageCount;
}

// IFD0's tags, the EXIF, GPS and interoperability directories, XMP, IPTC
// and the colour profile as one TIFF block of the file's byte order.
QByteArray TTIFFContainer::MetadataBlock(bool bigEndian) {
  TExifData block;
  block.Assign(&FExif);
  if (const TExifTag* note = FExif.Sections(esDetails).Find(ttMakerNote)) {
    TExifTag* copy = block.Sections(esDetails).Find(ttMakerNote);
    copy->SetOriginalDataOffset(note->OriginalDataOffset());
    copy->SetOriginalDataSize(note->OriginalDataSize());
    copy->SetTrailingReach(note->TrailingReach());
  }
  block.SetEndianness(bigEndian ? BigEndian : SmallEndian);
  TExifSection& general = block.Sections(esGeneral);
  general.Remove({ttXMP, ttIPTC, ttInterColorProfile});
  AddBytesTag(general, ttXMP, dtByte, FExif.XMPPacket().Empty() ? QByteArray() : FExif.XMPPacket().SaveToBytes());
  // IPTC as LONGs, as readers expect it. The block turns each LONG into the
  // file's byte order; a byte stream is handed over turned already, so that
  // it is written as it is.
  QByteArray iptc = FIPTC.Empty() ? QByteArray() : FIPTC.SaveToBytes();
  iptc.append(QByteArray((4 - iptc.size() % 4) % 4, '\0'));
  if ((MachineEndianness() == BigEndian) != bigEndian)
    for (qsizetype i = 0; i + 4 <= iptc.size(); i += 4) std::reverse(iptc.begin() + i, iptc.begin() + i + 4);
  AddBytesTag(general, ttIPTC, dtLongWord, iptc);
  AddBytesTag(general, ttInterColorProfile, dtUndefined, FICCProfile);
  return block.SaveToBlock(false);
}

QByteArray TTIFFContainer::FileWithPage(QByteArrayView page) {
  TTIFFFile first(page, 0);
  const bool big = TIFFIsBigEndian(first.Handle());
  QByteArray file = MetadataBlock(big);
  const TEntries metadata = TakeDirectory(file, big, TTIFFBytes(file, big).Get(4, 4), nullptr);
  {
    TTIFFFile out(file, big ? TTIFFOrder::BigEndian : TTIFFOrder::LittleEndian);
    CopyTIFFPage(first.Handle(), out, false);
    if (FPageCount > 1 && !FPages.isEmpty()) {
      TTIFFFile pages(FPages, JPEGLib::MaxDecodePixels() * 8);
      for (int i = 1; i < FPageCount; ++i) {
        pages.Check(TIFFSetDirectory(pages.Handle(), tdir_t(i)), "a page cannot be read");
        CopyTIFFPage(pages.Handle(), out, true);
      }
    }
    out.Finish();
  }
  JoinFirstDirectory(file, big, metadata);
  return file;
}

std::unique_ptr<TSafeFile> TTIFFContainer::WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                            const TSafeFileOptions& options) {
  QByteArray bytes;
  try {
    bytes = FileWithPage(codec.Output());
  } catch (const ETIFFError& e) {
    throw EPictureEncodeError(e.what());
  }
  auto file = std::make_unique<TSafeFile>(fileName, options);
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({bytes}) || !file->Sync())
    throw ETIFFError(file->ErrorText().toStdString());
  return file;
}
