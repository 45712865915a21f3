// Load and Save against a temporary store file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "settings/SettingsBase.h"
#include "settings/SettingsStore.h"

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString file = dir.filePath("Corvalen.conf");

  void WriteStore(const QByteArray& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray StoreText() {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Reads one value back with the type it must have.
  QString StoredText(const QString& key, const QString& name) {
    TSettingsStore store(file);
    EXPECT_TRUE(store.OpenKey(key));
    return store.ReadString(name);
  }
  qint32 StoredNumber(const QString& key, const QString& name) {
    TSettingsStore store(file);
    EXPECT_TRUE(store.OpenKey(key));
    return store.ReadInteger(name);
  }
};

// A new store gives the newer defaults of new stores.
void ExpectDefaults(const TSettings& s, bool newStore = false) {
  TOutput output = DefaultOutput();
  TSFont font = DefaultSFont();
  TCommon common = DefaultCommon();
  if (newStore) {
    common.Existing = exAsk;
    common.MarkIn = mlXMP;
    common.OpenFolder = false;
    output.KeepPreviews = false;
    output.SameQuality = true;
    font.AutoSide = psShort;
  }
  EXPECT_EQ(s.Stamp, DefaultStamp());
  EXPECT_EQ(s.SFont, font);
  EXPECT_EQ(s.Output, output);
  EXPECT_EQ(s.Format, DefaultFormat());
  EXPECT_EQ(s.Common, common);
  EXPECT_EQ(s.Log, DefaultLog());
  EXPECT_EQ(s.Logo, DefaultLogo());    // no file: no logo
  EXPECT_EQ(s.Frame, DefaultFrame());  // no frame, in old and new stores alike
  EXPECT_FALSE(s.Frame.Enabled);
}

struct TExpected {
  const char* Key;
  const char* Name;
  bool IsText;
};

// Every stored value with its type, in store order.
const TExpected AllValues[] = {
    {"Output", "Quality", false},
    {"Output", "RootDir", true},
    {"Output", "StampedDir", true},
    {"Output", "UnstampedDir", true},
    {"Output", "Optimize", false},
    {"Output", "Lossless", false},
    {"Output", "KeepPreviews", false},
    {"Output", "Workers", false},
    {"Output", "OutputFormat", true},
    {"Output", "Resize", true},
    {"Output", "StripGPS", false},
    {"Format", "Date", true},
    {"Format", "DateSeparator", true},
    {"Format", "Time", true},
    {"Format", "TimeSeparator", true},
    {"Format", "FileTime", false},
    {"Format", "ClockOffset", false},
    {"Format", "TimeZone", true},
    {"Common", "EXIFWarning", false},
    {"Common", "ScanSubfolders", false},
    {"Common", "OverwriteExisting", false},
    {"Common", "CopySkipped", false},
    {"Common", "TrimSpaces", false},
    {"Common", "MarkStamped", false},
    {"Common", "ForceStamp", false},
    {"Common", "KeepMETA", false},
    {"Common", "OpenFolder", false},
    {"Common", "Shutdown", false},
    {"Common", "SkipExisting", false},
    {"Common", "Existing", true},
    {"Common", "MarkIn", true},
    {"Stamp", "Text", true},
    {"Stamp", "Position", true},
    {"Stamp", "OffsetX", false},
    {"Stamp", "OffsetY", false},
    {"Stamp", "SourceFolder", true},
    {"Stamp", "DestinationFolder", true},
    {"Stamp", "OffsetUnit", true},
    {"Font", "Name", true},
    {"Font", "Style", true},
    {"Font", "Size", true},
    {"Font", "AutoSize", false},
    {"Font", "CharacterCase", false},
    {"Font", "Background", false},
    {"Font", "ColorText", false},
    {"Font", "ColorBackground", false},
    {"Font", "Outline", false},
    {"Font", "OutlineColor", false},
    {"Font", "OutlineWidth", false},
    {"Font", "Shadow", false},
    {"Font", "ShadowColor", false},
    {"Font", "TextOpacity", false},
    {"Font", "BackgroundOpacity", false},
    {"Font", "AutoSide", true},
    {"Log", "AutoScroll", false},
    {"Log", "FailsOnly", false},
    {"Log", "AutoSave", false},
    {"Logo", "File", true},
    {"Logo", "Size", false},
    {"Logo", "Side", true},
    {"Logo", "Position", true},
    {"Logo", "OffsetX", false},
    {"Logo", "OffsetY", false},
    {"Logo", "Opacity", false},
    {"Logo", "Layout", true},
    {"Frame", "Enabled", false},
    {"Frame", "Where", true},
    {"Frame", "Color", true},
    {"Frame", "Size", false},
};

}  // namespace

