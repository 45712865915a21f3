// Exif maker notes: the camera families whose maker-note directories we can
// read, the process-wide order in which their formats are tested, and the
// parsing of tag 37500 into the esMakerNote section.
//
// A maker note is a TIFF directory without a header of its own, stored inside
// the bytes of one tag. Each family puts it after a header of known size and
// takes value offsets from the EXIF block's start, from the note's start or
// from a TIFF header of its own just before the directory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "metadata/Exif.h"

namespace {

bool StartsWith(const TExifTag& tag, const char* bytes, int count, int minSizeAbove) {
  return tag.DataSize() > minSizeAbove && std::memcmp(tag.RawData(), bytes, size_t(count)) == 0;
}

QString CameraMakeOf(const TExifTag& tag) {
  const TExifSection* section = tag.Section();
  return section && section->Owner() ? section->Owner()->CameraMake() : QString();
}

QString CameraModelOf(const TExifTag& tag) {
  const TExifSection* section = tag.Section();
  return section && section->Owner() ? section->Owner()->CameraModel() : QString();
}

// One family: its name, format test, directory layout and instance maker.
template <typename Note>
class TMakerNoteClass final : public TExifMakerNoteClassInfo {
 public:
  using TestFn = bool (*)(const TExifTag&, int&);
  using LayoutFn = void (*)(const TExifTag&, TEndianness&, TExifDataOffsetsType&);
  TMakerNoteClass(const char* name, TestFn test, LayoutFn layout) : FName(name), FTest(test), FLayout(layout) {}

  QString ClassName() const override { return QString::fromLatin1(FName); }
  bool FormatTest(const TExifTag& tag, int& headerSize) const override { return FTest(tag, headerSize); }
  void GetByteOrderAndOffsetsType(const TExifTag& tag, TEndianness& byteOrder,
                                  TExifDataOffsetsType& offsetsType) const override {
    if (FLayout) FLayout(tag, byteOrder, offsetsType);
  }
  std::unique_ptr<TExifMakerNote> Create(TExifSection& tags) const override {
    return std::make_unique<Note>(tags, this);
  }

 private:
  const char* FName;
  TestFn FTest;
  LayoutFn FLayout;
};

void LittleEndianLayout(const TExifTag&, TEndianness& byteOrder, TExifDataOffsetsType&) { byteOrder = SmallEndian; }

}  // namespace

// ---------------------------------------------------------------------------
// The families

TExifMakerNoteClass TUnrecognizedMakerNote::Class() {
  static const TMakerNoteClass<TUnrecognizedMakerNote> cls(
      "TUnrecognizedMakerNote", [](const TExifTag&, int&) { return false; }, nullptr);
  return &cls;
}

TExifMakerNoteClass THeaderlessMakerNote::Class() {
  static const TMakerNoteClass<THeaderlessMakerNote> cls(
      "THeaderlessMakerNote",
      [](const TExifTag&, int& headerSize) {
        headerSize = 0;
        return true;
      },
      nullptr);
  return &cls;
}

TExifMakerNoteClass TCanonMakerNote::Class() {
  static const TMakerNoteClass<TCanonMakerNote> cls(
      "TCanonMakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 0;
        return CameraMakeOf(tag) == QLatin1String("Canon");
      },
      LittleEndianLayout);
  return &cls;
}

TExifMakerNoteClass TPanasonicMakerNote::Class() {
  static const TMakerNoteClass<TPanasonicMakerNote> cls(
      "TPanasonicMakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 12;
        return StartsWith(tag, "Panasonic\0\0\0", 12, 12);
      },
      LittleEndianLayout);
  return &cls;
}

TExifMakerNoteClass TPentaxMakerNote::Class() {
  static const TMakerNoteClass<TPentaxMakerNote> cls(
      "TPentaxMakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 4;
        return StartsWith(tag, "AOC\0", 4, 4);
      },
      nullptr);
  return &cls;
}

