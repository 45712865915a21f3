// Colours as the settings store them: a 32-bit value with red in the low byte,
// green in the second and blue in the third; the top byte is 0.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWhite = 0xFFFFFF;

struct TRGB {
  std::uint8_t R = 0, G = 0, B = 0;
};

// The colour's three channels; the top byte is ignored.
constexpr TRGB ColorToRGB(TColor c) {
  return TRGB{std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF)};
}

constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
