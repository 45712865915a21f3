// The settings dialog driven through its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include "settings/SettingsBase.h"
#include "settings/SettingsStore.h"
#include "tests/support/WidgetApplication.h"
#include "ui/FoldersDialog.h"
#include "ui/SettingsDialog.h"

namespace {

// Drives the settings dialog through its named child controls and checks what reaches the
// TSettings object and the settings file. A test sets fields of the fixture's settings, builds a
// dialog over them with MakeDialog, works the controls that Control finds by object name, and
// presses a button with Click. What was saved is then read back raw through TSettingsStore or
// through a second TSettings on the same file. Settings have to be changed before the dialog is
// built or shown, because that is when the controls take their values. gtest builds a new fixture
// for each test, so no file or error text carries over.
class SettingsDialogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Has to be declared after dir: members are initialised in the order of their declaration, and
  // this initialiser already asks dir for its path. The file itself does not exist until a test
  // saves.
  QString file = dir.filePath("Corvalen.conf");
  // The dialogs write into this object on OK. It is a fixture member, so it outlives the dialogs,
  // which are locals of the test bodies.
  TSettings settings;
  // Holds the texts the dialogs hand to ShowSaveError, in order. It stays empty as long as no save
  // fails.
  QStringList errors;

  // The store file is redirected first, so whatever a test saves lands in the temporary directory.
  // SetDefaults then gives known starting values without reading a file.
  void SetUp() override {
    settings.SetStoreFile(file);
    settings.SetDefaults();
  }
  // Swaps the dialog's error hook for one that appends to errors, so a failed save can be compared
  // as text. The hook captures the fixture, so a dialog must not outlive it.
  std::unique_ptr<TSettingsDialog> MakeDialog() {
    auto dialog = std::make_unique<TSettingsDialog>(settings);
    dialog->ShowSaveError = [this](QWidget*, const QString& text) { errors << text; };
    return dialog;
  }
  // Searches the whole child tree for an object with both this name and this class. A miss is
  // reported with the name through EXPECT, because ASSERT cannot be used in a function that
  // returns a value; null is then returned, and the callers use the result without a further
  // check.
  template <class T>
  static T* Control(QWidget* dialog, const char* name) {
    T* control = dialog->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Gives the item texts in row order, so that one comparison covers content, order and count.
  static QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // click() runs the connected handlers before it returns, so the settings and the file can be
  // checked on the next line. The dialog need not be visible for this, but a disabled button would
  // ignore the click.
  static void Click(QWidget* dialog, const char* button) { Control<QPushButton>(dialog, button)->click(); }
};

}  // namespace

