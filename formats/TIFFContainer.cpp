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
#include "formats/TIFFCodec.h"
#include "formats/TIFFLib.h"
#include "platform/FileSystem.h"
#include "platform/PictureLimits.h"
#include "platform/PictureReducer.h"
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
    const uchar* p = reinterpret_cast<const uchar*>(FBytes.constData()) + pos;
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v |= quint32(p[i]) << 8 * (FBig ? size - 1 - i : i);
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
// metadata entries the page does not have itself, then the carried ones
// (their values put at the file's end).
void JoinFirstDirectory(QByteArray& file, bool big, const TEntries& metadata, const TEntries& carried) {
  TTIFFBytes b(file, big);
  quint32 next = 0;
  TEntries entries = TakeDirectory(file, big, b.Get(4, 4), &next);
  for (const auto& [tag, entry] : metadata) entries.emplace(tag, entry);  // the page's own win
  for (const auto& [tag, entry] : carried) {
    if (entries.count(tag)) continue;
    QByteArray e = entry.left(12);
    if (entry.size() > 12) {
      if (file.size() & 1) file.append('\0');
      TTIFFBytes(e, big).Put(8, quint32(file.size()), 4);
      file.append(entry.mid(12));
    }
    entries.emplace(tag, e);
  }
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

// The end of the first page's strips or tiles, as IFD0 places them; -1 when
// IFD0 or its strips' places cannot be read.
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

bool IsReducedCopy(TIFF* page) {
  uint32_t kind = 0;
  return TIFFGetField(page, TIFFTAG_SUBFILETYPE, &kind) && (kind & FILETYPE_REDUCEDIMAGE);
}

// The sub-images (SubIFDs) of the first page that can be read, and whether
// any cannot.
std::vector<uint64_t> ReadableSubImages(TIFF* tiff, bool& unreadable) {
  unreadable = false;
  uint16_t count = 0;
  uint64_t* offsets = nullptr;
  if (!TIFFSetDirectory(tiff, 0) || !TIFFGetField(tiff, TIFFTAG_SUBIFD, &count, &offsets) || !offsets) return {};
  const std::vector<uint64_t> all(offsets, offsets + count);  // the array goes with the directory
  std::vector<uint64_t> readable;
  for (const uint64_t offset : all)
    if (TIFFSetSubDirectory(tiff, offset) && (TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff)))
      readable.push_back(offset);
    else
      unreadable = true;
  return readable;
}

// The pages after the first and the first's sub-images that are reduced
// copies of it: the largest's size.
QSize LargestReducedPage(TIFF* tiff) {
  QSize largest;
  const auto take = [&] {
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    if (w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF && qint64(w) * h > qint64(largest.width()) * largest.height())
      largest = QSize(int(w), int(h));
  };
  while (TIFFReadDirectory(tiff))
    if (IsReducedCopy(tiff)) take();
  bool unreadable = false;
  for (const uint64_t offset : ReadableSubImages(tiff, unreadable))
    if (TIFFSetSubDirectory(tiff, offset) && IsReducedCopy(tiff)) take();
  return largest;
}

// Tags of a first directory that the new page's or the metadata objects'
// entries stand for, or that point at what is not carried: never carried
// as they were.
bool Replaced(quint16 tag) {
  static const quint16 replaced[] = {254,
                                     255,
                                     256,
                                     257,
                                     258,
                                     259,
                                     262,
                                     263,
                                     266,
                                     273,
                                     277,
                                     278,
                                     279,
                                     280,
                                     281,
                                     284,
                                     288,
                                     289,
                                     290,
                                     291,
                                     292,
                                     293,
                                     317,
                                     320,
                                     322,
                                     323,
                                     324,
                                     325,
                                     330,
                                     332,
                                     338,
                                     339,
                                     340,
                                     341,
                                     347,
                                     400,
                                     512,
                                     513,
                                     514,
                                     515,
                                     517,
                                     518,
                                     519,
                                     520,
                                     521,
                                     530,
                                     ttXMP,
                                     ttIPTC,
                                     ttInterColorProfile,
                                     ttExifOffset,
                                     ttGPSOffset,
                                     ttInteropOffset,
                                     37724 /* layers of the unstamped picture */};
  return std::find(std::begin(replaced), std::end(replaced), tag) != std::end(replaced);
}

int TypeSize(quint32 type) {
  switch (type) {
    case TIFF_BYTE:
    case TIFF_ASCII:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
      return 1;
    case TIFF_SHORT:
    case TIFF_SSHORT:
      return 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT:
      return 4;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_DOUBLE:
      return 8;
    default:
      return 0;  // unknown, or an offset (IFD): not carried
  }
}

