// The main window, log window and progress window driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>

#include "engine/BatchRun.h"
#include "platform/FormatSettings.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"
#include "tests/support/BatchRun.h"
#include "tests/support/WidgetApplication.h"
#include "ui/LogWindow.h"
#include "ui/MainWindow.h"
#include "ui/PreviewWindow.h"
#include "ui/ProgressWindow.h"

namespace {

// A click on Process, waited for: the run goes on the window's run thread,
// this thread runs its events meanwhile.
void ProcessAndWait(TMainWindow& w) {
  QEventLoop loop;
  bool over = false;
  const QMetaObject::Connection c = QObject::connect(&w, &TMainWindow::RunOver, &loop, [&] {
    over = true;
    loop.quit();
  });
  w.ButtonProcessClick();
  if (!over) loop.exec();
  QObject::disconnect(c);
}

// Answers message boxes as they open: each one is recorded and answered with
// the next button of the script (Yes when the script has run out).
class TBoxAnswerer : public QObject {
 public:
  explicit TBoxAnswerer(QList<QMessageBox::StandardButton> script) : FScript(std::move(script)) {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      Texts << box->text();
      Owners << box->parentWidget();
      OnTop << bool(box->windowFlags() & Qt::WindowStaysOnTopHint);
      const QMessageBox::StandardButton b = FScript.isEmpty() ? QMessageBox::Yes : FScript.takeFirst();
      QAbstractButton* button = box->button(b);
      if (!button) button = box->buttons().value(0);
      button->click();
      ++Answered;
    });
    FTimer.start();
  }
  QStringList Texts;
  QList<QWidget*> Owners;
  QList<bool> OnTop;
  std::atomic<int> Answered{0};  // read by a run's worker too

 private:
  QList<QMessageBox::StandardButton> FScript;
  QTimer FTimer;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FStore = FDir.filePath("Corvalen.conf");
    TSettings::SetDefaultStoreFile(FStore);
  }
  void TearDown() override { TSettings::SetDefaultStoreFile(QString()); }

  // A main window as start-up makes it, with no real system action reachable.
  std::unique_ptr<TMainWindow> MakeWindow() {
    auto w = std::make_unique<TMainWindow>();
    w->CreateSecondaryWindows();
    TCommon c = w->Settings().Common;
    c.EXIFWarning = false;
    c.OpenFolder = false;
    c.Shutdown = false;
    w->Settings().Common = c;
    w->PickFolder = [this](const QString&, const QString&, bool) { return FPicked; };
    w->OpenFolder = [this](const QString& f) {
      FOpened << f;
      return FOpenWorks;
    };
    w->PowerOff = [this] { ++FPowerOffs; };
    return w;
  }

  // One photo at a time, the first held until the user has answered
  // `questions` questions: the run is under way, on that photo, whatever the
  // machine's speed.
  static void OnePhotoAtATime(TMainWindow& w, const TBoxAnswerer& answers, int questions) {
    TOutput o = w.Settings().Output;
    o.Workers = 1;
    w.Settings().Output = o;
    w.PhotoWorkBegins = [&answers, questions](int index, const QString&) {
      for (int i = 0; index == 0 && answers.Answered < questions && i < 12000; ++i) QThread::msleep(5);
    };
  }

  QString StoredText(const QString& key) {
    QFile f(FStore);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QString all = QString::fromUtf8(f.readAll());
    for (const QString& line : all.split('\n'))
      if (line.trimmed().startsWith(key + " ")) return line.section('=', 1).trimmed();
    return QString();
  }

  QTemporaryDir FDir;
  QString FStore;
  QString FPicked;
  QStringList FOpened;
  bool FOpenWorks = true;
  int FPowerOffs = 0;
};

TEST_F(MainWindowTest, TagGoesAfterTheSelectionAndTheCaretFollowsIt) {
  auto w = MakeWindow();
  w->SetStampText("Trip ");
  QTextCursor c = w->Memo->textCursor();
  c.movePosition(QTextCursor::End);
  w->Memo->setTextCursor(c);
  w->ComboBoxTagChange(0);
  EXPECT_EQ(w->Memo->toPlainText(), "Trip %date% %time%");
  EXPECT_EQ(w->Memo->textCursor().position(), w->Memo->toPlainText().size());
  EXPECT_EQ(w->ComboBoxTag->toolTip(), "Adds the date and time when the original image data was generated.");

  // With "Trip" selected the tag goes right after it and the word stays.
  w->SetStampText("Trip home");
  c = w->Memo->textCursor();
  c.setPosition(0);
  c.setPosition(4, QTextCursor::KeepAnchor);
  w->Memo->setTextCursor(c);
  w->ComboBoxTagChange(17);
  EXPECT_EQ(w->Memo->toPlainText(), "Trip%model% home");
  EXPECT_EQ(w->Memo->textCursor().position(), 11);
}

// Until the user places the caret, a tag goes in at the end of the text, as
// it was loaded or set; then at the caret.
TEST_F(MainWindowTest, ATagGoesInAtTheEndUntilTheCaretIsPlaced) {
  const int model = 17;
  ASSERT_EQ(StampTagMenu().at(model).Inserts, "%model%");
  auto w = MakeWindow();
  w->show();
  w->ComboBoxTagChange(model);
  EXPECT_EQ(w->Memo->toPlainText(), "%date% %time%%model%");
  w->SetStampText("%model%");
  w->ComboBoxTagChange(0);
  EXPECT_EQ(w->Memo->toPlainText(), "%model%%date% %time%");
  // A click before the text puts the next tag there.
  QTest::mouseClick(w->Memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 5));
  ASSERT_EQ(w->Memo->textCursor().position(), 0);
  w->ComboBoxTagChange(model);
  EXPECT_EQ(w->Memo->toPlainText(), "%model%%model%%date% %time%");
}

// Information at start-up is the status bar's: no box to dismiss.
TEST_F(MainWindowTest, TheExifAdviceIsAStatusLine) {
  auto w = MakeWindow();
  TCommon c = w->Settings().Common;
  c.EXIFWarning = true;
  w->Settings().Common = c;
  TBoxAnswerer answers({});
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QTRY_VERIFY_WITH_TIMEOUT(!w->statusBar()->currentMessage().isEmpty(), 30000);
  EXPECT_TRUE(w->statusBar()->currentMessage().contains("EXIF"));
  QTest::qWait(30);
  EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('\n').toStdString();
}

// The part left out when empty goes round the text chosen, or in as an example.
TEST_F(MainWindowTest, APartInBracketsGoesRoundTheSelection) {
  auto w = MakeWindow();
  const int group = int(StampTagMenu().size()) - 2;
  ASSERT_EQ(StampTagMenu().at(group).Inserts, "[ ISO %iso%]");
  w->SetStampText("f/%fstop% ISO %iso%");
  QTextCursor c = w->Memo->textCursor();
  c.setPosition(9);
  c.setPosition(19, QTextCursor::KeepAnchor);
  w->Memo->setTextCursor(c);
  w->ComboBoxTagChange(group);
  EXPECT_EQ(w->Memo->toPlainText(), "f/%fstop%[ ISO %iso%]");
  w->SetStampText("%model%");
  c = w->Memo->textCursor();
  c.movePosition(QTextCursor::End);
  w->Memo->setTextCursor(c);
  w->ComboBoxTagChange(group);
  EXPECT_EQ(w->Memo->toPlainText(), "%model%[ ISO %iso%]");
}

