// The stamp layer seam: the carry is an opaque value compared by equality,
// and a text plan depends on the renderer only through the carry it is given.

#include "stamp/StampLayer.h"

#include "metadata/Exif.h"
#include "settings/SettingsBase.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct TOther {
  int Value = 0;
  bool operator==(const TOther&) const = default;
};

TEST(StampLayer, CarriesCompareByValueAndType) {
  const TStampCarry a = TStampCarry::Of(TOther{1});
  EXPECT_EQ(a, TStampCarry::Of(TOther{1}));
  EXPECT_FALSE(a == TStampCarry::Of(TOther{2}));
  EXPECT_FALSE(a == TStampCarry::Of(1));  // another layer's carry, however alike
  EXPECT_FALSE(a == TStampCarry());
  EXPECT_EQ(TStampCarry(), TStampCarry());
  ASSERT_NE(a.As<TOther>(), nullptr);
  EXPECT_EQ(a.As<TOther>()->Value, 1);
  EXPECT_EQ(a.As<int>(), nullptr);
}

// A plan rests on what the photo before left (under "Auto" the size it ended
// with, the anchor): a renderer that never saw that photo, handed its
// carry-out, plans the next photo as the renderer that did.
TEST(StampLayer, ATextPlanRestsOnTheCarryAlone) {
  TSettings settings;
  settings.SFont.Name = QStringLiteral("Arial");
  settings.SFont.Size = QStringLiteral("Auto");
  settings.SFont.AutoSize = 30;
  const TStampRequest request{{QStringLiteral("%counter% llllllllll"), QStringLiteral("WWWW")}, 3, QPoint(20, 20), {}};
  const TExifData exif;
  auto facts = [&exif](QSize size, int counter) {
    TPictureFacts f;
    f.Path = QStringLiteral("/photos/a.jpg");
    f.Counter = counter;
    f.Size = size;
    f.Exif = &exif;
    return f;
  };

  TStampRenderer seen, fresh;
  TTextStampLayer run(seen, settings, request), other(fresh, settings, request);
  const TLayerPlan first = run.Plan(facts(QSize(1600, 1200), 1), run.Fresh(), true);
  ASSERT_EQ(first.Answer, laPlanned);
  ASSERT_TRUE(first.Carry.Read);
  EXPECT_FALSE(first.Carry.Out == run.Fresh());

  const TLayerPlan next = run.Plan(facts(QSize(640, 480), 2), first.Carry.Out, true);
  const TLayerPlan again = other.Plan(facts(QSize(640, 480), 2), first.Carry.Out, true);
  ASSERT_EQ(again.Answer, laPlanned);
  EXPECT_EQ(again.Plan.Dest, next.Plan.Dest);
  EXPECT_EQ(again.Plan.Stamp, next.Plan.Stamp);
  EXPECT_EQ(again.Carry.Out, next.Carry.Out);
  EXPECT_EQ(other.Words(), (QStringList{"2 llllllllll", "WWWW"}));

  // A place outside the nine keeps the anchor carried in, whichever renderer plans.
  TStampRequest keep = request;
  keep.Corner = -1;
  TTextStampLayer keeping(fresh, settings, keep);
  EXPECT_EQ(keeping.Plan(facts(QSize(1600, 1200), 1), first.Carry.Out, false).Carry.Out, first.Carry.Out);
  EXPECT_FALSE(keeping.Plan(facts(QSize(1600, 1200), 1), keeping.Fresh(), false).Carry.Out == first.Carry.Out);

  // Nothing to draw leaves the carry as it was, unread.
  TTextStampLayer empty(fresh, settings, {{QStringLiteral("%gps%")}, 3, QPoint(20, 20), {}});
  const TLayerPlan none = empty.Plan(facts(QSize(640, 480), 3), first.Carry.Out, true);
  EXPECT_EQ(none.Answer, laNothing);
  EXPECT_FALSE(none.Carry.Read);
  EXPECT_EQ(none.Carry.Out, first.Carry.Out);
}

// "%width%" and "%height%" are the photo's as it is shown: the layer hands
// the picture's size and orientation to the tags.
TEST(StampLayer, SizeTagsAreThePhotosAsShown) {
  TSettings settings;
  settings.SFont.Name = QStringLiteral("Arial");
  TStampRenderer renderer;
  TTextStampLayer layer(renderer, settings, {{QStringLiteral("%width%x%height%")}, 3, QPoint(10, 10), {}});
  const TExifData exif;
  for (const auto& [orientation, shown] :
       {std::pair{1, "1600x1200"}, {3, "1600x1200"}, {6, "1200x1600"}, {8, "1200x1600"}}) {
    TPictureFacts facts;
    facts.Size = QSize(1600, 1200);
    facts.Orientation = orientation;
    facts.Exif = &exif;
    layer.Plan(facts, layer.Fresh(), false);
    EXPECT_EQ(layer.Words(), QStringList{QString::fromLatin1(shown)}) << orientation;
  }
}

}  // namespace
