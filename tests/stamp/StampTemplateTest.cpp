// Stamp template expansion: tag values, the missing-data rule, blank lines,
// the per-line guard and the letter cases.
#include <gtest/gtest.h>

#include <QLocale>

#include <array>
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

// Has the signature of a TExifSetup, so a table row can name it directly. Many rows use it just to
// have some EXIF data present. EXIF writes the day with colons; the dots in the expected texts
// come from the pattern and the separators.
void Date(TExifData& e) { e.Sections(esDetails).SetStringValue(ttDateTimeOriginal, "2016:03:02 10:05:00"); }
void Model(TExifData& e, const QString& m) { e.Sections(esGeneral).SetStringValue(ttModel, m); }
void Description(TExifData& e, const QString& d) { e.Sections(esGeneral).SetStringValue(ttImageDescription, d); }
// The index picks one element of a tag with several values: 0, 1 and 2 are the degrees, minutes
// and seconds of a coordinate. Numerator and denominator are handed on unreduced, so cases can
// test 10/300 or 0/0.
void Fraction(TExifData& e, TExifSectionKind k, TTiffTagID id, uint32_t n, uint32_t d, int index = 0) {
  e.Sections(k).SetFractionValue(id, index, TTiffLongWordFraction{n, d});
}

// The rows fill this by position and stop where the defaults suit them. A new field therefore
// belongs at the end, with a default; put elsewhere it would shift the values of the rows.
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

// Runs one case through the overload that takes the settings and a single date and time format.
// The log is the caller's, so that it can be checked after the lines are returned.
QStringList Expand(const TemplateCase& c, TRecordingLogSink& log) {
  TExifData exif;
  // A row without a setup stands for a photo with no EXIF data. Calling an empty std::function
  // would throw.
  if (c.setup) c.setup(exif);
  TSettings settings;
  // Defaults come first, since they would otherwise overwrite the two switches the case sets.
  settings.SetDefaults();
  settings.Common.TrimSpaces = c.trimSpaces;
  settings.Common.MarkStamped = c.markStamped;
  // Expansion changes the list in place and may remove lines, so it works on a copy of the
  // constant case.
  QStringList lines = c.lines;
  // This overload splits the format at its first blank: "DD MMM YYYY HH:MM" gives the date "DD"
  // and the time "MMM YYYY HH:MM". Without a blank, all of it is the time and the date is empty.
  ExpandStampLines(lines, c.format, exif, c.characterCase, true, settings, log, TFormatSettings{'.', ':', '.'});
  return lines;
}

