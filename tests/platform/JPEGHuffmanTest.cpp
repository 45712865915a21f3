// JPEGHuffman: the symbols blocks need, and a table given missing codes
// stays a valid JPEG code that keeps its own codes' lengths near.

#include "platform/JPEGHuffman.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

using namespace JPEGHuffman;

namespace {

JHUFF_TBL Table(const std::map<int, int>& lengths) {  // symbol -> code length
  JHUFF_TBL t;
  std::memset(&t, 0, sizeof t);
  int k = 0;
  for (int len = 1; len <= 16; ++len)
    for (const auto& [symbol, l] : lengths)
      if (l == len) {
        ++t.bits[len];
        t.huffval[k++] = UINT8(symbol);
      }
  return t;
}

std::map<int, int> Lengths(const JHUFF_TBL& t) {
  std::map<int, int> lengths;
  for (int len = 1, k = 0; len <= 16; ++len)
    for (int i = 0; i < t.bits[len]; ++i) lengths[t.huffval[k++]] = len;
  return lengths;
}

// A prefix code with the all-ones code unused: Kraft's sum below 1.
bool ValidCode(const JHUFF_TBL& t) {
  double kraft = 0;
  int count = 0;
  for (int len = 1; len <= 16; ++len) {
    kraft += t.bits[len] / double(1 << len);
    count += t.bits[len];
  }
  return kraft < 1 && count == int(Lengths(t).size());
}

}  // namespace

TEST(JPEGHuffmanTest, SymbolsOfABlock) {
  JCOEF block[DCTSIZE2] = {};
  block[0] = 50;    // DC: not an AC symbol
  block[1] = 3;     // zigzag 1: run 0, size 2
  block[16] = -1;   // zigzag 3 (natural 16): run 1, size 1
  block[63] = 700;  // zigzag 63 after a run of 59: three ZRL, run 11, size 10
  TSymbols s;
  AddACSymbols(block, s);
  std::vector<int> has;
  for (int i = 0; i < 256; ++i)
    if (s.Has(i)) has.push_back(i);
  EXPECT_EQ(has, (std::vector<int>{0x02, 0x11, 0xBA, 0xF0}));
  EXPECT_EQ(s.Count[0xF0], 3);
  EXPECT_EQ(s.Total(), 6);
  TSymbols eob;
  const JCOEF flat[DCTSIZE2] = {5};
  AddACSymbols(flat, eob);
  EXPECT_TRUE(eob.Has(0x00));
  EXPECT_EQ(Category(0), 0);
  EXPECT_EQ(Category(-1), 1);
  EXPECT_EQ(Category(1023), 10);
  EXPECT_EQ(Category(-2047), 11);
}

TEST(JPEGHuffmanTest, EveryCodeOf8BitDataIsAddedAsTheCountsAsk) {
  std::map<int, int> full;  // codes up to the 16-bit limit
  for (int i = 0; i < 16; ++i) full[i * 16 + 1] = i + 1;
  for (int i = 0; i < 40; ++i) full[i / 10 * 16 + 2 + i % 9] = 16;
  const struct {
    const char* name;
    bool dc;
    std::map<int, int> lengths;   // symbol -> code length, the table's own
    long coded;                   // symbols the table codes
    std::map<int, long> counted;  // symbol -> count in the new blocks
    int keptWithin;               // the own codes' lengths change by at most this (-1: unchecked)
    int countedLongest;           // the counted ones' codes are at most this long
  } cases[] = {
      // A full code: the rarest own codes make room for the new ones.
      {"a few DC categories", true, {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 4}}, 5000, {{9, 1}}, 2, 16},
      {"a frequent new AC symbol", false, {{0x00, 1}, {0x01, 2}, {0x02, 3}, {0x03, 3}}, 1000, {{0x11, 2000}}, 2, 3},
      {"one DC category alone", true, {{0, 1}}, 100, {}, -1, 16},
      {"an AC table full to the limit", false, full, 1L << 20, {{0xF0, 5}}, -1, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JHUFF_TBL t = Table(c.lengths);
    EXPECT_FALSE(HasEveryCode(t, c.dc));
    TSymbols counted;
    for (const auto& [symbol, n] : c.counted) counted.Count[symbol] = n;
    AddEveryCode(t, c.dc, counted, c.coded);
    EXPECT_TRUE(HasEveryCode(t, c.dc));
    EXPECT_TRUE(ValidCode(t));
    const std::map<int, int> after = Lengths(t);
    for (const auto& [symbol, len] : c.lengths) EXPECT_TRUE(after.count(symbol)) << "own symbol " << symbol << " kept";
    EXPECT_EQ(after.size(), c.dc ? 12u : 162u);
    if (c.keptWithin >= 0) {
      for (const auto& [symbol, len] : c.lengths) EXPECT_LE(std::abs(after.at(symbol) - len), c.keptWithin) << symbol;
    }
    for (const auto& [symbol, n] : c.counted) EXPECT_LE(after.at(symbol), c.countedLongest) << symbol;
  }
  // The standard tables have every code already.
  JHUFF_TBL standard = Table({});
  for (int s = 0; s < 12; ++s) standard.huffval[s] = UINT8(s);
  standard.bits[2] = 1;
  standard.bits[3] = 5;
  for (int len = 4; len <= 9; ++len) standard.bits[len] = 1;
  EXPECT_TRUE(HasEveryCode(standard, true));
}
