// The window's languages: every text a window shows goes through tr() (with
// a pseudo-translation that marks each translatable text, no window shows an
// unmarked word), each language's translation is complete, the language
// setting is followed, and the stamp's dates are the same in every language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

#include "engine/RunWording.h"
#include "settings/LogBase.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"
#include "tests/support/WidgetApplication.h"
#include "ui/AboutDialog.h"
#include "ui/FoldersDialog.h"
#include "ui/FontDialog.h"
#include "ui/Languages.h"
#include "ui/LogWindow.h"
#include "ui/LogoDialog.h"
#include "ui/MainWindow.h"
#include "ui/ManualWindow.h"
#include "ui/PreviewWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/TagReference.h"

namespace {

// Looks for untranslated text by installing a pseudo-translation that puts each translated text
// between "[!!" and "!!]". ShownTexts gathers what a window displays, Unmarked removes the marked
// parts, values and names, and HasWords tells whether a word is left, which then counts as a
// failure. Other tests compare the .ts files with each other or install real languages and check
// the wording. The installed language and the default settings file belong to the whole process,
// so the fixture resets both after each of its tests.
const QString kPseudo = QStringLiteral(CORVALEN_BINARY_DIR "/corvalen_pseudo.qm");
// A sample photo whose own data the tests rely on: its camera model, a GPS position and a date in
// 2008.
const QString kPhoto = QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg");

// Lists whose items are values, not words: date and time patterns, fonts with
// their styles (the font's own names), the languages by their own names. The
// font list's hint is the font's name.
const QStringList kValueLists{"ComboBoxDate", "ComboBoxTime", "ComboBoxLanguage", "ComboBoxFont", "ComboBoxStyle"};
// Words that are names, the same in every language.
const QStringList kNames{"Corvalen", "Quenderby", "EXIF", "IPTC", "XMP", "PNG", "SVG", "JPEG", "ICC", "UTC", "px"};

// What is left of a text once the marked parts are taken out, and the values
// (tags, paths, numbers, names) that need no translation.
QString Unmarked(QString text) {
  // Matches an innermost marked part only, since no further "[!!" may occur inside it. The loop
  // repeats until nothing changes, which peels nested marks from the inside out: "[!!a [!!b!!]
  // c!!]" loses b first and then the rest. [\s\S] lets a mark run over line breaks.
  static const QRegularExpression marked(R"(\[!!((?!\[!!)[\s\S])*?!!\])");
  for (QString before; before != text;) {
    before = text;
    text.replace(marked, QStringLiteral(" "));
  }
  // Applied after the marks are gone. A path at the end of a marked text would otherwise swallow
  // the closing "!!]" with its last part, and the mark would no longer be recognised.
  static const QRegularExpression values(R"(%[^%\s]+%|\S*[/\\]\S*|\S+\.(jpg|jpeg|png|svg|log)\b)",
                                         QRegularExpression::CaseInsensitiveOption);
  text.replace(values, QStringLiteral(" "));
  // Removes whole words only, so "PNG" goes while a longer word that contains it stays. The names
  // consist of plain letters and need no escaping in the pattern.
  for (const QString& name : kNames) text.replace(QRegularExpression("\\b" + name + "\\b"), QStringLiteral(" "));
  return text;
}

// A word is two or more letters in a row, in whatever script. Numbers, punctuation and single
// letters left over, as in "3 x 4", do not count.
bool HasWords(const QString& text) { return QRegularExpression(QStringLiteral("\\p{L}{2,}")).match(text).hasMatch(); }

// Qt's own dialogs (a colour dialog inside the font window) speak Qt's translation.
bool InQtsOwnDialog(QWidget* w) {
  // Walks up the parents, starting with the widget itself, so a button deep inside a colour dialog
  // is recognised too.
  for (; w; w = w->parentWidget())
    if (qobject_cast<QColorDialog*>(w) || qobject_cast<QFileDialog*>(w)) return true;
  return false;
}

// Every text a window shows: titles, captions, hints, placeholders, list
// items, menus, table headings. Documents (the manual) and what the user typed are not.
QStringList ShownTexts(QWidget* window) {
  QStringList texts;
  // Puts the object name and ": " in front of the text, so a failure tells which widget shows it.
  // Callers cut this prefix off again before looking for words.
  auto add = [&texts](QObject* at, const QString& text) {
    if (!text.isEmpty()) texts << at->objectName() + ": " + text;
  };
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  // findChildren does not return the window itself, whose title and hint count too.
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    if (InQtsOwnDialog(w)) continue;
    if (w->isWindow()) add(w, w->windowTitle());
    if (w->objectName() != "ComboBoxFont") add(w, w->toolTip());
    add(w, w->statusTip());
    for (QAction* a : w->actions()) add(a, a->text() + " " + a->toolTip());
    // Separate checks and not an else chain, because one widget can match several: a QSpinBox is
    // also a QAbstractSpinBox and gives its special text as well as its prefix and suffix.
    if (auto* l = qobject_cast<QLabel*>(w)) add(l, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g, g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) add(e, e->placeholderText());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) add(e, e->placeholderText());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) add(s, s->specialValueText());
    if (auto* s = qobject_cast<QSpinBox*>(w)) add(s, s->prefix() + s->suffix());
    if (auto* c = qobject_cast<QComboBox*>(w); c && !kValueLists.contains(c->objectName()))
      for (int i = 0; i < c->count(); ++i) add(c, c->itemText(i));
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) add(t, t->tabText(i));
    if (auto* m = qobject_cast<QMenu*>(w)) add(m, m->title());
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
      // A column without a heading set has no header item, hence the null check.
      for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)) add(t, t->horizontalHeaderItem(c)->text());
      // The tag reference: the meanings (the tags are tags, the examples the photo's).
      for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 1)) add(t, t->item(r, 1)->text());
    }
  }
  return texts;
}

