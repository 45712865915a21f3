// A run with a logo: the decoded outputs show the logo where its plan says,
// upright in every orientation, its alpha blended, beside the text or alone;
// in lossless mode every block outside the plan is the photo's own; a logo
// that cannot be drawn refuses the run before anything is written.
#include "tests/support/BatchRun.h"

#include <QBuffer>

#include "stamp/LogoLayer.h"
#include "stamp/PreviewRender.h"
#include "tests/support/JPEGCoefficients.h"
#include "tests/support/TurnedPhotos.h"

namespace {

constexpr QRgb kGrey = 0xFF808080u;
const QSize kStored(320, 240);  // every photo's, whatever its orientation

class LogoStamp : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    // 40 x 20: the left half opaque blue, the right half yellow at half alpha.
    QImage logo(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) logo.setPixel(x, y, x < 20 ? qRgb(0, 0, 255) : qRgba(255, 255, 0, 128));
    ASSERT_TRUE(logo.save(FDir.filePath("logo.png"), "PNG"));
    Settings.Logo.File = FDir.filePath("logo.png");
    Settings.Logo.Size = 20;  // of 240: 48 x 24
    Settings.Logo.Layout = QStringLiteral("Alone");
    Settings.Logo.Position = scTopLeft;
    Settings.Logo.Offset = QPoint(16, 16);
    Job.StampText = {QStringLiteral("Corvalen")};
    QDir().mkpath(Src());
    const QByteArray grey = SmallPhoto(QColor(kGrey), 320, 240);
    for (int o = 1; o <= 8; ++o) {
      Sources[o] = WithOrientation(grey, o);
      ASSERT_TRUE(WriteFile(Src() + QStringLiteral("o%1.jpg").arg(o), Sources[o]));
    }
  }
  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }
  QString Stamped(int o) const { return Job.Destination + QStringLiteral("Stamped/o%1.jpg").arg(o); }
  // The plan the run makes for a photo of that orientation.
  TStampPlan PlanFor(int o) const {
    TStampRenderer renderer;
    const auto layer = MakeStampLayer(renderer, Settings, {Job.StampText, Job.Corner, Job.Offset, {}});
    const TExifData exif;
    TPictureFacts facts;
    facts.Size = kStored;
    facts.Orientation = o;
    facts.Exif = &exif;
    return layer->Plan(facts, layer->Fresh(), true).Plan;
  }

  QByteArray Sources[9];
};

// Normal and lossless runs alike: the logo's opaque half is blue, its
// translucent half yellow blended half over the grey, at the place the plan
// gives, as a viewer turns the photo; the photo around it is untouched, and
// in lossless mode every block outside the plan's MCUs is the photo's own.
TEST_F(LogoStamp, TheDecodedOutputsShowTheLogoWhereThePlanSays) {
  for (const bool lossless : {false, true}) {
    SCOPED_TRACE(lossless ? "lossless" : "encoded whole");
    Settings.Output.Lossless = lossless;
    Job.Destination = Dst() + (lossless ? "lossless/" : "whole/");
    ASSERT_EQ(Run().StampedCount, 8);
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(o);
      const QByteArray output = ReadFile(Stamped(o));
      const QImage shown = ViewerOriented(DecodeJPEG(output).convertToFormat(QImage::Format_RGB32), o);
      const QRect seen(16, 16, 48, 24);
      const TStampPlan plan = PlanFor(o);
      EXPECT_EQ(plan.Dest, StoredRectOfViewerRect(o, seen, kStored));
      EXPECT_LE(ColourDistance(shown.pixel(22, 28), qRgb(0, 0, 255)), 24);
      EXPECT_LE(ColourDistance(shown.pixel(56, 28), qRgb(191, 191, 64)), 24);
      EXPECT_LE(ColourDistance(shown.pixel(200, 150), kGrey), 4);
      if (!lossless) continue;
      const TCoefficients before = ReadCoefficients(Sources[o]), after = ReadCoefficients(output);
      const TBlockDifferences d = CompareBlocks(before, after, {MCURegion(before, plan.Dest, kStored)});
      ASSERT_TRUE(d.Comparable);
      EXPECT_EQ(d.Outside, 0);
      EXPECT_GT(d.Inside, 0);
    }
  }
}

// Beside the text, the logo and the text are one plan: the output is the
// source with that plan blended in, within what encoding changes.
TEST_F(LogoStamp, BesideTheTextTheOutputIsThePlanBlendedIn) {
  Settings.SFont.Size = TFontSize::InPoints(14);
  Settings.SFont.ColorText = clWhite;  // no colour for the encoding to bleed
  for (const char* layout : {"Left", "Above"}) {
    SCOPED_TRACE(layout);
    Settings.Logo.Layout = QString::fromLatin1(layout);
    Job.Destination = Dst() + layout + "/";
    ASSERT_EQ(Run().StampedCount, 8);
    for (int o : {1, 6}) {
      SCOPED_TRACE(o);
      const TStampPlan plan = PlanFor(o);
      ASSERT_FALSE(plan.Empty());
      const QImage source = DecodeJPEG(Sources[o]).convertToFormat(QImage::Format_RGB32);
      QImage expected = source;
      plan.BlendInto(expected);
      const QImage output = DecodeJPEG(ReadFile(Stamped(o))).convertToFormat(QImage::Format_RGB32);
      // Mean distances over the plan's rectangle: the output is the plan
      // blended in, within what encoding leaves at its colour edges.
      auto mean = [&plan](const QImage& a, const QImage& b) {
        qint64 sum = 0;
        for (int y = plan.Dest.top(); y <= plan.Dest.bottom(); ++y)
          for (int x = plan.Dest.left(); x <= plan.Dest.right(); ++x)
            sum += ColourDistance(a.pixel(x, y), b.pixel(x, y));
        return double(sum) / (plan.Dest.width() * plan.Dest.height());
      };
      EXPECT_LT(mean(output, expected), 8.0);
      EXPECT_GT(mean(source, expected), 5 * mean(output, expected));
      // The block keeps to the text's corner, 20 pixels from the edges as seen.
      const QSize viewer = o >= 5 ? kStored.transposed() : kStored;
      const QRect block = ViewerRectOfStoredRect(o, plan.Dest, kStored);
      EXPECT_EQ(block.right(), viewer.width() - 21);
      EXPECT_EQ(block.bottom(), viewer.height() - 21);
    }
  }
}

// A logo that is missing, cut short or no picture at all refuses the run,
// and the dry run, before a photo is looked at: nothing is written.
TEST_F(LogoStamp, ALogoThatCannotBeDrawnRefusesTheRun) {
  const QByteArray png = ReadFile(FDir.filePath("logo.png"));
  ASSERT_TRUE(WriteFile(FDir.filePath("cut.png"), png.left(png.size() / 2)));
  ASSERT_TRUE(WriteFile(FDir.filePath("text.svg"), "<svg"));
  for (const char* name : {"none.png", "cut.png", "text.svg"}) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(name) + (dry ? " dry" : ""));
      Settings.Logo.File = FDir.filePath(name);
      Job.DryRun = dry;
      Window.Events.clear();
      const TBatchResult result = Run();
      EXPECT_EQ(result.Outcome, boRefused);
      EXPECT_EQ(result.VisitedCount, 0);
      EXPECT_TRUE(Window.Events.join('\n').contains(QStringLiteral("%1' cannot be used").arg(name)))
          << Window.Events.join('\n').toStdString();
      EXPECT_FALSE(QFileInfo::exists(Dst()));
    }
  }
}

}  // namespace