TEST(ExpandStampLines, Cases) {
  // The month's short name is taken from the system's locale, as the expansion is expected to do,
  // so the row with MMM does not depend on an English system.
  const QString mar = QLocale::system().monthName(3, QLocale::ShortFormat);
  // Doubled brackets stand for one bracket to be drawn, which makes kept or trimmed blanks
  // visible: "[[%model%]]" gives "[EOS]" or "[  EOS  ]". Case codes 1, 2 and 3 capitalise, lower
  // and raise the whole line, values included; 0 and the unknown 7 leave it alone. A line is
  // dropped if just blanks and control characters remain, but fixed text keeps it, as in "Camera:
  // ".
  const TemplateCase cases[] = {
      {"worked date example", Date, {"%date% %time%"}, {"2016.03.02 10:05:00"}},
      {"no original date: blank line dropped, nothing left",
       [](TExifData& e) { Model(e, "EOS"); },
       {"%date% %time%"},
       {}},
      {"text beside a missing tag stays", nullptr, {"Camera: %model%"}, {"Camera: "}},
      {"only the present line remains",
       [](TExifData& e) { Fraction(e, esDetails, ttFNumber, 28, 10); },
       {"%model%", "%fstop%"},
       {"2.8"}},
      {"exposure 1/250",
       [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 1, 250); },
       {"%exposure%"},
       {"1/250"}},
      {"exposure 10/300",
       [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 10, 300); },
       {"%exposure%"},
       {"1/30"}},
      {"exposure of four seconds",
       [](TExifData& e) { Fraction(e, esDetails, ttExposureTime, 4, 1); },
       {"%exposure%"},
       {"1/"}},
      {"exposure 0/1 is missing, the line goes on",
       [](TExifData& e) {
         // A numerator of 0 counts as no exposure. The tag becomes empty, the rest of its line is
         // still expanded, and both blanks around it stay: "Exp  ISO 100". The second line holds
         // nothing else and is dropped.
         Fraction(e, esDetails, ttExposureTime, 0, 1);
         e.Sections(esDetails).SetWordValue(ttISOSpeedRatings, 0, 100);
       },
       {"Exp %exposure% ISO %iso%", "%exposure%"},
       {"Exp  ISO 100"}},
      {"description as the photo has it",
       [](TExifData& e) { Description(e, "Holiday"); },
       {"%description%"},
       {"Holiday"}},
      {"description with the switch off",
       [](TExifData& e) { Description(e, "Holiday"); },
       {"%description%"},
       {"Holiday"},
       0,
       true,
       false},
      {"an earlier run's mark is not drawn",
       [](TExifData& e) { Description(e, "Holiday (stamped)"); },
       {"[[%description%]]"},
       {"[Holiday]"}},
      {"nor several, with or without blank",
       [](TExifData& e) { Description(e, "Holiday(stamped) (stamped) "); },
       {"[[%description%]]"},
       {"[Holiday]"}},
      {"a mark alone leaves nothing to draw", [](TExifData& e) { Description(e, "(stamped)"); }, {"%description%"}, {}},
      {"no description draws nothing", [](TExifData& e) { Model(e, "EOS"); }, {"%description%"}, {}},
      {"untrimmed description keeps its blanks",
       [](TExifData& e) { Description(e, " Holiday "); },
       {"[[%description%]]"},
       {"[ Holiday ]"},
       0,
       false},
      {"trimmed", [](TExifData& e) { Model(e, "  EOS  "); }, {"[[%model%]]"}, {"[EOS]"}},
      {"untrimmed", [](TExifData& e) { Model(e, "  EOS  "); }, {"[[%model%]]"}, {"[  EOS  ]"}, 0, false},
      {"tags ignore letter case", Date, {"%Date%|%DATE%|%dates%"}, {"2016.03.02|2016.03.02|%dates%"}},
      {"capitalised across lines",
       Date,
       {"hello world-wide 3rd", "again it's o'neil\tx"},
       {"Hello World-Wide 3Rd", "Again It's O'neil\tx"},
       1},
      {"lower case", Date, {"MiXeD %date%"}, {"mixed 2016.03.02"}, 2},
      {"upper case", Date, {"MiXeD"}, {"MIXED"}, 3},
      {"unknown case code leaves the text", Date, {"MiXeD"}, {"MiXeD"}, 7},
      {"a date format with a blank is split there",
       Date,
       {"%date%|%time%"},
       {"02|" + mar + " 2016 10:05"},
       0,
       true,
       true,
       "DD MMM YYYY HH:MM"},
      {"a format without blank is all time", Date, {"[[%date%]] %time%"}, {"[] 10:05"}, 0, true, true, "HH:MM"},
      {"a value holding a later tag has it replaced, an earlier one not",
       [](TExifData& e) {
         // Tags are replaced one after another in the order of the tag table, not of the text. The
         // description brings in "%model%", whose turn is still to come, and "%date%", whose turn
         // is over, so "EOS %date%" remains.
         Date(e);
         e.Sections(esGeneral).SetStringValue(ttImageDescription, "%model% %date%");
         Model(e, "EOS");
       },
       {"%description%"},
       {"EOS %date%"}},
      {"blanks and control characters only: dropped",
       [](TExifData& e) { Model(e, "EOS"); },
       {"EOS", " \t%fstop% %iso% "},
       {"EOS"}},
      {"no EXIF: every tag empty", nullptr, {"%date%%time%%maker%%model%%fstop%%width%%latitude%"}, {}},
  };
  for (const TemplateCase& c : cases) {
    TRecordingLogSink log;
    EXPECT_EQ(Expand(c, log), c.expected) << c.what;
    // Missing data and unknown tags are normal input, so none of the cases may leave a line in the
    // log.
    EXPECT_TRUE(log.lines.empty()) << c.what;
  }
}