// The entries of a classic TIFF file's first directory that nothing else
// writes (a maker's private tags, page names, GeoTIFF keys...), each as its
// 12 bytes followed by its value when that lies outside the entry.
TEntries CarriedEntries(const QByteArray& source, const TExifSection& loaded) {
  TEntries carried;
  if (source.size() < 8 || !(source.startsWith("II*") || source.startsWith("MM\0*"))) return carried;
  QByteArray bytes = source;  // shared, never changed
  const TTIFFBytes b(bytes, source.startsWith("MM"));
  try {
    const qint64 ifd = b.Get(4, 4);
    const int count = int(b.Get(ifd, 2));
    for (int i = 0; i < count; ++i) {
      const qint64 at = ifd + 2 + 12 * qint64(i);
      const quint16 tag = quint16(b.Get(at, 2));
      const qint64 size = qint64(TypeSize(b.Get(at + 2, 2))) * b.Get(at + 4, 4);
      if (Replaced(tag) || loaded.Find(tag) || size <= 0) continue;
      const qint64 value = size <= 4 ? at + 8 : qint64(b.Get(at + 8, 4));
      if (value + size > source.size()) continue;  // its value is not in the file
      carried.emplace(tag, source.mid(at, 12) + (size > 4 ? source.mid(value, size) : QByteArray()));
    }
  } catch (const ETIFFError&) {
    // a directory cut short: what was read goes along
  }
  return carried;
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
  TTIFFFile tiff(bytes, MaxDecodePixels() * 8);
  const TTIFFLayout layout = ReadTIFFLayout(tiff.Handle());
  uint32_t count = 0;
  void* profile = nullptr;
  if (TIFFGetField(tiff.Handle(), TIFFTAG_ICCPROFILE, &count, &profile) && profile)
    FICCProfile = QByteArray(static_cast<const char*>(profile), qsizetype(count));
  FPageCount = TIFFNumberOfDirectories(tiff.Handle());
  if (!DecodesToSixteenBits(layout)) FReducedSize = LargestReducedPage(tiff.Handle());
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
  FSource.clear();
  FReducedSize = QSize();
  FPreviewPicture = nullptr;
  FCarried.clear();
}

void TTIFFContainer::SetExifData(const TExifData& source) {
  // A maker note's offsets may count from the TIFF header: it keeps its
  // place, which the block at the file's start keeps too.
  FExif.AssignKeepingMakerNotePlace(source);
}

void TTIFFContainer::CarryFrom(const IPictureContainer& source, bool everything) {
  const auto* tiff = dynamic_cast<const TTIFFContainer*>(&source);
  if (!tiff) return;
  // The first directory's other tags go along with the rest of the
  // metadata; the other pages are pictures, not metadata: they go along
  // either way.
  FCarried.clear();
  if (everything) FCarried = CarriedEntries(tiff->FBytes, tiff->FExif.Sections(esGeneral));
  FCarriedBigEndian = tiff->FBytes.startsWith("MM");
  FSource = tiff->FBytes;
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

// A page of the source as it is, or, when it is a reduced copy of the
// first page and a small copy of the stamped picture is given, made again
// from that in the page's own layout.
void TTIFFContainer::CarryPage(TIFF* page, const TTIFFFile& out, QImage& preview) {
  if (!FPreviewPicture || !IsReducedCopy(page)) {
    CopyTIFFPage(page, out, page);
    return;
  }
  if (preview.isNull()) preview = FPreviewPicture();
  const TTIFFLayout like = ReadTIFFLayout(page);
  const QImage scaled = ScaledPreview(preview, QSize(int(like.Width), int(like.Height)));
  const QByteArray encoded = EncodeTIFFPicture(scaled, like, FQuality);
  TTIFFFile reduced(encoded, 0);
  CopyTIFFPage(reduced.Handle(), out, page);
}

QByteArray TTIFFContainer::FileWithPage(QByteArrayView page) {
  TTIFFFile first(page, 0);
  const bool big = TIFFIsBigEndian(first.Handle());
  QByteArray file = MetadataBlock(big);
  const TEntries metadata = TakeDirectory(file, big, TTIFFBytes(file, big).Get(4, 4), nullptr);
  bool unreadable = false;
  {
    TTIFFFile out(file, big ? TTIFFOrder::BigEndian : TTIFFOrder::LittleEndian);
    std::unique_ptr<TTIFFFile> subImages, pages;
    std::vector<uint64_t> subs;
    if (!FSource.isEmpty()) {
      subImages = std::make_unique<TTIFFFile>(FSource, MaxDecodePixels() * 8);
      subs = ReadableSubImages(subImages->Handle(), unreadable);
    }
    CopyTIFFPage(first.Handle(), out, nullptr, uint16_t(subs.size()));
    QImage preview;  // the stamped picture, small
    for (const uint64_t offset : subs) {
      subImages->Check(TIFFSetSubDirectory(subImages->Handle(), offset), "a sub-image cannot be read");
      CarryPage(subImages->Handle(), out, preview);
    }
    if (FPageCount > 1 && !FSource.isEmpty()) {
      pages = std::make_unique<TTIFFFile>(FSource, MaxDecodePixels() * 8);
      for (int i = 1; i < FPageCount; ++i) {
        pages->Check(TIFFReadDirectory(pages->Handle()), "a page cannot be read");
        CarryPage(pages->Handle(), out, preview);
      }
    }
    out.Finish();
  }
  JoinFirstDirectory(file, big, metadata, big == FCarriedBigEndian ? FCarried : TEntries());
  if (unreadable) FExif.SetThumbnailLeftOut(QStringLiteral("a sub-image of the first page cannot be read"));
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
