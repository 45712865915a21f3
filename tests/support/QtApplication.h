// The Qt application of a test program, one for all of its tests: made
// before the first test and deleted after the last, on the offscreen platform
// unless the environment chooses another, and with a settings home of its own
// so that nothing a test saves reaches a real store. Text and drawing need a
// QGuiApplication (GuiApplication.h), windows a QApplication
// (WidgetApplication.h); a test program includes one of the two.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace testsupport {

template <typename TApplication>
class TQtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;  // one application a program
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    static int argc = 1;
    static char name[] = "corvalen-test";
    static char* argv[] = {name, nullptr};
    FApp = new TApplication(argc, argv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  QTemporaryDir FConfig;
  TApplication* FApp = nullptr;
};

}  // namespace testsupport
