// The date tags: which of a photo's dates they take, the file's time when
// chosen, the clock correction and the zone shown.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/TagIDs.h"
#include "settings/SettingsBase.h"
#include "stamp/DateTimeFormat.h"
#include "stamp/StampTemplate.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingLogSink.h"

namespace {

using TExifSetup = std::function<void(TExifData&)>;

// The returned function runs later, when a case fills its fresh TExifData, so it captures by
// value. Only the pointer to the text is copied, not the characters: pass string literals, as the
// tables here do, not a temporary's buffer. ttDateTime goes to the general section and other ids
// to the details section.
TExifSetup Exif(TTiffTagID id, const char* text) {
  return [=](TExifData& e) { e.Sections(id == ttDateTime ? esGeneral : esDetails).SetStringValue(id, text); };
}

// Schema and property are found or added, so two of these setups can fill one packet, as in the
// case where both photoshop:DateCreated and xmp:CreateDate are present.
TExifSetup XMP(TXMPNamespace space, const char* name, const char* text) {
  return [=](TExifData& e) { e.XMPPacket().FindOrAddSchema(space)->FindOrAddProperty(name)->WriteValue(text); };
}

// The array behind an initializer_list is gone once the full expression ends, so the setups are
// copied into a vector that the returned function owns. They run in the order listed.
TExifSetup All(std::initializer_list<TExifSetup> setups) {
  const std::vector<TExifSetup> list(setups);
  return [=](TExifData& e) {
    for (const TExifSetup& s : list) s(e);
  };
}

const TExifSetup kTaken = Exif(ttDateTimeOriginal, "2016:03:02 22:30:00");
// Copies kTaken, so it must stay below it: constants at namespace scope in one source file are
// initialised from top to bottom. With the offset the moment is 21:30 UTC, which is why +09:00
// shows 06:30 on the 3rd and -10:00 shows 11:30 on the 2nd.
const TExifSetup kTakenInBerlin = All({kTaken, Exif(ttOffsetTimeOriginal, "+01:00")});

// The file's time in the tests: an instant, shown in whatever zone is asked for.
const QDateTime kFileTime(QDate(2020, 1, 31), QTime(23, 15, 0), Qt::UTC);

TEST(StampDates, FallbacksCorrectionsAndZones) {
  // An empty expected list means that the tags found no value and the line, then blank, was
  // dropped. A line with a date but no time stays, as in "2019/07/14 " with its trailing blank,
  // while "%date%[ %time%]" loses the bracketed part, blank included. The line comes last so that
  // most rows can leave it out and take the default. Corrections apply before the zone: 22:30 at
  // +01:00, put forward by 1 h, is 22:30 UTC and so 07:30 at +09:00.
  const struct {
    const char* what;
    TExifSetup setup;
    bool fileTime;
    const char* clock;  // the correction as typed
    const char* zone;   // the zone as stored
    QStringList expected;
    const char* line = "%date% %time%";
  } cases[] = {
      {"the moment it was taken", kTaken, false, "0", "none", {"2016/03/02 22:30:00"}},
      {"a zeroed original date counts as none: the digitised one",
       All({Exif(ttDateTimeOriginal, "0000:00:00 00:00:00"), Exif(ttDateTimeDigitized, "2016:03:02 22:31:00")}),
       false,
       "0",
       "none",
       {"2016/03/02 22:31:00"}},
      {"a blank one too", Exif(ttDateTimeOriginal, "                   "), false, "0", "none", {}},
      {"zeroed and nothing else: missing", Exif(ttDateTimeOriginal, "0000:00:00 00:00:00"), false, "0", "none", {}},
      {"only an XMP date",
       XMP(xsPhotoshop, "DateCreated", "2019-07-14T18:30:05"),
       false,
       "0",
       "none",
       {"2019/07/14 18:30:05"}},
      {"XMP's create date, a day only: no time",
       XMP(xsXMPBasic, "CreateDate", "2019-07-14"),
       false,
       "0",
       "none",
       {"2019/07/14"},
       "%date%[ %time%]"},
      {"nor any correction or zone for it",
       XMP(xsXMPBasic, "CreateDate", "2019-07-14"),
       false,
       "-1h",
       "+09:00",
       {"2019/07/14 "}},
      {"photoshop:DateCreated before xmp:CreateDate",
       All({XMP(xsXMPBasic, "CreateDate", "2001-01-01T00:00:00"),
            XMP(xsPhotoshop, "DateCreated", "2019-07-14T18:30:05")}),
       false,
       "0",
       "none",
       {"2019/07/14 18:30:05"}},
      {"EXIF before XMP",
       All({kTaken, XMP(xsPhotoshop, "DateCreated", "2019-07-14T18:30:05")}),
       false,
       "0",
       "none",
       {"2016/03/02 22:30:00"}},
      {"an XMP date that is none", XMP(xsPhotoshop, "DateCreated", "0000-00-00"), false, "0", "none", {}},
      {"no date, the file's time not chosen", Exif(ttModel, "EOS"), false, "0", "none", {}},
      {"no date, the file's time chosen", Exif(ttModel, "EOS"), true, "0", "+00:00", {"2020/01/31 23:15:00"}},
      {"the file's time in a zone east: the next day",
       Exif(ttModel, "EOS"),
       true,
       "0",
       "+02:00",
       {"2020/02/01 01:15:00"}},
      {"the file's time is the computer's: no clock correction",
       Exif(ttModel, "EOS"),
       true,
       "+1h",
       "+00:00",
       {"2020/01/31 23:15:00"}},
      {"the photo's own date wins over the file's", kTaken, true, "0", "none", {"2016/03/02 22:30:00"}},
      {"+1 h", kTaken, false, "+1h", "none", {"2016/03/02 23:30:00"}},
      {"+2 h into the next day", kTaken, false, "+2h", "none", {"2016/03/03 00:30:00"}},
      {"-1 d 2 h 30 m 15 s", kTaken, false, "-1d 2h 30m 15s", "none", {"2016/03/01 19:59:45"}},
      {"a fixed zone east across the date line", kTakenInBerlin, false, "0", "+09:00", {"2016/03/03 06:30:00"}},
      {"a fixed zone west", kTakenInBerlin, false, "0", "-10:00", {"2016/03/02 11:30:00"}},
      {"correction and zone together", kTakenInBerlin, false, "+1h", "+09:00", {"2016/03/03 07:30:00"}},
      {"a fixed zone and a photo of unknown zone: as recorded", kTaken, false, "0", "+09:00", {"2016/03/02 22:30:00"}},
      {"no zone chosen: as recorded", kTakenInBerlin, false, "0", "none", {"2016/03/02 22:30:00"}},
      {"the photo's zone for an XMP date in UTC",
       All({Exif(ttOffsetTimeOriginal, "+02:00"), XMP(xsPhotoshop, "DateCreated", "2019-07-14T23:30:00Z")}),
       false,
       "0",
       "photo",
       {"2019/07/15 01:30:00"}},
      {"an XMP date's own zone",
       XMP(xsPhotoshop, "DateCreated", "2019-07-14T23:30:00-04:00"),
       false,
       "0",
       "UTC",
       {"2019/07/15 03:30:00"}},
      {"the digitised date from XMP, corrected",
       XMP(xsXMPBasic, "CreateDate", "2019-07-14T23:30:00"),
       false,
       "+30m",
       "none",
       {"2019/07/15"},
       "%date-d%"},
      {"the changed date from the file", Exif(ttModel, "EOS"), true, "0", "UTC", {"23:15:00"}, "%time-u%"},
  };
  // The folder is removed with its contents when the test ends, also when an ASSERT leaves early.
  QTemporaryDir dir;
  const QString photo = dir.filePath("IMG_0001.JPG");
  {
    // Opening for writing creates the empty photo, and setFileTime needs an open file. The inner
    // scope closes it before a case asks for its time.
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(kFileTime, QFileDevice::FileModificationTime));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TExifData exif;
    // The setup runs on data new to this case, so no date is left over from the row before.
    c.setup(exif);
    TStampValueOptions options;
    options.DatePattern = "YYYY/MM/DD";
    options.TimePattern = "HH:MM:SS";
    // Date separator, time separator and decimal separator, in that order. The slash in the date
    // pattern stands for the first of them, so '/' here gives 2016/03/02, where '.' would give
    // 2016.03.02.
    options.Format = TFormatSettings{'/', ':', '.'};
    // The path is given in all cases, so the switch for the file's time alone decides whether a
    // photo without a date gets one.
    options.PhotoPath = photo;
    options.FileTime = c.fileTime;
    // An unreadable correction comes back as an empty optional. The assertion keeps a typing error
    // in the table from passing as "no correction", and it ends the whole test, not just this row.
    const std::optional<int> clock = ParseClockOffset(c.clock);
    ASSERT_TRUE(clock.has_value());
    options.ClockOffset = *clock;
    options.TimeZone = TStampTimeZone(c.zone);
    QStringList lines{c.line};
    TRecordingLogSink log;
    // Expands in place. The 0 leaves the letter case as it is, and true drops the lines that end
    // up blank.
    ExpandStampLines(lines, options, exif, 0, true, log);
    EXPECT_EQ(lines, c.expected);
    // A missing date is an ordinary result: the line may vanish, but nothing is logged for it.
    EXPECT_TRUE(log.lines.empty());
  }
}

