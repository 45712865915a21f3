// BaseUtils: the container layer of the metadata library. JPEG marker segments
// (enumerating, holding, writing, removing), Photoshop image resource blocks
// (inside an APP13 segment or a PSD file), and the tests that tell from a
// block's first bytes whether it carries EXIF, XMP or IPTC data.
//
// Nothing here knows what an EXIF tag, IPTC dataset or XMP property means.
// Interfaces are abstract classes held by std::shared_ptr.
#pragma once

#include "metadata/container/StreamHelper.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <bitset>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Exceptions

inline constexpr const char* SInvalidJPEGHeader = "JPEG header is not valid";
inline constexpr const char* SInvalidPSDHeader = "Photoshop (PSD) file header is not valid";
inline constexpr const char* SUnsupportedGraphicFormat = "Unsupported graphic format";
inline constexpr const char* SJPEGSegmentTooLarge = "JPEG segment is too large";

class EInvalidJPEGHeader : public EMirnExifException {
 public:
  explicit EInvalidJPEGHeader(const std::string& message = SInvalidJPEGHeader) : EMirnExifException(message) {}
};

class EInvalidPSDHeader : public EMirnExifException {
 public:
  explicit EInvalidPSDHeader(const std::string& message = SInvalidPSDHeader) : EMirnExifException(message) {}
};

class EUnsupportedGraphicFormat : public EMirnExifException {
 public:
  explicit EUnsupportedGraphicFormat(const std::string& message = SUnsupportedGraphicFormat)
      : EMirnExifException(message) {}
};

// A segment whose data would not fit the 16-bit length field; writing it
// would produce a corrupt file, so it is refused instead.
class EJPEGSegmentTooLarge : public EMirnExifException {
 public:
  explicit EJPEGSegmentTooLarge(const std::string& message = SJPEGSegmentTooLarge) : EMirnExifException(message) {}
};

// ---------------------------------------------------------------------------
// Persistence interfaces

// Anything that can load itself from, and save itself to, a stream: a data
// source for blocks, a graphic for the JPEG helpers below.
class IStreamPersist {
 public:
  virtual ~IStreamPersist() = default;
  virtual void LoadFromStream(QIODevice& stream) = 0;
  virtual void SaveToStream(QIODevice& stream) = 0;
};

class IStreamPersistEx : public virtual IStreamPersist {
 public:
  virtual bool Empty() = 0;
};

// ---------------------------------------------------------------------------
// JPEG markers

using TJPEGMarker = uint8_t;

inline constexpr TJPEGMarker jmTEM = 0x01;
inline constexpr TJPEGMarker jmSOF0 = 0xC0;  // baseline
inline constexpr TJPEGMarker jmSOF1 = 0xC1;
inline constexpr TJPEGMarker jmSOF2 = 0xC2;  // progressive
inline constexpr TJPEGMarker jmSOF3 = 0xC3;
inline constexpr TJPEGMarker jmDHT = 0xC4;
inline constexpr TJPEGMarker jmSOF5 = 0xC5;
inline constexpr TJPEGMarker jmSOF6 = 0xC6;
inline constexpr TJPEGMarker jmSOF7 = 0xC7;
inline constexpr TJPEGMarker jmRST0 = 0xD0;
inline constexpr TJPEGMarker jmRST7 = 0xD7;
inline constexpr TJPEGMarker jmSOI = 0xD8;
inline constexpr TJPEGMarker jmEOI = 0xD9;
inline constexpr TJPEGMarker jmSOS = 0xDA;
inline constexpr TJPEGMarker jmDQT = 0xDB;
inline constexpr TJPEGMarker jmDRI = 0xDD;
inline constexpr TJPEGMarker jmApp0 = 0xE0;   // JFIF
inline constexpr TJPEGMarker jmApp1 = 0xE1;   // EXIF, XMP
inline constexpr TJPEGMarker jmApp2 = 0xE2;   // ICC profile
inline constexpr TJPEGMarker jmApp13 = 0xED;  // Photoshop image resources
inline constexpr TJPEGMarker jmApp15 = 0xEF;
inline constexpr TJPEGMarker jmComment = 0xFE;

