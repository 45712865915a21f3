// TJPEGImage: loading keeps bytes, decoding of every colour model the photos
// use, encoding as libjpeg's own tools do, and errors as exceptions.

#include "platform/ColorProfile.h"
#include "platform/JPEGImage.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "tests/support/LibjpegWriter.h"

namespace {

using testsupport::TestPicture;

// Writes a JPEG straight through libjpeg, for colour models our own encoder
// never produces. `pixels` holds components bytes per pixel.
QByteArray WriteWithLibjpeg(int w, int h, int components, J_COLOR_SPACE inSpace, J_COLOR_SPACE fileSpace,
                            bool adobeMarker, const std::vector<uchar>& pixels, bool progressive = false,
                            const QByteArray& profile = {}) {
  testsupport::TLibjpegOptions o;
  o.FileSpace = fileSpace;
  o.AdobeMarker = adobeMarker;
  o.Quality = progressive ? 90 : 100;
  o.Progressive = progressive;
  o.Profile = profile;
  return testsupport::WriteWithLibjpeg(w, h, components, inSpace, pixels.data(), qsizetype(w) * components, o);
}

TJPEGImage FromBytes(const QByteArray& bytes) {
  TJPEGImage jpeg;
  jpeg.SetData(bytes);
  return jpeg;
}

// The payloads of all DQT segments, in file order.
std::vector<QByteArray> QuantTables(const QByteArray& jpeg) {
  std::vector<QByteArray> tables;
  qsizetype i = 2;
  while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
    const uchar marker = uchar(jpeg[i + 1]);
    const int len = uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]);
    if (marker == 0xDB) tables.push_back(jpeg.mid(i + 4, len - 2));
    if (marker == 0xDA) break;
    i += 2 + len;
  }
  return tables;
}

int MaxChannelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

TEST(JPEGImageTest, SamplePhotosDecodeToTheirHeaderSize) {
  QDirIterator it(QStringLiteral(CORVALEN_SAMPLES_DIR), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                  QDir::Files, QDirIterator::Subdirectories);
  int seen = 0;
  QImage raster;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    ASSERT_TRUE(jpeg.HeaderValid());
    const int w = jpeg.Width(), h = jpeg.Height();
    ASSERT_NO_THROW(jpeg.DecodeTo(raster));
    EXPECT_EQ(raster.size(), QSize(w, h));
    EXPECT_EQ(raster.format(), QImage::Format_RGB32);
    // A real picture, not a grey fill.
    EXPECT_NE(raster.pixel(w / 3, h / 3), raster.pixel(2 * w / 3, 2 * h / 3));
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no sample photos found";
}

TEST(JPEGImageTest, LoadingKeepsBytesAndReadsOnlyTheHeader) {
  const QByteArray bytes = EncodeJPEG(TestPicture(40, 24), 90);
  // Loading reads from the stream's position to its end.
  QByteArray container = QByteArray("prefix") + bytes;
  QBuffer buffer(&container);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(6);
  TJPEGImage jpeg;
  jpeg.LoadFromStream(buffer);
  EXPECT_EQ(jpeg.Data(), bytes);
  EXPECT_EQ(jpeg.Width(), 40);
  EXPECT_EQ(jpeg.Height(), 24);

  // What has no readable frame header is refused at once.
  for (const QByteArray& bad : {QByteArray("this is a text file"), QByteArray()}) {
    QBuffer text;
    text.setData(bad);
    text.open(QIODevice::ReadOnly);
    try {
      jpeg.LoadFromStream(text);
      ADD_FAILURE() << "no exception";
    } catch (const EJPEGError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(bad.isEmpty() ? "empty" : "Not a JPEG file"))) << e.what();
    }
    EXPECT_TRUE(jpeg.Empty());
  }

  // The size needs only the frame header: a picture cut after it still
  // answers its size, and fails only when decoded.
  const qsizetype sos = bytes.indexOf("\xFF\xDA");
  ASSERT_GT(sos, 0);
  QBuffer cutStream;
  cutStream.setData(bytes.left(sos + 20));
  cutStream.open(QIODevice::ReadOnly);
  TJPEGImage cut;
  cut.LoadFromStream(cutStream);
  EXPECT_FALSE(cut.Empty());
  EXPECT_EQ(cut.Width(), 40);
  EXPECT_EQ(cut.Height(), 24);
  EXPECT_THROW(cut.ToImage(), EJPEGError);
}