// Settings that are created without a store file of their own use the default one. SetUp points it
// into the temporary directory before a test builds a window, and TearDown restores it together
// with English, because both would otherwise reach the tests that run later.
class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // directory.
    ASSERT_TRUE(FDir.isValid());
    TSettings::SetDefaultStoreFile(FDir.filePath("Corvalen.conf"));
  }
  void TearDown() override {
    InstallLanguage("en");
    TSettings::SetDefaultStoreFile(QString());
  }
  QTemporaryDir FDir;
};

TEST_F(TranslationTest, NoWindowShowsATextThatBypassesTr) {
  // Installed before the windows are created, so the texts they set while being built already pass
  // through the pseudo-translation.
  ASSERT_TRUE(InstallTranslationFile(kPseudo)) << kPseudo.toStdString();
  const QString source = FDir.filePath("in/");
  ASSERT_TRUE(QDir().mkpath(source));
  ASSERT_TRUE(QFile::copy(kPhoto, source + "DSCN0010.jpg"));

  auto w = std::make_unique<TMainWindow>();
  w->CreateSecondaryWindows();
  w->EditSrc->setText(source);
  w->EditDst->setText(FDir.filePath("out/"));
  w->StatusPanel0->clear();
  // Each window in the state in which it shows the most text.
  w->FPreviewWindow->ShowPreview("%date%", w->Settings().SFont);
  // Collected now because ButtonPreviewClick below switches the same window to a photo. The loop
  // further down collects it again in that second state.
  QStringList texts = ShownTexts(w->FPreviewWindow);
  w->ButtonPreviewClick();
  ASSERT_TRUE(w->FPreviewWindow->ShowsPhoto());
  // Puts the progress window into the middle of a run, with a photo's path and a total of 3 to
  // show.
  w->FProgressWindow->PhotoBegun(0, 3, source + "DSCN0010.jpg");
  w->FLogWindow->show();
  w->ShowTagReference();
  w->ShowManual();
  EXPECT_TRUE(w->FTagReference->PhotoLabel()->text().contains("DSCN0010.jpg"));
  for (QWidget* window : std::initializer_list<QWidget*>{
           w.get(), w->FSettingsDialog, w->FFontDialog, w->FLogoDialog, w->FFoldersDialog, w->FLogWindow,
           w->FPreviewWindow, w->FProgressWindow, w->FAboutDialog, w->FTagReference, w->FManualWindow})
    texts << ShownTexts(window);
  for (QMenu* menu : w->findChildren<QMenu*>()) texts << ShownTexts(menu);
  // A floor for the number of texts, so the test cannot pass merely because hardly anything was
  // collected.
  EXPECT_GT(texts.size(), 200);
  // Keeps the texts with their widget's name, while the check uses only what follows the first ":
  // ". "ButtonOK: [!!OK!!]" gives "[!!OK!!]", which Unmarked reduces to a blank, so it is not
  // listed.
  QStringList bare;
  for (const QString& text : texts)
    if (HasWords(Unmarked(text.section(": ", 1)))) bare << text;
  // The preview window was collected twice, and a widget can be reached from more than one window
  // of the list.
  bare.removeDuplicates();
  EXPECT_TRUE(bare.isEmpty()) << bare.size() << " texts shown without tr():\n" << bare.join('\n').toStdString();
  // The run's own words, the summary's plural among them.
  TBatchResult result;
  // A count of 3 brings out the plural form of the summary.
  result.PhotoCount = result.VisitedCount = 3;
  for (const QString& text : {RunSummary(result), RefusalText(rrNoPhotos), DryRunSummaryText(2, 3, 4)})
    EXPECT_FALSE(HasWords(Unmarked(text))) << text.toStdString();
  w->FTagReference->close();
  w->FManualWindow->close();
  w->FLogWindow->hide();
}