// Markers that carry no length field: 0x00, TEM and RST0..7, SOI, EOI.
bool JPEGMarkerHasLength(TJPEGMarker marker);

// A set of marker numbers 0..255.
class TJPEGMarkers {
 public:
  TJPEGMarkers() = default;
  TJPEGMarkers(std::initializer_list<TJPEGMarker> markers);
  static TJPEGMarkers All();

  bool Contains(TJPEGMarker marker) const { return FBits.test(marker); }
  void Include(TJPEGMarker marker) { FBits.set(marker); }
  void Exclude(TJPEGMarker marker) { FBits.reset(marker); }
  bool IsEmpty() const { return FBits.none(); }
  int Count() const { return int(FBits.count()); }

  TJPEGMarkers operator-(const TJPEGMarkers& other) const;
  bool operator==(const TJPEGMarkers& other) const { return FBits == other.FBits; }

 private:
  std::bitset<256> FBits;
};

// ---------------------------------------------------------------------------
// Metadata blocks

// A block of bytes that may carry EXIF, IPTC or XMP data. With CheckID the
// block's own identifier (segment marker, resource type, tag ID) must match
// as well as the content.
class IMetadataBlock {
 public:
  virtual ~IMetadataBlock() = default;
  virtual QBuffer& Data() = 0;
  virtual bool IsExifBlock(bool checkId = true) = 0;
  virtual bool IsIPTCBlock(bool checkId = true) = 0;
  virtual bool IsXMPBlock(bool checkId = true) = 0;
};

// The content rules alone, on bytes from their start (for use by anyone who
// holds bytes without a block).
bool HasExifBlockContent(const char* data, qint64 size);
bool HasXMPBlockContent(const char* data, qint64 size);
bool HasIPTCBlockContent(const char* data, qint64 size);

// The 6 bytes "Exif" 00 00 before a TIFF block in an APP1 segment, and the
// 29-byte XMP namespace signature (with its zero byte) before an XMP packet.
extern const QByteArray ExifSegmentHeader;
extern const QByteArray XMPSegmentHeader;

class TMetadataBlock : public virtual IMetadataBlock, public std::enable_shared_from_this<TMetadataBlock> {
 public:
  TMetadataBlock();
  // Lets dataSource (when given) save itself into Data.
  explicit TMetadataBlock(IStreamPersist* dataSource);
  // Copies bytesToRead bytes from source when the count is positive
  // (EReadError when source is short).
  TMetadataBlock(QIODevice& source, qint64 bytesToRead);

  TDataStream& Data() override { return FData; }
  bool IsExifBlock(bool checkId = true) override;
  bool IsIPTCBlock(bool checkId = true) override;
  bool IsXMPBlock(bool checkId = true) override;

 protected:
  // Whether the block's own identifier marks it as a carrier of the kind.
  virtual bool ExifIDMatches() { return false; }
  virtual bool IPTCIDMatches() { return false; }
  virtual bool XMPIDMatches() { return false; }

  TDataStream FData;
};

// ---------------------------------------------------------------------------
// Photoshop image resource blocks

inline constexpr uint16_t AdobeIPTCTypeID = 1028;  // 0x0404 IPTC-NAA record
inline constexpr uint16_t AdobeExifTypeID = 1058;  // 0x0422
inline constexpr uint16_t AdobeXMPTypeID = 1060;   // 0x0424

class IAdobeResBlock : public virtual IMetadataBlock, public virtual IStreamPersist {
 public:
  virtual QByteArray Signature() = 0;  // always 4 bytes
  virtual void SetSignature(const QByteArray& value) = 0;
  virtual uint16_t TypeID() = 0;
  virtual void SetTypeID(uint16_t value) = 0;
  virtual QByteArray Name() = 0;
  virtual void SetName(const QByteArray& value) = 0;
  virtual qint64 TotalSize() = 0;
  virtual bool LoadedCleanly() = 0;
  virtual bool HasIPTCData() = 0;  // IsIPTCBlock(true)
};

class IAdobeResBlockEnumerator {
 public:
  virtual ~IAdobeResBlockEnumerator() = default;
  virtual std::shared_ptr<IAdobeResBlock> Current() = 0;
  virtual bool MoveNext() = 0;
};

