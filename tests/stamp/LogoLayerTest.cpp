// The logo layer: the file is checked before anything is drawn, the logo lands
// where its plan says, upright for every orientation, its alpha blended, and
// beside the text it makes one block with the text's own pixels.

#include "stamp/LogoLayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "metadata/Exif.h"
#include "settings/SettingsBase.h"
#include "stamp/PreviewRender.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kGrey = 0xFF808080u;

class LogoLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    // 40 x 20: the left half opaque blue, the right half yellow at half alpha.
    QImage logo(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) logo.setPixel(x, y, x < 20 ? kBlue : qRgba(255, 255, 0, 128));
    Png = Dir.filePath("logo.png");
    ASSERT_TRUE(logo.save(Png, "PNG"));
    Settings.SetDefaults();
    Settings.SFont.Size = TFontSize::InPoints(12);
    Settings.Logo.File = Png;
    Settings.Logo.Size = 20;  // of 400 px: the logo is 80 x 40
  }
  TPictureFacts Facts(QSize stored, int orientation) const {
    TPictureFacts f;
    f.Path = QStringLiteral("/photos/a.jpg");
    f.Counter = 1;
    f.Size = stored;
    f.Orientation = orientation;
    f.Exif = &Exif;
    return f;
  }
  // The photo as a viewer sees it once the plan is blended into a grey one.
  static QImage Stamped(const TLayerPlan& plan, const TPictureFacts& facts) {
    QImage photo(facts.Size, QImage::Format_RGB32);
    photo.fill(kGrey);
    plan.Plan.BlendInto(photo);
    return ViewerOriented(photo, facts.Orientation);
  }
  TLayerPlan PlanOf(const TPictureFacts& facts, bool draw = true) {
    TStampRenderer renderer;
    const auto layer =
        MakeStampLayer(renderer, Settings, {{QStringLiteral("Hello")}, scBottomRight, QPoint(20, 20), {}});
    return layer->Plan(facts, layer->Fresh(), draw);
  }

  QTemporaryDir Dir;
  QString Png;
  TSettings Settings;
  TExifData Exif;
};

TEST_F(LogoLayerTest, TurnsOfRectanglesAndPicturesUndoEachOther) {
  QImage seen(5, 3, QImage::Format_ARGB32);
  for (int i = 0; i < 15; ++i) seen.setPixel(i % 5, i / 5, qRgba(i, 0, 0, 255));
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const QSize stored = o >= 5 ? QSize(300, 500) : QSize(500, 300);
    const QRect r(10, 20, 30, 40);
    EXPECT_EQ(ViewerRectOfStoredRect(o, StoredRectOfViewerRect(o, r, stored), stored), r);
    EXPECT_EQ(ViewerOriented(StoredOriented(seen, o), o), seen);
  }
}

// Alone, at a place and offsets of its own: the opaque half is the logo's
// colour and the translucent half yellow blended half over the photo, where
// the plan says, upright in every orientation.
TEST_F(LogoLayerTest, ALogoAloneLandsUprightWithItsAlphaBlended) {
  Settings.Logo.Layout = QStringLiteral("Alone");
  Settings.Logo.Position = scTopRight;
  Settings.Logo.Offset = QPoint(10, 30);
  Settings.Logo.Opacity = 100;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const TPictureFacts facts = Facts(o >= 5 ? QSize(400, 600) : QSize(600, 400), o);
    const TLayerPlan plan = PlanOf(facts);
    ASSERT_EQ(plan.Answer, laPlanned);
    const QRect seen(600 - 10 - 80, 30, 80, 40);
    EXPECT_EQ(plan.Plan.Dest, StoredRectOfViewerRect(o, seen, facts.Size));
    EXPECT_EQ(PlanOf(facts, false).Plan.Layout.Dest, plan.Plan.Dest);  // the dry run's place
    const QImage shown = Stamped(plan, facts);
    EXPECT_EQ(shown.pixel(seen.left() + 2, seen.top() + 2), kBlue);
    EXPECT_EQ(shown.pixel(seen.left() + 38, seen.bottom() - 2), kBlue);
    const QRgb half = shown.pixel(seen.right() - 2, seen.top() + 2);
    EXPECT_NEAR(qRed(half), 255 * 128 / 255 + 128 * 127 / 255, 2);
    EXPECT_NEAR(qBlue(half), 128 * 127 / 255, 2);
    EXPECT_EQ(shown.pixel(seen.left() - 1, seen.top()), kGrey);
    EXPECT_EQ(shown.pixel(seen.left(), seen.bottom() + 1), kGrey);
    EXPECT_TRUE(plan.Plan.Stamp.size() == plan.Plan.Dest.size());
  }
}

