// The settings store over QSettings: the registry on Windows, the settings text
// file elsewhere.
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaType>
#include <QStandardPaths>
#include <QStringList>

#include <limits>

#include "platform/FileSystem.h"
#include "platform/SafeFile.h"

namespace {

// Text values are quoted; only the quote, the backslash and control characters
// are escaped, everything else is written as UTF-8.
QString QuoteText(const QString& text) {
  QString out = "\"";
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
          out += c;
    }
  }
  return out + "\"";
}

// Parses a quoted text starting at the opening quote; false when the closing
// quote is missing, an escape is unknown or anything follows the closing quote.
bool UnquoteText(const QString& s, QString& out) {
  out.clear();
  qsizetype i = 1;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i].unicode()) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        bool ok = false;
        const uint code = s.mid(i + 1, 4).toUInt(&ok, 16);
        if (!ok || i + 4 >= s.size()) return false;
        out += QChar(char16_t(code));
        i += 4;
        break;
      }
      default:
        return false;
    }
  }
  return i == s.size() - 1 && s[i] == '"';
}

// A value that is neither quoted nor a 32-bit decimal number is kept as text,
// so that a hand-edited `Name = Arial` still reads as the text it means and
// `Quality = high` fails the integer read the way a text value would.
QVariant ParseValue(const QString& raw, bool& ok) {
  ok = true;
  if (raw.startsWith('"')) {
    QString text;
    ok = UnquoteText(raw, text);
    return text;
  }
  bool isNumber = false;
  const qlonglong n = raw.toLongLong(&isNumber, 10);
  if (isNumber && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) return int(n);
  return raw;
}

bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map) {
  const QStringList lines = QString::fromUtf8(device.readAll()).split('\n');
  QString group;
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      if (!line.endsWith(']') || line.size() < 3) return false;
      group = line.mid(1, line.size() - 2).trimmed() + "/";
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) return false;
    const QString name = line.left(eq).trimmed();
    if (name.isEmpty()) return false;
    bool ok = false;
    const QVariant value = ParseValue(line.mid(eq + 1).trimmed(), ok);
    if (!ok) return false;
    map.insert(group + name, value);
  }
  return true;
}

bool IsIntegerType(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map) {
  QString out = "# Corvalen settings: text values in double quotes, numbers bare.\n";
  QString group = "\x01";  // no group written yet
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const qsizetype slash = it.key().lastIndexOf('/');
    const QString keyGroup = slash < 0 ? QString() : it.key().left(slash);
    if (keyGroup != group) {
      group = keyGroup;
      if (!group.isEmpty()) out += "\n[" + group + "]\n";
    }
    const QVariant& v = it.value();
    const QString text = IsIntegerType(v) ? QString::number(v.toLongLong()) : QuoteText(v.toString());
    out += it.key().mid(slash + 1) + " = " + text + "\n";
  }
  const QByteArray bytes = out.toUtf8();
  if (device.write(bytes) != bytes.size()) return false;
  // The store commits its temporary file even when the buffered bytes could not
  // all be written (a full disk); a failed flush here keeps the old file instead.
  auto* file = qobject_cast<QFileDevice*>(&device);
  return !file || file->flush();
}

}  // namespace

QSettings::Format SettingsFileFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat("conf", ReadSettingsFile, WriteSettingsFile, Qt::CaseSensitive);
  return format;
}

QString UserSettingsStore() {
#ifdef Q_OS_WIN
  return "HKEY_CURRENT_USER\\Software\\Quenderby\\Corvalen";
#else
  // GenericConfigLocation follows XDG_CONFIG_HOME, falling back to ~/.config.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath("Quenderby/Corvalen.conf");
#endif
}

TSettingsStore::TSettingsStore(const QString& fileName) {
#ifdef Q_OS_WIN
  if (fileName.isEmpty() || fileName == UserSettingsStore()) {
    FRegistry = std::make_unique<QSettings>(UserSettingsStore(), QSettings::NativeFormat);
    return;
  }
#endif
  // The file is read here and written by Flush, both by us: QSettings would
  // write through a link where the store should be.
  FFile = fileName.isEmpty() ? UserSettingsStore() : fileName;
  if (FileStatus(FFile, false).Kind == ekMissing) return;
  QFile file;
  FUnreadable = !OpenForReading(file, FFile) || !ReadSettingsFile(file, FValues);
}

TSettingsStore::~TSettingsStore() = default;

