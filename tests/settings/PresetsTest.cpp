// Presets in a temporary store, and look files: save, switch, rename, delete,
// export and import, and what an untrusted file can and cannot change.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "settings/Presets.h"
#include "settings/SettingsBase.h"
#include "settings/SettingsStore.h"

namespace {

// A look unlike the defaults in every part, and folders of its own.
TSettingsValue OwnLook() {
  TSettingsValue s;
  s.SetDefaults();
  // The CR LF makes this a two-line text, so a preset or look file has to carry both characters
  // through one stored value. A way of writing that keeps only the first line, or changes the line
  // end, fails the later comparisons.
  s.Stamp.Text = "%model%\r\n%date%";
  s.Stamp.Position = scTopCenter;
  s.Stamp.Offset = QPoint(7, 9);
  s.Stamp.OffsetUnit = TOffsetUnit::Percent();
  // This folder, RootDir and ScanSubfolders differ from the defaults although they lie outside the
  // look. If a copy, preset or import took them along, the tests would see these values arrive in
  // the target.
  s.Stamp.SourceFolder = "/own/source/";
  s.SFont.Name = "DejaVu Sans";
  s.SFont.Size = TFontSize::InPoints(33);
  s.SFont.Outline = true;
  s.SFont.ShadowColor = 0x123456;
  s.SFont.TextOpacity = 70;
  s.SFont.AutoSide = psLong;
  s.Output.Quality = 80;
  s.Output.Lossless = true;
  s.Output.OutputFormat = TOutputFormat::JPEG();
  s.Output.RootDir = "Own/";
  s.Format.Date = "DD$MM$YYYY";
  s.Format.DateSeparator = ".";
  s.Format.ClockOffset = 3600;
  s.Format.TimeZone = "photo";
  s.Common.KeepMETA = false;
  s.Common.ScanSubfolders = true;
  s.Logo.File = "/logos/own.png";
  s.Logo.Size = 25;
  s.Logo.Layout = "Above";
  s.Frame.Enabled = true;
  s.Frame.Color = "102030";
  s.Frame.Size = 12;
  return s;
}

// A new TSettingsValue holds empty and zero fields until SetDefaults runs, so a bare object would
// not do as the baseline the tests compare with.
TSettingsValue Defaults() {
  TSettingsValue s;
  s.SetDefaults();
  return s;
}

class PresetsTest : public ::testing::Test {
 protected:
  // The order of these three members matters: store is built from dir and presets from store, and
  // members are initialized in the order they are declared. Each test gets its own fixture object
  // and so its own folder, which is deleted with it.
  QTemporaryDir dir;
  QString store = dir.filePath("Corvalen.conf");
  TPresets presets{store};

  // True only if the file opened and every byte was taken. An existing file is cut to nothing
  // first, and f closes on return, so the text is on disk before a test reads it through another
  // object.
  bool Write(const QString& file, const QByteArray& text) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
  }
  QByteArray Read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A store's text without its presets' records.
  static QByteArray WithoutPresets(const QByteArray& text) {
    QByteArray out;
    bool inPresets = false;
    // A line starting with "[" decides whether the lines after it are kept. The prefix has no
    // closing bracket, so it matches "[Presets]" as well as deeper keys such as
    // "[Presets/Web/Font]".
    for (const QByteArray& line : text.split('\n')) {
      if (line.startsWith('[')) inPresets = line.startsWith("[Presets");
      if (!inPresets) out += line + '\n';
    }
    // The loop adds a line end after every piece, also after the empty piece that follows the last
    // "\n". So "a\n" becomes "a\n\n", and the chop brings it back to "a\n".
    out.chop(1);
    return out.replace("\n\n\n", "\n\n");
  }
};

TEST(LookValues, EveryStoredValueIsInTheLookOrOutsideItOnce) {
  // A new stored value must be placed on one side: this fails until it is.
  const QSet<QString> look(LookValueNames().cbegin(), LookValueNames().cend());
  const QSet<QString> outside(ValueNamesOutsideLooks().cbegin(), ValueNamesOutsideLooks().cend());
  // A name listed twice would be dropped by the set and make it smaller than the list.
  EXPECT_EQ(look.size(), LookValueNames().size());
  EXPECT_FALSE(look.intersects(outside));
  const QStringList all = StoredValueNames();
  const QSet<QString> stored(all.cbegin(), all.cend());
  const QStringList unplaced = (stored - look - outside).values();
  EXPECT_TRUE(unplaced.isEmpty()) << "put in LookValueNames() or ValueNamesOutsideLooks(): "
                                  << unplaced.join(", ").toStdString();
  // The opposite direction: a listed name that is misspelt, or whose stored value was removed, is
  // left over here.
  const QStringList unknown = ((look + outside) - stored).values();
  EXPECT_TRUE(unknown.isEmpty()) << "no stored values: " << unknown.join(", ").toStdString();
  // Placing every name is not enough for these four. Moved into the look, they would let a preset
  // or an imported file change where photos are read from and written to.
  for (const char* name : {"Stamp/SourceFolder", "Stamp/DestinationFolder", "Output/RootDir", "Output/StampedDir"})
    EXPECT_TRUE(outside.contains(name)) << name;
}