// A stored pattern holds "$" where the separator goes. "DD$MM$YYYY" with "-" is listed as
// "DD-MM-YYYY" in row 1; choosing "." turns that row into "DD.MM.YYYY" and must leave row 1
// selected. Patterns without "$" read the same under each separator.
TEST_F(SettingsDialogTest, ChoosingASeparatorRewritesTheListAndKeepsTheRow) {
  struct {
    const char* List;
    const char* SeparatorList;
    const char* StoredPattern;
    const char* Separator;
    int Row;
    const char* Chosen;
    // With "-" as the separator, the first and the last date row both read "YYYY-MM-DD". Text
    // alone therefore cannot identify a row, and the test compares the index as well.
    QStringList Before, After;
  } cases[] = {
      {"ComboBoxDate",
       "ComboBoxDateSeparator",
       "DD$MM$YYYY",
       "-",
       1,
       ".",
       {"YYYY-MM-DD", "DD-MM-YYYY", "YY-MM-DD", "DD-MM-YY", "MM-DD-YYYY", "DD MMM YYYY", "YYYY-MM-DD"},
       {"YYYY.MM.DD", "DD.MM.YYYY", "YY.MM.DD", "DD.MM.YY", "MM.DD.YYYY", "DD MMM YYYY", "YYYY-MM-DD"}},
      {"ComboBoxTime",
       "ComboBoxTimeSeparator",
       "HH$MM",
       ".",
       1,
       "-",
       {"HH.MM.SS", "HH.MM", "hh.mm AM/PM"},
       {"HH-MM-SS", "HH-MM", "hh-mm AM/PM"}},
      // The fixed forms keep their row too.
      {"ComboBoxDate",
       "ComboBoxDateSeparator",
       "DD MMM YYYY",
       "/",
       5,
       "-",
       {"YYYY/MM/DD", "DD/MM/YYYY", "YY/MM/DD", "DD/MM/YY", "MM/DD/YYYY", "DD MMM YYYY", "YYYY-MM-DD"},
       {"YYYY-MM-DD", "DD-MM-YYYY", "YY-MM-DD", "DD-MM-YY", "MM-DD-YYYY", "DD MMM YYYY", "YYYY-MM-DD"}},
      {"ComboBoxTime",
       "ComboBoxTimeSeparator",
       "hh$mm AM/PM",
       ":",
       2,
       ".",
       {"HH:MM:SS", "HH:MM", "hh:mm AM/PM"},
       {"HH.MM.SS", "HH.MM", "hh.mm AM/PM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    // The order is date pattern, date separator, time pattern, time separator. The case's pair
    // fills both halves so that one table can serve both lists; the half the case does not name
    // gets a foreign pattern and is not checked.
    settings.Format = TFormat{c.StoredPattern, c.Separator, c.StoredPattern, c.Separator};
    auto dialog = MakeDialog();
    auto* list = Control<QComboBox>(dialog.get(), c.List);
    auto* separators = Control<QComboBox>(dialog.get(), c.SeparatorList);
    EXPECT_EQ(Items(list), c.Before);
    EXPECT_EQ(list->currentIndex(), c.Row);
    EXPECT_EQ(separators->currentText(), c.Separator);
    // findText gives -1 for a text that is not listed, which would clear the selection and fail
    // the checks below. Setting the index from code emits currentIndexChanged but not activated,
    // so the rewriting must not depend on the latter.
    separators->setCurrentIndex(separators->findText(c.Chosen));
    EXPECT_EQ(Items(list), c.After);
    EXPECT_EQ(list->currentIndex(), c.Row);
  }
}

// Follows one pattern through its two forms: the file keeps the "$" form, while OK leaves the text
// as shown, with the separator filled in, in memory.
TEST_F(SettingsDialogTest, StoredPatternSelectsItsRowAndOKStoresTheDollarForm) {
  {
    // A separate settings object writes the file, so the Load below really reads from disk and not
    // from values the fixture already held. Its block ends before the fixture loads.
    TSettings first;
    first.SetStoreFile(file);
    first.SetDefaults();
    ASSERT_TRUE(first.Save());  // the store now holds "YYYY$MM$DD" and "/"
  }
  ASSERT_TRUE(settings.Load());
  ASSERT_EQ(settings.Format.Date, "YYYY$MM$DD");
  auto dialog = MakeDialog();
  auto* date = Control<QComboBox>(dialog.get(), "ComboBoxDate");
  EXPECT_EQ(date->currentIndex(), 0);
  EXPECT_EQ(date->currentText(), "YYYY/MM/DD");
  // Row 3 is the pattern "DD$MM$YY", which the list shows as "DD/MM/YY" with the default
  // separator.
  Control<QComboBox>(dialog.get(), "ComboBoxDate")->setCurrentIndex(3);
  Click(dialog.get(), "ButtonOK");
  EXPECT_EQ(settings.Format.Date, "DD/MM/YY");
  EXPECT_EQ(settings.Format.Time, "HH:MM:SS");
  EXPECT_TRUE(errors.isEmpty());

  // Reads the raw entries, bypassing TSettings, to see the exact text in the file: "DD/MM/YY" from
  // the list must have become "DD$MM$YY", with "/" kept in its own entry.
  TSettingsStore store(file);
  ASSERT_TRUE(store.OpenKey("Format"));
  EXPECT_EQ(store.ReadString("Date"), "DD$MM$YY");
  EXPECT_EQ(store.ReadString("DateSeparator"), "/");
}

// A round trip by row number: a row is chosen and saved, the file is loaded into fresh settings,
// and a second dialog must select the same row. Row 4 with "-", for example, is shown as
// "MM-DD-YYYY", stored as "MM$DD$YYYY" and found again as row 4.
TEST_F(SettingsDialogTest, TheNewPatternsAreStoredAndFoundAgainLikeTheOthers) {
  struct {
    int DateRow, TimeRow;
    const char* DateSeparator;
    const char* StoredDate;
    const char* StoredTime;
  } cases[] = {
      {4, 2, "-", "MM$DD$YYYY", "hh$mm AM/PM"},
      {5, 1, "/", "DD MMM YYYY", "HH$MM"},
      {6, 0, "/", "YYYY-MM-DD", "HH$MM$SS"},  // the ISO form keeps its hyphens whatever the separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.StoredDate);
    // The case before left its own format in the settings, through OK and through the copy from
    // back, so each round starts again from the defaults.
    settings.SetDefaults();
    auto format = settings.Format;
    format.DateSeparator = c.DateSeparator;
    settings.Format = format;
    auto dialog = MakeDialog();
    Control<QComboBox>(dialog.get(), "ComboBoxDate")->setCurrentIndex(c.DateRow);
    Control<QComboBox>(dialog.get(), "ComboBoxTime")->setCurrentIndex(c.TimeRow);
    Click(dialog.get(), "ButtonOK");
    TSettingsStore store(file);
    ASSERT_TRUE(store.OpenKey("Format"));
    EXPECT_EQ(store.ReadString("Date"), c.StoredDate);
    EXPECT_EQ(store.ReadString("Time"), c.StoredTime);

    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    // Hands the second dialog the format just as it was loaded, in its stored form, and not the
    // text that OK left in memory.
    settings.Format = back.Format;
    auto again = MakeDialog();
    EXPECT_EQ(Control<QComboBox>(again.get(), "ComboBoxDate")->currentIndex(), c.DateRow);
    EXPECT_EQ(Control<QComboBox>(again.get(), "ComboBoxTime")->currentIndex(), c.TimeRow);
  }
}

TEST_F(SettingsDialogTest, QualityIsHeldOnTheTrackBarAndOKStoresWhatItShows) {
  struct {
    // The slider runs from 1 to 100, and a stored value outside that range shows as the nearest
    // end: 0 as 1, 250 as 100. OK stores the shown number, so confirming the dialog also brings
    // such a value into range.
    int Stored, Shown;
  } cases[] = {{0, 1}, {95, 95}, {250, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    auto output = settings.Output;
    output.Quality = c.Stored;
    settings.Output = output;
    auto dialog = MakeDialog();
    auto* quality = Control<QSlider>(dialog.get(), "TrackBarQuality");
    EXPECT_EQ(quality->value(), c.Shown);
    EXPECT_EQ(quality->toolTip(), QString::number(c.Shown));
    Click(dialog.get(), "ButtonOK");
    EXPECT_EQ(settings.Output.Quality, c.Shown);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Output.Quality, c.Shown);
  }
  // Moving the thumb updates the hint.
  settings.Output = DefaultOutput();
  auto dialog = MakeDialog();
  auto* quality = Control<QSlider>(dialog.get(), "TrackBarQuality");
  // Acts like one page step of the user. The step is 5, which takes the default quality from 95 to
  // 90.
  quality->triggerAction(QSlider::SliderPageStepSub);
  EXPECT_EQ(quality->value(), 90);
  EXPECT_EQ(quality->toolTip(), "90");
}

// "Same as the source" or the fixed quality: the choice shows what is stored,
// moving the track bar chooses the fixed quality, and OK stores the choice.
TEST_F(SettingsDialogTest, TheQualityIsTheSourcesOrTheFixedOne) {
  // Each round stores one choice and then clicks the other button, so the change is tested in both
  // directions.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    auto output = settings.Output;
    output.SameQuality = same;
    settings.Output = output;
    auto dialog = MakeDialog();
    auto* sameButton = Control<QRadioButton>(dialog.get(), "RadioButtonSameQuality");
    auto* fixedButton = Control<QRadioButton>(dialog.get(), "RadioButtonFixedQuality");
    EXPECT_EQ(sameButton->text(), "Same as the source");
    EXPECT_EQ(sameButton->isChecked(), same);
    EXPECT_EQ(fixedButton->isChecked(), !same);
    (same ? fixedButton : sameButton)->click();
    Click(dialog.get(), "ButtonOK");
    EXPECT_EQ(settings.Output.SameQuality, !same);
    TSettings back;
    back.SetStoreFile(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Output.SameQuality, !same);
  }
  settings.Output = DefaultOutput();
  settings.Output.SameQuality = true;
  auto dialog = MakeDialog();
  // Starts from "same as the source" and moves only the slider, by one page step. That movement
  // alone must switch the radio buttons to the fixed quality.
  Control<QSlider>(dialog.get(), "TrackBarQuality")->triggerAction(QSlider::SliderPageStepSub);
  EXPECT_TRUE(Control<QRadioButton>(dialog.get(), "RadioButtonFixedQuality")->isChecked());
  Click(dialog.get(), "ButtonOK");
  EXPECT_FALSE(settings.Output.SameQuality);
  // The default of 95 less one page step of 5; OK stores the number together with the choice.
  EXPECT_EQ(settings.Output.Quality, 90);
  // Lossless mode keeps the photo's own tables: the choice is off meanwhile.
  auto output = settings.Output;
  output.Lossless = true;
  settings.Output = output;
  // Built after Lossless was set, so the buttons must be disabled by loading the settings, without
  // a click on the check box.
  auto lossless = MakeDialog();
  EXPECT_FALSE(Control<QRadioButton>(lossless.get(), "RadioButtonSameQuality")->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(lossless.get(), "RadioButtonFixedQuality")->isEnabled());
}

TEST_F(SettingsDialogTest, PhotosAtOnceShowAutomaticForZeroAndOKStoresTheNumber) {
  auto dialog = MakeDialog();
  auto* workers = Control<QSpinBox>(dialog.get(), "SpinBoxWorkers");
  EXPECT_EQ(workers->value(), 0);
  // A spin box shows its special text in place of the number while it stands at its minimum. The
  // word for 0 therefore depends on the minimum being 0.
  EXPECT_EQ(workers->text(), "Automatic");
  EXPECT_EQ(workers->maximum(), kMaxWorkers);
  workers->setValue(3);
  Click(dialog.get(), "ButtonOK");
  EXPECT_EQ(settings.Output.Workers, 3);
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Output.Workers, 3);
  // Cancel keeps what is in force.
  workers->setValue(0);
  // Leaves through reject() after the box was set back to 0. The 3 confirmed earlier must stay in
  // the settings.
  dialog->reject();
  EXPECT_EQ(settings.Output.Workers, 3);
}