bool TSettingsStore::OpenKey(const QString& key) {
  if (FUnreadable || (FRegistry && FRegistry->status() != QSettings::NoError))
    throw ESettingsStoreError("The settings store cannot be read");
  FKey = key;
  return true;
}

void TSettingsStore::CloseKey() { FKey.clear(); }

bool TSettingsStore::IsEmpty() const {
  if (FRegistry) return FRegistry->status() == QSettings::NoError && FRegistry->allKeys().isEmpty();
  return !FUnreadable && FValues.isEmpty();
}

QVariant TSettingsStore::Value(const QString& name) const {
  if (FKey.isEmpty()) throw ESettingsStoreError("No settings key is open");
  const QString path = FKey + "/" + name;
  return FRegistry ? FRegistry->value(path) : FValues.value(path);
}

bool TSettingsStore::ValueExists(const QString& name) const {
  if (FKey.isEmpty()) return false;
  const QString path = FKey + "/" + name;
  return FRegistry ? FRegistry->contains(path) : FValues.contains(path);
}

QString TSettingsStore::ReadString(const QString& name) const {
  const QVariant v = Value(name);
  if (v.metaType().id() != QMetaType::QString)
    throw ESettingsStoreError("Invalid data type for '" + name.toStdString() + "'");
  return v.toString();
}

qint32 TSettingsStore::ReadInteger(const QString& name) const {
  const QVariant v = Value(name);
  // The registry hands back REG_DWORD values as int; the text file gives int too.
  if (!IsIntegerType(v)) throw ESettingsStoreError("Invalid data type for '" + name.toStdString() + "'");
  return qint32(v.toLongLong());
}

void TSettingsStore::WriteString(const QString& name, const QString& value) {
  if (FKey.isEmpty()) throw ESettingsStoreError("No settings key is open");
  const QString path = FKey + "/" + name;
  if (FRegistry) return FRegistry->setValue(path, value);
  if (FValues.value(path) != QVariant(value)) FChanged = true;
  FValues.insert(path, value);
}

void TSettingsStore::WriteInteger(const QString& name, qint32 value) {
  if (FKey.isEmpty()) throw ESettingsStoreError("No settings key is open");
  const QString path = FKey + "/" + name;
  if (FRegistry) return FRegistry->setValue(path, int(value));
  const QVariant v = int(value);
  const QVariant old = FValues.value(path);
  if (!IsIntegerType(old) || old.toLongLong() != value) FChanged = true;
  FValues.insert(path, v);
}

void TSettingsStore::Flush() {
  if (FRegistry) {
    FRegistry->sync();
    if (FRegistry->status() != QSettings::NoError) throw ESettingsStoreError("The settings store cannot be written");
    return;
  }
  if (!FChanged && FileStatus(FFile, false).Kind != ekMissing) return;
  QBuffer text;
  text.open(QIODevice::WriteOnly);
  WriteSettingsFile(text, FValues);
  const QString folder = QFileInfo(FFile).path();
  QString error;
  if (!QDir().mkpath(folder) || !WriteSafeFile(FFile, text.data(), TSafeFileOptions(), &error))
    throw ESettingsStoreError("The settings store cannot be written: " + error.toStdString());
  FChanged = false;
}

QStringList TSettingsStore::ChildKeys(const QString& key) const {
  if (FRegistry) {
    FRegistry->beginGroup(key);
    const QStringList keys = FRegistry->childGroups();
    FRegistry->endGroup();
    return keys;
  }
  QStringList keys;
  const QString prefix = key + "/";
  for (auto it = FValues.cbegin(); it != FValues.cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    const QString rest = it.key().mid(prefix.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash > 0 && !keys.contains(rest.left(slash))) keys << rest.left(slash);
  }
  return keys;
}

void TSettingsStore::RemoveKey(const QString& key) {
  if (FRegistry) return FRegistry->remove(key);
  const QString prefix = key + "/";
  for (auto it = FValues.begin(); it != FValues.end();) {
    if (it.key().startsWith(prefix)) {
      it = FValues.erase(it);
      FChanged = true;
    } else {
      ++it;
    }
  }
}

void TSettingsStore::Clear() {
  // Only files are ever replaced whole: the user's registry store is not.
  if (FRegistry) throw ESettingsStoreError("The settings store in the registry cannot be replaced");
  FValues.clear();
  FUnreadable = false;
  FChanged = true;
}
