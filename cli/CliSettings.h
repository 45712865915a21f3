// CliSettings: how the command-line faces (`corvalen stamp`, `corvalen tags`)
// read their settings and their arguments alike.
#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;
class TSettings;

// What LoadCommandSettings found.
struct TCommandSettings {
  // Why the command must not run (a given file missing or unreadable); empty
  // when the settings are read.
  QString Refusal;
  // Set when the user's store could be read only in part (the defaults fill
  // the gaps); the command goes on.
  QString Warning;
};

// Reads a command's settings, which it never writes: from file when fileGiven
// (the file must exist and be readable: a missing one would quietly give the
// defaults), else from the user's store.
TCommandSettings LoadCommandSettings(TSettings& settings, bool fileGiven, const QString& file);

// Lays the look of the preset name, from the store settings reads, over
// settings; the reason why not (no such preset, a damaged one) when it cannot.
QString ApplyCommandPreset(TSettings& settings, const QString& name);

// Parses a command's arguments (command: "corvalen stamp") with the parser's
// options; "-name" is read as "--name". False when they do not parse:
// parser.errorText() and unknownOptionNames() say why.
bool ParseCommandLine(QCommandLineParser& parser, const QString& command, const QStringList& args);

// --skip-existing=name|content: the rule taken out of args (which keep a
// bare --skip-existing in its place, for the parser, whose flags take no
// value). Empty when no rule is given; rule "?" + the value when it is
// neither.
QString TakeSkipRule(QStringList& args);
// Applies a rule TakeSkipRule returned: content sets Common.SkipByContent,
// name clears it; false for an unknown one.
bool ApplySkipRule(const QString& rule, TSettings& settings);
