// The logo and frame window driven through its controls: each change reaches
// the settings at once and is told, Cancel puts back what it opened with, and
// OK refuses a file that cannot be drawn.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"
#include "ui/LogoDialog.h"

namespace {

template <class T>
T* Control(QWidget& dialog, const char* name) {
  T* control = dialog.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name;
  return control;
}

class LogoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Settings.SetDefaults();
    Png = Dir.filePath("logo.png");
    QImage logo(8, 4, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 255, 200));
    ASSERT_TRUE(logo.save(Png, "PNG"));
  }
  QTemporaryDir Dir;
  QString Png;
  TSettings Settings;
};

TEST_F(LogoDialogTest, ChangesReachTheSettingsAtOnceAndCancelPutsThemBack) {
  TLogoDialog dialog(Settings);
  int changes = 0;
  QObject::connect(&dialog, &TLogoDialog::Changed, [&] { ++changes; });
  dialog.show();
  auto* file = Control<QLineEdit>(dialog, "EditLogoFile");
  auto* position = Control<QComboBox>(dialog, "ComboLogoPosition");
  EXPECT_FALSE(position->isEnabled());  // beside the text by default
  file->setText(Png);
  Q_EMIT file->editingFinished();
  EXPECT_EQ(Settings.Logo.File, Png);
  Control<QSpinBox>(dialog, "SpinLogoSize")->setValue(25);
  Control<QSpinBox>(dialog, "SpinLogoOpacity")->setValue(60);
  auto* side = Control<QComboBox>(dialog, "ComboLogoSide");
  side->setCurrentIndex(side->findData("Longer"));
  auto* layout = Control<QComboBox>(dialog, "ComboLogoLayout");
  layout->setCurrentIndex(layout->findData("Alone"));
  EXPECT_TRUE(position->isEnabled());
  position->setCurrentIndex(position->findData(int(scBottomCenter)));
  Control<QSpinBox>(dialog, "SpinLogoOffsetY")->setValue(44);
  EXPECT_EQ(changes, 7);
  const TLogo shown = Settings.Logo;
  EXPECT_EQ(shown.Size, 25);
  EXPECT_EQ(shown.Opacity, 60);
  EXPECT_EQ(shown.Side, "Longer");
  EXPECT_EQ(shown.Layout, "Alone");
  EXPECT_EQ(shown.Position.Corner(), scBottomCenter);
  EXPECT_EQ(shown.Offset, QPoint(20, 44));

  dialog.reject();
  EXPECT_EQ(Settings.Logo, DefaultLogo());
  EXPECT_EQ(changes, 8);  // told once more: the preview goes back too

  // OK keeps what the window shows.
  dialog.show();
  file->setText(Png);
  Q_EMIT file->editingFinished();
  Control<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Settings.Logo.File, Png);
}

// The frame's controls: each reaches the settings at once, a colour that is
// no RRGGBB is not taken, and Cancel puts the frame back as it was.
TEST_F(LogoDialogTest, TheFrameControlsReachTheSettingsAndCancelPutsThemBack) {
  TLogoDialog dialog(Settings);
  int changes = 0;
  QObject::connect(&dialog, &TLogoDialog::Changed, [&] { ++changes; });
  dialog.show();
  auto* group = Control<QGroupBox>(dialog, "GroupFrame");
  auto* colour = Control<QLineEdit>(dialog, "EditFrameColor");
  EXPECT_FALSE(group->isChecked());
  EXPECT_EQ(colour->text(), "FFFFFF");
  group->setChecked(true);
  auto* where = Control<QComboBox>(dialog, "ComboFrameWhere");
  where->setCurrentIndex(where->findData("around"));
  Control<QSpinBox>(dialog, "SpinFrameSize")->setValue(12);
  colour->setText("1a2b3c");
  Q_EMIT colour->editingFinished();
  colour->setText("12");  // not acceptable: the last colour stays
  Q_EMIT colour->editingFinished();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(Settings.Frame, (TFrame{true, "around", "1A2B3C", 12}));
  dialog.reject();
  EXPECT_EQ(Settings.Frame, DefaultFrame());
  EXPECT_EQ(changes, 5);
}

TEST_F(LogoDialogTest, OKRefusesALogoThatCannotBeDrawn) {
  TLogoDialog dialog(Settings);
  QStringList told;
  dialog.ShowError = [&](QWidget*, const QString& text) { told << text; };
  dialog.show();
  auto* file = Control<QLineEdit>(dialog, "EditLogoFile");
  file->setText(Dir.filePath("missing.png"));
  Control<QPushButton>(dialog, "ButtonOK")->click();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("missing.png' cannot be used")) << told[0].toStdString();
  EXPECT_TRUE(dialog.isVisible());
  Control<QPushButton>(dialog, "ButtonLogoNone")->click();
  EXPECT_TRUE(Settings.Logo.File.isEmpty());
  Control<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(told.size(), 1);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
