// StreamHelper: byte-order aware stream routines and the memory stream classes.
#include "metadata/container/StreamHelper.h"

#include <QtEndian>

#include <cstdarg>
#include <cstring>

// Reads and writes fixed-width numbers, text and raw blocks at a device's current position, and
// supplies memory streams built on QBuffer. Multi-byte numbers are read through TryReadBuffer,
// which undoes a short read, and the raising forms turn its false into EReadError. Writing goes
// through WriteBuffer, which tests that the device is writable and treats a partial write as a
// failure. Byte order is applied to whole integers, so doubles travel as their 64-bit pattern. The
// memory streams open themselves on construction, and their open mode is what makes WriteBuffer
// refuse a read-only one.
uint16_t SwapBytes(uint16_t value) { return qbswap(value); }
uint32_t SwapBytes(uint32_t value) { return qbswap(value); }
uint64_t SwapBytes(uint64_t value) { return qbswap(value); }

bool TryReadBuffer(QIODevice& stream, void* buffer, qint64 count) {
  // Zero bytes succeed without touching the device, so an empty block is no error; a negative
  // count fails.
  if (count <= 0) return count == 0;
  const qint64 Got = stream.read(static_cast<char*>(buffer), count);
  if (Got == count) return true;
  // Only a partial read is undone: with 3 of 4 bytes delivered the position goes back by 3. At the
  // end read gives 0 and on an error -1, so there is nothing to take back.
  if (Got > 0) stream.seek(stream.pos() - Got);
  return false;
}

void ReadBuffer(QIODevice& stream, void* buffer, qint64 count) {
  if (!TryReadBuffer(stream, buffer, count)) throw EReadError();
}

bool TryReadByte(QIODevice& stream, uint8_t& value) {
  char C;
  if (!stream.getChar(&C)) return false;
  value = uint8_t(C);
  return true;
}

uint8_t ReadByte(QIODevice& stream) {
  uint8_t Value;
  if (!TryReadByte(stream, Value)) throw EReadError();
  return Value;
}

namespace {

template <typename T>
bool TryReadNumber(QIODevice& stream, TEndianness endianness, T& value) {
  // Read into a local, so value keeps its old content when the read fails.
  T Raw;
  if (!TryReadBuffer(stream, &Raw, sizeof Raw)) return false;
  // The bytes 01 02 give 0x0102 as BigEndian and 0x0201 as SmallEndian.
  value = endianness == BigEndian ? qFromBigEndian(Raw) : qFromLittleEndian(Raw);
  return true;
}

template <typename T>
void WriteNumber(QIODevice& stream, T value, TEndianness endianness) {
  const T Raw = endianness == BigEndian ? qToBigEndian(value) : qToLittleEndian(value);
  WriteBuffer(stream, &Raw, sizeof Raw);
}

}  // namespace

bool TryReadWord(QIODevice& stream, TEndianness endianness, uint16_t& value) {
  return TryReadNumber(stream, endianness, value);
}

bool TryReadLongInt(QIODevice& stream, TEndianness endianness, int32_t& value) {
  return TryReadNumber(stream, endianness, value);
}

bool TryReadLongWord(QIODevice& stream, TEndianness endianness, uint32_t& value) {
  return TryReadNumber(stream, endianness, value);
}

uint16_t ReadWord(QIODevice& stream, TEndianness endianness) {
  uint16_t Value;
  if (!TryReadWord(stream, endianness, Value)) throw EReadError();
  return Value;
}

uint32_t ReadLongWord(QIODevice& stream, TEndianness endianness) {
  uint32_t Value;
  if (!TryReadLongWord(stream, endianness, Value)) throw EReadError();
  return Value;
}

