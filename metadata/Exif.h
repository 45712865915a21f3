// Exif: the EXIF data model of one photo.
//
// A TExifData holds six sections of tags, one per TIFF directory (IFD0, the
// EXIF sub-directory, interoperability, GPS, IFD1 and the maker note), the
// embedded thumbnail, the parsed maker note, and value objects that present
// groups of tags as one value. It is filled from JPEG, Photoshop or TIFF
// streams; the typed getters read dates, texts, fractions, GPS coordinates
// and ISO ratings without ever raising. The writing side (the TIFF block
// writer, the JPEG segment replacement and the typed setters that keep XMP in
// step) lives in ExifWriter.cpp; maker-note recognition in ExifMakerNotes.cpp.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "metadata/IPTC.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/BaseUtils.h"
#include "metadata/container/StreamHelper.h"
#include "metadata/container/TagIDs.h"
#include "metadata/container/TiffUtils.h"
#include "platform/JPEGImage.h"

class TCustomExifData;
class TExifData;
class TExifSection;
class TExtendableExifSection;
class TExifTag;
class TExifMakerNote;

// ---------------------------------------------------------------------------
// Enumerations and exceptions

enum TExifSectionKindEx { esUserDefined, esGeneral, esDetails, esInterop, esGPS, esThumbnail, esMakerNote };
// The six kinds a data object holds: esGeneral to esMakerNote.
using TExifSectionKind = TExifSectionKindEx;
inline constexpr TExifSectionKind FirstExifSectionKind = esGeneral;
inline constexpr TExifSectionKind LastExifSectionKind = esMakerNote;
inline constexpr int ExifSectionCount = esMakerNote - esGeneral + 1;

enum TExifDataOffsetsType { doFromExifStart, doFromMakerNoteStart, doFromIFDStart, doCustomFormat };

enum TJPEGMetadataKind { mkExif = 1, mkIPTC = 2, mkXMP = 4 };
// A set of TJPEGMetadataKind values (bit mask).
using TJPEGMetadataKinds = unsigned;

enum TTiffOrientation {
  toUndefined = 0,
  toTopLeft = 1,
  toTopRight = 2,
  toBottomRight = 3,
  toBottomLeft = 4,
  toLeftTop = 5,
  toRightTop = 6,
  toRightBottom = 7,
  toLeftBottom = 8
};

enum TGPSLatitudeRef { ltMissingOrInvalid, ltNorth, ltSouth };
enum TGPSLongitudeRef { lnMissingOrInvalid, lnWest, lnEast };

enum TMakerNoteTypePriority { mtTestForLast, mtTestForFirst };

class ETagAlreadyExists : public EMirnExifException {
 public:
  explicit ETagAlreadyExists(TTiffTagID id);
};

class EExifDataPatcherError : public EMirnExifException {
 public:
  using EMirnExifException::EMirnExifException;
};

class EIllegalEditOfExifData : public EExifDataPatcherError {
 public:
  EIllegalEditOfExifData();
};

class ENotOnlyASCIIError : public EInvalidTiffData {
 public:
  ENotOnlyASCIIError();
};

class EInvalidMakerNoteFormat : public EInvalidTiffData {
 public:
  EInvalidMakerNoteFormat();
};

// Change notification of a data object.
using TExifNotifyEvent = std::function<void(TCustomExifData& sender)>;

// ---------------------------------------------------------------------------
// TExifTag: one tag of a section. Value bytes are held in machine byte order.

