// Stamp template expansion: tag values, the missing-data rule, blank lines,
// the per-line guard and the letter cases.
#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <stdexcept>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/container/TagIDs.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingLogSink.h"

namespace {

using TExifSetup = std::function<void(TExifData&)>;

void Date(TExifData& e) { e.Sections(esDetails).SetStringValue(ttDateTimeOriginal, "2016:03:02 10:05:00"); }
void Model(TExifData& e, const QString& m) { e.Sections(esGeneral).SetStringValue(ttModel, m); }
void Description(TExifData& e, const QString& d) { e.Sections(esGeneral).SetStringValue(ttImageDescription, d); }
void Fraction(TExifData& e, TExifSectionKind k, TTiffTagID id, uint32_t n, uint32_t d, int index = 0) {
  e.Sections(k).SetFractionValue(id, index, TTiffLongWordFraction{n, d});
}

struct TemplateCase {
  const char* what;
  TExifSetup setup;
  QStringList lines;
  QStringList expected;
  int characterCase = 0;
  bool trimSpaces = true;
  bool markStamped = true;
  QString format = "YYYY/MM/DD HH:MM:SS";
};

QStringList Expand(const TemplateCase& c, TRecordingLogSink& log) {
  TExifData exif;
  if (c.setup) c.setup(exif);
  TSettings settings;
  settings.SetDefaults();
  settings.Common.TrimSpaces = c.trimSpaces;
  settings.Common.MarkStamped = c.markStamped;
  QStringList lines = c.lines;
  ExpandStampLines(lines, c.format, exif, c.characterCase, true, settings, log, TFormatSettings{'.', ':', '.'});
  return lines;
}

TEST(ExpandStampLines, Cases) {
  const QString mar = QLocale::system().monthName(3, QLocale::ShortFormat);
  const TemplateCase cases[] = {
      {"worked date example", Date, {"%date% %time%"}, {"2016.03.02 10:05:00"}},
      {"no original date: blank line dropped, nothing left",
       [](TExifData& e) { Model(e, "EOS"); }, {"%date% %time%"}, {}},
      {"text beside a missing tag stays", nullptr, {"Camera: %model%"}, {"Camera: "}},
      {"only the present line remains", [](TExifData& e) { Fraction(e, esDetails, ttFNumber, 28, 10); },
       {"%model%", "%fstop%"}, {"2.8"}},
      {"exposure 1/250", [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 1, 250); }, {"%exposure%"}, {"1/250"}},
      {"exposure 10/300", [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 10, 300); }, {"%exposure%"}, {"1/30"}},
      {"exposure of four seconds", [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 4, 1); },
       {"%exposure%"}, {"1/"}},
      {"exposure 0/1 is missing, the line goes on",
       [](TExifData& e) {
         Fraction(e, esDetails, ttExposureTime, 0, 1);
         e.Sections(esDetails).SetWordValue(ttISOSpeedRatings, 0, 100);
       },
       {"Exp %exposure% ISO %iso%", "%exposure%"}, {"Exp  ISO 100"}},
      {"description as the photo has it", [](TExifData& e) { Description(e, "Holiday"); },
       {"%description%"}, {"Holiday"}},
      {"description with the switch off", [](TExifData& e) { Description(e, "Holiday"); },
       {"%description%"}, {"Holiday"}, 0, true, false},
      {"an earlier run's mark is not drawn", [](TExifData& e) { Description(e, "Holiday (stamped)"); },
       {"[%description%]"}, {"[Holiday]"}},
      {"nor several, with or without blank", [](TExifData& e) { Description(e, "Holiday(stamped) (stamped) "); },
       {"[%description%]"}, {"[Holiday]"}},
      {"a mark alone leaves nothing to draw", [](TExifData& e) { Description(e, "(stamped)"); },
       {"%description%"}, {}},
      {"no description draws nothing", [](TExifData& e) { Model(e, "EOS"); }, {"%description%"}, {}},
      {"untrimmed description keeps its blanks", [](TExifData& e) { Description(e, " Holiday "); },
       {"[%description%]"}, {"[ Holiday ]"}, 0, false},
      {"trimmed", [](TExifData& e) { Model(e, "  EOS  "); }, {"[%model%]"}, {"[EOS]"}},
      {"untrimmed", [](TExifData& e) { Model(e, "  EOS  "); }, {"[%model%]"}, {"[  EOS  ]"}, 0, false},
      {"tags ignore letter case", Date, {"%Date%|%DATE%|%dates%"}, {"2016.03.02|2016.03.02|%dates%"}},
      {"capitalised across lines", Date, {"hello world-wide 3rd", "again it's o'neil\tx"},
       {"Hello World-Wide 3Rd", "Again It's O'neil\tx"}, 1},
      {"lower case", Date, {"MiXeD %date%"}, {"mixed 2016.03.02"}, 2},
      {"upper case", Date, {"MiXeD"}, {"MIXED"}, 3},
      {"unknown case code leaves the text", Date, {"MiXeD"}, {"MiXeD"}, 7},
      {"a date format with a blank is split there", Date, {"%date%|%time%"}, {"02|" + mar + " 2016 10:05"}, 0, true,
       true, "DD MMM YYYY HH:MM"},
      {"a format without blank is all time", Date, {"[%date%] %time%"}, {"[] 10:05"}, 0, true, true, "HH:MM"},
      {"a value holding a later tag has it replaced, an earlier one not",
       [](TExifData& e) {
         Date(e);
         e.Sections(esGeneral).SetStringValue(ttImageDescription, "%model% %date%");
         Model(e, "EOS");
       },
       {"%description%"}, {"EOS %date%"}},
      {"blanks and control characters only: dropped", [](TExifData& e) { Model(e, "EOS"); },
       {"EOS", " \t%fstop% %iso% "}, {"EOS"}},
      {"no EXIF: every tag empty", nullptr, {"%date%%time%%maker%%model%%fstop%%width%%latitude%"}, {}},
  };
  for (const TemplateCase& c : cases) {
    TRecordingLogSink log;
    EXPECT_EQ(Expand(c, log), c.expected) << c.what;
    EXPECT_TRUE(log.lines.empty()) << c.what;
  }
}