TEST(JPEGImageTest, AssignedRasterIsCompressedAsBaselineJFIF) {
  const QImage picture = TestPicture(64, 48);
  TJPEGImage jpeg;
  jpeg.CompressionQuality = 95;
  jpeg.Assign(picture);
  EXPECT_EQ(jpeg.Width(), 64);
  EXPECT_EQ(jpeg.Height(), 48);

  const QByteArray bytes = jpeg.Data();
  ASSERT_GT(bytes.size(), 20);
  EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)));
  EXPECT_TRUE(bytes.endsWith("\xFF\xD9"));
  EXPECT_GE(bytes.indexOf("\xFF\xC0"), 0) << "baseline frame";
  EXPECT_LT(bytes.indexOf("\xFF\xC2"), 0) << "not progressive";

  // A smooth picture comes back close to the original.
  QImage smooth(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) smooth.setPixel(x, y, qRgb(x * 4, y * 5, 128));
  const QImage back = FromBytes(EncodeJPEG(smooth, 95)).ToImage();
  ASSERT_EQ(back.size(), smooth.size());
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) worst = std::max(worst, MaxChannelDifference(back.pixel(x, y), smooth.pixel(x, y)));
  EXPECT_LT(worst, 8);

  // A changed quality compresses again; 24-bit rows give the same file.
  jpeg.CompressionQuality = 30;
  EXPECT_LT(jpeg.Data().size(), bytes.size());
  EXPECT_EQ(EncodeJPEG(picture.convertToFormat(QImage::Format_RGB888), 95), bytes);
  EXPECT_EQ(EncodeJPEG(picture.convertToFormat(QImage::Format_ARGB32), 95), bytes);
}

TEST(JPEGImageTest, DecodingReusesTheRastersRows) {
  const TJPEGImage jpeg = FromBytes(EncodeJPEG(TestPicture(32, 32), 90));
  QImage raster(32, 32, QImage::Format_RGB32);
  const uchar* rows = raster.constBits();
  jpeg.DecodeTo(raster);
  EXPECT_EQ(raster.constBits(), rows);
  EXPECT_EQ(qAlpha(raster.pixel(5, 5)), 255);

  // A shared raster is not written through; it gets rows of its own.
  QImage shared = raster;
  jpeg.DecodeTo(raster);
  EXPECT_NE(raster.constBits(), shared.constBits());

  // The fast setting decodes the same picture, a little less exactly.
  QImage smooth(32, 32, QImage::Format_RGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) smooth.setPixel(x, y, qRgb(x * 8, 255 - y * 8, 100 + x + y));
  TJPEGImage fast = FromBytes(EncodeJPEG(smooth, 90));
  fast.DecodeTo(raster);
  fast.Performance = jpBestSpeed;
  const QImage quick = fast.ToImage();
  ASSERT_EQ(quick.size(), raster.size());
  long total = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) total += MaxChannelDifference(quick.pixel(x, y), raster.pixel(x, y));
  EXPECT_GT(total, 0) << "a different decoder path";
  EXPECT_LT(total / (32 * 32), 8);
}