TEST_F(SettingsStoreTest, EmptyStoreGivesDefaultsAndSaveWritesEveryValueWithItsType) {
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  ExpectDefaults(s, true);
  ASSERT_TRUE(s.Save());

  for (const TExpected& v : AllValues) {
    SCOPED_TRACE(std::string(v.Key) + "/" + v.Name);
    TSettingsStore store(file);
    ASSERT_TRUE(store.OpenKey(v.Key));
    ASSERT_TRUE(store.ValueExists(v.Name));
    if (v.IsText) {
      EXPECT_NO_THROW(store.ReadString(v.Name));
      EXPECT_THROW(store.ReadInteger(v.Name), ESettingsStoreError);
    } else {
      EXPECT_NO_THROW(store.ReadInteger(v.Name));
      EXPECT_THROW(store.ReadString(v.Name), ESettingsStoreError);
    }
  }
  EXPECT_EQ(StoredNumber("Font", "ColorText"), 255);
  EXPECT_EQ(StoredText("Format", "Date"), "YYYY$MM$DD");

  // A person can read the file: one key per section, text quoted, numbers bare.
  const QByteArray text = StoreText();
  EXPECT_TRUE(text.contains("[Output]\n"));
  EXPECT_TRUE(text.contains("Quality = 95\n"));
  EXPECT_TRUE(text.contains("Name = \"Arial\"\n"));
  EXPECT_TRUE(text.contains("[Font]\n"));  // the font record's key is "Font"

  TSettings again;
  again.SetStoreFile(file);
  ASSERT_TRUE(again.Load());
  TSettings expected;
  expected.SetDefaults();
  expected.Format.Date = "YYYY$MM$DD";  // patterns come back in their "$" form
  expected.Format.Time = "HH$MM$SS";
  expected.Common.OpenFolder = false;  // a new store's
  EXPECT_EQ(again.Format, expected.Format);
  expected.Common.Existing = exAsk;  // a new store's newer choices, written by its first save
  expected.Common.MarkIn = mlXMP;
  EXPECT_EQ(again.Common, expected.Common);
}

TEST_F(SettingsStoreTest, FoldersAreNewValuesThatOlderStoresLackWithoutHarm) {
  // A store written before the folders were remembered.
  const QByteArray old = "[Stamp]\nText = \"%model%\"\nPosition = \"Top-Left\"\nOffsetX = 7\nOffsetY = 9\n";
  WriteStore(old);
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.Stamp, (TStamp{"%model%", "Top-Left", QPoint(7, 9), QString(), QString()}));

  // Saved back, the old values stay and the folders join them.
  s.Stamp.SourceFolder = "/photos/2016 trip/";
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(StoredText("Stamp", "Text"), "%model%");
  EXPECT_EQ(StoredNumber("Stamp", "OffsetY"), 9);
  EXPECT_EQ(StoredText("Stamp", "SourceFolder"), "/photos/2016 trip/");
  EXPECT_EQ(StoredText("Stamp", "DestinationFolder"), "");
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Stamp, s.Stamp);
}

