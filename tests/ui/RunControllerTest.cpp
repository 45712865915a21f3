// The window's run on its controller: the time it counts and what a run that
// the user leaves still does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

#include "engine/BatchRun.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "tests/support/WidgetApplication.h"
#include "ui/RunController.h"

namespace {

struct TControllerRun {
  QTemporaryDir Dir;
  QString Source, Destination;
  TSettingsValue Settings;
  std::atomic<qint64> Now{0};
  TBatchResult Result;
  QStringList Told;  // the signals the window would get at the finish

  TControllerRun() {
    Source = Dir.filePath("src") + "/";
    Destination = Dir.filePath("dst") + "/";
    QDir().mkpath(Source);
    for (const char* name : {"a.jpg", "b.jpg"})
      QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/landscape_1.jpg"), Source + name);
    Settings.SetDefaults();
    Settings.Output.Workers = 1;
    Settings.Log.AutoSave = true;
    Settings.Common.OpenFolder = true;
  }

  // Each photo takes a second of work; atPhoto acts as the first one begins.
  void Run(TRunController& controller, const std::function<void()>& atFirstPhoto) {
    controller.Clock = [this] { return Now.load(); };
    controller.Settings() = Settings;
    controller.WorkBegins = [this, atFirstPhoto](int index, const QString&) {
      if (index == 0) atFirstPhoto();
      Now += 1000;
    };
    QObject::connect(&controller, &TRunController::Finished,
                     [this](const TBatchResult& result, const QString&) { Result = result; });
    QObject::connect(&controller, &TRunController::Message, [this](int, const QString&) { Told << "message"; });
    QObject::connect(&controller, &TRunController::OpenFolder, [this](const QString&) { Told << "folder"; });
    QObject::connect(&controller, &TRunController::PowerOff, [this] { Told << "power off"; });
    TBatchJob job;
    job.Source = Source;
    job.Destination = Destination;
    job.StampText = {"Corvalen"};
    controller.Run(job);
  }

  QStringList SavedLogs() const { return QDir(Destination).entryList({"*.txt"}, QDir::Files); }
};

}  // namespace

// An hour with the Cancel question open is no time spent working.
TEST(RunController, TheRunsTimeLeavesOutTheQuestions) {
  TControllerRun run;
  TLogBase log(run.Settings);
  TRunController controller(log);
  run.Run(controller, [&] {
    controller.QuestionOpen(true);
    run.Now += 3600 * 1000;
    controller.QuestionOpen(false);
  });
  EXPECT_EQ(run.Result.Outcome, boCompleted);
  EXPECT_EQ(run.Result.ElapsedMs, 2000);
  EXPECT_TRUE(log.Text().contains("2 of 2 photos stamped successfully in 00:00:02!")) << log.Text().toStdString();
  EXPECT_EQ(run.Told, (QStringList{"message", "folder"}));
}

// Left during the run, the run stops at the next photo and saves its log as
// a cancelled one does, but tells, opens and powers off nothing.
TEST(RunController, ARunTheUserLeavesSavesItsLogAndOpensNothing) {
  TControllerRun run;
  run.Settings.Common.Shutdown = true;
  TLogBase log(run.Settings);
  TRunController controller(log);
  run.Run(controller, [&] { controller.SetLeaving(true); });
  EXPECT_EQ(run.Result.Outcome, boStopped);
  EXPECT_EQ(run.Result.VisitedCount, 1);
  EXPECT_TRUE(run.Told.isEmpty()) << run.Told.join(", ").toStdString();
  const QStringList saved = run.SavedLogs();
  ASSERT_EQ(saved.size(), 1);
  QFile file(run.Destination + saved[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("] Stopped after 1 of 2 photos (1 stamped, 0 skipped, 0 failed) in 00:00:01."));
}
