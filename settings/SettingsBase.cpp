// Defaults of the settings record and its persistence (Load, Save); the store
// itself is in SettingsStore.
#include "settings/SettingsBase.h"

#include <QDir>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "settings/FolderNames.h"
#include "settings/SettingsStore.h"

// The order is that of TStampCorner: CornerOfPosition casts an index to a corner, and
// TStampPosition takes a name by its corner. Moving an entry would change what stored names mean.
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
  // The match is exact and case-sensitive: "Bottom-Right" is found at index 3, "bottom-right"
  // nowhere, which gives scKeep.
  const int corner = int(StampCornerNames().indexOf(position));
  return corner < 0 ? scKeep : TStampCorner(corner);
}

TStampPosition::TStampPosition(TStampCorner corner)
    : FCorner(corner), FName(corner == scKeep ? QString() : StampCornerNames().at(corner)) {}

// FName keeps an unknown name as it was given, so AsText writes the same text back to the store
// even though FCorner is scKeep.
TStampPosition::TStampPosition(const QString& name) : FCorner(CornerOfPosition(name)), FName(name) {}

TExistingOutputs::TExistingOutputs(const QString& text) {
  // Case and outer blanks are ignored, and the index is cast, so Names must follow the order of
  // TExistingKind. A text outside the list leaves FKind at its initial value; a caller that must
  // notice one checks Names first, as the stored Existing row does.
  const int kind = int(Names().indexOf(text.trimmed().toLower()));
  if (kind >= 0) FKind = TExistingKind(kind);
}

const QStringList& TExistingOutputs::Names() {
  static const QStringList names{QStringLiteral("number"), QStringLiteral("replace"), QStringLiteral("skip"),
                                 QStringLiteral("ask")};
  return names;
}

TFontSize::TFontSize(const QString& text) : FAutomatic(text == QLatin1String("Auto")), FText(text) {
  bool ok = false;
  // " 12 " gives 12 points; "0", "-3" and "abc" leave FPoints at its initial value. "Auto" is
  // matched exactly, so "auto" is neither automatic nor a number. FText keeps the text for saving
  // in each case.
  const int points = text.trimmed().toInt(&ok);
  if (!FAutomatic && ok && points > 0) FPoints = points;
}

TPhotoSide::TPhotoSide(const QString& text) {
  const int kind = int(Names().indexOf(text.trimmed().toLower()));
  if (kind >= 0) FKind = TPhotoSideKind(kind);
}

const QStringList& TPhotoSide::Names() {
  static const QStringList names{QStringLiteral("short"), QStringLiteral("long"), QStringLiteral("width"),
                                 QStringLiteral("height")};
  return names;
}

int TPhotoSide::LengthIn(QSize shown) const {
  // For a photo shown at 4000x3000, short gives 3000, long 4000, width 4000 and height 3000. Width
  // leaves the switch and uses the return at the end.
  switch (FKind) {
    case psShort:
      return std::min(shown.width(), shown.height());
    case psLong:
      return std::max(shown.width(), shown.height());
    case psHeight:
      return shown.height();
    case psWidth:
      break;
  }
  return shown.width();
}

std::optional<int> ParseUTCOffset(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0 ||
      t.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0)
    return 0;
  // The sign is required, the colon is not: "+5", "+05:30", "+0530" and "+530" are read, the last
  // as 5 hours 30 because the hours give back a digit to leave two for the minutes. "05:30" is
  // refused.
  static const QRegularExpression form(QStringLiteral("^([+-])(\\d{1,2})(?::?(\\d{2}))?$"));
  const QRegularExpressionMatch m = form.match(t.toString());
  if (!m.hasMatch()) return std::nullopt;
  const int hours = m.captured(2).toInt(), minutes = m.captured(3).toInt();
  // The range ends at 18:00 exactly in both directions. Absent minutes were read as 0 above;
  // "-03:30" becomes -(10800 + 1800) = -12600.
  if (hours > 18 || minutes > 59 || (hours == 18 && minutes > 0)) return std::nullopt;
  const int seconds = hours * 3600 + minutes * 60;
  return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

