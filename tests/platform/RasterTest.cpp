// Raster operations: scaled and mirrored copies, parallelogram copies and the
// blend rule the stamp relies on.

#include "platform/Raster.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Every pixel distinct: red = x, green = y.
QImage Numbered(int w, int h, QImage::Format format = QImage::Format_RGB32) {
  // The image starts uninitialised, so the loops must set the whole of it. qRgb keeps 8 bits per
  // channel, so pixels stay distinct only while w and h are at most 256.
  QImage img(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, y, 7));
  return img;
}

// An QRgb argument picks the fill overload that takes a raw pixel value, so in Format_ARGB32 a
// colour with alpha 0 keeps its red, green and blue. The blend tests need that for stamps such as
// qRgba(40, 50, 60, 0).
QImage Filled(int w, int h, QRgb c, QImage::Format format = QImage::Format_RGB32) {
  QImage img(w, h, format);
  img.fill(c);
  return img;
}

// No source pixel in these tests has this colour, so a destination pixel that still shows it was
// not written.
constexpr QRgb kUntouched = qRgb(250, 250, 250);

}  // namespace

// Rectangles are left, top, right, bottom, with right and bottom exclusive. Swapped edges ask for
// a mirror, on either the destination or the source. When shrinking, the sample comes from the
// middle of the covered span: at half size, destination x = 1 covers source 2 to 4 and takes pixel
// 3.
TEST(RasterTest, CopyRectScalesMirrorsAndClips) {
  // Source 4 x 3; expected: which source pixel lands at destination (x, y),
  // or nothing (the destination keeps its colour).
  using TMap = std::function<std::optional<QPoint>(int x, int y)>;
  struct TCase {
    const char* name;
    TRect dest, source;
    TMap expected;
  } const cases[] = {
      {"one to one", {0, 0, 4, 3}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(x, y)); }},
      {"mirror left-right", {4, 0, 0, 3}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(3 - x, y)); }},
      {"mirror top-bottom", {0, 3, 4, 0}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(x, 2 - y)); }},
      {"turn 180", {4, 3, 0, 0}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(3 - x, 2 - y)); }},
      {"reversed source mirrors too",
       {0, 0, 4, 3},
       {4, 0, 0, 3},
       [](int x, int y) { return std::optional(QPoint(3 - x, y)); }},
      {"double size", {0, 0, 8, 6}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(x / 2, y / 2)); }},
      {"half size", {0, 0, 2, 3}, {0, 0, 4, 3}, [](int x, int y) { return std::optional(QPoint(2 * x + 1, y)); }},
      {"sub-rectangle, shifted",
       {5, 2, 7, 3},
       {1, 1, 3, 2},
       [](int x, int y) { return x >= 5 && x < 7 && y == 2 ? std::optional(QPoint(x - 4, 1)) : std::nullopt; }},
      {"clipped at the edges",
       {-2, -1, 2, 2},
       {0, 0, 4, 3},
       [](int x, int y) { return x < 2 && y < 2 ? std::optional(QPoint(x + 2, y + 1)) : std::nullopt; }},
  };
  const QImage source = Numbered(4, 3);
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A fresh 8 x 6 destination for each case: just large enough for the double size, and larger
    // than the other areas, so writes outside them show up.
    QImage dest = Filled(8, 6, kUntouched);
    CopyRect(dest, tc.dest, source, tc.source);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const auto from = tc.expected(x, y);
        // Turns a possibly reversed rectangle into a half-open range: {4, 0, 0, 3} gives x from 0
        // up to 4, and the clipped case, from -2 with width 4, ends before x = 2.
        const bool inside = x < std::abs(tc.dest.Width()) + std::min(tc.dest.Left, tc.dest.Right) &&
                            x >= std::min(tc.dest.Left, tc.dest.Right) && y >= std::min(tc.dest.Top, tc.dest.Bottom) &&
                            y < std::min(tc.dest.Top, tc.dest.Bottom) + std::abs(tc.dest.Height());
        // The map may name a point outside the source, such as (7, 0) for one to one, so it is
        // read only once the pixel is known to be inside.
        const QRgb want = inside && from ? source.pixel(*from) : kUntouched;
        ASSERT_EQ(dest.pixel(x, y), want) << "at " << x << "," << y;
      }
  }
}