// A run's words, as the log and the window show them: each line is marked
// but for the photo's path, its time stamp and numbers.
TEST_F(TranslationTest, ARunsLinesAndSummaryGoThroughTr) {
  ASSERT_TRUE(InstallTranslationFile(kPseudo));
  const QString source = FDir.filePath("in/");
  ASSERT_TRUE(QDir().mkpath(source));
  ASSERT_TRUE(QFile::copy(kPhoto, source + "DSCN0010.jpg"));
  QFile other(source + "notes.txt");
  // A file that is no photo, so the source folder holds more than the one picture.
  ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("notes") == 5);
  other.close();

  auto w = std::make_unique<TMainWindow>();
  w->CreateSecondaryWindows();
  TCommon c = w->Settings().Common;
  c.EXIFWarning = c.OpenFolder = c.Shutdown = false;
  w->Settings().Common = c;
  TLog log = w->Settings().Log;
  // With this filter off, the log is not limited to failures and the lines of a successful run are
  // checked as well.
  log.FailsOnly = false;
  w->Settings().Log = log;
  // This hook and the next replace the real actions, so the test opens no folder and does not
  // switch off the machine.
  w->OpenFolder = [](const QString&) { return true; };
  w->PowerOff = [] {};
  w->EditSrc->setText(source);
  w->EditDst->setText(FDir.filePath("out/"));
  QStringList shown;
  QTimer boxes;
  // A modal message box runs its own event loop and holds up the code that opened it. The timer
  // keeps firing inside that loop, records the box's text and presses a button, which lets the run
  // continue.
  boxes.setInterval(5);
  QObject::connect(&boxes, &QTimer::timeout, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown << box->text();
      // Ok or Yes where the box has one; else (a question of the run's) its first answer.
      QAbstractButton* answer =
          box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::Yes);
      if (!answer && !box->buttons().isEmpty()) answer = box->buttons().first();
      if (answer) answer->click();
    }
  });
  boxes.start();
  for (int run = 0; run < 2; ++run) {  // the second finds the photo stamped in the destination
    QEventLoop loop;
    // The run may already be over when ButtonProcessClick returns. Calling quit() on a loop that
    // has not started has no effect, so without this flag exec() would then wait for a signal that
    // has already passed.
    bool over = false;
    const QMetaObject::Connection done = QObject::connect(w.get(), &TMainWindow::RunOver, &loop, [&] {
      over = true;
      loop.quit();
    });
    w->ButtonProcessClick();
    if (!over) loop.exec();
    QObject::disconnect(done);
  }
  boxes.stop();
  // Adds the log and both status panels to the message boxes, so the places where a run speaks to
  // the user go through one check.
  shown << w->Log().Lines() << w->StatusPanel0->text() << w->StatusPanel1->text();
  QStringList bare;
  for (const QString& text : shown)
    if (HasWords(Unmarked(text))) bare << text;
  EXPECT_GT(shown.size(), 4);
  EXPECT_TRUE(bare.isEmpty()) << bare.join('\n').toStdString();
}