// The same dialog object is shown, cancelled and shown again, so this covers both halves of the
// rule: leaving without OK writes nothing, and each showing loads the controls afresh.
TEST_F(SettingsDialogTest, CancelLeavesNothingAndAReopenedDialogShowsTheSettingsInForce) {
  settings.Common.Shutdown = false;
  auto dialog = MakeDialog();
  auto* shutdown = Control<QCheckBox>(dialog.get(), "CheckBoxShutdown");
  auto* only = Control<QCheckBox>(dialog.get(), "CheckBoxOnly");
  auto* time = Control<QComboBox>(dialog.get(), "ComboBoxTime");
  // Copies taken before the first click, to compare against after each way of leaving the dialog.
  const TCommon commonBefore = settings.Common;
  const TLog logBefore = settings.Log;
  EXPECT_FALSE(shutdown->isChecked());
  EXPECT_TRUE(only->isChecked());

  // Cancel and the window's close box have to behave alike. The second round reuses the dialog of
  // the first, so a leftover change from that round would show up here.
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    dialog->show();
    shutdown->click();
    only->click();
    // Row 1 of the time separators is ".", so the time list now reads "HH.MM.SS" until the dialog
    // is left and shown again.
    Control<QComboBox>(dialog.get(), "ComboBoxTimeSeparator")->setCurrentIndex(1);
    if (closeBox)
      dialog->close();
    else
      Click(dialog.get(), "ButtonCancel");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings.Common, commonBefore);
    EXPECT_EQ(settings.Log, logBefore);
    EXPECT_EQ(settings.Format, DefaultFormat());
    EXPECT_FALSE(QFile::exists(file));  // nothing was saved

    dialog->show();  // shown again: the controls show the settings in force
    EXPECT_FALSE(shutdown->isChecked());
    EXPECT_TRUE(only->isChecked());
    EXPECT_EQ(time->currentText(), "HH:MM:SS");
    dialog->close();
  }

  // A change made while the dialog was closed shows at its next opening.
  settings.Common.Shutdown = true;
  dialog->show();
  EXPECT_TRUE(shutdown->isChecked());
  // Changed while the dialog still shows the box as checked. Closing must not carry the old state
  // back into the settings.
  settings.Common.Shutdown = false;
  dialog->close();

  // Changed and confirmed, the values are saved.
  dialog->show();
  // Depends on the showing just before having loaded false: this click then makes it true. A box
  // still checked from the earlier showing would end up false and fail the check after OK.
  shutdown->click();
  only->click();
  Control<QComboBox>(dialog.get(), "ComboBoxTimeSeparator")->setCurrentIndex(1);
  Click(dialog.get(), "ButtonOK");
  EXPECT_TRUE(settings.Common.Shutdown);
  EXPECT_FALSE(settings.Log.FailsOnly);
  EXPECT_EQ(settings.Format.Time, "HH.MM.SS");
  EXPECT_TRUE(settings.Common.EXIFWarning);  // not shown, kept
  EXPECT_TRUE(settings.Log.AutoScroll);
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_TRUE(back.Common.Shutdown);
  // In memory the time reads "HH.MM.SS" after OK; loaded from the file, it has "$" in place of the
  // separator.
  EXPECT_EQ(back.Format.Time, "HH$MM$SS");
}