class TAdobeBlock : public TMetadataBlock, public virtual IAdobeResBlock {
 public:
  // Empty: signature a zero byte and three spaces, type 0, no name or data.
  TAdobeBlock();
  // Loads from the stream (see LoadFromStream).
  explicit TAdobeBlock(QIODevice& stream);
  TAdobeBlock(const QByteArray& aSignature, uint16_t aTypeId, const QByteArray& aName, IStreamPersist* aDataSource);
  TAdobeBlock(const QByteArray& aSignature, uint16_t aTypeId, const QByteArray& aName, const QByteArray& aData);

  QByteArray Signature() override { return FSignature; }
  // Up to 4 bytes are taken; a shorter value is followed by a zero byte and spaces.
  void SetSignature(const QByteArray& value) override;
  uint16_t TypeID() override { return FTypeID; }
  void SetTypeID(uint16_t value) override { FTypeID = value; }
  QByteArray Name() override { return FName; }
  void SetName(const QByteArray& value) override { FName = value; }
  // 11 + n + (1 if n is even) + d, rounded up to even.
  qint64 TotalSize() override;
  bool LoadedCleanly() override { return FLoadedCleanly; }
  bool HasIPTCData() override { return IsIPTCBlock(true); }

  // Never raises for a short block: it then stops with LoadedCleanly false.
  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) override;

 protected:
  bool ExifIDMatches() override { return FTypeID == AdobeExifTypeID; }
  bool IPTCIDMatches() override { return FTypeID == AdobeIPTCTypeID; }
  bool XMPIDMatches() override { return FTypeID == AdobeXMPTypeID; }

 private:
  void Reset();

  QByteArray FSignature;
  uint16_t FTypeID = 0;
  QByteArray FName;
  bool FLoadedCleanly = true;
};

// Enumerates the resource blocks from the stream's current position to its end.
class TAdobeResBlockEnumerator : public IAdobeResBlockEnumerator {
 public:
  // A null stream yields nothing. keepAlive holds whatever owns a referenced stream.
  TAdobeResBlockEnumerator(QIODevice* aStream, TStreamOwnership aStreamOwnership,
                           std::shared_ptr<void> keepAlive = nullptr);
  ~TAdobeResBlockEnumerator() override;
  TAdobeResBlockEnumerator(const TAdobeResBlockEnumerator&) = delete;
  TAdobeResBlockEnumerator& operator=(const TAdobeResBlockEnumerator&) = delete;

  std::shared_ptr<IAdobeResBlock> Current() override { return FCurrent; }
  bool MoveNext() override;
  QIODevice* Stream() const { return FStream; }

 protected:
  void ReleaseStream();

  QIODevice* FStream = nullptr;
  TStreamOwnership FStreamOwnership = soReference;
  std::shared_ptr<void> FKeepAlive;
  qint64 FNextPos = 0;
  qint64 FPosTooFar = 0;
  std::shared_ptr<IAdobeResBlock> FCurrent;
};

// ---------------------------------------------------------------------------
// Photoshop files

enum TAdobeColorMode : uint16_t {
  cmMonochrome = 0,
  cmGrayscale = 1,
  cmIndexed = 2,
  cmRGB = 3,
  cmCMYK = 4,
  cmMultichannel = 7,
  cmHalftone = 8,
  cmLAB = 9
};

struct TPSDHeaderInfo {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t Channels = 0;
  uint16_t Depth = 0;
  TAdobeColorMode ColorMode = cmMonochrome;
  QByteArray PaletteData;
};

struct TPSDInfo {
  TPSDHeaderInfo Header;
  qint64 ResourceSectionSize = 0;  // stored length + 4
  qint64 LayersSectionSize = 0;    // stored length + 4
  qint64 ResourceSectionOffset() const { return 30 + Header.PaletteData.size(); }
  qint64 LayersSectionOffset() const { return ResourceSectionOffset() + ResourceSectionSize; }
};

