// Stamp rendering: placement for every orientation and corner, the stamp as
// a viewer sees it, the blend, the automatic size and the turning helpers.

#include "engine/BatchRun.h"
#include "stamp/StampRender.h"

#include "platform/JPEGStrips.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

TSettings& StampSettings(TSettings& s, const QString& size = QStringLiteral("16"), bool background = false) {
  s.SFont.Name = QStringLiteral("Arial");
  s.SFont.Style = QStringLiteral("Bold");
  s.SFont.Size = size;
  s.SFont.AutoSize = 20;
  s.SFont.Background = background;
  s.SFont.ColorText = clWhite;
  s.SFont.ColorBackground = background ? RGBToColor(0, 0, 160) : clBlack;
  return s;
}

QImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(40 + x % 150, 30 + y % 170, 90));
  return img;
}

// The stored pixel a viewer shows at (X, Y) for an EXIF orientation; W, H
// are the stored size.
QPoint StoredPixelFor(int orientation, int X, int Y, int W, int H) {
  switch (orientation) {
    case 2:
      return {W - 1 - X, Y};
    case 3:
      return {W - 1 - X, H - 1 - Y};
    case 4:
      return {X, H - 1 - Y};
    case 5:
      return {Y, X};
    case 6:
      return {Y, H - 1 - X};
    case 7:
      return {W - 1 - Y, H - 1 - X};
    case 8:
      return {W - 1 - Y, X};
    default:
      return {X, Y};
  }
}

QImage ViewerShows(const QImage& stored, int orientation) {
  const bool turned = orientation >= 5;
  const int w = turned ? stored.height() : stored.width();
  const int h = turned ? stored.width() : stored.height();
  QImage shown(w, h, QImage::Format_RGB32);
  for (int Y = 0; Y < h; ++Y)
    for (int X = 0; X < w; ++X)
      shown.setPixel(X, Y, stored.pixel(StoredPixelFor(orientation, X, Y, stored.width(), stored.height())));
  return shown;
}

QImage StoredAs(const QImage& shown, int orientation) {
  const bool turned = orientation >= 5;
  QImage stored(turned ? shown.height() : shown.width(), turned ? shown.width() : shown.height(), QImage::Format_RGB32);
  for (int Y = 0; Y < shown.height(); ++Y)
    for (int X = 0; X < shown.width(); ++X)
      stored.setPixel(StoredPixelFor(orientation, X, Y, stored.width(), stored.height()), shown.pixel(X, Y));
  return stored;
}

}  // namespace