class TExifTag final : public ITiffTag, public std::enable_shared_from_this<TExifTag> {
 public:
  TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType, int elementCount);
  ~TExifTag() override;
  TExifTag(const TExifTag&) = delete;
  TExifTag& operator=(const TExifTag&) = delete;

  // ITiffTag / IMetadataBlock
  TTiffDataType DataType() const override { return FDataType; }
  int32_t ElementCount() const override { return FElementCount; }
  TTiffTagID ID() const override { return FID; }
  ITiffDirectory* Parent() const override;
  qint64 OriginalDataOffset() const override { return FOriginalDataOffset; }
  QBuffer& Data() override;  // read-only stream over the value bytes
  bool IsExifBlock(bool checkID = true) override;
  bool IsIPTCBlock(bool checkID = true) override;
  bool IsXMPBlock(bool checkID = true) override;

  // Value bytes (machine byte order) and their size (element size x count).
  const quint8* RawData() const;
  const QByteArray& Bytes() const { return FData; }
  int DataSize() const;
  int OriginalDataSize() const { return FOriginalDataSize; }
  bool WellFormed() const { return FWellFormed; }
  TExifSection* Section() const { return FSection; }

  // A private sub-directory this pointer tag leads to, held whole so that it
  // can go wherever the block puts it: its directory (next link 0) with its
  // values after it, offsets counted from the directory's start, in the byte
  // order of the block it came from. Relocations are where those offsets lie.
  // Any change of the tag's value lets it go.
  struct TSubDirectory {
    QByteArray Bytes;
    std::vector<int> Relocations;
    TEndianness Endianness = SmallEndian;
  };
  const std::shared_ptr<const TSubDirectory>& SubDirectory() const { return FSubDirectory; }
  void SetSubDirectory(std::shared_ptr<const TSubDirectory> value) { FSubDirectory = std::move(value); }

  // Renaming, retyping and resizing follow the section's editing rules and may
  // raise ETagAlreadyExists or EIllegalEditOfExifData.
  void SetID(TTiffTagID newID);
  void SetDataType(TTiffDataType newType);
  void SetElementCount(int newCount);

  QString AsString() const;
  void SetAsString(const QString& text);
  QString ToString() const { return AsString(); }
  QString GetElementAsString(int index) const;

  // The one reader of a 16-bit value: a byte type widened, or a 16-bit type
  // as stored; UNDEFINED bytes are no number. The section's word getters use it.
  bool TryReadWord(int index, quint16& value) const;
  quint16 ReadWord(int index, quint16 defaultValue) const;
  quint32 ReadLongWord(int index, quint32 defaultValue) const;
  TTiffLongWordFraction ReadFraction(int index, TTiffLongWordFraction defaultValue) const;

  bool HasWindowsStringData() const;
  bool IsPadding() const;
  void SetAsPadding(int size);

  void UpdateData(const QByteArray& newData);  // same type, count from the size
  void UpdateData(TTiffDataType newType, int newCount, const void* newData);
  void Assign(const TExifTag& source);  // type, count and bytes
  void Delete();                        // removes the tag from its section
  void Changed();

  // Used by the section when loading and by the writer when it lays out.
  // MutableBytes changes nothing's state by itself: call Changed() after it.
  void SetOriginalDataOffset(qint64 offset) { FOriginalDataOffset = offset; }
  void SetOriginalDataSize(int size) { FOriginalDataSize = size; }
  void SetWellFormed(bool value) { FWellFormed = value; }
  // The maker note's values that lie past its declared bytes: the bytes of
  // the loaded block from the end of its value to what its entries reach.
  // They go back to the same place whenever the note keeps its offset.
  const QByteArray& TrailingReach() const { return FTrailingReach; }
  void SetTrailingReach(const QByteArray& bytes) { FTrailingReach = bytes; }
  void DetachFromSection() { FSection = nullptr; }
  QByteArray& MutableBytes() { return FData; }

 private:
  friend class TExifSection;
  void Reshape(TTiffDataType newType, int newCount, bool notify);

  mutable QString FAsStringCache;
  mutable bool FAsStringCached = false;
  QByteArray FData;
  std::unique_ptr<TUserMemoryStream> FDataStream;
  TTiffDataType FDataType;
  int FElementCount = 0;
  TTiffTagID FID;
  qint64 FOriginalDataOffset = 0;
  int FOriginalDataSize = 0;
  QByteArray FTrailingReach;
  bool FWellFormed = true;
  TExifSection* FSection = nullptr;
  std::shared_ptr<const TSubDirectory> FSubDirectory;
};

using TExifTagPtr = std::shared_ptr<TExifTag>;

// ---------------------------------------------------------------------------
// TExifSection: one directory's tags, sorted by ascending ID, each ID once
// (a loaded directory that repeats an ID keeps both; lookups find the first).
// In a plain section existing tags can only be rewritten in place; an
// extendable section (TExtendableExifSection) can also gain tags.

class TExifSection : public ITiffDirectory, public std::enable_shared_from_this<TExifSection> {
 public:
  TExifSection(TCustomExifData* owner, TExifSectionKindEx kind);
  ~TExifSection() override;
  TExifSection(const TExifSection&) = delete;
  TExifSection& operator=(const TExifSection&) = delete;

