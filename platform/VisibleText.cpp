#include "platform/VisibleText.h"

QString VisibleText(const QString& Text, bool KeepTabs) {
  const auto plain = [KeepTabs](char16_t c) {
    if (c == u'\t') return KeepTabs;
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != 0x2028 && c != 0x2029;
  };
  qsizetype i = 0;
  while (i < Text.size() && plain(Text.at(i).unicode())) ++i;
  if (i == Text.size()) return Text;  // the usual case: nothing to escape, no copy
  QString out = Text.left(i);
  for (; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    if (plain(c))
      out += QChar(c);
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c > 0xFF)
      out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    else
      out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
  }
  return out;
}

QString TrimBlanksAndControls(const QString& Text) {
  qsizetype first = 0, last = Text.size();
  while (first < last && IsBlankOrControl(Text.at(first))) ++first;
  while (last > first && IsBlankOrControl(Text.at(last - 1))) --last;
  return Text.mid(first, last - first);
}
