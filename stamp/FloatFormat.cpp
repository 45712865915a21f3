// Number texts built from a value's 15 significant decimal digits, so that
// binary noise (1 / (1/30) = 30.000000000000004) never shows, and rounding is
// done on those decimal digits, halves away from zero.
#include "stamp/FloatFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// value = 0.<digits> x 10^pointPos, digits without trailing zeros ("" for 0).
struct TDecimal {
  // Also set for negative zero, so a sign is written only after checking that Digits is not empty.
  bool Negative = false;
  QString Digits;
  int PointPos = 0;
};

// Lets printf round to 15 significant digits and takes its text apart: 12.5 prints as
// 1.25000000000000e+01, which gives Digits "125" and PointPos 2.
TDecimal ToDecimal(double value) {
  TDecimal d;
  d.Negative = std::signbit(value);
  if (value == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.dddddddddddddde±XX
  const char* e = buf;
  while (*e && *e != 'e') ++e;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') d.Digits += QLatin1Char(*p);
  // The exponent counts from a point after the first digit, PointPos from one before it, hence the
  // 1 added.
  d.PointPos = std::atoi(e + 1) + 1;
  while (d.Digits.endsWith(QLatin1Char('0'))) d.Digits.chop(1);
  return d;
}

// Rounds to `decimals` places after the point, halves away from zero.
void RoundTo(TDecimal& d, int decimals) {
  // Index of the first digit dropped, and so the number kept; digits past the end are zeros and
  // need no rounding.
  const int keep = d.PointPos + decimals;
  if (keep >= d.Digits.size()) return;
  // The first dropped place is itself a zero ahead of Digits, as with 0.04 at 0 decimals, so the
  // value rounds to zero.
  if (keep < 0) {
    d.Digits.clear();
    return;
  }
  const bool up = d.Digits[keep] >= QLatin1Char('5');
  d.Digits.truncate(keep);
  // The carry runs left through nines. 9.96 at one decimal keeps "99", which becomes "00" and then
  // "100" with PointPos 2; trimming leaves "1", that is 10.
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == QLatin1Char('9')) d.Digits[i--] = QLatin1Char('0');
    if (i >= 0) {
      d.Digits[i] = QChar(d.Digits[i].unicode() + 1);
    } else {
      d.Digits.prepend(QLatin1Char('1'));
      ++d.PointPos;
    }
  }
  while (d.Digits.endsWith(QLatin1Char('0'))) d.Digits.chop(1);
}

QString NonFinite(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

}  // namespace

QString FloatToStr(double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  const TDecimal d = ToDecimal(value);
  if (d.Digits.isEmpty()) return QStringLiteral("0");
  QString out = d.Negative ? QStringLiteral("-") : QString();
  const int len = int(d.Digits.size());
  // 0.0001 has PointPos -3 and stays plain, 0.00001 becomes "1E-5"; 15 integer digits stay plain,
  // 1E15 does not.
  if (d.PointPos > 15 || d.PointPos < -3) {
    out += d.Digits[0];
    if (len > 1) out += settings.DecimalSeparator + d.Digits.mid(1);
    return out + QLatin1Char('E') + QString::number(d.PointPos - 1);
  }
  if (d.PointPos <= 0) {
    return out + QLatin1Char('0') + settings.DecimalSeparator + QString(-d.PointPos, QLatin1Char('0')) + d.Digits;
  }
  if (d.PointPos >= len) return out + d.Digits + QString(d.PointPos - len, QLatin1Char('0'));
  return out + d.Digits.left(d.PointPos) + settings.DecimalSeparator + d.Digits.mid(d.PointPos);
}

QString FormatFloat(const QString& picture, double value, const TFormatSettings& settings) {
  if (!std::isfinite(value) || picture.isEmpty()) return FloatToStr(value, settings);

  // Read the picture: digit placeholders and where the number goes; the rest is text.
  QString before, after;
  // firstIntZero is an index among the integer placeholders, not a position in the picture.
  int intPlaceholders = 0, firstIntZero = -1, decimals = 0, decZeros = 0;
  bool seenPlaceholder = false, inFraction = false;
  for (int i = 0; i < picture.size(); ++i) {
    const QChar c = picture[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const int end = int(picture.indexOf(c, i + 1));
      // A quote left open runs to the end of the picture.
      const int stop = end < 0 ? int(picture.size()) : end;
      (seenPlaceholder ? after : before) += picture.mid(i + 1, stop - i - 1);
      i = stop;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      seenPlaceholder = true;
      if (inFraction) {
        ++decimals;
        if (c == QLatin1Char('0')) decZeros = decimals;  // a '0' keeps every place before it
      } else {
        if (c == QLatin1Char('0') && firstIntZero < 0) firstIntZero = intPlaceholders;
        ++intPlaceholders;
      }
    } else if (c == QLatin1Char('.') && !inFraction) {
      inFraction = true;
      // The point alone marks the number's place, so text following it goes after the number. Text
      // between placeholders goes there too.
      seenPlaceholder = true;
    } else {
      (seenPlaceholder ? after : before) += c;
    }
  }
  // Integer digits are always shown from the first '0' on.
  const int intZeros = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;

  TDecimal d = ToDecimal(value);
  RoundTo(d, decimals);
  QString intDigits = d.PointPos > 0 ? d.Digits.left(d.PointPos) : QString();
  // Puts back the integer zeros that TDecimal leaves out: 1200 is held as "12" with PointPos 4.
  if (d.PointPos > intDigits.size()) intDigits += QString(d.PointPos - intDigits.size(), QLatin1Char('0'));
  QString fracDigits;
  if (d.PointPos < 0) fracDigits = QString(-d.PointPos, QLatin1Char('0'));
  fracDigits += d.Digits.mid(qMax(d.PointPos, 0));
  // A value rounded to zero keeps its old PointPos, so leading zeros can outnumber the decimals
  // wanted.
  fracDigits = fracDigits.left(decimals);
  while (fracDigits.size() > decZeros && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);
  if (fracDigits.size() < decZeros) fracDigits += QString(decZeros - fracDigits.size(), QLatin1Char('0'));
  if (intDigits.size() < intZeros) intDigits.prepend(QString(intZeros - intDigits.size(), QLatin1Char('0')));

  QString number = intDigits;
  if (!fracDigits.isEmpty()) number += settings.DecimalSeparator + fracDigits;
  // Without digits there is no sign: -0.4 under "0" gives "0", not "-0".
  if (d.Negative && !d.Digits.isEmpty()) number.prepend(QLatin1Char('-'));
  return before + number + after;
}

QString CameraNumberText(double value, const TFormatSettings& settings) {
  // The picture is chosen before rounding, yet 9.96 still gives "10", because "#" drops the zero
  // decimal.
  return FormatFloat(std::fabs(value) < 10 ? QStringLiteral("0.#") : QStringLiteral("0"), value, settings);
}
