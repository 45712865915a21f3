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

// The chromaticities (CIE x, y) of an RGB space's primaries and white point.
struct TRGBPrimaries {
  double RedX, RedY, GreenX, GreenY, BlueX, BlueY, WhiteX, WhiteY;
};
// Tone curves that a picture's coding may name instead of carrying a profile.
enum TToneCurve { tcSRGB, tcBT709, tcLinear, tcGamma22, tcGamma28 };
// An RGB profile (ICC version 2) of the primaries and the curve, so that
// colours can be converted into a space given only by its numbers; empty
// when Little CMS cannot make one of them.
QByteArray MakeRGBProfile(const TRGBPrimaries& primaries, TToneCurve curve);

struct TCMYKConverter;
// A converter from 4-byte CMYK pixels through the CMYK profile to sRGB, for
// rows of up to width pixels; nullptr when the profile is not a usable CMYK
// profile. Inverted: the channels hold 255 for no ink (Adobe's JPEG files).
// Never throws.
TCMYKConverter* CreateCMYKConverter(const uchar* profile, size_t size, bool inverted, int width);
// Converts width C, M, Y, K pixels in place into Format_RGB32 pixels.
void ConvertCMYKRowToSRGB(TCMYKConverter* converter, uchar* row, int width);
void FreeCMYKConverter(TCMYKConverter* converter);