TEST(ExpandStampLines, EveryTagOfAFullPhoto) {
  TExifData e;
  TExtendableExifSection& g = e.Sections(esGeneral);
  TExtendableExifSection& d = e.Sections(esDetails);
  TExtendableExifSection& gps = e.Sections(esGPS);
  d.SetStringValue(ttDateTimeOriginal, "2016:03:02 10:05:00");
  d.SetStringValue(36868, "2016:03:03 11:06:01");  // digitized
  g.SetStringValue(ttDateTime, "2017:04:05 12:07:02");
  g.SetWindowsStringValue(40093, "Ann");
  g.SetWindowsStringValue(40095, "Birds");
  g.SetWindowsStringValue(40091, "Heron");
  g.SetWindowsStringValue(40092, "Early");
  g.SetStringValue(ttImageDescription, "Lake");
  g.SetWindowsStringValue(40094, "heron;lake");
  d.SetStringValue(42032, "Bo");
  g.SetStringValue(33432, "(c) Ann");
  d.SetStringValue(42016, "0123abcd");
  g.SetStringValue(ttMake, "Canon");
  Model(e, "EOS 40D");
  g.SetStringValue(305, "Fw 1.0");
  Fraction(e, esDetails, ttFNumber, 56, 10);
  Fraction(e, esDetails, ttFocalLength, 135, 1);
  Fraction(e, esDetails, ttExposureTime, 1, 160);
  d.SetWordValue(ttISOSpeedRatings, 0, 100);
  d.SetWordValue(ttISOSpeedRatings, 1, 200);
  Fraction(e, esDetails, ttDigitalZoomRatio, 3, 2);
  d.SetLongWordValue(ttExifImageWidth, 0, 3888);
  d.SetLongWordValue(40963, 0, 2592);
  Fraction(e, esGPS, ttGPSAltitude, 1234, 10);
  gps.SetStringValue(ttGPSLatitudeRef, "N");
  Fraction(e, esGPS, ttGPSLatitude, 51, 1, 0);
  Fraction(e, esGPS, ttGPSLatitude, 30, 1, 1);
  Fraction(e, esGPS, ttGPSLatitude, 1234, 100, 2);
  gps.SetStringValue(ttGPSLongitudeRef, "W");
  Fraction(e, esGPS, ttGPSLongitude, 0, 1, 0);
  Fraction(e, esGPS, ttGPSLongitude, 61, 2, 1);
  Fraction(e, esGPS, ttGPSSpeed, 57, 1);

  const QStringList expected = {
      "2016.03.02", "10:05:00", "2016.03.03", "11:06:01", "2017.04.05", "12:07:02", "Ann", "Birds", "Heron",
      "Early", "Lake", "heron;lake", "Bo", "(c) Ann", "0123abcd", "Canon", "EOS 40D", "Fw 1.0", "5.6",
      "135", "1/160", "100,200", "1.5", "3888", "2592", "1234/10", "51,30,1234/100N", "0,30.5W", "57"};
  const QStringList& tags = StampTagNames();
  ASSERT_EQ(tags.size(), expected.size());
  TSettings settings;
  settings.SetDefaults();
  TRecordingLogSink log;
  QStringList lines = tags;
  ExpandStampLines(lines, "YYYY/MM/DD HH:MM:SS", e, 0, true, settings, log, TFormatSettings{'.', ':', '.'});
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(log.lines.empty());
}

