// The stamp sized and held off the edges by a side of the photo as it is
// shown: the same look on portrait and landscape photos, on every
// orientation and at any resolution.

#include "stamp/StampRender.h"

#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kLines{QStringLiteral("2016/03/02 10:05:00"), QStringLiteral("f/5.6 1/250 ISO 200")};

void SideSettings(TSettings& s, TPhotoSide side, int share) {
  s.SetDefaults();
  TSFont f = s.SFont;
  f.Name = QStringLiteral("Arial");
  f.Size = TFontSize::Automatic();
  f.AutoSize = share;
  f.AutoSide = side;
  f.Background = true;
  s.SFont = f;
  TStamp st = s.Stamp;
  st.OffsetUnit = TOffsetUnit::Percent();
  s.Stamp = st;
}

// The stored rectangle as the viewer sees it: the inverse of the viewer's map.
QRect SeenRect(int orientation, const QRect& stored, QSize storedSize) {
  const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
  const QSize seen = orientation >= 5 ? storedSize.transposed() : storedSize;
  const QRect rect = StoredRectOfViewerRect(inverse, stored, seen);
  EXPECT_EQ(StoredRectOfViewerRect(orientation, rect, storedSize), stored);
  return rect;
}

struct TSeenStamp {
  QRect Rect;  // as the viewer sees it
  QSize Shown;
  int FontSize = 0;
};

TSeenStamp PlanFor(const TSettings& s, QSize shown, int orientation, int corner, QPoint offset) {
  TStampRenderer renderer;
  renderer.PrepareStampFont(s);
  const QSize stored = orientation >= 5 ? shown.transposed() : shown;
  const TStampPlan plan = renderer.PlanStamp(stored, kLines, corner, offset, orientation, s);
  EXPECT_FALSE(plan.Empty());
  return {SeenRect(orientation, plan.Dest, stored), shown, plan.Layout.FontSize};
}

// The stamp's height at a fixed size in points.
int HeightAt(int points, QSize shown) {
  TSettings s;
  SideSettings(s, psShort, 25);
  TSFont f = s.SFont;
  f.Size = TFontSize::InPoints(points);
  s.SFont = f;
  return PlanFor(s, shown, 1, scTopLeft, QPoint(0, 0)).Rect.height();
}

int ShortSide(QSize size) { return std::min(size.width(), size.height()); }

}  // namespace

// Orientations 1 to 8, portrait and landscape, three sizes: under "shorter
// side" sizing the stamp is the same on every photo of one size, whichever
// way it is held; across sizes its height is the share of the shorter side the
// largest photo shows, as near as whole point sizes come (within a pixel of
// the neighbouring sizes); per cent offsets are that per cent of the shorter
// side to the nearest pixel.
TEST(StampSide, ShorterSideGivesOneLookOnEveryPhoto) {
  TSettings s;
  SideSettings(s, psShort, 25);
  const QPoint offset(2, 3);  // per cent
  const QSize landscapes[] = {QSize(6000, 4000), QSize(2272, 1704), QSize(1296, 972)};
  // The share of the largest photo, where a pixel weighs least.
  const TSeenStamp largest = PlanFor(s, landscapes[0], 1, scBottomRight, offset);
  const double share = double(largest.Rect.height()) / double(ShortSide(landscapes[0]));
  for (const QSize landscape : landscapes) {
    int fontSize = 0;
    for (const QSize shown : {landscape, landscape.transposed()}) {
      for (int orientation = 1; orientation <= 8; ++orientation) {
        for (int corner : {scBottomRight, scTopLeft}) {
          SCOPED_TRACE(testing::Message() << shown.width() << " x " << shown.height() << " orientation " << orientation
                                          << " corner " << corner);
          const TSeenStamp seen = PlanFor(s, shown, orientation, corner, offset);
          const int side = ShortSide(shown);
          // One font size for a size of photo, whichever way it is held.
          if (fontSize == 0) fontSize = seen.FontSize;
          EXPECT_EQ(seen.FontSize, fontSize);
          // Sizes go by whole points: the share lies within a pixel of what
          // the point sizes either side of the chosen one give.
          const double ideal = share * side;
          EXPECT_GE(ideal, HeightAt(seen.FontSize - 1, shown) - 1.0) << "height " << seen.Rect.height();
          EXPECT_LE(ideal, HeightAt(seen.FontSize + 1, shown) + 1.0) << "height " << seen.Rect.height();
          const int gapX = corner == scTopLeft ? seen.Rect.left() : shown.width() - 1 - seen.Rect.right();
          const int gapY = corner == scTopLeft ? seen.Rect.top() : shown.height() - 1 - seen.Rect.bottom();
          EXPECT_EQ(gapX, std::lround(0.02 * side));
          EXPECT_EQ(gapY, std::lround(0.03 * side));
        }
      }
    }
  }
}

// Each side is the length automatic sizing and per cent offsets measure: the
// stamp on a turned photo under that side is the stamp "width" gives an
// upright photo whose width is that length.
TEST(StampSide, EverySideIsMeasuredAsThePhotoIsShown) {
  const QSize shown(3000, 2000);
  const struct {
    TPhotoSideKind Side;
    int Length;
  } cases[] = {{psShort, 2000}, {psLong, 3000}, {psWidth, 3000}, {psHeight, 2000}};
  for (const auto& c : cases) {
    for (const QSize seen : {shown, shown.transposed()}) {
      const int length = TPhotoSide(c.Side).LengthIn(seen);
      if (c.Side == psShort || c.Side == psLong) {
        EXPECT_EQ(length, c.Length);
      }
      TSettings byWidth;
      SideSettings(byWidth, psWidth, 20);
      const TSeenStamp expected = PlanFor(byWidth, QSize(length, 4000), 1, scTopLeft, QPoint(1, 0));
      TSettings bySide;
      SideSettings(bySide, c.Side, 20);
      for (int orientation : {1, 6, 7}) {
        SCOPED_TRACE(testing::Message() << TPhotoSide(c.Side).Text().toStdString() << " " << seen.width() << " x "
                                        << seen.height() << " orientation " << orientation);
        const TSeenStamp got = PlanFor(bySide, seen, orientation, scTopLeft, QPoint(1, 0));
        EXPECT_EQ(got.FontSize, expected.FontSize);
        EXPECT_EQ(got.Rect.size(), expected.Rect.size());
        EXPECT_EQ(got.Rect.left(), std::lround(0.01 * length));
      }
    }
  }
  EXPECT_EQ(TPhotoSide(psHeight).LengthIn(shown), 2000);
  EXPECT_EQ(TPhotoSide(psWidth).LengthIn(shown.transposed()), 2000);
}

// Offsets in pixels stay as given whatever the side.
TEST(StampSide, PixelOffsetsAreLeftAsTheyAre) {
  EXPECT_EQ(PixelOffset(QPoint(20, 7), TOffsetUnit(), 4000), QPoint(20, 7));
  EXPECT_EQ(PixelOffset(QPoint(1, 50), TOffsetUnit::Percent(), 1296), QPoint(13, 648));
  EXPECT_EQ(PixelOffset(QPoint(0, 3), TOffsetUnit::Percent(), 972), QPoint(0, 29));
}
