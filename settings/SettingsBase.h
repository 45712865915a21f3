// SettingsBase: the settings record every part of Corvalen reads, and its
// persistence in the per-user store.
//
// TSettings holds six records. Each is read and written as a whole value: a
// writer copies a record out, changes the copy and assigns it back. A freshly
// constructed object is empty, zero and false everywhere; Load fills the
// defaults for values the store lacks.
#pragma once

#include <QObject>
#include <QString>

#include "platform/Color.h"

struct TStamp {
  QString Text;      // template lines separated by CR LF
  QString Position;  // "Top-Left", "Top-Right", "Bottom-Left" or "Bottom-Right"
  int OffsetX = 0;
  int OffsetY = 0;
  bool operator==(const TStamp&) const = default;
};

struct TSFont {
  QString Name;
  QString Style;  // style name; "Bold"/"Italic" substrings decide the style
  QString Size;   // "Auto" or points as decimal digits
  int AutoSize = 0;
  int CharacterCase = 0;
  bool Background = false;
  TColor ColorText = 0;
  TColor ColorBackground = 0;
  bool operator==(const TSFont&) const = default;
};

struct TOutput {
  int Quality = 0;
  QString RootDir;
  QString StampedDir;
  QString UnstampedDir;
  bool operator==(const TOutput&) const = default;
};

struct TFormat {
  QString Date;
  QString DateSeparator;
  QString Time;
  QString TimeSeparator;
  bool operator==(const TFormat&) const = default;
};

struct TCommon {
  bool EXIFWarning = false;
  bool ScanSubfolders = false;
  bool OverwriteExisting = false;
  bool CopySkipped = false;
  bool TrimSpaces = false;
  bool MarkStamped = false;
  bool ForceStamp = false;
  bool KeepMETA = false;
  bool OpenFolder = false;
  bool Shutdown = false;
  bool operator==(const TCommon&) const = default;
};

struct TLog {
  bool AutoScroll = false;
  bool FailsOnly = false;
  bool AutoSave = false;
  bool operator==(const TLog&) const = default;
};

// The defaults that Load gives each field whose stored value is missing.
TStamp DefaultStamp();
TSFont DefaultSFont();
TOutput DefaultOutput();
TFormat DefaultFormat();
TCommon DefaultCommon();
TLog DefaultLog();

class TSettings : public QObject {
  Q_OBJECT
 public:
  explicit TSettings(QObject* owner = nullptr) : QObject(owner) {}

  TStamp Stamp;
  TSFont SFont;
  TOutput Output;
  TFormat Format;
  TCommon Common;
  TLog Log;

  // Every record set to its default, as a load from an empty store gives.
  void SetDefaults();
};