// Reads a PSD header into Info and enumerates the resource section's blocks.
// Raises EInvalidPSDHeader for a bad header or a negative section length,
// EReadError when the fixed header fields are short.
class TAdobeResBlockParser : public TAdobeResBlockEnumerator {
 public:
  TAdobeResBlockParser(QIODevice* aStream, TPSDInfo& info, TStreamOwnership aStreamOwnership = soReference);
};

bool HasPSDHeader(QIODevice& stream);

// ---------------------------------------------------------------------------
// JPEG segments

class IJPEGSegment : public virtual IMetadataBlock, public virtual IStreamPersistEx {
 public:
  // The resource blocks of an Adobe APP13 segment; nothing for any other segment.
  virtual std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() = 0;
  virtual TJPEGMarker MarkerNum() = 0;
  virtual bool IsAdobeApp13() = 0;
};

class IFoundJPEGSegment : public virtual IJPEGSegment {
 public:
  virtual qint64 Offset() = 0;        // stream position of the marker's FF
  virtual qint64 OffsetOfData() = 0;  // Offset + 4
  virtual qint64 TotalSize() = 0;     // data size + 4 (+ 2 without a length)
  // FF fill bytes the parser skipped right before Offset (they belong to the
  // marker: removing the segment removes them too).
  virtual qint64 FillBytes() const = 0;
};

class IJPEGHeaderParser {
 public:
  virtual ~IJPEGHeaderParser() = default;
  virtual std::shared_ptr<IFoundJPEGSegment> Current() = 0;
  virtual std::shared_ptr<IJPEGHeaderParser> GetEnumerator() = 0;
  virtual bool MoveNext() = 0;
};

// One segment held in memory: the marker and the bytes after the length field.
class TUserJPEGSegment : public TMetadataBlock, public virtual IJPEGSegment {
 public:
  explicit TUserJPEGSegment(TJPEGMarker aMarkerNum = 0, IStreamPersist* aSource = nullptr);
  TUserJPEGSegment(TJPEGMarker aMarkerNum, const QByteArray& aData);

  TJPEGMarker MarkerNum() override { return FMarkerNum; }
  // 0, 14 ("Photoshop 3.0" + 00) or 19 ("Adobe_Photoshop2.5:"); set by IsAdobeApp13.
  int AdobeHeaderSize() const { return FAdobeHeaderSize; }
  bool IsAdobeApp13() override;
  std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() override;
  // True when one of the resource blocks is an IPTC block.
  bool IsIPTCBlock(bool checkId = true) override;

  void LoadFromStream(QIODevice& stream) override;
  void SaveToStream(QIODevice& stream) override;
  bool Empty() override { return FData.size() == 0; }

 protected:
  bool ExifIDMatches() override { return FMarkerNum == jmApp1; }
  bool IPTCIDMatches() override { return FMarkerNum == jmApp13; }
  bool XMPIDMatches() override { return FMarkerNum == jmApp1; }

  TJPEGMarker FMarkerNum = 0;
  int FAdobeHeaderSize = 0;
};

// A segment found in a stream; remembers where.
class TFoundJPEGSegment : public TUserJPEGSegment, public virtual IFoundJPEGSegment {
 public:
  // Source is positioned just after the length field (just after the marker
  // number for a marker without length). Reads aDataSize bytes (EReadError when short).
  TFoundJPEGSegment(TJPEGMarker aMarkerNum, qint64 aDataSize, QIODevice& aSource);

  qint64 Offset() override { return FOffset; }
  qint64 OffsetOfData() override { return FOffset + 4; }
  qint64 TotalSize() override;
  qint64 FillBytes() const override { return FFillBytes; }
  void SetFillBytes(qint64 value) { FFillBytes = value; }

 private:
  qint64 FOffset = 0;
  qint64 FFillBytes = 0;
};

class TJPEGHeaderParser : public IJPEGHeaderParser, public std::enable_shared_from_this<TJPEGHeaderParser> {
 public:
  // Raises EReadError when two bytes cannot be read, EInvalidJPEGHeader when
  // they are not FF D8. An owned stream is freed even then.
  TJPEGHeaderParser(QIODevice* jpegStream, const TJPEGMarkers& markersToLookFor,
                    TStreamOwnership streamOwnership = soReference);
  ~TJPEGHeaderParser() override;
  TJPEGHeaderParser(const TJPEGHeaderParser&) = delete;
  TJPEGHeaderParser& operator=(const TJPEGHeaderParser&) = delete;