TExifMakerNoteClass TNikonType1MakerNote::Class() {
  static const TMakerNoteClass<TNikonType1MakerNote> cls(
      "TNikonType1MakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 8;
        return StartsWith(tag, "Nikon\0\x01\0", 8, 8);
      },
      nullptr);
  return &cls;
}

TExifMakerNoteClass TNikonType2MakerNote::Class() {
  static const TMakerNoteClass<TNikonType2MakerNote> cls(
      "TNikonType2MakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 0;
        return CameraMakeOf(tag).startsWith(QLatin1String("NIKON"));
      },
      nullptr);
  return &cls;
}

TExifMakerNoteClass TNikonType3MakerNote::Class() {
  static const TMakerNoteClass<TNikonType3MakerNote> cls(
      "TNikonType3MakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 18;
        return StartsWith(tag, "Nikon\0\x02", 7, 18);
      },
      [](const TExifTag& tag, TEndianness& byteOrder, TExifDataOffsetsType& offsetsType) {
        // The note carries a TIFF header of its own at byte 10.
        byteOrder = std::memcmp(tag.RawData() + 10, "MM", 2) == 0 ? BigEndian : SmallEndian;
        offsetsType = doFromIFDStart;
      });
  return &cls;
}

TExifMakerNoteClass TSonyMakerNote::Class() {
  static const TMakerNoteClass<TSonyMakerNote> cls(
      "TSonyMakerNote",
      [](const TExifTag& tag, int& headerSize) {
        headerSize = 12;
        return StartsWith(tag, "SONY DSC", 8, 12);
      },
      [](const TExifTag& tag, TEndianness& byteOrder, TExifDataOffsetsType&) {
        byteOrder = CameraModelOf(tag) == QLatin1String("DSLR-A100") ? BigEndian : SmallEndian;
      });
  return &cls;
}

// ---------------------------------------------------------------------------
// Class-level questions

bool TExifMakerNoteClassInfo::FormatIsOK(const TExifTag& tag, int* headerSize) const {
  int size = 0;
  if (tag.DataType() != dtUndefined || tag.ElementCount() <= 1 || !FormatTest(tag, size)) return false;
  if (headerSize) *headerSize = size;
  return true;
}

void TExifMakerNoteClassInfo::GetByteOrderAndOffsetsType(const TExifTag&, TEndianness&, TExifDataOffsetsType&) const {}

// ---------------------------------------------------------------------------
// Registration: searched from the end, so the last registered is tested first.

namespace {

std::vector<TExifMakerNoteClass>& MakerNoteClassList() {
  static std::vector<TExifMakerNoteClass> list = {TNikonType2MakerNote::Class(), TCanonMakerNote::Class(),
                                                  TPentaxMakerNote::Class(),     TSonyMakerNote::Class(),
                                                  TNikonType1MakerNote::Class(), TNikonType3MakerNote::Class(),
                                                  TPanasonicMakerNote::Class()};
  return list;
}

}  // namespace

void UnregisterMakerNoteType(TExifMakerNoteClass cls) {
  auto& list = MakerNoteClassList();
  list.erase(std::remove(list.begin(), list.end(), cls), list.end());
}

void RegisterMakerNoteType(TExifMakerNoteClass cls, TMakerNoteTypePriority priority) {
  if (!cls) return;
  UnregisterMakerNoteType(cls);
  auto& list = MakerNoteClassList();
  if (priority == mtTestForFirst)
    list.push_back(cls);
  else
    list.insert(list.begin(), cls);
}

void RegisterMakerNoteTypes(std::initializer_list<TExifMakerNoteClass> classes, TMakerNoteTypePriority priority) {
  for (TExifMakerNoteClass cls : classes) RegisterMakerNoteType(cls, priority);
}

std::vector<TExifMakerNoteClass> RegisteredMakerNoteTypes() { return MakerNoteClassList(); }

// ---------------------------------------------------------------------------
// Parsing

TExifMakerNote::TExifMakerNote(TExifSection& tags, TExifMakerNoteClass cls) : FTags(&tags), FClass(cls) {}