// A source, picked or typed, proposes its destination only while the user
// has chosen none: the destination is empty or still the last proposal.
TEST_F(MainWindowTest, FolderPicksProposeTheDestinationUntilOneIsChosen) {
  auto w = MakeWindow();
  const QString src = FDir.path() + "/Photos/", more = FDir.path() + "/More/";
  FPicked = src;
  w->StatusPanel1->setText("1 of 1");
  w->ButtonSrcClick();
  EXPECT_EQ(w->EditSrc->text(), src);
  EXPECT_EQ(w->EditDst->text(), src + "Output/");
  EXPECT_TRUE(w->StatusPanel1->text().isEmpty());
  FPicked = more;
  w->ButtonSrcClick();  // the proposal follows the source
  EXPECT_EQ(w->EditDst->text(), more + "Output/");

  // A destination the user chose stays, whichever way the source comes.
  w->EditDst->setText("/elsewhere/");
  FPicked = src;
  w->ButtonSrcClick();
  EXPECT_EQ(w->EditDst->text(), "/elsewhere/");
  w->EditSrc->setText(more);
  w->EditSrcExit();
  EXPECT_EQ(w->EditDst->text(), "/elsewhere/");

  // An emptied destination becomes source + Output/ on leaving it, and then
  // follows a typed source; a folder without its delimiter gets one.
  w->EditDst->setText("");
  w->EditDstExit();
  EXPECT_EQ(w->EditDst->text(), more + "Output/");
  w->EditSrc->setText("/a/b");
  w->EditSrcExit();
  EXPECT_EQ(w->EditSrc->text(), "/a/b/");
  EXPECT_EQ(w->EditDst->text(), "/a/b/Output/");

  // The source picked again as destination turns into source + Output/.
  FPicked = "/a/b/";
  w->ButtonDstClick();
  EXPECT_EQ(w->EditDst->text(), "/a/b/Output/");
  FPicked = "/other/";
  w->ButtonDstClick();
  EXPECT_EQ(w->EditDst->text(), "/other/");

  // Cancelling changes nothing.
  FPicked.clear();
  w->ButtonSrcClick();
  EXPECT_EQ(w->EditSrc->text(), "/a/b/");
  EXPECT_EQ(w->EditDst->text(), "/other/");
}

// The folders of the last session: a destination that was its source's
// proposal still is one; another one was chosen and stays.
TEST_F(MainWindowTest, ARestoredDestinationStaysUnlessItWasTheProposal) {
  const QString src = FDir.filePath("photos") + "/", next = FDir.filePath("next") + "/";
  for (const QString& folder : {src + "Output/", FDir.filePath("mine"), next}) ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString& dst : {src + "Output/", FDir.filePath("mine") + "/"}) {
    SCOPED_TRACE(dst.toStdString());
    {
      auto w = MakeWindow();
      w->EditSrc->setText(src);
      w->EditDst->setText(dst);
    }
    auto w = MakeWindow();
    ASSERT_EQ(w->EditDst->text(), dst);
    FPicked = next;
    w->ButtonSrcClick();
    EXPECT_EQ(w->EditDst->text(), dst == src + "Output/" ? next + "Output/" : dst);
  }
}

// A click into the empty source field opens no picker: the caret is there,
// and what is typed is the folder. An empty field shows its hint.
TEST_F(MainWindowTest, AClickIntoAnEmptyFolderFieldLetsTheUserType) {
  auto w = MakeWindow();
  int picks = 0;
  w->PickFolder = [&picks](const QString&, const QString&, bool) {
    ++picks;
    return QString();
  };
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_TRUE(w->EditSrc->text().isEmpty());
  EXPECT_EQ(w->EditSrc->placeholderText(), "Select pictures source folder to process...");
  EXPECT_EQ(w->EditDst->placeholderText(), "Select processed pictures destination folder...");
  QTest::mouseClick(w->EditSrc, Qt::LeftButton);
  EXPECT_EQ(picks, 0);
  const QString src = FDir.path() + "/typed/";
  QTest::keyClicks(w->EditSrc, src);
  EXPECT_EQ(w->EditSrc->text(), src);
  w->Memo->setFocus();
  EXPECT_EQ(w->EditDst->text(), src + "Output/");

  // Emptied, it stays empty: no folder, not the root folder.
  w->EditSrc->setFocus();
  w->EditSrc->clear();
  w->Memo->setFocus();
  EXPECT_TRUE(w->EditSrc->text().isEmpty());
  QTest::mouseDClick(w->EditSrc, Qt::LeftButton);  // the explicit way to the picker stays
  EXPECT_EQ(picks, 1);
}

TEST_F(MainWindowTest, OffsetOutOfRangeWarnsAndIsStoredAsTheLimit) {
  {
    auto w = MakeWindow();
    w->EditOX->setText("2500");
    TBoxAnswerer answers({QMessageBox::Ok});
    EXPECT_FALSE(w->EditOffsetExit(w->EditOX));
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], "Please enter a valid number between 0 and 2000!");
    EXPECT_EQ(w->EditOX->text(), "2500");
    EXPECT_TRUE(w->EditOffsetExit(w->EditOY));
    w->EditOY->setText("abc");
  }
  TSettings stored;
  stored.SetStoreFile(FStore);
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.Stamp.Offset.x(), 2000);
  EXPECT_EQ(stored.Stamp.Offset.y(), 20);
}

// Offsets in per cent: the captions say so, the limit is half the side, and
// the unit is kept with the offsets.
TEST_F(MainWindowTest, OffsetsInPerCentHaveTheirCaptionLimitAndStayChosen) {
  {
    auto w = MakeWindow();
    EXPECT_EQ(w->ComboBoxOffsetUnit->currentText(), "px");
    w->ComboBoxOffsetUnit->setCurrentIndex(w->ComboBoxOffsetUnit->findText("%"));
    EXPECT_TRUE(w->Settings().Stamp.OffsetUnit.IsPercent()) << "the run and the preview use it at once";
    EXPECT_EQ(w->findChild<QLabel*>("LabelOX")->text(), "X (%)");
    EXPECT_EQ(w->findChild<QLabel*>("LabelOY")->text(), "Y (%)");
    w->EditOX->setText("60");
    TBoxAnswerer answers({QMessageBox::Ok});
    EXPECT_FALSE(w->EditOffsetExit(w->EditOX));
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], "Please enter a valid number between 0 and 50!");
    w->EditOY->setText("3");
  }
  TSettings stored;
  stored.SetStoreFile(FStore);
  ASSERT_TRUE(stored.Load());
  EXPECT_TRUE(stored.Stamp.OffsetUnit.IsPercent());
  EXPECT_EQ(stored.Stamp.Offset, QPoint(50, 3));
  auto w = MakeWindow();
  EXPECT_EQ(w->ComboBoxOffsetUnit->currentText(), "%");
  EXPECT_EQ(w->EditOX->text(), "50");
  EXPECT_EQ(w->findChild<QLabel*>("LabelOX")->text(), "X (%)");
}

