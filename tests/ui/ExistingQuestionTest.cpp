// The window's one question about stamped files already in the destination:
// a new store asks; asked once, in the run, with the count found; the answer
// goes for every such photo of the run; Cancel there stops the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "settings/SettingsBase.h"
#include "tests/support/BatchRun.h"
#include "tests/support/WidgetApplication.h"
#include "ui/MainWindow.h"

namespace {

// Answers the question with the button of that name and every other box
// (the summary) with its first button, noting the texts.
class TQuestionAnswerer : public QObject {
 public:
  // The question blocks the run in its own event loop, so the test cannot click from outside. A
  // timer still fires inside that loop, and every 5 ms it looks for an active message box.
  explicit TQuestionAnswerer(const char* button) : FButton(button) {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The mark is kept on the box itself, so a box that is still active at a later tick is
      // neither noted nor clicked twice.
      if (!box || box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      const bool question = box->objectName() == "ExistingQuestion";
      (question ? Questions : Others) << box->text() + "\n" + box->informativeText();
      // The question's button is found by object name. For other boxes value(0) gives null when
      // there are no buttons, and the check below reports that.
      auto* button = question ? box->findChild<QPushButton*>(FButton) : box->buttons().value(0);
      ASSERT_NE(button, nullptr);
      button->click();
    });
    FTimer.start();
  }
  QStringList Questions, Others;

 private:
  QString FButton;
  QTimer FTimer;
};

// Each test gets its own temporary tree: src with four photos, and dst/Stamped already holding
// files named like two of them, b.jpg and d.jpg.
class ExistingQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    TSettings::SetDefaultStoreFile(FDir.filePath("Corvalen.conf"));  // a new store
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) ASSERT_TRUE(WriteFile(Src() + name, SmallPhoto()));
    // These two files are the "2 of the 4" in the question. They differ in content from the source
    // photos, so a later byte comparison tells whether a file was replaced.
    for (const char* name : {"b.jpg", "d.jpg"}) ASSERT_TRUE(WriteFile(Stamped(name), Earlier()));
  }
  // The store file is set through a static call and would outlast the fixture, while its directory
  // is deleted with FDir.
  void TearDown() override { TSettings::SetDefaultStoreFile(QString()); }

  std::unique_ptr<TMainWindow> MakeWindow() {
    auto w = std::make_unique<TMainWindow>();
    w->CreateSecondaryWindows();
    TCommon c = w->Settings().Common;
    c.EXIFWarning = false;
    c.OpenFolder = false;
    c.Shutdown = false;
    w->Settings().Common = c;
    // Replaced together with PowerOff, so that a finished run cannot open a folder or switch off
    // the machine running the tests.
    w->OpenFolder = [](const QString&) { return true; };
    w->PowerOff = [] {};
    w->EditSrc->setText(Src());
    w->EditDst->setText(Dst());
    w->SetStampText("Corvalen");
    return w;
  }
  // Starts a run and returns once RunOver has been emitted, whether that happens inside the click
  // or later. The signal must be connected before the click, or an early one would be missed.
  static void ProcessAndWait(TMainWindow& w) {
    QEventLoop loop;
    bool over = false;
    const QMetaObject::Connection c = QObject::connect(&w, &TMainWindow::RunOver, &loop, [&] {
      over = true;
      loop.quit();
    });
    w.ButtonProcessClick();
    // Quitting a loop that is not yet running has no effect, so if the run ended during the click,
    // entering the loop now would wait forever.
    if (!over) loop.exec();
    QObject::disconnect(c);
  }
  QString Src() const { return FDir.filePath("src") + "/"; }
  QString Dst() const { return FDir.filePath("dst") + "/"; }
  QString Stamped(const QString& name) const { return Dst() + "Stamped/" + name; }
  static QByteArray Earlier() { return SmallPhoto(QColor(200, 30, 30)); }

  QTemporaryDir FDir;
};

TEST_F(ExistingQuestionTest, AskedOnceTheAnswerGoesForTheRestOfTheRun) {
  auto w = MakeWindow();
  EXPECT_EQ(w->Settings().Common.Existing.Kind(), exAsk);
  {
    // The inner block ends this answerer before the next one is made. Two alive at once would both
    // poll for the same box, and the wrong button could be pressed.
    TQuestionAnswerer answers("ButtonReplace");
    ProcessAndWait(*w);
    ASSERT_EQ(answers.Questions.size(), 1) << answers.Questions.join('\n').toStdString();
    EXPECT_TRUE(answers.Questions[0].startsWith("2 of the 4 photos found are already stamped in the destination"))
        << answers.Questions[0].toStdString();
    EXPECT_TRUE(answers.Questions[0].contains("The first of them:\n" + Stamped("b.jpg") + "\n"))
        << answers.Questions[0].toStdString();
    EXPECT_TRUE(answers.Others.isEmpty()) << answers.Others.join('\n').toStdString();  // the summary is a status line
    // Still four names, so the replaced photos kept their names and no numbered copy appeared
    // beside them.
    EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    for (const char* name : {"b.jpg", "d.jpg"}) EXPECT_NE(ReadFile(Stamped(name)), Earlier()) << name;
    EXPECT_TRUE(w->Log().Text().contains("Stamped files already in the destination: replaced"));
  }

  // The next run asks again, once; keeping both numbers every such photo.
  TQuestionAnswerer again("ButtonKeepBoth");
  // All four photos are in the destination after the first run, so the question now counts 4 of 4,
  // and keeping both leaves 4 + 4 = 8 files.
  ProcessAndWait(*w);
  ASSERT_EQ(again.Questions.size(), 1);
  EXPECT_TRUE(again.Questions[0].startsWith("4 of the 4 photos")) << again.Questions[0].toStdString();
  EXPECT_EQ(FilesBelow(Dst() + "Stamped").size(), 8);
}

TEST_F(ExistingQuestionTest, CancelAtTheQuestionStopsTheRun) {
  auto w = MakeWindow();
  TQuestionAnswerer answers("ButtonCancel");
  ProcessAndWait(*w);
  EXPECT_EQ(answers.Questions.size(), 1);
  // a.jpg is new here, so it was stamped before the question came up at b.jpg. c.jpg has no
  // earlier file, and its absence shows that the run stopped and did not merely skip the existing
  // ones.
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "b.jpg", "d.jpg"}));
  for (const char* name : {"b.jpg", "d.jpg"}) EXPECT_EQ(ReadFile(Stamped(name)), Earlier()) << name;
  // An enabled button shows that the window is ready for another run after the cancel.
  EXPECT_TRUE(w->ButtonProcess->isEnabled());
}

}  // namespace
