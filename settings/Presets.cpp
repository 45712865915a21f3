// Presets: the look's values, the presets in the store and look files (see Presets.h).
#include "settings/Presets.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "platform/VisibleText.h"
#include "settings/SettingsStore.h"

namespace {

// Current is a value inside the Presets key itself, while each preset is a key below it. Listing
// the child keys therefore yields the presets, and the choice is read and written separately.
const QString kPresetsKey = QStringLiteral("Presets");
const QString kCurrentName = QStringLiteral("Current");

// A look file is a few kilobytes; anything much larger is no look file.
constexpr qint64 kMaxLookFileSize = 1 << 20;
constexpr int kMaxPresetName = 64;

// A name as a key: the characters that separate or end keys in the store
// (and "%" itself) are written as %XX, so any name is one key.
QString NameKey(const QString& name) {
  QString key;
  for (const QChar c : name) {
    // Encoding goes unit by unit: "50%/web" becomes "50%25%2Fweb" and a tab becomes "%09". Other
    // characters stay as they are, which also keeps the two halves of a surrogate pair intact;
    // half a pair encoded alone would be lost.
    const bool plain = c.unicode() >= 0x20 && c.unicode() != 0x7F && !QStringLiteral("%/\\[]").contains(c);
    key += plain ? QString(c) : QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
  }
  return key;
}

// Undoes NameKey. Because NameKey writes "%" itself as "%25", each "%" in such a key starts an
// escape, and decoding gives back the name that was saved.
QString KeyName(const QString& key) { return QUrl::fromPercentEncoding(key.toUtf8()); }

// Has no slash at its end, as RemoveKey gets it; WriteLook and SetKeyPrefix take a prefix, so
// their callers append one.
QString PresetKey(const QString& name) { return kPresetsKey + '/' + NameKey(name); }

// Writes the look's values under prefix ("" or "Presets/Web/").
void WriteLook(TSettingsStore& store, const QString& prefix, const TSettingsValue& look) {
  for (const QString& path : LookValueNames()) {
    // The first slash splits "Font/Name" into the key "Font" and the value "Name"; with the prefix
    // "Presets/Web/" the key opened is "Presets/Web/Font".
    const qsizetype slash = path.indexOf('/');
    if (!store.OpenKey(prefix + path.left(slash))) throw ESettingsStoreError("A settings key cannot be created");
    const QVariant v = StoredValueOf(look, path);
    // StoredValueOf answers a text or an int, switches being 0 or 1, so these two writers cover
    // each kind of value.
    if (v.metaType().id() == QMetaType::QString)
      store.WriteString(path.mid(slash + 1), v.toString());
    else
      store.WriteInteger(path.mid(slash + 1), qint32(v.toInt()));
    store.CloseKey();
  }
}

// The values of names that the open store holds at its root.
QStringList ValuesHeld(TSettingsStore& store, const QStringList& names) {
  QStringList held;
  for (const QString& path : names) {
    const qsizetype slash = path.indexOf('/');
    // Presence alone is tested, not the type, so a value of the wrong kind still counts as held;
    // ImportLook finds that out later through Load.
    if (store.OpenKey(path.left(slash)) && store.ValueExists(path.mid(slash + 1))) held << path;
    store.CloseKey();
  }
  return held;
}

}  // namespace