  // ITiffDirectory
  std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
  int Index() const override;
  ITiffDirectory* Parent() const override;
  int TagCount() const override { return Count(); }
  bool FindTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) override;
  bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes = TTiffDataTypes::All(), int32_t minElementCount = 1,
                 int32_t maxElementCount = INT32_MAX) override;

  int Count() const { return int(FTagList.size()); }
  TExifSectionKindEx Kind() const { return FKind; }
  TMetadataLoadErrors LoadErrors() const { return FLoadErrors; }
  void SetLoadErrors(TMetadataLoadErrors errors) { FLoadErrors = errors; }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  TCustomExifData* Owner() const { return FOwner; }
  qint64 FirstTagHeaderOffset() const { return FFirstTagHeaderOffset; }
  virtual bool IsExtendable() const { return false; }

  // Tags in ID order; range-for works on the section itself.
  const std::vector<TExifTagPtr>& Tags() const { return FTagList; }
  TExifTag* operator[](int index) const { return FTagList[size_t(index)].get(); }
  auto begin() const { return FTagList.begin(); }
  auto end() const { return FTagList.end(); }

  bool Find(TTiffTagID id, TExifTag*& tag) const;
  TExifTag* Find(TTiffTagID id) const;
  bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount, int32_t maxElementCount) const;

  void Clear();
  bool Remove(TTiffTagID id);
  int Remove(std::initializer_list<TTiffTagID> ids);
  bool RemovePaddingTag();

  // Typed getters; none raises.
  bool TryGetStringValue(TTiffTagID id, QString& value) const;
  QString GetStringValue(TTiffTagID id, const QString& defaultValue = QString()) const;
  bool TryGetWindowsStringValue(TTiffTagID id, QString& value) const;
  QString GetWindowsStringValue(TTiffTagID id, const QString& defaultValue = QString()) const;
  bool TryGetByteValue(TTiffTagID id, int index, quint8& value) const;
  quint8 GetByteValue(TTiffTagID id, int index, quint8 defaultValue, quint8 minValue = 0, quint8 maxValue = 0xFF) const;
  bool TryGetWordValue(TTiffTagID id, int index, quint16& value) const;
  quint16 GetWordValue(TTiffTagID id, int index, quint16 defaultValue, quint16 minValue = 0,
                       quint16 maxValue = 0xFFFF) const;
  bool TryGetSmallIntValue(TTiffTagID id, int index, qint16& value) const;
  qint16 GetSmallIntValue(TTiffTagID id, int index, qint16 defaultValue, qint16 minValue = -32768,
                          qint16 maxValue = 32767) const;
  bool TryGetLongWordValue(TTiffTagID id, int index, quint32& value) const;
  TLongWordTagValue GetLongWordValue(TTiffTagID id, int index) const;
  TTiffLongWordFraction GetFractionValue(TTiffTagID id, int index) const;
  TDateTimeTagValue GetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID) const;

  // Setters of the section (the editing rules apply).
  void SetStringValue(TTiffTagID id, const QString& value);
  void SetWindowsStringValue(TTiffTagID id, const QString& value);
  void SetByteValue(TTiffTagID id, int index, quint8 value);
  void SetWordValue(TTiffTagID id, int index, quint16 value);
  void SetLongWordValue(TTiffTagID id, int index, quint32 value);
  void SetFractionValue(TTiffTagID id, int index, TTiffLongWordFraction value);
  void SetSignedFractionValue(TTiffTagID id, int index, TTiffLongIntFraction value);

  // Filling from a found directory (loading); tiffFile keeps only the
  // IFD0 tags a TIFF file's main image may share with a JPEG.
  void Load(const std::shared_ptr<IFoundTiffDirectory>& directory, bool tiffFile);

  // Called by a tag after its data changed.
  void Changed();

  // Editing primitives; plain sections raise EIllegalEditOfExifData.
  TExifTag* Add(TTiffTagID id, TTiffDataType dataType, int elementCount);
  TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int elementCount);
  TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int elementCount, const void* data);
  TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, const QByteArray& source);
  void Assign(const TExifSection& source);
  void CopyTags(const TExifSection& source);

 protected:
  friend class TExifTag;
  friend class TCustomExifData;
  // Rules checked before a tag changes ID or size.
  void CheckTagChange(const TExifTag& tag, TTiffTagID newID, TTiffDataType newType, int newCount);
  void TagIDChanged(TExifTag& tag);
  void TagRemoved(TExifTag* tag);
  void MakerNoteTagChanged(const TExifTag& tag);
  TExifTag* EnsureTag(TTiffTagID id, TTiffDataType dataType, int minCount);
  TExifTag* InsertNew(TTiffTagID id, TTiffDataType dataType, int elementCount);

  qint64 FFirstTagHeaderOffset = 0;
  TExifSectionKindEx FKind;
  TMetadataLoadErrors FLoadErrors{};
  bool FModified = false;
  TCustomExifData* FOwner;
  std::vector<TExifTagPtr> FTagList;
};

class TExtendableExifSection : public TExifSection {
 public:
  using TExifSection::TExifSection;
  bool IsExtendable() const override { return true; }
};

using TExifSectionPtr = std::shared_ptr<TExifSection>;

