// The main window's "Watch the source folder": down, the photos there and
// those that arrive are stamped; released, the watch ends and the inputs
// come back. Waited for by conditions; the times only bound a failure.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "settings/LogBase.h"
#include "tests/support/BatchRun.h"
#include "tests/support/WidgetApplication.h"
#include "ui/MainWindow.h"

namespace {

// Runs the events until done() holds or the bound passes.
bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
  QDeadlineTimer bound(boundMs);
  while (!done() && !bound.hasExpired()) QTest::qWait(20);
  return done();
}

TEST(WatchToggle, StampsWhatArrivesUntilReleased) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSettings::SetDefaultStoreFile(dir.filePath("Corvalen.conf"));
  {
    TMainWindow w;
    w.CreateSecondaryWindows();
    TCommon c = w.Settings().Common;
    c.EXIFWarning = false;
    c.OpenFolder = false;
    c.Existing = exSkip;  // the run after the watch asks nothing
    w.Settings().Common = c;
    const QString src = dir.path() + "/src/", dst = dir.path() + "/dst/";
    ASSERT_TRUE(WriteFile(src + "there.jpg", SmallPhoto()));
    w.EditSrc->setText(src);
    w.EditDst->setText(dst);
    w.Memo->setPlainText("Trip");
    w.ButtonWatch->click();
    EXPECT_TRUE(w.ButtonWatch->isChecked());
    EXPECT_FALSE(w.ButtonProcess->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(dst + "Stamped/there.jpg"); }));
    ASSERT_TRUE(WriteFile(src + "arrived.jpg", SmallPhoto(QColor(200, 40, 40))));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(dst + "Stamped/arrived.jpg"); }));

    w.ButtonWatch->click();
    ASSERT_TRUE(WaitFor([&] { return w.ButtonProcess->isEnabled(); }));
    EXPECT_FALSE(w.ButtonWatch->isChecked());
    EXPECT_TRUE(w.ButtonWatch->isEnabled());
    EXPECT_EQ(w.Log().Lines().filter("failed").size(), 0) << w.Log().Lines().join('\n').toStdString();

    // A run and a watch never go at once: the button rests while a run is
    // on, and a toggle that comes anyway is undone, leaving the button free.
    w.ButtonProcessClick();
    EXPECT_FALSE(w.ButtonWatch->isEnabled());
    w.ButtonWatch->toggle();
    EXPECT_FALSE(w.ButtonWatch->isChecked());
    ASSERT_TRUE(WaitFor([&] { return w.ButtonProcess->isEnabled() && w.ButtonWatch->isEnabled(); }));
  }
  TSettings::SetDefaultStoreFile(QString());
}

}  // namespace
