// FormatRows: each picture format's row of the registry, made in that
// format's own file (formats/<Format>Format.cpp).
#pragma once

#include "formats/PictureFormats.h"

TPictureFormat JPEGFormat();
TPictureFormat HEIFFormat();  // HEIC and HEIF, and AVIF where the library can code it
TPictureFormat PNGFormat();
TPictureFormat TIFFFormat();
TPictureFormat WebPFormat();
