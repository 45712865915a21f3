// Presets: named looks kept in the settings store, and look files.
//
// A look is every stored value that decides what a stamped photo looks like:
// the stamp's text, place and offsets, its font, size and effects, the date
// and time forms, the logo (its file named by its path), the frame, and the
// output choices (quality, format, compression, previews, metadata kept). The
// folders, which photos a run takes and what it does with existing files, the
// log's and the window's choices are no part of it.
//
// In the store each preset is the look's records under "Presets/<name>/"
// ([Presets/Web/Font], ...), and Presets/Current names the one last chosen; a
// store without them behaves as before. A look file is a settings file holding
// only the look's records, so `corvalen stamp --settings FILE` reads it as it
// reads any settings file.
#pragma once

#include <QString>
#include <QStringList>

#include "settings/SettingsBase.h"

// The stored values ("Font/Name", ...) that make a look, and those that are
// outside every look; together they are StoredValueNames().
const QStringList& LookValueNames();
const QStringList& ValueNamesOutsideLooks();

// Copies the look of from onto to; the rest of to stays.
void CopyLook(const TSettingsValue& from, TSettingsValue& to);
// Whether the two values stamp alike (the patterns compared in their stored form).
bool SameLook(const TSettingsValue& a, const TSettingsValue& b);

// Why a name cannot name a preset (empty, blanks around it, too long, control
// characters), as a sentence; empty when it can.
QString PresetNameProblem(const QString& name);

// The presets of one store. Each call reads or writes the store afresh, so a
// window's own Save of the settings keeps them. A call that fails answers
// false (or nothing) and leaves the reason in ErrorText().
class TPresets {
 public:
  // storeFile empty: the user's store; otherwise that settings file.
  explicit TPresets(const QString& storeFile = QString());

  // The names, sorted as a person reads them.
  QStringList Names() const;
  // The name as it is kept for one that matches it regardless of case; empty when none does.
  QString Find(const QString& name) const;
  // The preset last chosen or saved; empty when none is (or it is gone).
  QString Current() const;
  bool SetCurrent(const QString& name);

  // Keeps the look of look under name, replacing a preset whose name matches
  // regardless of case; it becomes the current one.
  bool Save(const QString& name, const TSettingsValue& look);
  // Lays the look of the preset over into (read and kept in bounds as Load does).
  bool Load(const QString& name, TSettingsValue& into) const;
  bool Rename(const QString& from, const QString& to);
  bool Remove(const QString& name);

  QString ErrorText() const { return FError; }

 private:
  bool Fail(const QString& error) const;
  QString FStoreFile;
  mutable QString FError;
};

// Writes a look file holding the look of look, replacing the file whole; false
// with the reason in *error.
bool ExportLook(const TSettingsValue& look, const QString& file, QString* error);

// What ImportLook found besides the look.
struct TLookImport {
  // Stored values outside every look that the file held and that were left out.
  QStringList LeftOut;
};

// Lays the look of a look file (or of any settings file) over into. Only the
// look's values are taken, each read and kept in bounds as Load does; a file
// that is too large, no settings file, holds a value of the wrong type or no
// look value at all changes nothing and answers false with the reason in
// *error. A logo named by a relative path is taken relative to the file's
// folder, so that a look file and its logo travel together.
bool ImportLook(const QString& file, TSettingsValue& into, QString* error, TLookImport* found = nullptr);