QString UTCOffsetText(int seconds) {
  // Splitting the absolute value keeps the minutes positive: -12600 gives 3 and 30, hence
  // "-03:30". Seconds below a full minute are dropped, so 3661 becomes "+01:01".
  const int a = std::abs(seconds);
  return QStringLiteral("%1%2:%3")
      .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(a / 3600, 2, 10, QLatin1Char('0'))
      .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
}

TStampTimeZone::TStampTimeZone(const QString& text) {
  // Text that is neither "photo" nor an offset leaves the initial kind. "Z" and "UTC" count as a
  // fixed offset of 0, so Text writes them as "+00:00".
  if (text.trimmed().compare(QLatin1String("photo"), Qt::CaseInsensitive) == 0) {
    FKind = tzPhoto;
  } else if (const std::optional<int> offset = ParseUTCOffset(text)) {
    FKind = tzFixed;
    FOffset = *offset;
  }
}

// Going through the text gives the number the parser's rules: it is cut to whole minutes, and one
// beyond 18 hours, such as 70000 (19:26), is not taken as a fixed offset.
TStampTimeZone TStampTimeZone::Fixed(int seconds) { return TStampTimeZone(UTCOffsetText(seconds)); }

QString TStampTimeZone::Text() const {
  switch (FKind) {
    case tzPhoto:
      return QStringLiteral("photo");
    case tzFixed:
      return UTCOffsetText(FOffset);
    default:
      return QStringLiteral("none");
  }
}

namespace {

const QRegularExpression& ResizePattern() {
  // The second number is optional for each kind here; the TOutputResize constructor decides which
  // kind must have it. Five digits at most keep toInt from overflowing.
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(long|short|fit)\\s*:\\s*(\\d{1,5})(?:\\s*x\\s*(\\d{1,5}))?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

}  // namespace

TOutputResize::TOutputResize(const QString& text) {
  const QRegularExpressionMatch m = ResizePattern().match(text);
  // Each early return leaves the members at their initial values, so a bad text ends as no
  // resizing rather than as half a choice.
  if (!m.hasMatch()) return;
  const QString kind = m.captured(1).toLower();
  const bool fit = kind == QLatin1String("fit");
  const int width = m.captured(2).toInt(), height = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
  if (fit != !m.captured(3).isEmpty()) return;  // a box has two sides, a side one number
  if (width < 1 || width > kMaxResizeSide || (fit && (height < 1 || height > kMaxResizeSide))) return;
  FKind = fit ? orFit : kind == QLatin1String("long") ? orLong : orShort;
  FWidth = width;
  FHeight = height;
}

bool TOutputResize::Valid(const QString& text) {
  // "none" needs its own test because a refused text also ends inactive; otherwise the two could
  // not be told apart.
  return text.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 || TOutputResize(text).Active();
}

QString TOutputResize::Text() const {
  switch (FKind) {
    case orLong:
      return QStringLiteral("long:%1").arg(FWidth);
    case orShort:
      return QStringLiteral("short:%1").arg(FWidth);
    case orFit:
      return QStringLiteral("fit:%1x%2").arg(FWidth).arg(FHeight);
    default:
      return QStringLiteral("none");
  }
}

QSize TOutputResize::SizeFor(QSize shown) const {
  if (!Active() || shown.isEmpty()) return shown;
  const double w = shown.width(), h = shown.height();
  double factor = 1;
  // For 4000x3000, "long:2048" gives 0.512. "fit:1920x1080" takes the smaller of 0.48 and 0.36, so
  // that both sides stay inside the box: 1440x1080.
  if (FKind == orLong)
    factor = FWidth / std::max(w, h);
  else if (FKind == orShort)
    factor = FWidth / std::min(w, h);
  else
    factor = std::min(FWidth / w, FHeight / h);
  if (factor >= 1) return shown;  // never enlarged
  // The side the choice names is exact; the other follows the proportions.
  const auto side = [factor](double s) { return std::max(1, int(std::lround(s * factor))); };
  QSize size(side(w), side(h));
  if (FKind == orLong) (w >= h ? size.rwidth() : size.rheight()) = FWidth;
  if (FKind == orShort) (w <= h ? size.rwidth() : size.rheight()) = FWidth;
  return size.boundedTo(shown);
}

QSize TOutputResize::StoredSizeFor(QSize stored, int orientation) const {
  // EXIF orientations 5 to 8 swap width and height. Limits apply to the photo as shown, so the
  // size is turned, fitted and turned back: 4000x3000 stored with orientation 6 is shown as
  // 3000x4000, "fit:1920x1080" makes 810x1080 of it, and the stored size is 1080x810.
  const bool turned = orientation >= 5 && orientation <= 8;
  const QSize resized = SizeFor(turned ? stored.transposed() : stored);
  return turned ? resized.transposed() : resized;
}

std::optional<int> ParseClockOffset(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression clock(QStringLiteral("^([+-]?)(\\d{1,4}):(\\d{2})(?::(\\d{2}))?$"));
  static const QRegularExpression units(
      QStringLiteral(
          "^([+-]?)\\s*(?:(\\d{1,4})\\s*d)?\\s*(?:(\\d{1,6})\\s*h)?\\s*(?:(\\d{1,8})\\s*m)?\\s*(?:(\\d{1,9})\\s*s)?$"),
      QRegularExpression::CaseInsensitiveOption);
  // 64 bits, as the digits allowed exceed an int: 999999h alone is 3599996400 seconds. The limit
  // is checked before the result is narrowed.
  qint64 seconds = 0;
  QString sign;
  if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
    // The clock form is strict about 59, so "1:75" is refused, while the unit form below takes
    // "90m" as 5400 seconds.
    if (m.captured(3).toInt() > 59 || m.captured(4).toInt() > 59) return std::nullopt;
    sign = m.captured(1);
    seconds = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
  } else if (const QRegularExpressionMatch u = units.match(t); u.hasMatch() && t != u.captured(1)) {
    // Every part of the unit pattern is optional, so it also matches an empty text or a bare sign.
    // In those cases the text equals its sign group, and the comparison in the condition keeps
    // them out of this branch.
    sign = u.captured(1);
    seconds = u.captured(2).toLongLong() * 86400 + u.captured(3).toLongLong() * 3600 + u.captured(4).toLongLong() * 60 +
              u.captured(5).toLongLong();
  } else if (t == QLatin1String("0")) {
    // The text ClockOffsetText writes for no offset; having no unit and no colon, it fits neither
    // pattern.
    return 0;
  } else {
    return std::nullopt;
  }
  if (seconds > kMaxClockOffset) return std::nullopt;
  return int(sign == QLatin1String("-") ? -seconds : seconds);
}

