// The main window's preset bar driven as a user would: save the look, change
// it, switch, rename, delete, export and import; the mark follows the look.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

#include "settings/Presets.h"
#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"
#include "ui/MainWindow.h"
#include "ui/PresetBar.h"

namespace {

class PresetBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    TSettings::SetDefaultStoreFile(Store);
  }
  void TearDown() override { TSettings::SetDefaultStoreFile(QString()); }

  // A main window whose bar asks the script instead of a person.
  std::unique_ptr<TMainWindow> MakeWindow() {
    auto w = std::make_unique<TMainWindow>();
    w->CreateSecondaryWindows();
    TCommon c = w->Settings().Common;
    c.EXIFWarning = false;
    c.OpenFolder = false;
    w->Settings().Common = c;
    TPresetBar& bar = *w->PresetBar;
    bar.AskName = [this](const QString&, const QString&, const QString& proposed) {
      Proposed << proposed;
      return Names.isEmpty() ? QString() : Names.takeFirst();
    };
    bar.Confirm = [this](const QString& question) {
      Questions << question;
      return Answers.isEmpty() ? false : Answers.takeFirst();
    };
    bar.PickFile = [this](bool, const QString& proposed) {
      Proposed << proposed;
      return File;
    };
    bar.ShowError = [this](const QString& text) { Errors << text; };
    return w;
  }

  // Chooses the list's entry as a click would.
  static void Choose(TPresetBar& bar, const QString& name) {
    const int index = bar.ComboBoxPreset->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    bar.ComboBoxPreset->setCurrentIndex(index);
    Q_EMIT bar.ComboBoxPreset->activated(index);
  }

  static QStringList Listed(const TPresetBar& bar) {
    QStringList names;
    for (int i = 0; i < bar.ComboBoxPreset->count(); ++i) names << bar.ComboBoxPreset->itemText(i);
    return names;
  }

  static void SetFont(TMainWindow& w, const QString& name, int points) {
    TSFont f = w.Settings().SFont;
    f.Name = name;
    f.Size = TFontSize::InPoints(points);
    w.Settings().SFont = f;
  }

  static QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir FDir;
  QString Store = FDir.filePath("Corvalen.conf");
  QStringList Names, Proposed, Questions, Errors;
  QList<bool> Answers;
  QString File;
};

TEST_F(PresetBarTest, NoPresetAtFirstAndTheWindowKeepsItsLook) {
  auto w = MakeWindow();
  TPresetBar& bar = *w->PresetBar;
  EXPECT_TRUE(bar.CurrentPreset().isEmpty());
  EXPECT_EQ(bar.ComboBoxPreset->currentIndex(), -1);
  EXPECT_EQ(bar.ComboBoxPreset->placeholderText(), "No preset");
  EXPECT_TRUE(bar.LabelChanged->isHidden());
  EXPECT_TRUE(bar.ButtonSave->isEnabled());
  EXPECT_FALSE(bar.ActionRename->isEnabled());
  EXPECT_FALSE(bar.ActionDelete->isEnabled());
  // The bar sits between the folders and the stamp, the window grew to hold it.
  w->show();
  QApplication::processEvents();
  EXPECT_GE(bar.height(), bar.sizeHint().height());
  EXPECT_LE(w->ButtonProcess->mapTo(w.get(), QPoint(0, w->ButtonProcess->height())).y(),
            w->statusBar()->mapTo(w.get(), QPoint()).y());
  EXPECT_LT(w->EditDst->mapTo(w.get(), QPoint()).y(), bar.mapTo(w.get(), QPoint()).y());
  EXPECT_LT(bar.mapTo(w.get(), QPoint()).y(), w->Memo->mapTo(w.get(), QPoint()).y());
}

