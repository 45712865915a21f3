// Date-time patterns, read token by token: a run of one letter is one field.
#include "stamp/DateTimeFormat.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <stdexcept>

namespace {

// Converts between calendar parts, text and a double that counts days from 1899-12-30 with the
// time of day as its fraction. ShiftDateTime and FormatDateTime both start with DecodeDateTime; a
// value it refuses gives false from the first and an exception from the second. Parsed XMP text
// yields the clock time as written, with the zone offset handed back beside it and not applied.
constexpr double kMinDateTime = -693593.0;  // 0001-01-01
constexpr double kMaxDateTime = 2958466.0;  // 10000-01-01, excluded
constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;

// Folds ASCII letters only; other characters come back unchanged and so never match a field
// letter.
QChar Upper(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c; }

QString Padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Near the end of the text mid returns fewer characters, so a marker that is cut off just fails to
// match.
bool StartsWithNoCase(const QString& text, int at, QLatin1StringView what) {
  return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The 12-hour clock is used when the pattern holds any AM/PM marker outside quotes.
bool UsesTwelveHourClock(const QString& pattern) {
  // The whole pattern is scanned before formatting because the marker may follow the hour it
  // affects: in "h:nn am/pm" the h must already give 3 for 15:00.
  QChar quote;
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (StartsWithNoCase(pattern, i, QLatin1StringView("am/pm")) ||
               StartsWithNoCase(pattern, i, QLatin1StringView("a/p")) ||
               StartsWithNoCase(pattern, i, QLatin1StringView("ampm"))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool DecodeDateTime(double dateTime, TDateTimeParts& parts) {
  if (!(dateTime >= kMinDateTime && dateTime < kMaxDateTime)) return false;  // NaN fails too
  double whole = std::trunc(dateTime);
  qint64 days = qint64(whole);
  // The fraction is taken without its sign, so -1.25 is 06:00 on 1899-12-29. Rounding absorbs the
  // small error of a divided fraction, where truncating could lose a millisecond.
  qint64 ms = qint64(std::llround(std::fabs(dateTime - whole) * double(kMsecsPerDay)));
  if (ms >= kMsecsPerDay) {  // rounded up to the next midnight
    ms -= kMsecsPerDay;
    days += dateTime < 0 ? -1 : 1;
  }
  const QDate date = QDate(1899, 12, 30).addDays(days);
  // The range is tested again because the carry can leave it: the largest double below
  // kMaxDateTime rounds up to 10000-01-01.
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return false;
  parts.Year = date.year();
  parts.Month = date.month();
  parts.Day = date.day();
  parts.DayOfWeek = date.dayOfWeek();
  parts.Hour = int(ms / 3600000);
  parts.Minute = int(ms / 60000 % 60);
  parts.Second = int(ms / 1000 % 60);
  parts.Millisecond = int(ms % 1000);
  return true;
}

double EncodeDateTime(const QDate& date, const QTime& time) {
  const double days = double(QDate(1899, 12, 30).daysTo(date));
  const double fraction = double(time.msecsSinceStartOfDay()) / double(kMsecsPerDay);
  return days < 0 ? days - fraction : days + fraction;  // before the day zero the time counts away from it
}

// Goes through the calendar because adding a fraction of a day would move the clock backwards
// before day zero: 06:00 on 1899-12-29 is -1.25, and an hour later is about -1.2917. On false
// dateTime is left as it was.
bool ShiftDateTime(double& dateTime, qint64 seconds) {
  TDateTimeParts t;
  if (!DecodeDateTime(dateTime, t)) return false;
  const QDateTime moved =
      QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second, t.Millisecond), Qt::UTC)
          .addSecs(seconds);
  if (moved.date().year() < 1 || moved.date().year() > 9999) return false;
  dateTime = EncodeDateTime(moved.date(), moved.time());
  return true;
}

bool TryXMPDateTextToDateTime(const QString& text, double& value, std::optional<int>& offset, bool& hasTime) {
  // The groups are nested, so each part needs the one before it, and a zone is accepted only after
  // a time.
  static const QRegularExpression form(
      QStringLiteral("^(\\d{4})(?:-(\\d{2})(?:-(\\d{2})(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                     "(Z|[+-]\\d{2}:\\d{2})?)?)?)?$"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return false;
  auto number = [&](int i, int missing) { return m.captured(i).isEmpty() ? missing : m.captured(i).toInt(); };
  const QDate date(number(1, 0), number(2, 1), number(3, 1));
  // Padding then cutting gives exactly three digits: "5" becomes 500 ms, and "1239" becomes 123,
  // cut and not rounded.
  const int ms = m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  const QTime time(number(4, 0), number(5, 0), number(6, 0), ms);
  if (!date.isValid() || date.year() < 1 || !time.isValid()) return false;
  value = EncodeDateTime(date, time);
  hasTime = m.capturedStart(4) >= 0;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    // No zone leaves offset empty, which keeps an unknown zone apart from Z, whose offset is 0.
    offset.reset();
  } else if (zone == QLatin1String("Z")) {
    offset = 0;
  } else {
    // The offset is in seconds: "-05:30" gives 18000 + 1800, negated to -19800.
    const int seconds = zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60;
    offset = zone[0] == QLatin1Char('-') ? -seconds : seconds;
  }
  return true;
}