// The texts of a .ts file ("context|source"): every one with all, else only
// those whose translation is finished and filled in (each plural form).
QSet<QString> TranslatedTexts(const QString& path, bool all) {
  QFile file(path);
  // An empty set makes the callers fail: too few marked texts in one case, each text reported as
  // missing in the other.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  QSet<QString> texts;
  // Kept between elements: a context's name comes once and applies to the messages after it, while
  // the source text is replaced with each message.
  QString context, source;
  bool done = true;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // The entry is made at the end of the message, when its source and the state of its
    // translation have both been read.
    if (token == QXmlStreamReader::EndElement && xml.name() == u"message" && (all || done))
      texts.insert(context + "|" + source);
    if (token != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"name") context = xml.readElementText();
    if (xml.name() == u"source") source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml.name() == u"translation") {
      // A type attribute marks a translation that is not finished. It has to be read here, since
      // readElementText moves the reader on past the start element.
      done = xml.attributes().value("type").isEmpty();
      // Plural forms are child elements, which readElementText would reject as an error without
      // this option. Their texts are joined, so one filled form hides an empty one; the language
      // test searches the file for empty forms separately.
      done = !xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().isEmpty() && done;
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString() << " at line "
                               << xml.lineNumber();
  return texts;
}

// Each language's file translates every text the sources mark (the
// pseudo-translation holds them all): scripts/update-translations adds new ones.
TEST_F(TranslationTest, EachLanguageTranslatesEveryText) {
  // Takes each entry whatever the state of its translation, because here only the list of source
  // texts matters.
  const QSet<QString> marked = TranslatedTexts(QStringLiteral(CORVALEN_BINARY_DIR "/corvalen_pseudo.ts"), true);
  EXPECT_GT(marked.size(), 300);
  for (const char* code : {"de", "fr", "es"}) {
    const QSet<QString> translated =
        TranslatedTexts(QStringLiteral(CORVALEN_SOURCE_DIR "/translations/corvalen_%1.ts").arg(code), false);
    // The difference of the two sets is what this language lacks. A QSet has no fixed order, so
    // sorting makes the first one named in a failure the same from run to run.
    QStringList missing = (marked - translated).values();
    missing.sort();
    QFile ts(QStringLiteral(CORVALEN_SOURCE_DIR "/translations/corvalen_%1.ts").arg(code));
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
    // Catches a plural with only some of its forms filled in, which TranslatedTexts counts as
    // translated.
    EXPECT_FALSE(ts.readAll().contains("<numerusform></numerusform>")) << code;
    EXPECT_TRUE(missing.isEmpty()) << code << ": " << missing.size()
                                   << " texts untranslated, the first: " << missing.value(0).toStdString();
  }
}

