// ICC colour profiles through Little CMS.
#include "platform/ColorProfile.h"

#include <QRgb>

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// Reads, builds and applies ICC profiles held as plain bytes in memory, through Little CMS.
// Profile handles live only within a call; what lasts longer is the converter, which keeps a
// transform and a row buffer between calls. A converter is created for a row width, given rows one
// after another, then freed. Each conversion overwrites the shared row buffer, so two threads must
// not use one converter at the same time.
struct TCMYKConverter {
  cmsHTRANSFORM Transform = nullptr;
  uchar* Row = nullptr;  // RGB bytes of one row
  int Width = 0;
};

TProfileSpace ProfileColorSpace(const QByteArray& profile) {
  // The data colour space signature sits at bytes 16..19 of the 128-byte header.
  if (profile.size() < 128) return psNone;
  const QByteArray space = profile.mid(16, 4);
  if (space == "GRAY") return psGray;
  // Signatures are four characters padded with spaces, so the trailing space is part of the match.
  if (space == "RGB ") return psRGB;
  if (space == "CMYK") return psCMYK;
  return psOther;
}

QByteArray SRGBProfile() {
  // Built on the first call and kept for the program's life; an empty result after a failure is
  // kept as well.
  static const QByteArray bytes = [] {
    QByteArray out;
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) return out;
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    // With no buffer the call only reports the size needed; the second call writes the bytes.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
      out.resize(qsizetype(size));
      if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
    }
    cmsCloseProfile(profile);
    return out;
  }();
  return bytes;
}

namespace {

cmsToneCurve* BuildToneCurve(TToneCurve curve) {
  // Parametric type 4: Y = (aX + b)^g above d, cX below; the curves decode.
  switch (curve) {
    case tcSRGB: {
      // The order is g, a, b, c, d. A coded 0.5 lies above d and gives ((0.5 + 0.055) /
      // 1.055)^2.4, about 0.214; 0.04 lies below and gives 0.04 / 12.92, about 0.0031.
      const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case tcBT709: {
      // The two pieces meet at d: 0.081 / 4.5 is 0.018, and the power branch gives about the same
      // there.
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case tcLinear:
      return cmsBuildGamma(nullptr, 1.0);
    case tcGamma22:
      return cmsBuildGamma(nullptr, 2.2);
    case tcGamma28:
      return cmsBuildGamma(nullptr, 2.8);
  }
  return nullptr;
}

QByteArray SavedProfile(cmsHPROFILE profile) {
  QByteArray out;
  cmsUInt32Number size = 0;
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    out.resize(qsizetype(size));
    if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
  }
  return out;
}

}  // namespace

QByteArray MakeRGBProfile(const TRGBPrimaries& primaries, TToneCurve curve) {
  const cmsCIExyY white = {primaries.WhiteX, primaries.WhiteY, 1.0};
  const cmsCIExyYTRIPLE rgb = {{primaries.RedX, primaries.RedY, 1.0},
                               {primaries.GreenX, primaries.GreenY, 1.0},
                               {primaries.BlueX, primaries.BlueY, 1.0}};
  cmsToneCurve* tone = BuildToneCurve(curve);
  if (!tone) return {};
  cmsToneCurve* curves[3] = {tone, tone, tone};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &rgb, curves);
  // The profile holds its own copies of the curve, so this one can go before the profile is saved.
  cmsFreeToneCurve(tone);
  if (!profile) return {};
  cmsSetProfileVersion(profile, 2.1);
  const QByteArray out = SavedProfile(profile);
  cmsCloseProfile(profile);
  return out;
}

TCMYKConverter* CreateCMYKConverter(const uchar* profile, size_t size, bool inverted, int width) {
  // The upper limit keeps the size within the 32 bits that Little CMS takes.
  if (!profile || size < 128 || size > 0x7FFFFFFF || width <= 0) return nullptr;
  cmsHPROFILE source = cmsOpenProfileFromMem(profile, cmsUInt32Number(size));
  if (!source) return nullptr;
  // The sRGB that the picture will be tagged with (version 2, see SRGBProfile):
  // a version 4 target would make Little CMS add black point compensation
  // to the perceptual intent, which viewers rendering the source do not.
  cmsHPROFILE target = cmsCreate_sRGBProfile();
  if (target) cmsSetProfileVersion(target, 2.1);
  cmsHTRANSFORM transform = nullptr;
  if (target && cmsGetColorSpace(source) == cmsSigCmykData)
    transform =
        cmsCreateTransform(source, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  // A finished transform no longer needs the profiles it was made from.
  if (target) cmsCloseProfile(target);
  cmsCloseProfile(source);
  if (!transform) return nullptr;
  // Nothing here may throw: the decoder calls this between libjpeg calls.
  auto* converter = new (std::nothrow) TCMYKConverter;
  uchar* row = static_cast<uchar*>(std::malloc(size_t(width) * 3));
  // Either allocation can fail alone; delete and free both accept null, so one branch cleans up
  // for both cases.
  if (!converter || !row) {
    delete converter;
    std::free(row);
    cmsDeleteTransform(transform);
    return nullptr;
  }
  converter->Transform = transform;
  converter->Row = row;
  converter->Width = width;
  return converter;
}

void ConvertCMYKRowToSRGB(TCMYKConverter* converter, uchar* row, int width) {
  // The buffer holds Width pixels; in a longer row the pixels beyond that stay unconverted.
  width = std::min(width, converter->Width);
  if (width <= 0) return;
  uchar* rgb = converter->Row;
  cmsDoTransform(converter->Transform, row, rgb, cmsUInt32Number(width));
  // Pixels are 4 bytes before and after, so the result fits in place; qRgb sets the alpha byte to
  // 255.
  QRgb* out = reinterpret_cast<QRgb*>(row);
  for (int x = 0; x < width; ++x) out[x] = qRgb(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
}

void FreeCMYKConverter(TCMYKConverter* converter) {
  if (!converter) return;
  cmsDeleteTransform(converter->Transform);
  std::free(converter->Row);
  delete converter;
}