TEST(StampRenderTest, PlacementTableForEveryOrientationAndCorner) {
  // 1000 x 800 photo, offsets (20, 30), block 202 x 60. Distinct offsets
  // catch a swapped ox/oy; cells are the top-left of the rectangle.
  const QSize photo(1000, 800), block(202, 60);
  const QPoint offset(20, 30);
  struct TRow {
    int orientation;
    // Top-Left, Top-Right, Bottom-Left, Bottom-Right, Top-Center,
    // Center-Left, Center, Center-Right, Bottom-Center
    QPoint cells[9];
  } const rows[] = {
      {1, {{20, 30}, {778, 30}, {20, 710}, {778, 710}, {399, 30}, {20, 370}, {399, 370}, {778, 370}, {399, 710}}},
      {2, {{778, 30}, {20, 30}, {778, 710}, {20, 710}, {399, 30}, {778, 370}, {399, 370}, {20, 370}, {399, 710}}},
      {3, {{778, 710}, {20, 710}, {778, 30}, {20, 30}, {399, 710}, {778, 370}, {399, 370}, {20, 370}, {399, 30}}},
      {4, {{20, 710}, {778, 710}, {20, 30}, {778, 30}, {399, 710}, {20, 370}, {399, 370}, {778, 370}, {399, 30}}},
      {5, {{30, 20}, {30, 578}, {910, 20}, {910, 578}, {30, 299}, {470, 20}, {470, 299}, {470, 578}, {910, 299}}},
      {6, {{30, 578}, {30, 20}, {910, 578}, {910, 20}, {30, 299}, {470, 578}, {470, 299}, {470, 20}, {910, 299}}},
      {7, {{910, 578}, {910, 20}, {30, 578}, {30, 20}, {910, 299}, {470, 578}, {470, 299}, {470, 20}, {30, 299}}},
      {8, {{910, 20}, {910, 578}, {30, 20}, {30, 578}, {910, 299}, {470, 20}, {470, 299}, {470, 578}, {30, 299}}},
      // undefined counts as 1, so does anything above 8
      {0, {{20, 30}, {778, 30}, {20, 710}, {778, 710}, {399, 30}, {20, 370}, {399, 370}, {778, 370}, {399, 710}}},
      {9, {{20, 30}, {778, 30}, {20, 710}, {778, 710}, {399, 30}, {20, 370}, {399, 370}, {778, 370}, {399, 710}}},
      {-1, {{20, 30}, {778, 30}, {20, 710}, {778, 710}, {399, 30}, {20, 370}, {399, 370}, {778, 370}, {399, 710}}},
  };
  for (const TRow& row : rows)
    for (int corner = 0; corner < scPlacementCount; ++corner) {
      SCOPED_TRACE(testing::Message() << "orientation " << row.orientation << " placement " << corner);
      const QPoint anchor = StampAnchor(row.orientation, corner, photo, offset, block, QPoint(-7, -7));
      const QRect rect = StampRectFromAnchor(row.orientation, anchor, block);
      const bool turned = row.orientation >= 5 && row.orientation <= 8;
      EXPECT_EQ(rect, QRect(row.cells[corner], turned ? block.transposed() : block));

      // Along a centred axis the offset has no say; along the other it still does.
      const QPoint farther =
          offset + QPoint(HorizontalAlign(corner) == saCenter ? 55 : 0, VerticalAlign(corner) == saCenter ? 77 : 0);
      EXPECT_EQ(
          StampRectFromAnchor(row.orientation, StampAnchor(row.orientation, corner, photo, farther, block, {}), block),
          rect);
    }

  // Names and numbers: the four corners keep theirs, the list reads row by row.
  EXPECT_EQ(StampCornerNames().mid(0, 4), QStringList({"Top-Left", "Top-Right", "Bottom-Left", "Bottom-Right"}));
  EXPECT_EQ(PlacementNamesInReadingOrder(),
            QStringList({"Top-Left", "Top-Center", "Top-Right", "Center-Left", "Center", "Center-Right", "Bottom-Left",
                         "Bottom-Center", "Bottom-Right"}));
  ASSERT_EQ(StampCornerNames().size(), scPlacementCount);
  for (int p = 0; p < scPlacementCount; ++p) EXPECT_EQ(CornerOfPosition(StampCornerNames()[p]), p);
  EXPECT_EQ(CornerOfPosition("Centre"), -1);
  EXPECT_EQ(CornerOfPosition("center"), -1) << "stored names compare exactly";

  // The two worked examples: Top-Right on a landscape photo, and the same
  // photo stored as portrait with orientation 6, Top-Left.
  EXPECT_EQ(StampRectFromAnchor(1, StampAnchor(1, scTopRight, {1000, 800}, {20, 20}, block, {}), block),
            QRect(778, 20, 202, 60));
  EXPECT_EQ(StampRectFromAnchor(6, StampAnchor(6, scTopLeft, {800, 1000}, {20, 20}, block, {}), block),
            QRect(20, 778, 60, 202));

  // A placement outside 0..8 keeps the anchor it is given.
  for (int corner : {-1, 9, 17}) EXPECT_EQ(StampAnchor(3, corner, photo, offset, block, QPoint(5, 6)), QPoint(5, 6));
}

TEST(StampRenderTest, OutOfRangeCornerKeepsTheRunsAnchor) {
  TSettings settings;
  StampSettings(settings);
  TStampRenderer renderer;
  renderer.PrepareStampFont(settings);
  const QStringList lines{QStringLiteral("12:00")};

  // First photo of a run: anchor (0, 0), so the photo's corner, no offsets.
  QImage photo = Gradient(400, 300);
  renderer.RenderStamp(photo, lines, scPlacementCount, QPoint(20, 20), 1, settings);
  EXPECT_EQ(renderer.LastLayout().Dest.topLeft(), QPoint(0, 0));

  renderer.RenderStamp(photo, lines, scBottomRight, QPoint(20, 20), 1, settings);
  const QRect placed = renderer.LastLayout().Dest;
  EXPECT_EQ(placed.bottomRight(), QPoint(400 - 20 - 1, 300 - 20 - 1));
  renderer.RenderStamp(photo, lines, -1, QPoint(50, 50), 1, settings);
  EXPECT_EQ(renderer.LastLayout().Dest, placed);

  // A new run starts again from (0, 0).
  renderer.PrepareStampFont(settings);
  renderer.RenderStamp(photo, lines, 12, QPoint(20, 20), 1, settings);
  EXPECT_EQ(renderer.LastLayout().Dest.topLeft(), QPoint(0, 0));
}

