// Exif typed values: text forms of tags, the section getters and setters, the
// EXIF date text, value objects and the typed properties of the data object.
//
// No getter raises: a tag that is absent, of an unsuitable type or not
// interpretable reads as a missing value, an empty text or 0/0.
#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "metadata/Exif.h"
#include "platform/FormatSettings.h"

// ---------------------------------------------------------------------------
// Windows-1252, the single-byte code page of dtAscii tags. Only 0x80..0x9F
// differ from Latin-1; the five unassigned codes map to themselves.

namespace {

// The entry at index i is the character of byte 0x80 + i, so the order of the entries is the
// mapping itself. AnsiBytesToString indexes the table directly and StringToAnsiBytes searches it,
// so one change here alters both directions.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Each byte gives exactly one character, so the text is as long as the data and nothing can fail.
// NUL bytes are kept, so a caller that wants the text to end at one must cut the size first. A
// negative size gives an empty text.
QString AnsiBytesToString(const char* data, int size) {
  QString text;
  text.resize(std::max(size, 0));
  QChar* out = text.data();
  for (int i = 0; i < size; ++i) {
    const quint8 b = quint8(data[i]);
    // Byte 0x80 takes entry 0, U+20AC, and 0x9F takes entry 31, U+0178. A byte outside that range,
    // such as 0xE9, is its own code point, U+00E9.
    out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
  return text;
}

// Lossy for text outside the code page: such a character becomes '?', and one stored as a
// surrogate pair becomes two, as the loop goes by UTF-16 units.
QByteArray StringToAnsiBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Codes 0x80 to 0x9F are held back from this shortcut, because in the code page those bytes
    // mean other characters. U+0081 is found in the table at index 1 and comes out as byte 0x81
    // again, while U+0080 is not in the table and becomes '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      bytes.append(char(u));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == u) {
        // U+2122 stands at index 25, for example, and so becomes byte 0x99.
        mapped = char(0x80 + i);
        break;
      }
    bytes.append(mapped);
  }
  return bytes;
}

// The two bytes C3 A9 are valid UTF-8 and read as the single character U+00E9. The size must leave
// out a terminating NUL, since NUL is valid UTF-8 and would stay in the text.
QString ExifTextToString(const char* data, int size) {
  const QByteArrayView bytes(data, std::max(size, 0));
  // Pure ASCII reads the same either way; anything else is UTF-8 when it is
  // valid UTF-8 (what we and most other programs write), else the code page.
  if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
  // A lone E9 is not valid UTF-8, so the whole text is read by the code page and that byte gives
  // U+00E9.
  return AnsiBytesToString(data, size);
}

QByteArray StringToExifText(const QString& text) { return text.toUtf8(); }

namespace {

// charCount counts 16-bit units, not bytes, and the data must hold twice as many bytes. Callers
// work out the count as bytes / 2 - 1, which can be -1 for a one-byte value; that reads as an
// empty text.
QString Utf16LEToString(const char* data, int charCount) {
  QString text;
  text.resize(std::max(charCount, 0));
  // Putting the unit together from single bytes, low byte first, makes the result independent of
  // the machine's byte order and of the data's alignment: 41 00 gives U+0041.
  for (int i = 0; i < charCount; ++i) text[i] = QChar(char16_t(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8)));
  return text;
}

// The terminator is one 16-bit zero, which the readers take off again: "Hi" becomes 6 bytes, and 6
// / 2 - 1 gives back 2 characters.
QByteArray StringToUtf16LE(const QString& text, bool terminator) {
  QByteArray bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  if (terminator) bytes.append(2, '\0');
  return bytes;
}

// The general float text: up to 15 significant digits, the locale's separator.
QString GeneralFloatText(double value) {
  // Fifteen digits are as many as a double holds reliably, so 0.1 prints as 0.1, where 17 digits
  // would print 0.10000000000000001.
  QString text = QString::number(value, 'g', 15);
  const QChar sep = SystemFormatSettings().DecimalSeparator;
  if (!sep.isNull() && sep != QLatin1Char('.')) text.replace(QLatin1Char('.'), sep);
  return text;
}

// Date-times are counted in days from this date, with the time as the fraction of a day:
// 1900-01-01 is 2. ExifDateText in the writer uses the same date, and both must agree for a value
// to survive a round trip.
const QDate kDayZero(1899, 12, 30);

}  // namespace