double ReadDouble(QIODevice& stream, TEndianness endianness) {
  // The bytes are ordered as an integer first, and memcpy then moves the bit pattern into the
  // double without any numeric conversion.
  uint64_t Bits;
  if (!TryReadNumber(stream, endianness, Bits)) throw EReadError();
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

void WriteBuffer(QIODevice& stream, const void* buffer, qint64 count) {
  // Tested before writability, so writing nothing to a read-only device does not raise.
  if (count <= 0) return;
  if (!stream.isWritable()) throw EStreamError(SStreamIsReadOnly);
  if (stream.write(static_cast<const char*>(buffer), count) != count) throw EWriteError();
}

void WriteByte(QIODevice& stream, uint8_t value) { WriteBuffer(stream, &value, 1); }

void WriteWord(QIODevice& stream, uint16_t value, TEndianness endianness) { WriteNumber(stream, value, endianness); }

void WriteSmallInt(QIODevice& stream, int16_t value, TEndianness endianness) { WriteNumber(stream, value, endianness); }

void WriteLongWord(QIODevice& stream, uint32_t value, TEndianness endianness) {
  WriteNumber(stream, value, endianness);
}

void WriteLongInt(QIODevice& stream, int32_t value, TEndianness endianness) { WriteNumber(stream, value, endianness); }

void WriteDouble(QIODevice& stream, double value, TEndianness endianness) {
  // Mirrors ReadDouble: 1.0 is 0x3FF0000000000000, so BigEndian output starts with 3F F0.
  uint64_t Bits;
  std::memcpy(&Bits, &value, sizeof Bits);
  WriteNumber(stream, Bits, endianness);
}

void WriteWideChars(QIODevice& stream, const QString& text, TEndianness endianness) {
  // size() counts UTF-16 units, two bytes apiece; a character outside the basic plane is two units
  // and takes four. No terminator is written.
  QByteArray Bytes(text.size() * 2, Qt::Uninitialized);
  if (endianness == BigEndian)
    qToBigEndian<char16_t>(text.utf16(), text.size(), Bytes.data());
  else
    qToLittleEndian<char16_t>(text.utf16(), text.size(), Bytes.data());
  WriteBuffer(stream, Bytes.constData(), Bytes.size());
}

void WriteRawBytes(QIODevice& stream, const QByteArray& bytes) { WriteBuffer(stream, bytes.constData(), bytes.size()); }

void WriteUTF8Fmt(QIODevice& stream, const char* format, ...) {
  va_list Args;
  va_start(Args, format);
  // The text is complete and va_end has run before WriteUTF8 is called, because that call can
  // raise.
  const QString Text = QString::vasprintf(format, Args);
  va_end(Args);
  WriteUTF8(stream, Text);
}

void WriteUTF8(QIODevice& stream, const QString& text) { WriteRawBytes(stream, text.toUtf8()); }

bool MatchStreamBytes(QIODevice& stream, const void* signature, qint64 length, bool rewind) {
  if (length <= 0) return true;
  QByteArray Got(length, Qt::Uninitialized);
  const qint64 Read = stream.read(Got.data(), length);
  // The length test comes first, so the unfilled tail of a short read is never compared.
  const bool Matches = Read == length && std::memcmp(Got.constData(), signature, size_t(length)) == 0;
  if (Read > 0 && (rewind || !Matches)) stream.seek(stream.pos() - Read);
  return Matches;
}

void SeekClamped(QIODevice& stream, qint64 pos) {
  const qint64 Size = stream.size();
  // In a stream of 100 bytes, -5 becomes 0 and 250 becomes 100.
  stream.seek(pos < 0 ? 0 : (pos > Size ? Size : pos));
}

const char* StreamMemory(QIODevice& stream) {
  // The cast also accepts classes derived from QBuffer, so the memory streams below qualify.
  if (auto* Buffer = qobject_cast<QBuffer*>(&stream)) return Buffer->buffer().constData();
  return nullptr;
}

void CopyStreamBytes(QIODevice& dest, QIODevice& source, qint64 count) {
  const qint64 Remaining = source.size() - source.pos();
  if (count < 0) count = Remaining;
  if (count == 0) return;
  // Checked before the first write, so dest receives nothing when the source is too short.
  if (count > Remaining) throw EReadError();
  if (const char* Memory = StreamMemory(source)) {
    WriteBuffer(dest, Memory + source.pos(), count);
    // Copying from memory does not move the source, so its position is advanced by hand to match
    // the chunked path.
    source.seek(source.pos() + count);
    return;
  }
  constexpr qint64 ChunkSize = 64 * 1024;
  // The buffer is no larger than the copy needs. A copy of 150 KiB runs in steps of 64, 64 and 22
  // KiB.
  QByteArray Chunk(qMin(count, ChunkSize), Qt::Uninitialized);
  while (count > 0) {
    const qint64 Step = qMin(count, ChunkSize);
    ReadBuffer(source, Chunk.data(), Step);
    WriteBuffer(dest, Chunk.constData(), Step);
    count -= Step;
  }
}

// ---------------------------------------------------------------------------
// TDataStream

TDataStream::TDataStream() { open(QIODevice::ReadWrite); }

TDataStream::TDataStream(const QByteArray& bytes) {
  // QBuffer ignores setData while it is open, so the bytes must be set before open.
  setData(bytes);
  open(QIODevice::ReadWrite);
}

void TDataStream::SetDisableChanges(bool value) {
  if (value == FDisableChanges) return;
  FDisableChanges = value;
  // Reopening keeps the bytes; only the mode and the position change.
  const qint64 Pos = pos();
  // Pos was saved beforehand because closing and opening put the position back to 0.
  close();
  open(value ? QIODevice::ReadOnly : QIODevice::ReadWrite);
  seek(Pos);
}

void TDataStream::SetSize(qint64 newSize) {
  // buffer() bypasses the open mode, so the flag has to be tested here explicitly.
  if (FDisableChanges) throw EStreamError(SStreamIsReadOnly);
  const qint64 Pos = pos();
  buffer().resize(newSize, '\0');
  // Shrinking from 10 to 4 bytes at position 7 leaves the position at 4.
  seek(qMin(Pos, newSize));
}

void TDataStream::SetBytes(const QByteArray& bytes) {
  if (FDisableChanges) throw EStreamError(SStreamIsReadOnly);
  buffer() = bytes;
  seek(0);
}

// ---------------------------------------------------------------------------
// TReadBuffer

TReadBuffer::TReadBuffer(const QByteArray& bytes) {
  setData(bytes);
  open(QIODevice::ReadOnly);
}

// ---------------------------------------------------------------------------
// TUserMemoryStream

TUserMemoryStream::TUserMemoryStream() { open(QIODevice::ReadOnly); }

TUserMemoryStream::TUserMemoryStream(const void* memory, qint64 size) {
  // fromRawData refers to the memory without copying it. A null pointer or a size of 0 or less
  // leaves an empty stream that is still opened.
  if (memory && size > 0) setData(QByteArray::fromRawData(static_cast<const char*>(memory), size));
  open(QIODevice::ReadOnly);
}

void TUserMemoryStream::ChangeMemory(const void* newMemory, qint64 newSize) {
  // setData has no effect on an open QBuffer, so the stream is closed first; reopening starts at
  // position 0.
  close();
  if (newMemory && newSize > 0)
    setData(QByteArray::fromRawData(static_cast<const char*>(newMemory), newSize));
  else
    setData(QByteArray());
  open(QIODevice::ReadOnly);
}

void TUserMemoryStream::SetSize(qint64) { throw EStreamError(SStreamIsReadOnly); }
