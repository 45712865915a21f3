// A QGuiApplication for test programs that measure or draw text: fonts need
// one (see QtApplication.h).
#pragma once

#include <QGuiApplication>

#include "tests/support/QtApplication.h"

inline ::testing::Environment* const kGuiApplication =
    ::testing::AddGlobalTestEnvironment(new testsupport::TQtApplication<QGuiApplication>);