// Expects the form "YYYY:MM:DD HH:MM:SS". Only the two colons of the date are checked; the
// characters between the other fields may be anything. On failure value is left untouched. The
// length test comes first because the indexing after it relies on it.
bool TryExifDateTextToDateTime(const QString& text, double& value) {
  if (text.size() != 19 || text[4] != QLatin1Char(':') || text[7] != QLatin1Char(':')) return false;
  // toInt accepts a sign, so a field such as "-1" passes here. That is why the range test below
  // looks for negative numbers too.
  auto field = [&](int pos, int len, int& out) {
    bool ok = false;
    out = text.mid(pos, len).toInt(&ok);
    return ok;
  };
  int y, mo, d, h, mi, s;
  if (!field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h) || !field(14, 2, mi) ||
      !field(17, 2, s))
    return false;
  // The day is checked against its month and year, so 2023:02:29 is refused. A leap second written
  // as 60 is refused as well.
  if (y < 1 || y > 9999 || !QDate::isValid(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return false;
  const double days = double(kDayZero.daysTo(QDate(y, mo, d)));
  const double time = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  // 1899-12-31 06:00 is 1 + 0.25 = 1.25, and 1899-12-29 06:00 is -1 - 0.25 = -1.25. Adding the
  // time in the second case would give -0.75, which ExifDateText would write as 18:00 of the day
  // zero.
  value = days < 0 ? days - time : days + time;  // before the day zero the time counts away from it
  return true;
}

// ---------------------------------------------------------------------------
// Text form of a tag

QString TExifTag::GetElementAsString(int index) const {
  // An index outside the tag gives an empty text instead of an error. The offsets below are the
  // index times the element's width, so this test also keeps the reads within the data.
  if (index < 0 || index >= FElementCount) return QString();
  switch (FDataType) {
    case dtByte:
      return QString::number(quint8(FData[index]));
    case dtShortInt:
      return QString::number(qint8(FData[index]));
    case dtUndefined:
      return QString::asprintf("%02X", quint8(FData[index]));
    case dtAscii:
      // A single byte is always read by the code page, because a UTF-8 character may span several
      // elements. For C3 A9 the two elements give U+00C3 and U+00A9, while AsString gives the one
      // character U+00E9.
      return QString(QChar(AnsiBytesToString(FData.constData() + index, 1)[0]));
    case dtWord:
      return QString::number(ReadRawValue<quint16>(FData, 2 * index));
    case dtSmallInt:
      return QString::number(ReadRawValue<qint16>(FData, 2 * index));
    case dtLongWord:
      return QString::number(ReadRawValue<quint32>(FData, 4 * index));
    case dtLongInt:
    case dtSubDirectory:
      return QString::number(ReadRawValue<qint32>(FData, 4 * index));
    case dtSingle:
      return GeneralFloatText(double(ReadRawValue<float>(FData, 4 * index)));
    case dtDouble:
      return GeneralFloatText(ReadRawValue<double>(FData, 8 * index));
    case dtLongWordFraction:
      // A fraction is two 32-bit numbers, the numerator first: element 1 has its numerator at byte
      // 8 and its denominator at byte 12.
      return TTiffLongWordFraction::Create(ReadRawValue<quint32>(FData, 8 * index),
                                           ReadRawValue<quint32>(FData, 8 * index + 4))
          .AsString();
    case dtLongIntFraction:
      return TTiffLongIntFraction::Create(ReadRawValue<qint32>(FData, 8 * index),
                                          ReadRawValue<qint32>(FData, 8 * index + 4))
          .AsString();
  }
  return QString();
}

QString TExifTag::AsString() const {
  // The text is built once and then served from the cache. Code that changes the tag's bytes must
  // also get FAsStringCached cleared, or this keeps returning the old text.
  if (FAsStringCached) return FAsStringCache;
  QString text;
  if (FElementCount > 0) {
    if (FDataType == dtAscii) {
      // The last byte is taken to be the terminating NUL that SetAsString appends, and is left
      // out. NULs before it stay in the text, unlike in TryGetStringValue.
      text = ExifTextToString(FData.constData(), FElementCount - 1);
    } else if (FDataType == dtUndefined) {
      // Two digits a byte with nothing between them, so bytes 0A FF read as "0AFF", the form
      // SetAsString takes back.
      text = QString::fromLatin1(FData.toHex().toUpper());
    } else if (HasWindowsStringData()) {
      text = Utf16LEToString(FData.constData(), FElementCount / 2 - 1);
    } else {
      QStringList parts;
      for (int i = 0; i < FElementCount; ++i) parts << GetElementAsString(i);
      text = parts.join(QLatin1Char(','));
    }
  }
  FAsStringCache = text;
  FAsStringCached = true;
  return text;
}

namespace {

// SetAsString calls this before it reaches UpdateData, so a refused text leaves the tag's data as
// it was.
[[noreturn]] void BadElementText(const QString& text) {
  throw EExifDataPatcherError("'" + text.toStdString() + "' is not a valid value for this tag");
}

}  // namespace

// The tag's present type decides how the text is read, and the type is kept. An ASCII tag given an
// empty text ends up with a lone NUL, and a numeric one with no elements; neither is removed here.
void TExifTag::SetAsString(const QString& text) {
  // A tag need not belong to a section; the scope then gets no owner.
  TExifUpdateScope scope(FSection ? FSection->Owner() : nullptr);
  if (FDataType == dtAscii) {
    QByteArray bytes = StringToExifText(text);
    bytes.append('\0');
    UpdateData(dtAscii, int(bytes.size()), bytes.constData());
    return;
  }
  if (FDataType == dtUndefined) {
    const QByteArray hex = text.trimmed().toLatin1();
    if (hex.size() % 2 != 0) BadElementText(text);
    // QByteArray::fromHex skips characters that are not hex digits, so without this test a
    // mistyped text would be stored as fewer bytes with no error. A letter outside Latin-1 became
    // '?' above and is refused here too.
    for (char c : hex)
      if (!std::isxdigit(quint8(c))) BadElementText(text);
    const QByteArray bytes = QByteArray::fromHex(hex);
    UpdateData(dtUndefined, int(bytes.size()), bytes.constData());
    return;
  }
  if (HasWindowsStringData()) {
    const QByteArray bytes = StringToUtf16LE(text, true);
    UpdateData(dtByte, int(bytes.size()), bytes.constData());
    return;
  }
  // Splitting an empty text would give one empty part, which is no number and would be refused;
  // the empty list makes the tag hold no elements instead.
  const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
  const int width = TiffElementSize(FDataType);
  // The new elements are gathered here and handed over in one go after the loop. If the third of
  // five parts is bad, the first two have not reached the tag.
  QByteArray bytes(int(parts.size()) * width, '\0');
  for (int i = 0; i < parts.size(); ++i) {
    const QString part = parts[i].trimmed();
    char* at = bytes.data() + i * width;
    bool ok = false;
    switch (FDataType) {
      case dtByte:
      case dtWord:
      case dtLongWord: {
        const qulonglong v = part.toULongLong(&ok);
        // The text is read as a 64-bit number so that one too large for the type can be told: 300
        // for a dtByte tag is refused, not stored as 44.
        const qulonglong limit = FDataType == dtByte ? 0xFF : FDataType == dtWord ? 0xFFFF : 0xFFFFFFFFull;
        ok = ok && v <= limit;
        const quint32 v32 = quint32(v);
        std::memcpy(at, &v32, size_t(width));
        break;
      }
      case dtShortInt:
      case dtSmallInt:
      case dtLongInt:
      case dtSubDirectory: {
        const qlonglong v = part.toLongLong(&ok);
        const qlonglong lo = FDataType == dtShortInt ? -128 : FDataType == dtSmallInt ? -32768 : INT32_MIN;
        const qlonglong hi = FDataType == dtShortInt ? 127 : FDataType == dtSmallInt ? 32767 : INT32_MAX;
        ok = ok && v >= lo && v <= hi;
        const qint32 v32 = qint32(v);
        std::memcpy(at, &v32, size_t(width));
        break;
      }
      case dtSingle: {
        QString p = part;
        p.replace(SystemFormatSettings().DecimalSeparator, QLatin1Char('.'));
        const float v = p.toFloat(&ok);
        std::memcpy(at, &v, 4);
        break;
      }
      case dtDouble: {
        QString p = part;
        p.replace(SystemFormatSettings().DecimalSeparator, QLatin1Char('.'));
        const double v = p.toDouble(&ok);
        std::memcpy(at, &v, 8);
        break;
      }
      case dtLongWordFraction: {
        const auto f = TTiffLongWordFraction::CreateFromString(part);
        // 0/0 is the missing value, so getting it from any text other than "0/0" itself counts as
        // a failure to read that text.
        ok = !(f.Numerator == 0 && f.Denominator == 0) || part == QLatin1String("0/0");
        std::memcpy(at, &f.Numerator, 4);
        std::memcpy(at + 4, &f.Denominator, 4);
        break;
      }
      case dtLongIntFraction: {
        const auto f = TTiffLongIntFraction::CreateFromString(part);
        ok = !(f.Numerator == 0 && f.Denominator == 0) || part == QLatin1String("0/0");
        std::memcpy(at, &f.Numerator, 4);
        std::memcpy(at + 4, &f.Denominator, 4);
        break;
      }
      // ok is still false here, so a type without a case of its own ends in the error below.
      default:
        break;
    }
    if (!ok) BadElementText(part);
  }
  UpdateData(FDataType, int(parts.size()), bytes.constData());
}

// ---------------------------------------------------------------------------
// Section getters

bool TExifSection::TryGetStringValue(TTiffTagID id, QString& value) const {
  const TExifTag* tag = Find(id);
  if (!tag || tag->DataType() != dtAscii || tag->ElementCount() < 1) return false;
  // The text ends at its first NUL: cameras leave junk after it (a model
  // "ION230" 00 "F"). Without a NUL, one last blank or control code goes.
  const qsizetype nul = tag->Bytes().indexOf('\0');
  int size = nul >= 0 ? int(nul) : tag->DataSize();
  if (nul < 0 && size > 0 && quint8(tag->Bytes()[size - 1]) < 33) --size;
  // size can be 0, as for a tag holding just a NUL. The result is then an empty text and still
  // true, since the tag is there.
  value = ExifTextToString(tag->Bytes().constData(), size);
  return true;
}

// The default stands in for a tag that is absent or not ASCII. A stored empty text is returned as
// it is.
QString TExifSection::GetStringValue(TTiffTagID id, const QString& defaultValue) const {
  QString value;
  return TryGetStringValue(id, value) ? value : defaultValue;
}

bool TExifSection::TryGetWindowsStringValue(TTiffTagID id, QString& value) const {
  const TExifTag* tag = Find(id);
  // Two bytes are one UTF-16 unit, the least that can hold the terminator; the text is then empty.
  // The last whole unit is dropped as the terminator, and an odd byte at the end is ignored.
  if (!tag || tag->DataType() != dtByte || tag->ElementCount() < 2) return false;
  value = Utf16LEToString(tag->Bytes().constData(), tag->ElementCount() / 2 - 1);
  return true;
}

QString TExifSection::GetWindowsStringValue(TTiffTagID id, const QString& defaultValue) const {
  QString value;
  return TryGetWindowsStringValue(id, value) ? value : defaultValue;
}

// The raw byte is returned whatever its sign in the tag, so a dtShortInt of -1 gives 255. On false
// the value is not set, and callers must not read it.
bool TExifSection::TryGetByteValue(TTiffTagID id, int index, quint8& value) const {
  const TExifTag* tag = Find(id);
  if (!tag || index < 0 || index >= tag->ElementCount()) return false;
  switch (tag->DataType()) {
    case dtByte:
    case dtShortInt:
    case dtUndefined:
      value = quint8(tag->Bytes()[index]);
      return true;
    default:
      return false;
  }
}

quint8 TExifSection::GetByteValue(TTiffTagID id, int index, quint8 defaultValue, quint8 minValue,
                                  quint8 maxValue) const {
  quint8 v;
  // v has no value until TryGetByteValue succeeds, so that call must stay first in the condition.
  // A stored value outside the limits counts as missing and gives the default. The word and
  // small-int getters below work the same way.
  return TryGetByteValue(id, index, v) && v >= minValue && v <= maxValue ? v : defaultValue;
}

bool TExifSection::TryGetWordValue(TTiffTagID id, int index, quint16& value) const {
  const TExifTag* tag = Find(id);
  return tag && tag->TryReadWord(index, value);
}

quint16 TExifSection::GetWordValue(TTiffTagID id, int index, quint16 defaultValue, quint16 minValue,
                                   quint16 maxValue) const {
  quint16 v;
  return TryGetWordValue(id, index, v) && v >= minValue && v <= maxValue ? v : defaultValue;
}

// Narrow types are widened by their own sign: the byte C8 gives 200 from dtByte and -56 from
// dtShortInt.
bool TExifSection::TryGetSmallIntValue(TTiffTagID id, int index, qint16& value) const {
  const TExifTag* tag = Find(id);
  if (!tag || index < 0 || index >= tag->ElementCount()) return false;
  switch (tag->DataType()) {
    case dtByte:
      value = quint8(tag->Bytes()[index]);
      return true;
    case dtShortInt:
      value = qint8(tag->Bytes()[index]);
      return true;
    case dtWord:
    case dtSmallInt:
      // A dtWord is taken bit for bit, so 65535 reads as -1.
      value = ReadRawValue<qint16>(tag->Bytes(), 2 * index);
      return true;
    default:
      return false;
  }
}

qint16 TExifSection::GetSmallIntValue(TTiffTagID id, int index, qint16 defaultValue, qint16 minValue,
                                      qint16 maxValue) const {
  qint16 v;
  return TryGetSmallIntValue(id, index, v) && v >= minValue && v <= maxValue ? v : defaultValue;
}

// Signed types are widened without their sign: -1 gives 255 from dtShortInt, 65535 from dtSmallInt
// and 4294967295 from dtLongInt.
bool TExifSection::TryGetLongWordValue(TTiffTagID id, int index, quint32& value) const {
  const TExifTag* tag = Find(id);
  if (!tag || index < 0 || index >= tag->ElementCount()) return false;
  switch (tag->DataType()) {
    case dtByte:
    case dtShortInt:
      value = quint8(tag->Bytes()[index]);
      return true;
    case dtWord:
    case dtSmallInt:
      value = ReadRawValue<quint16>(tag->Bytes(), 2 * index);
      return true;
    case dtLongWord:
    case dtLongInt:
      value = ReadRawValue<quint32>(tag->Bytes(), 4 * index);
      return true;
    default:
      return false;
  }
}

TLongWordTagValue TExifSection::GetLongWordValue(TTiffTagID id, int index) const {
  quint32 v;
  // A missing tag gives the value object's own missing state, so a stored 0 can be told from no
  // tag.
  return TryGetLongWordValue(id, index, v) ? TLongWordTagValue(v) : TLongWordTagValue();
}

TTiffLongWordFraction TExifSection::GetFractionValue(TTiffTagID id, int index) const {
  const TExifTag* tag = Find(id);
  if (!tag) return {};
  return tag->ReadFraction(index, TTiffLongWordFraction{});
}

// The main text comes from this section, but its fraction of a second is looked up in esDetails
// even when the date-time itself lies in esGeneral. A section without an owner can look only in
// itself, and only if it is that section. A bad fraction costs just the milliseconds, not the
// date-time.
TDateTimeTagValue TExifSection::GetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID) const {
  double value;
  if (!TryExifDateTextToDateTime(GetStringValue(mainID), value)) return TDateTimeTagValue();
  const TExifSection* details = FOwner ? &FOwner->Sections(esDetails) : (FKind == esDetails ? this : nullptr);
  const TExifTag* sub = details ? details->Find(subSecsID) : nullptr;
  // Two elements are the least useful size: one digit and the terminating NUL, which the count
  // below leaves out.
  if (sub && sub->DataType() == dtAscii && sub->ElementCount() >= 2) {
    // The digits are a decimal fraction, so they are filled up with zeros on the right: "5"
    // becomes "500", which is 500 ms, and "1234" is cut to "123".
    QByteArray digits("000");
    const int n = std::min(3, sub->ElementCount() - 1);
    std::memcpy(digits.data(), sub->Bytes().constData(), size_t(n));
    bool ok = false;
    const int ms = QString::fromLatin1(digits).toInt(&ok);
    // Before the day zero the time counts away from it, as in TryExifDateTextToDateTime, so the
    // milliseconds are subtracted there.
    if (ok) value += (value < 0 ? -ms : ms) / 86400000.0;
  }
  return TDateTimeTagValue(value);
}

