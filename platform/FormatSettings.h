// The process-wide format settings that date, time and number texts use.
// The batch run changes the separators; the log's time prefix, the run summary
// and the stamp template's dates all read them, so they live in one place.
#pragma once

#include <QChar>

struct TFormatSettings {
  QChar DateSeparator;
  QChar TimeSeparator;
  QChar DecimalSeparator;
};

// The one instance; it starts with the system locale's separators.
TFormatSettings& FormatSettings();