// Gives the tags distinct values, so that two tags mixed up in the table would show. It expands
// the whole table twice: first through the settings, without a photo path or counter, then through
// options that have both.
TEST(ExpandStampLines, EveryTagOfAFullPhoto) {
  TExifData e;
  TExtendableExifSection& g = e.Sections(esGeneral);
  TExtendableExifSection& d = e.Sections(esDetails);
  TExtendableExifSection& gps = e.Sections(esGPS);
  d.SetStringValue(ttDateTimeOriginal, "2016:03:02 10:05:00");
  d.SetStringValue(36868, "2016:03:03 11:06:01");  // digitized
  g.SetStringValue(ttDateTime, "2017:04:05 12:07:02");
  // These ids are written as Windows strings, a different storage from the plain strings around
  // them, so both ways of reading text are covered.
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
  // Two speeds in one tag are both shown, joined by a comma: "100,200".
  d.SetWordValue(ttISOSpeedRatings, 0, 100);
  d.SetWordValue(ttISOSpeedRatings, 1, 200);
  Fraction(e, esDetails, ttDigitalZoomRatio, 3, 2);
  d.SetLongWordValue(ttExifImageWidth, 0, 3888);
  d.SetLongWordValue(40963, 0, 2592);
  // Altitude is expected as the stored fraction, "1234/10", unlike the aperture, where 56/10
  // becomes "5.6".
  Fraction(e, esGPS, ttGPSAltitude, 1234, 10);
  gps.SetStringValue(ttGPSLatitudeRef, "N");
  Fraction(e, esGPS, ttGPSLatitude, 51, 1, 0);
  Fraction(e, esGPS, ttGPSLatitude, 30, 1, 1);
  // 1234/100 is 12.34 seconds, shown with one decimal as 12.3.
  Fraction(e, esGPS, ttGPSLatitude, 1234, 100, 2);
  gps.SetStringValue(ttGPSLongitudeRef, "W");
  Fraction(e, esGPS, ttGPSLongitude, 0, 1, 0);
  // 61/2 is 30.5 minutes and no seconds are stored, so the half minute has to appear as 30.0
  // seconds.
  Fraction(e, esGPS, ttGPSLongitude, 61, 2, 1);
  Fraction(e, esGPS, ttGPSSpeed, 57, 1);
  // The blanks at both ends test trimming, which also applies when the options are built without
  // settings.
  d.SetStringValue(ttLensModel, " EF100mm f/2.8 Macro ");

  // Stands in the order of StampTagNames(), because line i holds tag i alone. A tag added to the
  // table needs its value at the same place here and a second look at the positions picked out
  // below.
  const QStringList expected = {"2016.03.02",
                                "10:05:00",
                                "2016.03.03",
                                "11:06:01",
                                "2017.04.05",
                                "12:07:02",
                                "Ann",
                                "Birds",
                                "Heron",
                                "Early",
                                "Lake",
                                "heron;lake",
                                "Bo",
                                "(c) Ann",
                                "0123abcd",
                                "Canon",
                                "EOS 40D",
                                "Fw 1.0",
                                "5.6",
                                "135",
                                "1/160",
                                "100,200",
                                "1.5",
                                "3888",
                                "2592",
                                "1234/10",
                                "51\u00B030\u203212.3\u2033N",
                                "0\u00B030\u203230.0\u2033W",
                                "57",
                                "IMG_0042",
                                "Lake trip",
                                "EF100mm f/2.8 Macro",
                                "51\u00B030\u203212.3\u2033N 0\u00B030\u203230.0\u2033W",
                                "12"};
  const QStringList& tags = StampTagNames();
  // The comparisons below address the values by position, so a table of another length ends the
  // test here.
  ASSERT_EQ(tags.size(), expected.size());
  TSettings settings;
  settings.SetDefaults();
  TRecordingLogSink log;
  // One tag to a line: a tag without a value makes its line blank and the line disappears.
  QStringList lines = tags;
  // Three of the 34 lines drop out: 29 and 30, file name and folder, for want of a path, and 33,
  // the counter, for want of a number. Lens and position, 31 and 32, come from the EXIF data and
  // stay.
  ExpandStampLines(lines, "YYYY/MM/DD HH:MM:SS", e, 0, true, settings, log, TFormatSettings{'.', ':', '.'});
  // Without a path or a number the file's and the run's tags are missing.
  EXPECT_EQ(lines, expected.mid(0, 29) + QStringList({expected[31], expected[32]}));
  EXPECT_TRUE(log.lines.empty());

  TStampValueOptions options;
  options.DatePattern = "YYYY/MM/DD";
  options.TimePattern = "HH:MM:SS";
  options.Format = TFormatSettings{'.', ':', '.'};
  options.PhotoPath = "/photos/Lake trip/IMG_0042.JPG";
  options.Counter = 12;
  // The first expansion has replaced the tags and shortened the list, so the second needs the
  // names again.
  lines = tags;
  ExpandStampLines(lines, options, e, 0, true, log);
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(log.lines.empty());
}