TEST(StampRenderTest, StampReadsUprightInTheViewersCorner) {
  const QImage shown = Gradient(300, 200);
  const QStringList lines{QStringLiteral("Fg7"), QStringLiteral("L2")};
  const QPoint offset(12, 7);
  for (bool background : {false, true})
    for (int corner = 0; corner < scPlacementCount; ++corner) {
      TSettings settings;
      StampSettings(settings, QStringLiteral("16"), background);
      TStampRenderer reference;
      reference.PrepareStampFont(settings);
      QImage expected = shown;
      reference.RenderStamp(expected, lines, corner, offset, 1, settings);

      // The reference sits at its place at the offsets (centred: halfway).
      const QSize b = reference.LastLayout().Block;
      const TStampAlign h = HorizontalAlign(corner), v = VerticalAlign(corner);
      const int x = h == saStart ? offset.x() : h == saEnd ? 300 - offset.x() - b.width() : (300 - b.width()) / 2;
      const int y = v == saStart ? offset.y() : v == saEnd ? 200 - offset.y() - b.height() : (200 - b.height()) / 2;
      const QRect where(QPoint(x, y), b);
      int changed = 0;
      for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 300; ++px)
          if (expected.pixel(px, py) != shown.pixel(px, py)) {
            ++changed;
            ASSERT_TRUE(where.contains(px, py)) << "corner " << corner << " at " << px << "," << py;
          }
      ASSERT_GT(changed, 50);

      for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << " corner " << corner << " background "
                                        << background);
        TStampRenderer renderer;
        renderer.PrepareStampFont(settings);
        QImage stored = StoredAs(shown, orientation);
        renderer.RenderStamp(stored, lines, corner, offset, orientation, settings);
        EXPECT_TRUE(ViewerShows(stored, orientation) == expected);
      }
    }
}

TEST(StampRenderTest, BlendShowsTextOnlyOrTheWholeBox) {
  const QImage photo = Gradient(300, 200);
  const QStringList lines{QStringLiteral("Stamp 2026"), QStringLiteral("line two")};
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "with box" : "without box");
    TSettings settings;
    StampSettings(settings, QStringLiteral("14"), background);
    TStampRenderer renderer;
    renderer.PrepareStampFont(settings);
    QImage stamped = photo;
    renderer.RenderStamp(stamped, lines, scBottomLeft, QPoint(10, 10), 1, settings);

    const QImage& stamp = renderer.StampImage();
    const QRect dest = renderer.LastLayout().Dest;
    ASSERT_EQ(stamp.size(), dest.size()) << "not cut: copied one to one";
    int text = 0, box = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        const QRgb was = photo.pixel(x, y), now = stamped.pixel(x, y);
        if (!dest.contains(x, y)) {
          ASSERT_EQ(now, was);
          continue;
        }
        const QRgb s = stamp.pixel(x - dest.x(), y - dest.y());
        if ((s & 0xFFFFFF) == 0xFFFFFF) {
          ++text;
          EXPECT_EQ(qAlpha(s), 255);
          EXPECT_EQ(now, qRgb(255, 255, 255)) << "text pixels are opaque";
        } else if (background) {
          box += (s & 0xFFFFFF) == 0x0000A0;
          EXPECT_EQ(now, s | 0xFF000000) << "the box is opaque";
        } else {
          EXPECT_EQ(qAlpha(s), 0);
          // Additive: black leaves the photo, glyph edges brighten it.
          EXPECT_EQ(now, qRgb(std::min(255, qRed(s) + qRed(was)), std::min(255, qGreen(s) + qGreen(was)),
                              std::min(255, qBlue(s) + qBlue(was))));
          if ((s & 0xFFFFFF) == 0) ++box;
        }
      }
    EXPECT_GT(text, 30);
    EXPECT_GT(box, dest.width() * dest.height() / 3) << "most of the box is background";
  }
}

