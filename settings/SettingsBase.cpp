// Defaults of the settings record and its persistence (Load, Save); the store
// itself is in SettingsStore.
#include "settings/SettingsBase.h"

#include <QDir>
#include <QVariant>

#include <algorithm>
#include <vector>

#include "settings/FolderNames.h"
#include "settings/SettingsStore.h"

const QStringList& StampCornerNames() {
  // Stored and typed as they stand; marked for the window, which shows them translated.
  static const QStringList names{QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Top-Left")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Top-Right")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Bottom-Left")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Bottom-Right")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Top-Center")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Center-Left")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Center")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Center-Right")),
                                 QStringLiteral(QT_TRANSLATE_NOOP("StampCorner", "Bottom-Center"))};
  return names;
}

TStampCorner CornerOfPosition(const QString& position) {
  const int corner = int(StampCornerNames().indexOf(position));
  return corner < 0 ? scKeep : TStampCorner(corner);
}

TStampPosition::TStampPosition(TStampCorner corner)
    : FCorner(corner), FName(corner == scKeep ? QString() : StampCornerNames().at(corner)) {}

TStampPosition::TStampPosition(const QString& name) : FCorner(CornerOfPosition(name)), FName(name) {}

TFontSize::TFontSize(const QString& text) : FAutomatic(text == QLatin1String("Auto")), FText(text) {
  bool ok = false;
  const int points = text.trimmed().toInt(&ok);
  if (!FAutomatic && ok && points > 0) FPoints = points;
}

TStamp DefaultStamp() {
  return TStamp{"%date% %time%", scBottomRight, QPoint(kDefaultStampOffset, kDefaultStampOffset), QString(), QString()};
}

TSFont DefaultSFont() {
  return TSFont{"Arial", "Regular", "Auto", 20, 0, false, clRed, clBlack, false, clBlack, 0, false, clBlack, 100, 100};
}

TOutput DefaultOutput() {
  const QString sep = QDir::separator();
  return TOutput{95, "Output" + sep, "Stamped" + sep, "Unstamped" + sep, false, false, 0};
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
  c.SkipExisting = false;
  return c;
}

TLog DefaultLog() { return TLog{true, true, false}; }

TLogo DefaultLogo() {
  return TLogo{QString(), 10, "Shorter", scTopLeft, QPoint(kDefaultStampOffset, kDefaultStampOffset), 100, "Left"};
}

void TSettingsValue::SetDefaults() {
  Stamp = DefaultStamp();
  SFont = DefaultSFont();
  Output = DefaultOutput();
  Format = DefaultFormat();
  Common = DefaultCommon();
  Log = DefaultLog();
  Logo = DefaultLogo();
}

// ---------------------------------------------------------------------------
// Persistence. One table lists the stored values in the order Load and Save
// handle them; keys come in the order Output, Format, Common, Stamp, Font, Log, Logo.