// A value newer than the stores: a new store (no file, or one holding no
// value) starts with "same as the source"; a store from before it keeps the
// fixed quality it wrote with, whatever it holds; a stored choice stays.
TEST_F(SettingsStoreTest, SameQualityIsForNewStoresOnly) {
  const struct {
    const char* stored;  // nullptr: no file at all
    bool same;
  } cases[] = {
      {nullptr, true},
      {"", true},
      {"# written by hand\n\n", true},
      {"[Output]\nQuality = 80\n", false},
      {"[Log]\nAutoSave = 1\n", false},
      {"[Output]\nSameQuality = 1\nQuality = 80\n", true},
      {"[Output]\nSameQuality = 0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no file");
    QFile::remove(file);
    if (c.stored) WriteStore(c.stored);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Output.SameQuality, c.same);
    // Saved, the choice is stored and read back even though the store is no
    // longer new.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredNumber("Output", "SameQuality"), c.same ? 1 : 0);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Output, s.Output);
  }
}

// What becomes of existing outputs: an older store keeps what its two
// switches chose (the skip winning), a new one asks; the choice, once
// stored, wins over them and writes them for older versions. The mark stays
// in the description of older stores and goes into XMP in new ones.
TEST_F(SettingsStoreTest, OlderStoresKeepTheirExistingOutputsAndMarkNewStoresAskAndMarkInXMP) {
  const struct {
    const char* Store;  // null: no store file yet
    const char* Existing;
    const char* Mark;
  } cases[] = {
      {nullptr, "ask", "xmp"},
      {"", "ask", "xmp"},
      {"[Common]\nMarkStamped = 1\n", "number", "description"},
      {"[Common]\nOverwriteExisting = 1\n", "replace", "description"},
      {"[Common]\nOverwriteExisting = 1\nSkipExisting = 1\n", "skip", "description"},
      {"[Common]\nSkipExisting = 1\nExisting = \"Replace\"\nMarkIn = \"xmp\"\n", "replace", "xmp"},
      {"[Common]\nOverwriteExisting = 1\nExisting = \"sideways\"\nMarkIn = \"caption\"\n", "replace", "description"},
      {"[Common]\nExisting = \"ask\"\n", "ask", "description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Common.Existing.Text(), c.Existing);
    EXPECT_EQ(s.Common.MarkIn.Text(), c.Mark);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredText("Common", "Existing"), c.Existing);
    EXPECT_EQ(StoredNumber("Common", "OverwriteExisting"), QLatin1String(c.Existing) == "replace" ? 1 : 0);
    EXPECT_EQ(StoredNumber("Common", "SkipExisting"), QLatin1String(c.Existing) == "skip" ? 1 : 0);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Common, s.Common);
  }
}

TEST_F(SettingsStoreTest, OlderStoresKeepTheCamerasPreviewsNewStoresMakeThemAgain) {
  struct TCase {
    const char* Store;  // null: no store file yet
    bool Keep;
  };
  const TCase cases[] = {
      {nullptr, false},
      {"", false},
      {"[Output]\nQuality = 90\n", true},
      {"[Log]\nAutoSave = 1\n", true},
      {"[Output]\nKeepPreviews = 0\n", false},
      {"[Output]\nKeepPreviews = 1\n", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Output.KeepPreviews, c.Keep);
    // The first save writes the choice, which loads again the same.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredNumber("Output", "KeepPreviews"), c.Keep ? 1 : 0);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Output.KeepPreviews, c.Keep);
  }
}

// Older stores keep opening the destination after a run; new stores do not.
TEST_F(SettingsStoreTest, OlderStoresOpenTheDestinationNewStoresStayQuiet) {
  const struct {
    const char* Store;  // null: no store file yet
    bool Open;
  } cases[] = {
      {nullptr, false},
      {"[Log]\nAutoSave = 1\n", true},
      {"[Common]\nOpenFolder = 0\n", false},
      {"[Common]\nOpenFolder = 1\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Common.OpenFolder, c.Open);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredNumber("Common", "OpenFolder"), c.Open ? 1 : 0);
  }
}

// "Auto" takes the shorter side in new stores; older stores keep the width and
// offsets in pixels, and what is chosen loads again as it was saved.
TEST_F(SettingsStoreTest, AutoSideIsTheShorterSideForNewStoresOnlyAndOffsetsStayInPixels) {
  const struct {
    const char* Store;  // null: no store file yet
    const char* Side;
    const char* Unit;
  } cases[] = {
      {nullptr, "short", "px"},
      {"", "short", "px"},
      {"[Font]\nAutoSize = 30\n", "width", "px"},
      {"[Log]\nAutoSave = 1\n", "width", "px"},
      {"[Font]\nAutoSide = \"long\"\n[Stamp]\nOffsetUnit = \"percent\"\n", "long", "percent"},
      {"[Font]\nAutoSide = \"Height\"\n[Stamp]\nOffsetUnit = \"px\"\n", "height", "px"},
      {"[Font]\nAutoSide = \"diagonal\"\n[Stamp]\nOffsetUnit = \"inch\"\n", "width", "px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.SFont.AutoSide.Text(), c.Side);
    EXPECT_EQ(s.Stamp.OffsetUnit.Text(), c.Unit);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredText("Font", "AutoSide"), c.Side);
    EXPECT_EQ(StoredText("Stamp", "OffsetUnit"), c.Unit);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.SFont, s.SFont);
    EXPECT_EQ(back.Stamp, s.Stamp);
  }
}