TEST_F(MainWindowTest, UnknownStoredPositionSelectsNothingAndSavesEmpty) {
  {
    TSettings s;
    s.SetStoreFile(FStore);
    s.SetDefaults();
    s.Stamp.Position = "Middle";
    s.Stamp.Text = "one\r\ntwo";
    ASSERT_TRUE(s.Save());
  }
  {
    auto w = MakeWindow();
    EXPECT_EQ(w->ComboBoxPos->currentIndex(), -1);
    EXPECT_EQ(w->Memo->toPlainText(), "one\ntwo");
  }
  TSettings stored;
  stored.SetStoreFile(FStore);
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.Stamp.Position, "");
  EXPECT_EQ(stored.Stamp.Text, "one\r\ntwo");
}

TEST_F(MainWindowTest, ControlsStateLeavesTheLogButtonEnabled) {
  auto w = MakeWindow();
  w->SetControlsState(false);
  EXPECT_FALSE(w->ButtonProcess->isEnabled());
  EXPECT_FALSE(w->Memo->isEnabled());
  EXPECT_FALSE(w->EditOY->isEnabled());
  EXPECT_TRUE(w->ButtonLog->isEnabled());
  w->SetControlsState(true);
  EXPECT_TRUE(w->ButtonProcess->isEnabled());
}

TEST_F(MainWindowTest, ProgressCancelAsksAndOnlyYesStops) {
  TProgressWindow progress;
  progress.show();
  {
    TBoxAnswerer answers({QMessageBox::No});
    progress.ButtonCancel()->click();
    EXPECT_EQ(answers.Texts, QStringList{"Do you really want to cancel stamping process?"});
    EXPECT_FALSE(progress.Stop());
  }
  {
    TBoxAnswerer answers({QMessageBox::Yes});
    progress.ButtonCancel()->click();
    EXPECT_TRUE(progress.Stop());
  }
  // Showing it again resets the request; its close box only hides it.
  progress.hide();
  progress.show();
  EXPECT_FALSE(progress.Stop());
  progress.close();
  EXPECT_FALSE(progress.isVisible());
}

TEST_F(MainWindowTest, LogWindowSaveCopyClear) {
  auto w = MakeWindow();
  TLogWindow* log = w->FLogWindow;
  QString asked;
  log->AskSaveFileName = [&](QWidget*, const QString& preset) {
    asked = preset;
    return FDir.filePath("saved.txt");
  };
  {
    // An empty log: nothing is asked, shown or written.
    TBoxAnswerer answers({});
    log->ButtonSaveClick();
    log->ButtonCopyClick();
    log->ButtonClearClick();
    QTest::qWait(30);
    EXPECT_TRUE(answers.Texts.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(FDir.filePath("saved.txt")));
  }

  w->Log().AddLine("x", true, false);
  w->Log().AddLine("hidden", false, false);  // failures only: not kept
  w->Log().AddLine("y", true, true);
  EXPECT_EQ(log->MemoLog()->toPlainText().split('\n').size(), 2);
  EXPECT_EQ(log->MemoLog()->toPlainText().split('\n')[0], "x");

  log->ButtonSaveClick();
  EXPECT_TRUE(QRegularExpression("^\\d{12}\\.txt$").match(asked).hasMatch()) << asked.toStdString();
  QFile saved(FDir.filePath("saved.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.startsWith("x\r\n["));
  EXPECT_TRUE(bytes.endsWith("] y\r\n"));

  {
    // Said in the status bar, without a box.
    TBoxAnswerer answers({});
    log->ButtonCopyClick();
    QTest::qWait(30);
    EXPECT_TRUE(answers.Texts.isEmpty());
    EXPECT_EQ(w->statusBar()->currentMessage(), "Log copied to the clipboard.");
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), bytes);  // one line end, CR LF, as saved
  }
  {
    TBoxAnswerer answers({QMessageBox::No, QMessageBox::Yes});
    log->ButtonClearClick();
    EXPECT_EQ(w->Log().Lines().size(), 2);
    log->ButtonClearClick();
    EXPECT_EQ(answers.Texts.size(), 2);
    EXPECT_EQ(answers.Texts[0], "Do you really want to clear the log?");
    EXPECT_TRUE(w->Log().IsEmpty());
    EXPECT_TRUE(log->MemoLog()->toPlainText().isEmpty());
  }
}

TEST_F(MainWindowTest, LogWindowKeepsItsMinimumSizeAndLayout) {
  auto w = MakeWindow();
  TLogWindow* log = w->FLogWindow;
  EXPECT_EQ(log->minimumSize(), QSize(460, 245));
  log->resize(700, 400);
  log->show();
  QTest::qWait(10);
  EXPECT_EQ(log->MemoLog()->size(), QSize(670, 335));
  EXPECT_EQ(log->ButtonClear()->x(), log->MemoLog()->geometry().right() + 1 - 100);
  EXPECT_EQ(log->ButtonSave()->y(), log->MemoLog()->geometry().bottom() + 1 + 5);
}

// A source folder with a few camera photos, and its destination beside it.
struct TRunFolders {
  QString Source, Destination;
};

TRunFolders MakeRunFolders(const QTemporaryDir& dir, int photos) {
  const QString src = dir.filePath("src") + "/";
  QDir().mkpath(src);
  const QStringList names = {"Canon_40D.jpg", "Nikon_D70.jpg", "Pentax_K10D.jpg", "Sony_HDR-HC3.jpg"};
  for (int i = 0; i < photos; ++i)
    QFile::copy(QString(CORVALEN_SAMPLES_DIR) + "/cameras/" + names[i % names.size()], src + QString("p%1.jpg").arg(i));
  return {src, dir.filePath("dst") + "/"};
}

TEST_F(MainWindowTest, ProcessStampsAFolderAndReports) {
  auto w = MakeWindow();
  const TRunFolders f = MakeRunFolders(FDir, 2);
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  w->SetStampText("%model%");
  TFormat fmt = w->Settings().Format;
  fmt.TimeSeparator = ".";
  w->Settings().Format = fmt;
  TCommon c = w->Settings().Common;
  c.OpenFolder = true;
  w->Settings().Common = c;

  TBoxAnswerer answers({});
  ProcessAndWait(*w);
  QTest::qWait(30);
  EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('\n').toStdString();  // no box after a run
  const QString summary = w->statusBar()->toolTip();
  EXPECT_TRUE(summary.startsWith("2 of 2 photos stamped successfully in 00.00.")) << summary.toStdString();
  EXPECT_EQ(w->StatusPanel1->text(), "2 of 2");
  EXPECT_TRUE(w->StatusPanel0->text().isEmpty());
  EXPECT_TRUE(w->ButtonProcess->isEnabled());
  EXPECT_FALSE(w->FProgressWindow->isVisible());
  EXPECT_EQ(FOpened, QStringList{f.Destination});
  EXPECT_EQ(FPowerOffs, 0);
  EXPECT_TRUE(QFile::exists(f.Destination + "Stamped/p0.jpg"));
  // The status bar says how the run ended, until the next folder choice.
  EXPECT_EQ(w->statusBar()->currentMessage(), summary);
  FPicked = f.Source;
  w->ButtonSrcClick();
  EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
  // The bar ran from 0 to the photo count and ended full.
  const QProgressBar* bar = w->FProgressWindow->ProgressBarProgress();
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 2);
  EXPECT_EQ(bar->value(), 2);

  // Failures only: separators, header and summary; the summary's time uses "." now.
  const QStringList lines = w->Log().Lines();
  ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], QString(100, '-'));
  EXPECT_TRUE(lines[1].contains("] Source: " + f.Source + "; Destination: " + f.Destination + "; Files: 2"));
  EXPECT_TRUE(QRegularExpression("^\\[\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d\\.\\d\\d\\] 2 of 2").match(lines[4]).hasMatch())
      << lines[4].toStdString();
  EXPECT_EQ(w->Log().Format().TimeSeparator, QChar('.'));
}