// Source and destination share their pixels here. A plain left-to-right copy would overwrite x = 0
// with 4 and then read that 4 back for x = 4, where the mirror needs 0.
TEST(RasterTest, CopyRectOntoItselfMirrorsInPlace) {
  QImage img = Numbered(5, 2, QImage::Format_ARGB32);
  CopyRect(img, TRect{5, 0, 0, 2}, img, TRect{0, 0, 5, 2});
  for (int x = 0; x < 5; ++x) EXPECT_EQ(img.pixel(x, 1), qRgb(4 - x, 1, 7));
}

TEST(RasterTest, PlgBltMapsCornersAndLeavesTheRestAlone) {
  const QImage source = Numbered(3, 2);
  // Turned clockwise into a 2 x 3 area at (1, 1): top-left goes to (3, 1),
  // top-right to (3, 4), bottom-left to (1, 1).
  QImage dest = Filled(5, 5, kUntouched);
  // The points are corners on pixel edges, not pixel centres: x runs from 1 up to 3 and y from 1
  // up to 4. The fourth corner follows from the other three: (3, 4) + (1, 1) - (3, 1) = (1, 4).
  const QPoint pts[3] = {QPoint(3, 1), QPoint(3, 4), QPoint(1, 1)};
  PlgBlt(dest, pts, source, source.rect());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // For example, destination (2, 3) takes source (2, 0), the top-right pixel, and (1, 1) takes
      // source (0, 1), the bottom-left one.
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 4;
      // Inside, destination (1 + X, 1 + Y) holds source (Y, H - 1 - X).
      const QRgb want = inside ? source.pixel(y - 1, 1 - (x - 1)) : kUntouched;
      EXPECT_EQ(dest.pixel(x, y), want) << "at " << x << "," << y;
    }

  // A parallelogram reaching outside the destination is clipped, not a crash.
  QImage small = Filled(2, 2, kUntouched);
  // This square spans -3 to 10 both ways and so covers the whole 2 x 2 image; the pixel checked
  // below must therefore have been written.
  const QPoint far[3] = {QPoint(-3, -3), QPoint(10, -3), QPoint(-3, 10)};
  PlgBlt(small, far, source, source.rect());
  EXPECT_NE(small.pixel(0, 0), kUntouched);
}

// Per channel the result is stamp + photo * (255 - alpha) / 255, capped at 255. Half alpha gives
// red 100 + 200 * 127 / 255 = 199 in whole numbers, and 100 + 200 saturates to 255.
TEST(RasterTest, AlphaBlendFollowsTheStampRule) {
  struct TCase {
    const char* name;
    QRgb stamp;  // ARGB, colour counted as premultiplied
    QRgb photo;
    bool perPixelAlpha;
    QRgb expected;
  } const cases[] = {
      {"opaque stamp pixel replaces", qRgba(255, 0, 0, 255), qRgb(10, 20, 30), true, qRgb(255, 0, 0)},
      {"transparent black leaves the photo", qRgba(0, 0, 0, 0), qRgb(10, 20, 30), true, qRgb(10, 20, 30)},
      {"transparent colour adds", qRgba(40, 50, 60, 0), qRgb(10, 20, 30), true, qRgb(50, 70, 90)},
      {"sums saturate", qRgba(200, 0, 100, 0), qRgb(100, 0, 200), true, qRgb(255, 0, 255)},
      {"half alpha", qRgba(100, 0, 0, 128), qRgb(200, 255, 0), true, qRgb(100 + 200 * 127 / 255, 127, 0)},
      {"without per-pixel alpha the colour is copied", qRgba(40, 50, 60, 0), qRgb(10, 20, 30), false, qRgb(40, 50, 60)},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    QImage photo = Filled(3, 3, tc.photo);
    const QImage stamp = Filled(1, 1, tc.stamp, QImage::Format_ARGB32);
    // Bounds takes left, top, width and height, so only the centre of the 3 x 3 photo is covered
    // and the corners checked below must keep their colour.
    AlphaBlend(photo, Bounds(1, 1, 1, 1), stamp, tc.perPixelAlpha);
    EXPECT_EQ(photo.pixel(1, 1), tc.expected);
    EXPECT_EQ(photo.pixel(0, 0), tc.photo);
    EXPECT_EQ(photo.pixel(2, 2), tc.photo);
  }
}

