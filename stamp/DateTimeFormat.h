// DateTimeFormat: turns a date-time (days since 30 December 1899, the fraction
// being the time of day) into text with a date-time pattern.
//
// Pattern letters, in either case:
//   Y, YY        two-digit year        YYY, YYYY...  four-digit year
//   M, MM        month (1 / 01)        MMM, MMMM     short / long month name
//   D, DD        day (1 / 01)          DDD, DDDD     short / long day name
//   H, HH        hour (1 / 01)         N, NN         minute (1 / 01)
//   S, SS        second (1 / 01)       Z, ZZZ        millisecond (5 / 005)
//   AM/PM, A/P   12-hour clock marker, shown in the letter case written
//   M or MM right after an hour field means minutes ("HH:MM").
//   "/" and ":" stand for the date and time separators of the format settings;
//   text in single or double quotes is copied as it is; any other character too.
// Names of months and days come from the given locale (the system's by default).
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

#include "platform/FormatSettings.h"

QString FormatDateTime(const QString& pattern, double dateTime,
                       const TFormatSettings& settings = SystemFormatSettings(),
                       const QLocale& names = QLocale::system());

// Calendar parts of a date-time value; the time of day is taken from the
// fraction's absolute value, as the day count's sign belongs to the date.
struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 6;  // 1 Monday .. 7 Sunday
};

// False for values outside the years 1 to 9999 or not a number.
bool DecodeDateTime(double dateTime, TDateTimeParts& parts);

// The date-time value of a calendar date and time of day.
double EncodeDateTime(const QDate& date, const QTime& time);

// The value moved by that many seconds (a clock correction, a change of zone);
// false, and the value left alone, when the result is outside the years 1 to 9999.
bool ShiftDateTime(double& dateTime, qint64 seconds);

// A date of the XMP form "YYYY[-MM[-DD[Thh:mm[:ss[.s+]][zone]]]]", the zone "Z"
// or "+hh:mm"; a missing month or day reads as the first. offset: the zone in
// seconds east of UTC, none when the text has none; hasTime: the text gives a
// time of day (without one the value is the day's midnight). False unless a
// valid date.
bool TryXMPDateTextToDateTime(const QString& text, double& value, std::optional<int>& offset, bool& hasTime);