// ---------------------------------------------------------------------------
// Maker notes. A "class" of maker note is a TExifMakerNoteClass: it answers
// whether a maker-note tag is of its format (and the header size), which byte
// order and offset scheme its directory uses, and makes an instance.

class TExifMakerNoteClassInfo {
 public:
  virtual ~TExifMakerNoteClassInfo() = default;
  virtual QString ClassName() const = 0;
  // Type dtUndefined, more than one element, and the kind's own test.
  bool FormatIsOK(const TExifTag& tag, int* headerSize = nullptr) const;
  virtual bool FormatTest(const TExifTag& tag, int& headerSize) const = 0;
  // Defaults: the EXIF block's byte order, offsets from the EXIF start.
  virtual void GetByteOrderAndOffsetsType(const TExifTag& tag, TEndianness& byteOrder,
                                          TExifDataOffsetsType& offsetsType) const;
  virtual std::unique_ptr<TExifMakerNote> Create(TExifSection& tags) const = 0;
};
using TExifMakerNoteClass = const TExifMakerNoteClassInfo*;

class TExifMakerNote {
 public:
  explicit TExifMakerNote(TExifSection& tags, TExifMakerNoteClass cls);
  virtual ~TExifMakerNote() = default;
  TExifDataOffsetsType DataOffsetsType() const { return FDataOffsetsType; }
  TEndianness Endianness() const { return FEndianness; }
  TExifSection& Tags() const { return *FTags; }
  TExifMakerNoteClass Class() const { return FClass; }

  // Parses tag 37500 of the owner's esDetails into Tags(); raises
  // EInvalidMakerNoteFormat when the tag is absent or not of the format.
  virtual void Parse();

 protected:
  TExifDataOffsetsType FDataOffsetsType = doFromExifStart;
  TEndianness FEndianness = SmallEndian;
  TExifSection* FTags;
  TExifMakerNoteClass FClass;
};

#define CORVALEN_DECLARE_MAKERNOTE(Name, Base) \
  class Name : public Base {                   \
   public:                                     \
    using Base::Base;                          \
    static TExifMakerNoteClass Class();        \
  };

class TUnrecognizedMakerNote : public TExifMakerNote {
 public:
  using TExifMakerNote::TExifMakerNote;
  static TExifMakerNoteClass Class();
  void Parse() override {}  // nothing to parse
};
CORVALEN_DECLARE_MAKERNOTE(THeaderlessMakerNote, TExifMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TCanonMakerNote, THeaderlessMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TPanasonicMakerNote, TExifMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TPentaxMakerNote, TExifMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TNikonType1MakerNote, TExifMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TNikonType2MakerNote, THeaderlessMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TNikonType3MakerNote, TExifMakerNote)
CORVALEN_DECLARE_MAKERNOTE(TSonyMakerNote, TExifMakerNote)
#undef CORVALEN_DECLARE_MAKERNOTE

// The process-wide test order (searched from its end to its start).
void RegisterMakerNoteType(TExifMakerNoteClass cls, TMakerNoteTypePriority priority = mtTestForFirst);
void RegisterMakerNoteTypes(std::initializer_list<TExifMakerNoteClass> classes,
                            TMakerNoteTypePriority priority = mtTestForFirst);
void UnregisterMakerNoteType(TExifMakerNoteClass cls);
std::vector<TExifMakerNoteClass> RegisteredMakerNoteTypes();
// The end (an offset in the TIFF block) of what a loaded maker note's entries
// reach, its sub-directories and embedded pictures included: at least the
// end of its declared bytes, never past the block.
qint64 MakerNoteReach(const QByteArray& block, const TExifTag& note, TExifMakerNoteClass cls, TEndianness blockOrder,
                      qint32 offsetSchema);
// A lens's shortest and longest focal length in mm and its widest aperture
// at each, as LensInfo and the makers' notes give them; 0 where unknown.
struct TLensRange {
  double MinFocal = 0, MaxFocal = 0, MinFNumber = 0, MaxFNumber = 0;
  bool Known() const { return MinFocal > 0 && MaxFocal >= MinFocal; }
};

// What a recognised maker note says of the shot where the EXIF tags may not:
// the ISO speed (0 unknown), the lens's name ("" unknown) and its range.
quint32 MakerNoteISOSpeed(const TCustomExifData& exif);
QString MakerNoteLensName(const TCustomExifData& exif);
TLensRange MakerNoteLensRange(const TCustomExifData& exif);

// ---------------------------------------------------------------------------
// Value objects: views of groups of tags, reading the sections live.