// ---------------------------------------------------------------------------
// Section setters

void TExifSection::SetStringValue(TTiffTagID id, const QString& value) {
  TExifUpdateScope scope(FOwner);
  // An empty text means no tag, so it is never stored as a lone NUL.
  if (value.isEmpty()) {
    Remove(id);
    return;
  }
  // A section without an owner has no setting to ask and takes ASCII only. The test runs before
  // the tag is looked up, so a refused text changes nothing.
  if (!FOwner || FOwner->EnforceASCII())
    for (QChar c : value)
      if (c.unicode() >= 128) throw ENotOnlyASCIIError();
  QByteArray bytes = StringToExifText(value);
  bytes.append('\0');
  TExifTag* tag = Find(id);
  if (tag) {
    // The type is compared as well as the bytes: the same bytes under another type must still be
    // rewritten as dtAscii.
    if (tag->DataType() == dtAscii && tag->Bytes() == bytes) return;
    tag->UpdateData(dtAscii, int(bytes.size()), bytes.constData());
  } else {
    Add(id, dtAscii, int(bytes.size()))->UpdateData(dtAscii, int(bytes.size()), bytes.constData());
  }
}

// There is no ASCII test here, because UTF-16 can hold any text. The element count is in bytes and
// includes the two of the terminator: "Hi" makes 6 elements.
void TExifSection::SetWindowsStringValue(TTiffTagID id, const QString& value) {
  TExifUpdateScope scope(FOwner);
  if (value.isEmpty()) {
    Remove(id);
    return;
  }
  const QByteArray bytes = StringToUtf16LE(value, true);
  TExifTag* tag = Find(id);
  if (tag) {
    if (tag->DataType() == dtByte && tag->Bytes() == bytes) return;
    tag->UpdateData(dtByte, int(bytes.size()), bytes.constData());
  } else {
    Add(id, dtByte, int(bytes.size()))->UpdateData(dtByte, int(bytes.size()), bytes.constData());
  }
}