// The output format: each photo's own in every store that does not say JPEG.
TEST_F(SettingsStoreTest, OutputFormatIsTheSourcesUnlessTheStoreSaysJPEG) {
  const struct {
    const char* Store;  // null: no store file yet
    const char* Format;
  } cases[] = {
      {nullptr, "same"},
      {"[Output]\nQuality = 90\n", "same"},
      {"[Output]\nOutputFormat = \"jpeg\"\n", "jpeg"},
      {"[Output]\nOutputFormat = \"JPEG\"\n", "jpeg"},
      {"[Output]\nOutputFormat = \"same\"\n", "same"},
      {"[Output]\nOutputFormat = \"webp\"\n", "same"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Output.OutputFormat.Text(), c.Format);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredText("Output", "OutputFormat"), c.Format);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Output.OutputFormat, s.Output.OutputFormat);
  }
}

// The date choices are new: every store without them stamps dates as before.
TEST_F(SettingsStoreTest, DateChoicesRoundTripAndOlderStoresStampDatesAsBefore) {
  const struct {
    const char* Store;  // null: no store file yet
    bool FileTime;
    int ClockOffset;
    const char* TimeZone;
  } cases[] = {
      {nullptr, false, 0, "none"},
      {"[Format]\nDate = \"YYYY$MM$DD\"\n", false, 0, "none"},
      {"[Format]\nFileTime = 1\nClockOffset = -3600\nTimeZone = \"photo\"\n", true, -3600, "photo"},
      {"[Format]\nClockOffset = 90061\nTimeZone = \"+09:30\"\n", false, 90061, "+09:30"},
      {"[Format]\nClockOffset = 2000000000\nTimeZone = \"Mars\"\n", false, kMaxClockOffset, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Store ? c.Store : "no store");
    QFile::remove(file);
    if (c.Store) WriteStore(c.Store);
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Format.FileTime, c.FileTime);
    EXPECT_EQ(s.Format.ClockOffset, c.ClockOffset);
    EXPECT_EQ(s.Format.TimeZone.Text(), c.TimeZone);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredText("Format", "TimeZone"), c.TimeZone);
    EXPECT_EQ(StoredNumber("Format", "ClockOffset"), c.ClockOffset);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Format.FileTime, s.Format.FileTime);
    EXPECT_EQ(back.Format.ClockOffset, s.Format.ClockOffset);
    EXPECT_EQ(back.Format.TimeZone, s.Format.TimeZone);
  }
}

