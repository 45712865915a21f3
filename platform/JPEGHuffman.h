// JPEGHuffman: which Huffman codes blocks of coefficients need, and a
// photo's own Huffman table extended by codes it lacks. Private to
// platform/ (JPEGBlocks uses it): it works on libjpeg's JHUFF_TBL.
//
// A photo written again from its own blocks codes them best with its own
// tables, which were made for them; only new blocks can need a symbol the
// table has no code for (fitted tables hold codes for the symbols that
// occurred only). Rather than fitting new tables to the whole picture, which
// costs a pass over every block, such a table gets the missing codes added
// while its other codes keep their lengths as far as the code allows.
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

// Whether the table has a code for the symbol.
bool HasCode(const JHUFF_TBL& table, int symbol);
bool HasCodes(const JHUFF_TBL& table, const TSymbols& symbols);

// Gives the table codes for every needed symbol it lacks, fitted to how
// often the symbols occur: the table's own symbols as its code lengths tell
// (a code of n bits for about 2^-n of the `coded` symbols it codes), the
// new ones as counted. At most 16 bits a code, as JPEG allows, with the
// all-ones code left unused.
void AddCodes(JHUFF_TBL& table, const TSymbols& needed, long coded);

}  // namespace JPEGHuffman
