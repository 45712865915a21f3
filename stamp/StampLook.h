// StampLook: what the font record's outline, shadow and opacity settings
// mean in pixels for a stamp drawn at a given size. The stamp rendering and
// the font dialog's sample both draw from it.
#pragma once

#include "platform/Canvas.h"

struct TSFont;

// True when the record asks for anything beyond the plain stamp: an outline,
// a shadow, or text (or, with the box on, a box) that is not fully opaque.
bool HasStampEffects(const TSFont& font);

// The effects for text whose em square is pixelSize pixels high. An
// automatic outline is 6 % of the font size, at least one pixel; the shadow
// falls 6 % of it to the right and down and is softened over 8 %.
TTextEffects StampTextEffects(const TSFont& font, int pixelSize);

// The box's colour at its opacity (premultiplied ARGB).
unsigned int StampBoxColor(const TSFont& font);
