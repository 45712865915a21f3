// TiffUtils: the TIFF structure an EXIF block is made of, and a defensive
// parser that turns a stream holding such a block into directories and tags.
//
// A damaged directory loads as far as it can be trusted and reports load-error
// flags; the parser raises only for an unreadable header (EInvalidTiffData)
// and for a read failing inside a range that was already checked (EReadError).
// Directories and tags read the stream lazily: it must stay alive and
// unchanged while any of them is in use.
#pragma once

#include "metadata/container/BaseUtils.h"
#include "metadata/container/StreamHelper.h"
#include "metadata/container/TagIDs.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

inline constexpr const char* SInvalidTiffData = "Invalid TIFF data";
inline constexpr const char* SRangeCheckError = "Range check error";

class EInvalidTiffData : public EMirnExifException {
 public:
  explicit EInvalidTiffData(const std::string& message = SInvalidTiffData) : EMirnExifException(message) {}
};

// A value does not fit the type it is to be stored in.
class ERangeCheckError : public EMirnExifException {
 public:
  explicit ERangeCheckError(const std::string& message = SRangeCheckError) : EMirnExifException(message) {}
};

// ---------------------------------------------------------------------------
// Data types

enum TTiffDataType : uint16_t {
  dtByte = 1,              // BYTE
  dtAscii = 2,             // ASCII, NUL-terminated
  dtWord = 3,              // SHORT
  dtLongWord = 4,          // LONG
  dtLongWordFraction = 5,  // RATIONAL
  dtShortInt = 6,          // SBYTE
  dtUndefined = 7,         // UNDEFINED
  dtSmallInt = 8,          // SSHORT
  dtLongInt = 9,           // SLONG
  dtLongIntFraction = 10,  // SRATIONAL
  dtSingle = 11,           // FLOAT
  dtDouble = 12,           // DOUBLE
  dtSubDirectory = 13      // IFD
};

// Bytes per element; 0 for a code outside 1..13.
int TiffElementSize(TTiffDataType dataType);
inline bool IsKnownTiffDataType(uint16_t code) { return code >= dtByte && code <= dtSubDirectory; }

// A set of data types in 16 bits (bit n = code n).
class TTiffDataTypes {
 public:
  constexpr TTiffDataTypes() = default;
  constexpr TTiffDataTypes(std::initializer_list<TTiffDataType> types) {
    for (TTiffDataType T : types)
      if (T < 16) FBits = uint16_t(FBits | (1u << T));
  }
  static constexpr TTiffDataTypes All() {
    TTiffDataTypes R;
    R.FBits = 0x3FFE;  // codes 1..13
    return R;
  }
  // Codes above 15 are never members.
  constexpr bool Contains(uint16_t code) const { return code < 16 && (FBits & (1u << code)) != 0; }

 private:
  uint16_t FBits = 0;
};

// ---------------------------------------------------------------------------
// Directory entries and load errors

// One 12-byte entry as found.
struct TTiffTagInfo {
  uint32_t HeaderOffset = 0;  // of the entry, from the TIFF base
  uint32_t DataOffset = 0;    // of the value, from the TIFF base (HeaderOffset + 8 when inline)
  TTiffTagID ID = 0;
  TTiffDataType DataType = TTiffDataType(0);  // as stored
  int32_t ElementCount = 0;                   // as stored; -1 when the value's location failed the checks

  // The type is known and count × element size is neither negative nor
  // beyond the 32-bit signed range (a count that would wrap is ill-formed).
  bool IsWellFormed() const;
  // Count × element size when well-formed, else 0.
  int32_t DataSize() const;
};

using TTiffTagInfoDynArray = std::vector<TTiffTagInfo>;

enum TMetadataLoadError {
  leBadOffset,    // the directory's start or its count lies outside the stream
  leBadTagCount,  // the count is larger than the stream can hold, or the list was cut short
  leBadTagHeader  // at least one entry is ill-formed
};

class TMetadataLoadErrors {
 public:
  constexpr TMetadataLoadErrors() = default;
  constexpr TMetadataLoadErrors(std::initializer_list<TMetadataLoadError> errors) {
    for (TMetadataLoadError E : errors) Include(E);
  }
  constexpr bool Contains(TMetadataLoadError e) const { return (FBits & (1u << e)) != 0; }
  constexpr void Include(TMetadataLoadError e) { FBits = uint8_t(FBits | (1u << e)); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool operator==(const TMetadataLoadErrors& other) const { return FBits == other.FBits; }

 private:
  uint8_t FBits = 0;
};

// ---------------------------------------------------------------------------
// Fractions: 8 bytes, numerator then denominator, as in the file.

struct TTiffLongWordFraction {
  uint32_t Numerator = 0;
  uint32_t Denominator = 0;