// Table-driven: for each check box a getter reads the setting it should edit. The box must first
// agree with the setting, and after a click and OK the setting must be reversed.
TEST_F(SettingsDialogTest, EveryCheckBoxEditsItsSetting) {
  struct {
    const char* Box;
    // A plain function pointer is enough, because the lambdas capture nothing. Not every setting
    // is a bool field: the JPEG box is read through OutputFormat.IsJPEG().
    bool (*Get)(const TSettings&);
  } boxes[] = {
      {"CheckBoxRecursive", [](const TSettings& s) { return s.Common.ScanSubfolders; }},
      {"CheckBoxCopy", [](const TSettings& s) { return s.Common.CopySkipped; }},
      {"CheckBoxClip", [](const TSettings& s) { return s.Common.TrimSpaces; }},
      {"CheckBoxNote", [](const TSettings& s) { return s.Common.MarkStamped; }},
      {"CheckBoxForce", [](const TSettings& s) { return s.Common.ForceStamp; }},
      {"CheckBoxKeep", [](const TSettings& s) { return s.Common.KeepMETA; }},
      {"CheckBoxOnly", [](const TSettings& s) { return s.Log.FailsOnly; }},
      {"CheckBoxSave", [](const TSettings& s) { return s.Log.AutoSave; }},
      {"CheckBoxOpen", [](const TSettings& s) { return s.Common.OpenFolder; }},
      {"CheckBoxShutdown", [](const TSettings& s) { return s.Common.Shutdown; }},
      {"CheckBoxSmaller", [](const TSettings& s) { return s.Output.Optimize; }},
      {"CheckBoxLossless", [](const TSettings& s) { return s.Output.Lossless; }},
      {"CheckBoxKeepPreviews", [](const TSettings& s) { return s.Output.KeepPreviews; }},
      {"CheckBoxOutputJPEG", [](const TSettings& s) { return s.Output.OutputFormat.IsJPEG(); }},
      {"CheckBoxStripGPS", [](const TSettings& s) { return s.Output.StripGPS; }},
  };
  auto dialog = MakeDialog();
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.Box);
    auto* box = Control<QCheckBox>(dialog.get(), b.Box);
    // Read in each round from the live settings, since the one dialog serves all rows and the
    // changes of the earlier rows remain in force.
    const bool before = b.Get(settings);
    EXPECT_EQ(box->isChecked(), before);
    // A disabled box ignores click(), so no box earlier in the table may leave a later one
    // disabled.
    box->click();
    Click(dialog.get(), "ButtonOK");
    EXPECT_EQ(b.Get(settings), !before);
  }
  EXPECT_EQ(Control<QCheckBox>(dialog.get(), "CheckBoxNote")->text(), "Mark stamped photos (Recommended)");
  EXPECT_EQ(Control<QCheckBox>(dialog.get(), "CheckBoxForce")->toolTip(),
            "Stamps photos even if they carry the mark of an earlier run, in either place");
  EXPECT_EQ(Control<QCheckBox>(dialog.get(), "CheckBoxKeepPreviews")->text(), "Keep the camera's previews unchanged");
}

