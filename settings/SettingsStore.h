// SettingsStore: the per-user store that TSettings::Load and Save talk to.
//
// On Windows the store is the registry under
// HKEY_CURRENT_USER\Software\Quenderby\Corvalen. Elsewhere it is a text file,
// $XDG_CONFIG_HOME/Quenderby/Corvalen.conf (~/.config when the variable is unset),
// that a person can read and edit. Each key is a "[Key]" line, each value a
// "Name = ..." line below it; text values are in double quotes with backslash
// escapes, 32-bit integers are bare decimal numbers, so the two value types stay
// apart exactly as in the registry:
//
//   [Output]
//   Quality = 95
//   RootDir = "Output/"
//
// Writing goes through a safe file (platform/SafeFile.h) that replaces the old one
// only when it is complete, so a crash or a full disk never leaves a truncated
// store; a link where the store should be is refused, never written through.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

// Raised by the store's readers and writers; Load and Save catch it.
class ESettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's own store: on Windows the registry path
// "HKEY_CURRENT_USER\Software\Quenderby\Corvalen"; elsewhere the file
// <config folder>/Quenderby/Corvalen.conf, the config folder honouring XDG_CONFIG_HOME.
QString UserSettingsStore();

// The QSettings format of the settings text file (registered on first use).
QSettings::Format SettingsFileFormat();

// One open store, with the operations Load and Save rely on. Key paths are
// relative to the store's root ("Output", "Font", ...).
class TSettingsStore {
 public:
  // fileName empty: the user's store; otherwise that settings text file.
  explicit TSettingsStore(const QString& fileName);
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // False when the key can be neither opened nor created. Raises ESettingsStoreError
  // when the store itself cannot be read (a file that is not in the settings format
  // or cannot be opened): such a file is never overwritten.
  bool OpenKey(const QString& key);
  // True for a store that holds no value at all yet (a new one); false too
  // for one that cannot be read.
  bool IsEmpty() const;
  void CloseKey();
  bool ValueExists(const QString& name) const;
  // Raise ESettingsStoreError when the value is missing or has the other type.
  QString ReadString(const QString& name) const;
  qint32 ReadInteger(const QString& name) const;
  bool ReadBool(const QString& name) const { return ReadInteger(name) != 0; }
  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, qint32 value);
  void WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
  // Commit what was written; raises ESettingsStoreError when the system refuses.
  void Flush();

  // The keys right below key ("Presets" -> "Web", ...), in the store's order.
  QStringList ChildKeys(const QString& key) const;
  // Removes key with its values and every key below it.
  void RemoveKey(const QString& key);
  // Empties a settings file, readable or not: Flush then writes a file holding
  // only what was written since (an exported file replaces what was there).
  // Raises ESettingsStoreError for the registry, which is never emptied.
  void Clear();

 private:
  QVariant Value(const QString& name) const;
  std::unique_ptr<QSettings> FRegistry;  // the Windows registry; null for a settings file
  QString FFile;                         // the settings file
  QSettings::SettingsMap FValues;        // the settings file's values ("Key/Name")
  bool FChanged = false;
  QString FKey;
  bool FUnreadable = false;
};
