// Languages: the languages the window speaks, which one a setting asks for,
// and the translators that make the program and Qt's own dialogs speak it.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QComboBox;

struct TWindowLanguage {
  QString Code;  // the setting's value: "system", "en", "de", ...
  QString Name;  // in the language itself ("Deutsch"), never translated; empty for "system"
};

// "system" first, then English and each language with a translation.
const QList<TWindowLanguage>& WindowLanguages();

// The language a setting (Common.Language) asks for: "system" gives the first
// of the system's languages that the window speaks, English when none; an
// unknown value counts as "system".
QString ResolvedLanguage(const QString& setting, const QLocale& system = QLocale::system());

// Makes the application speak code ("en": the texts as written): the
// program's own translation and Qt's for its standard dialogs. A second call
// replaces what the first installed. False when the program's own is missing.
bool InstallLanguage(const QString& code);

// Installs the translation file at path instead (tests: the pseudo-translation).
bool InstallTranslationFile(const QString& path);

// The settings window's choice of language, filled with WindowLanguages().
QComboBox* MakeLanguageList();
void SelectLanguage(QComboBox* list, const QString& setting);
QString ChosenLanguage(const QComboBox* list);