TEST_F(PresetBarTest, SaveSwitchRenameDelete) {
  auto w = MakeWindow();
  TPresetBar& bar = *w->PresetBar;
  // Save: with no preset in use it asks for a name.
  w->SetStampText("%date%");
  SetFont(*w, "DejaVu Sans", 30);
  Names << "Web";
  bar.ButtonSave->click();
  EXPECT_EQ(bar.CurrentPreset(), "Web");
  EXPECT_EQ(Listed(bar), QStringList{"Web"});
  EXPECT_TRUE(bar.LabelChanged->isHidden());
  EXPECT_FALSE(bar.ButtonSave->isEnabled());
  // What the command's --preset reads is the window's look.
  TSettingsValue stored;
  stored.SetDefaults();
  ASSERT_TRUE(TPresets(Store).Load("Web", stored));
  EXPECT_TRUE(SameLook(stored, bar.CurrentLook()));
  EXPECT_EQ(stored.SFont.Name, "DejaVu Sans");
  EXPECT_EQ(stored.Stamp.Text, "%date%");

  // A second look, saved as another preset.
  w->SetStampText("Club %model%");
  w->ComboBoxPos->setCurrentIndex(w->ComboBoxPos->findData(int(scTopLeft)));
  SetFont(*w, "DejaVu Serif", 12);
  bar.Refresh();
  EXPECT_FALSE(bar.LabelChanged->isHidden()) << "the look differs from Web";
  EXPECT_TRUE(bar.ButtonSave->isEnabled());
  Names << "Club";
  bar.SaveAs();
  EXPECT_EQ(Listed(bar), (QStringList{"Club", "Web"}));
  EXPECT_EQ(bar.ComboBoxPreset->currentText(), "Club");
  EXPECT_TRUE(bar.LabelChanged->isHidden());

  // Switching shows the other look in the window; the folders stay.
  w->EditDst->setText(FDir.path() + "/out/");
  Choose(bar, "Web");
  EXPECT_TRUE(Questions.isEmpty()) << "an unchanged look is left without a question";
  EXPECT_EQ(w->Memo->toPlainText(), "%date%");
  EXPECT_EQ(w->Settings().SFont.Name, "DejaVu Sans");
  EXPECT_EQ(w->ComboBoxPos->currentData().toInt(), int(scBottomRight));
  EXPECT_EQ(w->EditDst->text(), FDir.path() + "/out/");
  EXPECT_EQ(bar.CurrentPreset(), "Web");
  EXPECT_EQ(TPresets(Store).Current(), "Web");
  EXPECT_TRUE(w->statusBar()->currentMessage().contains("Web"));

  // A changed look is left only when the user says so.
  w->SetStampText("typed meanwhile");
  bar.Refresh();
  EXPECT_FALSE(bar.LabelChanged->isHidden());
  Answers << false;
  Choose(bar, "Club");
  EXPECT_EQ(Questions.size(), 1);
  EXPECT_EQ(w->Memo->toPlainText(), "typed meanwhile");
  EXPECT_EQ(bar.ComboBoxPreset->currentText(), "Web");
  Answers << true;
  Choose(bar, "Club");
  EXPECT_EQ(w->Memo->toPlainText(), "Club %model%");
  EXPECT_EQ(w->Settings().SFont.Size, TFontSize::InPoints(12));

  // Rename keeps it in use; Delete leaves the look and no preset in use.
  Names << "Club print";
  bar.RenameCurrent();
  EXPECT_EQ(Listed(bar), (QStringList{"Club print", "Web"}));
  EXPECT_EQ(bar.CurrentPreset(), "Club print");
  EXPECT_EQ(Proposed.last(), "Club");
  Answers << true;
  bar.DeleteCurrent();
  EXPECT_EQ(Listed(bar), QStringList{"Web"});
  EXPECT_TRUE(bar.CurrentPreset().isEmpty());
  EXPECT_EQ(w->Memo->toPlainText(), "Club %model%");
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

  // The look kept in no preset is not left without a question either.
  Answers << false;
  Choose(bar, "Web");
  EXPECT_EQ(w->Memo->toPlainText(), "Club %model%");
  EXPECT_NE(Questions.last().indexOf("no preset"), -1) << Questions.last().toStdString();
}

TEST_F(PresetBarTest, ThePresetInUseComesBackWithTheWindow) {
  {
    auto w = MakeWindow();
    w->SetStampText("kept");
    Names << "Mine";
    w->PresetBar->SaveAs();
  }  // the window saves its settings as it goes
  auto w = MakeWindow();
  EXPECT_EQ(w->PresetBar->CurrentPreset(), "Mine");
  EXPECT_EQ(w->PresetBar->ComboBoxPreset->currentText(), "Mine");
  EXPECT_TRUE(w->PresetBar->LabelChanged->isHidden());
  w->SetStampText("other");
  w->PresetBar->Refresh();
  EXPECT_FALSE(w->PresetBar->LabelChanged->isHidden());
}

TEST_F(PresetBarTest, ExportAndImportGoThroughALookFile) {
  auto w = MakeWindow();
  TPresetBar& bar = *w->PresetBar;
  w->SetStampText("Exported %date%");
  SetFont(*w, "DejaVu Sans Mono", 22);
  Names << "Print";
  bar.SaveAs();
  File = FDir.filePath("print.conf");
  bar.ExportLook();
  EXPECT_TRUE(Proposed.last().endsWith("/Print.conf")) << Proposed.last().toStdString();
  ASSERT_TRUE(QFileInfo::exists(File));
  const QByteArray store = ReadAll(Store);
  File = Store;  // never over the settings file itself
  bar.ExportLook();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(ReadAll(Store), store);
  Errors.clear();
  File = FDir.filePath("print.conf");

  // Another look, then the file imported under a new name: in use at once.
  w->SetStampText("something else");
  Names << "Print copy";
  Answers << true;  // leave the changed look
  bar.ImportLook();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
  EXPECT_EQ(Proposed.last(), "print");  // the file's name proposed
  EXPECT_EQ(Listed(bar), (QStringList{"Print", "Print copy"}));
  EXPECT_EQ(bar.CurrentPreset(), "Print copy");
  EXPECT_EQ(w->Memo->toPlainText(), "Exported %date%");
  EXPECT_EQ(w->Settings().SFont.Name, "DejaVu Sans Mono");

  // Imported under the name of one there is: replaced only when the user says so.
  Names << "Print";
  Answers << false;
  bar.ImportLook();
  EXPECT_NE(Questions.last().indexOf("\"Print\" already"), -1) << Questions.last().toStdString();
  EXPECT_EQ(bar.CurrentPreset(), "Print copy");

  // A file that is no look changes nothing and says why.
  File = FDir.filePath("nothing.conf");
  bar.ImportLook();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_NE(Errors[0].indexOf("nothing.conf"), -1);
  EXPECT_EQ(Listed(bar), (QStringList{"Print", "Print copy"}));
}

}  // namespace
