// Colour profiles of stamped photos: a colour-managed viewer shows the stamped
// photo as it shows the source. ImageMagick renders both through their own
// profiles to sRGB; outside the stamp they must agree.
#include "tests/support/BatchRun.h"

#include <QProcess>

#include <cmath>

#include "platform/ColorProfile.h"

namespace {

const QString kProfiles = QStringLiteral("/usr/share/color/icc/ghostscript/");

bool Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The picture as a colour-managed viewer shows it: through its own profile
// to sRGB (an untagged picture is sRGB already).
QImage Rendered(const QString& jpeg, const QString& png) {
  EXPECT_TRUE(Tool("convert", {jpeg, "-profile", kProfiles + "srgb.icc", png})) << jpeg.toStdString();
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Peak signal-to-noise ratio over the left half, far from the stamp in the
// bottom-right corner.
double LeftHalfPSNR(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  double sum = 0;
  qint64 n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() / 2; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += double(d) * d;
      n += 3;
    }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

TEST(ColorProfile, StampedPhotosShowTheirColoursInAColourManagedViewer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.path() + "/src/", dst = dir.path() + "/dst/", work = dir.path() + "/";
  QDir().mkpath(src);
  const QString photo = Sample("orientation/landscape_1.jpg");  // 600 x 450, no profile
  const QByteArray grayProfile = ReadFile(kProfiles + "default_gray.icc");
  ASSERT_FALSE(grayProfile.isEmpty()) << "the test needs libgs-common's profiles";

  // CMYK (stored as YCCK) with a CMYK profile, the same without it, gray with
  // a gray profile, and colour that claims a gray profile.
  ASSERT_TRUE(Tool("convert", {photo, "-profile", kProfiles + "srgb.icc", "-profile", kProfiles + "default_cmyk.icc",
                               "-quality", "95", src + "cmyk.jpg"}));
  ASSERT_TRUE(Tool("exiftool", {"-q", "-icc_profile:all=", "-o", src + "bare.jpg", src + "cmyk.jpg"}));
  ASSERT_TRUE(Tool("convert", {photo, "-colorspace", "Gray", "-type", "Grayscale", "-profile",
                               kProfiles + "default_gray.icc", "-quality", "95", src + "gray.jpg"}));
  ASSERT_TRUE(WriteFile(src + "mismatch.jpg", ReadFile(photo)));
  ASSERT_TRUE(Tool("exiftool", {"-q", "-overwrite_original", "-icc_profile<=" + kProfiles + "default_gray.icc",
                                src + "mismatch.jpg"}));

  TSettings settings;
  settings.SetDefaults();
  settings.Common.OpenFolder = false;
  TRecordingLog log(settings);
  TFakeWindow window;
  TBatchJob job{src, dst, {"Corvalen"}, scBottomRight, QPoint(20, 20)};
  const TBatchResult result = RunBatch(job, settings, log, window.Callbacks());
  ASSERT_EQ(result.StampedCount, 4);

  const QImage managed = Rendered(src + "cmyk.jpg", work + "cmyk-source.png");
  const struct {
    const char* name;
    TJPEGColorSpace space;
    QByteArray profile;     // what the stamped photo carries
    const char* reference;  // the source whose rendering it must match
    bool matches;
  } cases[] = {
      // Inks through their profile: sRGB pixels, tagged as such.
      {"cmyk.jpg", jcRGB, SRGBProfile(), "cmyk.jpg", true},
      // Without a profile the plain formula stays, untagged; it is no match for
      // the managed rendering, which is why the profile is used where there is one.
      {"bare.jpg", jcRGB, {}, "cmyk.jpg", false},
      // Gray stays gray (one component) with its own profile.
      {"gray.jpg", jcGrayscale, grayProfile, "gray.jpg", true},
      // A gray profile does not describe colour pixels: it stays behind.
      {"mismatch.jpg", jcRGB, {}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = dst + "Stamped/" + c.name;
    TJPEGImageEx stamped;
    stamped.LoadFromFile(out);
    EXPECT_EQ(stamped.ColorSpace(), c.space);
    EXPECT_EQ(stamped.ICCProfile(), c.profile);
    if (!c.reference) continue;
    const QImage reference =
        QString(c.reference) == "cmyk.jpg" ? managed : Rendered(src + c.reference, work + "ref-" + c.name + ".png");
    const double psnr = LeftHalfPSNR(Rendered(out, work + "out-" + c.name + ".png"), reference);
    if (c.matches)
      EXPECT_GE(psnr, 30.0);
    else
      EXPECT_LT(psnr, 30.0);
  }
}

}  // namespace