TEST_F(TranslationTest, TheSettingChoosesTheLanguageAndSystemFollowsTheSystem) {
  // A known language in the setting wins over the system's. "system" takes the language of the
  // system's locale, whatever the country, and falls back to English where there is no
  // translation, as for it_IT. An unknown code such as "xx" is treated like "system", so with
  // es_MX it gives "es".
  struct {
    const char* Setting;
    const char* System;
    const char* Resolved;
  } cases[] = {
      {"system", "de_DE", "de"}, {"system", "fr_CA", "fr"}, {"system", "es_ES", "es"}, {"system", "it_IT", "en"},
      {"system", "en_GB", "en"}, {"de", "fr_FR", "de"},     {"en", "de_DE", "en"},     {"xx", "es_MX", "es"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvedLanguage(c.Setting, QLocale(c.System)), c.Resolved) << c.Setting << " " << c.System;

  ASSERT_TRUE(InstallLanguage("de"));
  TSettings settings;
  TSettingsDialog dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "Einstellungen");
  EXPECT_EQ(RefusalText(rrNoPhotos), "Keine Fotos gefunden!");
  // One photo and five photos ask for the two plural forms, "Foto" and "Fotos".
  TBatchResult one;
  one.PhotoCount = one.VisitedCount = 1;
  EXPECT_TRUE(RunSummary(one).startsWith("1 von 1 Foto ")) << RunSummary(one).toStdString();
  TBatchResult five;
  five.PhotoCount = five.VisitedCount = 5;
  EXPECT_TRUE(RunSummary(five).startsWith("5 von 5 Fotos ")) << RunSummary(five).toStdString();
  // Qt's own dialogs too, where the system has Qt's translations.
  if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
  // The summaries below use the same two results as before: the wording is chosen when RunSummary
  // is called and is not stored in the result.
  InstallLanguage("en");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  EXPECT_TRUE(RunSummary(one).startsWith("1 of 1 photo stamped")) << RunSummary(one).toStdString();
  EXPECT_TRUE(RunSummary(five).startsWith("5 of 5 photos stamped")) << RunSummary(five).toStdString();
}

TEST_F(TranslationTest, TheStampsDatesKeepTheirPatternInEveryLanguage) {
  TSettings settings;
  TFormat format = settings.Format;
  // Asks for the month and the weekday as words, the parts a translation or a locale could change.
  format.Date = "DD MMMM YYYY (DDDD)";
  format.Time = "HH:NN";
  settings.Format = format;
  // Taken before another language is installed, as the text the German, French and Spanish runs
  // must match exactly.
  const QStringList english = TagExamples(kPhoto, 1, settings);
  ASSERT_FALSE(english.isEmpty());
  for (const char* code : {"de", "fr", "es"}) {
    ASSERT_TRUE(InstallLanguage(code));
    EXPECT_EQ(TagExamples(kPhoto, 1, settings), english) << code;
  }
  // Makes sure the compared examples really contain the photo's date; equal lists without one
  // would prove nothing.
  EXPECT_TRUE(english.join(' ').contains("2008")) << english.join(' ').toStdString();
}

TEST(ManualHtml, DrawsSectionsListsFontsAndVerbatimBlocks) {
  // A small manual page in man macros: a comment, the title, two sections, an option with its
  // text, and a verbatim block. The alternating bold and italic of .BI must turn the option line
  // into "--text" in bold and " TEXT" in italics, and the verbatim block must have its "<", ">"
  // and "&" escaped.
  const QString html = ManualHtml(
      ".\\\" a comment\n.TH CORVALEN 1 \"2026-12-31\" \"Corvalen 1.5\"\n.SH NAME\ncorvalen \\- stamp\n"
      ".SH OPTIONS\n.TP\n.BI \\-\\-text \" TEXT\"\nA line, \\fBbold\\fR and \\(aqquoted\\(aq.\n.PP\n.RS\n.nf\n"
      "a <b> & c\n.fi\n.RE\n");
  EXPECT_TRUE(html.contains("<h1>corvalen(1)</h1>")) << html.toStdString();
  EXPECT_TRUE(html.contains("<h2>NAME</h2>"));
  EXPECT_TRUE(html.contains("corvalen - stamp"));
  EXPECT_TRUE(html.contains("<dt><b>--text</b><i> TEXT</i></dt><dd>"));
  EXPECT_TRUE(html.contains("<b>bold</b> and 'quoted'."));
  EXPECT_TRUE(html.contains("<pre>a &lt;b&gt; &amp; c\n</pre>"));
  EXPECT_FALSE(html.contains("comment"));
  // No font escape may be left over as text once the bold part has been converted.
  EXPECT_FALSE(html.contains("\\f"));
}

