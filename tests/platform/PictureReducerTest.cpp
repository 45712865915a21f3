// The reduced copy gathered from strips: each pixel the mean of its block,
// the edge blocks as far as the picture reaches, whatever the strips' height;
// and previews of a copy framed as cameras frame theirs.
#include "platform/PictureReducer.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) & 255));
  return image;
}

// The mean of a block, rounded as the reducer rounds.
QRgb BlockMean(const QImage& image, int x0, int y0, int f) {
  int r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < std::min(image.height(), y0 + f); ++y)
    for (int x = x0; x < std::min(image.width(), x0 + f); ++x, ++n) {
      const QRgb p = image.pixel(x, y);
      r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
  return qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
}

}  // namespace

TEST(PictureReducer, EachPixelIsTheMeanOfItsBlockWhateverTheStrips) {
  const QImage picture = Pattern(53, 41);  // no whole number of blocks either way
  for (const int stripRows : {1, 7, 16, 41}) {
    SCOPED_TRACE(stripRows);
    TPictureReducer reducer;
    reducer.Start(picture.width(), picture.height(), QSize(10, 8));  // a factor of 5
    for (int y = 0; y < picture.height(); y += stripRows)
      reducer.Add(picture.copy(0, y, picture.width(), std::min(stripRows, picture.height() - y)), y);
    const QImage& copy = reducer.Result();
    ASSERT_EQ(copy.size(), QSize(11, 9));
    for (int y = 0; y < copy.height(); ++y)
      for (int x = 0; x < copy.width(); ++x) ASSERT_EQ(copy.pixel(x, y), BlockMean(picture, 5 * x, 5 * y, 5));
  }
}

TEST(PictureReducer, BlocksOfTheLargestFactorsKeepTheirWholeSums) {
  for (const int factor : {257, 258}) {  // the last that sums columns in 16 bits, the first that does not
    SCOPED_TRACE(factor);
    QImage picture = Pattern(2 * factor + 1, factor + 2);
    for (int y = 0; y < picture.height(); ++y)  // red at its brightest: the column sums at their largest
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, picture.pixel(x, y) | 0xff0000u);
    TPictureReducer reducer;
    reducer.Start(picture.width(), picture.height(), QSize(2, 1));
    for (int y = 0; y < picture.height(); y += 16)
      reducer.Add(picture.copy(0, y, picture.width(), std::min(16, picture.height() - y)), y);
    const QImage& copy = reducer.Result();
    ASSERT_EQ(copy.size(), QSize(3, 2));
    for (int y = 0; y < copy.height(); ++y)
      for (int x = 0; x < copy.width(); ++x)
        ASSERT_EQ(copy.pixel(x, y), BlockMean(picture, factor * x, factor * y, factor)) << x << "," << y;
  }
}

TEST(PictureReducer, NothingIsGatheredForNoPreviewOrRowsOutOfOrder) {
  TPictureReducer reducer;
  reducer.Start(64, 48, QSize());
  EXPECT_FALSE(reducer.Active());
  reducer.Start(64, 48, QSize(16, 12));
  reducer.Add(Pattern(64, 16), 16);  // the first rows never came
  reducer.Add(Pattern(64, 16), 0);
  EXPECT_NE(reducer.Result().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(reducer.Result().pixel(0, 11), qRgb(0, 0, 0)) << "rows out of order are not mixed in";
}

TEST(PictureReducer, APreviewOfOtherProportionsIsFramedOnBlack) {
  QImage wide(300, 100, QImage::Format_RGB32);
  wide.fill(qRgb(200, 200, 200));
  const QImage framed = ScaledPreview(wide, QSize(160, 120));
  ASSERT_EQ(framed.size(), QSize(160, 120));
  EXPECT_EQ(framed.pixel(80, 2), qRgb(0, 0, 0));
  EXPECT_EQ(framed.pixel(80, 60), qRgb(200, 200, 200));
  // A pixel's difference is no reason for bars.
  EXPECT_EQ(ScaledPreview(Pattern(161, 120), QSize(160, 120)).pixel(0, 60) == qRgb(0, 0, 0), false);
  const QByteArray jpeg = EncodePreview(wide, QSize(160, 120), 0, false);
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
  EXPECT_TRUE(EncodePreview(wide, QSize(160, 120), 100, false).isEmpty()) << "no preview fits 100 bytes";
}