TEST(StampRenderTest, AutomaticSizeIsTheSmallestThatReachesThePercentage) {
  TSettings settings;
  StampSettings(settings, QStringLiteral("Auto"));
  TStampRenderer renderer;
  renderer.PrepareStampFont(settings);
  EXPECT_TRUE(renderer.Canvas().Font().Bold);

  QImage photo(4000, 400, QImage::Format_RGB32);
  photo.fill(qRgb(50, 50, 50));
  const QStringList lines{QStringLiteral("short"), QStringLiteral("2026:12:31 10:00:00"), QStringLiteral("mid line")};
  renderer.RenderStamp(photo, lines, scTopLeft, QPoint(20, 20), 1, settings);
  const TStampLayout& layout = renderer.LastLayout();
  EXPECT_EQ(layout.LongestLine, 1);

  QImage probe(1, 1, QImage::Format_RGB32);
  TCanvas canvas(&probe);
  TCanvasFont font = renderer.Canvas().Font();
  canvas.SetFont(font);
  canvas.SetFontSize(layout.FontSize);
  EXPECT_GE(canvas.TextWidth(lines[1]), 800);
  EXPECT_EQ(layout.Block.width(), canvas.TextWidth(lines[1]) + 2);
  ASSERT_GT(layout.FontSize, TStampRenderer::kMinAutoSize);
  canvas.SetFontSize(layout.FontSize - 1);
  EXPECT_LT(canvas.TextWidth(lines[1]), 800);
  EXPECT_EQ(layout.Block.height(), 3 * layout.LineHeight);

  // A longest line that has no width never grows: the loop ends at once.
  renderer.RenderStamp(photo, {QString()}, scTopLeft, QPoint(20, 20), 1, settings);
  EXPECT_EQ(renderer.LastLayout().FontSize, TStampRenderer::kMinAutoSize);
  // A line already wide enough at the smallest size stays there.
  QImage narrow(40, 40, QImage::Format_RGB32);
  renderer.RenderStamp(narrow, {QStringLiteral("wide enough")}, scTopLeft, QPoint(0, 0), 1, settings);
  EXPECT_EQ(renderer.LastLayout().FontSize, TStampRenderer::kMinAutoSize);
}

// The size search must give what walking up one point at a time from 6 gives.
TEST(StampRenderTest, AutomaticSizeEqualsTheOnePointWalk) {
  TSettings settings;
  StampSettings(settings, QStringLiteral("Auto"));
  TStampRenderer renderer;
  renderer.PrepareStampFont(settings);
  QImage probe(1, 1, QImage::Format_RGB32);
  TCanvas canvas(&probe);
  canvas.SetFont(renderer.Canvas().Font());
  const QStringList texts{QStringLiteral("2016/03/02 10:05:00"), QStringLiteral("i"), QStringLiteral("WWWWWWWW"),
                          QStringLiteral("Canon EOS 40D f/2.8 1/250 ISO 100")};
  for (const QString& text : texts) {
    for (const int width : {37, 1000, 4000, 6000}) {
      for (const int percent : {10, 20, 55}) {
        const int target = int(std::trunc(double(percent) * (double(width) / 100.0)));
        int walked = TStampRenderer::kMinAutoSize;
        canvas.SetFontSize(walked);
        while (canvas.TextWidth(text) < target && walked < TStampRenderer::kMaxAutoSize) canvas.SetFontSize(++walked);
        settings.SFont.AutoSize = percent;
        // Tall enough for the largest size: the block always fits, nothing shrinks.
        QImage photo(width, 3200, QImage::Format_RGB32);
        renderer.RenderStamp(photo, {text}, scTopLeft, QPoint(0, 0), 1, settings);
        EXPECT_EQ(renderer.LastLayout().FontSize, walked) << text.toStdString() << " " << width << " " << percent;
      }
    }
  }
}