TEST_F(SettingsStoreTest, LegibilityValuesAreNewAndOlderStoresDrawAsBefore) {
  // A font record written before outline, shadow and opacity existed.
  WriteStore("[Font]\nName = \"Verdana\"\nBackground = 1\nColorText = 65280\n[Stamp]\nPosition = \"Center\"\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.SFont.Name, "Verdana");
  EXPECT_TRUE(s.SFont.Background);
  EXPECT_FALSE(s.SFont.Outline);
  EXPECT_FALSE(s.SFont.Shadow);
  EXPECT_EQ(s.SFont.OutlineWidth, 0);
  EXPECT_EQ(s.SFont.TextOpacity, 100);
  EXPECT_EQ(s.SFont.BackgroundOpacity, 100);
  EXPECT_EQ(s.Stamp.Position, "Center");
  // A record nobody loaded is opaque too.
  EXPECT_EQ(TSettings().SFont.TextOpacity, 100);
  EXPECT_EQ(TSettings().SFont.BackgroundOpacity, 100);

  TSFont f = s.SFont;
  f.Outline = true;
  f.OutlineColor = 0x123456;
  f.OutlineWidth = 3;
  f.Shadow = true;
  f.ShadowColor = 0x010203;
  f.TextOpacity = 40;
  f.BackgroundOpacity = 0;
  s.SFont = f;
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(StoredNumber("Font", "OutlineWidth"), 3);
  EXPECT_EQ(StoredNumber("Font", "BackgroundOpacity"), 0);
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.SFont, f);
}

TEST_F(SettingsStoreTest, ValueOfTheWrongTypeStopsLoadThere) {
  // "Quality" stored as text: nothing after it is read, and every field Load
  // did not reach holds its default (not the stored "Mine/", not emptiness).
  WriteStore("[Output]\nQuality = \"95\"\nRootDir = \"Mine/\"\n[Log]\nAutoScroll = 0\n");
  TSettings s;
  s.SetStoreFile(file);
  EXPECT_FALSE(s.Load());
  TSettings defaults;
  defaults.SetDefaults();
  defaults.Output.SameQuality = false;  // read before Quality: missing from a store of before it
  EXPECT_EQ(s.Output, defaults.Output);
  EXPECT_EQ(s.Format, defaults.Format);
  EXPECT_EQ(s.Common, defaults.Common);
  EXPECT_EQ(s.Stamp, defaults.Stamp);
  EXPECT_EQ(s.SFont, defaults.SFont);
  EXPECT_EQ(s.Log, defaults.Log);

  // A number where text belongs fails the same way; what came before is kept.
  WriteStore("[Output]\nQuality = 70\nRootDir = 5\n");
  TSettings t;
  t.SetStoreFile(file);
  EXPECT_FALSE(t.Load());
  EXPECT_EQ(t.Output.Quality, 70);
  EXPECT_EQ(t.Output.RootDir, DefaultOutput().RootDir);
  EXPECT_EQ(t.Output.StampedDir, DefaultOutput().StampedDir);
}

// What a damaged or hand-edited store holds never decides where or how the
// photos go: the quality is clamped, folder names that leave the destination
// (or are no single folder) fall back to their defaults. The store itself is
// left as it is.
TEST_F(SettingsStoreTest, OutputValuesAreKeptSafe) {
  const QString d = QDir::separator();
  const TOutput defaults = DefaultOutput();
  const struct {
    QByteArray stored;
    bool loads;
    TOutput expected;
  } cases[] = {
      {"Quality = \"high\"\nStampedDir = \"Mine/\"\n", false, defaults},
      {"Quality = 256\n", true, {100, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir}},
      {"Quality = 300\n", true, {100, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir}},
      {"Quality = 0\n", true, {1, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir}},
      {"Quality = -7\n", true, {1, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir}},
      {"StampedDir = \"../escaped/\"\nUnstampedDir = \"..\"\n", true, defaults},
      {"StampedDir = \"a/b/\"\nUnstampedDir = \"/abs/\"\nRootDir = \"./\"\n", true, defaults},
      {"StampedDir = \"\"\nUnstampedDir = \"C:x\"\nRootDir = \" . \"\n", true, defaults},
      {"StampedDir = \"Done\"\nUnstampedDir = \"Left over/\"\nRootDir = \"\"\n",
       true,
       {95, "", "Done" + d, QString("Left over/").replace("/", d)}},
      // Workers: a store without the value chooses for the machine; beyond the
      // limits, the nearest limit.
      {"Workers = 6\n", true, {95, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir, false, false, 6}},
      {"Workers = 1000\n", true, {95, defaults.RootDir, defaults.StampedDir, defaults.UnstampedDir, false, false, 64}},
      {"Workers = -3\n", true, defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    const QByteArray text = "[Output]\n" + c.stored;
    WriteStore(text);
    TSettings s;
    s.SetStoreFile(file);
    EXPECT_EQ(s.Load(), c.loads);
    EXPECT_EQ(s.Output.Quality, c.expected.Quality);
    EXPECT_EQ(s.Output.RootDir, c.expected.RootDir);
    EXPECT_EQ(s.Output.StampedDir, c.expected.StampedDir);
    EXPECT_EQ(s.Output.UnstampedDir, c.expected.UnstampedDir);
    EXPECT_EQ(s.Output.Workers, c.expected.Workers);
    EXPECT_EQ(StoreText(), text);
  }
}

TEST_F(SettingsStoreTest, PatternsAreStoredWithDollarForTheSeparator) {
  struct {
    const char* Date;
    const char* Separator;
    const char* Stored;
  } cases[] = {
      {"DD.MM.YYYY", ".", "DD$MM$YYYY"},
      {"YYYY-MM-DD", "-", "YYYY$MM$DD"},
      {"YYYY$MM$DD", "/", "YYYY$MM$DD"},  // already in "$" form
      {"YY/MM/DD", "", "YY/MM/DD"},       // no separator: nothing replaced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Date);
    TSettings s;
    s.SetStoreFile(file);
    s.SetDefaults();
    s.Format.Date = c.Date;
    s.Format.DateSeparator = c.Separator;
    s.Format.Time = QString(c.Date).left(2) == "YY" ? "HH.MM" : "HH:MM:SS";
    s.Format.TimeSeparator = ".";
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(StoredText("Format", "Date"), c.Stored);
    EXPECT_EQ(StoredText("Format", "DateSeparator"), c.Separator);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Format.Date, c.Stored);
  }
}