namespace {

// Reads the directory; a stream fault counts as a directory that is not there.
void LoadNoteDirectory(TExifSection& section, QIODevice& stream, TEndianness order, qint64 base, qint64 offset,
                       qint64 internalOffset) {
  std::shared_ptr<IFoundTiffDirectory> directory;
  try {
    ParseTiffDirectory(stream, order, directory, base, offset, internalOffset);
    if (directory) {
      section.Load(directory, false);
      return;
    }
  } catch (const EMirnExifException&) {
  }
  section.Clear();
  section.SetLoadErrors({leBadOffset});
  section.SetModified(false);
}

// Canon's directories: camera settings (its words counted from 1, the first
// being its size), shot information, and the lens's own name.
constexpr TTiffTagID ttCanonCameraSettings = 0x0001;
constexpr TTiffTagID ttCanonShotInfo = 0x0004;
constexpr TTiffTagID ttCanonLensModel = 0x0095;

// A Canon array starts with its own size in bytes: one that does not was
// read from the wrong place (a note moved by an editor) and says nothing.
bool CanonArrayRead(const TExifSection& note, TTiffTagID id) {
  const TExifTag* tag = note.Find(id);
  quint16 size = 0;
  return tag && note.TryGetWordValue(id, 0, size) && size == 2 * tag->ElementCount();
}

// How far the values of a Canon note lie from where its offsets say, for a
// note that an editor moved without its offsets: Canon puts them right after
// the directory (and its link), so the nearest value tells. 0 when it cannot.
qint64 CanonValueShift(const QByteArray& note, qint64 noteAt) {
  if (note.size() < 2) return 0;
  const auto* p = reinterpret_cast<const uchar*>(note.constData());
  auto word = [&](qint64 at) { return quint32(p[at]) | (quint32(p[at + 1]) << 8); };
  const qint64 count = word(0);
  if (count == 0 || 2 + 12 * count > note.size()) return 0;
  qint64 nearest = -1;
  for (qint64 i = 0; i < count; ++i) {
    const qint64 entry = 2 + 12 * i;
    const quint32 type = word(entry + 2);
    if (!IsKnownTiffDataType(quint16(type))) continue;
    const qint64 size =
        qint64(TiffElementSize(TTiffDataType(type))) * (word(entry + 4) | (qint64(word(entry + 6)) << 16));
    const qint64 field = word(entry + 8) | (qint64(word(entry + 10)) << 16);
    if (size > 4 && (nearest < 0 || field < nearest)) nearest = field;
  }
  return nearest < 0 ? 0 : noteAt + 2 + 12 * count + 4 - nearest;
}

bool WorthRetrying(const TExifSection& section) {
  if (section.Count() == 0) return true;
  const TMetadataLoadErrors errors = section.LoadErrors();
  return !errors.IsEmpty() && !errors.Contains(leBadOffset) && section.Count() < 3;
}

}  // namespace

