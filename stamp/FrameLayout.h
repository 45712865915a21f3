// FrameLayout: a photo kept whole inside a larger picture, with a strip of
// one colour under it (or all around it) as it is seen, and the part of that
// strip the stamp is laid out in. Everything is in the stored picture's
// pixels: the framed picture keeps the photo's orientation, so the strip lies
// on the stored side that shows as the bottom.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "settings/SettingsBase.h"

struct TFrameLayout {
  QSize Framed;   // the framed picture as stored; empty: no frame
  QPoint Photo;   // where the photo's stored picture goes in it
  QRect TextBox;  // the part of the strip the stamp is laid out in
  bool Empty() const { return Framed.isEmpty(); }
};

// The frame's layout around a stored picture of that size and orientation;
// empty when the settings ask for none.
TFrameLayout FrameLayoutFor(const TFrame& frame, QSize stored, int orientation);

// The settings the stamp is laid out in the strip with: the run's own but
// sized to fill the strip's height (coming down where a line is too long)
// with no offsets, and the logo at the strip's height left of it (a logo
// above the text too) or alone on its chosen side.
TSettingsValue FrameStampSettings(const TSettingsValue& settings);
// The place in the strip for the stamp's chosen place: its row is the
// strip's middle, its side the chosen one.
int FrameStampCorner(int corner);

// The frame's colour (chosen in sRGB) as the photo's colour profile reads
// it, like the stamp's colours.
QRgb FrameColorIn(const TFrame& frame, const QByteArray& profile);

// The framed picture: the strip's colour (in the colour space the stored
// pixels are in) with the picture copied in whole. Format_RGB32, or
// Format_ARGB32 where the picture has alpha.
QImage FramedPicture(const QImage& picture, const TFrameLayout& layout, QRgb color);
// The layout at 1/scale of the photo's size, for a decode at that scale
// whose picture is decodedSize.
TFrameLayout ScaledFrameLayout(const TFrameLayout& layout, int scale, QSize decodedSize);
