// The font dialog driven through its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"
#include "ui/FontDialog.h"

namespace {

// Works the font dialog through its named controls and compares three places: the controls, the
// painted sample and settings.SFont. Each test starts from default settings, changes a copy of
// SFont, assigns it back whole and then opens a dialog on it. Edits show in the sample and in
// ShownFont() at once, but reach the settings only through OK; Cancel drops them, and the next
// showing reloads from the settings. Available faces depend on the machine, so the tests pick them
// from the installed list and do not name them.
class FontDialogTest : public ::testing::Test {
 protected:
  TSettings settings;
  QStringList families;

  void SetUp() override {
    settings.SetDefaults();
    families = ScalableFamilies();
    // The tests choose their faces from this list, so an empty one stops the test here with a
    // clear cause.
    ASSERT_FALSE(families.isEmpty());
  }
  // The face the dialog should open on for the default "Arial".
  QString ArialFace() const { return InstalledFamily("Arial", families); }

  template <class T>
  static T* Control(QWidget* dialog, const char* name) {
    T* control = dialog->findChild<T*>(name);
    // EXPECT does not leave the function, so a missing control is reported by name and null still
    // goes back to the caller.
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Gives the colour behind the sample text: the pixel at (1, 1) lies in the corner, clear of the
  // letters. The dialog is shown first so that the paint box has its laid-out size when it is
  // grabbed.
  static QColor SampleCorner(TFontDialog& dialog) {
    dialog.show();
    return Control<QWidget>(&dialog, "PaintBox")->grab().toImage().pixelColor(1, 1);
  }
  // A face other than the given one, with at least two styles.
  QString OtherFace(const QString& face) const {
    // Two styles are required because a caller takes the style at index 1. When no face fits, an
    // empty name is returned, which callers must check before use.
    for (const QString& f : families)
      if (f != face && QFontDatabase::styles(f).size() > 1) return f;
    return QString();
  }
};

}  // namespace

TEST_F(FontDialogTest, OpensOnTheConfiguredFaceOrItsSubstituteWithStyleAndSize) {
  ASSERT_FALSE(ArialFace().isEmpty()) << "no face for Arial; install a metric-compatible substitute";
  const QString installed = OtherFace(ArialFace());
  ASSERT_FALSE(installed.isEmpty());
  // The second style is used because the first is also what a freshly filled list shows, so a
  // dialog that ignored the stored style would still pass with it.
  const QString secondStyle = QFontDatabase::styles(installed).at(1);
  struct {
    QString Name, Style, Size;
    QString Face;
  } cases[] = {
      {"Arial", "Bold", "24", ArialFace()},               // its substitute
      {installed, secondStyle, "72", installed},          // installed as named
      {"No Such Face 123", "Bold", "Auto", ArialFace()},  // falls back to Arial
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    auto font = settings.SFont;
    font.Name = c.Name;
    font.Style = c.Style;
    font.Size = c.Size;
    settings.SFont = font;
    TFontDialog dialog(settings);
    auto* face = Control<QComboBox>(&dialog, "ComboBoxFont");
    EXPECT_EQ(face->currentText(), c.Face);
    EXPECT_EQ(face->toolTip(), c.Face);
    EXPECT_EQ(Control<QComboBox>(&dialog, "ComboBoxSize")->currentText(), c.Size);
    EXPECT_EQ(Control<QComboBox>(&dialog, "ComboBoxStyle")->currentText(), c.Style);
  }
}

TEST_F(FontDialogTest, FaceAndSizeListsHoldWhatTheyShould) {
  TFontDialog dialog(settings);
  auto* face = Control<QComboBox>(&dialog, "ComboBoxFont");
  QStringList faces;
  for (int i = 0; i < face->count(); ++i) faces << face->itemText(i);
  // Comparing whole lists checks order and duplicates along with the content.
  EXPECT_EQ(faces, families);  // sorted, each once
  auto* size = Control<QComboBox>(&dialog, "ComboBoxSize");
  // "Auto" at index 0 plus 30 fixed sizes at 1 to 30. Other tests select index 0 to mean "Auto",
  // so that entry has to stay first.
  ASSERT_EQ(size->count(), 31);
  EXPECT_EQ(size->itemText(0), "Auto");
  EXPECT_EQ(size->itemText(1), "8");
  EXPECT_EQ(size->itemText(30), "72");
  // The list has gaps: sizes such as 30 and 46 are absent, so a size must be looked up by its text
  // and not worked out from an index.
  EXPECT_EQ(size->findText("30"), -1);
  EXPECT_EQ(size->findText("46"), -1);
  auto* style = Control<QComboBox>(&dialog, "ComboBoxStyle");
  QStringList styles;
  for (int i = 0; i < style->count(); ++i) styles << style->itemText(i);
  EXPECT_EQ(styles, QFontDatabase::styles(face->currentText()));
}

TEST_F(FontDialogTest, ChangingTheFaceResetsStyleAndSizeWithoutOpeningTheSizeDialog) {
  auto font = settings.SFont;
  // Both values differ from what a face change resets to, so the reset below can be seen.
  font.Style = "Bold";
  font.Size = "24";
  settings.SFont = font;
  TFontDialog dialog(settings);
  dialog.show();
  auto* face = Control<QComboBox>(&dialog, "ComboBoxFont");
  auto* style = Control<QComboBox>(&dialog, "ComboBoxStyle");
  auto* size = Control<QComboBox>(&dialog, "ComboBoxSize");
  const QString other = OtherFace(face->currentText());
  ASSERT_FALSE(other.isEmpty());
  // Should a modal window open here, the helper closes it and returns true, so the test fails with
  // a result and does not hang.
  const bool sizeDialogRan = guitest::ModalRanDuring([&] { face->setCurrentIndex(face->findText(other)); });
  EXPECT_FALSE(sizeDialogRan);
  EXPECT_EQ(face->toolTip(), other);
  EXPECT_EQ(style->currentIndex(), 0);
  EXPECT_EQ(style->currentText(), QFontDatabase::styles(other).first());
  EXPECT_EQ(size->currentText(), "Auto");
  EXPECT_EQ(settings.SFont, font);  // nothing stored before OK

  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_EQ(settings.SFont.Name, other);
  EXPECT_EQ(settings.SFont.Size, "Auto");
  // The size went back to "Auto", but the percentage that belongs to it must come through
  // unchanged.
  EXPECT_EQ(settings.SFont.AutoSize, font.AutoSize);
}

// The automatic size's share and side sit beside the size list: set in place,
// no dialog of their own, counted only for "Auto", confirmed with the font.
TEST_F(FontDialogTest, AutoSizeShareAndSideAreSetBesideTheSizeList) {
  // Starts from a fixed size with a stored share and side, so the two controls must show their
  // values while being disabled.
  auto font = settings.SFont;
  font.Size = "24";
  font.AutoSize = 35;
  font.AutoSide = psLong;
  settings.SFont = font;
  TFontDialog dialog(settings);
  dialog.show();
  auto* size = Control<QComboBox>(&dialog, "ComboBoxSize");
  auto* share = Control<QSpinBox>(&dialog, "SpinBoxAutoShare");
  auto* side = Control<QComboBox>(&dialog, "ComboBoxAutoSide");
  ASSERT_EQ(side->count(), 4);
  // The index in the list, the shown text and the stored name must run in the same order. The test
  // relies on this further down, where psShort and psLong serve directly as list indexes.
  for (int i = 0; i < side->count(); ++i) {
    EXPECT_EQ(side->itemText(i), TFontDialog::SideTexts().at(i));
    EXPECT_EQ(side->itemData(i).toString(), TPhotoSide::Names().at(i));
  }
  EXPECT_EQ(share->value(), 35);
  EXPECT_EQ(share->text(), "35 %");
  EXPECT_EQ(side->currentText(), "of the longer side");
  EXPECT_FALSE(share->isEnabled()) << "a fixed size has no share";
  EXPECT_FALSE(side->isEnabled());

  int changes = 0;
  // Connected after the dialog is filled, so just the three edits below are counted: size, share
  // and side, one signal each.
  QObject::connect(&dialog, &TFontDialog::ShownFontChanged, [&] { ++changes; });
  EXPECT_FALSE(guitest::ModalRanDuring([&] { size->setCurrentIndex(0); }));  // "Auto"
  EXPECT_TRUE(share->isEnabled());
  EXPECT_TRUE(side->isEnabled());
  share->setValue(5);
  side->setCurrentIndex(psShort);
  EXPECT_EQ(changes, 3) << "each choice reaches the preview at once";
  // ShownFont() already carries the edits while the settings still hold the old font; a preview
  // can follow the dialog without anything being stored.
  EXPECT_EQ(dialog.ShownFont().AutoSize, 5);
  EXPECT_EQ(dialog.ShownFont().AutoSide, TPhotoSide(psShort));
  EXPECT_EQ(settings.SFont, font);  // nothing stored before OK

  Control<QPushButton>(&dialog, "ButtonCancel")->click();
  EXPECT_EQ(settings.SFont, font);
  dialog.show();
  // The cancelled 5 and psShort are gone and the stored 35 and psLong are back, although it is the
  // same dialog object.
  EXPECT_EQ(share->value(), 35);
  EXPECT_EQ(side->currentIndex(), psLong);

  // The same three choices are made again, this time ending with OK, so the only difference from
  // the cancelled round is the button.
  size->setCurrentIndex(0);
  share->setValue(5);
  side->setCurrentIndex(psShort);
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_EQ(settings.SFont.Size, "Auto");
  EXPECT_EQ(settings.SFont.AutoSize, 5);
  EXPECT_EQ(settings.SFont.AutoSide, TPhotoSide(psShort));

  // A fixed size keeps the share and side for later.
  dialog.show();
  size->setCurrentIndex(size->findText("48"));
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_EQ(settings.SFont.Size, "48");
  EXPECT_EQ(settings.SFont.AutoSize, 5);
  EXPECT_EQ(settings.SFont.AutoSide, TPhotoSide(psShort));
}

TEST_F(FontDialogTest, AutoShareHoldsTheStoredPercentWithinItsRange) {
  for (int stored : {0, 7, 45, 150}) {
    auto font = settings.SFont;
    font.AutoSize = stored;
    settings.SFont = font;
    TFontDialog dialog(settings);
    dialog.show();
    // Stored values outside 1 to 100 are pulled to the nearer end: 0 shows as 1 and 150 as 100,
    // while 7 and 45 show as they are.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("SpinBoxAutoShare")->value(), qBound(1, stored, 100));
    dialog.close();
  }
}

TEST_F(FontDialogTest, CancelLeavesNothingAndEveryShowingStartsFromTheSettings) {
  TFontDialog dialog(settings);
  dialog.show();
  auto* face = Control<QComboBox>(&dialog, "ComboBoxFont");
  auto* size = Control<QComboBox>(&dialog, "ComboBoxSize");
  auto* back = Control<QCheckBox>(&dialog, "CheckBoxBack");
  // A copy and not a reference, so it keeps the state before the edits for the comparisons below.
  const TSFont before = settings.SFont;
  const QString opened = face->currentText();
  const QString other = OtherFace(opened);
  ASSERT_FALSE(other.isEmpty());
  // The face is changed before the size because changing the face sets the size back to "Auto". In
  // the other order the 48 would be lost before Cancel is pressed.
  face->setCurrentIndex(face->findText(other));
  size->setCurrentIndex(size->findText("48"));
  back->click();
  Control<QPushButton>(&dialog, "ButtonCancel")->click();
  EXPECT_EQ(settings.SFont, before);

  // Shown again, the dialog shows what is in force, not what was cancelled.
  dialog.show();
  EXPECT_EQ(face->currentText(), opened);
  EXPECT_EQ(size->currentText(), before.Size);
  EXPECT_EQ(back->isChecked(), before.Background);
  // The colour button must follow the reloaded box as well; restoring the tick alone would leave
  // the button in its cancelled state.
  EXPECT_EQ(Control<QPushButton>(&dialog, "ButtonBackColor")->isEnabled(), before.Background);
  dialog.reject();

  // A change made elsewhere shows at the next opening.
  auto font = settings.SFont;
  font.Size = "24";
  // Inverted rather than set to a fixed value, so the box has to change at the next showing
  // whatever the default is.
  font.Background = !before.Background;
  settings.SFont = font;
  dialog.show();
  EXPECT_EQ(size->currentText(), "24");
  EXPECT_EQ(back->isChecked(), !before.Background);
}

TEST_F(FontDialogTest, BackgroundBoxEnablesItsButtonAndColoursTheSample) {
  auto font = settings.SFont;
  font.Background = true;
  font.ColorBackground = RGBToColor(0, 0x80, 0);
  settings.SFont = font;
  TFontDialog dialog(settings);
  auto* box = Control<QCheckBox>(&dialog, "CheckBoxBack");
  auto* button = Control<QPushButton>(&dialog, "ButtonBackColor");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(button->isEnabled());
  // With the background on, the corner shows the chosen green, which tells it apart from the
  // dialog's own window colour checked after the click.
  EXPECT_EQ(SampleCorner(dialog), QColor(0, 0x80, 0));

  box->click();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(SampleCorner(dialog), dialog.palette().color(QPalette::Window));

  box->click();
  EXPECT_TRUE(button->isEnabled());
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_TRUE(settings.SFont.Background);
  // The colour was never picked again after the box was switched off and on, so the dialog must
  // have kept it while the box was off.
  EXPECT_EQ(settings.SFont.ColorBackground, RGBToColor(0, 0x80, 0));
}

TEST_F(FontDialogTest, PickedColoursReachTheSampleAndOK) {
  auto font = settings.SFont;
  font.Background = true;
  settings.SFont = font;
  TFontDialog dialog(settings);
  dialog.show();
  // Has to be set up before the button is clicked: the click does not return until the colour
  // picker closes, and the helper's timer acts from inside the picker's event loop.
  guitest::WhenModal([](QWidget* modal) {
    auto* picker = qobject_cast<QColorDialog*>(modal);
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(QColor(0x12, 0x34, 0x56));
    picker->accept();
  });
  Control<QPushButton>(&dialog, "ButtonBackColor")->click();
  // The sample is read before OK, so this colour comes from the dialog's pending font and not from
  // the settings.
  EXPECT_EQ(SampleCorner(dialog), QColor(0x12, 0x34, 0x56));
  guitest::WhenModal([](QWidget* modal) {
    // A colour is chosen before the rejection, so the test would notice if the dialog took the
    // picker's current colour without looking at how it was closed.
    qobject_cast<QColorDialog*>(modal)->setCurrentColor(Qt::white);
    qobject_cast<QColorDialog*>(modal)->reject();  // cancelled: no change
  });
  Control<QPushButton>(&dialog, "ButtonTextColor")->click();
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_EQ(settings.SFont.ColorBackground, RGBToColor(0x12, 0x34, 0x56));
  // Still the default text colour; the white from the rejected picker must not arrive here.
  EXPECT_EQ(settings.SFont.ColorText, clRed);
}

TEST_F(FontDialogTest, OutlineShadowAndOpacitiesAreEditedAndReachTheSample) {
  TFontDialog dialog(settings);
  auto* outline = Control<QCheckBox>(&dialog, "CheckBoxOutline");
  auto* outlineColor = Control<QPushButton>(&dialog, "ButtonOutlineColor");
  auto* width = Control<QComboBox>(&dialog, "ComboBoxOutlineWidth");
  auto* shadow = Control<QCheckBox>(&dialog, "CheckBoxShadow");
  auto* shadowColor = Control<QPushButton>(&dialog, "ButtonShadowColor");
  auto* textOpacity = Control<QSpinBox>(&dialog, "SpinBoxTextOpacity");
  auto* boxOpacity = Control<QSpinBox>(&dialog, "SpinBoxBackOpacity");
  // The defaults: off, automatic width, fully opaque; the colour buttons wait.
  EXPECT_FALSE(outline->isChecked());
  EXPECT_FALSE(shadow->isChecked());
  EXPECT_FALSE(outlineColor->isEnabled());
  EXPECT_FALSE(shadowColor->isEnabled());
  EXPECT_EQ(width->currentText(), "Auto");
  EXPECT_EQ(textOpacity->value(), 100);
  EXPECT_EQ(boxOpacity->value(), 100);
  EXPECT_FALSE(boxOpacity->isEnabled()) << "no box, no box opacity";
  dialog.show();
  // The sample before any effect, kept so that the outlined one can be shown to differ from it.
  const QImage plain = Control<QWidget>(&dialog, "PaintBox")->grab().toImage();

  outline->click();
  EXPECT_TRUE(outlineColor->isEnabled());
  guitest::WhenModal([](QWidget* modal) {
    qobject_cast<QColorDialog*>(modal)->setCurrentColor(QColor(0, 0, 255));
    qobject_cast<QColorDialog*>(modal)->accept();
  });
  outlineColor->click();
  width->setCurrentIndex(width->findText("3"));
  // The sample shows the outline's colour round the red letters.
  const QImage outlined = Control<QWidget>(&dialog, "PaintBox")->grab().toImage();
  int blue = 0;
  for (int y = 0; y < outlined.height(); ++y)
    for (int x = 0; x < outlined.width(); ++x) {
      const QColor c = outlined.pixelColor(x, y);
      // Each match adds one to the count. The limits accept nearly pure blue, leaving out the red
      // letters and most of the blended pixels at their edges.
      blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
    }
  // Asks for a clear amount of blue and not an exact count, which would depend on the installed
  // face and its smoothing.
  EXPECT_GT(blue, 100);
  EXPECT_NE(outlined, plain);

  shadow->click();
  textOpacity->setValue(70);
  Control<QCheckBox>(&dialog, "CheckBoxBack")->click();
  EXPECT_TRUE(boxOpacity->isEnabled());
  boxOpacity->setValue(25);
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  const TSFont f = settings.SFont;
  EXPECT_TRUE(f.Outline);
  EXPECT_EQ(f.OutlineColor, RGBToColor(0, 0, 255));
  EXPECT_EQ(f.OutlineWidth, 3);
  EXPECT_TRUE(f.Shadow);
  // No shadow colour was picked, so switching the shadow on must store the default black.
  EXPECT_EQ(f.ShadowColor, clBlack);
  EXPECT_EQ(f.TextOpacity, 70);
  EXPECT_TRUE(f.Background);
  EXPECT_EQ(f.BackgroundOpacity, 25);

  // Shown again, it starts from what was confirmed; "Auto" comes back as 0.
  dialog.show();
  EXPECT_TRUE(outline->isChecked());
  EXPECT_EQ(width->currentText(), "3");
  // Index 0 is "Auto", which is stored as the number 0, while an entry such as "3" is stored as
  // its own value.
  width->setCurrentIndex(0);
  Control<QPushButton>(&dialog, "ButtonOK")->click();
  EXPECT_EQ(settings.SFont.OutlineWidth, 0);
}

TEST_F(FontDialogTest, TheSampleShowsTheWholeLookAtAnySizeNeverCut) {
  // Each size keeps the list's entry it was stored with, and the sample, with
  // its outline and shadow, lies whole inside the paint box: its edge shows
  // only the dialog's face, while the letters still span most of the box.
  struct {
    QString Size;
    bool Effects;
    bool Scaled;
  } cases[] = {
      {"16", false, false}, {"16", true, false}, {"72", true, true},
      {"200", false, true}, {"200", true, true}, {"5000", true, true},  // a size set in the store
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.Size + (c.Effects ? " with effects" : "")).toStdString());
    auto font = settings.SFont;
    font.Size = c.Size;
    font.Outline = font.Shadow = c.Effects;
    font.OutlineColor = RGBToColor(0, 0, 255);
    settings.SFont = font;
    TFontDialog dialog(settings);
    dialog.show();
    EXPECT_EQ(Control<QComboBox>(&dialog, "ComboBoxSize")->currentText(), c.Size);
    const QImage sample = Control<QWidget>(&dialog, "PaintBox")->grab().toImage();
    const QColor face = dialog.palette().color(QPalette::Window);
    // Grows into the smallest rectangle round all pixels that differ from the dialog's face. It
    // starts as a null rectangle, which uniting ignores, so the first pixel found sets it.
    QRect ink;
    for (int y = 0; y < sample.height(); ++y)
      for (int x = 0; x < sample.width(); ++x)
        if (sample.pixelColor(x, y) != face) ink |= QRect(x, y, 1, 1);
    // The inner rectangle leaves out a border one pixel wide, so in a box 200 wide the ink must
    // stay within x 1 to 198. A blank sample fails too, because a null rectangle is contained in
    // nothing.
    EXPECT_TRUE(sample.rect().adjusted(1, 1, -1, -1).contains(ink))
        << "drawn over " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // A sample that was scaled to fit must span over half the width. One drawn at its own size,
    // such as "16", is naturally smaller and needs just over a quarter.
    EXPECT_GT(ink.width(), c.Scaled ? sample.width() / 2 : sample.width() / 4);
    if (c.Scaled) {
      EXPECT_GT(ink.height(), sample.height() / 2);  // fitted to the box, not shrunk away
    }
    const QString scale = Control<QLabel>(&dialog, "LabelSampleScale")->text();
    // The scale label has text exactly when the sample is not at its real size: empty for "16",
    // filled for "200".
    EXPECT_EQ(!scale.isEmpty(), c.Scaled) << scale.toStdString();
    Control<QPushButton>(&dialog, "ButtonOK")->click();
    // Scaling concerns the sample alone. OK must store the size as it was, so 5000 stays 5000
    // although it was drawn far smaller.
    EXPECT_EQ(settings.SFont.Size, c.Size);
  }
}
