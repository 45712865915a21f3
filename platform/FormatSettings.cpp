// FormatSettings: the system locale's separators, from its short date and
// time formats.
#include "platform/FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The first character between the number fields of a locale's short format,
// or the fallback when the pattern has none.
QChar SeparatorOf(const QString& pattern, QChar fallback) {
  static const QRegularExpression sep(QStringLiteral("[A-Za-z]+([^A-Za-z' ])"));
  const QRegularExpressionMatch m = sep.match(pattern);
  return m.hasMatch() ? m.captured(1).at(0) : fallback;
}

TFormatSettings LocaleFormatSettings() {
  const QLocale locale = QLocale::system();
  TFormatSettings s;
  s.DateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), QChar('/'));
  s.TimeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), QChar(':'));
  const QString dec = locale.decimalPoint();
  s.DecimalSeparator = dec.isEmpty() ? QChar('.') : dec.at(0);
  return s;
}

}  // namespace

const TFormatSettings& SystemFormatSettings() {
  static const TFormatSettings settings = LocaleFormatSettings();
  return settings;
}
