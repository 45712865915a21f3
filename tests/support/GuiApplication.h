// A QGuiApplication for test programs that measure or draw text: fonts need
// one (see QtApplication.h).
#pragma once

#include <QGuiApplication>

#include "tests/support/QtApplication.h"

inline const bool kGuiApplication = testsupport::TQtApplication::Instance().Want(
    [](int& argc, char** argv) -> QCoreApplication* { return new QGuiApplication(argc, argv); }, 1);