class TGPSCoordinate {
 public:
  TGPSCoordinate(TCustomExifData& owner, TTiffTagID tagID, const QString& xmpName);
  virtual ~TGPSCoordinate() = default;
  TTiffLongWordFraction Degrees() const;
  TTiffLongWordFraction Minutes() const;
  TTiffLongWordFraction Seconds() const;
  QChar Direction() const;  // upper-cased first letter of the reference tag, or 0
  bool MissingOrInvalid() const;
  QString AsString() const;
  TCustomExifData& Owner() const { return *FOwner; }

 protected:
  TCustomExifData* FOwner;
  TTiffTagID FRefTagID;
  TTiffTagID FTagID;
  QString FXMPName;
};

class TGPSLatitude : public TGPSCoordinate {
 public:
  using TGPSCoordinate::TGPSCoordinate;
  TGPSLatitudeRef Direction() const;
};

class TGPSLongitude : public TGPSCoordinate {
 public:
  using TGPSCoordinate::TGPSCoordinate;
  TGPSLongitudeRef Direction() const;
};

class TISOSpeedRatings {
 public:
  explicit TISOSpeedRatings(TCustomExifData& owner) : FOwner(&owner) {}
  bool MissingOrInvalid() const;
  QString AsString() const;
  int Count() const;
  quint16 Item(int index) const;  // 0 when absent

 protected:
  TCustomExifData* FOwner;
};

// X/Y resolution and unit of the main image or of the thumbnail.
class TResolution {
 public:
  TResolution(TCustomExifData& owner, TExifSectionKind section) : FOwner(&owner), FSection(section) {}
  TTiffLongWordFraction X() const;
  TTiffLongWordFraction Y() const;
  quint16 Unit() const;  // 0 when absent
  bool MissingOrInvalid() const;

 protected:
  TCustomExifData* FOwner;
  TExifSectionKind FSection;
};

// Holds a data object's updates for its lifetime, so a compound edit raises
// at most one change notification. A null owner is allowed. A load leaves the
// data unmodified when it ends, however it ends: what was read is no edit.
class TExifUpdateScope {
 public:
  enum TKind { Edit, Load };
  explicit TExifUpdateScope(TCustomExifData* owner, TKind kind = Edit);
  ~TExifUpdateScope();
  TExifUpdateScope(const TExifUpdateScope&) = delete;
  TExifUpdateScope& operator=(const TExifUpdateScope&) = delete;

 private:
  TCustomExifData* FOwner;
  TKind FKind;
};

// ---------------------------------------------------------------------------
// TExifThumbnail: the EXIF thumbnail, a small JPEG held as its bytes, or as a
// raster until the bytes are needed (then compressed at CompressionQuality,
// again when that has changed). It tells its data object when it changes.

class TExifThumbnail {
 public:
  TExifThumbnail() = default;
  explicit TExifThumbnail(TCustomExifData* owner) : FOwner(owner) {}

  bool Empty() const { return FData.isEmpty() && FRaster.isNull(); }
  // From the frame header (or the raster), 0 when it cannot be read.
  int Width() const;
  int Height() const;
  // The compressed thumbnail (an assigned raster compressed first: EJPEGError).
  const QByteArray& Data() const;
  // Decoded (an assigned raster as it is); EJPEGError when it cannot be.
  QImage ToImage() const;
  void SetData(const QByteArray& bytes);
  void Assign(const QImage& raster);
  // The same thumbnail as source (bytes, raster, quality).
  void Assign(const TExifThumbnail& source);
  void Attach(TCustomExifData* owner) { FOwner = owner; }

  int CompressionQuality = 90;  // 1..100 (clamped)

 private:
  void Changed();

  TCustomExifData* FOwner = nullptr;
  mutable QByteArray FData;
  QImage FRaster;                 // assigned raster, the thumbnail itself while set
  mutable int FDataQuality = -1;  // quality FData was compressed from FRaster at
};

// ---------------------------------------------------------------------------
// TCustomExifData: sections, loading and typed values.

class TCustomExifData {
  friend class TExifSection;

 public:
  TCustomExifData();
  virtual ~TCustomExifData();
  TCustomExifData(const TCustomExifData&) = delete;
  TCustomExifData& operator=(const TCustomExifData&) = delete;

  // Loading. LoadFromGraphic answers whether the stream was of a kind that
  // can carry EXIF (JPEG, Photoshop, TIFF), whether or not it held any.
  bool LoadFromGraphic(QIODevice& stream);
  bool LoadFromGraphic(const QString& fileName);
  bool LoadFromGraphic(const TJPEGImage& graphic);
  void LoadFromJPEG(QIODevice& stream);  // EInvalidJPEGHeader unless FF D8
  void LoadFromJPEG(const QString& fileName);
  void LoadFromJPEG(const TJPEGImage& image);
  void LoadFromStream(QIODevice& stream);  // a TIFF block, optionally after "Exif" 00 00

