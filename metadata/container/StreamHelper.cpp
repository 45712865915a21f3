// StreamHelper: byte-order aware stream routines and the memory stream classes.
#include "metadata/container/StreamHelper.h"

#include <QtEndian>

#include <cstdarg>
#include <cstring>

uint16_t SwapBytes(uint16_t Value) { return qbswap(Value); }
uint32_t SwapBytes(uint32_t Value) { return qbswap(Value); }
uint64_t SwapBytes(uint64_t Value) { return qbswap(Value); }

bool TryReadBuffer(QIODevice& Stream, void* Buffer, qint64 Count) {
  if (Count <= 0) return Count == 0;
  const qint64 Got = Stream.read(static_cast<char*>(Buffer), Count);
  if (Got == Count) return true;
  if (Got > 0) Stream.seek(Stream.pos() - Got);
  return false;
}

void ReadBuffer(QIODevice& Stream, void* Buffer, qint64 Count) {
  if (!TryReadBuffer(Stream, Buffer, Count)) throw EReadError();
}

bool TryReadByte(QIODevice& Stream, uint8_t& Value) {
  char C;
  if (!Stream.getChar(&C)) return false;
  Value = uint8_t(C);
  return true;
}

uint8_t ReadByte(QIODevice& Stream) {
  uint8_t Value;
  if (!TryReadByte(Stream, Value)) throw EReadError();
  return Value;
}

namespace {

template <typename T>
bool TryReadNumber(QIODevice& Stream, TEndianness Endianness, T& Value) {
  T Raw;
  if (!TryReadBuffer(Stream, &Raw, sizeof Raw)) return false;
  Value = Endianness == BigEndian ? qFromBigEndian(Raw) : qFromLittleEndian(Raw);
  return true;
}

template <typename T>
void WriteNumber(QIODevice& Stream, T Value, TEndianness Endianness) {
  const T Raw = Endianness == BigEndian ? qToBigEndian(Value) : qToLittleEndian(Value);
  WriteBuffer(Stream, &Raw, sizeof Raw);
}

}  // namespace

bool TryReadWord(QIODevice& Stream, TEndianness Endianness, uint16_t& Value) {
  return TryReadNumber(Stream, Endianness, Value);
}

bool TryReadLongInt(QIODevice& Stream, TEndianness Endianness, int32_t& Value) {
  return TryReadNumber(Stream, Endianness, Value);
}

bool TryReadLongWord(QIODevice& Stream, TEndianness Endianness, uint32_t& Value) {
  return TryReadNumber(Stream, Endianness, Value);
}

uint16_t ReadWord(QIODevice& Stream, TEndianness Endianness) {
  uint16_t Value;
  if (!TryReadWord(Stream, Endianness, Value)) throw EReadError();
  return Value;
}

uint32_t ReadLongWord(QIODevice& Stream, TEndianness Endianness) {
  uint32_t Value;
  if (!TryReadLongWord(Stream, Endianness, Value)) throw EReadError();
  return Value;
}

