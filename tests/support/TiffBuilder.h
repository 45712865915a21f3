// Hand-built TIFF blocks for tests, in either byte order.
//
// TTiffBuilder writes the block one field at a time, exactly as told, so that
// broken and hostile layouts can be built as easily as sound ones.
// TTiffLayout lays whole directories out one after another, each followed by
// its values, and gives pointer entries their target directory's offset.
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "metadata/container/TiffUtils.h"

class TTiffBuilder {
 public:
  explicit TTiffBuilder(TEndianness E, uint32_t FirstOffset = 8) : FE(E) {
    FBytes = E == SmallEndian ? QByteArray("II\x2A\0", 4) : QByteArray("MM\0\x2A", 4);
    U32(FirstOffset);
  }
  TTiffBuilder& U16(uint32_t V) {
    Put(V, 2);
    return *this;
  }
  TTiffBuilder& U32(uint32_t V) {
    Put(V, 4);
    return *this;
  }
  TTiffBuilder& Raw(const QByteArray& B) {
    FBytes += B;
    return *this;
  }
  // One entry whose 4-byte value field is a single 32-bit number.
  TTiffBuilder& Entry(uint16_t ID, uint16_t Type, int32_t Count, uint32_t Value) {
    return U16(ID).U16(Type).U32(uint32_t(Count)).U32(Value);
  }
  // One entry whose value field holds these bytes (zero-filled to 4).
  TTiffBuilder& Entry(uint16_t ID, uint16_t Type, int32_t Count, const QByteArray& Value) {
    return U16(ID).U16(Type).U32(uint32_t(Count)).Raw(Value.leftJustified(4, '\0', true));
  }
  // A directory: count, entries written by Fill, next link.
  template <typename F>
  TTiffBuilder& Directory(int Count, F Fill, uint32_t Next) {
    U16(uint32_t(Count));
    Fill(*this);
    return U32(Next);
  }
  TTiffBuilder& PadTo(int Size) {
    if (FBytes.size() < Size) FBytes += QByteArray(Size - FBytes.size(), '\0');
    return *this;
  }
  int Size() const { return int(FBytes.size()); }
  const QByteArray& Data() const { return FBytes; }

 private:
  void Put(uint32_t V, int N) {
    for (int I = 0; I < N; ++I) {
      const int Shift = FE == BigEndian ? 8 * (N - 1 - I) : 8 * I;
      FBytes.append(char((V >> Shift) & 0xFF));
    }
  }
  TEndianness FE;
  QByteArray FBytes;
};

// ---------------------------------------------------------------------------

struct TTiffEntry {
  TTiffTagID id;
  uint16_t type;
  uint32_t count;
  QByteArray value;    // in the block's byte order
  int pointsTo = -1;   // index of a directory in the builder
  int rawOffset = -1;  // >= 0: write this as the value offset instead
};

class TTiffLayout {
 public:
  explicit TTiffLayout(bool bigEndian = false) : big(bigEndian) {}
  bool big;
  std::vector<std::vector<TTiffEntry>> dirs{{}};
  int nextOfFirst = -1;  // directory index that IFD0 links to
  QByteArray trailer;    // bytes appended after everything (e.g. a thumbnail)

  int AddDir() {
    dirs.emplace_back();
    return int(dirs.size() - 1);
  }
  QByteArray U16(std::initializer_list<unsigned> v) const {
    QByteArray b;
    for (unsigned x : v) Put(b, x, 2);
    return b;
  }
  QByteArray U32(std::initializer_list<unsigned> v) const {
    QByteArray b;
    for (unsigned x : v) Put(b, x, 4);
    return b;
  }
  QByteArray Rat(std::initializer_list<std::pair<unsigned, unsigned>> v) const {
    QByteArray b;
    for (auto [n, d] : v) Put(b, n, 4), Put(b, d, 4);
    return b;
  }
  void Add(int dir, TTiffTagID id, uint16_t type, uint32_t count, const QByteArray& value) {
    dirs[size_t(dir)].push_back({id, type, count, value});
  }
  void Ascii(int dir, TTiffTagID id, const QByteArray& text) {  // with its NUL
    Add(dir, id, dtAscii, uint32_t(text.size() + 1), text + '\0');
  }
  void Pointer(int dir, TTiffTagID id, int target) {
    dirs[size_t(dir)].push_back({id, dtLongWord, 1, U32({0}), target});
  }

  // Offsets of each directory and where the trailer starts.
  std::vector<uint32_t> Layout(uint32_t& trailerAt) const {
    std::vector<uint32_t> at;
    uint32_t pos = 8;
    for (const auto& d : dirs) {
      at.push_back(pos);
      pos += 2 + 12 * uint32_t(d.size()) + 4;
      for (const auto& e : d)
        if (e.value.size() > 4 && e.rawOffset < 0) pos += uint32_t(e.value.size());
    }
    trailerAt = pos;
    return at;
  }

  QByteArray Build() const {
    uint32_t trailerAt;
    const auto at = Layout(trailerAt);
    QByteArray b = big ? QByteArray("MM\0\x2A", 4) : QByteArray("II\x2A\0", 4);
    Put(b, 8, 4);
    for (size_t i = 0; i < dirs.size(); ++i) {
      auto d = dirs[i];  // entries in ascending ID order, as TIFF wants
      std::stable_sort(d.begin(), d.end(), [](const TTiffEntry& x, const TTiffEntry& y) { return x.id < y.id; });
      Put(b, unsigned(d.size()), 2);
      uint32_t valuePos = at[i] + 2 + 12 * uint32_t(d.size()) + 4;
      QByteArray values;
      for (const auto& e : d) {
        Put(b, e.id, 2);
        Put(b, e.type, 2);
        Put(b, e.count, 4);
        if (e.pointsTo >= 0) {
          Put(b, at[size_t(e.pointsTo)], 4);
        } else if (e.rawOffset >= 0) {
          Put(b, unsigned(e.rawOffset), 4);
        } else if (e.value.size() <= 4) {
          b += e.value.leftJustified(4, '\0', true);
        } else {
          Put(b, valuePos, 4);
          valuePos += uint32_t(e.value.size());
          values += e.value;
        }
      }
      Put(b, i == 0 && nextOfFirst >= 0 ? at[size_t(nextOfFirst)] : 0, 4);
      b += values;
    }
    return b + trailer;
  }
  uint32_t TrailerOffset() const {
    uint32_t t;
    Layout(t);
    return t;
  }

 private:
  void Put(QByteArray& b, unsigned v, int size) const {
    for (int i = 0; i < size; ++i) {
      const int shift = big ? 8 * (size - 1 - i) : 8 * i;
      b.append(char((v >> shift) & 0xFF));
    }
  }
};