  void Clear(bool xmpPacketToo = true);
  bool Empty() const;
  // Copies the tags and the byte order (a maker note kept as bytes is only
  // readable in the order it was written in); not the thumbnail.
  virtual void Assign(const TCustomExifData* source);
  // Assign, the maker note kept at the offset the camera put it: many point at
  // their values by offsets from the start of the EXIF block, which read as
  // garbage anywhere else.
  void AssignKeepingMakerNotePlace(const TCustomExifData& source);

  // Sections: asking for esMakerNote parses a recognised maker note first.
  TExifSection& Sections(TExifSectionKind kind);
  const TExifSection& Sections(TExifSectionKind kind) const;
  TExifSection& operator[](TExifSectionKind kind) { return Sections(kind); }
  std::array<TExifSection*, ExifSectionCount> AllSections() const;  // esGeneral..esMakerNote

  bool HasMakerNote() const;
  TExifMakerNote& MakerNote();
  TExifMakerNoteClass MakerNoteType() const { return FMakerNoteType; }
  bool HasThumbnail() const;
  // An uncompressed IFD1 thumbnail: the bytes of its strips in order, as
  // StripOffsets and StripByteCounts of esThumbnail describe them. Empty when
  // the thumbnail is a JPEG or there is none; a JPEG thumbnail replaces them.
  const QByteArray& ThumbnailStrips() const { return FThumbnailStrips; }
  // IFD1 declares a JPEG thumbnail that could not be read: a save goes
  // without it.
  bool ThumbnailUnreadable() const;
  void SetThumbnailStrips(const QByteArray& strips);

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  bool Modified() const { return FModified; }
  void SetModified(bool value);
  TEndianness Endianness() const { return FEndianness; }
  void SetEndianness(TEndianness value);
  const TExifNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TExifNotifyEvent handler) { FOnChange = std::move(handler); }

  TJPEGMetadataKinds MetadataInSource() const { return FMetadataInSource; }
  qint64 XMPSegmentPosition() const { return FXMPSegmentPosition; }
  qint64 XMPPacketSizeInSource() const { return FXMPPacketSizeInSource; }
  qint64 OffsetBase() const { return FOffsetBase; }
  // Signed value of tag 59933 in esDetails (how far an earlier writer moved
  // the maker note), 0 when absent.
  qint32 OffsetSchema() const;

  TXMPPacket& XMPPacket() const { return *FXMPPacket; }
  TIPTCData& EmbeddedIPTC() const { return *FEmbeddedIPTC; }
  // On (the default), setting a dtAscii text with a character code of 128 or
  // above raises ENotOnlyASCIIError; off, such a text is stored as UTF-8.
  bool EnforceASCII() const { return FEnforceASCII; }
  void SetEnforceASCII(bool value) { FEnforceASCII = value; }
  bool EnsureEnumsInRange() const { return FEnsureEnumsInRange; }
  void SetEnsureEnumsInRange(bool value) { FEnsureEnumsInRange = value; }
  bool AlwaysWritePreciseTimes() const { return FAlwaysWritePreciseTimes; }
  void SetAlwaysWritePreciseTimes(bool value) { FAlwaysWritePreciseTimes = value; }
  TXMPWritePolicy XMPWritePolicy() const;
  void SetXMPWritePolicy(TXMPWritePolicy value);

  // Typed values (reading side).
  TDateTimeTagValue DateTime() const;
  TDateTimeTagValue DateTimeOriginal() const;
  TDateTimeTagValue DateTimeDigitized() const;
  QString ImageDescription() const;
  QString CameraMake() const;
  QString CameraModel() const;
  QString Software() const;
  QString Copyright() const;
  QString Author() const;
  QString Title() const;
  QString Comments() const;
  QString Keywords() const;
  QString Subject() const;
  QString CameraOwnerName() const;
  QString ImageUniqueID() const;
  TTiffLongWordFraction ExposureTime() const;
  TTiffLongWordFraction FNumber() const;
  TTiffLongWordFraction FocalLength() const;
  TTiffLongWordFraction DigitalZoomRatio() const;
  TLongWordTagValue ExifImageWidth() const;
  TLongWordTagValue ExifImageHeight() const;
  TTiffLongWordFraction GPSAltitude() const;
  TTiffLongWordFraction GPSSpeed() const;
  TTiffOrientation Orientation() const;
  const TISOSpeedRatings& ISOSpeedRatings() const { return *FISOSpeedRatings; }
  // The ISO speed the photo was taken at: ISOSpeedRatings (PhotographicSensitivity),
  // else RecommendedExposureIndex or ISOSpeed (which also hold speeds above
  // the 65535 the first can say), else what a maker note keeps; 0 unknown.
  quint32 ISOSpeed() const;
  QString LensMake() const;
  QString LensModel() const;
  TLensRange LensSpecification() const;  // LensInfo
  // The lens's name in the XMP packet: aux:Lens, else exifEX:LensModel.
  QString XMPLensName() const;
  const TGPSLatitude& GPSLatitude() const { return *FGPSLatitude; }
  const TGPSLongitude& GPSLongitude() const { return *FGPSLongitude; }
  const TGPSLatitude& GPSDestLatitude() const { return *FGPSDestLatitude; }
  const TGPSLongitude& GPSDestLongitude() const { return *FGPSDestLongitude; }
  const TResolution& Resolution() const { return *FResolution; }
  const TResolution& ThumbnailResolution() const { return *FThumbnailResolution; }

  // Writing side (ExifWriter.cpp):
  // Each setter writes its EXIF tag, then the matching XMP property through the
  // packet's write policy; an empty or missing value removes both.
  void SetDateTime(TDateTimeTagValue value);
  void SetDateTimeOriginal(TDateTimeTagValue value);
  void SetDateTimeDigitized(TDateTimeTagValue value);
  void SetImageDescription(const QString& value);
  void SetCameraMake(const QString& value);
  void SetCameraModel(const QString& value);
  void SetSoftware(const QString& value);
  void SetCopyright(const QString& value);
  void SetAuthor(const QString& value);
  void SetTitle(const QString& value);
  void SetComments(const QString& value);
  void SetKeywords(const QString& value);
  void SetSubject(const QString& value);
  void SetCameraOwnerName(const QString& value);
  void SetImageUniqueID(const QString& value);
  void SetExposureTime(TTiffLongWordFraction value);
  void SetFNumber(TTiffLongWordFraction value);
  void SetFocalLength(TTiffLongWordFraction value);
  void SetDigitalZoomRatio(TTiffLongWordFraction value);
  void SetExifImageWidth(TLongWordTagValue value);
  void SetExifImageHeight(TLongWordTagValue value);
  void SetGPSAltitude(TTiffLongWordFraction value);
  void SetGPSSpeed(TTiffLongWordFraction value);
  void SetOrientation(TTiffOrientation value);
  // Windows star rating of tag 18246: 0 (none) to 5.
  int UserRating() const;
  void SetUserRating(int stars);

  // Raised by sections when a tag changes.
  void Changed(TExifSection* section);
  // The thumbnail image reports a change.
  void ThumbnailChanged();

 protected:
  // The section class: a plain data object rewrites tags in place only.
  virtual TExifSectionPtr CreateSection(TExifSectionKind kind);
  void CreateSections();
  void LoadTiffBlock(QIODevice& stream, bool tiffFile);
  void KeepMakerNoteReach(TExifTag& note, ITiffParser& parser);
  void ResetMakerNote();
  void LoadFromJPEGStream(QIODevice& stream);
  void LoadThumbnailPastSegment(QIODevice& stream, qint64 segmentEnd);
  bool LoadFromPSDStream(QIODevice& stream);
  void LoadFromTIFFStream(QIODevice& stream);
  // Thumbnail access for TExifData; the base only keeps what was loaded.
  void SetThumbnailOrNil(std::unique_ptr<TExifThumbnail> image);
  void ParseMakerNote();

  bool FAlwaysWritePreciseTimes = false;
  bool FChangedWhileUpdating = false;
  std::unique_ptr<TIPTCData> FEmbeddedIPTC;
  TEndianness FEndianness = SmallEndian;
  bool FEnforceASCII = true;
  bool FEnsureEnumsInRange = true;
  std::unique_ptr<TGPSLatitude> FGPSLatitude;
  std::unique_ptr<TGPSLatitude> FGPSDestLatitude;
  std::unique_ptr<TGPSLongitude> FGPSLongitude;
  std::unique_ptr<TGPSLongitude> FGPSDestLongitude;
  std::unique_ptr<TISOSpeedRatings> FISOSpeedRatings;
  TExifMakerNoteClass FMakerNoteType;
  std::unique_ptr<TExifMakerNote> FMakerNoteValue;
  qint64 FOffsetBase = 0;
  bool FModified = false;
  std::unique_ptr<TResolution> FResolution;
  std::array<TExifSectionPtr, ExifSectionCount> FSections;
  std::unique_ptr<TExifThumbnail> FThumbnailOrNil;
  QByteArray FThumbnailStrips;
  std::unique_ptr<TResolution> FThumbnailResolution;
  int FUpdateCount = 0;
  std::unique_ptr<TXMPPacket> FXMPPacket;
  TExifNotifyEvent FOnChange;
  TJPEGMetadataKinds FMetadataInSource = 0;
  qint64 FXMPSegmentPosition = 0;
  qint64 FXMPPacketSizeInSource = 0;
  bool FSectionsCreated = false;
  bool FParsingMakerNote = false;
};