// A scaled decode is the picture at a fraction of its size, as a box filter
// of the full decode would give it (within the rounding of the smaller DCTs).
TEST(JPEGImageTest, ScaledDecodingGivesThePictureAtAFractionOfItsSize) {
  // Smooth content, so that the downscaled pixels are well defined.
  QImage smooth(203, 117, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x, y * 2, (x + y) / 2));
  TJPEGImage image;
  image.SetData(EncodeJPEG(smooth, 95));
  const QImage full = image.ToImage();
  for (const int d : {1, 2, 4, 8}) {
    SCOPED_TRACE(d);
    QImage scaled;
    image.DecodeScaledTo(scaled, d);
    ASSERT_EQ(scaled.size(), QSize(TJPEGImage::ScaledSize(203, d), TJPEGImage::ScaledSize(117, d)));
    EXPECT_EQ(scaled.format(), QImage::Format_RGB32);
    double error = 0;
    int n = 0;
    for (int y = 0; y + 1 < scaled.height(); ++y)
      for (int x = 0; x + 1 < scaled.width(); ++x) {
        int r = 0, g = 0;
        for (int j = 0; j < d; ++j)
          for (int i = 0; i < d; ++i) {
            r += qRed(full.pixel(x * d + i, y * d + j));
            g += qGreen(full.pixel(x * d + i, y * d + j));
          }
        error += std::abs(qRed(scaled.pixel(x, y)) - r / (d * d)) + std::abs(qGreen(scaled.pixel(x, y)) - g / (d * d));
        n += 2;
      }
    EXPECT_LT(error / n, 2.0);
  }
  EXPECT_EQ(TJPEGImage::ScaledSize(6000, 8), 750);
  EXPECT_EQ(TJPEGImage::ScaledSize(4001, 8), 501);

  // The smallest decode that still covers what is wanted.
  struct {
    int w, h;
    QSize wanted;
    int d;
  } cases[] = {
      {6000, 4000, {640, 480}, 8}, {6000, 4000, {800, 600}, 4}, {4000, 6000, {640, 480}, 8},
      {1200, 800, {640, 480}, 1},  {1200, 800, {600, 400}, 2},  {1280, 960, {640, 480}, 2},
      {100, 100, {640, 480}, 1},   {6000, 4000, {}, 1},         {0, 0, {640, 480}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(TJPEGImage::ScaleDenominatorFor(c.w, c.h, c.wanted), c.d) << c.w << "x" << c.h;
}

TEST(JPEGImageTest, QuantisationTablesMatchTheReferenceEncoder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage picture = TestPicture(48, 32);
  const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
  ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));

  // Our encoder forces baseline tables (entries up to 255); below quality 25
  // the reference encoder does so only when asked.
  for (int q : {1, 10, 24, 25, 50, 75, 90, 95, 100}) {
    SCOPED_TRACE(q);
    const QString out = dir.filePath(QStringLiteral("q%1.jpg").arg(q));
    QStringList args{QStringLiteral("-quality"), QString::number(q)};
    if (q < 25) args << QStringLiteral("-baseline");
    args << QStringLiteral("-outfile") << out << ppm;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cjpeg"), args), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray reference = f.readAll();
    const QByteArray ours = EncodeJPEG(picture, q);
    const auto refTables = QuantTables(reference);
    ASSERT_EQ(refTables.size(), 2u);
    EXPECT_EQ(QuantTables(ours), refTables);
    // Same library defaults all the way: the files are identical.
    EXPECT_EQ(ours, reference);
  }
}

TEST(JPEGImageTest, CMYKAndYCCKDecodeToRGB) {
  // Ink amounts of four patches and the colour they print.
  struct TPatch {
    uchar c, m, y, k;
    QRgb rgb;
  };
  const TPatch patches[] = {{255, 0, 0, 0, qRgb(0, 255, 255)},
                            {0, 255, 255, 0, qRgb(255, 0, 0)},
                            {0, 0, 0, 128, qRgb(127, 127, 127)},
                            {0, 0, 0, 0, qRgb(255, 255, 255)}};
  struct TCase {
    const char* name;
    J_COLOR_SPACE fileSpace;
    bool adobe;  // Adobe's files store inverted channels
  } const cases[] = {{"Adobe CMYK", JCS_CMYK, true}, {"plain CMYK", JCS_CMYK, false}, {"Adobe YCCK", JCS_YCCK, true}};

  const int w = 64, h = 16;
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<uchar> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TPatch& p = patches[x / 16];
        uchar* px = &pixels[(size_t(y) * w + x) * 4];
        const uchar ink[4] = {p.c, p.m, p.y, p.k};
        for (int i = 0; i < 4; ++i) px[i] = tc.adobe ? uchar(255 - ink[i]) : ink[i];
      }
    // Without a profile, or with one that is no CMYK profile, the plain
    // formula turns the inks into RGB.
    QByteArray damaged(300, 'x');
    damaged.replace(16, 4, "CMYK");
    for (const QByteArray& profile : {QByteArray(), SRGBProfile(), damaged}) {
      const TJPEGImage jpeg =
          FromBytes(WriteWithLibjpeg(w, h, 4, JCS_CMYK, tc.fileSpace, tc.adobe, pixels, false, profile));
      EXPECT_EQ(jpeg.ColorSpace(), jcCMYK);
      QImage img;
      bool throughProfile = true;
      jpeg.DecodeTo(img, &throughProfile);
      EXPECT_FALSE(throughProfile);
      ASSERT_EQ(img.size(), QSize(w, h));
      for (int i = 0; i < 4; ++i)
        EXPECT_LE(MaxChannelDifference(img.pixel(i * 16 + 8, 8), patches[i].rgb), 4) << "patch " << i;
    }
  }
}