TEST_F(SettingsDialogTest, TheQualityIsOffWhileThePhotosOwnCompressionIsKept) {
  settings.Output.Lossless = true;
  auto dialog = MakeDialog();
  auto* lossless = Control<QCheckBox>(dialog.get(), "CheckBoxLossless");
  auto* quality = Control<QSlider>(dialog.get(), "TrackBarQuality");
  EXPECT_EQ(lossless->text(), "Keep the photo's own compression outside the stamp");
  EXPECT_TRUE(lossless->isChecked());
  EXPECT_FALSE(quality->isEnabled());
  EXPECT_FALSE(Control<QLabel>(dialog.get(), "LabelQuality")->isEnabled());
  // The slider has to follow the box at once, in both directions, before OK is pressed.
  lossless->click();
  EXPECT_TRUE(quality->isEnabled());
  lossless->click();
  EXPECT_FALSE(quality->isEnabled());
  // The quality is still kept, for the photos encoded whole.
  EXPECT_TRUE(Control<QCheckBox>(dialog.get(), "CheckBoxSmaller")->isEnabled());
  Click(dialog.get(), "ButtonOK");
  EXPECT_TRUE(settings.Output.Lossless);
  // Disabling the slider does not lose its value: the default of 95 comes through OK unchanged.
  EXPECT_EQ(settings.Output.Quality, 95);
  // Cancelled, a change of the box leaves the setting and the control as they were.
  dialog->show();
  lossless->click();
  Click(dialog.get(), "ButtonCancel");
  dialog->show();
  // The cancelled click had unchecked the box and enabled the slider. Showing the dialog again
  // must undo both, the box's state and the enabling that follows from it.
  EXPECT_TRUE(lossless->isChecked());
  EXPECT_FALSE(quality->isEnabled());
  dialog->close();
}

