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

bool IsNameStartChar(char32_t C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || (C >= 0xC0 && C <= 0xD6) ||
         (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
         (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
         (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
         (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C) {
  return IsNameStartChar(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
         (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

bool IsXMLSpace(char32_t C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// Element content between I and End made only of white space and marks,
// raw or as character references.
bool IsBlankOrMarked(const char *P, qsizetype I, qsizetype End) {
  if (I >= End) return false;
  while (I < End) {
    if (IsXMLSpace(char32_t(P[I]))) {
      ++I;
    } else if (End - I >= 3 && memcmp(P + I, "\xEE\x80\x80", 3) == 0) {
      I += 3;
    } else if (End - I >= 4 && P[I] == '&' && P[I + 1] == '#') {
      const char *Semicolon = static_cast<const char *>(memchr(P + I, ';', size_t(End - I)));
      if (!Semicolon) return false;
      const bool Hex = P[I + 2] == 'x';
      bool Ok = false;
      const uint Code = QByteArray(P + I + 2 + Hex, Semicolon - (P + I + 2 + Hex)).toUInt(&Ok, Hex ? 16 : 10);
      if (!Ok || !(IsXMLSpace(Code) || Code == XMPInternal::BlankMark)) return false;
      I = Semicolon - P + 1;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace XMPInternal {

// A name without colon as XML namespaces define it. The DOM lets a few
// malformed names through; written out again they would make the packet
// unreadable, so such a packet is refused instead.
bool IsNCName(const QString &Name) {
  const QList<uint> Chars = Name.toUcs4();
  if (Chars.isEmpty() || !IsNameStartChar(Chars.front())) return false;
  return std::all_of(Chars.begin() + 1, Chars.end(), [](uint C) { return IsNameChar(C); });
}

// A linear scan over the markup, before the DOM sees it. Refuses any DOCTYPE
// (so no entity is ever declared, expanded or fetched), deep nesting and huge
// attribute counts. Malformed markup the scan cannot follow is refused too.
bool PassesPreScan(const QByteArray &Bytes) {
  const char *P = Bytes.constData();
  const qsizetype N = Bytes.size();
  int Depth = 0;
  auto StartsAt = [&](qsizetype I, const char *Text) {
    const qsizetype L = qsizetype(strlen(Text));
    return I + L <= N && memcmp(P + I, Text, size_t(L)) == 0;
  };
  qsizetype I = 0;
  while (I < N) {
    if (P[I] != '<') {
      ++I;
      continue;
    }
    if (StartsAt(I, "<!--")) {
      const qsizetype J = Bytes.indexOf("-->", I + 4);
      if (J < 0) return false;
      I = J + 3;
    } else if (StartsAt(I, "<![CDATA[")) {
      const qsizetype J = Bytes.indexOf("]]>", I + 9);
      if (J < 0) return false;
      I = J + 3;
    } else if (StartsAt(I, "<!")) {
      return false;  // DOCTYPE and other declarations
    } else if (StartsAt(I, "<?")) {
      const qsizetype J = Bytes.indexOf("?>", I + 2);
      if (J < 0) return false;
      I = J + 2;
    } else if (StartsAt(I, "</")) {
      const qsizetype J = Bytes.indexOf('>', I + 2);
      if (J < 0) return false;
      --Depth;
      I = J + 1;
    } else {
      char Quote = 0;
      int Attributes = 0;
      qsizetype K = I + 1;
      for (; K < N; ++K) {
        const char C = P[K];
        if (Quote) {
          if (C == Quote) Quote = 0;
        } else if (C == '"' || C == '\'') {
          Quote = C;
        } else if (C == '=') {
          ++Attributes;
        } else if (C == '>') {
          break;
        }
      }
      if (K >= N || Attributes > MaxAttributesPerElement) return false;
      if (P[K - 1] != '/' && ++Depth > MaxElementDepth) return false;
      I = K + 1;
    }
  }
  return true;
}

// Follows the markup as the pre-scan does; only text between a start tag
// and the end tag right after it is looked at.
QByteArray MarkBlankValues(const QByteArray &Bytes) {
  const char *P = Bytes.constData();
  const qsizetype N = Bytes.size();
  QByteArray Out;
  qsizetype Copied = 0, Content = -1;
  auto StartsAt = [&](qsizetype I, const char *Text) {
    const qsizetype L = qsizetype(strlen(Text));
    return I + L <= N && memcmp(P + I, Text, size_t(L)) == 0;
  };
  qsizetype I = 0;
  while (I < N) {
    if (P[I] != '<') {
      ++I;
      continue;
    }
    const qsizetype Tag = I;
    const char *Close = "";
    if (StartsAt(I, "<!--"))
      Close = "-->";
    else if (StartsAt(I, "<![CDATA["))
      Close = "]]>";
    else if (StartsAt(I, "<?"))
      Close = "?>";
    if (*Close || (I + 1 < N && P[I + 1] == '/')) {
      if (!*Close && Content >= 0 && IsBlankOrMarked(P, Content, Tag)) {
        Out.append(P + Copied, Content - Copied);
        Out.append("&#xE000;");
        Copied = Content;
      }
      const qsizetype J = Bytes.indexOf(*Close ? Close : ">", I + 1);
      if (J < 0) break;
      I = J + qsizetype(*Close ? strlen(Close) : 1);
      Content = -1;
      continue;
    }
    char Quote = 0;
    qsizetype K = I + 1;
    for (; K < N; ++K) {
      const char C = P[K];
      if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == '"' || C == '\'') {
        Quote = C;
      } else if (C == '>') {
        break;
      }
    }
    if (K >= N) break;
    Content = P[K - 1] == '/' ? -1 : K + 1;
    I = K + 1;
  }
  if (Copied == 0) return Bytes;
  Out.append(P + Copied, N - Copied);
  return Out;
}

QString UnmarkedBlankValue(const QString &Value) {
  if (Value.isEmpty() || Value.front() != QChar(BlankMark)) return Value;
  for (const QChar C : Value)
    if (C != QChar(BlankMark) && !IsXMLSpace(C.unicode())) return Value;
  return Value.mid(1);
}

}  // namespace XMPInternal
