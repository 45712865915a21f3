// ColorConvert: sRGB colours into a photo's RGB profile, over Little CMS.
#include "platform/ColorConvert.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

struct TTransformFree {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};

// One transform per thread, for the last profile asked about: a run's photos
// mostly share theirs.
struct TIntoProfile {
  QByteArray Profile;
  std::unique_ptr<void, TTransformFree> Transform;  // null: nothing to convert
};

cmsHTRANSFORM MakeTransform(const QByteArray& profile) {
  cmsHPROFILE target = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
  if (!target) return nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(target) == cmsSigRgbData) {
    cmsHPROFILE source = cmsCreate_sRGBProfile();
    if (source) transform = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (source) cmsCloseProfile(source);
  }
  cmsCloseProfile(target);
  return transform;
}

// Maps sRGB onto itself: the primaries, white and a gray come back within a step.
bool IsIdentity(cmsHTRANSFORM transform) {
  const uchar probe[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 128, 128}, {40, 90, 200}};
  for (const auto& p : probe) {
    uchar out[3];
    cmsDoTransform(transform, p, out, 1);
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(out[c]) - int(p[c])) > 1) return false;
  }
  return true;
}

cmsHTRANSFORM TransformFor(const QByteArray& profile) {
  thread_local TIntoProfile last;
  if (last.Profile != profile || last.Profile.isNull() != profile.isNull()) {
    last.Transform.reset();
    last.Profile = profile;
    if (!profile.isEmpty()) {
      cmsHTRANSFORM transform = MakeTransform(profile);
      if (transform && IsIdentity(transform)) {
        cmsDeleteTransform(transform);
        transform = nullptr;
      }
      last.Transform.reset(transform);
    }
  }
  return last.Transform.get();
}

}  // namespace

bool ProfileTurnsSRGB(const QByteArray& profile) { return !profile.isEmpty() && TransformFor(profile) != nullptr; }

void ConvertSRGBInto(QImage& raster, const QByteArray& profile) {
  if (raster.isNull() || profile.isEmpty()) return;
  cmsHTRANSFORM transform = TransformFor(profile);
  if (!transform) return;
  if (raster.format() != QImage::Format_ARGB32) raster = raster.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < raster.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < raster.width(); ++x) {
      const QRgb p = row[x];
      const int alpha = qAlpha(p);
      if ((p & 0x00FFFFFFu) == 0) continue;  // black stays black in every profile
      // The colour itself, before the stamp's alpha weighed it.
      const int scale = alpha > 0 ? alpha : 255;
      const uchar in[3] = {uchar(std::min(255, qRed(p) * 255 / scale)), uchar(std::min(255, qGreen(p) * 255 / scale)),
                           uchar(std::min(255, qBlue(p) * 255 / scale))};
      uchar out[3];
      cmsDoTransform(transform, in, out, 1);
      row[x] = qRgba(out[0] * scale / 255, out[1] * scale / 255, out[2] * scale / 255, alpha);
    }
  }
}
