// Languages: the window's translations, carried as :/i18n/corvalen_xx.qm,
// and Qt's own from the system's Qt translations folder.
#include "ui/Languages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// The translators installed, so that a second call replaces them.
std::unique_ptr<QTranslator> gOwn;
std::unique_ptr<QTranslator> gQt;

// Qt does not take ownership of an installed translator, so the slot must keep it alive while it
// is in use. A null next just empties the slot.
void Replace(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> next) {
  if (slot) QCoreApplication::removeTranslator(slot.get());
  slot = std::move(next);
  if (slot) QCoreApplication::installTranslator(slot.get());
}

// "system" is in the list but is no language, so it is refused here and ResolvedLanguage goes on
// to the system's own languages.
bool Spoken(const QString& code) {
  for (const TWindowLanguage& l : WindowLanguages())
    if (l.Code == code && code != QLatin1String("system")) return true;
  return false;
}

}  // namespace

const QList<TWindowLanguage>& WindowLanguages() {
  // "system" must stay first: SelectLanguage falls back to index 0.
  static const QList<TWindowLanguage> languages{{QStringLiteral("system"), QString()},
                                                {QStringLiteral("en"), QStringLiteral("English")},
                                                {QStringLiteral("de"), QStringLiteral("Deutsch")},
                                                {QStringLiteral("fr"), QStringLiteral("Français")},
                                                {QStringLiteral("es"), QStringLiteral("Español")}};
  return languages;
}

QString ResolvedLanguage(const QString& setting, const QLocale& system) {
  if (Spoken(setting)) return setting;
  for (const QString& name : system.uiLanguages()) {
    // Reduces a locale to its bare language: "de-AT" becomes "de_AT", then "de", which matches a
    // listed code.
    const QString code = QLocale(name).name().section(QLatin1Char('_'), 0, 0);
    if (Spoken(code)) return code;
  }
  return QStringLiteral("en");
}

bool InstallLanguage(const QString& code) {
  // The source texts are already English, so removing both translators is enough.
  if (code == QLatin1String("en")) {
    Replace(gOwn, nullptr);
    Replace(gQt, nullptr);
    return true;
  }
  auto own = std::make_unique<QTranslator>();
  const bool found = own->load(QStringLiteral(":/i18n/corvalen_%1.qm").arg(code));
  // A failed load still removes the previous translation, so the window shows its English source
  // texts rather than the language before.
  Replace(gOwn, found ? std::move(own) : nullptr);
  // Qt's own texts (the buttons of message boxes, the file dialogs); none
  // when the system lacks them.
  auto qt = std::make_unique<QTranslator>();
  const bool qtFound =
      qt->load(QStringLiteral("qtbase_%1").arg(code), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // A missing Qt translation does not affect the result, which reports only the program's own.
  Replace(gQt, qtFound ? std::move(qt) : nullptr);
  return found;
}

// Swaps only the program's translator; Qt's stays as InstallLanguage last left it.
bool InstallTranslationFile(const QString& path) {
  auto own = std::make_unique<QTranslator>();
  const bool found = own->load(path);
  Replace(gOwn, found ? std::move(own) : nullptr);
  return found;
}

// Created without a parent, so the caller must give it one or delete it. Each item carries its
// code as data, which SelectLanguage and ChosenLanguage rely on.
QComboBox* MakeLanguageList() {
  auto* list = new QComboBox;
  list->setObjectName("ComboBoxLanguage");
  for (const TWindowLanguage& l : WindowLanguages())
    list->addItem(l.Name.isEmpty() ? QCoreApplication::translate("TSettingsDialog", "As the system") : l.Name, l.Code);
  list->setToolTip(QCoreApplication::translate("TSettingsDialog", "The window's language, from the next start on"));
  return list;
}

void SelectLanguage(QComboBox* list, const QString& setting) {
  const int at = list->findData(setting);
  // findData gives -1 for an unlisted setting, which then shows as "system", in line with
  // ResolvedLanguage.
  list->setCurrentIndex(at < 0 ? 0 : at);
}

QString ChosenLanguage(const QComboBox* list) { return list->currentData().toString(); }
