// ColorConvert: colours chosen in sRGB turned into a photo's own RGB colour
// space, so that a stamp drawn into the photo's pixels shows the colour the
// user picked once a viewer reads the pixels through the photo's profile.
#pragma once

#include <QByteArray>
#include <QImage>

// Whether colours need converting into the RGB profile at all: false for no
// profile, one of another space, one that cannot be read, and any that maps
// sRGB colours onto themselves (an sRGB profile, whatever its bytes).
bool ProfileTurnsSRGB(const QByteArray& profile);
// Converts the colour of every pixel of an ARGB32 raster from sRGB into the
// profile's space; the colour counts as premultiplied by the alpha (the
// stamp raster's rule), the alpha is kept. Nothing changes where
// ProfileTurnsSRGB is false.
void ConvertSRGBInto(QImage& raster, const QByteArray& profile);