QString ClockOffsetText(int seconds) {
  // Without this the parts would be empty and the result a lone "+", which ParseClockOffset
  // refuses.
  if (seconds == 0) return QStringLiteral("0");
  // Widened first, because the absolute value of the smallest int does not fit an int.
  const qint64 a = std::abs(qint64(seconds));
  QStringList parts;
  // -93784 gives 1, 2, 3 and 4, written as "-1d 2h 3m 4s"; amounts of zero are left out, so 3600
  // is "+1h". Both are texts that the unit form of ParseClockOffset reads.
  const qint64 amounts[] = {a / 86400, a / 3600 % 24, a / 60 % 60, a % 60};
  const char* const unitNames[] = {"d", "h", "m", "s"};
  for (int i = 0; i < 4; ++i)
    if (amounts[i] != 0) parts << QString::number(amounts[i]) + QLatin1String(unitNames[i]);
  return (seconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + parts.join(QLatin1Char(' '));
}

TStamp DefaultStamp() {
  return TStamp{"%date% %time%", scBottomRight, QPoint(kDefaultStampOffset, kDefaultStampOffset), QString(), QString()};
}

TSFont DefaultSFont() {
  return TSFont{"Arial", "Regular", "Auto", 20, 0, false, clRed, clBlack, false, clBlack, 0, false, clBlack, 100, 100};
}

TOutput DefaultOutput() {
  const QString sep = QDir::separator();
  // The folder names carry the delimiter at their end, the form SanitizedFolderName gives. Members
  // of TOutput not listed here keep their own initial values.
  return TOutput{95, "Output" + sep, "Stamped" + sep, "Unstamped" + sep, false, false, 0};
}

TFormat DefaultFormat() {
  TFormat f;
  f.Date = "YYYY/MM/DD";
  f.DateSeparator = "/";
  f.Time = "HH:MM:SS";
  f.TimeSeparator = ":";
  return f;
}

TCommon DefaultCommon() {
  // SetDefaults uses these, and rows of the table fall back on them where an existing store lacks
  // a value. A store holding nothing gets other values for OpenFolder, Existing and MarkIn, from
  // the ForNewStores rows.
  TCommon c;
  c.EXIFWarning = true;
  c.ScanSubfolders = false;
  c.CopySkipped = true;
  c.TrimSpaces = true;
  c.MarkStamped = true;
  c.ForceStamp = false;
  c.KeepMETA = true;
  c.OpenFolder = true;
  c.Shutdown = false;
  c.Existing = exNumber;
  c.MarkIn = mlDescription;
  c.Language = QStringLiteral("system");
  return c;
}

TLog DefaultLog() { return TLog{true, true, false}; }

TLogo DefaultLogo() {
  return TLogo{QString(), 10, "Shorter", scTopLeft, QPoint(kDefaultStampOffset, kDefaultStampOffset), 100, "Left"};
}

TFrame DefaultFrame() { return TFrame{false, "bottom", "FFFFFF", 8}; }

TColor FrameColor(const TFrame& frame) {
  // One leading "#" is allowed. The size check refuses short forms such as "FFF", and a text that
  // is refused becomes white; "FF8000" gives 255, 128 and 0.
  const QString text = frame.Color.startsWith(u'#') ? frame.Color.mid(1) : frame.Color;
  bool ok = false;
  const uint rgb = text.toUInt(&ok, 16);
  if (!ok || text.size() != 6) return clWhite;
  return RGBToColor(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

QString FrameColorText(TColor color) {
  const TRGB c = ColorToRGB(color);
  // Zero padding keeps six digits when red is small: 0, 128 and 255 give "0080FF", which
  // FrameColor reads back.
  return QStringLiteral("%1").arg((uint(c.R) << 16) | (uint(c.G) << 8) | c.B, 6, 16, QChar('0')).toUpper();
}

bool FrameAround(const TFrame& frame) { return frame.Where.compare(QLatin1String("around"), Qt::CaseInsensitive) == 0; }

void TSettingsValue::SetDefaults() {
  Stamp = DefaultStamp();
  SFont = DefaultSFont();
  Output = DefaultOutput();
  Format = DefaultFormat();
  Common = DefaultCommon();
  Log = DefaultLog();
  Logo = DefaultLogo();
  Frame = DefaultFrame();
}

// ---------------------------------------------------------------------------
// Persistence. One table lists the stored values in the order Load and Save
// handle them; keys come in the order Output, Format, Common, Stamp, Font, Log, Logo, Frame.

namespace {

enum TValueKind { vkString, vkInteger, vkBool };

// One row joins a store key and value name to the field that holds it. Get, Set and Default are
// plain function pointers, so a row holds no settings itself and works on whichever TSettingsValue
// it is handed; Load, Save and the listings walk the same rows.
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

// The value's name in the store is the field's name turned into text, so renaming a field would
// orphan values already stored. Set copies the record, changes one field and assigns the record
// back; decltype converts the value to the field's own type, such as TFontSize.
// STORED_TEXT("Font", SFont, Size, DefaultSFont) thus keeps SFont.Size as Size under "Font".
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

// The overload is chosen by the field's type; a text row for a field of a new type needs one more
// here.
QString AsText(const QString& s) { return s; }
QString AsText(const TStampPosition& p) { return p.Name(); }
QString AsText(const TFontSize& size) { return size.Text(); }
QString AsText(const TOutputFormat& format) { return format.Text(); }
QString AsText(const TOutputResize& resize) { return resize.Text(); }
QString AsText(const TPhotoSide& side) { return side.Text(); }
QString AsText(const TOffsetUnit& unit) { return unit.Text(); }
QString AsText(const TStampTimeZone& zone) { return zone.Text(); }
QString AsText(const TMarkPlace& place) { return place.Text(); }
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

// get and set name the accessors of the point, x and setX for OffsetX, so the two rows change one
// coordinate each and leave the other.
#define STORED_LOGO_OFFSET(name, get, set)                                                           \
  TStoredValue {                                                                                     \
    "Logo", #name, vkInteger, [](const TSettingsValue& s) { return QVariant(s.Logo.Offset.get()); }, \
        [](TSettingsValue& s, const QVariant& v) { s.Logo.Offset.set(v.toInt()); },                  \
        [] { return QVariant(DefaultLogo().Offset.get()); }                                          \
  }

// The switches from before the choice of what becomes of existing outputs,
// read into it (OverwriteExisting first, SkipExisting winning) and written
// from it, so that an older version reads what the choice keeps to.
#define STORED_OLD_EXISTING(name, kind)                                                                          \
  TStoredValue {                                                                                                 \
    "Common", #name, vkBool, [](const TSettingsValue& s) { return QVariant(s.Common.Existing.Kind() == kind); }, \
        [](TSettingsValue& s, const QVariant& v) { SetOldExisting(s, kind, v.toBool()); },                       \
        [] { return QVariant(false); }                                                                           \
  }

// Empty (the default where the store lacks it), or a text that is no choice,
// leaves what the old switches chose.
#define STORED_EXISTING()                                                                                       \
  TStoredValue {                                                                                                \
    "Common", "Existing", vkString, [](const TSettingsValue& s) { return QVariant(s.Common.Existing.Text()); }, \
        [](TSettingsValue& s, const QVariant& v) {                                                              \
          if (!TExistingOutputs::Names().contains(v.toString().trimmed().toLower())) return;                    \
          TCommon c = s.Common;                                                                                 \
          c.Existing = TExistingOutputs(v.toString());                                                          \
          s.Common = c;                                                                                         \
        },                                                                                                      \
        [] { return QVariant(QString()); }                                                                      \
  }

void SetOldExisting(TSettingsValue& s, TExistingKind kind, bool on) {
  TCommon c = s.Common;
  // The replace switch decides between replace and number; the skip switch can then only override
  // that. Both off give number, the first alone replace, both on skip. Reading the rows the other
  // way round would let the first switch wipe out the skip.
  if (kind == exReplace)
    c.Existing = on ? exReplace : exNumber;
  else if (on)
    c.Existing = exSkip;
  s.Common = c;
}

const std::vector<TStoredValue>& StoredValues() {
  // Position matters twice. An index into this list is also the index into TLoadState::Known, and
  // within a key Load applies the rows from top to bottom, so a row that builds on others, like
  // Existing, must follow them. A row's key must occur in KeyOrder as well, otherwise Load gives
  // it just its default and Save leaves it out.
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
      STORED_TEXT("Output", Output, Resize, DefaultOutput),
      STORED_SWITCH("Output", Output, StripGPS, DefaultOutput),
      Pattern(STORED_TEXT("Format", Format, Date, DefaultFormat),
              [](const TSettingsValue& s) { return s.Format.DateSeparator; }),
      STORED_TEXT("Format", Format, DateSeparator, DefaultFormat),
      Pattern(STORED_TEXT("Format", Format, Time, DefaultFormat),
              [](const TSettingsValue& s) { return s.Format.TimeSeparator; }),
      STORED_TEXT("Format", Format, TimeSeparator, DefaultFormat),
      STORED_SWITCH("Format", Format, FileTime, DefaultFormat),
      STORED_NUMBER("Format", Format, ClockOffset, DefaultFormat),
      STORED_TEXT("Format", Format, TimeZone, DefaultFormat),
      STORED_SWITCH("Common", Common, EXIFWarning, DefaultCommon),
      STORED_SWITCH("Common", Common, ScanSubfolders, DefaultCommon),
      STORED_OLD_EXISTING(OverwriteExisting, exReplace),
      STORED_SWITCH("Common", Common, CopySkipped, DefaultCommon),
      STORED_SWITCH("Common", Common, TrimSpaces, DefaultCommon),
      STORED_SWITCH("Common", Common, MarkStamped, DefaultCommon),
      STORED_SWITCH("Common", Common, ForceStamp, DefaultCommon),
      STORED_SWITCH("Common", Common, KeepMETA, DefaultCommon),
      // New stores stay quiet after a run: the status bar tells where the photos went.
      ForNewStores(STORED_SWITCH("Common", Common, OpenFolder, DefaultCommon), [] { return QVariant(false); }),
      STORED_SWITCH("Common", Common, Shutdown, DefaultCommon),
      STORED_OLD_EXISTING(SkipExisting, exSkip),
      // After the two switches it replaces: where it is missing, what they chose stands.
      ForNewStores(STORED_EXISTING(), [] { return QVariant(TExistingOutputs(exAsk).Text()); }),
      ForNewStores(STORED_TEXT("Common", Common, MarkIn, DefaultCommon),
                   [] { return QVariant(TMarkPlace(mlXMP).Text()); }),
      STORED_TEXT("Common", Common, Language, DefaultCommon),
      STORED_SWITCH("Common", Common, SkipByContent, DefaultCommon),
      STORED_TEXT("Stamp", Stamp, Text, DefaultStamp),
      STORED_TEXT("Stamp", Stamp, Position, DefaultStamp),
      STORED_OFFSET(OffsetX, x, setX),
      STORED_OFFSET(OffsetY, y, setY),
      STORED_TEXT("Stamp", Stamp, SourceFolder, DefaultStamp),
      STORED_TEXT("Stamp", Stamp, DestinationFolder, DefaultStamp),
      STORED_TEXT("Stamp", Stamp, OffsetUnit, DefaultStamp),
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
      ForNewStores(STORED_TEXT("Font", SFont, AutoSide, DefaultSFont),
                   [] { return QVariant(TPhotoSide(psShort).Text()); }),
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
      STORED_SWITCH("Frame", Frame, Enabled, DefaultFrame),
      STORED_TEXT("Frame", Frame, Where, DefaultFrame),
      STORED_TEXT("Frame", Frame, Color, DefaultFrame),
      STORED_NUMBER("Frame", Frame, Size, DefaultFrame),
  };
  return values;
}

#undef STORED_OFFSET
#undef STORED_OLD_EXISTING
#undef STORED_EXISTING
#undef STORED_LOGO_OFFSET
#undef STORED_TEXT
#undef STORED_NUMBER
#undef STORED_SWITCH
#undef CORVALEN_VALUE
#undef CORVALEN_FROM_vkString
#undef CORVALEN_FROM_vkInteger
#undef CORVALEN_FROM_vkBool

// Drives the outer loop of Load and Save. An exception while reading one key also leaves the later
// ones unread: trouble in Font means Log, Logo and Frame get defaults.
const char* const KeyOrder[] = {"Output", "Format", "Common", "Stamp", "Font", "Log", "Logo", "Frame"};

// The text Save writes for a value: patterns get "$" for every separator.
QVariant StoredForm(const TStoredValue& v, const TSettingsValue& s) {
  QVariant value = v.Get(s);
  if (v.Separator) {
    // "YYYY/MM/DD" with "/" gives "YYYY$MM$DD", so the stored pattern is free of the separator,
    // which has a row of its own. Case is ignored for separators made of letters. A pattern
    // already in that form passes unchanged.
    const QString sep = v.Separator(s);
    // An empty separator would put "$" between every character.
    if (!sep.isEmpty()) return value.toString().replace(sep, "$", Qt::CaseInsensitive);
  }
  return value;
}

QString gDefaultStoreFile;

const TStoredValue* StoredValueNamed(const QString& name) {
  for (const TStoredValue& v : StoredValues())
    if (name == QLatin1String(v.Key) + '/' + QLatin1String(v.Name)) return &v;
  return nullptr;
}

// What a damaged or hand-edited store holds never decides where or how photos
// are written: the quality is kept to what the encoder takes, and a folder name
// that would leave the destination (or name it) falls back to its default.
void SanitizeOutput(TOutput& output) {
  const TOutput defaults = DefaultOutput();
  output.Quality = std::clamp(output.Quality, 1, 100);
  output.Workers = std::clamp(output.Workers, 0, kMaxWorkers);
  // RootDir may be empty and then stays so. The two subfolders may not: SanitizedFolderName turns
  // an empty or ".." name into "Stamped" or "Unstamped" with the delimiter.
  if (!output.RootDir.isEmpty()) output.RootDir = SanitizedFolderName(output.RootDir, defaults.RootDir);
  output.StampedDir = SanitizedFolderName(output.StampedDir, defaults.StampedDir);
  output.UnstampedDir = SanitizedFolderName(output.UnstampedDir, defaults.UnstampedDir);
}

}  // namespace

QStringList StoredValueNames() {
  QStringList names;
  for (const TStoredValue& v : StoredValues()) names << QLatin1String(v.Key) + '/' + QLatin1String(v.Name);
  return names;
}

QVariant StoredValueOf(const TSettingsValue& value, const QString& name) {
  const TStoredValue* v = StoredValueNamed(name);
  // Callers see an invalid QVariant for an unknown name, otherwise a QString or an int: a switch
  // that is on comes out as 1.
  if (!v) return QVariant();
  const QVariant stored = StoredForm(*v, value);
  return v->Kind == vkString ? QVariant(stored.toString())
                             : QVariant(v->Kind == vkBool ? int(stored.toBool()) : stored.toInt());
}

bool SetStoredValue(TSettingsValue& value, const QString& name, const QVariant& stored) {
  const TStoredValue* v = StoredValueNamed(name);
  if (!v) return false;
  // A switch is read through its number, so a caller passes 0 or 1; the text "true" would convert
  // to 0 and turn it off. Numbers and texts go to Set as they are, without the bounds Load
  // applies.
  v->Set(value, v->Kind == vkBool ? QVariant(stored.toInt() != 0) : stored);
  return true;
}

// What Save needs to tell a later change from a default that merely stands in for an unread value.
// The destructor is defaulted below this definition because deleting what FLoadState owns requires
// the complete type.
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
      if (!store.OpenKey(FKeyPrefix + key)) continue;  // its values take their defaults below
      for (size_t i = 0; i < values.size(); ++i) {
        const TStoredValue& v = values[i];
        if (qstrcmp(v.Key, key) != 0) continue;
        // OpenFolder shows the choice: missing from an empty store it becomes false, missing from
        // a store with other values true, its value in DefaultCommon.
        if (!store.ValueExists(v.Name))
          v.Set(*this, newStore && v.NewStoreDefault ? v.NewStoreDefault() : v.Default());
        else if (v.Kind == vkString)
          v.Set(*this, store.ReadString(v.Name));
        else if (v.Kind == vkInteger)
          v.Set(*this, int(store.ReadInteger(v.Name)));
        else
          v.Set(*this, store.ReadBool(v.Name));
        // Set after the read has succeeded, so a value whose reading throws stays unknown along
        // with those after it.
        state->Known[i] = true;
      }
      store.CloseKey();
    }
  } catch (const std::exception&) {
    // Values read before the failure stay in the object, and the steps below still run, so even
    // when the answer is false no field is left unset.
    ok = false;
  }
  // Values Load never reached hold their defaults in memory; the store keeps
  // them as they are (Save below leaves them alone until they are changed).
  for (size_t i = 0; i < values.size(); ++i)
    if (!state->Known[i]) values[i].Set(*this, values[i].Default());
  // Bounds come before the snapshot in Loaded. Taken the other way round, a clamped field would
  // differ from the snapshot and Save could mistake it for a change made since.
  SanitizeOutput(Output);
  TFormat format = Format;
  format.ClockOffset = std::clamp(format.ClockOffset, -kMaxClockOffset, kMaxClockOffset);
  Format = format;
  Logo.Size = std::clamp(Logo.Size, 1, 100);
  Logo.Opacity = std::clamp(Logo.Opacity, 0, 100);
  Frame.Size = std::clamp(Frame.Size, 1, 50);
  state->Loaded = *this;
  FLoadState = std::move(state);
  return ok;
}

QStringList StoredValueTexts(const TSettingsValue& settings) {
  QStringList texts;
  // Lines look like "Output/Quality=95". Get is used without StoredForm, so patterns appear as
  // memory holds them and switches as "true" or "false".
  for (const TStoredValue& v : StoredValues())
    texts.append(
        QStringLiteral("%1/%2=%3").arg(QLatin1String(v.Key), QLatin1String(v.Name), v.Get(settings).toString()));
  return texts;
}

bool TSettings::Save() {
  // Refused before the store is opened, so a read-only object leaves the file untouched.
  if (FReadOnly) return false;
  const auto& values = StoredValues();
  // Collected first and marked known only after Flush, because a failed Save must leave the unread
  // values protected for the next attempt.
  std::vector<size_t> written;
  try {
    TSettingsStore store(FStoreFile);
    for (const char* key : KeyOrder) {
      if (!store.OpenKey(FKeyPrefix + key)) continue;  // that record is not written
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
  // From here on these values count as read, so later Saves write them even when they equal the
  // loaded default again.
  if (FLoadState)
    for (size_t i : written) FLoadState->Known[i] = true;
  return true;
}