// Names here must match rows of StoredValues in SettingsBase.cpp letter for letter. An unknown one
// is not reported: StoredValueOf answers an invalid QVariant, which WriteLook stores as 0, and
// SetStoredValue changes nothing. A new stored value belongs in this list or in the next one.
const QStringList& LookValueNames() {
  static const QStringList names{"Output/SameQuality",
                                 "Output/Quality",
                                 "Output/Optimize",
                                 "Output/Lossless",
                                 "Output/KeepPreviews",
                                 "Output/OutputFormat",
                                 "Output/Resize",
                                 "Output/StripGPS",
                                 "Format/Date",
                                 "Format/DateSeparator",
                                 "Format/Time",
                                 "Format/TimeSeparator",
                                 "Format/FileTime",
                                 "Format/ClockOffset",
                                 "Format/TimeZone",
                                 "Common/TrimSpaces",
                                 "Common/KeepMETA",
                                 "Stamp/Text",
                                 "Stamp/Position",
                                 "Stamp/OffsetX",
                                 "Stamp/OffsetY",
                                 "Stamp/OffsetUnit",
                                 "Font/Name",
                                 "Font/Style",
                                 "Font/Size",
                                 "Font/AutoSize",
                                 "Font/CharacterCase",
                                 "Font/Background",
                                 "Font/ColorText",
                                 "Font/ColorBackground",
                                 "Font/Outline",
                                 "Font/OutlineColor",
                                 "Font/OutlineWidth",
                                 "Font/Shadow",
                                 "Font/ShadowColor",
                                 "Font/TextOpacity",
                                 "Font/BackgroundOpacity",
                                 "Font/AutoSide",
                                 "Logo/File",
                                 "Logo/Size",
                                 "Logo/Side",
                                 "Logo/Position",
                                 "Logo/OffsetX",
                                 "Logo/OffsetY",
                                 "Logo/Opacity",
                                 "Logo/Layout",
                                 "Frame/Enabled",
                                 "Frame/Where",
                                 "Frame/Color",
                                 "Frame/Size"};
  return names;
}

const QStringList& ValueNamesOutsideLooks() {
  // Where outputs go, which photos a run takes and what it does with files
  // already there, how it runs, the log and the window.
  static const QStringList names{
      "Output/RootDir",      "Output/StampedDir",     "Output/UnstampedDir",      "Output/Workers",
      "Common/EXIFWarning",  "Common/ScanSubfolders", "Common/OverwriteExisting", "Common/CopySkipped",
      "Common/MarkStamped",  "Common/ForceStamp",     "Common/OpenFolder",        "Common/Shutdown",
      "Common/SkipExisting", "Stamp/SourceFolder",    "Stamp/DestinationFolder",  "Log/AutoScroll",
      "Log/FailsOnly",       "Log/AutoSave",          "Common/Existing",          "Common/MarkIn",
      "Common/Language",     "Common/SkipByContent"};
  return names;
}

void CopyLook(const TSettingsValue& from, TSettingsValue& to) {
  // Values pass in their stored form, so a date pattern "YYYY/MM/DD" with "/" as separator arrives
  // as "YYYY$MM$DD", and the separator follows as a value of its own. Nothing is clamped on the
  // way.
  for (const QString& path : LookValueNames()) SetStoredValue(to, path, StoredValueOf(from, path));
}

bool SameLook(const TSettingsValue& a, const TSettingsValue& b) {
  return std::all_of(LookValueNames().cbegin(), LookValueNames().cend(),
                     [&](const QString& path) { return StoredValueOf(a, path) == StoredValueOf(b, path); });
}

QString PresetNameProblem(const QString& name) {
  // The first check that fails gives the sentence, so their order counts: a name of blanks alone
  // is reported as missing, not as having blanks around it.
  if (name.trimmed().isEmpty()) return QCoreApplication::translate("Presets", "A preset needs a name.");
  if (name != name.trimmed())
    return QCoreApplication::translate("Presets", "A preset's name neither begins nor ends with a blank.");
  if (name.size() > kMaxPresetName)
    return QCoreApplication::translate("Presets", "A preset's name has at most %1 characters.").arg(kMaxPresetName);
  if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
    return QCoreApplication::translate("Presets", "A preset's name holds no control characters.");
  return QString();
}

TPresets::TPresets(const QString& storeFile) : FStoreFile(storeFile) {}

bool TPresets::Fail(const QString& error) const {
  // FError is mutable so that const readers can leave a reason. Success does not clear it, so the
  // text says something only right after a failure.
  FError = error;
  return false;
}

QStringList TPresets::Names() const {
  QStringList names;
  try {
    const TSettingsStore store(FStoreFile);
    for (const QString& key : store.ChildKeys(kPresetsKey)) names << KeyName(key);
  } catch (const ESettingsStoreError&) {
    // The list is empty then, just as for a store without presets; the reason left here is what
    // tells the two apart.
    Fail(QCoreApplication::translate("Presets", "The settings store cannot be read."));
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), collator);
  return names;
}