// ---------------------------------------------------------------------------
// TExifData: extendable sections, the thumbnail, and the writing side.

class TExifData : public TCustomExifData {
 public:
  TExifData();
  ~TExifData() override;

  TExtendableExifSection& Sections(TExifSectionKind kind);
  const TExtendableExifSection& Sections(TExifSectionKind kind) const;
  TExtendableExifSection& operator[](TExifSectionKind kind) { return Sections(kind); }

  // The thumbnail, created empty on first use. Setting nullptr or an empty
  // image frees it; otherwise the image is copied in.
  TExifThumbnail& Thumbnail();
  void SetThumbnail(const TExifThumbnail* image);

  bool RemovePaddingTagsOnSave() const { return FRemovePaddingTagsOnSave; }
  void SetRemovePaddingTagsOnSave(bool value) { FRemovePaddingTagsOnSave = value; }

  // Writing side (ExifWriter.cpp):
  // The TIFF block at the stream's position (offsets relative to it). Pointer
  // tags, padding and the thumbnail tags are brought up to date first.
  void SaveToStream(QIODevice& stream, bool withThumbnail = true);
  QByteArray SaveToBlock(bool withThumbnail = true, bool withMakerNoteReach = true);
  // The block as it goes into one APP1 segment: an uncompressed thumbnail too
  // large for it is replaced by a JPEG one made from picture (when given), a
  // thumbnail that still does not fit is left out; EMetadataTooLarge when
  // even the block without it is too large.
  QByteArray SegmentBlock(const TJPEGImage* picture = nullptr);
  // Why the last block saved with its thumbnail went without it ("" when it
  // went with it, or there was none): a caller tells the user, as a thumbnail
  // must not go missing unnoticed.
  const QString& ThumbnailLeftOut() const { return FThumbnailLeftOut; }
  void SetThumbnailLeftOut(const QString& reason) { FThumbnailLeftOut = reason; }
  // ExifImageWidth and ExifImageHeight, where the EXIF sub-directory has them.
  void UpdatePixelDimensions(quint32 width, quint32 height);
  void RemovePaddingTags();
  void RemoveMakerNote();
  // Copies the JPEG in inStream to outStream with this EXIF block and the XMP
  // packet as its APP1 segments (EXIF pixel dimensions refreshed first).
  // When the EXIF block cannot fit one segment the thumbnail is left out; when
  // it still cannot, EMetadataTooLarge is raised.
  void WriteToJPEGStream(QIODevice& inStream, QIODevice& outStream);
  // Shrinks a thumbnail larger than 160 x 120 to fit that box.
  void StandardizeThumbnail();
  // A new thumbnail drawn from the picture, fitted into width x height.
  void CreateThumbnail(const TJPEGImage& source, int width = 160, int height = 120);