double ReadDouble(QIODevice& Stream, TEndianness Endianness) {
  uint64_t Bits;
  if (!TryReadNumber(Stream, Endianness, Bits)) throw EReadError();
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

void WriteBuffer(QIODevice& Stream, const void* Buffer, qint64 Count) {
  if (Count <= 0) return;
  if (!Stream.isWritable()) throw EStreamError(SStreamIsReadOnly);
  if (Stream.write(static_cast<const char*>(Buffer), Count) != Count) throw EWriteError();
}

void WriteByte(QIODevice& Stream, uint8_t Value) { WriteBuffer(Stream, &Value, 1); }

void WriteWord(QIODevice& Stream, uint16_t Value, TEndianness Endianness) { WriteNumber(Stream, Value, Endianness); }

void WriteSmallInt(QIODevice& Stream, int16_t Value, TEndianness Endianness) { WriteNumber(Stream, Value, Endianness); }

void WriteLongWord(QIODevice& Stream, uint32_t Value, TEndianness Endianness) {
  WriteNumber(Stream, Value, Endianness);
}

void WriteLongInt(QIODevice& Stream, int32_t Value, TEndianness Endianness) { WriteNumber(Stream, Value, Endianness); }

void WriteDouble(QIODevice& Stream, double Value, TEndianness Endianness) {
  uint64_t Bits;
  std::memcpy(&Bits, &Value, sizeof Bits);
  WriteNumber(Stream, Bits, Endianness);
}

void WriteWideChars(QIODevice& Stream, const QString& Text, TEndianness Endianness) {
  QByteArray Bytes(Text.size() * 2, Qt::Uninitialized);
  if (Endianness == BigEndian)
    qToBigEndian<char16_t>(Text.utf16(), Text.size(), Bytes.data());
  else
    qToLittleEndian<char16_t>(Text.utf16(), Text.size(), Bytes.data());
  WriteBuffer(Stream, Bytes.constData(), Bytes.size());
}

void WriteRawBytes(QIODevice& Stream, const QByteArray& Bytes) { WriteBuffer(Stream, Bytes.constData(), Bytes.size()); }

void WriteUTF8Fmt(QIODevice& Stream, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const QString Text = QString::vasprintf(Format, Args);
  va_end(Args);
  WriteUTF8(Stream, Text);
}

void WriteUTF8(QIODevice& Stream, const QString& Text) { WriteRawBytes(Stream, Text.toUtf8()); }

bool MatchStreamBytes(QIODevice& Stream, const void* Signature, qint64 Length, bool Rewind) {
  if (Length <= 0) return true;
  QByteArray Got(Length, Qt::Uninitialized);
  const qint64 Read = Stream.read(Got.data(), Length);
  const bool Matches = Read == Length && std::memcmp(Got.constData(), Signature, size_t(Length)) == 0;
  if (Read > 0 && (Rewind || !Matches)) Stream.seek(Stream.pos() - Read);
  return Matches;
}

void SeekClamped(QIODevice& Stream, qint64 Pos) {
  const qint64 Size = Stream.size();
  Stream.seek(Pos < 0 ? 0 : (Pos > Size ? Size : Pos));
}

const char* StreamMemory(QIODevice& Stream) {
  if (auto* Buffer = qobject_cast<QBuffer*>(&Stream)) return Buffer->buffer().constData();
  return nullptr;
}

void CopyStreamBytes(QIODevice& Dest, QIODevice& Source, qint64 Count) {
  const qint64 Remaining = Source.size() - Source.pos();
  if (Count < 0) Count = Remaining;
  if (Count == 0) return;
  if (Count > Remaining) throw EReadError();
  if (const char* Memory = StreamMemory(Source)) {
    WriteBuffer(Dest, Memory + Source.pos(), Count);
    Source.seek(Source.pos() + Count);
    return;
  }
  constexpr qint64 ChunkSize = 64 * 1024;
  QByteArray Chunk(qMin(Count, ChunkSize), Qt::Uninitialized);
  while (Count > 0) {
    const qint64 Step = qMin(Count, ChunkSize);
    ReadBuffer(Source, Chunk.data(), Step);
    WriteBuffer(Dest, Chunk.constData(), Step);
    Count -= Step;
  }
}

// ---------------------------------------------------------------------------
// TDataStream

TDataStream::TDataStream() { open(QIODevice::ReadWrite); }

TDataStream::TDataStream(const QByteArray& Bytes) {
  setData(Bytes);
  open(QIODevice::ReadWrite);
}

void TDataStream::SetDisableChanges(bool Value) {
  if (Value == FDisableChanges) return;
  FDisableChanges = Value;
  // Reopening keeps the bytes; only the mode and the position change.
  const qint64 Pos = pos();
  close();
  open(Value ? QIODevice::ReadOnly : QIODevice::ReadWrite);
  seek(Pos);
}

void TDataStream::SetSize(qint64 NewSize) {
  if (FDisableChanges) throw EStreamError(SStreamIsReadOnly);
  const qint64 Pos = pos();
  buffer().resize(NewSize, '\0');
  seek(qMin(Pos, NewSize));
}

void TDataStream::SetBytes(const QByteArray& Bytes) {
  if (FDisableChanges) throw EStreamError(SStreamIsReadOnly);
  buffer() = Bytes;
  seek(0);
}

// ---------------------------------------------------------------------------
// TReadBuffer

TReadBuffer::TReadBuffer(const QByteArray& Bytes) {
  setData(Bytes);
  open(QIODevice::ReadOnly);
}

// ---------------------------------------------------------------------------
// TUserMemoryStream

TUserMemoryStream::TUserMemoryStream() { open(QIODevice::ReadOnly); }

TUserMemoryStream::TUserMemoryStream(const void* Memory, qint64 Size) {
  if (Memory && Size > 0) setData(QByteArray::fromRawData(static_cast<const char*>(Memory), Size));
  open(QIODevice::ReadOnly);
}

void TUserMemoryStream::ChangeMemory(const void* NewMemory, qint64 NewSize) {
  close();
  if (NewMemory && NewSize > 0)
    setData(QByteArray::fromRawData(static_cast<const char*>(NewMemory), NewSize));
  else
    setData(QByteArray());
  open(QIODevice::ReadOnly);
}

void TUserMemoryStream::SetSize(qint64) { throw EStreamError(SStreamIsReadOnly); }
