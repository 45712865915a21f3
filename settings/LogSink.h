// Where log lines go. The log component and every test double implement it;
// callers only ever add lines.
#pragma once

#include <QString>

class ILogSink {
 public:
  virtual ~ILogSink() = default;
  // Force: shown even when only failures are kept. Stamp: prefixed with the date-time.
  virtual void AddLine(const QString& text, bool force, bool stamp) = 0;
};