TEST_F(SettingsStoreTest, TextsRoundTripExactly) {
  const QString texts[] = {
      "%date%\r\n%model% \"f/%fnumber%\"",
      QString::fromUtf8("C:\\Photos\\ caf\xc3\xa9 \xe2\x9c\x93\t= [x] # not a comment"),
      "",
  };
  for (const QString& text : texts) {
    TSettings s;
    s.SetStoreFile(file);
    s.SetDefaults();
    s.Stamp.Text = text;
    ASSERT_TRUE(s.Save());
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Stamp.Text, text);
    EXPECT_EQ(back.Stamp.Text.split("\r\n").size(), text.split("\r\n").size());
  }
  // The two lines sit in one stored value, CR LF between them.
  EXPECT_EQ(StoredText("Stamp", "Text"), "");
  TSettings two;
  two.SetStoreFile(file);
  two.SetDefaults();
  two.Stamp.Text = "line one\r\nline two";
  ASSERT_TRUE(two.Save());
  EXPECT_EQ(StoredText("Stamp", "Text"), "line one\r\nline two");
}

TEST_F(SettingsStoreTest, NumbersAndSwitchesReadAsStored) {
  WriteStore(
      "[Output]\nQuality = 0\n[Common]\nShutdown = 7\nKeepMETA = 0\n"
      "[Font]\nColorText = 16777215\nAutoSize = -5\n[Stamp]\nPosition = Centre\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.Output.Quality, 1);  // the quality is kept to 1..100, nothing else is validated
  EXPECT_TRUE(s.Common.Shutdown);  // any non-zero number is true
  EXPECT_FALSE(s.Common.KeepMETA);
  EXPECT_EQ(s.SFont.ColorText, 0xFFFFFFu);
  EXPECT_EQ(s.SFont.AutoSize, -5);
  EXPECT_EQ(s.Stamp.Position, "Centre");  // an unquoted word is text
  EXPECT_EQ(s.Output.RootDir, DefaultOutput().RootDir);
}

// After a Load that stopped part-way, Save must not replace the stored values
// Load never read with the empty fields they left behind.
TEST_F(SettingsStoreTest, SaveAfterFailedLoadKeepsValuesLoadNeverRead) {
  WriteStore(
      "[Output]\nQuality = \"high\"\nStampedDir = \"Mine/\"\n"
      "[Font]\nName = \"Verdana\"\n[Common]\nShutdown = 0\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_FALSE(s.Load());
  auto common = s.Common;
  common.Shutdown = true;  // the user changed this one since
  s.Common = common;
  ASSERT_TRUE(s.Save());
  ASSERT_TRUE(s.Save());  // a second save keeps them too

  TSettingsStore store(file);
  ASSERT_TRUE(store.OpenKey("Output"));
  EXPECT_EQ(store.ReadString("Quality"), "high");
  EXPECT_EQ(store.ReadString("StampedDir"), "Mine/");
  EXPECT_FALSE(store.ValueExists("RootDir"));
  ASSERT_TRUE(store.OpenKey("Font"));
  EXPECT_EQ(store.ReadString("Name"), "Verdana");
  ASSERT_TRUE(store.OpenKey("Common"));
  EXPECT_EQ(store.ReadInteger("Shutdown"), 1);
  EXPECT_FALSE(store.ValueExists("KeepMETA"));

  // Meanwhile the unread fields hold their defaults in memory (SameQuality,
  // read before Quality, the one of a store from before it).
  TOutput defaults = DefaultOutput();
  defaults.SameQuality = false;
  EXPECT_EQ(s.Output, defaults);
  EXPECT_EQ(s.SFont.Name, DefaultSFont().Name);

  // Once the user sets a value Load could not read, it is written and loads again.
  auto output = s.Output;
  output.Quality = 80;
  s.Output = output;
  ASSERT_TRUE(s.Save());
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Output.Quality, 80);
  EXPECT_EQ(back.Output.StampedDir, "Mine/");  // never changed, so never overwritten
  EXPECT_EQ(back.SFont.Name, "Verdana");
  EXPECT_TRUE(back.Common.Shutdown);
}

TEST_F(SettingsStoreTest, UnreadableOrUnwritableStoreFailsWithoutDamage) {
  // A file that is not in the settings format is never overwritten.
  const QByteArray garbage = "[Output]\nQuality = 95\nthis line is not a value\n";
  WriteStore(garbage);
  TSettings s;
  s.SetStoreFile(file);
  EXPECT_FALSE(s.Load());
  s.SetDefaults();
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(StoreText(), garbage);

  // A store that cannot be created.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TSettings t;
  t.SetStoreFile(dir.filePath("blocker/Corvalen.conf"));
  t.SetDefaults();
  EXPECT_FALSE(t.Save());

  // Read-only objects never write.
  const QByteArray valid = "[Output]\nQuality = 80\n";
  WriteStore(valid);
  TSettings r;
  r.SetStoreFile(file);
  r.SetReadOnly(true);
  ASSERT_TRUE(r.Load());
  EXPECT_EQ(r.Output.Quality, 80);
  EXPECT_FALSE(r.Save());
  EXPECT_EQ(StoreText(), valid);
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, QStringList({"Corvalen.conf", "blocker"}));
}