QString TPresets::Find(const QString& name) const {
  // Gives the spelling in the store: with "Web" kept, "WEB" finds "Web". Callers build the key of
  // an existing preset from this answer, because PresetKey keeps the case it is given.
  for (const QString& n : Names())
    if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
  return QString();
}

QString TPresets::Current() const {
  try {
    TSettingsStore store(FStoreFile);
    if (!store.OpenKey(kPresetsKey) || !store.ValueExists(kCurrentName)) return QString();
    return Find(store.ReadString(kCurrentName));
  } catch (const ESettingsStoreError&) {
    return QString();
  }
}

bool TPresets::SetCurrent(const QString& name) {
  try {
    TSettingsStore store(FStoreFile);
    if (!store.OpenKey(kPresetsKey))
      return Fail(QCoreApplication::translate("Presets", "The settings store cannot be written."));
    store.WriteString(kCurrentName, name);
    store.Flush();
    return true;
  } catch (const ESettingsStoreError&) {
    return Fail(QCoreApplication::translate("Presets", "The settings store cannot be written."));
  }
}

bool TPresets::Save(const QString& name, const TSettingsValue& look) {
  if (const QString problem = PresetNameProblem(name); !problem.isEmpty()) return Fail(problem);
  const QString old = Find(name);
  try {
    TSettingsStore store(FStoreFile);
    // The old key goes by its kept spelling before the new one is written. Saving "web" over "Web"
    // thus leaves one preset, and no record of the old look survives beside the new.
    if (!old.isEmpty()) store.RemoveKey(PresetKey(old));
    WriteLook(store, PresetKey(name) + '/', look);
    if (!store.OpenKey(kPresetsKey)) throw ESettingsStoreError("The presets key cannot be created");
    store.WriteString(kCurrentName, name);
    store.Flush();
    return true;
  } catch (const ESettingsStoreError&) {
    return Fail(QCoreApplication::translate(
                    "Presets", "The preset \"%1\" could not be saved: the settings store cannot be written.")
                    .arg(name));
  }
}

bool TPresets::Load(const QString& name, TSettingsValue& into) const {
  const QString kept = Find(name);
  if (kept.isEmpty())
    return Fail(QCoreApplication::translate("Presets", "There is no preset named \"%1\".").arg(VisibleText(name)));
  // Reading through a TSettings of its own gives the preset the same defaults for missing values
  // and the same bounds as the main settings. Until CopyLook below, into is untouched, so a
  // damaged preset changes nothing.
  TSettings preset;
  preset.SetStoreFile(FStoreFile);
  preset.SetReadOnly(true);
  preset.SetKeyPrefix(PresetKey(kept) + '/');
  if (!preset.Load())
    return Fail(
        QCoreApplication::translate("Presets", "The preset \"%1\" cannot be read: the store holds a damaged value.")
            .arg(kept));
  CopyLook(preset, into);
  return true;
}

bool TPresets::Rename(const QString& from, const QString& to) {
  const QString kept = Find(from);
  if (kept.isEmpty())
    return Fail(QCoreApplication::translate("Presets", "There is no preset named \"%1\".").arg(VisibleText(from)));
  if (const QString problem = PresetNameProblem(to); !problem.isEmpty()) return Fail(problem);
  const QString other = Find(to);
  // Changing only the case is allowed: renaming "Web" to "WEB" finds "Web" itself, which equals
  // kept.
  if (!other.isEmpty() && other != kept)
    return Fail(QCoreApplication::translate("Presets", "There is a preset named \"%1\" already.").arg(other));
  TSettingsValue look;
  look.SetDefaults();
  if (!Load(kept, look)) return false;
  // Asked before the removal, since Current looks the preset up and would answer empty once its
  // key is gone.
  const bool wasCurrent = Current() == kept;
  try {
    TSettingsStore store(FStoreFile);
    // Removed first, then written: when both names give the same key, the other order would delete
    // the look just written. The look itself is already in memory from the Load above.
    store.RemoveKey(PresetKey(kept));
    WriteLook(store, PresetKey(to) + '/', look);
    if (wasCurrent && store.OpenKey(kPresetsKey)) store.WriteString(kCurrentName, to);
    store.Flush();
    return true;
  } catch (const ESettingsStoreError&) {
    return Fail(QCoreApplication::translate(
                    "Presets", "The preset \"%1\" could not be renamed: the settings store cannot be written.")
                    .arg(kept));
  }
}

