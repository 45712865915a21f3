// ColorProfile: the little the program needs of ICC colour profiles, over
// Little CMS: which colour space a profile describes, an sRGB profile to tag
// converted pictures with, and the conversion of CMYK rows through a CMYK
// profile to sRGB.
//
// The converter is a plain pointer with create and free calls, so that the
// decoder can hold it across libjpeg calls that may longjmp (see JPEGImage.cpp).
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

// The colour space of a profile's pixels, from its header.
enum TProfileSpace { psNone, psGray, psRGB, psCMYK, psOther };
TProfileSpace ProfileColorSpace(const QByteArray& profile);

// An sRGB profile (ICC version 2, which every colour-managed viewer reads),
// built once.
QByteArray SRGBProfile();

struct TCMYKConverter;
// A converter from 4-byte CMYK pixels through the CMYK profile to sRGB, for
// rows of up to width pixels; nullptr when the profile is not a usable CMYK
// profile. Inverted: the channels hold 255 for no ink (Adobe's JPEG files).
// Never throws.
TCMYKConverter* CreateCMYKConverter(const uchar* profile, size_t size, bool inverted, int width);
// Converts width C, M, Y, K pixels in place into Format_RGB32 pixels.
void ConvertCMYKRowToSRGB(TCMYKConverter* converter, uchar* row, int width);
void FreeCMYKConverter(TCMYKConverter* converter);