TEST_F(LogoLayerTest, OpacityAndSizeFollowTheSettings) {
  Settings.Logo.Layout = QStringLiteral("Alone");
  Settings.Logo.Position = scTopLeft;
  Settings.Logo.Offset = QPoint(0, 0);
  Settings.Logo.Opacity = 50;
  Settings.Logo.Side = QStringLiteral("Longer");
  Settings.Logo.Size = 10;  // of 600: 60 x 30
  const TPictureFacts facts = Facts(QSize(600, 400), 1);
  const TLayerPlan plan = PlanOf(facts);
  ASSERT_EQ(plan.Answer, laPlanned);
  EXPECT_EQ(plan.Plan.Dest, QRect(0, 0, 60, 30));
  const QRgb p = Stamped(plan, facts).pixel(5, 5);
  EXPECT_NEAR(qBlue(p), 128 + 128 * 127 / 255, 2);
  EXPECT_NEAR(qRed(p), 128 * 127 / 255, 2);
}

// Beside the text: one block where the text alone would go, keeping to the
// same edges; the text's pixels are the text alone's, the logo before them.
TEST_F(LogoLayerTest, BesideTheTextTheyMakeOneBlockAtTheTextsPlace) {
  for (const char* layout : {"Left", "Above"}) {
    for (int o : {1, 3, 6, 8}) {
      SCOPED_TRACE(std::string(layout) + " " + std::to_string(o));
      Settings.Logo.Layout = QString::fromLatin1(layout);
      const TPictureFacts facts = Facts(o >= 5 ? QSize(400, 600) : QSize(600, 400), o);
      TStampRenderer renderer;
      TTextStampLayer textOnly(renderer, Settings, {{QStringLiteral("Hello")}, scBottomRight, QPoint(20, 20), {}});
      const TLayerPlan text = textOnly.Plan(facts, textOnly.Fresh(), true);
      const TLayerPlan both = PlanOf(facts);
      ASSERT_EQ(both.Answer, laPlanned);
      const QRect t = ViewerRectOfStoredRect(o, text.Plan.Dest, facts.Size);
      const QRect b = ViewerRectOfStoredRect(o, both.Plan.Dest, facts.Size);
      EXPECT_EQ(b.right(), t.right());
      EXPECT_EQ(b.bottom(), t.bottom());
      const bool left = std::string(layout) == "Left";
      const int gap = std::max(1, text.Plan.Layout.LineHeight / 3);
      EXPECT_EQ(b.size(), left ? QSize(80 + gap + t.width(), std::max(40, t.height()))
                               : QSize(std::max(80, t.width()), 40 + gap + t.height()));
      const QImage shown = Stamped(both, facts);
      const QImage alone = Stamped(text, facts);
      // The block keeps to the edges the text keeps to alone; the text is
      // centred beside the logo, or under it at the block's right.
      const QPoint moved(0, left ? b.top() + (b.height() - t.height()) / 2 - t.top() : 0);
      for (int y = t.top(); y <= t.bottom(); ++y)
        for (int x = t.left(); x <= t.right(); ++x)
          ASSERT_EQ(shown.pixel(QPoint(x, y) + moved), alone.pixel(x, y)) << x << "," << y;
      const QPoint logo =
          left ? QPoint(b.left(), b.top() + (b.height() - 40) / 2) : QPoint(b.right() + 1 - 80, b.top());
      EXPECT_EQ(shown.pixel(logo + QPoint(2, 2)), kBlue);
      EXPECT_EQ(shown.pixel(logo + QPoint(17, 37)), kBlue);
    }
  }
}