TEST(JPEGImageTest, GrayscaleCompressionKeepsTheLuminance) {
  // Patches of pure colours and their luminance (0.299 R + 0.587 G + 0.114 B).
  const struct {
    QRgb rgb;
    int gray;
  } patches[] = {{qRgb(255, 0, 0), 76}, {qRgb(0, 255, 0), 150}, {qRgb(0, 0, 255), 29}, {qRgb(128, 128, 128), 128}};
  QImage raster(64, 16, QImage::Format_RGB32);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 16; ++y) raster.setPixel(x, y, patches[x / 16].rgb);
  TJPEGImage jpeg;
  jpeg.Assign(raster);
  jpeg.CompressionQuality = 100;
  jpeg.CompressGrayscale = true;
  EXPECT_EQ(jpeg.ColorSpace(), jcGrayscale);
  const TJPEGImage gray = FromBytes(jpeg.Data());
  EXPECT_EQ(gray.ColorSpace(), jcGrayscale);
  const QImage img = gray.ToImage();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(qRed(img.pixel(i * 16 + 8, 8)), patches[i].gray, 2) << "patch " << i;
  // Switched back, the raster is compressed in colour again.
  jpeg.CompressGrayscale = false;
  EXPECT_EQ(FromBytes(jpeg.Data()).ColorSpace(), jcRGB);
}

TEST(JPEGImageTest, GrayscaleDecodesToEqualChannels) {
  const int w = 32, h = 16;
  std::vector<uchar> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = x < 16 ? 40 : 200;
  const TJPEGImage jpeg = FromBytes(WriteWithLibjpeg(w, h, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, pixels));
  EXPECT_EQ(jpeg.ColorSpace(), jcGrayscale);
  const QImage img = jpeg.ToImage();
  ASSERT_EQ(img.format(), QImage::Format_RGB32);
  for (QPoint p : {QPoint(4, 8), QPoint(28, 8)}) {
    const QRgb c = img.pixel(p);
    EXPECT_EQ(qRed(c), qGreen(c));
    EXPECT_EQ(qGreen(c), qBlue(c));
    EXPECT_NEAR(qRed(c), p.x() < 16 ? 40 : 200, 2);
  }
}