void TExifMakerNote::Parse() {
  TCustomExifData* owner = FTags->Owner();
  TExifTag* tag = owner ? owner->Sections(esDetails).Find(ttMakerNote) : nullptr;
  int headerSize = 0;
  if (!tag || !FClass->FormatIsOK(*tag, &headerSize)) throw EInvalidMakerNoteFormat();

  FEndianness = owner->Endianness();
  FDataOffsetsType = doFromExifStart;
  FClass->GetByteOrderAndOffsetsType(*tag, FEndianness, FDataOffsetsType);

  const QByteArray bytes = tag->Bytes();  // the note's own copy while it is read
  const qint64 D = tag->OriginalDataOffset();
  const qint64 S = owner->OffsetSchema();
  qint64 base, offset, internalOffset;
  switch (FDataOffsetsType) {
    case doFromExifStart:
      base = -D, offset = headerSize + D, internalOffset = S;
      break;
    case doFromMakerNoteStart:
      base = 0, offset = headerSize, internalOffset = S;
      break;
    case doFromIFDStart:
      base = headerSize, offset = 0, internalOffset = -8;
      break;
    default:
      return;  // a custom layout is not parsed
  }
  TUserMemoryStream stream(bytes.constData(), bytes.size());
  LoadNoteDirectory(*FTags, stream, FEndianness, base, offset, internalOffset);
  if (FClass == TCanonMakerNote::Class() && FDataOffsetsType == doFromExifStart && FTags->Find(ttCanonCameraSettings) &&
      !CanonArrayRead(*FTags, ttCanonCameraSettings)) {
    // Moved by an editor that left the offsets: read where the values are,
    // unless that reads no better.
    const qint64 shift = CanonValueShift(bytes, D);
    if (shift != 0) {
      LoadNoteDirectory(*FTags, stream, FEndianness, base, offset, internalOffset + shift);
      if (!CanonArrayRead(*FTags, ttCanonCameraSettings))
        LoadNoteDirectory(*FTags, stream, FEndianness, base, offset, internalOffset);
      FTags->SetModified(false);
    }
  }
  if (WorthRetrying(*FTags)) {
    // Some cameras write the note in the other byte order than the block.
    FEndianness = FEndianness == SmallEndian ? BigEndian : SmallEndian;
    LoadNoteDirectory(*FTags, stream, FEndianness, base, offset, internalOffset);
    if (!FTags->LoadErrors().IsEmpty()) {
      const TMetadataLoadErrors errors = FTags->LoadErrors();
      FTags->Clear();
      FTags->SetLoadErrors(errors);
    }
    if (FTags->Count() == 0) FTags->SetLoadErrors({leBadOffset});
    FTags->SetModified(false);
  }
}

