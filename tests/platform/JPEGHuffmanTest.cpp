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
  block[0] = 50;  // DC: not an AC symbol
  block[1] = 3;   // zigzag 1: run 0, size 2
  block[16] = -1;  // zigzag 3 (natural 16): run 1, size 1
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

TEST(JPEGHuffmanTest, MissingCodesAreAddedAsTheirCountsAsk) {
  std::map<int, int> full;  // codes up to the 16-bit limit
  for (int i = 0; i < 16; ++i) full[i] = i + 1;
  for (int i = 16; i < 60; ++i) full[i] = 16;
  std::map<int, long> many;
  for (int i = 100; i < 200; ++i) many[i] = 1;
  const struct {
    const char* name;
    std::map<int, int> lengths;   // symbol -> code length, the table's own
    long coded;                   // symbols the table codes
    std::map<int, long> added;    // new symbol -> count
    int keptWithin;               // the own codes' lengths change by at most this (-1: unchecked)
    int newLongest;               // the new codes are at most this long
  } cases[] = {
      {"rare new DC categories", {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 4}}, 5000, {{9, 1}, {11, 2}}, 1, 16},
      {"a frequent new symbol", {{0x00, 1}, {0x01, 2}, {0x02, 3}, {0x03, 3}}, 1000, {{0x11, 2000}}, -1, 2},
      {"one symbol alone", {{0, 1}}, 100, {{0x01, 1}, {0xF0, 1}}, 1, 16},
      {"a table full to the limit", full, 1L << 20, many, -1, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JHUFF_TBL t = Table(c.lengths);
    TSymbols needed;
    for (const auto& [symbol, len] : c.lengths) needed.Add(symbol);
    ASSERT_TRUE(HasCodes(t, needed));
    for (const auto& [symbol, n] : c.added) needed.Count[symbol] += n;
    EXPECT_FALSE(HasCodes(t, needed));
    AddCodes(t, needed, c.coded);
    EXPECT_TRUE(HasCodes(t, needed));
    EXPECT_TRUE(ValidCode(t));
    const std::map<int, int> after = Lengths(t);
    EXPECT_EQ(after.size(), c.lengths.size() + c.added.size());
    if (c.keptWithin >= 0) {
      for (const auto& [symbol, len] : c.lengths) EXPECT_LE(std::abs(after.at(symbol) - len), c.keptWithin) << symbol;
    }
    for (const auto& [symbol, n] : c.added) EXPECT_LE(after.at(symbol), c.newLongest) << symbol;
  }
}