TEST(JPEGImageTest, DamagedDataThrowsLibjpegsMessage) {
  const QByteArray good = EncodeJPEG(TestPicture(64, 64), 90);
  const qsizetype sos = good.indexOf("\xFF\xDA");
  ASSERT_GT(sos, 0);
  QByteArray markerInScan = good;
  markerInScan.replace(sos + 300, 2, "\xFF\xD3");

  struct TCase {
    const char* name;
    QByteArray bytes;
    const char* message;  // expected part of the message
  } const cases[] = {
      {"empty", QByteArray(), "empty"},
      {"not a JPEG", QByteArray("GIF89a, certainly not a JPEG"), "Not a JPEG file"},
      {"cut in the header", good.left(sos / 2), ""},
      {"cut in the scan", good.left(good.size() * 6 / 10), "Corrupt JPEG data"},
      {"marker inside the scan", markerInScan, "Corrupt JPEG data"},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TJPEGImage jpeg = FromBytes(tc.bytes);
    try {
      jpeg.ToImage();
      ADD_FAILURE() << "no exception";
    } catch (const EJPEGError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
      EXPECT_TRUE(e.Message().contains(QLatin1String(tc.message))) << e.what();
    }
  }

  // Progressive files decode; cut inside a scan they fail like baseline.
  std::vector<uchar> rgb(size_t(64) * 64 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uchar((i * 37) ^ (i >> 5));
  const QByteArray progressive = WriteWithLibjpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, false, rgb, true);
  ASSERT_GE(progressive.indexOf("\xFF\xC2"), 0);
  EXPECT_EQ(FromBytes(progressive).ToImage().size(), QSize(64, 64));
  const qsizetype lastScan = progressive.lastIndexOf("\xFF\xDA");
  EXPECT_THROW(FromBytes(progressive.left(lastScan + (progressive.size() - lastScan) / 2)).ToImage(), EJPEGError);

  // A frame header claiming an absurd size is refused before any raster
  // is allocated, and says why.
  QByteArray huge = good;
  const qsizetype sof = huge.indexOf("\xFF\xC0");
  ASSERT_GT(sof, 0);
  huge[sof + 5] = char(0xFD);  // height 65000
  huge[sof + 6] = char(0xE8);
  huge[sof + 7] = char(0xFD);  // width 65000
  huge[sof + 8] = char(0xE8);
  TJPEGImage forged = FromBytes(huge);
  EXPECT_EQ(forged.Width(), 65000);
  QImage untouched(2, 2, QImage::Format_RGB32);
  try {
    forged.DecodeTo(untouched);
    ADD_FAILURE() << "no exception";
  } catch (const EJPEGError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("picture too large (65000 x 65000 pixels)"));
  }
  EXPECT_EQ(untouched.size(), QSize(2, 2));

  // Only the final EOI missing: every scan is whole, the picture decodes.
  EXPECT_EQ(FromBytes(good.left(good.size() - 2)).ToImage().size(), QSize(64, 64));
}

TEST(JPEGImageTest, FilesGoThroughTheStreamOperations) {
  // A subclass sees LoadFromFile and SaveToFile as stream calls.
  struct TTagged : TJPEGImage {
    int loads = 0, saves = 0, changes = 0;
    void LoadFromStream(QIODevice& s) override {
      ++loads;
      TJPEGImage::LoadFromStream(s);
    }
    void SaveToStream(QIODevice& s) override {
      ++saves;
      TJPEGImage::SaveToStream(s);
    }
    void Changed() override { ++changes; }
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("out.jpg"));

  TTagged jpeg;
  jpeg.Assign(TestPicture(16, 16));
  jpeg.SaveToFile(path);
  TTagged back;
  back.LoadFromFile(path);
  EXPECT_EQ(jpeg.saves, 1);
  EXPECT_EQ(back.loads, 1);
  EXPECT_EQ(back.changes, 1);
  EXPECT_EQ(back.Data(), jpeg.Data());

  // Failures: a missing file names itself; an empty image writes nothing.
  try {
    back.LoadFromFile(dir.filePath(QStringLiteral("missing.jpg")));
    ADD_FAILURE() << "no exception";
  } catch (const EJPEGError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("missing.jpg")));
  }
  TJPEGImage empty;
  const QString none = dir.filePath(QStringLiteral("none.jpg"));
  EXPECT_THROW(empty.SaveToFile(none), EJPEGError);
  EXPECT_FALSE(QFile::exists(none));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.jpg")});
}