void TCustomExifData::ParseMakerNote() {
  if (FParsingMakerNote) return;
  CreateSections();
  TExifSection& section = *FSections[size_t(esMakerNote - esGeneral)];
  FParsingMakerNote = true;
  const bool wasUpdating = FChangedWhileUpdating;
  BeginUpdate();
  try {
    auto note = FMakerNoteType->Create(section);
    note->Parse();
    if (FMakerNoteType == THeaderlessMakerNote::Class() && section.Count() == 0) {
      FMakerNoteType = TUnrecognizedMakerNote::Class();
      note = FMakerNoteType->Create(section);
    }
    FMakerNoteValue = std::move(note);
  } catch (...) {
    FParsingMakerNote = false;
    FChangedWhileUpdating = wasUpdating;
    EndUpdate();
    throw;
  }
  FParsingMakerNote = false;
  // Reading the note is no edit of the data.
  FChangedWhileUpdating = wasUpdating;
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Reach: how far into the block a note's entries point. Many cameras declare
// only the directory's bytes as the note and put the values (previews, sub-
// directories, print settings) after it; those bytes belong to the note too.

namespace {

// Where a note's directory lies and what its value offsets count from, both
// as offsets into the TIFF block.
struct TNoteDirectory {
  qint64 Directory = 0;
  qint64 ValueBase = 0;
  TEndianness Order = SmallEndian;
  bool Nikon = false, Olympus = false;  // whose own pointer tags lead to sub-directories
};

class TReachWalker {
 public:
  TReachWalker(const QByteArray& block, qint64 noteAt) : FBlock(block), FNoteAt(noteAt), FReach(noteAt) {}

  quint16 Word(qint64 at, TEndianness order) const {
    const auto* p = reinterpret_cast<const uchar*>(FBlock.constData()) + at;
    return order == BigEndian ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]);
  }
  quint32 LongWord(qint64 at, TEndianness order) const {
    const auto* p = reinterpret_cast<const uchar*>(FBlock.constData()) + at;
    return order == BigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                              : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
  }
  bool Inside(qint64 at, qint64 size) const { return at >= 0 && size >= 0 && at + size <= FBlock.size(); }

  // A directory worth walking: a sane entry count, inside the block, and
  // entries of known types for the most part.
  bool LooksLikeDirectory(qint64 at, TEndianness order) const {
    if (!Inside(at, 2)) return false;
    const int count = Word(at, order);
    if (count == 0 || count > 512 || !Inside(at + 2, 12 * qint64(count))) return false;
    int known = 0;
    for (int i = 0; i < count; ++i) known += IsKnownTiffDataType(Word(at + 2 + 12 * i + 2, order)) ? 1 : 0;
    return 2 * known > count;
  }

  void Walk(const TNoteDirectory& d, qint64 at, int depth) {
    // An empty sub-directory still takes its count and its link: readers
    // follow the pointer to it.
    if (depth > 0 && Inside(at, 6) && Word(at, d.Order) == 0) Extend(at, 6);
    if (depth > 4 || FSteps > 4096 || !LooksLikeDirectory(at, d.Order)) return;
    if (std::find(FVisited.begin(), FVisited.end(), at) != FVisited.end()) return;
    FVisited.push_back(at);
    const int count = Word(at, d.Order);
    Extend(at, 2 + 12 * qint64(count) + (Inside(at + 2 + 12 * qint64(count), 4) ? 4 : 0));
    // Offset and length pairs of embedded pictures: the length is a tag of its own.
    static const std::pair<TTiffTagID, TTiffTagID> pictures[] = {
        {0x0201, 0x0202},  // JPEG preview (Nikon PreviewIFD and others)
        {0x0088, 0x0089},  // thumbnail (Minolta)
        {0x0101, 0x0102},  // preview (Olympus camera settings)
    };
    qint64 pictureAt[std::size(pictures)], pictureSize[std::size(pictures)];
    std::fill(std::begin(pictureAt), std::end(pictureAt), -1);
    std::fill(std::begin(pictureSize), std::end(pictureSize), -1);
    for (int i = 0; i < count; ++i, ++FSteps) {
      const qint64 entry = at + 2 + 12 * qint64(i);
      const TTiffTagID id = Word(entry, d.Order);
      const quint16 type = Word(entry + 2, d.Order);
      const quint32 n = LongWord(entry + 4, d.Order);
      const quint32 field = LongWord(entry + 8, d.Order);
      if (!IsKnownTiffDataType(type)) continue;
      const qint64 size = qint64(TiffElementSize(TTiffDataType(type))) * n;
      const qint64 valueAt = d.ValueBase + field;
      if (size > 4 && Inside(valueAt, size)) Extend(valueAt, size);
      for (size_t k = 0; k < std::size(pictures); ++k) {
        if (n != 1 || (type != dtLongWord && type != dtWord)) continue;
        const quint32 v = type == dtWord ? Word(entry + 8, d.Order) : field;
        if (id == pictures[k].first) pictureAt[k] = d.ValueBase + v;
        if (id == pictures[k].second) pictureSize[k] = v;
      }
      // Sub-directories: typed as such, or the maker's own pointer tags.
      const bool subDirectory = type == dtSubDirectory ||
                                (d.Nikon && (id == 0x0011 /* PreviewIFD */ || id == 0x0E10 /* NikonScanIFD */)) ||
                                (d.Olympus && id >= 0x2010 && id <= 0x2050 && (id & 0xF) <= 1);
      if (subDirectory && n >= 1 && (type == dtLongWord || type == dtSubDirectory || type == dtUndefined))
        Walk(d, type == dtUndefined && size > 4 ? valueAt : d.ValueBase + field, depth + 1);
    }
    for (size_t k = 0; k < std::size(pictures); ++k)
      if (pictureAt[k] >= 0 && pictureSize[k] > 0 && Inside(pictureAt[k], pictureSize[k]))
        Extend(pictureAt[k], pictureSize[k]);
  }

  qint64 Reach() const { return FReach; }

 private:
  // Only what lies from the note on counts: values the camera put before the
  // note are not the note's to keep.
  void Extend(qint64 at, qint64 size) {
    if (at >= FNoteAt) FReach = std::max(FReach, at + size);
  }

  const QByteArray& FBlock;
  qint64 FNoteAt;
  qint64 FReach;
  int FSteps = 0;
  std::vector<qint64> FVisited;
};