  static TTiffLongWordFraction Create(uint32_t aNumerator, uint32_t aDenominator);
  // From a decimal with four places (rounded to 1/10000), reduced; the low 32
  // bits of the reduced numbers are kept.
  static TTiffLongWordFraction Create(double quotient);
  // From a value already scaled by 10000.
  static TTiffLongWordFraction CreateFromScaled(int64_t scaled);
  // "n/d" or "n"; anything else gives 0/0.
  static TTiffLongWordFraction CreateFromString(const QString& text);
  static TTiffLongWordFraction CreateMissingOrInvalid() { return {}; }

  bool MissingOrInvalid() const { return Denominator == 0; }
  long double Quotient() const;
  // "" for 0/0 (any n/0), "n" for n/1, else "n/d".
  QString AsString() const;
  uint64_t PackedValue() const;
  bool operator==(const TTiffLongWordFraction&) const = default;
};

struct TTiffLongIntFraction {
  int32_t Numerator = 0;
  int32_t Denominator = 0;

  static TTiffLongIntFraction Create(int32_t aNumerator, int32_t aDenominator);
  // As above; a reduced result that does not fit 32 bits raises ERangeCheckError.
  static TTiffLongIntFraction Create(double quotient);
  static TTiffLongIntFraction CreateFromScaled(int64_t scaled);
  static TTiffLongIntFraction CreateFromString(const QString& text);
  static TTiffLongIntFraction CreateMissingOrInvalid() { return {}; }

  bool MissingOrInvalid() const { return Denominator == 0; }
  long double Quotient() const;
  QString AsString() const;
  uint64_t PackedValue() const;
  bool operator==(const TTiffLongIntFraction&) const = default;
};

// ---------------------------------------------------------------------------
// Interfaces. The EXIF model implements ITiffTag and ITiffDirectory as well,
// so the writer takes either a found directory or a modelled section.

class ITiffDirectory;
class IFoundTiffDirectory;
class ITiffParser;

// Its Data holds the value bytes in machine byte order.
class ITiffTag : public virtual IMetadataBlock {
 public:
  virtual TTiffDataType DataType() const = 0;
  // The owning directory; the tag keeps it alive.
  virtual ITiffDirectory* Parent() const = 0;
  virtual int32_t ElementCount() const = 0;
  virtual TTiffTagID ID() const = 0;
  virtual qint64 OriginalDataOffset() const = 0;
};

class ITiffDirectoryEnumerator {
 public:
  virtual ~ITiffDirectoryEnumerator() = default;
  virtual std::shared_ptr<ITiffTag> Current() = 0;
  virtual bool MoveNext() = 0;
};

class ITiffDirectory {
 public:
  virtual ~ITiffDirectory() = default;
  // The tags in file order (a fresh tag object for each entry).
  virtual std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() = 0;
  // Position in the main chain; the owner tag's ID for a sub-directory; -1 detached.
  virtual int Index() const = 0;
  // Null for a directory of the main chain.
  virtual ITiffDirectory* Parent() const = 0;
  virtual int TagCount() const = 0;
  // Scans in ascending ID order and stops at the first ID >= the wanted one.
  virtual bool FindTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) = 0;
  virtual bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes = TTiffDataTypes::All(),
                         int32_t minElementCount = 1, int32_t maxElementCount = INT32_MAX) = 0;
};

class IFoundTiffDirectory : public virtual ITiffDirectory {
 public:
  virtual TMetadataLoadErrors LoadErrors() const = 0;
  virtual std::shared_ptr<ITiffParser> Parser() const = 0;
  virtual TTiffTagInfoDynArray TagInfo() const = 0;
  // No valid next-IFD link follows this directory.
  virtual bool IsLastDirectoryInFile() const = 0;
  virtual bool IsThumbnailDirectory() = 0;
  // Loads the JPEG thumbnail (tag 513) into dest; False when there is none or
  // it cannot be loaded (errors from dest are swallowed).
  virtual bool TryLoadThumbnail(IStreamPersist& dest) = 0;
  // The same, giving the thumbnail's JPEG bytes.
  virtual bool TryLoadThumbnail(QByteArray& dest) = 0;
};