TEST(LookValues, CopyLookTakesTheLookAndLeavesTheRest) {
  const TSettingsValue own = OwnLook();
  TSettingsValue to = Defaults();
  to.Stamp.SourceFolder = "/mine/";
  CopyLook(own, to);
  EXPECT_TRUE(SameLook(own, to));
  EXPECT_EQ(to.SFont, own.SFont);
  EXPECT_EQ(to.Logo, own.Logo);
  EXPECT_EQ(to.Frame, own.Frame);
  EXPECT_EQ(to.Stamp.SourceFolder, "/mine/");
  // OwnLook() has "Own/" and true for these two, so finding the defaults here proves that they
  // were not copied.
  EXPECT_EQ(to.Output.RootDir, DefaultOutput().RootDir);
  EXPECT_FALSE(to.Common.ScanSubfolders);
  // Guards the other checks: a SameLook that is true for any pair would pass them all.
  EXPECT_FALSE(SameLook(own, Defaults()));
  // A pattern means the same in either form.
  TSettingsValue dollar = Defaults(), plain = Defaults();
  // The default pattern is "YYYY/MM/DD". SameLook has to read "$" as the separator, because a
  // loaded store gives patterns back in the "$" form and a plain text comparison would call an
  // unchanged look different.
  dollar.Format.Date = "YYYY$MM$DD";
  EXPECT_TRUE(SameLook(dollar, plain));
}

TEST_F(PresetsTest, StoreWithoutPresetsHasNoneAndPresetsLeaveTheSettingsAlone) {
  EXPECT_TRUE(presets.Names().isEmpty());
  EXPECT_TRUE(presets.Current().isEmpty());
  TSettings settings;
  settings.SetStoreFile(store);
  settings.Load();
  ASSERT_TRUE(settings.Save());
  ASSERT_TRUE(settings.Load());  // the patterns now in their stored form
  const QByteArray before = Read(store);

  ASSERT_TRUE(presets.Save("Web", OwnLook()));
  TSettings again;
  again.SetStoreFile(store);
  ASSERT_TRUE(again.Load());
  // The conversions compare the values alone, without the store each object is bound to. This is
  // exact equality, unlike SameLook, so both sides must have their patterns in the "$" form; hence
  // the second Load above.
  EXPECT_EQ(TSettingsValue(again), TSettingsValue(settings));
  // The window's own Save keeps the presets, and writes its values as before.
  ASSERT_TRUE(again.Save());
  // A new TPresets on the same file shows what was stored, not what the fixture's object may
  // remember.
  EXPECT_EQ(TPresets(store).Names(), QStringList{"Web"});
  EXPECT_EQ(WithoutPresets(Read(store)), before);
}

TEST_F(PresetsTest, SaveAndSwitchGiveTheLookBack) {
  ASSERT_TRUE(presets.Save("Web", OwnLook()));
  ASSERT_TRUE(presets.Save("plain", Defaults()));
  // The order ignores case: by character code "W" would come before "p". It is not the order of
  // saving either, while the current preset is the one saved last.
  EXPECT_EQ(presets.Names(), (QStringList{"plain", "Web"}));
  EXPECT_EQ(presets.Current(), "plain");

  TSettingsValue window = Defaults();
  window.Stamp.DestinationFolder = "/out/";
  ASSERT_TRUE(presets.Load("web", window)) << presets.ErrorText().toStdString();  // any case
  EXPECT_TRUE(SameLook(window, OwnLook()));
  EXPECT_EQ(window.Stamp.DestinationFolder, "/out/");
  EXPECT_EQ(window.Output.RootDir, DefaultOutput().RootDir);
  ASSERT_TRUE(presets.Load("plain", window));
  EXPECT_TRUE(SameLook(window, Defaults()));

  // Saving under a name that differs only in case replaces that preset.
  ASSERT_TRUE(presets.Save("WEB", Defaults()));
  EXPECT_EQ(presets.Names(), (QStringList{"plain", "WEB"}));
  EXPECT_FALSE(presets.Load("nothing", window));
  EXPECT_NE(presets.ErrorText().indexOf("nothing"), -1);
}