// The window's summary names the pictures skipped and counts the other files.
TEST_F(MainWindowTest, SummaryCountsTheFilesLeftAlone) {
  auto w = MakeWindow();
  const TRunFolders f = MakeRunFolders(FDir, 1);
  for (const auto& [name, bytes] :
       {std::pair{"anim.gif", QByteArray("GIF89a\x08\0\x08\0", 10)}, std::pair{"notes.txt", QByteArray("notes")}}) {
    QFile file(f.Source + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  w->SetStampText("Corvalen");
  ProcessAndWait(*w);
  const QString summary = w->statusBar()->toolTip();
  EXPECT_TRUE(summary.startsWith("1 of 2 photo stamped successfully (1 skipped, 0 failed) in "))
      << summary.toStdString();
  EXPECT_TRUE(summary.endsWith("! 1 other file left alone.")) << summary.toStdString();
  EXPECT_TRUE(w->Log().Text().contains(f.Source + "anim.gif skipped: GIF pictures are not supported"));
}

TEST_F(MainWindowTest, CancelDuringARunAnsweredNoThenYes) {
  for (const bool confirm : {false, true}) {
    auto w = MakeWindow();
    const TRunFolders f = MakeRunFolders(FDir, 3);
    w->EditSrc->setText(f.Source);
    w->EditDst->setText(f.Destination + (confirm ? "yes/" : "no/"));
    QTimer clicker;
    bool clicked = false;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
      if (!clicked && w->FProgressWindow->isVisible() && !QApplication::activeModalWidget()) {
        clicked = true;
        QMetaObject::invokeMethod(w->FProgressWindow->ButtonCancel(), "click", Qt::QueuedConnection);
      }
    });
    clicker.start(1);
    TBoxAnswerer answers({confirm ? QMessageBox::Yes : QMessageBox::No});
    OnePhotoAtATime(*w, answers, 1);  // the first photo is under way when Cancel is answered
    ProcessAndWait(*w);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(answers.Texts, QStringList{"Do you really want to cancel stamping process?"});  // the question only
    const QString summary = w->statusBar()->toolTip();
    if (confirm)
      // Taken over before the next photo: the summary says where the run stopped.
      EXPECT_TRUE(QRegularExpression("^Stopped after ([0-2]) of 3 photos \\(\\1 stamped, 0 skipped, 0 failed\\) in ")
                      .match(summary)
                      .hasMatch())
          << summary.toStdString();
    else
      EXPECT_TRUE(summary.startsWith("3 of 3 photos stamped")) << summary.toStdString();
    // The status bar no longer shows the counter as if the run were under way.
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(confirm ? "Stopped after " : "3 of 3 photos"));
  }
}

TEST_F(MainWindowTest, CancelDuringALongSearch) {
  // A link to a large folder keeps the search busy: the progress window comes
  // up and its Cancel ends the search. Nothing is started, nothing summed up.
  auto w = MakeWindow();
  const TRunFolders f = MakeRunFolders(FDir, 1);
  ASSERT_TRUE(QFile::link("/usr", f.Source + "usr"));
  TCommon common = w->Settings().Common;
  common.ScanSubfolders = true;
  w->Settings().Common = common;
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  QTimer clicker;
  bool clicked = false, inputsRested = false;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (!clicked && w->FProgressWindow->isVisible() && !QApplication::activeModalWidget()) {
      clicked = true;
      inputsRested = !w->ButtonProcess->isEnabled();
      QMetaObject::invokeMethod(w->FProgressWindow->ButtonCancel(), "click", Qt::QueuedConnection);
    }
  });
  clicker.start(1);
  TBoxAnswerer answers({QMessageBox::Yes});
  ProcessAndWait(*w);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(inputsRested);
  EXPECT_EQ(answers.Texts, QStringList{"Do you really want to cancel stamping process?"});
  EXPECT_TRUE(w->Log().Lines().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(f.Destination));
  EXPECT_FALSE(w->FProgressWindow->isVisible());
  EXPECT_TRUE(w->ButtonProcess->isEnabled());
}

TEST_F(MainWindowTest, ClosingDuringARunAnsweredNoThenYes) {
  for (const bool confirm : {false, true}) {
    auto w = MakeWindow();
    w->show();
    const TRunFolders f = MakeRunFolders(FDir, 3);
    w->EditSrc->setText(f.Source);
    const QString destination = f.Destination + (confirm ? "yes/" : "no/");
    w->EditDst->setText(destination);
    TLog l = w->Settings().Log;
    l.AutoSave = true;
    w->Settings().Log = l;
    TCommon c = w->Settings().Common;
    c.OpenFolder = true;
    w->Settings().Common = c;
    QTimer closer;
    bool asked = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (!asked && w->Processing() && !QApplication::activeModalWidget()) {
        asked = true;
        QMetaObject::invokeMethod(w.get(), "close", Qt::QueuedConnection);
      }
    });
    closer.start(1);
    int closed = 0;
    QObject::connect(w.get(), &TMainWindow::ClosedAfterRun, [&closed] { ++closed; });
    TBoxAnswerer answers({confirm ? QMessageBox::Yes : QMessageBox::No});
    OnePhotoAtATime(*w, answers, 1);  // the first photo is under way when the exit is answered
    ProcessAndWait(*w);
    ASSERT_TRUE(asked);
    EXPECT_EQ(answers.Texts, QStringList{"Do you really want to exit while stamping photos?"});
    EXPECT_EQ(closed, confirm ? 1 : 0);  // the program ends once the run has finished
    // The run's log is saved either way, as after a cancel.
    const QStringList saved = QDir(destination).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    QFile log(destination + saved[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    if (confirm) {
      // Stopped at the next photo; no folder opened for a window that is gone.
      EXPECT_TRUE(w->Closing());
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(text.contains("] Stopped after ")) << text.toStdString();
      EXPECT_TRUE(FOpened.isEmpty());
    } else {
      EXPECT_FALSE(w->Closing());
      EXPECT_TRUE(w->isVisible());
      EXPECT_TRUE(text.contains("] 3 of 3 photos stamped")) << text.toStdString();
      EXPECT_EQ(FOpened, QStringList{destination});
    }
    FOpened.clear();
  }
}