TEST(ExpandStampLines, FailingLineIsKeptAsFarAsReplacedAndLogged) {
  const int exposure = int(StampTagNames().indexOf("%exposure%"));
  int failuresLeft = 1;
  auto read = [&](int index) -> QString {
    if (index == exposure && failuresLeft-- > 0) throw std::runtime_error("broken value");
    return index == exposure ? QString("1/60") : StampTagNames()[index].toUpper().remove('%');
  };
  // Lines are expanded from the last to the first, so the failure hits line 1.
  QStringList lines = {"a %model% %exposure%", "b %model% %exposure% %iso%"};
  TRecordingLogSink log;
  ExpandStampLinesWith(lines, read, 0, true, log);
  EXPECT_EQ(lines, QStringList({"a MODEL 1/60", "b MODEL %exposure% %iso%"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, " parsing line 1 failed");
  EXPECT_TRUE(log.lines[0].force && log.lines[0].stamp);

  // A failing blank line is not dropped either.
  failuresLeft = 1;
  lines = {"%exposure%"};
  log.lines.clear();
  ExpandStampLinesWith(lines, read, 0, true, log);
  EXPECT_EQ(lines, QStringList({"%exposure%"}));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ExpandStampLines, BlankLinesKeptWhenNotDropping) {
  TExifData exif;
  TSettings settings;
  settings.SetDefaults();
  TRecordingLogSink log;
  QStringList lines = {"%model%", "x", ""};
  ExpandStampLines(lines, "YYYY HH", exif, 0, false, settings, log);
  EXPECT_EQ(lines, QStringList({"", "x", ""}));
  lines.clear();
  ExpandStampLines(lines, "YYYY HH", exif, 1, true, settings, log);
  EXPECT_TRUE(lines.isEmpty());
}

TEST(ApplyCharacterCase, WordStarts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"hello world-wide 3rd", "Hello World-Wide 3Rd"},
      {"a!b&c+d,e.f/g:h;i=j?k", "A!B&C+D,E.F/G:H;I=J?K"},
      {"line\nnext\r\nthird\rsame", "Line\nNext\r\nThird\rsame"},
      {"TAB\tSTAYS 'QUOTED' o'NEIL", "Tab\tstays 'quoted' O'neil"},
      {"ÉCOLE ÜBER", "École Über"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyCharacterCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