TEST_F(SettingsStoreTest, MalformedFilesFailTheLoadAndAreLeftAsTheyAre) {
  const QByteArray bad[] = {
      "[Output]\nRootDir = \"unterminated\n",
      "[Output]\nRootDir = \"bad \\q escape\"\n",
      "[Output]\nRootDir = \"short \\u12\"\n",
      "[Output]\nRootDir = \"text\" trailing\n",
      "[Output\nQuality = 1\n",
      "[Output]\n= 5\n",
      QByteArray("[Output]\n\x00\xff\xfe garbage", 20),
  };
  for (const QByteArray& text : bad) {
    SCOPED_TRACE(text.toStdString());
    WriteStore(text);
    TSettings s;
    s.SetStoreFile(file);
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.Output, DefaultOutput());
    s.SetDefaults();
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(StoreText(), text);
  }
  // Comments, blank lines, spacing and CR LF line ends are fine.
  WriteStore("# mine\r\n\r\n  [Output]  \r\n; note\r\n  Quality=  42 \r\nRootDir=\"a = b\"\r\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.Output.Quality, 42);
  EXPECT_EQ(s.Output.RootDir, "a = b" + QString(QDir::separator()));  // a folder name ends with the delimiter
}

TEST_F(SettingsStoreTest, SaveCreatesMissingFoldersAndReplacesTheFileWhole) {
  const QString nested = dir.filePath("a/b/Corvalen.conf");
  TSettings s;
  s.SetStoreFile(nested);
  s.SetDefaults();
  ASSERT_TRUE(s.Save());
  s.Output.Quality = 42;
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files | QDir::Hidden), QStringList({"Corvalen.conf"}));
  TSettings back;
  back.SetStoreFile(nested);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Output.Quality, 42);
}

