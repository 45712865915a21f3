// JPEGHuffman: which Huffman codes blocks of coefficients need, and a
// photo's own Huffman table extended by codes it lacks. Private to
// platform/ (JPEGBlocks uses it): it works on libjpeg's JHUFF_TBL.
//
// A photo written again from its own blocks codes them best with its own
// tables, which were made for them, and keeps them as they are while they
// have a code for every symbol the written blocks need. But a table fitted
// to a photo holds codes only for the symbols that occurred, and new blocks
// may need others; and a damaged photo that still decodes may hold blocks
// that code to symbols its table lacks. A symbol without a code would
// silently break the written picture, so such a table gets a code for every
// symbol 8-bit data can need (rather than new tables fitted to the whole
// picture, which costs another pass of the encoder), its own codes keeping
// their lengths as far as the code allows and the others weighed as counted.
#pragma once

#include "platform/JPEGLib.h"

namespace JPEGHuffman {

// The symbols of one table (DC difference categories or AC run/size
// bytes) and how often each occurs.
struct TSymbols {
  long Count[256] = {};
  void Add(int symbol) { ++Count[symbol & 255]; }
  bool Has(int symbol) const { return Count[symbol & 255] > 0; }
  long Total() const;
};

// The magnitude category of a coefficient or DC difference: its bit count.
int Category(int value);

// Adds the AC symbols of one block (coefficients in natural order): run and
// size of each nonzero coefficient in zigzag order, ZRL for runs past 15
// and EOB when the block ends in zeros.
void AddACSymbols(const JCOEF* block, TSymbols& symbols);

// The largest AC magnitude 8-bit data gives: such blocks (with DC from
// -1024 to 1023) code to symbols of 8-bit data only.
constexpr int kMaxMagnitude = 1023;

// Whether the table has a code for every symbol counted, for every symbol
// the other table codes, or for every symbol 8-bit data can need: DC
// categories 0 to 11; AC: EOB, ZRL and every run of 0 to 15 zeros before a
// size of 1 to 10 bits.
bool HasCodes(const JHUFF_TBL& table, const TSymbols& symbols);
bool CodesEvery(const JHUFF_TBL& table, const JHUFF_TBL& other);
bool HasEveryCode(const JHUFF_TBL& table, bool dc);

// Gives the table a code for every such symbol it lacks, fitted to how
// often the symbols occur: the table's own as its code lengths tell (a code
// of n bits for about 2^-n of the `coded` symbols it codes), the others as
// `counted` says (rarest when not counted). At most 16 bits a code, as JPEG
// allows, with the all-ones code left unused.
void AddEveryCode(JHUFF_TBL& table, bool dc, const TSymbols& counted, long coded);

}  // namespace JPEGHuffman