namespace {

// Writes one element when its bytes differ; a change is raised only then.
void WriteElement(TExifTag& tag, int index, const void* bytes, int width) {
  // Neither the index nor the tag's type is checked here. The caller must first see to it that the
  // tag has index + 1 elements of this width, or the copy runs past its data.
  char* at = tag.MutableBytes().data() + qsizetype(index) * width;
  if (std::memcmp(at, bytes, size_t(width)) == 0) return;
  std::memcpy(at, bytes, size_t(width));
  tag.Changed();
}

}  // namespace

void TExifSection::SetByteValue(TTiffTagID id, int index, quint8 value) {
  TExifUpdateScope scope(FOwner);
  if (index < 0) return;
  // The tag is asked for with index + 1 elements, the fewest that contain the one to be written.
  WriteElement(*EnsureTag(id, dtByte, index + 1), index, &value, 1);
}

void TExifSection::SetWordValue(TTiffTagID id, int index, quint16 value) {
  TExifUpdateScope scope(FOwner);
  if (index < 0) return;
  WriteElement(*EnsureTag(id, dtWord, index + 1), index, &value, 2);
}

void TExifSection::SetLongWordValue(TTiffTagID id, int index, quint32 value) {
  TExifUpdateScope scope(FOwner);
  if (index < 0) return;
  WriteElement(*EnsureTag(id, dtLongWord, index + 1), index, &value, 4);
}

