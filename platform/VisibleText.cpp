#include "platform/VisibleText.h"

namespace {

// Characters that show as nothing yet change what a line shows: controls,
// the line and paragraph separators, and the format characters (Unicode's
// Cf: the bidirectional embeddings, overrides and isolates that reorder what
// follows, the direction marks, zero-width characters, the byte order mark).
bool Hidden(char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
  if (c < 0xAD) return false;  // the usual case, without a category lookup
  const QChar::Category category = QChar::category(c);
  return category == QChar::Other_Format || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

}  // namespace

QString VisibleText(const QString& text, bool keepTabs) {
  // The length of the character at i (a surrogate pair counts as one) when it
  // shows as itself; 0 when it is escaped.
  const auto plain = [&text, keepTabs](qsizetype i) -> int {
    const char16_t c = text.at(i).unicode();
    if (c == u'\t') return keepTabs ? 1 : 0;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
      return Hidden(QChar::surrogateToUcs4(c, text.at(i + 1).unicode())) ? 0 : 2;
    return Hidden(c) ? 0 : 1;
  };
  qsizetype i = 0;
  for (int n; i < text.size() && (n = plain(i)) > 0;) i += n;
  if (i == text.size()) return text;  // the usual case: nothing to escape, no copy
  QString out = text.left(i);
  while (i < text.size()) {
    if (const int n = plain(i); n > 0) {
      out += text.mid(i, n);
      i += n;
      continue;
    }
    const char16_t c = text.at(i).unicode();
    if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (QChar::isHighSurrogate(c)) {  // a hidden character beyond the first plane
      out += QStringLiteral("\\U%1").arg(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()), 8, 16, QLatin1Char('0'));
      ++i;
    } else if (c > 0xFF)
      out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    else
      out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
    ++i;
  }
  return out;
}

QString TrimBlanksAndControls(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text.at(first))) ++first;
  while (last > first && IsBlankOrControl(text.at(last - 1))) --last;
  return text.mid(first, last - first);
}