TEST_F(PresetsTest, AnyNameIsOneKeyOfTheStore) {
  // These names contain characters the store's format uses itself: "/" between parts of a key,
  // brackets around it, "=", the backslash, and "#" and ";" for comments. Written as they are,
  // they could split a key, end it early or make the file unreadable.
  const QStringList names{"a/b", "[x] 100%", "Back\\slash", "Été = été", "#1; two"};
  for (const QString& name : names) ASSERT_TRUE(presets.Save(name, OwnLook())) << name.toStdString();
  // Fewer names than were saved would mean that two of them ended up under one key, or that one
  // was lost.
  EXPECT_EQ(TPresets(store).Names().size(), names.size());
  for (const QString& name : names) {
    TSettingsValue v = Defaults();
    ASSERT_TRUE(TPresets(store).Load(name, v)) << name.toStdString();
    EXPECT_TRUE(SameLook(v, OwnLook()));
  }
  // The store stays readable as a whole.
  TSettings settings;
  settings.SetStoreFile(store);
  EXPECT_TRUE(settings.Load());
}

TEST_F(PresetsTest, NamesThatAreRefused) {
  for (const QString& name :
       {QString(), QString("  "), QString(" lead"), QString("trail "), QString(65, 'x'), QString("tab\there")}) {
    EXPECT_FALSE(PresetNameProblem(name).isEmpty()) << name.toStdString();
    // Save has to refuse the name by itself, since a caller may not have asked PresetNameProblem
    // first.
    EXPECT_FALSE(presets.Save(name, OwnLook()));
  }
  // The longest name allowed: 64 characters pass, while the 65 above are refused.
  EXPECT_TRUE(PresetNameProblem(QString(64, 'x')).isEmpty());
  EXPECT_TRUE(presets.Names().isEmpty());
}

TEST_F(PresetsTest, RenameAndDeleteKeepTheCurrentOneRight) {
  ASSERT_TRUE(presets.Save("Other", Defaults()));
  ASSERT_TRUE(presets.Save("Web", OwnLook()));
  ASSERT_TRUE(presets.Rename("Web", "Web small"));
  EXPECT_EQ(presets.Names(), (QStringList{"Other", "Web small"}));
  EXPECT_EQ(presets.Current(), "Web small");
  TSettingsValue v = Defaults();
  ASSERT_TRUE(presets.Load("Web small", v));
  EXPECT_TRUE(SameLook(v, OwnLook()));
  // "other" clashes with the existing "Other", as names are compared without case. The next line
  // needs the exception: a preset does not clash with itself, or its case could never be changed.
  EXPECT_FALSE(presets.Rename("Web small", "other"));     // taken
  EXPECT_TRUE(presets.Rename("Web small", "WEB SMALL"));  // its own name in another case
  // Removing a preset that is not current leaves the current one alone; removing the current one,
  // below, leaves none.
  ASSERT_TRUE(presets.Remove("Other"));
  EXPECT_EQ(presets.Current(), "WEB SMALL");
  ASSERT_TRUE(presets.Remove("web small"));
  EXPECT_TRUE(presets.Names().isEmpty());
  EXPECT_TRUE(presets.Current().isEmpty());
  EXPECT_FALSE(presets.Remove("Web"));
}

TEST_F(PresetsTest, ExportedFileHoldsTheLookAloneAndImportsBack) {
  const QString file = dir.filePath("web.conf");
  // If the export merged into the file, this RootDir would survive and the ValueExists check below
  // would find it.
  ASSERT_TRUE(Write(file, "[Output]\nRootDir = \"Old/\"\n"));  // replaced whole
  QString error;
  ASSERT_TRUE(ExportLook(OwnLook(), file, &error)) << error.toStdString();
  // A settings file of the look's keys only.
  TSettingsStore exported(file);
  ASSERT_TRUE(exported.OpenKey("Output"));
  EXPECT_FALSE(exported.ValueExists("RootDir"));
  EXPECT_EQ(exported.ReadInteger("Quality"), 80);
  ASSERT_TRUE(exported.OpenKey("Stamp"));
  EXPECT_FALSE(exported.ValueExists("SourceFolder"));
  EXPECT_EQ(exported.ReadString("Text"), "%model%\r\n%date%");

  TSettingsValue v = Defaults();
  v.Stamp.SourceFolder = "/mine/";
  TLookImport found;
  ASSERT_TRUE(ImportLook(file, v, &error, &found)) << error.toStdString();
  EXPECT_TRUE(SameLook(v, OwnLook()));
  EXPECT_EQ(v.Stamp.SourceFolder, "/mine/");
  // LeftOut names values that were in the file but not taken. An exported file has none.
  EXPECT_TRUE(found.LeftOut.isEmpty());
  // The file read as a whole settings file gives the look too.
  TSettings whole;
  whole.SetStoreFile(file);
  ASSERT_TRUE(whole.Load());
  EXPECT_TRUE(SameLook(whole, OwnLook()));
}

