// Exif maker notes: the camera families whose maker-note directories we can
// read, the process-wide order in which their formats are tested, and the
// parsing of tag 37500 into the esMakerNote section.
//
// A maker note is a TIFF directory without a header of its own, stored inside
// the bytes of one tag. Each family puts it after a header of known size and
// takes value offsets from the EXIF block's start, from the note's start or
// from a TIFF header of its own just before the directory.
#include <algorithm>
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
