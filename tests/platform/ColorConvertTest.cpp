// The stamp's sRGB colours turned into a photo's own RGB space.
#include <gtest/gtest.h>
#include <lcms2.h>

#include "platform/ColorConvert.h"
#include "platform/ColorProfile.h"

namespace {

QByteArray Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(qsizetype(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Display P3: the P3 primaries with sRGB's white point and tone curve.
QByteArray DisplayP3() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return Saved(profile);
}

QImage OnePixel(QRgb pixel) {
  QImage raster(1, 1, QImage::Format_ARGB32);
  raster.setPixel(0, 0, pixel);
  return raster;
}

}  // namespace

TEST(ColorConvertTest, SRGBRedBecomesDisplayP3Red) {
  const QByteArray p3 = DisplayP3();
  ASSERT_TRUE(ProfileTurnsSRGB(p3));
  QImage raster = OnePixel(qRgba(255, 0, 0, 255));
  ConvertSRGBInto(raster, p3);
  // sRGB's red lies inside P3: about (234, 51, 35) there.
  const QRgb red = raster.pixel(0, 0);
  EXPECT_NEAR(qRed(red), 234, 2);
  EXPECT_NEAR(qGreen(red), 51, 3);
  EXPECT_NEAR(qBlue(red), 35, 3);
  EXPECT_EQ(qAlpha(red), 255);

  // A half-covered edge pixel: the converted colour, weighed by the same alpha.
  QImage edge = OnePixel(qRgba(128, 0, 0, 128));
  ConvertSRGBInto(edge, p3);
  EXPECT_NEAR(qRed(edge.pixel(0, 0)), 117, 2);
  EXPECT_EQ(qAlpha(edge.pixel(0, 0)), 128);

  // White and black are the same in both.
  QImage white = OnePixel(qRgba(255, 255, 255, 255));
  ConvertSRGBInto(white, p3);
  EXPECT_EQ(white.pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(ColorConvertTest, NothingChangesWithoutAnotherRGBSpace) {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  const QByteArray gray = Saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  const struct {
    const char* name;
    QByteArray profile;
  } cases[] = {
      {"no profile", QByteArray()}, {"sRGB", SRGBProfile()}, {"not a profile", QByteArray("junk")}, {"gray", gray}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ProfileTurnsSRGB(c.profile));
    QImage raster = OnePixel(qRgba(200, 10, 60, 255));
    ConvertSRGBInto(raster, c.profile);
    EXPECT_EQ(raster.pixel(0, 0), qRgba(200, 10, 60, 255));
  }
}