namespace {

// Here 0/0 means no value. At the end of the tag it shortens the tag, and in the middle it is
// stored, as the elements after it must keep their places. Both public setters come through here
// and differ only in the type they pass.
void SetFractionElement(TExifSection& section, TTiffTagID id, int index, TTiffDataType type, quint32 num, quint32 den) {
  if (index < 0) return;
  const quint32 pair[2] = {num, den};
  if (num == 0 && den == 0) {
    TExifTag* tag = section.Find(id);
    if (!tag || index >= tag->ElementCount()) return;  // beyond the end: nothing to store
    // Clearing element 2 of 3 leaves 2 elements. Clearing the only one removes the tag, so that no
    // empty tag stays behind.
    if (index == tag->ElementCount() - 1) {
      if (tag->ElementCount() == 1)
        section.Remove(id);
      else
        tag->SetElementCount(index);
      return;
    }
    if (tag->DataType() != type) tag->SetDataType(type);
    WriteElement(*tag, index, pair, 8);
    return;
  }
  TExifTag* tag = section.Find(id);
  if (!tag) {
    tag = section.Add(id, type, index + 1);
  } else {
    // Both steps must come before the write: WriteElement counts in steps of 8 bytes, which is
    // right only once the tag holds fractions and reaches up to the index.
    if (tag->ElementCount() < index + 1) tag->SetElementCount(index + 1);
    if (tag->DataType() != type) tag->SetDataType(type);
  }
  WriteElement(*tag, index, pair, 8);
}

}  // namespace