  std::shared_ptr<IFoundJPEGSegment> Current() override { return FCurrent; }
  std::shared_ptr<IJPEGHeaderParser> GetEnumerator() override;
  bool MoveNext() override;

 private:
  void ReleaseStream();
  bool SearchForEOI();

  QIODevice* FStream = nullptr;
  TStreamOwnership FStreamOwnership = soReference;
  qint64 FStartPos = 0;
  qint64 FSavedPos = 0;
  TJPEGMarker FLastMarker = 0;
  TJPEGMarkers FMarkersToLookFor;
  std::shared_ptr<IFoundJPEGSegment> FCurrent;
};

// ---------------------------------------------------------------------------
// Unit operations

// True when the next two bytes are FF D8; the position is unchanged.
bool HasJPEGHeader(QIODevice& stream);

// A segment parser over the stream from its current position.
std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice& stream,
                                              const TJPEGMarkers& markersToLookFor = TJPEGMarkers::All());
std::shared_ptr<IJPEGHeaderParser> JPEGHeader(QIODevice* stream, const TJPEGMarkers& markersToLookFor,
                                              TStreamOwnership streamOwnership);
// Saves the graphic into a new memory stream that the parser owns.
std::shared_ptr<IJPEGHeaderParser> JPEGHeader(IStreamPersist& graphic,
                                              const TJPEGMarkers& markersToLookFor = TJPEGMarkers::All());
// Over a copy-free view of the bytes; they must outlive the parser.
std::shared_ptr<IJPEGHeaderParser> JPEGHeader(const QByteArray& bytes,
                                              const TJPEGMarkers& markersToLookFor = TJPEGMarkers::All());

// Bytes from the position to the end of the first EOI marker; without EOI, 0
// (zeroIfNoEoi) or the count to the end of the stream. The position is restored.
qint64 GetJPEGDataSize(QIODevice& stream, bool zeroIfNoEoi = false);
qint64 GetJPEGDataSize(const QByteArray& bytes, bool zeroIfNoEoi = false);

void WriteJPEGFileHeader(QIODevice& stream);
// FF, marker, big-endian size + 2, then size bytes taken from data at its
// position (advancing it). size 0 takes the whole of data from its start.
// data over 65533 bytes raises EJPEGSegmentTooLarge (nothing is written).
void WriteJPEGSegment(QIODevice& stream, TJPEGMarker markerNum, QIODevice& data, qint64 size = 0);
void WriteJPEGSegment(QIODevice& stream, TJPEGMarker markerNum, const QByteArray& data);
void WriteJPEGSegment(QIODevice& stream, IJPEGSegment& segment);

// The segment as WriteJPEGSegment writes it.
QByteArray JPEGSegmentBytes(TJPEGMarker markerNum, const QByteArray& data);
QByteArray JPEGSegmentBytes(IJPEGSegment& segment);

// A segment found in a JPEG stream with the bytes it occupies: Start is where
// the fill bytes (FF) in front of its marker begin, End is just after it.
struct TJPEGSegmentSpan {
  std::shared_ptr<IFoundJPEGSegment> Segment;
  qint64 Start = 0;
  qint64 End = 0;
  static TJPEGSegmentSpan Of(const std::shared_ptr<IFoundJPEGSegment>& segment);
};
// Every segment (EOI excepted) from the stream's position up to the scan.
std::vector<TJPEGSegmentSpan> JPEGSegmentSpans(QIODevice& stream);

// One change to a JPEG's bytes: those from Start to End give way to Bytes.
struct TJPEGSegmentEdit {
  qint64 Start = 0;
  qint64 End = 0;
  QByteArray Bytes;