TEST(StampRenderTest, LongestLineAndTheRastersLimits) {
  TSettings settings;
  StampSettings(settings, QStringLiteral("20"));
  TStampRenderer renderer;
  renderer.PrepareStampFont(settings);
  QImage photo = Gradient(300, 200);

  // Equal widths: the first wins; only a strictly wider line replaces it.
  renderer.RenderStamp(photo, {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("ab")}, 0, {}, 1, settings);
  EXPECT_EQ(renderer.LastLayout().LongestLine, 0);
  renderer.RenderStamp(photo, {QStringLiteral("ab"), QStringLiteral("abc")}, 0, {}, 1, settings);
  EXPECT_EQ(renderer.LastLayout().LongestLine, 1);

  // Wider than half the photo: drawn whole at its size, one pixel for one,
  // never cut and stretched back (the opaque box is the stamp raster itself).
  TSettings boxed;
  StampSettings(boxed, QStringLiteral("20"), true);
  TStampRenderer boxRenderer;
  boxRenderer.PrepareStampFont(boxed);
  QImage wide = Gradient(300, 200);
  ASSERT_TRUE(
      boxRenderer.RenderStamp(wide, {QStringLiteral("Wider than half of it")}, scTopLeft, QPoint(5, 5), 1, boxed));
  const TStampLayout& whole = boxRenderer.LastLayout();
  ASSERT_GT(whole.Block.width(), 160);
  ASSERT_LT(whole.Block.width(), 290);
  EXPECT_EQ(whole.StampSize, whole.Block);
  EXPECT_EQ(whole.Dest, QRect(QPoint(5, 5), whole.Block));
  EXPECT_EQ(boxRenderer.StampImage().size(), whole.Block);
  for (int y = 0; y < whole.Block.height(); ++y)
    for (int x = 0; x < whole.Block.width(); ++x)
      ASSERT_EQ(wide.pixel(5 + x, 5 + y), boxRenderer.StampImage().pixel(x, y) | 0xFF000000u) << x << "," << y;
  EXPECT_EQ(wide.pixel(5 + whole.Block.width(), 5), Gradient(300, 200).pixel(5 + whole.Block.width(), 5));

  // Offsets beyond half the photo still leave room for a small stamp; past
  // the room the photo is left as it was and the answer says so.
  QImage placed = Gradient(300, 200);
  EXPECT_TRUE(renderer.RenderStamp(placed, {QStringLiteral("x")}, scTopLeft, QPoint(160, 10), 1, settings));
  EXPECT_FALSE(placed == Gradient(300, 200));
  QImage untouched = Gradient(300, 200);
  EXPECT_FALSE(renderer.RenderStamp(untouched, {QStringLiteral("x")}, scTopLeft, QPoint(295, 10), 1, settings));
  EXPECT_FALSE(renderer.LastLayout().Drawn);
  EXPECT_TRUE(untouched == Gradient(300, 200));
}

TEST(StampRenderTest, FontStyleAndSizeFromTheSettings) {
  const struct {
    const char* style;
    bool bold, italic;
  } styles[] = {{"Regular", false, false},
                {"Bold", true, false},
                {"Italic", false, true},
                {"Bold Italic", true, true},
                {"bold", false, false}};
  TStampRenderer renderer;  // one renderer over several runs: no style carries over
  for (const auto& c : styles) {
    TSettings settings;
    StampSettings(settings);
    settings.SFont.Style = QString::fromLatin1(c.style);
    renderer.PrepareStampFont(settings);
    EXPECT_EQ(renderer.Canvas().Font().Bold, c.bold) << c.style;
    EXPECT_EQ(renderer.Canvas().Font().Italic, c.italic) << c.style;
  }
  const struct {
    const char* size;
    int points;
  } sizes[] = {{"12", 12}, {"Auto", 8}, {"not a number", 8}};
  for (const auto& c : sizes) {
    TSettings settings;
    StampSettings(settings, QString::fromLatin1(c.size));
    TStampRenderer renderer;
    renderer.PrepareStampFont(settings);
    EXPECT_EQ(renderer.Canvas().Font().Size, c.points) << c.size;
    EXPECT_EQ(renderer.Canvas().Font().Color, clWhite);
  }
}

