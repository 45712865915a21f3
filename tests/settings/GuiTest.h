// Shared by the window tests: one QApplication for the test program (offscreen
// unless a platform is chosen), and a way to act on a modal window once it runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace guitest {

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever a window under test might save, it never reaches the user's store.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    static int argc = 1;
    static char name[] = "corvalen-test";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
  }
  void TearDown() override { delete FApp; }

 private:
  QTemporaryDir FConfig;
  QApplication* FApp = nullptr;
};

inline ::testing::Environment* const Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// Calls act with the modal window as soon as one is running (polling, so it
// does not matter when exec() starts). act must close the window.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

// Records whether a modal window ran while fn ran, closing any that did.
inline bool ModalRanDuring(const std::function<void()>& fn) {
  bool ran = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&ran] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ran = true;
      modal->close();
    }
  });
  timer.start();
  fn();
  QApplication::processEvents();
  return ran;
}

}  // namespace guitest