TEST(JPEGImageTest, MutatedBytesGiveAPictureOrAnErrorNeverACrash) {
  const QByteArray good = EncodeJPEG(TestPicture(48, 40), 80);
  std::mt19937 random(7);
  QImage raster;
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    QByteArray bytes = good;
    const int edits = 1 + int(random() % 6);
    for (int i = 0; i < edits; ++i) bytes[qsizetype(2 + random() % (bytes.size() - 2))] = char(random());
    if (round % 4 == 0) bytes.truncate(qsizetype(random() % bytes.size()));
    const TJPEGImage jpeg = FromBytes(bytes);
    try {
      jpeg.DecodeTo(raster);
      EXPECT_EQ(raster.size(), QSize(jpeg.Width(), jpeg.Height()));
    } catch (const EJPEGError& e) {
      ++failures;
      EXPECT_STRNE(e.what(), "");
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(JPEGImageTest, FileIsCheckedBeforeItIsReadWhole) {
  // Large files made sparse: refused from their first bytes, never read whole.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray small = EncodeJPEG(TestPicture(64, 48), 90);
  const qint64 threeGB = qint64(3) << 30;
  struct Case {
    const char* name;
    QByteArray head;
    qint64 size;
    const char* error;  // empty: loads
  } cases[] = {
      {"video.jpg",
       QByteArray("\0\0\0\x20"
                  "ftypisom",
                  12),
       threeGB, "Not a JPEG file: starts with 0x00 0x00"},
      {"padded.jpg", small, threeGB, "file too large for its picture (3221225472 bytes for 64 x 48 pixels)"},
      {"noframe.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4), threeGB, "JPEG header is not valid"},
      {"text.jpg", "this is not a photo", 0, "Not a JPEG file: starts with 0x74 0x68"},
      {"trailing.jpg", small + QByteArray(1000, '\0'), 0, ""},  // a little junk after the picture is fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile f(dir.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.head);
    if (c.size > 0) {
      ASSERT_TRUE(f.resize(c.size));
    }
    f.close();
    TJPEGImage jpeg;
    if (*c.error == 0) {
      EXPECT_NO_THROW(jpeg.LoadFromFile(f.fileName()));
      EXPECT_EQ(jpeg.Width(), 64);
      continue;
    }
    try {
      jpeg.LoadFromFile(f.fileName());
      ADD_FAILURE() << "no exception";
    } catch (const EJPEGError& e) {
      EXPECT_EQ(e.Message().toStdString(), c.error);
    }
    EXPECT_TRUE(jpeg.Empty());
  }
}

// A decode at eighths of the size: libjpeg's rounding of the sides, the
// smooth picture as the full decode brought down to it; the fewest eighths
// leave both sides at least what is wanted, one fewer would not.
TEST(JPEGImageTest, EighthsDecodingCoversTheWantedSizeAndNoMore) {
  QImage smooth(203, 117, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x, y * 2, (x + y) / 2));
  TJPEGImage image;
  image.SetData(EncodeJPEG(smooth, 95));
  const QImage full = image.ToImage();
  for (int eighths = 1; eighths <= 8; ++eighths) {
    SCOPED_TRACE(eighths);
    QImage scaled;
    image.DecodeEighthsTo(scaled, eighths);
    ASSERT_EQ(scaled.size(), QSize((203 * eighths + 7) / 8, (117 * eighths + 7) / 8));
    const QImage expected = full.scaled(scaled.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double error = 0;
    for (int y = 1; y + 1 < scaled.height(); ++y)
      for (int x = 1; x + 1 < scaled.width(); ++x)
        error += MaxChannelDifference(scaled.pixel(x, y), expected.pixel(x, y));
    EXPECT_LT(error / ((scaled.width() - 2) * (scaled.height() - 2)), 5.0);  // the two place pixel centres apart
  }
  const struct {
    int W, H;
    QSize Wanted;
    int Eighths;
  } cases[] = {
      {6000, 4000, {2048, 1365}, 3},  // 2250 x 1500
      {4000, 6000, {1365, 2048}, 3}, {6000, 4000, {2250, 1500}, 3}, {6000, 4000, {2251, 1500}, 4},
      {640, 480, {200, 150}, 3},     {640, 480, {639, 479}, 8},     {100, 100, {640, 480}, 8},
      {6000, 4000, {750, 500}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TJPEGImage::EighthsCovering(c.W, c.H, c.Wanted), c.Eighths) << c.W << "x" << c.H;
}
