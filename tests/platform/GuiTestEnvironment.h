// A QGuiApplication for test programs that measure or draw text: fonts need
// one. It runs on the offscreen platform unless the environment says else.
#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

class TGuiTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "corvalen-test";
    static char* argv[] = {name, nullptr};
    FApp = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  QGuiApplication* FApp = nullptr;
};

// Include once per test program.
inline ::testing::Environment* const kGuiTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment);
