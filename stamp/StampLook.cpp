// StampLook: the outline, shadow and opacity settings in pixels.
#include "stamp/StampLook.h"

#include <QColor>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "settings/SettingsBase.h"

namespace {

int Share(int pixelSize, double share) { return std::max(1, int(std::lround(pixelSize * share))); }

}  // namespace

bool HasStampEffects(const TSFont& font) {
  return font.Outline || font.Shadow || font.TextOpacity < 100 || (font.Background && font.BackgroundOpacity < 100);
}

TTextEffects StampTextEffects(const TSFont& font, int pixelSize) {
  TTextEffects e;
  if (font.Outline) {
    // Zero or a negative width means automatic; a positive one is taken as pixels, whatever the
    // text size.
    e.OutlineWidth = font.OutlineWidth > 0 ? font.OutlineWidth : Share(pixelSize, 0.06);
    e.OutlineColor = font.OutlineColor;
  }
  if (font.Shadow) {
    e.ShadowOffset = Share(pixelSize, 0.06);
    e.ShadowBlur = Share(pixelSize, 0.08);
    e.ShadowColor = font.ShadowColor;
  }
  e.Opacity = std::clamp(font.TextOpacity, 0, 100);
  return e;
}

unsigned int StampBoxColor(const TSFont& font) {
  const TRGB c = ColorToRGB(font.ColorBackground);
  // Clamped before scaling so alpha stays within 0..255; the division truncates, so 50 gives 127.
  const int a = std::clamp(font.BackgroundOpacity, 0, 100) * 255 / 100;
  return qPremultiply(qRgba(c.R, c.G, c.B, a));
}
