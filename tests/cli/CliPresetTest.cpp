// `corvalen stamp --preset NAME` and `--settings LOOKFILE`: the same bytes as
// the look's options typed, options beside them still win, and names or files
// that are not there are refused as usage errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "cli/CliStamp.h"
#include "settings/Presets.h"
#include "settings/SettingsBase.h"
#include "tests/support/BatchRun.h"

namespace {

// The look's options typed, and the same look as the settings hold it.
const QStringList kTypedLook{
    "--text", "%model% %date%", "--position", "Top-Left",  "--offset", "5,7",     "--size", "14",           "--color",
    "00FF00", "--outline",      "000000,2",   "--quality", "80",       "--frame", "bottom", "--frame-size", "10"};

// Has to match kTypedLook option by option, since the tests compare output bytes: "5,7" is
// QPoint(5, 7), "00FF00" is RGB (0, 255, 0), and "000000,2" gives both the outline's colour and
// its width.
void SetTypedLook(TSettingsValue& s) {
  s.Stamp.Text = "%model% %date%";
  s.Stamp.Position = scTopLeft;
  s.Stamp.Offset = QPoint(5, 7);
  s.SFont.Size = TFontSize::InPoints(14);
  s.SFont.ColorText = RGBToColor(0, 255, 0);
  s.SFont.Outline = true;
  s.SFont.OutlineColor = RGBToColor(0, 0, 0);
  s.SFont.OutlineWidth = 2;
  // One option can stand for two fields: --quality 80 for this and the next line, --frame bottom
  // for Enabled and Where.
  s.Output.SameQuality = false;
  s.Output.Quality = 80;
  s.Frame.Enabled = true;
  s.Frame.Where = "bottom";
  s.Frame.Size = 10;
}

// Three files carry the settings under test: Base is plain, Store is Base plus two presets, and
// LookFile is the exported look. Each test stamps the same two photos with them and compares whole
// sets of outputs.
class CliPreset : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ASSERT_TRUE(WriteFile(Base, "[Log]\nAutoSave = 0\n"));
    ASSERT_TRUE(QDir().mkpath(FDir.filePath("src")));
    ASSERT_TRUE(QFile::copy(Sample("cameras/Nikon_D70.jpg"), FDir.filePath("src/a.jpg")));
    ASSERT_TRUE(WriteFile(FDir.filePath("src/b.jpg"), SmallPhoto()));
    // The store: the base settings with the look saved as a preset, and
    // another preset beside it.
    ASSERT_TRUE(QFile::copy(Base, Store));
    TSettings look;
    // Set before Load, so that whatever SetTypedLook leaves alone comes from Base, as it does in
    // the runs with typed options.
    look.SetStoreFile(Base);
    ASSERT_TRUE(look.Load());
    SetTypedLook(look);
    TPresets presets(Store);
    ASSERT_TRUE(presets.Save("Web look", look));
    // Differs from the look in font size only, 40 against 14 points, so picking the wrong preset
    // would still show in the outputs.
    TSettingsValue other = look;
    other.SFont.Size = TFontSize::InPoints(40);
    ASSERT_TRUE(presets.Save("Other", other));
    ASSERT_TRUE(ExportLook(look, LookFile, nullptr));
  }

  // Runs the command into a fresh destination: its exit status; Dst the destination.
  int Stamp(const QStringList& args) {
    Err.clear();
    // Counts up before use, giving dst1/, dst2/ and so on; an earlier run's files can neither
    // clash with the new ones nor be counted among them.
    Dst = FDir.filePath(QStringLiteral("dst%1/").arg(++FRuns));
    TStampCommandIO io;
    io.Err = [this](const QString& s) { Err << s; };
    return RunStampCommand(args + QStringList{FDir.filePath("src"), Dst}, io);
  }

  // Every output's bytes, by path below the destination.
  QMap<QString, QByteArray> Outputs() const {
    // Comparing two of these maps checks the file names as well as the bytes.
    QMap<QString, QByteArray> out;
    for (const QString& rel : FilesBelow(Dst)) out.insert(rel, ReadFile(QDir(Dst).filePath(rel)));
    return out;
  }

  // Must stay declared before Base, Store and LookFile: members are initialised in order of
  // declaration, and their initialisers call FDir.filePath.
  QTemporaryDir FDir;
  QString Base = FDir.filePath("base.conf");
  QString Store = FDir.filePath("store.conf");
  QString LookFile = FDir.filePath("web.conf");
  QString Dst;
  QStringList Err;
  int FRuns = 0;
};