TEST_F(PresetsTest, ImportTakesOnlyTheLookKeptInBounds) {
  const QString file = dir.filePath("hostile.conf");
  ASSERT_TRUE(Write(file,
                    "[Output]\nRootDir = \"../../elsewhere/\"\nQuality = 500\nWorkers = 9\n"
                    "[Stamp]\nDestinationFolder = \"/tmp/x/\"\nText = \"hi\"\n"
                    "[Logo]\nFile = \"logo.png\"\nSize = 0\n"
                    "[Frame]\nSize = 99\n[Unknown]\nWhat = 1\n"));
  TSettingsValue v = Defaults();
  TLookImport found;
  QString error;
  // Values outside the look do not fail the import: they are skipped and reported in LeftOut,
  // while the rest is taken.
  ASSERT_TRUE(ImportLook(file, v, &error, &found)) << error.toStdString();
  EXPECT_EQ(v.Output.RootDir, DefaultOutput().RootDir);
  EXPECT_EQ(v.Output.Workers, 0);
  EXPECT_TRUE(v.Stamp.DestinationFolder.isEmpty());
  EXPECT_EQ(v.Stamp.Text, "hi");
  // Numbers out of range move to the nearest limit instead of being refused: quality 500 becomes
  // 100, logo size 0 becomes 1 and frame size 99 becomes 50.
  EXPECT_EQ(v.Output.Quality, 100);
  EXPECT_EQ(v.Logo.Size, 1);
  EXPECT_EQ(v.Frame.Size, 50);
  EXPECT_EQ(v.Logo.File, QDir::toNativeSeparators(dir.filePath("logo.png")));  // beside the file
  // Only names the store knows are reported; "Unknown/What" is passed over without a word.
  EXPECT_EQ(found.LeftOut, (QStringList{"Output/RootDir", "Output/Workers", "Stamp/DestinationFolder"}));
  // A look value the file lacks takes the default of stores from before it.
  EXPECT_EQ(v.SFont, DefaultSFont());
}

TEST_F(PresetsTest, FilesThatAreNoLookChangeNothing) {
  struct TCase {
    const char* Name;
    QByteArray Text;
    const char* Says;
  };
  // The big file is 2 << 20 = 2097152 bytes of "#", a single comment line to the parser, so its
  // size is what must stop it. In "typed.conf" the stamp text is valid, yet the wrong kind of
  // Quality must keep it from being taken too.
  const QList<TCase> cases{
      {"missing.conf", QByteArray(), "no file"},
      {"big.conf", QByteArray(2 << 20, '#'), "too large"},
      {"photo.conf", QByteArray("\xFF\xD8\xFF\xE0 JFIF\n[broken\n"), "no settings file"},
      {"typed.conf", "[Output]\nQuality = \"high\"\n[Stamp]\nText = \"x\"\n", "wrong kind"},
      {"folders.conf", "[Output]\nRootDir = \"Elsewhere/\"\n", "no look"},
      {"empty.conf", "# nothing\n", "no look"},
  };
  for (const TCase& c : cases) {
    const QString file = dir.filePath(c.Name);
    // A null array means that no file is written, which is how "missing.conf" stays missing. An
    // empty but non-null array would create an empty file.
    if (!c.Text.isNull()) {
      ASSERT_TRUE(Write(file, c.Text));
    }
    // Starting from values unlike the defaults shows both kinds of damage: a field taken from the
    // file, and a reset to defaults before the failure.
    TSettingsValue v = OwnLook();
    QString error;
    EXPECT_FALSE(ImportLook(file, v, &error)) << c.Name;
    EXPECT_EQ(TSettingsValue(v), OwnLook()) << c.Name;
    EXPECT_NE(error.indexOf(c.Says), -1) << c.Name << ": " << error.toStdString();
    EXPECT_NE(error.indexOf(c.Name), -1) << error.toStdString();
  }
}

TEST_F(PresetsTest, DamagedPresetInTheStoreFailsItsLoadAlone) {
  ASSERT_TRUE(presets.Save("Good", OwnLook()));
  QByteArray text = Read(store);
  // Name is readable and comes before the opacity, which is text where a number belongs. The load
  // must therefore not hand over the part it could read: v is still all defaults below.
  text += "\n[Presets/Bad/Font]\nName = \"x\"\nTextOpacity = \"half\"\n";
  ASSERT_TRUE(Write(store, text));
  TSettingsValue v = Defaults();
  EXPECT_FALSE(presets.Load("Bad", v));
  EXPECT_EQ(TSettingsValue(v), Defaults());
  EXPECT_NE(presets.ErrorText().indexOf("Bad"), -1);
  EXPECT_TRUE(presets.Load("Good", v));
}

}  // namespace