// The export group: each kind of resize with its side or box is saved as
// chosen and shown again as stored; the box's height is there only to fit
// inside, no side at all for the photo's own size.
TEST_F(SettingsDialogTest, TheExportGroupEditsTheResize) {
  auto dialog = MakeDialog();
  // Needed for the isVisible() checks: a child widget counts as visible only while its window is
  // shown.
  dialog->show();
  auto* kind = Control<QComboBox>(dialog.get(), "ComboBoxResize");
  auto* width = Control<QSpinBox>(dialog.get(), "SpinEditResizeWidth");
  auto* height = Control<QSpinBox>(dialog.get(), "SpinEditResizeHeight");
  EXPECT_EQ(kind->currentText(), "Own size");
  EXPECT_FALSE(width->isEnabled());
  EXPECT_FALSE(height->isVisible());
  // Kind is the row in the list, and Stored is the text form of the resulting setting. A 0 for
  // Width or Height means the spin box is left alone in that case. Row 3 with 1920 and 1200 must
  // give "fit:1920x1200".
  const struct {
    int Kind;
    int Width, Height;
    const char* Stored;
  } cases[] = {
      {1, 2048, 0, "long:2048"}, {2, 1080, 0, "short:1080"}, {3, 1920, 1200, "fit:1920x1200"}, {0, 0, 0, "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    kind->setCurrentIndex(c.Kind);
    EXPECT_EQ(width->isEnabled(), c.Kind != 0);
    EXPECT_EQ(height->isVisible(), c.Kind == 3);
    if (c.Width) width->setValue(c.Width);
    if (c.Height) height->setValue(c.Height);
    Click(dialog.get(), "ButtonOK");
    EXPECT_EQ(settings.Output.Resize.Text(), c.Stored);
    // OK has hidden the dialog, so it is shown again for the next case's visibility checks.
    dialog->show();
  }
  // The reverse direction: a stored "fit:800x600" must select "Fit inside" in a new dialog and
  // fill in 800 and 600.
  settings.Output.Resize = TOutputResize("fit:800x600");
  auto shown = MakeDialog();
  EXPECT_EQ(Control<QComboBox>(shown.get(), "ComboBoxResize")->currentText(), "Fit inside");
  EXPECT_EQ(Control<QSpinBox>(shown.get(), "SpinEditResizeWidth")->value(), 800);
  EXPECT_EQ(Control<QSpinBox>(shown.get(), "SpinEditResizeHeight")->value(), 600);
  dialog->close();
}

TEST_F(SettingsDialogTest, ExistingStampedFileIsOneChoiceAndTheMarkHasAPlace) {
  // One list of four; the mark's place is chosen only while the mark is on.
  auto dialog = MakeDialog();
  auto* existing = Control<QComboBox>(dialog.get(), "ComboBoxExisting");
  auto* mark = Control<QComboBox>(dialog.get(), "ComboBoxMark");
  auto* note = Control<QCheckBox>(dialog.get(), "CheckBoxNote");
  // An ASSERT, so that the test stops here if the list is shorter and row 3 below does not exist.
  ASSERT_EQ(existing->count(), 4);
  EXPECT_EQ(existing->itemText(0), "Keep both (numbered)");
  EXPECT_EQ(existing->itemText(3), "Ask");
  EXPECT_EQ(existing->currentText(), "Keep both (numbered)");
  EXPECT_EQ(mark->currentText(), "as \"(stamped)\" after the description");
  // The list starts on "number", so it stands last here; that way each round really changes the
  // selection.
  for (const char* kind : {"replace", "skip", "ask", "number"}) {
    // Rows are found by their item data, which equals the setting's own text form, and not by the
    // caption the user reads.
    existing->setCurrentIndex(existing->findData(QString::fromLatin1(kind)));
    Click(dialog.get(), "ButtonOK");
    EXPECT_EQ(settings.Common.Existing.Text(), kind);
  }
  mark->setCurrentIndex(mark->findData("xmp"));
  Click(dialog.get(), "ButtonOK");
  EXPECT_EQ(settings.Common.MarkIn.Kind(), mlXMP);
  EXPECT_TRUE(mark->isEnabled());
  note->click();
  // The place list follows the mark's check box at once, before OK.
  EXPECT_FALSE(mark->isEnabled());
  Click(dialog.get(), "ButtonOK");
  EXPECT_FALSE(settings.Common.MarkStamped);
  EXPECT_EQ(settings.Common.MarkIn.Kind(), mlXMP);  // kept for when it is on again
  // Shown again, the stored choices show.
  settings.Common.Existing = exSkip;
  // The mark is still switched off at this point, yet its list must show the XMP place that was
  // stored before.
  auto shown = MakeDialog();
  EXPECT_EQ(Control<QComboBox>(shown.get(), "ComboBoxExisting")->currentText(), "Skip");
  EXPECT_EQ(Control<QComboBox>(shown.get(), "ComboBoxMark")->currentText(), "in Corvalen's own XMP property");
}

TEST_F(SettingsDialogTest, FailedSaveIsReportedAndTheValuesStayInMemory) {
  // An ordinary file stands where the store path needs a directory, so the settings file cannot be
  // created there. Unlike withdrawn permissions, this also holds for a privileged user.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  settings.SetStoreFile(dir.filePath("blocker/Corvalen.conf"));
  auto dialog = MakeDialog();
  Control<QCheckBox>(dialog.get(), "CheckBoxRecursive")->click();
  Click(dialog.get(), "ButtonOK");
  EXPECT_EQ(errors, QStringList{"Failed to save settings!"});
  // The save failed, but OK had already put the new value into the settings, and there it stays.
  EXPECT_TRUE(settings.Common.ScanSubfolders);
}

// Covers a format the lists do not know. "MM$DD" is no date row and "x" is no separator, so both
// lists stand at -1. "HH$MM" is a known row, and it is drawn with the unknown separator as
// "HHxMM".
TEST_F(SettingsDialogTest, UnknownValuesLeaveTheirListsWithoutSelectionAndSaveEmptyTexts) {
  settings.Format = TFormat{"MM$DD", "/", "HH$MM", "x"};
  auto dialog = MakeDialog();
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "ComboBoxDate")->currentIndex(), -1);
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "ComboBoxTimeSeparator")->currentIndex(), -1);
  EXPECT_EQ(Control<QComboBox>(dialog.get(), "ComboBoxTime")->currentText(), "HHxMM");
  Click(dialog.get(), "ButtonOK");
  // A list without a selection has an empty current text, and that is what OK stores. The
  // parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(settings.Format, (TFormat{"", "/", "HHxMM", ""}));
}

