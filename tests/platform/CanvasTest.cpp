// Canvas: point sizes at 96 dpi, text measuring and glyph-only drawing.

#include "platform/Canvas.h"

#include "tests/support/GuiApplication.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

TEST(CanvasTest, PointsBecomePixelsAt96Dpi) {
  // Pixels are points times 96/72, rounded to nearest: 8 pt gives 10.67 and so 11, 10 pt gives
  // 13.33 and so 13. Zero points still gives 1 pixel.
  const struct { int points, pixels; } cases[] = {{6, 8}, {8, 11}, {9, 12}, {10, 13}, {12, 16}, {72, 96}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(FontPixelSize(c.points), c.pixels) << c.points << " pt";
  EXPECT_EQ(ToQFont(TCanvasFont{QStringLiteral("Arial"), 12, clBlack, true, true}).pixelSize(), 16);
}

TEST(CanvasTest, TextSizeFollowsFontAndText) {
  QImage raster(10, 10, QImage::Format_RGB32);
  TCanvas canvas(&raster);
  canvas.SetFont(TCanvasFont{QStringLiteral("Arial"), 20});
  const int w = canvas.TextWidth(QStringLiteral("Stamp"));
  const int h = canvas.TextHeight(QStringLiteral("Stamp"));
  EXPECT_GT(w, 0);
  EXPECT_GE(h, FontPixelSize(20));
  EXPECT_EQ(canvas.TextHeight(QStringLiteral(".")), h) << "the cell height, whatever the text";
  EXPECT_EQ(canvas.TextWidth(QString()), 0);
  EXPECT_GT(canvas.TextWidth(QStringLiteral("Stamp Stamp")), w);

  canvas.SetFontSize(40);
  // Twice the size should give about twice the width; asking only for more than 1.5 times leaves
  // room for rounding of glyph advances.
  EXPECT_GT(canvas.TextWidth(QStringLiteral("Stamp")), w * 3 / 2);
  // Going back to the first size must give the first width again, so nothing measured at 40 pt may
  // linger.
  canvas.SetFontSize(20);
  EXPECT_EQ(canvas.TextWidth(QStringLiteral("Stamp")), w);

  TCanvasFont bold = canvas.Font();
  bold.Bold = true;
  canvas.SetFont(bold);
  EXPECT_GT(canvas.TextWidth(QStringLiteral("Stamp")), w);

  // An unknown family still measures (Qt picks a substitute).
  canvas.SetFont(TCanvasFont{QStringLiteral("No Such Family 123"), 20});
  EXPECT_GT(canvas.TextWidth(QStringLiteral("Stamp")), 0);
}

TEST(CanvasTest, FillRectIsSolidAndClipped) {
  QImage raster(120, 40, QImage::Format_RGB32);
  raster.fill(qRgb(1, 2, 3));
  TCanvas canvas(&raster);
  // Reversed and partly outside: filled where it meets the raster.
  canvas.FillRect(TRect{100, 30, -10, 0}, RGBToColor(0, 0, 9));
  // The corners sort to x -10..100 and y 0..30, with the right and bottom edges exclusive: (99,
  // 29) is the last pixel filled, while column 100 and row 30 keep the old colour.
  EXPECT_EQ(raster.pixel(0, 0), qRgb(0, 0, 9));
  EXPECT_EQ(raster.pixel(99, 29), qRgb(0, 0, 9));
  EXPECT_EQ(raster.pixel(100, 29), qRgb(1, 2, 3));
  EXPECT_EQ(raster.pixel(50, 30), qRgb(1, 2, 3));
}

// Small sizes go through the painter; large ones through the canvas's own
// glyph tiles. Both must paint glyphs only, in exactly the font colour where
// a glyph covers a pixel fully, where the painter would paint them.
TEST(CanvasTest, TextOutDrawsGlyphsOnlyAtEverySize) {
  const QString text = QStringLiteral("AVI 10:42 Wy");
  for (int points : {14, 40, 60, 120}) {
    SCOPED_TRACE(points);
    TCanvasFont font{QStringLiteral("Arial"), points, clRed, true};
    // The raster's size depends on the text's, so a throwaway one-pixel image carries the canvas
    // that measures.
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas measure(&probe);
    measure.SetFont(font);
    const int w = measure.TextWidth(text), h = measure.TextHeight(text);

    QImage raster(w + 40, h + 40, QImage::Format_RGB32);
    raster.fill(qRgb(0, 0, 0));
    TCanvas canvas(&raster);
    canvas.SetFont(font);
    canvas.TextOut(20, 20, text);
    // Wiping the first drawing leaves only the second one to be checked below.
    raster.fill(qRgb(0, 0, 0));
    canvas.TextOut(20, 20, text);  // the second time from kept glyphs

    QImage reference(raster.size(), QImage::Format_RGB32);
    reference.fill(qRgb(0, 0, 0));
    {
      QPainter painter(&reference);
      painter.setFont(ToQFont(font));
      painter.setPen(QColor(255, 0, 0));
      // drawText places the baseline, TextOut the top of the cell, so the ascent is added to make
      // both land on the same rows.
      painter.drawText(20, 20 + QFontMetrics(ToQFont(font), &reference).ascent(), text);
    }

    int solid = 0, lit = 0, litBoth = 0, litReference = 0;
    for (int y = 0; y < raster.height(); ++y)
      for (int x = 0; x < raster.width(); ++x) {
        const QRgb c = raster.pixel(x, y);
        ASSERT_EQ(qGreen(c), 0);
        ASSERT_EQ(qBlue(c), 0);
        solid += c == qRgb(255, 0, 0);
        // A pixel counts as lit from about half coverage, so faint differences in edge smoothing
        // don't matter.
        const bool on = qRed(c) >= 128, onReference = qRed(reference.pixel(x, y)) >= 128;
        lit += on;
        litReference += onReference;
        litBoth += on && onReference;
        if (qRed(c) > 0) {
          // The text cell starts at (20, 20); glyphs may overhang it by 5 pixels on each side.
          ASSERT_TRUE(x >= 15 && x < 25 + w && y >= 15 && y < 25 + h) << x << "," << y;
        }
      }
    EXPECT_GT(solid, lit / 3) << "glyph interiors carry exactly the font colour";
    EXPECT_GT(litBoth, litReference * 9 / 10) << "glyphs where the painter puts them";
    // Overlap alone would also pass if too much were painted, so the totals must agree too: for
    // 1000 reference pixels, more than 900 shared and a difference below 55.
    EXPECT_LT(std::abs(lit - litReference), litReference / 20 + 5);
  }
}
