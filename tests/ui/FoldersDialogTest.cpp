// The folders dialog: what its fields turn into, and when.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"
#include "ui/FoldersDialog.h"

namespace {

// Checks how the folders dialog turns typed names into stored output folders. One test types into
// a single field, presses OK and reads the settings. The other keeps one dialog through several
// showings to check loading, tidying on loss of focus, and leaving without OK. Names in the tests
// are written with a backslash, and this helper swaps in the platform's delimiter, so "Rest\"
// becomes "Rest/" where that is the slash.
QString D(const char* text) { return QString(text).replace('\\', QDir::separator()); }

}  // namespace

// Names are written with "\" and tested with the platform's delimiter.
TEST(FoldersDialog, OKSanitizesEveryField) {
  // A plain name gains one trailing delimiter, and one that already has it is kept. A name with an
  // inner or doubled delimiter, or with a character such as "?" or "<", is replaced whole by the
  // field's default and not repaired: "a\b" in EditRoot gives "Output\", not "a\".
  struct {
    const char* Field;
    const char* Typed;
    const char* Result;
  } cases[] = {
      {"EditRoot", "Out", "Out\\"},
      {"EditRoot", "Out\\", "Out\\"},
      {"EditRoot", "a\\b", "Output\\"},
      {"EditRoot", "\\", "Output\\"},
      {"EditRoot", "", ""},
      {"EditRoot", "what?", "Output\\"},
      {"EditStamped", "", "Stamped\\"},
      {"EditStamped", "Done", "Done\\"},
      {"EditStamped", "Done\\\\", "Stamped\\"},
      {"EditStamped", "a/b", "Stamped\\"},
      {"EditStamped", "caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93\\"},
      {"EditUnstamped", "x?y", "Unstamped\\"},
      {"EditUnstamped", "<x>", "Unstamped\\"},
      {"EditUnstamped", "Skipped", "Skipped\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " '" + c.Typed + "'");
    TSettings settings;
    settings.SetDefaults();
    auto output = settings.Output;
    // The dialog has no part in this value, but it lives in the same settings group as the
    // folders. Finding 77 again after OK shows that the group was not rebuilt from defaults.
    output.Quality = 77;
    settings.Output = output;
    TFoldersDialog dialog(settings);
    dialog.findChild<QLineEdit*>(c.Field)->setText(D(c.Typed));
    // The dialog is never shown in this test, so no field loses the focus. OK has to tidy the text
    // by itself.
    dialog.findChild<QPushButton*>("ButtonOK")->click();
    const QString expected = QString::fromUtf8(c.Result).replace('\\', QDir::separator());
    const QString got = QString(c.Field) == "EditRoot"      ? settings.Output.RootDir
                        : QString(c.Field) == "EditStamped" ? settings.Output.StampedDir
                                                            : settings.Output.UnstampedDir;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(settings.Output.Quality, 77);
  }
}

TEST(FoldersDialog, FieldsStartFromTheSettingsAndLosingFocusSanitizes) {
  TSettings settings;
  auto output = DefaultOutput();
  output.RootDir = "";
  output.StampedDir = "";
  output.UnstampedDir = D("Rest\\");
  settings.Output = output;
  TFoldersDialog dialog(settings);
  auto* root = dialog.findChild<QLineEdit*>("EditRoot");
  auto* stamped = dialog.findChild<QLineEdit*>("EditStamped");
  auto* unstamped = dialog.findChild<QLineEdit*>("EditUnstamped");
  EXPECT_EQ(root->text(), "");
  EXPECT_EQ(stamped->text(), D("Stamped\\"));
  EXPECT_EQ(unstamped->text(), D("Rest\\"));
  EXPECT_EQ(root->toolTip(), "Default suggested output subfolder");

  // Focus events reach a field only in a shown, active window, and the pending events are
  // processed so that the root really holds the focus before it is moved on.
  dialog.show();
  dialog.activateWindow();
  root->setFocus();
  root->setText("Mine");
  QApplication::processEvents();
  stamped->setFocus();  // the root loses the focus
  QApplication::processEvents();
  EXPECT_EQ(root->text(), D("Mine\\"));

  // Closing without OK, or Cancel, leaves the settings alone, and the next
  // showing starts from them again.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Cancel" : "close box");
    dialog.show();
    root->setText("Mine");
    // A name with a colon is left in the field on purpose: leaving without OK must not carry it,
    // or a tidied form of it, into the settings.
    stamped->setText("x:y");
    if (cancel)
      dialog.findChild<QPushButton*>("ButtonCancel")->click();
    else
      dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings.Output, output);
    // The same dialog object is shown again, so the fields must be reloaded at each showing and
    // not just in the constructor.
    dialog.show();
    EXPECT_EQ(root->text(), "");
    EXPECT_EQ(stamped->text(), D("Stamped\\"));
    EXPECT_EQ(unstamped->text(), D("Rest\\"));
    dialog.close();
  }
}
