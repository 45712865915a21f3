// The Qt application of a test program, one for all of its tests: made
// before the first test and deleted after the last, on the offscreen platform
// unless the environment chooses another, and with a settings home of its own
// so that nothing a test saves reaches a real store. Text and drawing need a
// QGuiApplication (GuiApplication.h), windows a QApplication
// (WidgetApplication.h); a program that includes both gets a QApplication.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace testsupport {

class TQtApplication : public ::testing::Environment {
 public:
  using TFactory = QCoreApplication* (*)(int& argc, char** argv);

  // The program's one environment, registered with the test framework on first use.
  static TQtApplication& Instance() {
    static TQtApplication* const environment =
        static_cast<TQtApplication*>(::testing::AddGlobalTestEnvironment(new TQtApplication));
    return *environment;
  }
  // Asks for an application that Make creates; the highest Rank asked for wins.
  bool Want(TFactory Make, int Rank) {
    if (Rank > FRank) {
      FRank = Rank;
      FMake = Make;
    }
    return true;
  }

  void SetUp() override {
    if (!FMake || QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    static int argc = 1;
    static char name[] = "corvalen-test";
    static char* argv[] = {name, nullptr};
    FApp = FMake(argc, argv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  TQtApplication() = default;

  QTemporaryDir FConfig;
  TFactory FMake = nullptr;
  int FRank = 0;
  QCoreApplication* FApp = nullptr;
};

}  // namespace testsupport