TEST_F(MainWindowTest, QuestionsOfARunShowAboveTheProgressWindow) {
  auto w = MakeWindow();
  w->show();
  const TRunFolders f = MakeRunFolders(FDir, 8);
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  // The user closes the main window (and answers No), then presses Cancel (Yes).
  int step = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!w->FProgressWindow->isVisible() || QApplication::activeModalWidget()) return;
    if (step == 0) QMetaObject::invokeMethod(w.get(), "close", Qt::QueuedConnection);
    if (step == 1) QMetaObject::invokeMethod(w->FProgressWindow->ButtonCancel(), "click", Qt::QueuedConnection);
    ++step;
  });
  user.start(1);
  TBoxAnswerer answers({QMessageBox::No, QMessageBox::Yes});
  OnePhotoAtATime(*w, answers, 2);  // the first photo is under way through both questions
  ProcessAndWait(*w);
  ASSERT_EQ(answers.Texts.size(), 2) << answers.Texts.join('\n').toStdString();
  EXPECT_EQ(answers.Texts[0], "Do you really want to exit while stamping photos?");
  EXPECT_EQ(answers.Texts[1], "Do you really want to cancel stamping process?");
  for (int i : {0, 1}) {
    SCOPED_TRACE(answers.Texts[i].toStdString());
    EXPECT_EQ(answers.Owners[i], w->FProgressWindow);  // over the always-on-top window, and on top as well
    EXPECT_TRUE(answers.OnTop[i]);
  }
  // The summary is the status bar's, without a box.
  EXPECT_TRUE(w->statusBar()->toolTip().startsWith("Stopped after ")) << w->statusBar()->toolTip().toStdString();
  EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindowTest, ProgressWindowSaysWhereTheRunIs) {
  QWidget owner;
  owner.setGeometry(200, 250, 300, 200);
  owner.show();
  TProgressWindow progress(&owner);
  qint64 now = 1000;
  progress.Tick = [&now] { return now; };
  // A tool window with a close box only, above the program's other windows.
  const Qt::WindowFlags flags = progress.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);

  progress.show();
  struct {
    qint64 Step;
    int Index;
    const char* Photo;
    const char* Where;
    const char* Times;
  } steps[] = {
      {0, 0, "/photos/IMG_0001.jpg", "1 of 200: IMG_0001.jpg", "Elapsed 00:00:00"},
      {5000, 10, "/photos/IMG_0011.jpg", "11 of 200: IMG_0011.jpg", "Elapsed 00:00:05, about 00:01:35 left"},
      {3595000, 100, "/photos/b/IMG_0101.jpg", "101 of 200: IMG_0101.jpg", "Elapsed 01:00:00, about 01:00:00 left"},
      {0, 199, "/photos/IMG_0200.jpg", "200 of 200: IMG_0200.jpg", "Elapsed 01:00:00, about 00:00:18 left"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Where);
    now += s.Step;
    progress.PhotoBegun(s.Index, 200, s.Photo);
    EXPECT_EQ(progress.LabelPhoto()->text(), s.Where);
    EXPECT_EQ(progress.LabelPhoto()->toolTip(), s.Photo);
    EXPECT_EQ(progress.LabelTime()->text(), s.Times);
  }
  // Ten minutes with a question open are no time spent working.
  progress.HoldClock(true);
  now += 600000;
  progress.HoldClock(false);
  progress.PhotoBegun(199, 200, "/photos/IMG_0200.jpg");
  EXPECT_EQ(progress.LabelTime()->text(), "Elapsed 01:00:00, about 00:00:18 left");
  // Shown again for the next run, it starts afresh.
  progress.hide();
  now += 60000;
  progress.show();
  EXPECT_TRUE(progress.LabelPhoto()->text().isEmpty());
  EXPECT_EQ(progress.LabelTime()->text(), "Elapsed 00:00:00");
  // A long name is shortened in the middle, never pushing the window wider.
  const int width = progress.width();
  progress.PhotoBegun(0, 3, "/p/" + QString(300, 'x') + ".jpg");
  EXPECT_TRUE(progress.LabelPhoto()->text().startsWith("1 of 3: xx"));
  EXPECT_TRUE(progress.LabelPhoto()->text().endsWith("x.jpg"));
  EXPECT_LT(progress.LabelPhoto()->text().size(), 300);
  EXPECT_EQ(progress.width(), width);
}

TEST_F(MainWindowTest, ProgressWindowLeavesTheStampTextAndTheLogButtonFree) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto w = MakeWindow();
  struct {
    const char* Case;
    int Top;  // of the main window
    bool Above;
  } cases[] = {
      {"room above", screen.top() + 200, true},
      {"main window at the top of the screen", screen.top(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    w->move(screen.left() + 100, c.Top);
    w->show();
    w->FProgressWindow->show();
    const QRect p = w->FProgressWindow->frameGeometry();
    const QRect memo(w->Memo->mapToGlobal(QPoint(0, 0)), w->Memo->size());
    const QRect log(w->ButtonLog->mapToGlobal(QPoint(0, 0)), w->ButtonLog->size());
    EXPECT_FALSE(p.intersects(memo));
    EXPECT_FALSE(p.intersects(log));
    EXPECT_TRUE(screen.contains(p));
    EXPECT_EQ(c.Above, p.bottom() < w->frameGeometry().top());
    w->FProgressWindow->hide();
  }
  // An owner too tall for either: on it, but on the screen.
  QWidget tall;
  tall.setGeometry(screen.left() + 10, screen.top(), 300, screen.height());
  tall.show();
  TProgressWindow progress(&tall);
  progress.show();
  EXPECT_TRUE(screen.contains(progress.frameGeometry()));
}

TEST_F(MainWindowTest, ListsAndOffsetsHaveTheirCaptions) {
  auto w = MakeWindow();
  struct {
    const char* Label;
    const char* Text;
    QWidget* Buddy;
  } captions[] = {
      {"LabelTag", "Insert tag", w->ComboBoxTag},
      {"LabelPos", "Position", w->ComboBoxPos},
      {"LabelOX", "X (px)", w->EditOX},
      {"LabelOY", "Y (px)", w->EditOY},
      {"LabelOffsetUnit", "Unit", w->ComboBoxOffsetUnit},
  };
  w->show();
  for (const auto& c : captions) {
    SCOPED_TRACE(c.Label);
    auto* label = w->findChild<QLabel*>(c.Label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), c.Text);
    EXPECT_EQ(label->buddy(), c.Buddy);
    EXPECT_TRUE(label->isVisible());
    // Just above its control, within the control's column.
    EXPECT_LE(label->geometry().bottom(), c.Buddy->geometry().top());
    EXPECT_GE(label->x(), c.Buddy->x() - 1);
  }
}