 protected:
  TExifSectionPtr CreateSection(TExifSectionKind kind) override;

  bool FRemovePaddingTagsOnSave = true;
  QString FThumbnailLeftOut;
};

// The APP1 rewrite of WriteToJPEGStream with only an XMP source: the XMP
// segment is replaced and the EXIF segment kept (ExifWriter.cpp).
void ReplaceXMPSegment(QIODevice& inStream, QIODevice& outStream, const TXMPPacket& packet);

// A value of type T at a byte offset of a tag's data (machine byte order);
// zero when it would lie outside the data.
template <typename T>
T ReadRawValue(const QByteArray& bytes, qsizetype offset) {
  T v{};
  if (offset >= 0 && offset + qsizetype(sizeof(T)) <= bytes.size())
    std::memcpy(&v, bytes.constData() + offset, sizeof(T));
  return v;
}

// Text of bytes in the Windows-1252 code page.
QString AnsiBytesToString(const char* data, int size);
QByteArray StringToAnsiBytes(const QString& text);
// The text of a dtAscii tag: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (as older Windows programs wrote it). The writers store UTF-8,
// which reads back the same here and is what other readers expect.
QString ExifTextToString(const char* data, int size);
QByteArray StringToExifText(const QString& text);
// The EXIF date text "YYYY:MM:DD HH:MM:SS"; false unless it is a valid date.
bool TryExifDateTextToDateTime(const QString& text, double& value);