TEST_F(CliPreset, PresetAndLookFileStampAsTheOptionsTyped) {
  ASSERT_EQ(Stamp(QStringList{"--settings", Base} + kTypedLook), 0) << Err.join('\n').toStdString();
  const QMap<QString, QByteArray> typed = Outputs();
  // Makes sure that both photos came out, as two empty maps would also compare equal.
  ASSERT_EQ(typed.size(), 2);
  ASSERT_EQ(Stamp({"--settings", Base}), 0);
  ASSERT_NE(Outputs(), typed) << "the look must differ from the defaults";

  const QByteArray store = ReadFile(Store);
  // The second spelling differs in case only and has to find the same preset.
  for (const QStringList& args :
       {QStringList{"--settings", Store, "--preset", "Web look"},
        QStringList{"--settings", Store, "--preset", "WEB LOOK"}, QStringList{"--settings", LookFile}}) {
    ASSERT_EQ(Stamp(args), 0) << args.join(' ').toStdString() << Err.join('\n').toStdString();
    EXPECT_EQ(Outputs(), typed) << args.join(' ').toStdString();
  }
  EXPECT_EQ(ReadFile(Store), store) << "the command never writes the settings";
}

TEST_F(CliPreset, OptionsBesideThemChangeTheLookForTheRun) {
  // kTypedLook already holds --position and --size, so the typed run gives each twice and the
  // later one has to win, just as these win over the preset and the look file.
  const QStringList overrides{"--position", "Bottom-Center", "--size", "20"};
  ASSERT_EQ(Stamp(QStringList{"--settings", Base} + kTypedLook + overrides), 0);
  const QMap<QString, QByteArray> typed = Outputs();
  ASSERT_EQ(Stamp(QStringList{"--settings", Store, "--preset", "Web look"} + overrides), 0);
  EXPECT_EQ(Outputs(), typed);
  ASSERT_EQ(Stamp(QStringList{"--settings", LookFile} + overrides), 0);
  EXPECT_EQ(Outputs(), typed);
}

TEST_F(CliPreset, PresetsAndFilesThatAreNotThereAreUsageErrors) {
  ASSERT_TRUE(WriteFile(FDir.filePath("photo.conf"), SmallPhoto()));
  struct TCase {
    QStringList Args;
    QString Says;
  };
  // In turn: a name missing from a store with presets, a store without any, a settings file that
  // exists but holds a picture, and a settings file that does not exist. The first message lists
  // Other before Web look although Web look was saved first.
  const QList<TCase> cases{
      {{"--settings", Store, "--preset", "Nothing"}, "no preset named 'Nothing' (saved presets: Other, Web look)"},
      {{"--settings", Base, "--preset", "Web look"}, "no preset named 'Web look' (no preset is saved)"},
      {{"--settings", FDir.filePath("photo.conf")}, "cannot be read"},
      {{"--settings", FDir.filePath("none.conf"), "--preset", "Web look"}, "not found"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Stamp(c.Args), kStampUsage) << c.Args.join(' ').toStdString();
    EXPECT_NE(Err.join('\n').indexOf(c.Says), -1) << Err.join('\n').toStdString();
    // Stamp sets Dst before it runs the command, so this is the folder that the refused run was
    // given.
    EXPECT_FALSE(QFileInfo::exists(Dst)) << "nothing is written";
  }
}

}  // namespace