TEST_F(MainWindowTest, FoldersComeBackAtTheNextStartWhileTheyExist) {
  const QString src = FDir.filePath("photos") + "/";
  const QString dst = FDir.filePath("stamped") + "/";
  const QString none;  // an empty field, which shows its hint
  struct {
    const char* Case;
    QString Source, Destination;  // as left in the fields at exit
    bool RemoveSource;
    QString StoredSource, StoredDestination;
    QString NextSource, NextDestination;
  } cases[] = {
      {"both exist", src, dst, false, src, dst, src, dst},
      {"source gone", src, dst, true, src, dst, none, dst},
      {"empty fields", none, none, false, "", "", none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    QDir().mkpath(src);
    QDir().mkpath(dst);
    {
      auto w = MakeWindow();
      w->EditSrc->setText(c.Source);
      w->EditDst->setText(c.Destination);
    }
    EXPECT_EQ(StoredText("SourceFolder"), "\"" + c.StoredSource + "\"");
    EXPECT_EQ(StoredText("DestinationFolder"), "\"" + c.StoredDestination + "\"");
    if (c.RemoveSource) QDir(src).removeRecursively();
    auto w = MakeWindow();
    EXPECT_EQ(w->EditSrc->text(), c.NextSource);
    EXPECT_EQ(w->EditDst->text(), c.NextDestination);
  }
}

TEST_F(MainWindowTest, PickersStartInTheFolderTheFieldNames) {
  auto w = MakeWindow();
  QStringList starts;
  w->PickFolder = [&](const QString&, const QString& start, bool) {
    starts << start;
    return FPicked;
  };
  const QString a = FDir.filePath("a");
  const QString b = FDir.filePath("b");
  QDir().mkpath(a);
  QDir().mkpath(b);

  FPicked.clear();
  w->ButtonSrcClick();  // placeholder, nothing picked yet: the pictures folder
  FPicked = a + "/";
  w->ButtonSrcClick();  // still the placeholder: the pictures folder, then a is chosen
  w->ButtonSrcClick();  // the field names a
  w->ButtonDstClick();  // a/Output/ is not made yet: the source folder
  FPicked = b + "/";
  w->EditSrc->setText(FDir.filePath("gone") + "/");
  w->ButtonSrcClick();  // the field names no folder: the last one picked
  w->EditDst->setText(b + "/");
  w->ButtonDstClick();  // the destination field names b
  EXPECT_EQ(starts, (QStringList{GetPicturesFolderPath(), GetPicturesFolderPath(), a, a, a, b}))
      << starts.join(" | ").toStdString();

  // The log's Save As starts in the destination folder, then where the last log went.
  TLogWindow* log = w->FLogWindow;
  w->EditDst->setText(a + "/");
  EXPECT_EQ(QDir(log->SaveFolder()), QDir(a));
  w->EditDst->setText(FDir.filePath("not-made") + "/");
  EXPECT_TRUE(log->SaveFolder().isEmpty());
  log->AskSaveFileName = [&](QWidget*, const QString& name) { return b + "/" + name; };
  w->Log().AddLine("x", true, false);
  log->ButtonSaveClick();
  EXPECT_EQ(QDir(log->SaveFolder()), QDir(b));
}

TEST_F(MainWindowTest, AFolderThatCannotBeOpenedIsToldInTheLogAndTheStatusBar) {
  auto w = MakeWindow();
  FOpenWorks = false;
  const TRunFolders f = MakeRunFolders(FDir, 1);
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  TCommon c = w->Settings().Common;
  c.OpenFolder = true;
  w->Settings().Common = c;
  TBoxAnswerer answers({});
  const QString line = "] The destination folder " + QDir::toNativeSeparators(f.Destination) +
                       " could not be opened: no file manager was found.";
  const QString note =
      "No file manager opened the destination folder (see \"Automatically open destination folder "
      "after finishing\" in the settings).";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ProcessAndWait(*w);
    TCommon force = w->Settings().Common;
    force.Existing = exReplace;
    w->Settings().Common = force;
    // Each time in the log and in the status bar after the summary; never a box.
    EXPECT_EQ(w->Log().Text().count(line), run);
    const QString status = w->statusBar()->toolTip();
    EXPECT_TRUE(status.startsWith("1 of 1 photo stamped")) << status.toStdString();
    EXPECT_TRUE(status.endsWith(note)) << status.toStdString();
  }
  EXPECT_EQ(FOpened, (QStringList{f.Destination, f.Destination}));
  QTest::qWait(30);
  EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('\n').toStdString();
}

TEST_F(MainWindowTest, LogShowsSeparatorsAsOneRuleAndWrapsLongLines) {
  auto w = MakeWindow();
  TLogWindow* log = w->FLogWindow;
  log->show();
  QPlainTextEdit* memo = log->MemoLog();
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  const QString rule(100, '-');
  const QString longLine = "Source: " + QString(40, 'a') + "/" + QString(40, 'b') + "/ " + QString(60, 'c');
  for (const QString& line : {rule, longLine, rule, rule, QString("2 of 2 photos stamped")})
    w->Log().AddLine(line, true, false);
  QApplication::processEvents();
  // The log keeps every line as written; the window shows two rules in a row once.
  EXPECT_EQ(w->Log().Lines(), (QStringList{rule, longLine, rule, rule, "2 of 2 photos stamped"}));
  QTextDocument* doc = memo->document();
  ASSERT_EQ(doc->blockCount(), 4);
  for (int i : {0, 2}) {
    const QTextBlock b = doc->findBlockByNumber(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(b.layout()->lineCount(), 1);  // a rule never wraps, whatever the width
    EXPECT_LT(b.text().size(), 5);
  }
  EXPECT_GT(doc->findBlockByNumber(1).layout()->lineCount(), 1);  // long lines wrap instead
  EXPECT_EQ(doc->findBlockByNumber(3).text(), "2 of 2 photos stamped");
  // A window opened on a log that already holds lines shows them the same way.
  TLogWindow again(w->Settings(), w->Log());
  EXPECT_EQ(again.MemoLog()->document()->blockCount(), 4);
}

// The window reads a damaged store as the command line does: it says so, and
// the photos still go to the Stamped folder at the default quality.
TEST_F(MainWindowTest, ADamagedStoreStillStampsIntoStampedAtTheDefaultQuality) {
  const QByteArray stored = "[Output]\nQuality = \"high\"\nStampedDir = \"../escaped/\"\n";
  QFile file(FStore);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(stored);
  file.close();
  std::unique_ptr<TMainWindow> w;
  {
    TBoxAnswerer answers({QMessageBox::Ok});
    w = MakeWindow();
    EXPECT_EQ(answers.Texts, QStringList{"Failed to load settings!"});
  }
  TOutput defaults = DefaultOutput();
  defaults.SameQuality = false;  // read before Quality: a store from before the choice
  EXPECT_EQ(w->Settings().Output, defaults);
  const TRunFolders f = MakeRunFolders(FDir, 1);
  w->EditSrc->setText(f.Source);
  w->EditDst->setText(f.Destination);
  w->SetStampText("Corvalen");
  ProcessAndWait(*w);
  EXPECT_TRUE(w->statusBar()->toolTip().startsWith("1 of 1 photo stamped")) << w->statusBar()->toolTip().toStdString();
  EXPECT_EQ(w->FProgressWindow->ProgressBarProgress()->maximum(), 1);  // one photo: a range, not a busy bar
  QImage probe(8, 8, QImage::Format_RGB32);
  probe.fill(Qt::gray);
  EXPECT_EQ(QuantizationTables(ReadFile(f.Destination + "Stamped/p0.jpg")), QuantizationTables(EncodeJPEG(probe, 95)));
  EXPECT_FALSE(QFileInfo::exists(FDir.filePath("escaped")));
  w.reset();  // the window saves on the way out: values Load never read stay as stored
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray after = file.readAll();
  EXPECT_TRUE(after.contains("Quality = \"high\"")) << after.toStdString();
  EXPECT_TRUE(after.contains("StampedDir = \"../escaped/\"")) << after.toStdString();
}

}  // namespace