// A logo that would not fit comes down to the largest size that does, alone
// or beside the text; none fits below the smallest size.
TEST_F(LogoLayerTest, ALogoThatWouldNotFitComesDownToTheLargestThatDoes) {
  Settings.Logo.Size = 100;
  Settings.Logo.Side = QStringLiteral("Longer");  // 600 x 300 asked for
  Settings.Logo.Layout = QStringLiteral("Alone");
  Settings.Logo.Position = scTopLeft;
  Settings.Logo.Offset = QPoint(10, 30);
  for (int o : {1, 6}) {
    SCOPED_TRACE(o);
    const TPictureFacts facts = Facts(o >= 5 ? QSize(400, 600) : QSize(600, 400), o);
    const TLayerPlan alone = PlanOf(facts);
    ASSERT_EQ(alone.Answer, laPlanned);
    EXPECT_EQ(ViewerRectOfStoredRect(o, alone.Plan.Dest, facts.Size), QRect(10, 30, 590, 295));
    EXPECT_EQ(PlanOf(facts, false).Plan.Layout.Dest, alone.Plan.Dest);
  }
  Settings.Logo.Layout = QStringLiteral("Left");
  const TPictureFacts facts = Facts(QSize(600, 400), 1);
  const TLayerPlan beside = PlanOf(facts);
  ASSERT_EQ(beside.Answer, laPlanned);
  EXPECT_EQ(beside.Plan.Dest.left(), 0);  // as wide as it can be
  EXPECT_EQ(beside.Plan.Dest.right(), 600 - 21);
  Settings.Logo.Layout = QStringLiteral("Alone");
  Settings.Logo.Offset = QPoint(596, 0);
  EXPECT_EQ(PlanOf(facts).Answer, laDoesNotFit);
}

TEST_F(LogoLayerTest, AMissingOrDamagedLogoIsRefusedWithItsReason) {
  const QByteArray png = [&] {
    QFile f(Png);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Why;
  } cases[] = {
      {"missing.png", QByteArray(), "No such file"},
      {"empty.png", QByteArray(""), "empty"},
      {"text.png", QByteArray("not a picture"), "neither a PNG nor an SVG"},
      {"cut.png", png.left(png.size() / 2), "damaged PNG"},
      {"bad.svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), "damaged SVG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLogo logo = Settings.Logo;
    logo.File = Dir.filePath(c.Name);
    if (!c.Bytes.isNull()) {
      QFile f(logo.File);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Bytes);
    }
    QString why;
    EXPECT_EQ(LoadLogo(logo, &why), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String(c.Why))) << why.toStdString();
    EXPECT_TRUE(why.contains(logo.File)) << why.toStdString();
  }
  QString why = QStringLiteral("x");
  TLogo none;
  EXPECT_EQ(LoadLogo(none, &why), nullptr);
  EXPECT_TRUE(why.isEmpty());
}

TEST_F(LogoLayerTest, AnSvgLogoIsDrawnAtTheSizeAsked) {
  const QString svg = Dir.filePath("logo.svg");
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"5\"><rect width=\"10\" height=\"5\" "
      "fill=\"#0000ff\"/></svg>");
  f.close();
  Settings.Logo.File = svg;
  Settings.Logo.Layout = QStringLiteral("Alone");
  Settings.Logo.Position = scCenter;
  const TPictureFacts facts = Facts(QSize(600, 400), 1);
  const TLayerPlan plan = PlanOf(facts);
  ASSERT_EQ(plan.Answer, laPlanned);
  EXPECT_EQ(plan.Plan.Dest, QRect(260, 180, 80, 40));
  const QImage shown = Stamped(plan, facts);
  EXPECT_EQ(shown.pixel(261, 181), kBlue);
  EXPECT_EQ(shown.pixel(338, 218), kBlue);
  EXPECT_EQ(shown.pixel(259, 200), kGrey);
}

}  // namespace
