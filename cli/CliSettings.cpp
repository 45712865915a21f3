// The settings and the argument parser shared by the command-line faces.
#include "cli/CliSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "platform/VisibleText.h"
#include "settings/Presets.h"
#include "settings/SettingsBase.h"

// Read-only mode is set before the first load, so nothing a command changes in settings afterwards
// reaches the store. The two sources differ in strictness: a given file that fails gives a
// Refusal, the user's own store only a Warning.
TCommandSettings LoadCommandSettings(TSettings& settings, bool fileGiven, const QString& file) {
  TCommandSettings result;
  settings.SetReadOnly(true);
  if (fileGiven) {
    if (!QFileInfo(file).isFile()) {
      result.Refusal = QStringLiteral("settings file '%1' not found").arg(VisibleText(file));
      return result;
    }
    settings.SetStoreFile(file);
    if (!settings.Load()) result.Refusal = QStringLiteral("settings file '%1' cannot be read").arg(VisibleText(file));
  } else if (!settings.Load()) {
    result.Warning = QStringLiteral("warning: your settings could not be read fully; defaults fill the gaps");
  }
  return result;
}

// Must run after LoadCommandSettings, because the presets are looked up in whatever store file
// settings points to by then. An unknown name is answered with the saved names.
QString ApplyCommandPreset(TSettings& settings, const QString& name) {
  const TPresets presets(settings.StoreFile());
  if (presets.Find(name).isEmpty()) {
    const QStringList names = presets.Names();
    const QString saved =
        names.isEmpty()
            ? QCoreApplication::translate("Stamp", "no preset is saved")
            : QCoreApplication::translate("Stamp", "saved presets: %1").arg(names.join(QStringLiteral(", ")));
    return QCoreApplication::translate("Stamp", "no preset named '%1' (%2)").arg(VisibleText(name), VisibleText(saved));
  }
  if (!presets.Load(name, settings))
    return QCoreApplication::translate("Stamp", "the preset '%1' cannot be read").arg(VisibleText(name));
  return QString();
}

bool ParseCommandLine(QCommandLineParser& parser, const QString& command, const QStringList& args) {
  // Qt's default mode would read -size as the short options s, i, z and e.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // QCommandLineParser skips the first entry as the program's name, so without command the first
  // real argument would be lost.
  return parser.parse(QStringList{command} + args);
}

QString TakeSkipRule(QStringList& args) {
  QString rule;
  for (QString& arg : args) {
    // After a bare -- everything is a file name, even one that looks like this option.
    if (arg == QLatin1String("--")) break;
    for (const QLatin1String option : {QLatin1String("--skip-existing="), QLatin1String("-skip-existing=")}) {
      if (!arg.startsWith(option)) continue;
      const QString value = arg.mid(option.size()).trimmed().toLower();
      // The question mark keeps a bad value apart from no rule: an empty value gives "?", which
      // ApplySkipRule refuses, while an empty rule passes and changes nothing.
      rule = value == QLatin1String("name") || value == QLatin1String("content") ? value : QChar('?') + value;
      arg = QStringLiteral("--skip-existing");
    }
  }
  return rule;
}

bool ApplySkipRule(const QString& rule, TSettings& settings) {
  if (rule.startsWith(QChar('?'))) return false;
  if (!rule.isEmpty()) settings.Common.SkipByContent = rule == QLatin1String("content");
  return true;
}