TEST(RasterTest, AlphaBlendScalesTheWholeSourceAndClips) {
  QImage stamp(2, 2, QImage::Format_ARGB32);
  stamp.setPixel(0, 0, qRgba(255, 0, 0, 255));
  stamp.setPixel(1, 0, qRgba(0, 255, 0, 255));
  stamp.setPixel(0, 1, qRgba(0, 0, 255, 255));
  stamp.setPixel(1, 1, qRgba(9, 9, 9, 255));

  // 2 x 2 stretched onto 4 x 4 at (-2, -2): only its bottom-right quarter,
  // the stamp's last pixel, falls on the photo.
  QImage photo = Filled(4, 4, kUntouched);
  // Photo pixel 0 is column 2 of the stretched stamp, and 2 / 2 = 1 picks the stamp's second
  // column; rows work the same way.
  AlphaBlend(photo, Bounds(-2, -2, 4, 4), stamp, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(photo.pixel(x, y), x < 2 && y < 2 ? qRgb(9, 9, 9) : kUntouched) << x << "," << y;

  // Unclipped, each stamp pixel fills a 2 x 2 block, so (3, 0) shows the stamp's (1, 0) and (0, 3)
  // its (0, 1).
  QImage whole = Filled(4, 4, kUntouched);
  AlphaBlend(whole, Bounds(0, 0, 4, 4), stamp, false);
  EXPECT_EQ(whole.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(whole.pixel(3, 0), qRgb(0, 255, 0));
  EXPECT_EQ(whole.pixel(0, 3), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(whole.pixel(2, 2)), 255);
}

// The photo's colour counts by its own alpha, and the result is divided by the new alpha because
// the format is not premultiplied. On a clear photo, red 100 at alpha 128 becomes 100 * 255 / 128
// = 199, and the photo's hidden 200, 255, 0 adds nothing.
TEST(RasterTest, AlphaBlendOverAPhotoWithItsOwnAlpha) {
  struct TCase {
    const char* name;
    QRgb stamp;
    QRgb photo;  // ARGB, not premultiplied
    QRgb expected;
  } const cases[] = {
      {"opaque stamp on a clear photo is opaque", qRgba(255, 0, 0, 255), qRgba(10, 20, 30, 0), qRgba(255, 0, 0, 255)},
      {"clear stamp keeps the photo", qRgba(0, 0, 0, 0), qRgba(10, 20, 30, 77), qRgba(10, 20, 30, 77)},
      {"half stamp on a clear photo is half opaque", qRgba(100, 0, 0, 128), qRgba(200, 255, 0, 0),
       qRgba(199, 0, 0, 128)},
      {"on an opaque photo as without alpha", qRgba(100, 0, 0, 128), qRgba(200, 255, 0, 255),
       qRgba(100 + 200 * 127 / 255, 127, 0, 255)},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    QImage photo(3, 3, QImage::Format_ARGB32);
    photo.fill(tc.photo);
    const QImage stamp = Filled(1, 1, tc.stamp, QImage::Format_ARGB32);
    AlphaBlend(photo, Bounds(1, 1, 1, 1), stamp, true);
    // The clear stamp must give back the exact photo value. Premultiplying red 10 by alpha 77 in 8
    // bits and back, cutting fractions, would give 3 and then 9.
    EXPECT_EQ(photo.pixel(1, 1), tc.expected);
    EXPECT_EQ(photo.pixel(0, 0), tc.photo);
  }
}

TEST(RasterTest, AlphaBlendKeepsSixteenBitsOutsideTheStamp) {
  for (const QImage::Format format : {QImage::Format_RGBX64, QImage::Format_RGBA64}) {
    SCOPED_TRACE(int(format));
    QImage photo(3, 1, format);
    // These values have no 8-bit equivalent: widening a byte gives a multiple of 257, so 1001
    // would come back as 771 or 1028 after a trip through 8 bits.
    photo.fill(QColor::fromRgba64(QRgba64::fromRgba64(1001, 2002, 3003, 65535)));
    QImage stamp(2, 1, QImage::Format_ARGB32);
    stamp.setPixel(0, 0, qRgba(255, 0, 0, 255));
    stamp.setPixel(1, 0, qRgba(0, 0, 0, 0));
    AlphaBlend(photo, Bounds(0, 0, 2, 1), stamp, true);
    // Read as raw 16-bit channels, since pixel() returns only 8 bits per channel and would hide a
    // loss in the low bits.
    const QRgba64* row = reinterpret_cast<const QRgba64*>(photo.constScanLine(0));
    // An opaque stamp's 255 must widen to the full 65535 (255 * 257), not to 255 * 256 = 65280.
    EXPECT_EQ(row[0], QRgba64::fromRgba64(65535, 0, 0, 65535));
    EXPECT_EQ(row[1], QRgba64::fromRgba64(1001, 2002, 3003, 65535));  // clear stamp: the photo's own low bits
    EXPECT_EQ(row[2], QRgba64::fromRgba64(1001, 2002, 3003, 65535));
  }
}
