// Defaults of the settings record; persistence lives beside it.
#include "settings/SettingsBase.h"

#include <QDir>

TStamp DefaultStamp() { return TStamp{"%date% %time%", "Bottom-Right", 20, 20}; }

TSFont DefaultSFont() { return TSFont{"Arial", "Regular", "Auto", 20, 0, false, clRed, clBlack}; }

TOutput DefaultOutput() {
  const QString sep = QDir::separator();
  return TOutput{95, "Output" + sep, "Stamped" + sep, "Unstamped" + sep};
}

TFormat DefaultFormat() { return TFormat{"YYYY/MM/DD", "/", "HH:MM:SS", ":"}; }

TCommon DefaultCommon() {
  TCommon c;
  c.EXIFWarning = true;
  c.ScanSubfolders = false;
  c.OverwriteExisting = false;
  c.CopySkipped = true;
  c.TrimSpaces = true;
  c.MarkStamped = true;
  c.ForceStamp = false;
  c.KeepMETA = true;
  c.OpenFolder = true;
  c.Shutdown = false;
  return c;
}

TLog DefaultLog() { return TLog{true, true, false}; }

void TSettings::SetDefaults() {
  Stamp = DefaultStamp();
  SFont = DefaultSFont();
  Output = DefaultOutput();
  Format = DefaultFormat();
  Common = DefaultCommon();
  Log = DefaultLog();
}