// Without a zone chosen the file's time is the computer's local time, as a file manager shows it.
TEST(StampDates, FileTimeAsTheComputerShowsIt) {
  QTemporaryDir dir;
  const QString photo = dir.filePath("a.jpg");
  QFile f(photo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.setFileTime(kFileTime, QFileDevice::FileModificationTime));
  f.close();
  TExifData exif;
  TStampValueOptions options;
  // Date and time sit together in the time pattern, so "%time%" alone shows the day too. MM is the
  // month after YYYY and the minutes after HH. No zone is set in the options, which is the
  // condition under test.
  options.TimePattern = "YYYY-MM-DD HH:MM:SS";
  options.PhotoPath = photo;
  options.FileTime = true;
  QStringList lines{"%time%"};
  TRecordingLogSink log;
  ExpandStampLines(lines, options, exif, 0, true, log);
  // The expected text goes through the computer's own zone, so the test holds wherever it runs.
  // Qt's format tells month from minutes by letter case, MM against mm, unlike the pattern above.
  EXPECT_EQ(lines, QStringList{kFileTime.toLocalTime().toString("yyyy-MM-dd HH:mm:ss")});
}

TEST(StampDates, ClockCorrectionsAndZonesAsTyped) {
  // A leading sign covers all the parts: "-1d 2h 30m" is -(86400 + 7200 + 1800) = -95400. Without
  // a sign the value is positive, and two numbers with a colon are hours and minutes, so "-0:30"
  // is -1800. Empty text is refused and differs from "0"; so are 60 minutes after a colon and
  // 10000 days.
  const struct {
    const char* text;
    std::optional<int> seconds;
  } clocks[] = {
      {"0", 0},
      {"+1h", 3600},
      {"-1d 2h 30m", -95400},
      {"+90s", 90},
      {"-0:30", -1800},
      {"+1:02:03", 3723},
      {"2H", 7200},
      {"+1d2h", 93600},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1x", std::nullopt},
      {"+0:60", std::nullopt},
      {"+10000d", std::nullopt},
      {"+9999d", 9999 * 86400},
  };
  for (const auto& c : clocks) EXPECT_EQ(ParseClockOffset(c.text), c.seconds) << c.text;
  // Writing a correction out and reading it back must give the same seconds. An empty optional
  // compares unequal to a number, so unreadable text fails here as well.
  for (const int s : {0, 3600, -95400, 90, 9999 * 86400}) EXPECT_EQ(ParseClockOffset(ClockOffsetText(s)), s);
  EXPECT_EQ(ClockOffsetText(-95400), "-1d 2h 30m");

  // Text that is no offset, such as a zone's name or 19 hours, falls back to tzNone instead of
  // failing. Kind and offset are checked separately because "UTC" and "none" both have offset 0.
  // The stored form is the normalised one: "-0530" is -(5 * 3600 + 30 * 60) = -19800 and is kept
  // as "-05:30".
  const struct {
    const char* text;
    TStampTimeZone::TKind kind;
    int offset;
    const char* stored;
  } zones[] = {
      {"photo", TStampTimeZone::tzPhoto, 0, "photo"},
      {"none", TStampTimeZone::tzNone, 0, "none"},
      {"", TStampTimeZone::tzNone, 0, "none"},
      {"+02:00", TStampTimeZone::tzFixed, 7200, "+02:00"},
      {"-0530", TStampTimeZone::tzFixed, -19800, "-05:30"},
      {"+9", TStampTimeZone::tzFixed, 32400, "+09:00"},
      {"UTC", TStampTimeZone::tzFixed, 0, "+00:00"},
      {"Europe/Berlin", TStampTimeZone::tzNone, 0, "none"},
      {"+19:00", TStampTimeZone::tzNone, 0, "none"},
  };
  for (const auto& z : zones) {
    const TStampTimeZone zone(z.text);
    EXPECT_EQ(zone.Kind(), z.kind) << z.text;
    EXPECT_EQ(zone.OffsetSeconds(), z.offset) << z.text;
    EXPECT_EQ(zone.Text(), z.stored) << z.text;
  }
}

}  // namespace
