// The separators that date, time and number texts use. A run derives its own
// from the settings (stamp/StampTemplate.h) and hands them down; the log keeps
// those of the last run for its time prefix.
#pragma once

#include <QChar>

struct TFormatSettings {
  QChar DateSeparator;
  QChar TimeSeparator;
  QChar DecimalSeparator;
};

// The system locale's separators, read once; they never change.
const TFormatSettings& SystemFormatSettings();
