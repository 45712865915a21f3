// A log sink that keeps every line with its force and stamp flags, for tests
// of what a unit reports.
#pragma once

#include <QString>

#include <vector>

#include "settings/LogSink.h"

struct TRecordingLogSink : ILogSink {
  struct Line {
    QString text;
    bool force, stamp;
  };
  std::vector<Line> lines;
  void AddLine(const QString& text, bool force, bool stamp) override { lines.push_back({text, force, stamp}); }
};
