// FolderNames: the path delimiter and the rule that every output folder name
// of the settings follows, so that the settings load and the folders dialog
// accept exactly the same names.
#pragma once

#include <QChar>
#include <QString>

// The platform's path delimiter ("/" here, "\" on Windows).
QChar PathDelimiter();
// True for a character that separates folders in a path on this platform
// ("/", and on Windows "\" too).
bool IsPathDelimiter(QChar c);

// A subfolder name holds one folder level, optionally with one trailing
// delimiter: not empty, not "." or ".." (nor dots and blanks alone), and none
// of  " * / : < > ? \ |  or a control character in it.
bool IsValidFolderName(const QString& name);
// The name when it is valid, else the fallback; then with the delimiter at its end.
QString SanitizedFolderName(const QString& name, const QString& fallback);