TEST_F(SettingsStoreTest, UserStoreFollowsXdgConfigHomeAndDefaultStoreFileIsInjectable) {
#ifndef Q_OS_WIN
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  EXPECT_EQ(UserSettingsStore(), dir.filePath("Quenderby/Corvalen.conf"));
  qputenv("XDG_CONFIG_HOME", old);
#endif
  TSettings::SetDefaultStoreFile(file);
  TSettings s;
  TSettings::SetDefaultStoreFile(QString());
  EXPECT_EQ(s.StoreFile(), file);
  EXPECT_TRUE(TSettings().StoreFile().isEmpty());
}

TEST_F(SettingsStoreTest, StoreIsNeverWrittenThroughALink) {
  // The store's name is a link to another file: saving refuses, and neither
  // the link nor the file behind it changes.
  const QString other = dir.filePath("elsewhere.conf");
  {
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Output]\nQuality = 70\n");
  }
  ASSERT_TRUE(QFile::link(other, file));
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.Output.Quality, 70);  // read through it, as any file is read
  s.Output.Quality = 42;
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(QFileInfo(file).isSymLink());
  QFile f(other);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "[Output]\nQuality = 70\n");

  // A plain file in its place is written as before.
  QFile::remove(file);
  ASSERT_TRUE(QFile::copy(other, file));
  EXPECT_TRUE(s.Save());
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Output.Quality, 42);
}

// The frame's values are read as stored, its size held to its range; a
// colour that is no RRGGBB reads as white.
TEST_F(SettingsStoreTest, FrameValuesAreReadAndHeldToTheirRanges) {
  WriteStore("[Frame]\nEnabled = 1\nWhere = \"around\"\nColor = \"#1a2B3c\"\nSize = 90\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_TRUE(s.Frame.Enabled);
  EXPECT_TRUE(FrameAround(s.Frame));
  EXPECT_EQ(FrameColor(s.Frame), RGBToColor(0x1A, 0x2B, 0x3C));
  EXPECT_EQ(FrameColorText(FrameColor(s.Frame)), "1A2B3C");
  EXPECT_EQ(s.Frame.Size, 50);
  for (const char* colour : {"", "12345", "GGGGGG", "1234567"}) {
    TFrame frame = s.Frame;
    frame.Color = QString::fromLatin1(colour);
    EXPECT_EQ(FrameColor(frame), clWhite) << colour;
  }
  TFrame bottom = s.Frame;
  bottom.Where = QStringLiteral("bottom");
  EXPECT_FALSE(FrameAround(bottom));
}

// The logo's values are read as stored, held to their ranges, and those the
// store lacks take their defaults.
TEST_F(SettingsStoreTest, LogoValuesAreReadAndHeldToTheirRanges) {
  WriteStore(
      "[Logo]\nFile = \"/logos/mark.svg\"\nSize = 0\nOpacity = 300\nLayout = \"Alone\"\nPosition = \"Center\"\n");
  TSettings s;
  s.SetStoreFile(file);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.Logo.File, "/logos/mark.svg");
  EXPECT_EQ(s.Logo.Size, 1);
  EXPECT_EQ(s.Logo.Opacity, 100);
  EXPECT_EQ(s.Logo.Layout, "Alone");
  EXPECT_EQ(s.Logo.Position.Corner(), scCenter);
  EXPECT_EQ(s.Logo.Side, DefaultLogo().Side);
  EXPECT_EQ(s.Logo.Offset, DefaultLogo().Offset);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(StoredText("Logo", "File"), "/logos/mark.svg");
  EXPECT_EQ(StoredNumber("Logo", "Size"), 1);
}