// Makers whose notes no family here reads, known by their headers: header
// size and whether values count from the note or from the TIFF header.
struct TNoteHeader {
  const char* Prefix;
  int PrefixSize;
  int HeaderSize;
  bool FromNote;
};
constexpr TNoteHeader KnownHeaders[] = {
    {"OLYMPUS\0", 8, 12, true}, {"OM SYSTEM\0", 10, 16, true}, {"OLYMP\0", 6, 8, false},
    {"SANYO\0", 6, 8, false},   {"EPSON\0", 6, 8, false},      {"MINOL\0", 6, 8, false},
    {"SIGMA\0", 6, 10, false},  {"FOVEON\0", 7, 10, false},    {"Nikon\0\x01", 7, 8, false},
};

}  // namespace

qint64 MakerNoteReach(const QByteArray& block, const TExifTag& note, TExifMakerNoteClass cls, TEndianness blockOrder,
                      qint32 offsetSchema) {
  const qint64 noteAt = note.OriginalDataOffset();
  const qint64 noteEnd = noteAt + note.DataSize();
  if (noteAt <= 0 || note.DataSize() < 6 || noteEnd > block.size()) return noteEnd;
  const QByteArray head = note.Bytes().left(16);

  TNoteDirectory d;
  d.Order = blockOrder;
  int headerSize = 0;
  TExifDataOffsetsType offsets = doFromExifStart;
  bool known = false;
  if (cls && cls != TUnrecognizedMakerNote::Class() && cls != THeaderlessMakerNote::Class() &&
      cls->FormatIsOK(note, &headerSize)) {
    cls->GetByteOrderAndOffsetsType(note, d.Order, offsets);
    known = true;
  } else if (head.startsWith(QByteArray("FUJIFILM", 8)) && head.size() >= 12) {
    // The directory's offset follows the header; values count from the note.
    d.Order = SmallEndian;
    const quint32 dirAt = quint32(quint8(head[8])) | (quint32(quint8(head[9])) << 8) |
                          (quint32(quint8(head[10])) << 16) | (quint32(quint8(head[11])) << 24);
    headerSize = int(std::min<quint32>(dirAt, 0xFFFF));
    offsets = doFromMakerNoteStart;
    known = true;
  } else {
    for (const TNoteHeader& h : KnownHeaders)
      if (head.startsWith(QByteArray(h.Prefix, h.PrefixSize))) {
        headerSize = h.HeaderSize;
        offsets = h.FromNote ? doFromMakerNoteStart : doFromExifStart;
        known = true;
        break;
      }
  }
  if (!known) headerSize = 0;  // a bare directory, values counted from the TIFF header
  d.Nikon = head.startsWith("Nikon") || cls == TNikonType2MakerNote::Class();
  d.Olympus = head.startsWith("OLYMP") || head.startsWith("OM SYSTEM");
  d.Directory = noteAt + headerSize;
  switch (offsets) {
    case doFromExifStart:
      d.ValueBase = offsetSchema;
      break;
    case doFromMakerNoteStart:
      d.ValueBase = noteAt;
      break;
    case doFromIFDStart:
      d.ValueBase = noteAt + headerSize - 8;
      break;
    default:
      return noteEnd;
  }
  TReachWalker walker(block, noteAt);
  // A note in the other byte order than the family says is read that way too.
  if (!walker.LooksLikeDirectory(d.Directory, d.Order)) d.Order = d.Order == BigEndian ? SmallEndian : BigEndian;
  walker.Walk(d, d.Directory, 0);
  return std::max(noteEnd, walker.Reach());
}

// ---------------------------------------------------------------------------
// Values only a maker note holds