// The tags that come from the file and the run, and the two new EXIF ones.
TEST(ExpandStampLines, FileRunLensAndPositionTags) {
  // Builds a setup that writes one coordinate with its reference. With fewer than three parts the
  // later ones are not written at all, which differs from writing them as 0.
  auto coordinate = [](TTiffTagID id, const char* ref, std::array<std::pair<uint32_t, uint32_t>, 3> dms,
                       int parts = 3) {
    return [=](TExifData& e) {
      // In the EXIF GPS directory the reference of latitude or longitude has the id just before
      // its coordinate, so one id serves for both.
      e.Sections(esGPS).SetStringValue(TTiffTagID(id - 1), ref);
      for (int i = 0; i < parts; ++i) Fraction(e, esGPS, id, dms[i].first, dms[i].second, i);
    };
  };
  // Takes the setups by value and copies them into the result, which outlives this call.
  auto both = [](TExifSetup a, TExifSetup b) {
    return [=](TExifData& e) {
      a(e);
      b(e);
    };
  };
  // 281400000/100000000 is 2.814 seconds, shown as 02.8: one decimal, and two digits before it.
  const TExifSetup north = coordinate(ttGPSLatitude, "N", {{{43, 1}, {28, 1}, {281400000, 100000000}}});
  // 645599999/100000000 is 6.45599999 seconds, which rounds up to 06.5; cutting off the digits
  // would give 06.4.
  const TExifSetup east = coordinate(ttGPSLongitude, "E", {{{11, 1}, {53, 1}, {645599999, 100000000}}});
  const TExifSetup lens = [](TExifData& e) { e.Sections(esDetails).SetStringValue(ttLensModel, "EF-S18-55mm"); };
  const char* const photo = "/photos/Trip 2016/IMG_0001.JPG";
  // Rounding comes before the split into parts: 9 degrees 59 minutes 59.96 seconds rounds to 60.0
  // seconds, which carries through the minutes to 10 degrees 00 minutes 00.0 seconds. The position
  // needs both coordinates with valid directions, or the whole tag is missing. A counter of 0
  // means no number. Its width is a minimum given as one digit: 12 with width 4 is "0012", 123
  // with width 2 stays "123", and ":123" is not read as a width, so the tag stays as typed.
  struct {
    const char* what;
    TExifSetup setup;  // none: the photo has no EXIF data at all
    QString line, path;
    int counter;
    QStringList expected;
  } cases[] = {
      {"file name without folder and extension", Date, "%filename%", photo, 1, {"IMG_0001"}},
      {"only the last extension goes", Date, "%FileName%", "/p/holiday.2016.jpeg", 1, {"holiday.2016"}},
      {"the folder's name", Date, "[[%folder%]]", photo, 1, {"[Trip 2016]"}},
      {"no path: both missing, the line dropped", Date, "%filename%%folder%", "", 1, {}},
      {"file tags need no EXIF", nullptr, "%filename% #%counter%", photo, 7, {"IMG_0001 #7"}},
      {"the counter as it is", Date, "%counter%", photo, 12, {"12"}},
      {"the counter padded", Date, "%counter:4%/%COUNTER:2%", photo, 12, {"0012/12"}},
      {"a width below its digits pads nothing", Date, "%counter:2% %counter:0%", photo, 123, {"123 123"}},
      {"no number in the run: missing", Date, "%counter:4%x", photo, 0, {"x"}},
      {"not a width: stays as typed", Date, "%counter:x% %counter:123%", photo, 5, {"%counter:x% %counter:123%"}},
      {"the lens model", lens, "%lens%", photo, 1, {"EF-S18-55mm"}},
      {"no lens model", Date, "Lens: %lens%", photo, 1, {"Lens: "}},
      {"degrees, minutes, tenths of seconds",
       both(north, east),
       "%gps%",
       photo,
       1,
       {"43\u00B028\u203202.8\u2033N 11\u00B053\u203206.5\u2033E"}},
      {"south and west",
       both(coordinate(ttGPSLatitude, "S", {{{33, 1}, {51, 1}, {3, 1}}}),
            coordinate(ttGPSLongitude, "W", {{{151, 1}, {12, 1}, {405, 10}}})),
       "%gps%",
       photo,
       1,
       {"33\u00B051\u203203.0\u2033S 151\u00B012\u203240.5\u2033W"}},
      {"minutes with a fraction and no seconds",
       both(coordinate(ttGPSLatitude, "N", {{{0, 1}, {61, 2}, {}}}, 2), east),
       "%gps%",
       photo,
       1,
       {"0\u00B030\u203230.0\u2033N 11\u00B053\u203206.5\u2033E"}},
      {"59.96 seconds carry into the minute and the degree",
       both(coordinate(ttGPSLatitude, "N", {{{9, 1}, {59, 1}, {5996, 100}}}), east),
       "%gps%",
       photo,
       1,
       {"10\u00B000\u203200.0\u2033N 11\u00B053\u203206.5\u2033E"}},
      {"latitude alone is missing", north, "%gps%", photo, 1, {}},
      {"a reference that is no direction is missing",
       both(coordinate(ttGPSLatitude, "X", {{{1, 1}, {2, 1}, {3, 1}}}), east),
       "%gps%",
       photo,
       1,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TExifData exif;
    if (c.setup) c.setup(exif);
    // Guards the table itself: rows without a setup must run on empty EXIF data and the others on
    // data that is not empty, or "file tags need no EXIF" would prove nothing.
    ASSERT_EQ(exif.Empty(), !c.setup);
    TStampValueOptions options;
    // No date patterns are set, since none of these lines has a date tag; Date merely gives the
    // photo some EXIF data.
    options.Format = TFormatSettings{'.', ':', '.'};
    options.PhotoPath = c.path;
    options.Counter = c.counter;
    QStringList lines{c.line};
    TRecordingLogSink log;
    ExpandStampLines(lines, options, exif, 0, true, log);
    EXPECT_EQ(lines, c.expected);
    EXPECT_TRUE(log.lines.empty());
  }
}

// The values a photographer reads: ISO and lens wherever the photo keeps them,
// focal lengths and zooms rounded as cameras show them, the size as shown.
TEST(StampTagValue, ValuesWhereverThePhotoKeepsThem) {
  // Like the helpers after it, returns a setup that owns copies of its arguments, because it runs
  // after the helper has returned. Word and long word are kept apart, as a speed above 65535 does
  // not fit the 16-bit tag.
  auto word = [](TTiffTagID id, quint16 v) {
    return [=](TExifData& e) { e.Sections(esDetails).SetWordValue(id, 0, v); };
  };
  auto longWord = [](TTiffTagID id, quint32 v) {
    return [=](TExifData& e) { e.Sections(esDetails).SetLongWordValue(id, 0, v); };
  };
  auto text = [](TTiffTagID id, const char* v) {
    return [=](TExifData& e) { e.Sections(esDetails).SetStringValue(id, v); };
  };
  auto fraction = [](TTiffTagID id, uint32_t n, uint32_t d) {
    return [=](TExifData& e) { Fraction(e, esDetails, id, n, d); };
  };
  // The four parts are the shortest and longest focal length, then the aperture at each of them:
  // 18, 55, 35/10 and 56/10 read "18-55mm f/3.5-5.6". Equal ends merge into one number, and 0/0
  // means unknown, which leaves the aperture out.
  auto lensInfo = [](std::array<std::pair<uint32_t, uint32_t>, 4> parts) {
    return [=](TExifData& e) {
      for (int i = 0; i < 4; ++i) Fraction(e, esDetails, ttLensSpecification, parts[i].first, parts[i].second, i);
    };
  };
  auto xmp = [](const char* uri, const char* prefix, const char* name, const char* v) {
    return [=](TExifData& e) {
      TXMPSchema* schema = e.XMPPacket().FindOrAddSchema(QString(uri));
      // A prefix the schema already has is left alone; just a newly added one without a prefix
      // gets the one given here.
      if (schema->PreferredPrefix().isEmpty()) schema->SetPreferredPrefix(prefix);
      schema->FindOrAddProperty(name)->WriteValue(v);
    };
  };
  auto all = [](std::vector<TExifSetup> setups) {
    return [=](TExifData& e) {
      for (const TExifSetup& s : setups) s(e);
    };
  };
  // Names of XMP namespaces, compared as plain text. Nothing is fetched from them.
  const char* const aux = "http://ns.adobe.com/exif/1.0/aux/";
  const char* const exifEX = "http://cipa.jp/exif/1.0/";
  // A name wins over a range of numbers: a lens model or an XMP lens name is taken before the lens
  // info, but a model of dashes alone is no name. Focal lengths below 10 mm keep one decimal, so
  // 375/64 = 5.859 reads "5.9"; 2401/42 = 57.17 reads "57", and 9.96 rounds up to "10". The
  // picture's size goes before the EXIF size, and orientations 6 and 8 swap the sides: 480 x 360
  // with orientation 6 has height 480.
  struct {
    const char* what;
    TExifSetup setup;
    const char* tag;
    QString expected;
    QSize picture = QSize();
    int orientation = 0;
  } cases[] = {
      {"ISO speed ratings", word(ttISOSpeedRatings, 400), "%iso%", "400"},
      {"recommended exposure index alone", longWord(ttRecommendedExposureIndex, 1600), "%iso%", "1600"},
      {"ISO speed alone", longWord(ttISOSpeed, 800), "%iso%", "800"},
      {"65535 and more: the exact speed", all({word(ttISOSpeedRatings, 65535), longWord(ttISOSpeed, 102400)}), "%iso%",
       "102400"},
      {"a speed of 0 is none", all({Date, word(ttISOSpeedRatings, 0)}), "%iso%", ""},
      {"lens model", text(ttLensModel, "EF-S18-55mm f/3.5-5.6 IS"), "%lens%", "EF-S18-55mm f/3.5-5.6 IS"},
      {"lens make before the model", all({text(ttLensMake, "FUJIFILM"), text(ttLensModel, "XF35mmF1.4 R")}), "%lens%",
       "FUJIFILM XF35mmF1.4 R"},
      {"a model that names its make already", all({text(ttLensMake, "Sony"), text(ttLensModel, "Sony FE 50mm F1.8")}),
       "%lens%", "Sony FE 50mm F1.8"},
      {"a zoom's lens info", lensInfo({{{18, 1}, {55, 1}, {35, 10}, {56, 10}}}), "%lens%", "18-55mm f/3.5-5.6"},
      {"a prime's lens info", lensInfo({{{50, 1}, {50, 1}, {18, 10}, {18, 10}}}), "%lens%", "50mm f/1.8"},
      {"apertures unknown", lensInfo({{{45, 10}, {135, 10}, {0, 0}, {0, 0}}}), "%lens%", "4.5-13.5mm"},
      {"dashes name no lens: the lens info instead",
       all({text(ttLensModel, "----"), lensInfo({{{70, 1}, {200, 1}, {28, 10}, {28, 10}}})}), "%lens%",
       "70-200mm f/2.8"},
      {"XMP aux:Lens", all({Date, xmp(aux, "aux", "Lens", "100.0 mm f/2.8")}), "%lens%", "100.0 mm f/2.8"},
      {"XMP exifEX:LensModel", all({Date, xmp(exifEX, "exifEX", "LensModel", "E 16mm F2.8")}), "%lens%", "E 16mm F2.8"},
      {"a name before a range",
       all({lensInfo({{{18, 1}, {55, 1}, {35, 10}, {56, 10}}}), xmp(aux, "aux", "Lens", "AF-S DX 18-55mm")}), "%lens%",
       "AF-S DX 18-55mm"},
      {"focal below 10 mm: one decimal", fraction(ttFocalLength, 375, 64), "%focal%", "5.9"},
      {"focal from 10 mm: whole", fraction(ttFocalLength, 2401, 42), "%focal%", "57"},
      {"9.96 rounds to 10", fraction(ttFocalLength, 996, 100), "%focal%", "10"},
      {"a whole focal length", fraction(ttFocalLength, 7, 1), "%focal%", "7"},
      {"digital zoom", fraction(ttDigitalZoomRatio, 150, 100), "%zoom%", "1.5"},
      {"no zoom used", fraction(ttDigitalZoomRatio, 0, 100), "%zoom%", "0"},
      {"width: the picture's, not the EXIF's", longWord(ttExifImageWidth, 3888), "%width%", "480", {480, 360}},
      {"height turned for orientation 6", Date, "%height%", "480", {480, 360}, 6},
      {"width kept for orientation 3", Date, "%width%", "480", {480, 360}, 3},
      {"no EXIF: the picture's size still", nullptr, "%width%", "640", {640, 480}},
      {"no picture size: the EXIF's, turned",
       all({longWord(ttExifImageWidth, 3888), longWord(ttExifImageHeight, 2592)}),
       "%width%",
       "2592",
       {},
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TExifData exif;
    if (c.setup) c.setup(exif);
    TStampValueOptions options;
    options.Format = TFormatSettings{'.', ':', '.'};
    options.PictureSize = c.picture;
    options.Orientation = c.orientation;
    // Asks for the value directly, without a template line, so an empty result stays visible
    // instead of dropping the line. The tag must be spelled as in the table: indexOf is
    // case-sensitive and gives -1 for a name it does not find.
    EXPECT_EQ(StampTagValue(int(StampTagNames().indexOf(c.tag)), exif, options), c.expected);
  }
}

// "%latitude%" and "%longitude%" read as the parts of "%gps%", with the
// decimal separator of the run.
TEST(StampTagValue, CoordinatesAsThePartsOfTheGPSTag) {
  TExifData exif;
  TExtendableExifSection& gps = exif.Sections(esGPS);
  gps.SetStringValue(ttGPSLatitudeRef, "S");
  Fraction(exif, esGPS, ttGPSLatitude, 0, 1, 0);
  // 22278/1000 is 22.278 minutes. The fraction, 0.278 * 60 = 16.68, goes into the seconds,
  // although these are stored as 0, and shows as 16,7.
  Fraction(exif, esGPS, ttGPSLatitude, 22278, 1000, 1);
  Fraction(exif, esGPS, ttGPSLatitude, 0, 1, 2);
  gps.SetStringValue(ttGPSLongitudeRef, "E");
  Fraction(exif, esGPS, ttGPSLongitude, 11, 1, 0);
  Fraction(exif, esGPS, ttGPSLongitude, 53, 1, 1);
  Fraction(exif, esGPS, ttGPSLongitude, 645599999, 100000000, 2);
  TStampValueOptions options;
  // Only the third separator, the decimal one, differs from the other tests. The comma must reach
  // the seconds of both coordinates.
  options.Format = TFormatSettings{'.', ':', ','};
  const QString latitude = StampTagValue(int(StampTagNames().indexOf("%latitude%")), exif, options);
  const QString longitude = StampTagValue(int(StampTagNames().indexOf("%longitude%")), exif, options);
  EXPECT_EQ(latitude, QString("0\u00B022\u203216,7\u2033S"));
  EXPECT_EQ(longitude, QString("11\u00B053\u203206,5\u2033E"));
  // Ties the two single tags to the combined one: the same rounding and separator, joined by one
  // blank.
  EXPECT_EQ(latitude + ' ' + longitude, GPSPositionText(exif, ','));
  // Replaces the reference written above and leaves the numbers, so the empty result comes from
  // the invalid direction alone.
  gps.SetStringValue(ttGPSLatitudeRef, "X");
  EXPECT_EQ(StampTagValue(int(StampTagNames().indexOf("%latitude%")), exif, options), QString());
}

// The run hands the patterns over apart: a date pattern may hold blanks.
TEST(ExpandStampLines, PatternsFromTheSettings) {
  // A '$' in a pattern marks the place of the separator, while other characters stand as typed:
  // "YYYY-MM-DD" keeps its hyphens although the separator is '.', and so does the slash in
  // "AM/PM". The hh pattern counts twelve hours, so 22:05 becomes "10:05 PM". In "DD MMM YYYY" the
  // blanks belong to the date, which the single-format overload would split at the first one.
  struct {
    const char* date;
    const char* dateSeparator;
    const char* time;
    const char* timeSeparator;
    const char* expected;
  } cases[] = {
      {"YYYY$MM$DD", "/", "HH$MM$SS", ":", "2016/03/02 22:05:09"},
      {"MM$DD$YYYY", "-", "HH$MM", ".", "03-02-2016 22.05"},
      {"DD MMM YYYY", "/", "hh$mm AM/PM", ":", "02 Mar 2016 10:05 PM"},
      {"YYYY-MM-DD", ".", "hh$mm AM/PM", "-", "2016-03-02 10-05 PM"},
  };
  TExifData exif;
  exif.Sections(esDetails).SetStringValue(ttDateTimeOriginal, "2016:03:02 22:05:09");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    TSettings settings;
    settings.SetDefaults();
    // Set after the defaults, which would otherwise replace the case's patterns.
    settings.Format = TFormat{c.date, c.dateSeparator, c.time, c.timeSeparator};
    // Goes through the conversion from settings to options, so the test covers it as well as the
    // expansion.
    const TStampValueOptions options = StampValueOptionsFor(settings);
    QStringList lines{"%date% %time%"};
    TRecordingLogSink log;
    ExpandStampLines(lines, options, exif, 0, true, log);  // month names: the C locale of the tests
    EXPECT_EQ(lines, QStringList{c.expected});
  }
}

// Uses a reader of its own in place of EXIF data, since the test needs a value that throws at a
// chosen moment.
TEST(ExpandStampLines, FailingLineIsKeptAsFarAsReplacedAndLogged) {
  const int exposure = int(StampTagNames().indexOf("%exposure%"));
  int failuresLeft = 1;
  // Captures by reference, so that setting failuresLeft again further down arms the same reader
  // for a second failure. Tags other than the exposure return their own name in capitals,
  // "%model%" giving "MODEL", which shows how far a line got.
  auto read = [&](int index) -> QString {
    // The count goes down only when the exposure is asked for, because && stops at the first false
    // condition. One failure is thus spent on the first exposure read, and later reads return
    // "1/60".
    if (index == exposure && failuresLeft-- > 0) throw std::runtime_error("broken value");
    return index == exposure ? QString("1/60") : StampTagNames()[index].toUpper().remove('%');
  };
  // Lines are expanded from the last to the first, so the failure hits line 1.
  QStringList lines = {"a %model% %exposure%", "b %model% %exposure% %iso%"};
  TRecordingLogSink log;
  ExpandStampLinesWith(lines, read, 0, true, log);
  EXPECT_EQ(lines, QStringList({"a MODEL 1/60", "b MODEL %exposure% %iso%"}));
  ASSERT_EQ(log.lines.size(), 1u);
  // The number in the message is the position in the list, counted from 0.
  EXPECT_EQ(log.lines[0].text, " parsing line 1 failed");
  EXPECT_TRUE(log.lines[0].force && log.lines[0].stamp);

  // A failing blank line is not dropped either.
  failuresLeft = 1;
  lines = {"%exposure%"};
  // Without clearing, the entry of the first run would be counted again below.
  log.lines.clear();
  ExpandStampLinesWith(lines, read, 0, true, log);
  // The line would have been blank had its tag been empty. After a failure the tag remains in it,
  // and it is kept although dropping is switched on.
  EXPECT_EQ(lines, QStringList({"%exposure%"}));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ExpandStampLines, BlankLinesKeptWhenNotDropping) {
  TExifData exif;
  TSettings settings;
  settings.SetDefaults();
  TRecordingLogSink log;
  // Two ways to a blank line: a tag without a value and a line empty from the start. With dropping
  // off both keep their place, so the lines after them do not move up.
  QStringList lines = {"%model%", "x", ""};
  ExpandStampLines(lines, "YYYY HH", exif, 0, false, settings, log);
  EXPECT_EQ(lines, QStringList({"", "x", ""}));
  lines.clear();
  // An empty list must pass through capitalising and dropping without an entry being read or
  // added.
  ExpandStampLines(lines, "YYYY HH", exif, 1, true, settings, log);
  EXPECT_TRUE(lines.isEmpty());
}

TEST(ApplyCharacterCase, WordStarts) {
  // Letters that do not start a word are lowered, so "TAB" becomes "Tab". A word starts after a
  // blank, a line feed, a digit ("3rd" gives "3Rd") or the punctuation of the second row. A tab,
  // an apostrophe and a carriage return on its own do not start one; after "\r\n" it is the line
  // feed that does.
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
  // Both sides are decoded from UTF-8 first, so that É and Ü are single characters that can change
  // case.
  for (const auto& c : cases) EXPECT_EQ(ApplyCharacterCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace

namespace {

// The window's menu reads the template's own table: every tag is offered once
// on its own, after the date and time together, each with a caption and a
// hint, and then the marks of the template.
TEST(StampTagMenu, OffersEveryTagOnce) {
  // Must stay a reference: the loop below recognises the first entry by its address, which a copy
  // of the list would change.
  const QList<TStampTagMenuItem>& menu = StampTagMenu();
  // Taking the first entry of an empty list is undefined, so the test stops here if there is none.
  ASSERT_FALSE(menu.isEmpty());
  EXPECT_EQ(menu.first().Inserts, "%date% %time%");
  // In the order in which they must close the menu. They are left out of the count of plain tags,
  // since they show template syntax and not a tag on its own.
  const QStringList marks{"%lens|unknown lens%", "[ ISO %iso%]", "%!date%"};
  QStringList offered;
  for (const TStampTagMenuItem& item : menu) {
    EXPECT_FALSE(item.Caption.isEmpty()) << item.Inserts.toStdString();
    EXPECT_TRUE(item.Hint.endsWith('.')) << item.Inserts.toStdString();
    // The first entry is skipped by position, not by text, so a second "%date% %time%" further
    // down would be counted and make the sizes differ.
    if (&item != &menu.first() && !marks.contains(item.Inserts)) offered << item.Inserts;
  }
  // Keeps the index in the next line from going below 0 if the menu is shorter than the list of
  // marks.
  ASSERT_GE(menu.size(), marks.size());
  for (qsizetype i = 0; i < marks.size(); ++i) EXPECT_EQ(menu[menu.size() - marks.size() + i].Inserts, marks[i]);
  // Equal sizes, together with a count of one for each name, mean that the menu offers exactly the
  // table: no tag missing, doubled or unknown to the template.
  EXPECT_EQ(offered.size(), StampTagNames().size());
  for (const QString& tag : StampTagNames()) EXPECT_EQ(offered.count(tag), 1) << tag.toStdString();
}

}  // namespace
