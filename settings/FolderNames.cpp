// The folder-name rule of the settings.
#include "settings/FolderNames.h"

#include <QDir>

QChar PathDelimiter() { return QDir::separator(); }

bool IsPathDelimiter(QChar c) {
#ifdef Q_OS_WIN
  return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
  return c == QLatin1Char('/');
#endif
}

bool IsValidFolderName(const QString& name) {
  QString n = name;
  if (n.endsWith(PathDelimiter())) n.chop(1);
  if (n.isEmpty()) return false;
  static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
  bool onlyDots = true;
  for (const QChar c : n) {
    if (c.unicode() < 0x20 || forbidden.contains(c)) return false;
    if (c != QLatin1Char('.') && c != QLatin1Char(' ')) onlyDots = false;
  }
  // "." and ".." name the destination itself or its parent; Windows also
  // drops trailing dots and blanks, so "..." or ". ." would do the same.
  return !onlyDots;
}

QString SanitizedFolderName(const QString& name, const QString& fallback) {
  QString result = IsValidFolderName(name) ? name : fallback;
  if (!result.endsWith(PathDelimiter())) result += PathDelimiter();
  return result;
}