TEST_F(SettingsDialogTest, CancelAlsoTakesBackTheFoldersDialogsOK) {
  auto dialog = MakeDialog();
  dialog->show();
  // Set up before the click, because the folders dialog is modal and Click does not return until
  // it has been closed.
  guitest::WhenModal([](QWidget* folders) {
    folders->findChild<QLineEdit*>("EditStamped")->setText("Done");
    folders->findChild<QPushButton*>("ButtonOK")->click();
  });
  Click(dialog.get(), "ButtonFolders");
  // OK in the folders dialog writes to the settings straight away, with a trailing separator
  // added, before the settings dialog itself is confirmed. Its Cancel therefore has this change to
  // take back.
  EXPECT_EQ(settings.Output.StampedDir, "Done" + QString(QDir::separator()));
  Click(dialog.get(), "ButtonCancel");
  EXPECT_EQ(settings.Output, DefaultOutput());

  // With OK it stays, and is saved.
  dialog->show();
  guitest::WhenModal([](QWidget* folders) {
    folders->findChild<QLineEdit*>("EditStamped")->setText("Done");
    folders->findChild<QPushButton*>("ButtonOK")->click();
  });
  Click(dialog.get(), "ButtonFolders");
  Click(dialog.get(), "ButtonOK");
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Output.StampedDir, "Done" + QString(QDir::separator()));
}

