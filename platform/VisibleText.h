// VisibleText: text that shows as one line, whatever it holds, and the trim
// of blanks and control characters that values and names get.
//
// File names and metadata values may hold line breaks, terminal escape
// sequences, other control characters or invisible ones that reorder the line
// (a right-to-left override turns the rest of a name around). Printed raw they
// split a log line in two (forging a second one), drive the terminal or
// disguise a name; shown through here each is a visible escape instead.
#pragma once

#include <QString>

// \r, \n and \t as themselves; every other C0 or C1 control character and
// DEL as \xNN; the Unicode line and paragraph separators and the format
// characters (bidirectional controls such as U+202E, direction marks, zero-width
// characters, U+FEFF) as \uNNNN, or \UNNNNNNNN beyond the first plane.
// With keepTabs a tab stays a tab (it neither breaks a line nor moves back).
QString VisibleText(const QString& text, bool keepTabs = false);

// A blank or a C0 control character (U+0000 to U+0020).
inline bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

// text without the blanks and C0 control characters at either end:
// " \tCanon\0" becomes "Canon". Unlike QString::trimmed, other Unicode
// white space stays.
QString TrimBlanksAndControls(const QString& text);
