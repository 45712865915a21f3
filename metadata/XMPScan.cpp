// XMPScan: the pre-scan that guards the DOM (siblings: see XMPInternal.h).
// It runs over the raw markup in one pass, so that nothing the DOM would
// choke on, expand or fetch ever reaches it.
#include "metadata/XMPInternal.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Limits of the pre-scan that guards the DOM: nesting and attributes per
// element far beyond any real packet, small enough that the DOM's quadratic
// attribute handling and recursive tree teardown stay harmless.
constexpr int MaxElementDepth = 512;
constexpr int MaxAttributesPerElement = 512;

bool IsNameStartChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXMLSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Element content between i and end made only of white space and marks,
// raw or as character references.
bool IsBlankOrMarked(const char *p, qsizetype i, qsizetype end) {
  if (i >= end) return false;
  while (i < end) {
    if (IsXMLSpace(char32_t(p[i]))) {
      ++i;
    } else if (end - i >= 3 && memcmp(p + i, "\xEE\x80\x80", 3) == 0) {
      i += 3;
    } else if (end - i >= 4 && p[i] == '&' && p[i + 1] == '#') {
      const char *Semicolon = static_cast<const char *>(memchr(p + i, ';', size_t(end - i)));
      if (!Semicolon) return false;
      const bool Hex = p[i + 2] == 'x';
      bool Ok = false;
      const uint Code = QByteArray(p + i + 2 + Hex, Semicolon - (p + i + 2 + Hex)).toUInt(&Ok, Hex ? 16 : 10);
      if (!Ok || !(IsXMLSpace(Code) || Code == XMPInternal::BlankMark)) return false;
      i = Semicolon - p + 1;
    } else {
      return false;
    }
  }
  return true;
}

// Whether the markup has text at i.
bool StartsAt(const QByteArray &bytes, qsizetype i, const char *text) {
  const qsizetype L = qsizetype(strlen(text));
  return i + L <= bytes.size() && memcmp(bytes.constData() + i, text, size_t(L)) == 0;
}

// The '>' that ends the start tag opened at i (quoted values may hold '>'),
// or the markup's size when there is none; attributes counts its '=' signs.
qsizetype StartTagEnd(const QByteArray &bytes, qsizetype i, int *attributes = nullptr) {
  const char *P = bytes.constData();
  const qsizetype N = bytes.size();
  char Quote = 0;
  qsizetype K = i + 1;
  for (; K < N; ++K) {
    const char C = P[K];
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '"' || C == '\'') {
      Quote = C;
    } else if (C == '=') {
      if (attributes) ++*attributes;
    } else if (C == '>') {
      break;
    }
  }
  return K;
}

}  // namespace

namespace XMPInternal {

// A name without colon as XML namespaces define it. The DOM lets a few
// malformed names through; written out again they would make the packet
// unreadable, so such a packet is refused instead.
bool IsNCName(const QString &name) {
  const QList<uint> Chars = name.toUcs4();
  if (Chars.isEmpty() || !IsNameStartChar(Chars.front())) return false;
  return std::all_of(Chars.begin() + 1, Chars.end(), [](uint c) { return IsNameChar(c); });
}

// A linear scan over the markup, before the DOM sees it. Refuses any DOCTYPE
// (so no entity is ever declared, expanded or fetched), deep nesting and huge
// attribute counts. Malformed markup the scan cannot follow is refused too.
bool PassesPreScan(const QByteArray &bytes) {
  const char *P = bytes.constData();
  const qsizetype N = bytes.size();
  int Depth = 0;
  qsizetype I = 0;
  while (I < N) {
    if (P[I] != '<') {
      ++I;
      continue;
    }
    if (StartsAt(bytes, I, "<!--")) {
      const qsizetype J = bytes.indexOf("-->", I + 4);
      if (J < 0) return false;
      I = J + 3;
    } else if (StartsAt(bytes, I, "<![CDATA[")) {
      const qsizetype J = bytes.indexOf("]]>", I + 9);
      if (J < 0) return false;
      I = J + 3;
    } else if (StartsAt(bytes, I, "<!")) {
      return false;  // DOCTYPE and other declarations
    } else if (StartsAt(bytes, I, "<?")) {
      const qsizetype J = bytes.indexOf("?>", I + 2);
      if (J < 0) return false;
      I = J + 2;
    } else if (StartsAt(bytes, I, "</")) {
      const qsizetype J = bytes.indexOf('>', I + 2);
      if (J < 0) return false;
      --Depth;
      I = J + 1;
    } else {
      int Attributes = 0;
      const qsizetype K = StartTagEnd(bytes, I, &Attributes);
      if (K >= N || Attributes > MaxAttributesPerElement) return false;
      if (P[K - 1] != '/' && ++Depth > MaxElementDepth) return false;
      I = K + 1;
    }
  }
  return true;
}

// Follows the markup as the pre-scan does; only text between a start tag
// and the end tag right after it is looked at.
QByteArray MarkBlankValues(const QByteArray &bytes) {
  const char *P = bytes.constData();
  const qsizetype N = bytes.size();
  QByteArray Out;
  qsizetype Copied = 0, Content = -1;
  qsizetype I = 0;
  while (I < N) {
    if (P[I] != '<') {
      ++I;
      continue;
    }
    const qsizetype Tag = I;
    const char *Close = "";
    if (StartsAt(bytes, I, "<!--"))
      Close = "-->";
    else if (StartsAt(bytes, I, "<![CDATA["))
      Close = "]]>";
    else if (StartsAt(bytes, I, "<?"))
      Close = "?>";
    if (*Close || (I + 1 < N && P[I + 1] == '/')) {
      if (!*Close && Content >= 0 && IsBlankOrMarked(P, Content, Tag)) {
        Out.append(P + Copied, Content - Copied);
        Out.append("&#xE000;");
        Copied = Content;
      }
      const qsizetype J = bytes.indexOf(*Close ? Close : ">", I + 1);
      if (J < 0) break;
      I = J + qsizetype(*Close ? strlen(Close) : 1);
      Content = -1;
      continue;
    }
    const qsizetype K = StartTagEnd(bytes, I);
    if (K >= N) break;
    Content = P[K - 1] == '/' ? -1 : K + 1;
    I = K + 1;
  }
  if (Copied == 0) return bytes;
  Out.append(P + Copied, N - Copied);
  return Out;
}

QString UnmarkedBlankValue(const QString &value) {
  if (value.isEmpty() || value.front() != QChar(BlankMark)) return value;
  for (const QChar C : value)
    if (C != QChar(BlankMark) && !IsXMLSpace(C.unicode())) return value;
  return value.mid(1);
}

}  // namespace XMPInternal