TEST(ManualWindow, ShowsTheInstalledManualPagesText) {
  TManualWindow window;
  const QString text = window.Browser()->toPlainText();
  EXPECT_TRUE(text.contains("corvalen - stamp the date or any text onto a whole folder of photos"))
      << text.left(300).toStdString();
  EXPECT_TRUE(text.contains("--dry-run"));
  // The page is written with a placeholder for the version. The window must show it filled in,
  // which the next check compares with the version of this build.
  EXPECT_FALSE(text.contains("@PROJECT_VERSION@"));
  EXPECT_TRUE(text.contains("Corvalen " CORVALEN_VERSION));
}

TEST(TagReference, ListsEveryTagOfTheTemplateWithItsMeaningAndThePhotosValue) {
  TTagReference reference;
  QTableWidget* table = reference.Table();
  // Filled row by row from column 0, so a tag's position in this list is also its row in the
  // table. The example lambda relies on that to find the value in column 2.
  QStringList tags;
  for (int r = 0; r < table->rowCount(); ++r) tags << table->item(r, 0)->text();
  for (const QString& tag : StampTagNames()) EXPECT_TRUE(tags.contains(tag)) << tag.toStdString();
  TSettings settings;
  // The 7 is the counter value and must come back as the example for "%counter%"; the model and
  // the file name come from the photo.
  reference.ShowFor(kPhoto, 7, settings);
  auto example = [&](const QString& tag) { return table->item(int(tags.indexOf(tag)), 2)->text(); };
  EXPECT_EQ(example("%model%"), "COOLPIX P6000");
  EXPECT_EQ(example("%filename%"), "DSCN0010");
  EXPECT_EQ(example("%counter%"), "7");
  EXPECT_FALSE(example("%gps%").isEmpty());
  EXPECT_TRUE(table->item(int(tags.indexOf("%model%")), 1)->text().contains("camera model"));
  // Without a photo, the examples of the photo shown before must not stay in the table.
  reference.ShowFor(QString(), 1, settings);
  EXPECT_TRUE(example("%model%").isEmpty());
  reference.close();
}

TEST_F(TranslationTest, TheTagMenuAndHelpOpenTheReferenceAndTheManual) {
  auto w = std::make_unique<TMainWindow>();
  w->CreateSecondaryWindows();
  // The last entry of the tag list is a command and not a tag: choosing it opens the reference and
  // must leave the stamp text as it was.
  const int last = w->ComboBoxTag->count() - 1;
  EXPECT_EQ(w->ComboBoxTag->itemText(last), "Tag reference...");
  const QString before = w->Memo->toPlainText();
  w->ComboBoxTagChange(last);
  EXPECT_TRUE(w->FTagReference->isVisible());
  EXPECT_EQ(w->Memo->toPlainText(), before);
  // A tag chosen in the reference goes into the stamp text.
  QTableWidget* table = w->FTagReference->Table();
  // Selects the row of "%model%" the way a user would; ButtonInsert then takes the tag from the
  // current row.
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 0)->text() == "%model%") table->setCurrentCell(r, 0);
  w->FTagReference->findChild<QAbstractButton*>("ButtonInsert")->click();
  EXPECT_TRUE(w->Memo->toPlainText().contains("%model%")) << w->Memo->toPlainText().toStdString();
  w->FTagReference->close();
  w->PopupMenuHelp->findChild<QAction*>("MIManual")->trigger();
  EXPECT_TRUE(w->FManualWindow->isVisible());
  w->FManualWindow->close();
  // The reference was closed above, so its being visible afterwards shows that this menu entry
  // opened it.
  w->PopupMenuHelp->findChild<QAction*>("MITags")->trigger();
  EXPECT_TRUE(w->FTagReference->isVisible());
  w->FTagReference->close();
}

}  // namespace
