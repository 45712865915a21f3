// Shared by the window tests: one QApplication for the test program (see
// QtApplication.h), and a way to act on a modal window once it runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "tests/support/QtApplication.h"

inline const bool kWidgetApplication = testsupport::TQtApplication::Instance().Want(
    [](int& argc, char** argv) -> QCoreApplication* { return new QApplication(argc, argv); }, 2);

namespace guitest {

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