  // The segment goes, and the fill bytes in front of its marker with it: left
  // behind, they would turn a stray byte after it into a bogus marker.
  static TJPEGSegmentEdit Remove(const TJPEGSegmentSpan& span);
  // The segment and its fill bytes give way to bytes.
  static TJPEGSegmentEdit Replace(const TJPEGSegmentSpan& span, const QByteArray& bytes);
  // The segment gives way to bytes; its fill bytes stay in front of them.
  static TJPEGSegmentEdit ReplaceInPlace(IFoundJPEGSegment& segment, const QByteArray& bytes);
  static TJPEGSegmentEdit Insert(qint64 pos, const QByteArray& bytes);
};

// The one routine that rewrites a JPEG's segments: copies input from its
// position to its end into output with the edits made. edits take effect in the
// order of their Start (edits at one place in the order given); bytes an
// earlier edit already replaced are not copied again.
void RewriteJPEGSegments(QIODevice& input, QIODevice& output, std::vector<TJPEGSegmentEdit> edits);
QByteArray RewriteJPEGSegments(const QByteArray& jpeg, std::vector<TJPEGSegmentEdit> edits);

// Removes every segment with a marker in markers (never EOI), with the fill
// bytes before its marker; answers the markers actually removed. The graphic
// reloads itself only when something went.
TJPEGMarkers RemoveJPEGSegments(IStreamPersist& graphic, TJPEGMarkers markers);
// The same from one stream (at its position) into another.
TJPEGMarkers RemoveJPEGSegments(QIODevice& input, QIODevice& output, TJPEGMarkers markers);

std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t typeId, IStreamPersist* dataSource);
std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(uint16_t typeId, const QByteArray& data);

// Marker 0xED, the "Photoshop 3.0" header, then each block saved in turn.
std::shared_ptr<IJPEGSegment> CreateAdobeApp13Segment(const std::vector<std::shared_ptr<IAdobeResBlock>>& blocks = {});

// ---------------------------------------------------------------------------
// Value records: a plain value plus a missing-or-invalid state. A plain value
// converted to a record is never missing.

struct TDateTimeTagValue {
  double FValue = -700000.0;  // days since 30 December 1899; missing below -693593 (year 1)

  TDateTimeTagValue() = default;
  TDateTimeTagValue(double value) : FValue(value) {}
  static TDateTimeTagValue CreateMissingOrInvalid() { return TDateTimeTagValue(); }
  // ISO 8601 ("2016-03-02T10:00:05", "2016-03-02 10:00:05", a date alone) or
  // the EXIF form "2016:03:02 10:00:05"; anything else is missing.
  static TDateTimeTagValue CreateFromString(const QString& text);

  bool MissingOrInvalid() const { return FValue < -693593.0; }
  double Value() const { return FValue; }
  operator double() const { return FValue; }
  auto operator<=>(const TDateTimeTagValue&) const = default;
};

template <typename T>
struct TIntegerTagValue {
  T FValue = 0;
  bool FMissingOrInvalid = true;

  TIntegerTagValue() = default;
  TIntegerTagValue(T value) : FValue(value), FMissingOrInvalid(false) {}
  static TIntegerTagValue CreateMissingOrInvalid() { return TIntegerTagValue(); }
  // A decimal integer in range (surrounding blanks allowed); else missing.
  static TIntegerTagValue CreateFromString(const QString& text);

  bool MissingOrInvalid() const { return FMissingOrInvalid; }
  T Value() const { return FValue; }
  operator T() const { return FValue; }
  // "" when missing, else the value in decimal.
  QString AsString() const { return FMissingOrInvalid ? QString() : QString::number(FValue); }
  bool operator==(const TIntegerTagValue&) const = default;
  // Missing values sort before every present value.
  auto operator<=>(const TIntegerTagValue& other) const {
    if (FMissingOrInvalid != other.FMissingOrInvalid)
      return FMissingOrInvalid ? std::strong_ordering::less : std::strong_ordering::greater;
    return FValue <=> other.FValue;
  }
};

using TLongWordTagValue = TIntegerTagValue<uint32_t>;
using TWordTagValue = TIntegerTagValue<uint16_t>;
using TLongIntTagValue = TIntegerTagValue<int32_t>;

extern template struct TIntegerTagValue<uint32_t>;
extern template struct TIntegerTagValue<uint16_t>;
extern template struct TIntegerTagValue<int32_t>;