TEST_F(SettingsDialogTest, QualityShowsItsValueBesideTheTrackBar) {
  auto output = settings.Output;
  output.Quality = 80;
  settings.Output = output;
  auto dialog = MakeDialog();
  auto* quality = Control<QSlider>(dialog.get(), "TrackBarQuality");
  auto* value = Control<QLabel>(dialog.get(), "LabelQuality");
  EXPECT_EQ(value->text(), "80");
  // One page step of 5 up from 80; the label must follow the slider at once.
  quality->triggerAction(QSlider::SliderPageStepAdd);
  EXPECT_EQ(value->text(), "85");
  quality->setValue(100);
  EXPECT_EQ(value->text(), "100");
  // Cancelled and reopened: the value in force again.
  dialog->show();
  Click(dialog.get(), "ButtonCancel");
  // OK was not pressed, so the settings still hold 80, and showing the dialog replaces the 100 set
  // by hand.
  dialog->show();
  EXPECT_EQ(value->text(), "80");
}

TEST_F(SettingsDialogTest, FoldersButtonOpensTheFoldersDialog) {
  auto dialog = MakeDialog();
  dialog->show();
  // Filled in by the handler and used after the dialog was closed, so the folders dialog must
  // survive its closing. It is compared with the settings dialog's own FoldersDialog() pointer.
  QWidget* opened = nullptr;
  guitest::WhenModal([&opened](QWidget* modal) {
    opened = modal;
    modal->close();
  });
  Click(dialog.get(), "ButtonFolders");
  EXPECT_EQ(opened, dialog->FoldersDialog());
  EXPECT_EQ(opened->windowTitle(), "Folders");
  EXPECT_EQ(dialog->windowTitle(), "Settings");
}

// The date choices: shown as stored, saved as chosen; a correction that is none keeps the dialog open.
TEST_F(SettingsDialogTest, DateChoicesLoadAndSaveAndABadCorrectionIsSaidAtTheField) {
  TFormat format = settings.Format;
  format.FileTime = true;
  // In seconds, and negative: one day (86400), two hours (7200) and thirty minutes (1800) make
  // 95400. In the text "-1d 2h 30m" the one sign in front applies to the whole sum.
  format.ClockOffset = -95400;
  format.TimeZone = TStampTimeZone("+05:45");
  settings.Format = format;
  auto dialog = MakeDialog();
  auto* clock = Control<QLineEdit>(dialog.get(), "EditClockOffset");
  auto* zone = Control<QComboBox>(dialog.get(), "ComboBoxTimeZone");
  EXPECT_TRUE(Control<QCheckBox>(dialog.get(), "CheckBoxFileTime")->isChecked());
  EXPECT_EQ(clock->text(), "-1d 2h 30m");
  EXPECT_EQ(zone->currentData().toString(), "+05:45");
  // The first two rows are fixed choices, "none" and "photo". The row for "+05:45" is recognised
  // by its item data.
  EXPECT_EQ(zone->itemData(0).toString(), "none");
  EXPECT_EQ(zone->itemData(1).toString(), "photo");

  dialog->show();
  // Not a readable correction. OK must then leave the dialog open and store nothing, neither in
  // memory nor in the file, which the checks below confirm.
  clock->setText("an hour");
  Click(dialog.get(), "ButtonOK");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(settings.Format.ClockOffset, -95400);
  EXPECT_FALSE(QFileInfo::exists(file));

  // The same dialog goes on with a correct text: "+1h" is 3600 seconds, and this time OK stores
  // the values and closes it.
  clock->setText("+1h");
  zone->setCurrentIndex(zone->findData("photo"));
  Control<QCheckBox>(dialog.get(), "CheckBoxFileTime")->setChecked(false);
  Click(dialog.get(), "ButtonOK");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(settings.Format.ClockOffset, 3600);
  EXPECT_EQ(settings.Format.TimeZone.Kind(), TStampTimeZone::tzPhoto);
  EXPECT_FALSE(settings.Format.FileTime);
  TSettings back;
  back.SetStoreFile(file);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.Format.ClockOffset, 3600);
  EXPECT_EQ(back.Format.TimeZone, settings.Format.TimeZone);
  EXPECT_FALSE(back.Format.FileTime);
}