// Walks the main chain: IFD0, IFD1, ... (MoveNext, then Current).
class TTiffParserEnumerator {
 public:
  TTiffParserEnumerator() = default;
  TTiffParserEnumerator(std::shared_ptr<ITiffParser> source, qint64 maxPossibleOffset, int32_t nextOffset);

  // Also answers False when the next link leads back to a directory already
  // visited, so a walk over a cyclic chain ends.
  bool MoveNext();
  std::shared_ptr<IFoundTiffDirectory> Current() const { return FCurrent; }

 private:
  std::shared_ptr<IFoundTiffDirectory> FCurrent;
  std::set<int32_t> FVisited;
  qint64 FMaxPossibleOffset = 0;
  int FNextIndex = 0;
  int32_t FNextOffset = 0;
  std::shared_ptr<ITiffParser> FSource;
};

class ITiffParser {
 public:
  virtual ~ITiffParser() = default;
  virtual qint64 BasePosition() const = 0;  // stream position of the TIFF header
  virtual TEndianness Endianness() const = 0;
  virtual TTiffParserEnumerator GetEnumerator() = 0;
  virtual QIODevice& Stream() const = 0;
  // Fills buffer (at least info.DataSize() bytes) with the value in machine
  // byte order; a short read raises EReadError.
  virtual void ReadTagData(const TTiffTagInfo& info, void* buffer) = 0;
  virtual QByteArray ReadTagData(const TTiffTagInfo& info) = 0;
  // The directory a pointer tag points to, when it can be trusted.
  virtual bool TryParseSubDirectory(ITiffTag& offsetTag, std::shared_ptr<IFoundTiffDirectory>& directory) = 0;
  virtual bool TryParseSubDirectory(std::shared_ptr<ITiffDirectory> parent, const TTiffTagInfo& offsetTag,
                                    std::shared_ptr<IFoundTiffDirectory>& directory) = 0;
};

// ---------------------------------------------------------------------------
// Unit operations

// Reads 4 bytes: "II" or "MM", then 42 stored as 2A 00 (SmallEndian) or 00 2A
// (BigEndian). The position is restored unless the header is valid and
// moveOnSuccess is set.
bool TryReadTiffHeader(QIODevice& stream, TEndianness& endianness, bool moveOnSuccess = false);

// A parser over the TIFF block at the stream's current position; raises
// EInvalidTiffData "Invalid TIFF data" for an unreadable header. An owned
// stream is freed with the parser (or at once when the header is bad).
std::shared_ptr<ITiffParser> ParseTiff(QIODevice* stream, TStreamOwnership streamOwnership = soReference);
std::shared_ptr<ITiffParser> ParseTiff(QIODevice& stream);

// The value bytes of a tag exactly as stored, without the byte-order work of
// ReadTagData: IPTC and XMP carried in a tag are byte streams whatever the
// tag's type says (a LONG-typed IPTC tag of a big-endian block must not be
// swapped in 4-byte groups). False when they lie outside the stream; the
// stream's position is kept.
bool TryReadRawTagData(ITiffParser& parser, const TTiffTagInfo& info, QByteArray& bytes);
// The same for the first well-formed tag with the ID in the first directory of
// the TIFF block at the stream's position.
bool TryReadFirstDirectoryTag(QIODevice& stream, TTiffTagID id, QByteArray& bytes);

// One detached directory (index -1, no parent) at basePosition + offset, value
// offsets shifted by internalOffset. The stream is referenced.
void ParseTiffDirectory(QIODevice& stream, TEndianness endianness, std::shared_ptr<IFoundTiffDirectory>& directory,
                        qint64 basePosition, qint64 offset, qint64 internalOffset);

// Whether a tag may point at a sub-directory (count 1; type IFD, or LONG with
// an ID that is not a size or an offset of image data).
bool IsSubDirectoryCandidate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount);

// Loads one directory's entries; see the parser's rules. Leaves the stream
// right after the last entry read (or at its end for a bad offset).
void LoadTiffDirectory(QIODevice& stream, TEndianness endianness, qint64 basePosition, qint64 offset,
                       qint64 internalOffset, TTiffTagInfoDynArray& tags, TMetadataLoadErrors& loadErrors);
