// The quality estimate: photos written by libjpeg and by cjpeg at known
// qualities, tables a camera would use, tables the estimate must not read,
// and photos written again at the estimate keeping their size.

#include "platform/JPEGImage.h"
#include "platform/JPEGQuality.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "tests/support/LibjpegWriter.h"

namespace {

using testsupport::TestPicture;

// The qualities a photographer's files come in, 50 to 100.
const std::vector<int> kQualities = {50, 53, 55, 58, 60, 63, 65, 68, 70, 75, 78, 80, 83, 85, 88, 90, 92, 95, 98, 100};

QByteArray Made(int quality, bool gray = false, int w = 96, int h = 64) {
  const QImage picture = TestPicture(w, h).convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  testsupport::TLibjpegOptions o;
  o.Quality = quality;
  return testsupport::WriteWithLibjpeg(w, h, gray ? 1 : 3, gray ? JCS_GRAYSCALE : JCS_RGB, picture.constBits(),
                                       picture.bytesPerLine(), o);
}

QByteArray Segment(int marker, const QByteArray& data) {
  const int length = int(data.size()) + 2;
  return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
}

// A DQT segment of one 8-bit table, every entry `value`.
QByteArray FlatTable(int id, int value) { return Segment(0xDB, QByteArray(1, char(id)) + QByteArray(64, char(value))); }

}  // namespace

TEST(JPEGQuality, PhotosMadeAtAKnownQualityGiveItBack) {
  for (const bool gray : {false, true})
    for (const int quality : kQualities) {
      SCOPED_TRACE(testing::Message() << (gray ? "gray " : "colour ") << quality);
      EXPECT_NEAR(EstimateJPEGQuality(Made(quality, gray)), quality, 2);
    }
}

TEST(JPEGQuality, PhotosMadeByCjpegGiveTheirQualityBack) {
  const QString cjpeg = QStandardPaths::findExecutable("cjpeg");
  if (cjpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  QByteArray ppm;
  QBuffer buffer(&ppm);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(TestPicture(120, 80).save(&buffer, "PPM"));
  for (const int quality : kQualities) {
    SCOPED_TRACE(quality);
    QProcess p;
    p.start(cjpeg, {"-quality", QString::number(quality)});
    ASSERT_TRUE(p.waitForStarted());
    p.write(ppm);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(-1));
    const QByteArray jpeg = p.readAllStandardOutput();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_NEAR(EstimateJPEGQuality(jpeg), quality, 2);
  }
}

// Tables that are no scaled standard ones (a camera's own): coarser tables
// give a lower quality, and a flat table of ones the highest.
TEST(JPEGQuality, ACameraTableGetsTheQualityThatQuantisesAsCoarsely) {
  auto withTables = [](int luma, int chroma) {
    const QByteArray made = Made(90);
    const qsizetype sof = made.indexOf("\xFF\xC0");
    return QByteArray("\xFF\xD8", 2) + FlatTable(0, luma) + FlatTable(1, chroma) + made.mid(sof);
  };
  EXPECT_EQ(EstimateJPEGQuality(withTables(1, 1)), 100);
  const int fine = EstimateJPEGQuality(withTables(3, 4));
  const int coarse = EstimateJPEGQuality(withTables(12, 16));
  EXPECT_GT(fine, coarse);
  EXPECT_GE(fine, 90);
  EXPECT_LE(coarse, 90);
  EXPECT_GE(coarse, 50);
}

TEST(JPEGQuality, OnlyTheMainPicturesTablesCount) {
  const QByteArray main = Made(92);
  // A thumbnail at another quality inside an APP1 segment before the tables.
  const QByteArray withThumbnail =
      main.left(2) + Segment(0xE1, QByteArray("Exif\0\0", 6) + Made(40, false, 16, 16)) + main.mid(2);
  EXPECT_NEAR(EstimateJPEGQuality(withThumbnail), 92, 2);
  // No tables, no JPEG, cut short: no estimate, no crash.
  EXPECT_EQ(EstimateJPEGQuality(QByteArray("\xFF\xD8\xFF\xD9", 4)), 0);
  EXPECT_EQ(EstimateJPEGQuality(QByteArray("not a jpeg")), 0);
  for (qsizetype cut = 0; cut < main.indexOf("\xFF\xDA"); cut += 7) EXPECT_GE(EstimateJPEGQuality(main.left(cut)), 0);
}

// Written again at the estimate, a photo keeps about its size.
TEST(JPEGQuality, APhotoWrittenAgainAtTheEstimateKeepsItsSize) {
  for (const int quality : {60, 75, 85, 92, 97}) {
    SCOPED_TRACE(quality);
    const QByteArray source = Made(quality, false, 480, 320);
    TJPEGImage image;
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    image.LoadFromStream(in);
    QImage raster;
    image.DecodeTo(raster);
    const QByteArray again = EncodeJPEG(raster, EstimateJPEGQuality(source));
    EXPECT_NEAR(double(again.size()) / double(source.size()), 1.0, 0.10);
  }
}
