// The downscaling filter: exact sizes (odd ones too), flat colour kept flat,
// detail finer than the new pixels averaged out instead of aliasing into
// moiré, and transparent pixels
// lending no colour to their neighbours.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/PictureResize.h"

namespace {

// One-pixel stripes, black and white, tilted a little so that every
// reduction meets them at all phases: fine detail that no smaller picture can hold.
QImage FineStripes(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      picture.setPixel(x, y, (x + y / 7) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return picture;
}

// The largest distance of a pixel's green from the mean gray.
int WorstFromGray(const QImage& picture) {
  int worst = 0;
  for (int y = 2; y < picture.height() - 2; ++y)
    for (int x = 2; x < picture.width() - 2; ++x) worst = std::max(worst, std::abs(qGreen(picture.pixel(x, y)) - 128));
  return worst;
}

TEST(PictureResize, SizesAreExactAndNothingIsEnlarged) {
  QImage picture(641, 479, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  for (const QSize size : {QSize(320, 239), QSize(1, 1), QSize(641, 1), QSize(7, 479), QSize(213, 160)}) {
    const QImage small = ResizedPicture(picture, size);
    EXPECT_EQ(small.size(), size);
    EXPECT_EQ(small.format(), QImage::Format_RGB32);
    for (const QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 0)})
      EXPECT_EQ(small.pixel(p), qRgb(10, 200, 30)) << size.width() << "x" << size.height();
  }
  EXPECT_EQ(ResizedPicture(picture, QSize(2000, 2000)), picture);
}

// Stripes brought down by factors that are not whole (as after libjpeg's
// reduced decode) come out as an even gray.
TEST(PictureResize, DetailFinerThanTheNewPixelsDoesNotAlias) {
  const QImage stripes = FineStripes(QSize(1501, 1000));
  for (const double factor : {1.46, 2.7, 7.3}) {
    SCOPED_TRACE(factor);
    const QSize size(int(std::lround(1501 / factor)), int(std::lround(1000 / factor)));
    EXPECT_LE(WorstFromGray(ResizedPicture(stripes, size)), 6);
  }
}

TEST(PictureResize, TransparentPixelsLendNoColour) {
  QImage picture(200, 100, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));  // transparent black
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) picture.setPixel(x, y, qRgba(250, 20, 20, 255));
  const QImage small = ResizedPicture(picture, QSize(67, 33));
  ASSERT_EQ(small.format(), QImage::Format_ARGB32);
  // Across the edge the red fades out in alpha, never darkens.
  for (int x = 25; x < 67; ++x) {
    const QRgb p = small.pixel(x, 16);
    if (qAlpha(p) > 24) {
      EXPECT_GE(qRed(p), 235) << x;
    }
  }
  EXPECT_EQ(qAlpha(small.pixel(2, 16)), 0);
  EXPECT_EQ(small.pixel(64, 16), qRgba(250, 20, 20, 255));
}

}  // namespace