void TExifSection::SetFractionValue(TTiffTagID id, int index, TTiffLongWordFraction value) {
  TExifUpdateScope scope(FOwner);
  SetFractionElement(*this, id, index, dtLongWordFraction, value.Numerator, value.Denominator);
}

void TExifSection::SetSignedFractionValue(TTiffTagID id, int index, TTiffLongIntFraction value) {
  TExifUpdateScope scope(FOwner);
  // The casts keep the bits, so a numerator of -1 travels as 0xFFFFFFFF and is stored as the same
  // four bytes.
  SetFractionElement(*this, id, index, dtLongIntFraction, quint32(value.Numerator), quint32(value.Denominator));
}

// ---------------------------------------------------------------------------
// Value objects

TGPSCoordinate::TGPSCoordinate(TCustomExifData& owner, TTiffTagID tagID, const QString& xmpName)
    : FOwner(&owner), FRefTagID(TTiffTagID(tagID - 1)), FTagID(tagID), FXMPName(xmpName) {}

// Degrees, minutes and seconds are elements 0, 1 and 2 of one tag. They are read from the GPS
// section on every call, so a change to the tag shows at once.
TTiffLongWordFraction TGPSCoordinate::Degrees() const { return FOwner->Sections(esGPS).GetFractionValue(FTagID, 0); }
TTiffLongWordFraction TGPSCoordinate::Minutes() const { return FOwner->Sections(esGPS).GetFractionValue(FTagID, 1); }
TTiffLongWordFraction TGPSCoordinate::Seconds() const { return FOwner->Sections(esGPS).GetFractionValue(FTagID, 2); }

QChar TGPSCoordinate::Direction() const {
  // The letter lies in the tag numbered one below the coordinate's own.
  const TExifTag* ref = FOwner->Sections(esGPS).Find(FRefTagID);
  if (!ref || ref->DataType() != dtAscii || ref->ElementCount() < 2) return QChar();
  char c = ref->Bytes()[0];
  // Lower case is raised here because the latitude and longitude classes compare with capital
  // letters only.
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return AnsiBytesToString(&c, 1)[0];
}

bool TGPSCoordinate::MissingOrInvalid() const {
  // The seconds are not asked for: a position given as degrees and decimal minutes has none and is
  // still complete.
  return Degrees().Denominator == 0 || Minutes().Denominator == 0 || Direction().isNull();
}

QString TGPSCoordinate::AsString() const {
  const TTiffLongWordFraction degrees = Degrees(), minutes = Minutes(), seconds = Seconds();
  if (degrees.Denominator == 0 || minutes.Denominator == 0) return QString();
  const QString ref = FOwner->Sections(esGPS).GetStringValue(FRefTagID);
  if (seconds.Denominator != 0)
    return degrees.AsString() + QLatin1Char(',') + minutes.AsString() + QLatin1Char(',') + seconds.AsString() + ref;
  // Without seconds the minutes may carry the fraction, so they are written as a decimal number:
  // 61/2 gives 30.5, with the locale's separator. The letter follows as stored, without the change
  // of case that Direction makes.
  return degrees.AsString() + QLatin1Char(',') + GeneralFloatText(double(minutes.Quotient())) + ref;
}

TGPSLatitudeRef TGPSLatitude::Direction() const {
  const QChar c = TGPSCoordinate::Direction();
  // A missing letter comes as a null character, matches neither and so ends as ltMissingOrInvalid,
  // like any letter other than N and S.
  return c == QLatin1Char('N') ? ltNorth : c == QLatin1Char('S') ? ltSouth : ltMissingOrInvalid;
}

TGPSLongitudeRef TGPSLongitude::Direction() const {
  const QChar c = TGPSCoordinate::Direction();
  return c == QLatin1Char('W') ? lnWest : c == QLatin1Char('E') ? lnEast : lnMissingOrInvalid;
}

namespace {

// This is the one place that decides whether the ISO tag counts. MissingOrInvalid, AsString, Count
// and Item all ask it, so they cannot disagree about a tag of another type.
const TExifTag* CountingISOTag(const TCustomExifData& owner) {
  const TExifTag* tag = owner.Sections(esDetails).Find(ttISOSpeedRatings);
  return tag && (tag->DataType() == dtWord || tag->DataType() == dtShortInt) ? tag : nullptr;
}

}  // namespace

bool TISOSpeedRatings::MissingOrInvalid() const { return CountingISOTag(*FOwner) == nullptr; }

