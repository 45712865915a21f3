// The date choices of `corvalen stamp`: the options do what the stored values
// do, change only what is stamped (never the photo's dates), and are refused
// when they say nothing a run can use.
#include <QDir>
#include <QTemporaryDir>

#include "cli/CliStamp.h"
#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "metadata/container/TagIDs.h"
#include "tests/support/BatchRun.h"

namespace {

class CliStampDates : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    QDir().mkpath(Src());
    Photo = ReadFile(Sample("cameras/Canon_40D.jpg"));
    ASSERT_FALSE(Photo.isEmpty());
    ASSERT_TRUE(WriteFile(Src() + "a.jpg", Photo));
  }
  QString Src() const { return FDir.path() + "/src/"; }
  QString Dst(const QString& run) const { return FDir.path() + "/" + run + "/"; }

  // A run into a destination of its own with a settings file holding store.
  int Stamp(const QString& run, const QByteArray& store, const QStringList& options) {
    const QString settings = FDir.filePath(run + ".conf");
    EXPECT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n" + store));
    Err.clear();
    TStampCommandIO io;
    io.Out = [](const QString&) {};
    io.Err = [this](const QString& s) { Err << s; };
    io.Progress = [](const QString&) {};
    io.PowerOff = [] {};
    return RunStampCommand(QStringList{"--settings", settings, "--text", "%date% %time%", Src(), Dst(run)} + options,
                           io);
  }
  QByteArray Stamped(const QString& run) const { return ReadFile(Dst(run) + "Stamped/a.jpg"); }

  QTemporaryDir FDir;
  QByteArray Photo;
  QStringList Err;
};

// The EXIF date texts of a photo file.
QStringList DateTexts(const QString& file) {
  std::unique_ptr<IPictureContainer> image = PhotoFormatOf(file).MakeContainer();
  image->LoadFromFile(file);
  const TCustomExifData& exif = image->ExifData();
  return {exif.Sections(esGeneral).GetStringValue(ttDateTime),
          exif.Sections(esDetails).GetStringValue(ttDateTimeOriginal),
          exif.Sections(esDetails).GetStringValue(ttDateTimeDigitized),
          exif.Sections(esDetails).GetStringValue(ttOffsetTimeOriginal)};
}

TEST_F(CliStampDates, OptionsAsStoredValuesAndThePhotosDatesUntouched) {
  ASSERT_EQ(Stamp("plain", "", {}), 0);
  ASSERT_EQ(Stamp("stored", "[Format]\nClockOffset = 3600\nTimeZone = \"photo\"\n", {}), 0);
  ASSERT_EQ(Stamp("typed", "", {"--clock-offset", "+1h", "--time-zone", "photo"}), 0);
  ASSERT_EQ(Stamp("typed-back", "[Format]\nClockOffset = 3600\n", {"--clock-offset=0", "--time-zone", "none"}), 0);

  EXPECT_FALSE(Stamped("plain").isEmpty());
  EXPECT_EQ(Stamped("typed"), Stamped("stored"));
  EXPECT_NE(Stamped("typed"), Stamped("plain"));  // the hour stamped is another
  EXPECT_EQ(Stamped("typed-back"), Stamped("plain"));

  // The correction is the stamp's only: the source and the output's dates are the camera's.
  EXPECT_EQ(ReadFile(Src() + "a.jpg"), Photo);
  const QStringList source = DateTexts(Src() + "a.jpg");
  ASSERT_FALSE(source[1].isEmpty());
  EXPECT_EQ(DateTexts(Dst("typed") + "Stamped/a.jpg"), source);
}

TEST_F(CliStampDates, OptionsThatSayNothingAreRefused) {
  const struct {
    QStringList options;
    const char* message;
  } cases[] = {
      {{"--clock-offset", "one hour"}, "--clock-offset needs a correction such as +1h"},
      {{"--clock-offset", "+10000d"}, "--clock-offset needs a correction such as +1h"},
      {{"--time-zone", "Europe/Berlin"}, "--time-zone needs photo, none or an offset such as +02:00"},
      {{"--file-time", "--no-file-time"}, "--file-time and --no-file-time exclude each other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Stamp("refused", "", c.options), 2);
    EXPECT_TRUE(Err.join('\n').contains(c.message)) << Err.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dst("refused") + "Stamped"));
  }
}

}  // namespace
