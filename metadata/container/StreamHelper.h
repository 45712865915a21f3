// StreamHelper: byte-order aware reading and writing of numbers on seekable
// streams, the library's base exceptions, and the two memory stream classes
// that metadata blocks and tags expose their bytes through.
//
// Streams are QIODevice objects (QBuffer for memory, QFile for files). Every
// routine works from the device's current position. "Try" routines answer a
// Boolean and never raise; the others raise EReadError / EWriteError.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// Exceptions. Every error the metadata library raises derives from
// EMirnExifException and carries one of the fixed message texts below.

inline constexpr const char* SStreamReadError = "Stream read error";
inline constexpr const char* SStreamWriteError = "Stream write error";
inline constexpr const char* SStreamIsReadOnly = "Stream is read-only";

class EMirnExifException : public std::runtime_error {
 public:
  explicit EMirnExifException(const std::string& message) : std::runtime_error(message) {}
};

// A stream could not do what was asked of it (e.g. "Stream is read-only").
class EStreamError : public EMirnExifException {
 public:
  explicit EStreamError(const std::string& message = SStreamIsReadOnly) : EMirnExifException(message) {}
};

class EReadError : public EStreamError {
 public:
  explicit EReadError(const std::string& message = SStreamReadError) : EStreamError(message) {}
};

class EWriteError : public EStreamError {
 public:
  explicit EWriteError(const std::string& message = SStreamWriteError) : EStreamError(message) {}
};

// ---------------------------------------------------------------------------

enum TEndianness { SmallEndian, BigEndian };

// Whether an object that is handed a stream frees it when done with it.
enum TStreamOwnership { soReference, soOwned };

// Machine byte order.
constexpr TEndianness MachineEndianness() { return SmallEndian; }

// Reads count bytes. If fewer arrive, seeks back by the number actually read
// and answers False.
bool TryReadBuffer(QIODevice& stream, void* buffer, qint64 count);
// The same, but a short read raises EReadError (the position is then rewound too).
void ReadBuffer(QIODevice& stream, void* buffer, qint64 count);

// One byte; at the end of the stream raises EReadError "Stream read error".
uint8_t ReadByte(QIODevice& stream);
bool TryReadByte(QIODevice& stream, uint8_t& value);

bool TryReadWord(QIODevice& stream, TEndianness endianness, uint16_t& value);
bool TryReadLongInt(QIODevice& stream, TEndianness endianness, int32_t& value);
bool TryReadLongWord(QIODevice& stream, TEndianness endianness, uint32_t& value);

// Raising forms of the above.
uint16_t ReadWord(QIODevice& stream, TEndianness endianness);
uint32_t ReadLongWord(QIODevice& stream, TEndianness endianness);
// 8 bytes, all reversed when BigEndian; a short read raises EReadError.
double ReadDouble(QIODevice& stream, TEndianness endianness);

// Writing. A device that is not open for writing raises EStreamError
// "Stream is read-only"; a short write raises EWriteError.
void WriteBuffer(QIODevice& stream, const void* buffer, qint64 count);
void WriteByte(QIODevice& stream, uint8_t value);
void WriteWord(QIODevice& stream, uint16_t value, TEndianness endianness);
void WriteSmallInt(QIODevice& stream, int16_t value, TEndianness endianness);
void WriteLongWord(QIODevice& stream, uint32_t value, TEndianness endianness);
void WriteLongInt(QIODevice& stream, int32_t value, TEndianness endianness);
void WriteDouble(QIODevice& stream, double value, TEndianness endianness);
// UTF-16 code units; BigEndian writes each unit high byte first.
void WriteWideChars(QIODevice& stream, const QString& text, TEndianness endianness);
// The bytes as they are.
void WriteRawBytes(QIODevice& stream, const QByteArray& bytes);
// Formats like QString::asprintf (the format is UTF-8; %s takes UTF-8 text),
// writes the result as UTF-8 without terminator or byte-order mark.
void WriteUTF8Fmt(QIODevice& stream, const char* format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void WriteUTF8(QIODevice& stream, const QString& text);

// Reads length bytes and compares them with signature; seeks back by the bytes
// read when rewind is set or when they do not match.
bool MatchStreamBytes(QIODevice& stream, const void* signature, qint64 length, bool rewind = true);

// Moves to pos, clamped to 0..size, so that a hostile offset can never grow a
// writable memory stream; a later read at the end then fails as it should.
void SeekClamped(QIODevice& stream, qint64 pos);

// Copies count bytes from source's position to dest (count < 0: to the end of
// source). Reads straight from the memory of a QBuffer. A short source raises
// EReadError.
void CopyStreamBytes(QIODevice& dest, QIODevice& source, qint64 count = -1);

// The memory behind a memory stream (a QBuffer), or nullptr for other devices.
// Valid until the buffer is next changed.
const char* StreamMemory(QIODevice& stream);

// ---------------------------------------------------------------------------
// TDataStream: a memory stream that owns its bytes, opened for reading and
// writing. With DisableChanges on, writing, growing and SetSize raise
// EStreamError "Stream is read-only".
class TDataStream : public QBuffer {
 public:
  TDataStream();
  explicit TDataStream(const QByteArray& bytes);

  bool DisableChanges() const { return FDisableChanges; }
  void SetDisableChanges(bool value);

  // Resizes the bytes (new bytes are zero); the position is kept inside them.
  void SetSize(qint64 newSize);
  // Replaces all bytes and rewinds.
  void SetBytes(const QByteArray& bytes);
  // Empties the stream (SetSize(0)).
  void Clear() { SetSize(0); }
  const char* Memory() const { return buffer().constData(); }

 private:
  bool FDisableChanges = false;
};

// TReadBuffer: a read-only stream over a copy of the bytes (a shared one:
// QByteArray copies on write), so it may outlive the array it was made from.
class TReadBuffer : public QBuffer {
 public:
  explicit TReadBuffer(const QByteArray& bytes);
};

// TUserMemoryStream: a read-only stream over memory owned by someone else.
// The memory must outlive the stream (or be changed with ChangeMemory first).
class TUserMemoryStream : public QBuffer {
 public:
  TUserMemoryStream();
  TUserMemoryStream(const void* memory, qint64 size);

  // Points the stream at other memory and rewinds.
  void ChangeMemory(const void* newMemory, qint64 newSize);
  // Always raises EStreamError "Stream is read-only".
  [[noreturn]] void SetSize(qint64 newSize);
  const char* Memory() const { return buffer().constData(); }
};
