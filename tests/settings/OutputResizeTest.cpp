// The resize of the export for the web: the texts it is typed and stored as,
// and the size it gives a picture as shown (proportions kept, the named side
// exact, never enlarged); a store without it resizes nothing and keeps GPS.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/SettingsBase.h"
#include "tests/support/QtPrinters.h"

namespace {

TEST(OutputResize, TextsReadAsTheirKindAndAreWrittenBackTheSame) {
  const struct {
    const char* Typed;
    const char* Text;  // as stored again; "none" for what is not a resize
  } cases[] = {
      {"long:2048", "long:2048"},
      {"LONG : 2048", "long:2048"},
      {"short:1080", "short:1080"},
      {"fit:1920x1080", "fit:1920x1080"},
      {"fit: 800 x 600", "fit:800x600"},
      {"none", "none"},
      {"", "none"},
      {"long:0", "none"},
      {"long:65536", "none"},
      {"long:2048x100", "none"},
      {"fit:1920", "none"},
      {"wide:100", "none"},
      {"long:-5", "none"},
      {"long:12.5", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(TOutputResize(c.Typed).Text(), QString::fromLatin1(c.Text));
    EXPECT_EQ(TOutputResize::Valid(QString::fromLatin1(c.Typed)),
              QString::fromLatin1(c.Text) != QLatin1String("none") || QByteArray(c.Typed) == "none");
  }
}

TEST(OutputResize, TheNamedSideIsExactTheOtherFollowsAndNothingIsEnlarged) {
  const struct {
    const char* Resize;
    QSize Shown, Expected;
  } cases[] = {
      {"long:2048", {6000, 4000}, {2048, 1365}},  // 1365.33
      {"long:2048", {4000, 6000}, {1365, 2048}},
      {"short:1080", {6000, 4000}, {1620, 1080}},
      {"short:1080", {4000, 6000}, {1080, 1620}},
      {"fit:1920x1080", {6000, 4000}, {1620, 1080}},  // the height binds
      {"fit:1920x1080", {6000, 2000}, {1920, 640}},   // the width binds
      {"fit:1080x1920", {6000, 4000}, {1080, 720}},
      {"long:100", {333, 111}, {100, 33}},  // odd sides: rounded
      {"long:100", {333, 113}, {100, 34}},  // 33.93
      {"short:1", {999, 3}, {333, 1}},
      {"long:3", {1000, 1}, {3, 1}},              // never below one pixel
      {"long:2048", {2048, 1000}, {2048, 1000}},  // as large already
      {"long:4000", {640, 480}, {640, 480}},      // never enlarged
      {"short:600", {640, 480}, {640, 480}},
      {"fit:1920x1080", {1000, 1200}, {900, 1080}},
      {"fit:5000x5000", {1000, 1200}, {1000, 1200}},
      {"none", {6000, 4000}, {6000, 4000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Resize) + " " + std::to_string(c.Shown.width()) + "x" +
                 std::to_string(c.Shown.height()));
    EXPECT_EQ(TOutputResize(c.Resize).SizeFor(c.Shown), c.Expected);
  }
}

// A store from before the choice resizes nothing and keeps the location;
// the choices are stored and read back.
TEST(OutputResize, StoresKeepTheirBehaviourAndTheChoicesRoundTrip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("Corvalen.conf");
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Output]\nQuality = 90\nLossless = 1\n");
  }
  TSettings settings;
  settings.SetStoreFile(file);
  ASSERT_TRUE(settings.Load());
  EXPECT_FALSE(settings.Output.Resize.Active());
  EXPECT_FALSE(settings.Output.StripGPS);
  settings.Output.Resize = TOutputResize("fit:1920x1080");
  settings.Output.StripGPS = true;
  ASSERT_TRUE(settings.Save());
  TSettings again;
  again.SetStoreFile(file);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Output.Resize.Text(), "fit:1920x1080");
  EXPECT_TRUE(again.Output.StripGPS);
}

}  // namespace