bool TPresets::Remove(const QString& name) {
  const QString kept = Find(name);
  if (kept.isEmpty())
    return Fail(QCoreApplication::translate("Presets", "There is no preset named \"%1\".").arg(VisibleText(name)));
  const bool wasCurrent = Current() == kept;
  try {
    TSettingsStore store(FStoreFile);
    store.RemoveKey(PresetKey(kept));
    // Current would answer empty for a deleted preset anyway, but a left-over name would make
    // another preset current as soon as it was renamed to it.
    if (wasCurrent && store.OpenKey(kPresetsKey)) store.WriteString(kCurrentName, QString());
    store.Flush();
    return true;
  } catch (const ESettingsStoreError&) {
    return Fail(QCoreApplication::translate(
                    "Presets", "The preset \"%1\" could not be deleted: the settings store cannot be written.")
                    .arg(kept));
  }
}

bool ExportLook(const TSettingsValue& look, const QString& file, QString* error) {
  try {
    TSettingsStore store(file);
    // Without this, values of an earlier settings file of that name would stay beside the look.
    store.Clear();
    WriteLook(store, QString(), look);
    store.Flush();
    return true;
  } catch (const ESettingsStoreError& e) {
    if (error)
      *error = QCoreApplication::translate("Presets", "The look could not be written to \"%1\": %2")
                   .arg(VisibleText(QDir::toNativeSeparators(file)), QString::fromUtf8(e.what()));
    return false;
  }
}

bool ImportLook(const QString& file, TSettingsValue& into, QString* error, TLookImport* found) {
  const QString shown = VisibleText(QDir::toNativeSeparators(file));
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // Existence and size are checked before anything is parsed. isFile is false for a missing path
  // as well as for a folder, and a file of exactly 1048576 bytes still passes.
  const QFileInfo info(file);
  if (!info.isFile()) return fail(QCoreApplication::translate("Presets", "\"%1\" is no file.").arg(shown));
  if (info.size() > kMaxLookFileSize)
    return fail(QCoreApplication::translate("Presets", "\"%1\" is too large to be a settings file.").arg(shown));
  QStringList held, leftOut;
  try {
    TSettingsStore store(file);
    // Presence must be noted before Load, which fills missing values with defaults; afterwards a
    // file without any look could not be told from one holding the default look.
    held = ValuesHeld(store, LookValueNames());
    leftOut = ValuesHeld(store, ValueNamesOutsideLooks());
  } catch (const ESettingsStoreError&) {
    return fail(QCoreApplication::translate("Presets", "\"%1\" is no settings file, or cannot be read.").arg(shown));
  }
  if (held.isEmpty()) return fail(QCoreApplication::translate("Presets", "\"%1\" holds no look.").arg(shown));
  TSettings read;
  read.SetStoreFile(file);
  read.SetReadOnly(true);
  if (!read.Load())
    return fail(QCoreApplication::translate("Presets", "\"%1\" holds a value of the wrong kind.").arg(shown));
  TLogo logo = read.Logo;
  // A file "/looks/web.ini" naming "logo.png" yields "/looks/logo.png". An empty name stays empty,
  // and an absolute one is kept.
  if (!logo.File.isEmpty() && QFileInfo(logo.File).isRelative())
    logo.File = QDir::toNativeSeparators(info.absoluteDir().absoluteFilePath(logo.File));
  read.Logo = logo;
  // The whole look is copied, including values the file lacks, which Load gave their defaults. A
  // file holding just Font/Name therefore resets the rest of the look in into instead of leaving
  // it.
  CopyLook(read, into);
  if (found) found->LeftOut = leftOut;
  return true;
}