QString TISOSpeedRatings::AsString() const {
  const TExifTag* tag = CountingISOTag(*FOwner);
  return tag ? tag->AsString() : QString();
}

int TISOSpeedRatings::Count() const {
  const TExifTag* tag = CountingISOTag(*FOwner);
  return tag ? tag->ElementCount() : 0;
}

quint16 TISOSpeedRatings::Item(int index) const {
  const TExifTag* tag = CountingISOTag(*FOwner);
  // 0 stands for no rating, both for a missing tag and as the default passed for the element;
  // ISOSpeed relies on this.
  return tag ? tag->ReadWord(index, 0) : 0;
}

TTiffLongWordFraction TResolution::X() const { return FOwner->Sections(FSection).GetFractionValue(ttXResolution, 0); }
TTiffLongWordFraction TResolution::Y() const { return FOwner->Sections(FSection).GetFractionValue(ttYResolution, 0); }
quint16 TResolution::Unit() const { return FOwner->Sections(FSection).GetWordValue(ttResolutionUnit, 0, 0); }
// Both directions are needed; the unit is not looked at.
bool TResolution::MissingOrInvalid() const { return X().MissingOrInvalid() || Y().MissingOrInvalid(); }

// ---------------------------------------------------------------------------
// Typed properties of the data object

TDateTimeTagValue TCustomExifData::DateTime() const {
  return Sections(esGeneral).GetDateTimeValue(ttDateTime, ttSubsecTime);
}
TDateTimeTagValue TCustomExifData::DateTimeOriginal() const {
  return Sections(esDetails).GetDateTimeValue(ttDateTimeOriginal, ttSubsecTimeOriginal);
}
TDateTimeTagValue TCustomExifData::DateTimeDigitized() const {
  return Sections(esDetails).GetDateTimeValue(ttDateTimeDigitized, ttSubsecTimeDigitized);
}

QString TCustomExifData::ImageDescription() const { return Sections(esGeneral).GetStringValue(ttImageDescription); }
QString TCustomExifData::CameraMake() const { return Sections(esGeneral).GetStringValue(ttMake); }
QString TCustomExifData::CameraModel() const { return Sections(esGeneral).GetStringValue(ttModel); }
QString TCustomExifData::Software() const { return Sections(esGeneral).GetStringValue(ttSoftware); }
QString TCustomExifData::Copyright() const { return Sections(esGeneral).GetStringValue(ttCopyright); }

QString TCustomExifData::Author() const {
  const QString windows = Sections(esGeneral).GetWindowsStringValue(ttWindowsAuthor);
  // The Windows tag goes first, and Artist is read only when that is absent or empty. SetAuthor
  // follows this: it removes Artist when the text needs the Windows tag, and refreshes a Windows
  // tag that is already there when it writes Artist.
  return windows.isEmpty() ? Sections(esGeneral).GetStringValue(ttArtist) : windows;
}

QString TCustomExifData::Title() const { return Sections(esGeneral).GetWindowsStringValue(ttWindowsTitle); }
QString TCustomExifData::Keywords() const { return Sections(esGeneral).GetWindowsStringValue(ttWindowsKeywords); }
QString TCustomExifData::Subject() const { return Sections(esGeneral).GetWindowsStringValue(ttWindowsSubject); }

QString TCustomExifData::Comments() const {
  QString text = Sections(esGeneral).GetWindowsStringValue(ttWindowsComments);
  if (!text.isEmpty()) return text;
  const TExifTag* tag = Sections(esDetails).Find(ttUserComment);
  // The first 8 bytes name the character code, so a tag needs at least 10 to hold one UTF-16 unit
  // of text.
  if (!tag || (tag->DataType() != dtByte && tag->DataType() != dtUndefined) || tag->ElementCount() <= 9)
    return QString();
  const QByteArray& bytes = tag->Bytes();
  const QByteArray code = bytes.left(8);
  // The length is passed along because the code contains NULs, at which a plain C string would
  // end. Any code other than the two tested gives an empty text.
  if (code == QByteArray("UNICODE\0", 8))
    text = Utf16LEToString(bytes.constData() + 8, int(bytes.size() - 8) / 2);
  else if (code == QByteArray("ASCII\0\0\0", 8))
    text = AnsiBytesToString(bytes.constData() + 8, int(bytes.size() - 8));
  else
    return QString();
  // Blanks, NULs and control codes at the end are cut, since the field is often padded. NULs
  // inside the text stay.
  int end = int(text.size());
  while (end > 0 && text[end - 1].unicode() < 33) --end;
  text.truncate(end);
  return text;
}

QString TCustomExifData::CameraOwnerName() const { return Sections(esDetails).GetStringValue(ttCameraOwnerName); }
QString TCustomExifData::ImageUniqueID() const { return Sections(esDetails).GetStringValue(ttImageUniqueID); }