// Drag and drop: a folder is the source, photos name theirs; the destination
// is proposed as choosing a folder proposes it. Anything else is refused.
TEST_F(MainWindowTest, DroppedFoldersAndPhotosChooseTheSource) {
  auto w = MakeWindow();
  const QString trip = FDir.path() + "/Trip";
  ASSERT_TRUE(QDir().mkpath(trip + "/day 2"));
  for (const char* name : {"/a.JPG", "/notes.txt", "/day 2/b.jpeg"}) {
    QFile f(trip + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  auto urls = [](std::initializer_list<QString> paths) {
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& p : paths) list << (p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(list);
    return data;
  };
  struct {
    const char* what;
    std::function<QMimeData*()> data;
    QString source;                   // empty: refused, nothing changes
    QString destination = QString();  // empty: the source's Output/
  } cases[] = {
      {"a folder", [&] { return urls({trip}); }, trip + "/"},
      {"a photo: a selection", [&] { return urls({trip + "/day 2/b.jpeg"}); }, "1 photo selected",
       trip + "/day 2/Output/"},
      {"a folder among files wins",
       [&] {
         return urls({trip + "/notes.txt", trip + "/day 2"});
       },
       trip + "/day 2/"},
      {"photos and other files: the photos",
       [&] {
         return urls({trip + "/notes.txt", trip + "/a.JPG", trip + "/day 2/b.jpeg"});
       },
       "2 photos selected", trip + "/Output/"},
      {"a file that is no photo", [&] { return urls({trip + "/notes.txt"}); }, ""},
      {"a web address", [&] { return urls({"https://example.org/a.jpg"}); }, ""},
      {"plain text",
       [&] {
         auto* d = new QMimeData;
         d->setText(trip);
         return d;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->EditSrc->setText("<before>");
    w->EditDst->setText("<before>");
    w->StatusPanel1->setText("1 of 1");
    std::unique_ptr<QMimeData> data(c.data());
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), !c.source.isEmpty());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    if (c.source.isEmpty()) {
      EXPECT_EQ(w->EditSrc->text(), "<before>");
      EXPECT_EQ(w->EditDst->text(), "<before>");
      continue;
    }
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(w->EditSrc->text(), c.source);
    EXPECT_EQ(w->EditDst->text(), c.destination.isEmpty() ? c.source + "Output/" : c.destination);
    EXPECT_TRUE(w->StatusPanel1->text().isEmpty());
  }

  // Dragged over the stamp text, a folder still chooses the source (text would be typed in).
  std::unique_ptr<QMimeData> data(urls({trip}));
  w->EditSrc->setText("<before>");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->Memo->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->Memo->viewport(), &drop);
  EXPECT_EQ(w->EditSrc->text(), trip + "/");
  EXPECT_FALSE(w->Memo->toPlainText().contains("Trip"));
}

TEST_F(MainWindowTest, NinePlacementsInTheListAndTheNewTagsWithHints) {
  {
    TSettings s;
    s.SetStoreFile(FStore);
    s.SetDefaults();
    s.Stamp.Position = "Center-Right";
    ASSERT_TRUE(s.Save());
  }
  {
    auto w = MakeWindow();
    QStringList items;
    for (int i = 0; i < w->ComboBoxPos->count(); ++i) items << w->ComboBoxPos->itemText(i);
    EXPECT_EQ(items, QStringList({"Top-Left", "Top-Center", "Top-Right", "Center-Left", "Center", "Center-Right",
                                  "Bottom-Left", "Bottom-Center", "Bottom-Right"}));
    EXPECT_EQ(w->ComboBoxPos->currentText(), "Center-Right");
    EXPECT_EQ(w->PhotoPreviewRequest().Corner, scCenterRight);
    w->ComboBoxPos->setCurrentIndex(w->ComboBoxPos->findText("Bottom-Left"));
    EXPECT_EQ(w->PhotoPreviewRequest().Corner, scBottomLeft);
    w->ComboBoxPos->setCurrentIndex(w->ComboBoxPos->findText("Top-Center"));

    const struct {
      const char* item;
      const char* inserted;
    } tags[] = {{"File Name", "%filename%"},
                {"Folder", "%folder%"},
                {"Lens", "%lens%"},
                {"GPS Position", "%gps%"},
                {"Counter", "%counter%"}};
    for (const auto& t : tags) {
      SCOPED_TRACE(t.item);
      const int index = w->ComboBoxTag->findText(t.item);
      ASSERT_GE(index, 0);
      w->SetStampText("");
      w->ComboBoxTagChange(index);
      EXPECT_EQ(w->Memo->toPlainText(), t.inserted);
      EXPECT_TRUE(w->ComboBoxTag->toolTip().startsWith("Adds the ")) << w->ComboBoxTag->toolTip().toStdString();
    }
  }
  TSettings stored;
  stored.SetStoreFile(FStore);
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.Stamp.Position, "Top-Center");
}

// The font window's size choices show on the open preview before they are
// confirmed; cancelled, the preview goes back to the settings in force.
TEST_F(MainWindowTest, FontWindowsSizeChoicesShowInThePreviewAtOnce) {
  auto w = MakeWindow();
  const QString source = FDir.filePath("large") + "/";
  ASSERT_TRUE(QDir().mkpath(source));
  ASSERT_TRUE(QFile::copy(QString(CORVALEN_SAMPLES_DIR) + "/orientation/portrait_6.jpg", source + "p.jpg"));
  w->EditSrc->setText(source);
  w->SetStampText("Corvalen");
  w->ButtonPreviewClick();
  ASSERT_TRUE(w->FPreviewWindow->ShowsPhoto());
  const QImage before = w->FPreviewWindow->PhotoPicture();
  QImage larger, otherSide;
  guitest::WhenModal([&](QWidget* modal) {
    modal->findChild<QComboBox*>("ComboBoxSize")->setCurrentIndex(0);  // "Auto"
    auto* share = modal->findChild<QSpinBox*>("SpinBoxAutoShare");
    share->setValue(share->value() + 15);
    w->FPreviewWindow->FlushUpdate();
    larger = w->FPreviewWindow->PhotoPicture();
    auto* side = modal->findChild<QComboBox*>("ComboBoxAutoSide");
    side->setCurrentIndex(side->currentIndex() == psShort ? psLong : psShort);
    w->FPreviewWindow->FlushUpdate();
    otherSide = w->FPreviewWindow->PhotoPicture();
    modal->findChild<QPushButton*>("ButtonCancel")->click();
  });
  w->ButtonFontClick();
  EXPECT_NE(larger, before);
  EXPECT_NE(otherSide, larger);
  w->FPreviewWindow->FlushUpdate();
  EXPECT_EQ(w->FPreviewWindow->PhotoPicture(), before);
}