// What a renderer keeps from photo to photo (the lines' widths, the raster
// last drawn) never shows: after any stamp before it, a stamp is the one a
// fresh renderer draws, whatever of its text, size, font, turn or look
// changed; and renderers on two threads at once draw the same.
TEST(StampRenderTest, WhatARendererKeepsGivesTheStampOfAFreshOne) {
  struct TStep {
    QSize Photo;
    QStringList Lines;
    int Orientation = 1;
    QString Size = QStringLiteral("16");
    QString Font = QStringLiteral("Arial");
    bool Background = false;
    bool Outline = false;
  };
  const QStringList a{"2008/05/30 15:56:01"}, b{"2008/05/30 15:56:02"};
  const std::vector<TStep> steps{
      {QSize(400, 300), a},
      {QSize(400, 300), a},                                          // the same again
      {QSize(400, 300), b},                                          // another text
      {QSize(400, 300), b, 6},                                       // turned
      {QSize(400, 300), b, 1, "Auto"},                               // the size from the photo
      {QSize(800, 600), b, 1, "Auto"},                               // another size, same text
      {QSize(800, 600), b, 1, "Auto", "DejaVu Serif"},               // another font
      {QSize(800, 600), b, 1, "Auto", "DejaVu Serif", false, true},  // outlined
      {QSize(800, 600), b, 1, "Auto", "DejaVu Serif", false, true},
      {QSize(800, 600), b, 1, "Auto", "DejaVu Serif", true},  // the box
      {QSize(400, 300), a, 1, "Auto", "DejaVu Serif"},
  };
  auto settingsOf = [](const TStep& step) {
    TSettings s;
    StampSettings(s, step.Size, step.Background);
    s.SFont.Name = step.Font;
    s.SFont.Outline = step.Outline;
    s.SFont.OutlineColor = clBlack;
    return TSettingsValue(s);
  };
  auto plan = [&](TStampRenderer& r, const TStep& step, bool prepare) {
    const TSettingsValue s = settingsOf(step);
    if (prepare) r.PrepareStampFont(s);
    return r.PlanStamp(step.Photo, step.Lines, 3, QPoint(10, 10), step.Orientation, s);
  };
  // One renderer through the steps, set up again only where a run would be
  // (a new look), beside a fresh one for each step on the same thread; the
  // same on two threads at once.
  auto walk = [&](QStringList& differ) {
    TStampRenderer r;
    TStampPlan first;
    for (size_t i = 0; i < steps.size(); ++i) {
      const bool newLook = i == 0 || !(settingsOf(steps[i]).SFont == settingsOf(steps[i - 1]).SFont);
      const TStampPlan kept = plan(r, steps[i], newLook);
      TStampRenderer f;
      const TStampPlan fresh = plan(f, steps[i], true);
      if (fresh.Empty() || kept.Dest != fresh.Dest || !(kept.Stamp == fresh.Stamp) ||
          kept.PerPixelAlpha != fresh.PerPixelAlpha)
        differ << QString::number(i);
      if (i == 1) first = kept;
    }
    // A plan keeps its raster when the renderer draws others.
    TStampRenderer f;
    if (!(first.Stamp == plan(f, steps[1], true).Stamp)) differ << QStringLiteral("the plan of step 1 changed");
  };
  QStringList one, left, right;
  walk(one);
  std::thread t1([&] { walk(left); }), t2([&] { walk(right); });
  t1.join();
  t2.join();
  EXPECT_EQ(one, QStringList());
  EXPECT_EQ(left, QStringList());
  EXPECT_EQ(right, QStringList());
}

