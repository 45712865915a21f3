// RGB profiles made from a space's primaries and tone curve: what they
// describe shows in colours converted into them.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <array>

#include "platform/ColorProfile.h"

namespace {

constexpr TRGBPrimaries kSRGBPrimaries = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
constexpr TRGBPrimaries kDisplayP3Primaries = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290};

// An sRGB colour in the space of the profile (relative colorimetric).
std::array<int, 3> FromSRGB(const QByteArray& profile, std::array<uchar, 3> colour) {
  cmsHPROFILE source = cmsCreate_sRGBProfile();
  cmsHPROFILE target = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
  EXPECT_NE(target, nullptr);
  cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  uchar out[3] = {};
  if (transform) cmsDoTransform(transform, colour.data(), out, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(target);
  cmsCloseProfile(source);
  return {out[0], out[1], out[2]};
}

void ExpectNear(std::array<int, 3> got, std::array<int, 3> wanted) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], wanted[i], 2) << "channel " << i;
}

TEST(ColorProfile, TheSRGBSpaceMadeFromItsNumbersLeavesColoursAsTheyAre) {
  const QByteArray profile = MakeRGBProfile(kSRGBPrimaries, tcSRGB);
  ASSERT_EQ(ProfileColorSpace(profile), psRGB);
  for (const std::array<uchar, 3> colour : {std::array<uchar, 3>{255, 0, 0}, {12, 200, 90}, {128, 128, 128}})
    ExpectNear(FromSRGB(profile, colour), {colour[0], colour[1], colour[2]});
}

// The wider gamut of Display P3 holds sRGB red as a less saturated red.
TEST(ColorProfile, DisplayP3HoldsSRGBRedInsideItsGamut) {
  const QByteArray profile = MakeRGBProfile(kDisplayP3Primaries, tcSRGB);
  ASSERT_EQ(ProfileColorSpace(profile), psRGB);
  ExpectNear(FromSRGB(profile, {255, 0, 0}), {234, 51, 35});
  ExpectNear(FromSRGB(profile, {255, 255, 255}), {255, 255, 255});
}

TEST(ColorProfile, EveryToneCurveMakesAProfile) {
  for (TToneCurve curve : {tcSRGB, tcBT709, tcLinear, tcGamma22, tcGamma28})
    EXPECT_EQ(ProfileColorSpace(MakeRGBProfile(kSRGBPrimaries, curve)), psRGB) << curve;
}

}  // namespace