TTiffLongWordFraction TCustomExifData::ExposureTime() const {
  return Sections(esDetails).GetFractionValue(ttExposureTime, 0);
}
TTiffLongWordFraction TCustomExifData::FNumber() const { return Sections(esDetails).GetFractionValue(ttFNumber, 0); }
TTiffLongWordFraction TCustomExifData::FocalLength() const {
  return Sections(esDetails).GetFractionValue(ttFocalLength, 0);
}
TTiffLongWordFraction TCustomExifData::DigitalZoomRatio() const {
  return Sections(esDetails).GetFractionValue(ttDigitalZoomRatio, 0);
}
TLongWordTagValue TCustomExifData::ExifImageWidth() const {
  return Sections(esDetails).GetLongWordValue(ttExifImageWidth, 0);
}
TLongWordTagValue TCustomExifData::ExifImageHeight() const {
  return Sections(esDetails).GetLongWordValue(ttExifImageHeight, 0);
}
TTiffLongWordFraction TCustomExifData::GPSAltitude() const { return Sections(esGPS).GetFractionValue(6, 0); }
TTiffLongWordFraction TCustomExifData::GPSSpeed() const { return Sections(esGPS).GetFractionValue(13, 0); }

TTiffOrientation TCustomExifData::Orientation() const {
  quint16 value;
  // Only a tag that cannot be read as a word is undefined at this point. The range is tested
  // below, and only when FEnsureEnumsInRange is set.
  if (!Sections(esGeneral).TryGetWordValue(ttOrientation, 0, value)) return toUndefined;
  // Only the low byte counts: 0x0106 reads as 6.
  const quint8 low = quint8(value & 0xFF);
  if (FEnsureEnumsInRange && low >= 9) return toUndefined;
  return TTiffOrientation(low);
}

namespace {

// A speed from a LONG tag of the EXIF sub-directory, 0 when absent.
quint32 LongSpeed(const TExifSection& details, TTiffTagID id) {
  quint32 value = 0;
  return details.TryGetLongWordValue(id, 0, value) ? value : 0;
}

}  // namespace

quint32 TCustomExifData::ISOSpeed() const {
  const TExifSection& details = Sections(esDetails);
  const quint32 rated = ISOSpeedRatings().Item(0);
  // 65535 stands for "this or more": the exact speed is in a tag of its own.
  const quint32 exact = std::max(LongSpeed(details, ttRecommendedExposureIndex), LongSpeed(details, ttISOSpeed));
  // A rating of 400 is returned as it is. With 65535 and an exact speed of 102400 the test fails
  // and 102400 is returned; with 65535 and no exact speed, 65535 itself is the answer. The maker
  // note is asked only when both are 0.
  if (rated != 0 && (rated < 65535 || exact <= rated)) return rated;
  if (exact != 0) return exact;
  return MakerNoteISOSpeed(*this);
}

QString TCustomExifData::LensMake() const { return Sections(esDetails).GetStringValue(ttLensMake); }
QString TCustomExifData::LensModel() const { return Sections(esDetails).GetStringValue(ttLensModel); }

TLensRange TCustomExifData::LensSpecification() const {
  const TExifSection& details = Sections(esDetails);
  auto number = [&](int index) {
    const TTiffLongWordFraction f = details.GetFractionValue(ttLensSpecification, index);
    // A missing number becomes 0.0 and is never divided out, so the four places keep their order
    // when one of them is unknown.
    return f.MissingOrInvalid() ? 0.0 : double(f.Quotient());
  };
  return {number(0), number(1), number(2), number(3)};
}

namespace {

const QString& ExifEXNamespace() {
  static const QString uri = QStringLiteral("http://cipa.jp/exif/1.0/");
  return uri;
}

// The places are tried in the order listed and the first text that is not blank wins. A lens
// property that is there but blank does not stop the search.
QString LensNameIn(TXMPPacket& packet) {
  const std::pair<QString, QString> places[] = {{XMPNamespaceURI(xsExifAux), QStringLiteral("Lens")},
                                                {ExifEXNamespace(), QStringLiteral("LensModel")}};
  for (const auto& [uri, name] : places) {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    // The order of the two tests matters: schema is null until FindSchema succeeds.
    if (!packet.FindSchema(uri, schema) || !schema->FindProperty(name, property)) continue;
    const QString value = property->ReadValue(QString()).trimmed();
    if (!value.isEmpty()) return value;
  }
  return QString();
}

}  // namespace

QString TCustomExifData::XMPLensName() const {
  TXMPPacket& packet = XMPPacket();
  try {
    // With nothing left to parse lazily, the packet itself is searched, so that changes made to it
    // since loading count.
    if (!packet.DataToLazyLoad()) return LensNameIn(packet);
    // A packet still held as read stays so, as a save writes those bytes:
    // a copy is parsed, and only when it may name a lens.
    const QByteArray raw = packet.RawXML();
    // A property can be found only under its namespace, and the packet must spell that out. If
    // neither name occurs in the bytes, the answer is known without the cost of a parse.
    if (!raw.contains(XMPNamespaceURI(xsExifAux).toUtf8()) && !raw.contains(ExifEXNamespace().toUtf8()))
      return QString();
    TXMPPacket copy;
    return copy.TryLoadFromBytes(raw) ? LensNameIn(copy) : QString();
  } catch (const EMirnExifException&) {
    // A packet that does not parse names no lens.
  }
  return QString();
}