QString FormatDateTime(const QString& pattern, double dateTime, const TFormatSettings& settings, const QLocale& names) {
  TDateTimeParts t;
  if (!DecodeDateTime(dateTime, t)) throw std::range_error("Invalid date-time value");

  const bool twelveHour = UsesTwelveHourClock(pattern);
  QString out;
  bool afterHour = false;  // an M run right after an hour field means minutes
  int i = 0;
  const int n = int(pattern.size());
  while (i < n) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const int end = int(pattern.indexOf(c, i + 1));
      // A quote that is never closed takes the rest of the pattern as literal text.
      const int stop = end < 0 ? n : end;
      out += pattern.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (c == QLatin1Char('/')) {
      out += settings.DateSeparator;
      ++i;
      continue;
    }
    if (c == QLatin1Char(':')) {
      out += settings.TimeSeparator;
      ++i;
      continue;
    }
    const QChar u = Upper(c);
    if (u == QLatin1Char('A')) {
      const bool pm = t.Hour >= 12;
      if (StartsWithNoCase(pattern, i, QLatin1StringView("am/pm"))) {
        // The marker's own letters are copied, so its case is kept: at 15:00 "AM/PM" gives "PM"
        // and "am/pm" gives "pm". Only "ampm" takes its text from the locale.
        out += pattern.mid(pm ? i + 3 : i, 2);
        i += 5;
      } else if (StartsWithNoCase(pattern, i, QLatin1StringView("a/p"))) {
        out += pattern[pm ? i + 2 : i];
        i += 3;
      } else if (StartsWithNoCase(pattern, i, QLatin1StringView("ampm"))) {
        out += pm ? names.pmText() : names.amText();
        i += 4;
      } else {
        out += c;
        ++i;
        continue;
      }
      afterHour = false;
      continue;
    }
    if (QStringLiteral("YMDHNSZ").indexOf(u) < 0) {
      out += c;
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < n && Upper(pattern[i + run]) == u) ++run;
    i += run;
    // Separators and literals leave afterHour set, so the mm in "hh:mm" is minutes, while in
    // "hh:ss mm" the seconds field has cleared it and mm is the month. This must be read before
    // the next line overwrites afterHour.
    const bool minutes = u == QLatin1Char('N') || (u == QLatin1Char('M') && afterHour);
    afterHour = u == QLatin1Char('H');
    if (minutes) {
      out += run == 1 ? QString::number(t.Minute) : Padded(t.Minute, 2);
      continue;
    }
    switch (u.unicode()) {
      case 'Y':
        // For 2007 one or two letters give "07", three or more "2007".
        out += run <= 2 ? Padded(t.Year % 100, 2) : Padded(t.Year, 4);
        break;
      case 'M':
        if (run == 1)
          out += QString::number(t.Month);
        else if (run == 2)
          out += Padded(t.Month, 2);
        else
          out += names.monthName(t.Month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        break;
      case 'D':
        if (run == 1)
          out += QString::number(t.Day);
        else if (run == 2)
          out += Padded(t.Day, 2);
        else
          out += names.dayName(t.DayOfWeek, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        break;
      case 'H': {
        int h = t.Hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
        out += run == 1 ? QString::number(h) : Padded(h, 2);
        break;
      }
      case 'S':
        out += run == 1 ? QString::number(t.Second) : Padded(t.Second, 2);
        break;
      case 'Z':
        out += run == 1 ? QString::number(t.Millisecond) : Padded(t.Millisecond, 3);
        break;
    }
  }
  return out;
}