namespace {

constexpr TTiffTagID ttNikonISO = 0x0002;
constexpr TTiffTagID ttNikonLens = 0x0084;
constexpr TTiffTagID ttPanasonicLensType = 0x0051;

bool IsNikon(TExifMakerNoteClass cls) {
  return cls == TNikonType2MakerNote::Class() || cls == TNikonType3MakerNote::Class();
}

// The speed a Canon compact chose: its setting when it names one, else the
// base speed times the automatic step (both eighth-stop counts of 1/32 EV).
quint32 CanonISOSpeed(const TExifSection& note) {
  quint16 setting = 0;
  if (CanonArrayRead(note, ttCanonCameraSettings) && note.TryGetWordValue(ttCanonCameraSettings, 16, setting)) {
    if (setting & 0x4000) return setting & 0x3FFF;  // the speed itself
    if (setting >= 16 && setting <= 20) return 50u << (setting - 16);
  }
  qint16 autoStep = 0, base = 0;
  if (!CanonArrayRead(note, ttCanonShotInfo) || !note.TryGetSmallIntValue(ttCanonShotInfo, 1, autoStep) ||
      !note.TryGetSmallIntValue(ttCanonShotInfo, 2, base) || base <= 0)
    return 0;
  const double speed = std::exp2((double(base) + double(autoStep)) / 32.0) * 100.0 / 32.0;
  return speed >= 1 && speed < 1e7 ? quint32(std::lround(speed)) : 0;
}

// A Canon's zoom range, in its focal units per mm.
TLensRange CanonLensRange(const TExifSection& note) {
  quint16 longest = 0, shortest = 0, units = 0;
  if (!CanonArrayRead(note, ttCanonCameraSettings) || !note.TryGetWordValue(ttCanonCameraSettings, 23, longest) ||
      !note.TryGetWordValue(ttCanonCameraSettings, 24, shortest))
    return {};
  if (!note.TryGetWordValue(ttCanonCameraSettings, 25, units) || units == 0) units = 1;
  TLensRange range;
  range.MinFocal = double(shortest) / units;
  range.MaxFocal = double(longest) / units;
  return range.Known() ? range : TLensRange{};
}

TLensRange FractionRange(const TExifSection& note, TTiffTagID id) {
  auto number = [&](int index) {
    const TTiffLongWordFraction f = note.GetFractionValue(id, index);
    return f.MissingOrInvalid() ? 0.0 : double(f.Quotient());
  };
  const TLensRange range{number(0), number(1), number(2), number(3)};
  return range.Known() ? range : TLensRange{};
}

}  // namespace

quint32 MakerNoteISOSpeed(const TCustomExifData& exif) {
  if (!exif.HasMakerNote()) return 0;
  const TExifSection& note = exif.Sections(esMakerNote);
  const TExifMakerNoteClass cls = exif.MakerNoteType();
  if (cls == TCanonMakerNote::Class()) return CanonISOSpeed(note);
  quint16 speed = 0;
  if (IsNikon(cls) && note.TryGetWordValue(ttNikonISO, 1, speed)) return speed;
  return 0;
}

QString MakerNoteLensName(const TCustomExifData& exif) {
  if (!exif.HasMakerNote()) return QString();
  const TExifSection& note = exif.Sections(esMakerNote);
  const TExifMakerNoteClass cls = exif.MakerNoteType();
  if (cls == TCanonMakerNote::Class()) return note.GetStringValue(ttCanonLensModel).trimmed();
  if (cls == TPanasonicMakerNote::Class()) return note.GetStringValue(ttPanasonicLensType).trimmed();
  return QString();
}

TLensRange MakerNoteLensRange(const TCustomExifData& exif) {
  if (!exif.HasMakerNote()) return {};
  const TExifSection& note = exif.Sections(esMakerNote);
  const TExifMakerNoteClass cls = exif.MakerNoteType();
  if (cls == TCanonMakerNote::Class()) return CanonLensRange(note);
  if (IsNikon(cls)) return FractionRange(note, ttNikonLens);
  return {};
}