namespace {

enum TValueKind { vkString, vkInteger, vkBool };

struct TStoredValue {
  const char* Key;
  const char* Name;
  TValueKind Kind;
  QVariant (*Get)(const TSettingsValue&);  // QString, int or bool
  void (*Set)(TSettingsValue&, const QVariant&);
  QVariant (*Default)();
  // For the two patterns: the separator that Save writes as "$".
  QString (*Separator)(const TSettingsValue&) = nullptr;
  // A newer default that only a new store gets; null: Default.
  QVariant (*NewStoreDefault)() = nullptr;
};

#define CORVALEN_VALUE(kind, key, rec, field, defaults, cast)                               \
  TStoredValue {                                                                            \
    key, #field, kind, [](const TSettingsValue& s) { return QVariant(cast(s.rec.field)); }, \
        [](TSettingsValue& s, const QVariant& v) {                                          \
          auto r = s.rec;                                                                   \
          r.field = decltype(r.field)(CORVALEN_FROM_##kind(v));                             \
          s.rec = r;                                                                        \
        },                                                                                  \
        [] { return QVariant(cast(defaults().field)); }                                     \
  }
#define CORVALEN_FROM_vkString(v) (v).toString()
#define CORVALEN_FROM_vkInteger(v) (v).toInt()
#define CORVALEN_FROM_vkBool(v) (v).toBool()

QString AsText(const QString& s) { return s; }
QString AsText(const TStampPosition& p) { return p.Name(); }
QString AsText(const TFontSize& size) { return size.Text(); }
QString AsText(const TOutputFormat& format) { return format.Text(); }
int AsInt(qint64 n) { return int(qint32(n)); }
bool AsBool(bool b) { return b; }

#define STORED_TEXT(key, rec, field, defaults) CORVALEN_VALUE(vkString, key, rec, field, defaults, AsText)
#define STORED_NUMBER(key, rec, field, defaults) CORVALEN_VALUE(vkInteger, key, rec, field, defaults, AsInt)
#define STORED_SWITCH(key, rec, field, defaults) CORVALEN_VALUE(vkBool, key, rec, field, defaults, AsBool)

TStoredValue Pattern(TStoredValue v, QString (*separator)(const TSettingsValue&)) {
  v.Separator = separator;
  return v;
}

TStoredValue ForNewStores(TStoredValue v, QVariant (*newDefault)()) {
  v.NewStoreDefault = newDefault;
  return v;
}

// The stamp's offset point is stored as two numbers.
#define STORED_OFFSET(name, get, set)                                                                  \
  TStoredValue {                                                                                       \
    "Stamp", #name, vkInteger, [](const TSettingsValue& s) { return QVariant(s.Stamp.Offset.get()); }, \
        [](TSettingsValue& s, const QVariant& v) { s.Stamp.Offset.set(v.toInt()); },                   \
        [] { return QVariant(DefaultStamp().Offset.get()); }                                           \
  }

#define STORED_LOGO_OFFSET(name, get, set)                                                           \
  TStoredValue {                                                                                     \
    "Logo", #name, vkInteger, [](const TSettingsValue& s) { return QVariant(s.Logo.Offset.get()); }, \
        [](TSettingsValue& s, const QVariant& v) { s.Logo.Offset.set(v.toInt()); },                  \
        [] { return QVariant(DefaultLogo().Offset.get()); }                                          \
  }

const std::vector<TStoredValue>& StoredValues() {
  static const std::vector<TStoredValue> values = {
      // Before Quality: a store whose quality cannot be read still says
      // whether it is one from before the choice.
      ForNewStores(STORED_SWITCH("Output", Output, SameQuality, DefaultOutput), [] { return QVariant(true); }),
      STORED_NUMBER("Output", Output, Quality, DefaultOutput),
      STORED_TEXT("Output", Output, RootDir, DefaultOutput),
      STORED_TEXT("Output", Output, StampedDir, DefaultOutput),
      STORED_TEXT("Output", Output, UnstampedDir, DefaultOutput),
      STORED_SWITCH("Output", Output, Optimize, DefaultOutput),
      STORED_SWITCH("Output", Output, Lossless, DefaultOutput),
      ForNewStores(STORED_SWITCH("Output", Output, KeepPreviews, DefaultOutput), [] { return QVariant(false); }),
      STORED_NUMBER("Output", Output, Workers, DefaultOutput),
      STORED_TEXT("Output", Output, OutputFormat, DefaultOutput),
      Pattern(STORED_TEXT("Format", Format, Date, DefaultFormat),
              [](const TSettingsValue& s) { return s.Format.DateSeparator; }),
      STORED_TEXT("Format", Format, DateSeparator, DefaultFormat),
      Pattern(STORED_TEXT("Format", Format, Time, DefaultFormat),
              [](const TSettingsValue& s) { return s.Format.TimeSeparator; }),
      STORED_TEXT("Format", Format, TimeSeparator, DefaultFormat),
      STORED_SWITCH("Common", Common, EXIFWarning, DefaultCommon),
      STORED_SWITCH("Common", Common, ScanSubfolders, DefaultCommon),
      STORED_SWITCH("Common", Common, OverwriteExisting, DefaultCommon),
      STORED_SWITCH("Common", Common, CopySkipped, DefaultCommon),
      STORED_SWITCH("Common", Common, TrimSpaces, DefaultCommon),
      STORED_SWITCH("Common", Common, MarkStamped, DefaultCommon),
      STORED_SWITCH("Common", Common, ForceStamp, DefaultCommon),
      STORED_SWITCH("Common", Common, KeepMETA, DefaultCommon),
      STORED_SWITCH("Common", Common, OpenFolder, DefaultCommon),
      STORED_SWITCH("Common", Common, Shutdown, DefaultCommon),
      STORED_SWITCH("Common", Common, SkipExisting, DefaultCommon),
      STORED_TEXT("Stamp", Stamp, Text, DefaultStamp),
      STORED_TEXT("Stamp", Stamp, Position, DefaultStamp),
      STORED_OFFSET(OffsetX, x, setX),
      STORED_OFFSET(OffsetY, y, setY),
      STORED_TEXT("Stamp", Stamp, SourceFolder, DefaultStamp),
      STORED_TEXT("Stamp", Stamp, DestinationFolder, DefaultStamp),
      STORED_TEXT("Font", SFont, Name, DefaultSFont),
      STORED_TEXT("Font", SFont, Style, DefaultSFont),
      STORED_TEXT("Font", SFont, Size, DefaultSFont),
      STORED_NUMBER("Font", SFont, AutoSize, DefaultSFont),
      STORED_NUMBER("Font", SFont, CharacterCase, DefaultSFont),
      STORED_SWITCH("Font", SFont, Background, DefaultSFont),
      STORED_NUMBER("Font", SFont, ColorText, DefaultSFont),
      STORED_NUMBER("Font", SFont, ColorBackground, DefaultSFont),
      STORED_SWITCH("Font", SFont, Outline, DefaultSFont),
      STORED_NUMBER("Font", SFont, OutlineColor, DefaultSFont),
      STORED_NUMBER("Font", SFont, OutlineWidth, DefaultSFont),
      STORED_SWITCH("Font", SFont, Shadow, DefaultSFont),
      STORED_NUMBER("Font", SFont, ShadowColor, DefaultSFont),
      STORED_NUMBER("Font", SFont, TextOpacity, DefaultSFont),
      STORED_NUMBER("Font", SFont, BackgroundOpacity, DefaultSFont),
      STORED_SWITCH("Log", Log, AutoScroll, DefaultLog),
      STORED_SWITCH("Log", Log, FailsOnly, DefaultLog),
      STORED_SWITCH("Log", Log, AutoSave, DefaultLog),
      STORED_TEXT("Logo", Logo, File, DefaultLogo),
      STORED_NUMBER("Logo", Logo, Size, DefaultLogo),
      STORED_TEXT("Logo", Logo, Side, DefaultLogo),
      STORED_TEXT("Logo", Logo, Position, DefaultLogo),
      STORED_LOGO_OFFSET(OffsetX, x, setX),
      STORED_LOGO_OFFSET(OffsetY, y, setY),
      STORED_NUMBER("Logo", Logo, Opacity, DefaultLogo),
      STORED_TEXT("Logo", Logo, Layout, DefaultLogo),
  };
  return values;
}

#undef STORED_OFFSET
#undef STORED_LOGO_OFFSET
#undef STORED_TEXT
#undef STORED_NUMBER
#undef STORED_SWITCH
#undef CORVALEN_VALUE
#undef CORVALEN_FROM_vkString
#undef CORVALEN_FROM_vkInteger
#undef CORVALEN_FROM_vkBool

const char* const KeyOrder[] = {"Output", "Format", "Common", "Stamp", "Font", "Log", "Logo"};

// The text Save writes for a value: patterns get "$" for every separator.
QVariant StoredForm(const TStoredValue& v, const TSettingsValue& s) {
  QVariant value = v.Get(s);
  if (v.Separator) {
    const QString sep = v.Separator(s);
    // An empty separator would put "$" between every character.
    if (!sep.isEmpty()) return value.toString().replace(sep, "$", Qt::CaseInsensitive);
  }
  return value;
}

QString gDefaultStoreFile;

// What a damaged or hand-edited store holds never decides where or how photos
// are written: the quality is kept to what the encoder takes, and a folder name
// that would leave the destination (or name it) falls back to its default.
void SanitizeOutput(TOutput& output) {
  const TOutput defaults = DefaultOutput();
  output.Quality = std::clamp(output.Quality, 1, 100);
  output.Workers = std::clamp(output.Workers, 0, kMaxWorkers);
  if (!output.RootDir.isEmpty()) output.RootDir = SanitizedFolderName(output.RootDir, defaults.RootDir);
  output.StampedDir = SanitizedFolderName(output.StampedDir, defaults.StampedDir);
  output.UnstampedDir = SanitizedFolderName(output.UnstampedDir, defaults.UnstampedDir);
}

}  // namespace

struct TSettings::TLoadState {
  TSettingsValue Loaded;    // the fields as Load left them
  std::vector<bool> Known;  // per stored value: Load read it or gave it its default
};

TSettings::TSettings() : FStoreFile(gDefaultStoreFile) {}

TSettings::~TSettings() = default;

void TSettings::SetStoreFile(const QString& fileName) { FStoreFile = fileName; }

void TSettings::SetDefaultStoreFile(const QString& fileName) { gDefaultStoreFile = fileName; }

bool TSettings::Load() {
  const auto& values = StoredValues();
  auto state = std::make_unique<TLoadState>();
  state->Known.assign(values.size(), false);
  bool ok = true;
  try {
    TSettingsStore store(FStoreFile);
    // A value newer than the store, missing from it, takes its new default
    // only in a store that holds nothing yet; older stores keep what they did.
    const bool newStore = store.IsEmpty();
    for (const char* key : KeyOrder) {
      if (!store.OpenKey(key)) continue;  // its values take their defaults below
      for (size_t i = 0; i < values.size(); ++i) {
        const TStoredValue& v = values[i];
        if (qstrcmp(v.Key, key) != 0) continue;
        if (!store.ValueExists(v.Name))
          v.Set(*this, newStore && v.NewStoreDefault ? v.NewStoreDefault() : v.Default());
        else if (v.Kind == vkString)
          v.Set(*this, store.ReadString(v.Name));
        else if (v.Kind == vkInteger)
          v.Set(*this, int(store.ReadInteger(v.Name)));
        else
          v.Set(*this, store.ReadBool(v.Name));
        state->Known[i] = true;
      }
      store.CloseKey();
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // Values Load never reached hold their defaults in memory; the store keeps
  // them as they are (Save below leaves them alone until they are changed).
  for (size_t i = 0; i < values.size(); ++i)
    if (!state->Known[i]) values[i].Set(*this, values[i].Default());
  SanitizeOutput(Output);
  Logo.Size = std::clamp(Logo.Size, 1, 100);
  Logo.Opacity = std::clamp(Logo.Opacity, 0, 100);
  state->Loaded = *this;
  FLoadState = std::move(state);
  return ok;
}

bool TSettings::Save() {
  if (FReadOnly) return false;
  const auto& values = StoredValues();
  std::vector<size_t> written;
  try {
    TSettingsStore store(FStoreFile);
    for (const char* key : KeyOrder) {
      if (!store.OpenKey(key)) continue;  // that record is not written
      for (size_t i = 0; i < values.size(); ++i) {
        const TStoredValue& v = values[i];
        if (qstrcmp(v.Key, key) != 0) continue;
        // A value the last Load never reached is still intact in the store;
        // only a change made since replaces it.
        if (FLoadState && !FLoadState->Known[i] && v.Get(*this) == v.Get(FLoadState->Loaded)) continue;
        const QVariant stored = StoredForm(v, *this);
        if (v.Kind == vkString)
          store.WriteString(v.Name, stored.toString());
        else if (v.Kind == vkInteger)
          store.WriteInteger(v.Name, qint32(stored.toInt()));
        else
          store.WriteBool(v.Name, stored.toBool());
        written.push_back(i);
      }
      store.CloseKey();
    }
    store.Flush();
  } catch (const std::exception&) {
    return false;
  }
  if (FLoadState)
    for (size_t i : written) FLoadState->Known[i] = true;
  return true;
}
