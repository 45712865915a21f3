// The date-time pattern formatter and the number texts of the stamp template.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "stamp/DateTimeFormat.h"
#include "stamp/FloatFormat.h"
#include "tests/support/QtPrinters.h"

namespace {

// Whole days since 30 December 1899 plus the time as a fraction of a day: noon on 31 December 1899
// is 1 + 0.5 = 1.5. Pass dates before that day at midnight only: the formatter reads -1.25 as
// 06:00 on the 29th, while adding 0.25 to -1 here would give -0.75.
double Value(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + QTime(h, mi, s, ms).msecsSinceStartOfDay() / 86400000.0;
}

// All three arguments are of one type, so a swapped pair still compiles; the order is date, time,
// decimal.
TFormatSettings Separators(QChar date, QChar time, QChar decimal) { return TFormatSettings{date, time, decimal}; }

// Fixed so that the expected month and day names don't depend on the machine's locale.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

struct DateCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(FormatDateTime, PatternTable) {
  // Month 3 and minute 5 differ, so a row shows which of the two MM was taken for; the one-digit
  // fields and 45 ms make zero padding visible.
  const double morning = Value(2016, 3, 2, 10, 5, 7, 45);  // a Wednesday
  const double afternoon = Value(2016, 3, 2, 15, 4, 9);
  // Hour 0 has to come out as 12 on the twelve-hour clock.
  const double midnight = Value(2016, 3, 2, 0, 30);
  // In the row that adds 0.6 ms to 23:59:59.999, rounding to the millisecond has to carry through
  // the time into the next date.
  const DateCase cases[] = {
      {"YYYY/MM/DD", morning, "2016.03.02"},
      {"yy/m/d", morning, "16.3.2"},
      {"YYY", morning, "2016"},
      {"HH:MM:SS", morning, "10:05:07"},
      {"hh:nn:ss.zzz", morning, "10:05:07.045"},
      {"h:n:s z", morning, "10:5:7 45"},
      {"HH MM", morning, "10 05"},        // minutes after an hour, whatever lies between
      {"HH DD MM", morning, "10 02 03"},  // a day field in between: month again
      {"MM", morning, "03"},
      {"DD MMM YYYY", morning, "02 Mar 2016"},
      {"dddd, mmmm d", morning, "Wednesday, March 2"},
      {"ddd", morning, "Wed"},
      {"hh:nn AM/PM", afternoon, "03:04 PM"},
      {"h a/p", afternoon, "3 p"},
      {"hh am/pm", morning, "10 am"},
      {"h:nn AM/PM", midnight, "12:30 AM"},
      {"HH:NN", afternoon, "15:04"},
      {"yyyy'/'mm", morning, "2016/03"},  // quoted text is not a separator
      {"\"at\" hh", morning, "at 10"},
      {"'unterminated", morning, "unterminated"},
      {"yyyymmddhhnn", morning, "201603021005"},
      {"[yyyy.mm.dd hh:nn] ", morning, "[2016.03.02 10:05] "},
      {"yyyy/mm/dd hh:nn", 0.0, "1899.12.30 00:00"},
      {"yyyy/mm/dd hh:nn", -1.25, "1899.12.29 06:00"},  // the fraction is the time on either side
      {"yyyy/mm/dd hh:nn:ss.zzz", Value(2016, 3, 2, 23, 59, 59, 999) + 0.6 / 86400000.0, "2016.03.03 00:00:00.000"},
      {"", morning, ""},
      {"Taken", morning, "Take5"},  // plain letters are fields: quote text
  };
  // The date separator differs from the slash in the patterns, so a replaced slash can be told
  // from a quoted one that is kept.
  const TFormatSettings fs = Separators('.', ':', '.');
  for (const DateCase& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value, fs, kEnglish), QString::fromUtf8(c.expected))
        << c.pattern;
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
  const double v = Value(2016, 3, 2, 10, 5);
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v, Separators('-', '.', ','), kEnglish), "2016-03-02 10.05");
}

TEST(FormatDateTime, ValuesOutsideTheCalendarFail) {
  const TFormatSettings fs = Separators('/', ':', '.');
  // NaN compares false with both limits, so a check for "below the first or above the last" alone
  // would let it through.
  for (double bad : {1e9, -1e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(FormatDateTime("yyyy", bad, fs, kEnglish), std::range_error) << bad;
  // The first and last accepted days, years 1 and 9999, are themselves valid; the first is a large
  // negative value.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", Value(1, 1, 1), fs, kEnglish), "0001/01/01");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", Value(9999, 12, 31), fs, kEnglish), "9999/12/31");
}

struct FloatCase {
  double value;
  const char* expected;
};

TEST(FloatToStr, ShortestText) {
  // Fifteen significant digits are kept: 0.1 + 0.2 is stored as 0.30000000000000004 and gives 0.3.
  // Plain notation holds from 0.0001 up to fifteen integer digits; beyond either end the exponent
  // has no plus sign or padding.
  const FloatCase cases[] = {
      {28.0 / 10.0, "2.8"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-7.5, "-7.5"},
      {0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  const TFormatSettings fs = Separators('/', ':', '.');
  for (const FloatCase& c : cases) EXPECT_EQ(FloatToStr(c.value, fs), QString::fromUtf8(c.expected)) << c.value;
  EXPECT_EQ(FloatToStr(2.8, Separators('/', ':', ',')), "2,8");
}

struct PictureCase {
  const char* picture;
  double value;
  const char* expected;
};

TEST(FormatFloat, PictureTable) {
  // A 0 always prints a digit, while # drops zeros that carry nothing. Rounding comes first: 0.999
  // under #.## becomes 1.00, then loses both zeros and the separator, whereas 9.996 under 0.0#
  // keeps one zero. Integer digits beyond the picture's width are kept, and a negative value
  // rounded to nothing leaves no sign.
  const PictureCase cases[] = {
      {"###", 1.0 / (1.0 / 250.0), "250"},
      {"###", 1.0 / (10.0 / 300.0), "30"},  // 30.000000000000004
      {"###", 0.25, ""},                    // rounds to 0: no digits at all
      {"###", 0.5, "1"},                    // halves away from zero
      {"###", 2.5, "3"},
      {"###", 1234.4, "1234"},
      {"###", -3.6, "-4"},
      {"###", -0.2, ""},
      {"0", 0.25, "0"},
      {"000", 7, "007"},
      {"#0", 0.25, "0"},
      {"0.00", 2.5, "2.50"},
      {"#.##", 2.456, "2.46"},
      {"#.##", 2.4, "2.4"},
      {"#.##", 0.999, "1"},
      {"0.0#", 9.996, "10.0"},
      {"'f/'0.0", 2.8, "f/2.8"},
  };
  const TFormatSettings fs = Separators('/', ':', '.');
  for (const PictureCase& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value, fs), QString::fromUtf8(c.expected)) << c.picture << " " << c.value;
  // The point in the picture only marks the position; the character printed comes from the
  // settings.
  EXPECT_EQ(FormatFloat("0.0", 2.8, Separators('/', ':', ',')), "2,8");
}

}  // namespace