// With a source folder the Preview button shows the stamp on its first photo,
// and the open preview follows the text, the placement and the offsets.
TEST_F(MainWindowTest, PreviewShowsTheSourcesPhotoAndFollowsTheStamp) {
  auto w = MakeWindow();
  w->EditSrc->setText("<select pictures source folder to process...>");
  w->SetStampText("%model%");
  w->ButtonPreviewClick();
  EXPECT_TRUE(w->FPreviewWindow->isVisible());
  EXPECT_FALSE(w->FPreviewWindow->ShowsPhoto()) << "no folder: the text as typed";

  const TRunFolders f = MakeRunFolders(FDir, 2);
  w->EditSrc->setText(f.Source);
  w->ButtonPreviewClick();
  ASSERT_TRUE(w->FPreviewWindow->ShowsPhoto());
  EXPECT_EQ(w->FPreviewWindow->PhotoIndex(), 0);
  const QImage first = w->FPreviewWindow->PhotoPicture();
  EXPECT_EQ(w->FPreviewWindow->PhotoOutcome(), poStamped);

  w->SetStampText("%model% %filename%");
  QTRY_VERIFY_WITH_TIMEOUT(w->FPreviewWindow->PhotoPicture() != first, 30000);
  const QImage typed = w->FPreviewWindow->PhotoPicture();
  w->ComboBoxPos->setCurrentIndex(w->ComboBoxPos->findText("Center"));
  QTRY_VERIFY_WITH_TIMEOUT(w->FPreviewWindow->PhotoPicture() != typed, 30000);
  const QImage centred = w->FPreviewWindow->PhotoPicture();
  w->EditOY->setText("0");  // centred: only the vertical offset counts, and it is unused too
  w->FPreviewWindow->FlushUpdate();
  EXPECT_EQ(w->FPreviewWindow->PhotoPicture(), centred);
  w->ComboBoxPos->setCurrentIndex(w->ComboBoxPos->findText("Top-Left"));
  w->FPreviewWindow->FlushUpdate();
  const QImage topLeft = w->FPreviewWindow->PhotoPicture();
  w->EditOX->setText("60");
  w->FPreviewWindow->FlushUpdate();
  EXPECT_NE(w->FPreviewWindow->PhotoPicture(), topLeft);

  // An empty folder falls back to the text as typed.
  const QString empty = FDir.path() + "/empty/";
  ASSERT_TRUE(QDir().mkpath(empty));
  w->EditSrc->setText(empty);
  w->ButtonPreviewClick();
  EXPECT_FALSE(w->FPreviewWindow->ShowsPhoto());
}

// Photos chosen one by one are the source: the field says how many, a chosen
// destination stays, the run stamps them into a flat destination (a name
// taken numbered), and typing in the field makes it a folder again.
TEST_F(MainWindowTest, ASelectionOfPhotosIsStampedIntoAFlatDestination) {
  auto w = MakeWindow();
  const QString photo = QString(CORVALEN_SAMPLES_DIR) + "/cameras/Canon_40D.jpg";
  const QStringList photos{FDir.filePath("day 1/p.jpg"), FDir.filePath("day 2/p.jpg"), FDir.filePath("day 2/q.jpg")};
  for (const QString& p : photos) ASSERT_TRUE(QDir().mkpath(QFileInfo(p).path()) && QFile::copy(photo, p));
  const QString dst = FDir.filePath("out") + "/";
  w->EditDst->setText(dst);
  QString pickerStart;
  w->PickPhotos = [&](const QString&, const QString& start) {
    pickerStart = start;
    return photos;
  };
  w->ButtonPhotosClick();
  EXPECT_EQ(w->EditSrc->text(), "3 photos selected");
  EXPECT_EQ(w->EditDst->text(), dst);
  EXPECT_EQ(w->SourcePhotos(), photos);
  w->EditSrcExit();  // no folder delimiter after the count
  EXPECT_EQ(w->EditSrc->text(), "3 photos selected");

  TBoxAnswerer answers({});
  ProcessAndWait(*w);
  EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('\n').toStdString();
  const QString status = w->statusBar()->toolTip();
  EXPECT_TRUE(status.startsWith("3 of 3 photos stamped successfully")) << status.toStdString();
  EXPECT_EQ(FilesBelow(dst), (QStringList{"Stamped/p (2).jpg", "Stamped/p.jpg", "Stamped/q.jpg"}));
  EXPECT_EQ(w->PhotoList(), photos);

  // The picker starts beside the photos; a cancelled one changes nothing.
  w->PickPhotos = [&](const QString&, const QString& start) {
    pickerStart = start;
    return QStringList();
  };
  w->ButtonPhotosClick();
  EXPECT_EQ(pickerStart, FDir.filePath("day 1") + "/");
  EXPECT_EQ(w->SourcePhotos(), photos);
  w->EditSrc->setFocus();
  w->EditSrc->selectAll();
  QTest::keyClicks(w->EditSrc, FDir.filePath("day 2"));
  EXPECT_TRUE(w->SourcePhotos().isEmpty());
  // The store keeps a folder, never the count.
  w->SetSourcePhotos(photos);
  w.reset();
  EXPECT_EQ(StoredText("SourceFolder"), "\"" + FDir.filePath("day 1") + "/\"");
}

// An open preview follows the source as it changes, picked, dropped or
// typed: the new folder's photos, without pressing Preview again.
TEST_F(MainWindowTest, AnOpenPreviewFollowsTheSourceFolder) {
  auto w = MakeWindow();
  const TRunFolders f = MakeRunFolders(FDir, 2);
  const QString other = FDir.filePath("other") + "/";
  ASSERT_TRUE(QDir().mkpath(other));
  for (const char* name : {"x.jpg", "y.jpg", "z.jpg"})
    ASSERT_TRUE(QFile::copy(QString(CORVALEN_SAMPLES_DIR) + "/orientation/landscape_1.jpg", other + name));
  w->SetStampText("%filename%");
  FPicked = f.Source;
  w->ButtonSrcClick();
  w->ButtonPreviewClick();
  ASSERT_TRUE(w->FPreviewWindow->ShowsPhoto());
  ASSERT_EQ(w->FPreviewWindow->Photos().size(), 2);

  FPicked = other;
  w->ButtonSrcClick();
  EXPECT_EQ(w->FPreviewWindow->Photos(), QStringList({other + "x.jpg", other + "y.jpg", other + "z.jpg"}));
  EXPECT_EQ(w->FPreviewWindow->PhotoIndex(), 0);
  w->EditSrc->setText(f.Source);
  w->EditSrcExit();
  EXPECT_EQ(w->FPreviewWindow->Photos().size(), 2);
  EXPECT_EQ(w->FPreviewWindow->Photos().first(), f.Source + "p0.jpg");

  // A closed preview stays closed.
  w->FPreviewWindow->hide();
  FPicked = other;
  w->ButtonSrcClick();
  EXPECT_FALSE(w->FPreviewWindow->isVisible());
}