TEST(StampRenderTest, TurningAndAlphaHelpers) {
  QImage source(3, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source.setPixel(x, y, qRgba(x, y, 0, 0));

  QImage cw = source;
  RotateClockwise(cw);
  QImage ccw = source;
  RotateCounterClockwise(ccw);
  ASSERT_EQ(cw.size(), QSize(2, 3));
  ASSERT_EQ(ccw.size(), QSize(2, 3));
  EXPECT_EQ(cw.format(), QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(cw.pixel(2 - 1 - y, x), source.pixel(x, y));
      EXPECT_EQ(ccw.pixel(y, 3 - 1 - x), source.pixel(x, y));
    }

  QImage alpha(2, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(255, 0, 0, 0));
  alpha.setPixel(1, 0, qRgba(254, 0, 0, 7));
  SetAlphaForColor(alpha, clRed, 255);
  EXPECT_EQ(alpha.pixel(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(alpha.pixel(1, 0), qRgba(254, 0, 0, 7)) << "near colours keep their alpha";

  QImage opaque(1, 1, QImage::Format_RGB888);
  opaque.fill(qRgb(255, 0, 0));
  SetAlphaForColor(opaque, clRed, 0);
  EXPECT_EQ(opaque.format(), QImage::Format_RGB888);
  EXPECT_EQ(opaque.pixel(0, 0), qRgb(255, 0, 0));
}

// Outline, shadow and opacity left at their defaults draw exactly what the
// plain stamp always drew: the box and glyphs on an opaque raster, the text
// colour keyed opaque, the rest added to the photo (or the box copied).
TEST(StampRenderTest, LegibilityDefaultsDrawThePlainStampByteForByte) {
  const QStringList lines{QStringLiteral("2016/03/02 10:05:00"), QStringLiteral("Canon EOS 40D")};
  for (const bool background : {false, true})
    for (const char* size : {"14", "Auto"}) {
      SCOPED_TRACE(testing::Message() << "background " << background << " size " << size);
      TSettings settings;
      settings.SetDefaults();  // outline and shadow off, both opacities 100
      StampSettings(settings, QString::fromLatin1(size), background);
      TStampRenderer renderer;
      renderer.PrepareStampFont(settings);
      QImage stamped = Gradient(640, 480);
      ASSERT_TRUE(renderer.RenderStamp(stamped, lines, scBottomRight, QPoint(20, 20), 1, settings));
      const TStampLayout& layout = renderer.LastLayout();
      EXPECT_EQ(layout.Margin, 0);

      // The same stamp from the drawing primitives alone.
      QImage box(layout.Block, QImage::Format_RGB32);
      TCanvas canvas(&box);
      canvas.SetFont(renderer.Canvas().Font());
      canvas.FillRect(Bounds(0, 0, box.width(), box.height()), settings.SFont.ColorBackground);
      for (int j = 0; j < lines.size(); ++j) canvas.TextOut(0, j * layout.LineHeight, lines[j]);
      box.reinterpretAsFormat(QImage::Format_ARGB32);
      for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) box.setPixel(x, y, box.pixel(x, y) & 0x00FFFFFFu);
      SetAlphaForColor(box, settings.SFont.ColorText, 255);
      QImage expected = Gradient(640, 480);
      const QRect d = layout.Dest;
      AlphaBlend(expected, Bounds(d.x(), d.y(), d.width(), d.height()), box, !background);
      ASSERT_EQ(d, QRect(QPoint(640 - 20 - box.width(), 480 - 20 - box.height()), box.size()));
      EXPECT_TRUE(stamped == expected);
    }
}

TEST(StampRenderTest, OutlineShadowAndOpacity) {
  // White text on a mid-grey photo; each case looks at what it changes.
  QImage grey(400, 200, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  const QStringList lines{QStringLiteral("HIH")};
  auto render = [&](const std::function<void(TSFont&)>& look, QImage& photo, TStampLayout& layout) {
    TSettings settings;
    settings.SetDefaults();
    StampSettings(settings, QStringLiteral("40"));
    TSFont f = settings.SFont;
    look(f);
    settings.SFont = f;
    TStampRenderer renderer;
    renderer.PrepareStampFont(settings);
    photo = grey;
    EXPECT_TRUE(renderer.RenderStamp(photo, lines, scTopLeft, QPoint(10, 10), 1, settings));
    layout = renderer.LastLayout();
  };
  auto count = [](const QImage& img, const QRect& r, const std::function<bool(QRgb)>& is) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += is(img.pixel(x, y));
    return n;
  };
  QImage plain, outlined, shadowed, faint, boxed, none;
  TStampLayout plainLayout, outlineLayout, shadowLayout, faintLayout, boxLayout, noneLayout;
  render([](TSFont&) {}, plain, plainLayout);
  render(
      [](TSFont& f) {
        f.Outline = true;
        f.OutlineColor = RGBToColor(255, 0, 0);
        f.OutlineWidth = 3;
      },
      outlined, outlineLayout);
  render(
      [](TSFont& f) {
        f.Shadow = true;
        f.ShadowColor = clBlack;
      },
      shadowed, shadowLayout);
  render([](TSFont& f) { f.TextOpacity = 50; }, faint, faintLayout);
  render(
      [](TSFont& f) {
        f.Background = true;
        f.ColorBackground = RGBToColor(0, 0, 255);
        f.BackgroundOpacity = 50;
      },
      boxed, boxLayout);
  render([](TSFont& f) { f.TextOpacity = 0; }, none, noneLayout);

  const auto white = [](QRgb p) { return p == qRgb(255, 255, 255); };
  const auto red = [](QRgb p) { return qRed(p) > 240 && qGreen(p) < 15 && qBlue(p) < 15; };
  const int glyphs = count(plain, plainLayout.Dest, white);
  ASSERT_GT(glyphs, 100);

  // The outline: a ring of its colour, the block grown by it, the stamp
  // still at the offsets.
  EXPECT_EQ(outlineLayout.Margin, 3);
  EXPECT_EQ(outlineLayout.Block, plainLayout.Block + QSize(6, 6));
  EXPECT_EQ(outlineLayout.Dest.topLeft(), QPoint(10, 10));
  EXPECT_GT(count(outlined, outlineLayout.Dest, red), glyphs / 2);
  EXPECT_GT(count(outlined, outlineLayout.Dest, white), glyphs / 2);

  // The shadow darkens the grey beside the glyphs.
  EXPECT_GT(shadowLayout.Margin, 0);
  EXPECT_GT(count(shadowed, shadowLayout.Dest, [](QRgb p) { return qRed(p) < 100 && qRed(p) == qBlue(p); }), 50);

  // Half opacity: the glyphs' cores halfway between white and grey.
  EXPECT_GT(count(faint, faintLayout.Dest, [](QRgb p) { return std::abs(qRed(p) - 191) <= 2; }), glyphs / 2);
  EXPECT_EQ(count(faint, faintLayout.Dest, white), 0);

  // A half-opaque box: blue mixed into the grey where no glyph is.
  const QRgb corner = boxed.pixel(boxLayout.Dest.topLeft());
  EXPECT_NEAR(qBlue(corner), 191, 2);
  EXPECT_NEAR(qRed(corner), 64, 2);

  // No opacity at all: nothing changes.
  EXPECT_TRUE(none == grey);
}

// The run blends the stamp into each decoded strip on its way to the
// encoder; the photo must come out as if the stamp had been drawn on the
// whole decoded photo.
TEST(StampRenderTest, StreamedStampEqualsTheWholeRasterStamp) {
  struct TCase {
    const char* name;
    QSize stored;
    QStringList lines;
    QPoint offset;
    QString size;
    bool fits;
  } const cases[] = {
      // Rows not a multiple of the strip height; offsets that put the
      // stamp's edges inside strips.
      {"fixed size",
       {300, 211},
       {QStringLiteral("Fg7 2026"), QStringLiteral("L2")},
       {13, 7},
       QStringLiteral("16"),
       true},
      {"wider than half the photo",
       {260, 90},
       {QStringLiteral("Wider than half of it")},
       {3, 5},
       QStringLiteral("14"),
       true},
      {"automatic size",
       {360, 250},
       {QStringLiteral("12:00"), QStringLiteral("Auto")},
       {9, 11},
       QStringLiteral("Auto"),
       true},
      {"too large to fit",
       {120, 60},
       {QStringLiteral("Far too wide for this photo")},
       {3, 5},
       QStringLiteral("20"),
       false},
  };
  TJPEGStripDecoder decoder;
  for (const TCase& c : cases)
    for (int look = 0; look < 3; ++look) {  // text only; with a box; half-opaque box, outline and shadow
      const bool background = look > 0;
      TSettings settings;
      StampSettings(settings, c.size, background);
      if (look == 2) {
        TSFont f = settings.SFont;
        f.BackgroundOpacity = 50;
        f.Outline = true;
        f.Shadow = true;
        settings.SFont = f;
      }
      for (int orientation = 1; orientation <= 8; ++orientation) {
        // The effects are drawn before the stamp is turned: one plain, one
        // turned and one mirrored and turned orientation show them.
        if (look == 2 && orientation != 1 && orientation != 6 && orientation != 7) continue;
        const QSize stored = orientation >= 5 ? c.stored.transposed() : c.stored;
        const QByteArray photo = EncodeJPEG(Gradient(stored.width(), stored.height()), 90);
        for (int corner = 0; corner < scPlacementCount; ++corner) {
          SCOPED_TRACE(testing::Message() << c.name << ", orientation " << orientation << ", placement " << corner
                                          << (background ? ", box" : "") << (look == 2 ? ", effects" : ""));
          TStampRenderer whole, streamed;
          whole.PrepareStampFont(settings);
          streamed.PrepareStampFont(settings);

          QImage expected;
          TJPEGImage source;
          source.SetData(photo);
          source.DecodeTo(expected);
          const QImage decoded = expected;
          ASSERT_EQ(whole.RenderStamp(expected, c.lines, corner, c.offset, orientation, settings), c.fits);

          const TStampPlan plan = streamed.PlanStamp(stored, c.lines, corner, c.offset, orientation, settings);
          ASSERT_EQ(plan.Empty(), !c.fits);
          if (!c.fits) {
            ASSERT_TRUE(expected == decoded);
            continue;
          }
          if (c.size == QStringLiteral("14") && orientation == 1)
            ASSERT_GT(plan.Dest.width() * 2, stored.width()) << "the block is wider than half the photo";
          EXPECT_EQ(plan.Layout.Dest, whole.LastLayout().Dest);
          QImage assembled(stored, QImage::Format_RGB32);
          decoder.Start(photo);
          for (;;) {
            const int first = decoder.NextRow();
            QImage strip = decoder.ReadStrip();
            if (strip.isNull()) break;
            plan.BlendInto(strip, QPoint(0, first));
            for (int y = 0; y < strip.height(); ++y)
              std::memcpy(assembled.scanLine(first + y), strip.constScanLine(y), size_t(strip.bytesPerLine()));
          }
          decoder.Finish();
          ASSERT_TRUE(assembled == expected);

          // Any other part of the photo, blended on its own, agrees too.
          const QRect part(stored.width() / 5, stored.height() / 4, stored.width() * 3 / 4, stored.height() / 2);
          QImage region = source.ToImage().copy(part);
          plan.BlendInto(region, part.topLeft());
          ASSERT_TRUE(region == expected.copy(part));
        }
      }
    }
}
