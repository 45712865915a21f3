// JPEGHuffman: symbol sets and the extension of a Huffman table.

#include "platform/JPEGHuffman.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace JPEGHuffman {

namespace {

// Position k of the zigzag order in a block stored in natural order.
constexpr int kZigzag[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kEOB = 0x00, kZRL = 0xF0;

int Magnitude(int value) { return int(std::bit_width(unsigned(value < 0 ? -value : value))); }

int CodeCount(const JHUFF_TBL& table) {
  int count = 0;
  for (int len = 1; len <= 16; ++len) count += table.bits[len];
  return count > 256 ? 256 : count;
}

}  // namespace

long TSymbols::Total() const {
  long total = 0;
  for (long n : Count) total += n;
  return total;
}

int Category(int value) { return Magnitude(value); }

namespace {

// The zigzag positions of the nonzero coefficients among natural positions
// 8j .. 8j + 7, for every pattern of them.
struct TZigzagBits {
  std::uint64_t Bits[8][256];
  TZigzagBits() {
    int position[DCTSIZE2];
    for (int k = 0; k < DCTSIZE2; ++k) position[kZigzag[k]] = k;
    for (int j = 0; j < 8; ++j)
      for (int pattern = 0; pattern < 256; ++pattern) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
          if (pattern >> i & 1) bits |= std::uint64_t(1) << position[8 * j + i];
        Bits[j][pattern] = bits;
      }
  }
};
const TZigzagBits kZigzagBits;

// Which of four coefficients are nonzero, as four bits: the sign bit of
// each 16-bit lane set when any other bit is, the four gathered by one
// multiplication into adjacent bits (no two of its products meet there).
unsigned NonzeroLanes(const JCOEF* four) {
  static_assert(sizeof(JCOEF) == 2);
  std::uint64_t w;
  std::memcpy(&w, four, sizeof w);
  constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kHigh = 0x8000800080008000ull;
  const std::uint64_t lanes = ((w | ((w & kLow) + kLow)) & kHigh) >> 15;  // bits 0, 16, 32, 48
  return unsigned((lanes * 0x0000200040008001ull) >> 45) & 15;
}

}  // namespace

void AddACSymbols(const JCOEF* block, TSymbols& symbols) {
  // Every block of a picture can pass here when its tables are checked: the
  // nonzero coefficients as bits in natural order (a loop the compiler
  // vectorises), turned into zigzag order a byte at a time, and then only
  // those visited.
  std::uint64_t natural = 0;
  for (int k = 0; k < DCTSIZE2; k += 4) natural |= std::uint64_t(NonzeroLanes(block + k)) << k;
  std::uint64_t nonzero = 0;
  for (int j = 0; j < 8; ++j) nonzero |= kZigzagBits.Bits[j][(natural >> (8 * j)) & 255];
  nonzero &= ~std::uint64_t(1);  // the DC coefficient
  int last = 0;
  while (nonzero) {
    const int k = std::countr_zero(nonzero);
    nonzero &= nonzero - 1;
    for (int run = k - last - 1; run > 15; run -= 16) symbols.Add(kZRL);
    symbols.Add((k - last - 1) % 16 << 4 | Magnitude(block[kZigzag[k]]));
    last = k;
  }
  if (last < DCTSIZE2 - 1) symbols.Add(kEOB);
}

bool HasCodes(const JHUFF_TBL& table, const TSymbols& symbols) {
  bool has[256] = {};
  const int count = CodeCount(table);
  for (int i = 0; i < count; ++i) has[table.huffval[i]] = true;
  for (int s = 0; s < 256; ++s)
    if (symbols.Count[s] > 0 && !has[s]) return false;
  return true;
}

bool CodesEvery(const JHUFF_TBL& table, const JHUFF_TBL& other) {
  TSymbols symbols;
  const int count = CodeCount(other);
  for (int i = 0; i < count; ++i) symbols.Add(other.huffval[i]);
  return HasCodes(table, symbols);
}

namespace {

bool EightBitSymbol(int symbol, bool dc) {
  if (dc) return symbol <= 11;
  const int size = symbol & 15;
  return symbol == kEOB || symbol == kZRL || (size >= 1 && size <= 10);
}

}  // namespace

bool HasEveryCode(const JHUFF_TBL& table, bool dc) {
  bool has[256] = {};
  const int count = CodeCount(table);
  for (int i = 0; i < count; ++i) has[table.huffval[i]] = true;
  for (int s = 0; s < 256; ++s)
    if (EightBitSymbol(s, dc) && !has[s]) return false;
  return true;
}

void AddEveryCode(JHUFF_TBL& table, bool dc, const TSymbols& counted, long coded) {
  // Twice the occurrences, so that symbol 256, which holds the place of the
  // all-ones code, and the symbols not seen weigh less than any other.
  long weight[257] = {};
  int length[256] = {};
  const int count = CodeCount(table);
  for (int len = 1, k = 0; len <= 16; ++len)
    for (int i = 0; i < table.bits[len] && k < count; ++i) length[table.huffval[k++]] = len;
  for (int s = 0; s < 256; ++s) {
    if (length[s] > 0)
      weight[s] = 2 * std::max(1L, coded >> length[s]);
    else if (counted.Count[s] > 0)
      weight[s] = 2 * counted.Count[s];
    else if (EightBitSymbol(s, dc))
      weight[s] = 1;
  }
  weight[256] = 1;

  // Code sizes by Huffman's construction: the two lightest trees are joined
  // until one is left; every symbol of a joined tree gets one bit more.
  int size[257] = {}, next[257];
  for (int& n : next) n = -1;
  for (;;) {
    int a = -1, b = -1;
    for (int i = 0; i < 257; ++i)
      if (weight[i] > 0 && (a < 0 || weight[i] <= weight[a])) a = i;
    for (int i = 0; i < 257; ++i)
      if (weight[i] > 0 && i != a && (b < 0 || weight[i] <= weight[b])) b = i;
    if (b < 0) break;
    weight[a] += weight[b];
    weight[b] = 0;
    for (++size[a]; next[a] >= 0; ++size[a]) a = next[a];
    next[a] = b;
    for (++size[b]; next[b] >= 0; ++size[b]) b = next[b];
  }

  // At most 16 bits: two codes of the longest length leave it, one of them
  // moves up a level, and a shorter code splits to make room for the other.
  int codes[258] = {};
  for (int i = 0; i < 257; ++i)
    if (size[i] > 0) ++codes[size[i]];
  for (int len = 257; len > 16; --len)
    while (codes[len] > 0) {
      int shorter = len - 2;
      while (codes[shorter] == 0) --shorter;
      codes[len] -= 2;
      ++codes[len - 1];
      codes[shorter + 1] += 2;
      --codes[shorter];
    }
  // The placeholder is among the longest codes; its code goes.
  int longest = 16;
  while (longest > 0 && codes[longest] == 0) --longest;
  if (longest > 0) --codes[longest];

  // Symbols in order of their code sizes, as a table lists them.
  int k = 0;
  for (int len = 1; len <= 257; ++len)
    for (int s = 0; s < 256; ++s)
      if (size[s] == len && k < 256) table.huffval[k++] = UINT8(s);
  table.bits[0] = 0;
  for (int len = 1; len <= 16; ++len) table.bits[len] = UINT8(codes[len]);
  table.sent_table = FALSE;
}

}  // namespace JPEGHuffman
