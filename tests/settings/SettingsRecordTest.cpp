/*
 * Checks the settings as plain values in memory, without loading or saving a store. A new
 * TSettings starts empty, SetDefaults fills it, and from then on its records and the whole
 * TSettingsValue can be copied and compared by value. The last test covers the fields built from
 * stored text, which work out a meaning once and keep the text itself, so an unknown word is not
 * lost when it is written back.
 */
#include <gtest/gtest.h>

#include "settings/SettingsBase.h"

TEST(SettingsRecord, FreshObjectIsEmptyZeroAndFalse) {
  TSettings s;
  EXPECT_EQ(s.Stamp, TStamp{});
  EXPECT_TRUE(s.Stamp.Text.isEmpty());
  EXPECT_EQ(s.SFont.AutoSize, 0);
  EXPECT_EQ(s.SFont.ColorText, 0u);
  EXPECT_EQ(s.Output.Quality, 0);
  EXPECT_TRUE(s.Format.Date.isEmpty());
  EXPECT_FALSE(s.Common.EXIFWarning);
  EXPECT_FALSE(s.Common.KeepMETA);
  // The kind a choice has before anything sets it; SetDefaults gives the same one.
  EXPECT_EQ(s.Common.Existing.Kind(), exNumber);
  EXPECT_FALSE(s.Log.FailsOnly);
}

TEST(SettingsRecord, DefaultsMatchTheTables) {
  TSettings s;
  s.SetDefaults();
  EXPECT_EQ(s.Stamp.Text, "%date% %time%");
  EXPECT_EQ(s.Stamp.Position, "Bottom-Right");
  EXPECT_EQ(s.Stamp.Offset.x(), 20);
  EXPECT_EQ(s.SFont.Name, "Arial");
  EXPECT_EQ(s.SFont.Size, "Auto");
  EXPECT_EQ(s.SFont.AutoSize, 20);
  EXPECT_EQ(s.SFont.ColorText, 255u);
  EXPECT_EQ(s.SFont.ColorBackground, 0u);
  EXPECT_EQ(s.Output.Quality, 95);
  EXPECT_EQ(s.Output.StampedDir, "Stamped/");
  EXPECT_FALSE(s.Output.Optimize) << "outputs stay as they were";
  EXPECT_FALSE(s.Output.Lossless) << "outputs stay as they were";
  EXPECT_EQ(s.Output.Workers, 0);  // chosen for the machine; the outputs are the same whatever the number
  EXPECT_EQ(s.Format.Date, "YYYY/MM/DD");
  EXPECT_EQ(s.Format.Time, "HH:MM:SS");
  const TCommon c = s.Common;
  // Joined into one condition, so a failure does not tell which switch is wrong.
  EXPECT_TRUE(c.EXIFWarning && c.CopySkipped && c.TrimSpaces && c.MarkStamped && c.KeepMETA && c.OpenFolder);
  EXPECT_FALSE(c.ScanSubfolders || c.ForceStamp || c.Shutdown);
  EXPECT_EQ(c.Existing.Kind(), exNumber);     // a store without the key keeps choosing a new name
  EXPECT_EQ(c.MarkIn.Kind(), mlDescription);  // and keeps its mark where it was
  EXPECT_TRUE(s.Log.AutoScroll && s.Log.FailsOnly);
  EXPECT_FALSE(s.Log.AutoSave);
}

TEST(SettingsRecord, RecordsAreWholeValues) {
  TSettings s;
  s.SetDefaults();
  TStamp copy = s.Stamp;
  copy.Text = "changed";
  EXPECT_EQ(s.Stamp.Text, "%date% %time%");
  s.Stamp = copy;
  EXPECT_EQ(s.Stamp.Text, "changed");
}

// The whole value copies: a copy taken for a run is apart from the original.
TEST(SettingsRecord, TheValueCopiesWhole) {
  TSettings s;
  s.SetDefaults();
  // Copies only the TSettingsValue part of s. The cast below picks the same part for the
  // comparison.
  TSettingsValue copy = s;
  EXPECT_EQ(copy, static_cast<const TSettingsValue&>(s));
  s.Log.FailsOnly = false;
  s.Stamp.Offset = QPoint(1, 2);
  // The changes were made to s after the copy, so the copy must still hold the defaults, true and
  // (20, 20).
  EXPECT_TRUE(copy.Log.FailsOnly);
  EXPECT_EQ(copy.Stamp.Offset, QPoint(20, 20));
}

// The typed fields are read once from their stored text and give it back as read.
TEST(SettingsRecord, PositionAndSizeReadTheirStoredText) {
  const struct {
    const char* text;
    // Names match exactly, case included: "top-left" and "Centre" give scKeep, as empty text does,
    // but Name() still returns them unchanged.
    TStampCorner corner;
  } positions[] = {{"Top-Left", scTopLeft}, {"Center", scCenter}, {"Bottom-Center", scBottomCenter}, {"", scKeep},
                   {"Centre", scKeep},      {"top-left", scKeep}};
  for (const auto& c : positions) {
    SCOPED_TRACE(c.text);
    const TStampPosition position(c.text);
    EXPECT_EQ(position.Corner(), c.corner);
    EXPECT_EQ(position.Name(), c.text);
  }
  EXPECT_EQ(TStampPosition(scCenterRight).Name(), "Center-Right");
  EXPECT_EQ(TStampPosition(scKeep).Name(), "");

  const struct {
    const char* text;
    bool automatic;
    // No value means that the text gives no size in points. " 14 " gives 14 although Text() keeps
    // its spaces, "0" is no size, and "auto" in lower case is neither automatic nor a number.
    std::optional<int> points;
  } sizes[] = {{"Auto", true, std::nullopt},  {"12", false, 12},          {" 14 ", false, 14},
               {"auto", false, std::nullopt}, {"0", false, std::nullopt}, {"not a number", false, std::nullopt}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.text);
    const TFontSize size(c.text);
    EXPECT_EQ(size.IsAutomatic(), c.automatic);
    EXPECT_EQ(size.Points(), c.points);
    EXPECT_EQ(size.Text(), c.text);
  }
  EXPECT_EQ(TFontSize::Automatic(), "Auto");
  EXPECT_EQ(TFontSize::InPoints(30), "30");
}
