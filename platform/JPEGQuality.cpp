// The quality estimate of JPEGQuality.h: the photo's tables against the
// standard ones at every quality.
#include "platform/JPEGQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using TTable = std::array<int, 64>;  // in natural (row by row) order

// The example tables of the JPEG standard (its Annex K), which libjpeg scales.
constexpr TTable kStandardLuma = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                  14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                  18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                  49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr TTable kStandardChroma = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Where the n-th value of a DQT segment goes in natural order.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// libjpeg's scaling of a standard table for a quality, held to baseline values.
TTable Scaled(const TTable& standard, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  TTable t;
  for (int i = 0; i < 64; ++i) t[i] = std::clamp((standard[i] * scale + 50) / 100, 1, 255);
  return t;
}

int Sum(const TTable& t) {
  int s = 0;
  for (int v : t) s += v;
  return s;
}

// A few entries across the frequencies, low and high: tables with the same
// sum but another shape tell apart by these.
int Hash(const TTable& luma, const TTable* chroma) {
  return luma[2] + luma[53] + (chroma ? (*chroma)[0] + (*chroma)[63] : luma[0] + luma[63]);
}

struct TTables {
  std::optional<TTable> Defined[4];
  int LumaTable = 0;     // the table of the first component
  int ChromaTable = -1;  // of the second, -1 when there is none
};

uint16_t Big16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The tables defined before the first scan, and which the frame's first two
// components use. Segments are skipped by their lengths, so an embedded
// thumbnail's tables are never read.
TTables ReadTables(QByteArrayView bytes) {
  TTables tables;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const qsizetype n = bytes.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return tables;
  qsizetype pos = 2;
  while (pos + 4 <= n) {
    if (b[pos] != 0xFF) return tables;
    const uint8_t marker = b[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return tables;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    const qsizetype length = Big16(b + pos + 2);
    if (length < 2 || pos + 2 + length > n) return tables;
    const uint8_t* p = b + pos + 4;
    const uint8_t* end = b + pos + 2 + length;
    if (marker == 0xDB) {
      while (p < end) {
        const bool wide = (*p >> 4) != 0;
        const int id = *p & 3;
        ++p;
        if (end - p < (wide ? 128 : 64)) break;
        TTable t;
        for (int i = 0; i < 64; ++i) t[kZigzag[i]] = wide ? Big16(p + 2 * i) : p[i];
        p += wide ? 128 : 64;
        tables.Defined[id] = t;
      }
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Precision, height, width, then three bytes per component.
      if (end - p >= 6) {
        const int components = p[5];
        if (components >= 1 && end - p >= 6 + 3 * components) {
          tables.LumaTable = p[6 + 2] & 3;
          if (components >= 3) tables.ChromaTable = p[6 + 3 + 2] & 3;
        }
      }
    }
    pos += 2 + length;
  }
  return tables;
}

}  // namespace

int EstimateJPEGQuality(QByteArrayView bytes) {
  const TTables tables = ReadTables(bytes);
  const auto& luma = tables.Defined[tables.LumaTable];
  if (!luma) return 0;
  // A chroma table shared with the luma (or missing) says nothing of its own.
  const TTable* chroma = nullptr;
  if (tables.ChromaTable >= 0 && tables.ChromaTable != tables.LumaTable && tables.Defined[tables.ChromaTable])
    chroma = &*tables.Defined[tables.ChromaTable];
  const double sum = Sum(*luma) + (chroma ? Sum(*chroma) : 0);
  const double hash = Hash(*luma, chroma);
  int best = 0;
  double bestDistance = 0;
  // From the top down, so that a tie goes to the higher quality.
  for (int quality = 100; quality >= 1; --quality) {
    const TTable refLuma = Scaled(kStandardLuma, quality);
    const TTable refChroma = Scaled(kStandardChroma, quality);
    const double refSum = Sum(refLuma) + (chroma ? Sum(refChroma) : 0);
    const double refHash = Hash(refLuma, chroma ? &refChroma : nullptr);
    const double distance = std::abs(sum - refSum) / refSum + std::abs(hash - refHash) / refHash;
    if (best == 0 || distance < bestDistance) {
      best = quality;
      bestDistance = distance;
    }
  }
  return best;
}
