// PictureLimits: how large a picture any decoder here agrees to read, so that
// a forged header cannot make one allocate or work without bound.
#pragma once

#include <QtGlobal>

// Largest picture we agree to decode: 2^28 pixels, and no more than half the
// machine's memory as a 32-bit raster.
qint64 MaxDecodePixels();
