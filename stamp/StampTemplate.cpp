// The stamp template: tags are replaced in one fixed order, each pass working
// on the line as the previous pass left it, so a value holding the text of a
// later tag has that tag replaced too.
#include "stamp/StampTemplate.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

#include "metadata/Exif.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/DateTimeFormat.h"
#include "stamp/FloatFormat.h"

namespace {

enum TStampTag {
  stDate, stTime, stDateDigitized, stTimeDigitized, stDateChanged, stTimeChanged,
  stAuthor, stSubject, stTitle, stComments, stDescription, stKeywords, stOwner, stCopyright,
  stID, stMaker, stModel, stSoftware,
  stFStop, stFocal, stExposure, stISO, stZoom, stWidth, stHeight,
  stAltitude, stLatitude, stLongitude, stSpeed,
  stCount
};

const char* const kTagNames[stCount] = {
    "%date%", "%time%", "%date-d%", "%time-d%", "%date-u%", "%time-u%",
    "%author%", "%subject%", "%title%", "%comments%", "%description%", "%keywords%", "%owner%",
    "%copyright%", "%id%", "%maker%", "%model%", "%software%",
    "%fstop%", "%focal%", "%exposure%", "%iso%", "%zoom%", "%width%", "%height%",
    "%altitude%", "%latitude%", "%longitude%", "%speed%"};

bool IsBlankOrControl(QChar c) { return c.unicode() <= ' '; }

QString Trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return s.mid(b, e - b);
}

bool IsBlank(const QString& s) {
  for (const QChar c : s)
    if (!IsBlankOrControl(c)) return false;
  return true;
}

QString DateText(const TDateTimeTagValue& value, const QString& pattern, const TFormatSettings& fs) {
  if (value.MissingOrInvalid()) return QString();
  return FormatDateTime(pattern, value.Value(), fs);
}

QString QuotientText(const TTiffLongWordFraction& f, const TFormatSettings& fs) {
  return f.MissingOrInvalid() ? QString() : FloatToStr(double(f.Quotient()), fs);
}

// An exposure of n/0 is missing; so is one of 0/d, whose reciprocal does not exist.
QString ExposureText(const TTiffLongWordFraction& f, const TFormatSettings& fs) {
  if (f.MissingOrInvalid()) return QString();
  const long double q = f.Quotient();
  if (q == 0) return QString();
  return QStringLiteral("1/") + FormatFloat(QStringLiteral("###"), double(1.0L / q), fs);
}

// The description as the photo has it: the marks that earlier runs appended
// ("(stamped)", with or without the blank before it) are not part of it.
QString DescriptionWithoutMark(const QString& description) {
  static const QString mark = QStringLiteral("(stamped)");
  qsizetype end = description.size();
  auto trimEnd = [&] {
    while (end > 0 && IsBlankOrControl(description[end - 1])) --end;
  };
  trimEnd();
  if (!QStringView(description).left(end).endsWith(mark)) return description;
  while (QStringView(description).left(end).endsWith(mark)) {
    end -= mark.size();
    trimEnd();
  }
  return description.left(end);
}

// The letters that start a word for the capitalised case.
bool StartsWord(QChar previous) {
  const char16_t c = previous.unicode();
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '\n': case ' ': case '!': case '&': case '+': case ',': case '-': case '.': case '/':
    case ':': case ';': case '=': case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace

const QStringList& StampTagNames() {
  static const QStringList names = [] {
    QStringList l;
    for (const char* n : kTagNames) l << QString::fromLatin1(n);
    return l;
  }();
  return names;
}

void SplitDateTimeFormat(const QString& dateTimeFormat, QString& datePattern, QString& timePattern) {
  const qsizetype blank = dateTimeFormat.indexOf(QLatin1Char(' '));
  datePattern = blank < 0 ? QString() : dateTimeFormat.left(blank);
  timePattern = blank < 0 ? dateTimeFormat : dateTimeFormat.mid(blank + 1);
}

QString StampTagValue(int index, const TCustomExifData& exif, const TStampValueOptions& o) {
  if (exif.Empty()) return QString();
  const TFormatSettings& fs = o.Format;
  auto text = [&](const QString& s) { return o.TrimSpaces ? Trimmed(s) : s; };
  switch (TStampTag(index)) {
    case stDate: return DateText(exif.DateTimeOriginal(), o.DatePattern, fs);
    case stTime: return DateText(exif.DateTimeOriginal(), o.TimePattern, fs);
    case stDateDigitized: return DateText(exif.DateTimeDigitized(), o.DatePattern, fs);
    case stTimeDigitized: return DateText(exif.DateTimeDigitized(), o.TimePattern, fs);
    case stDateChanged: return DateText(exif.DateTime(), o.DatePattern, fs);
    case stTimeChanged: return DateText(exif.DateTime(), o.TimePattern, fs);
    case stAuthor: return text(exif.Author());
    case stSubject: return text(exif.Subject());
    case stTitle: return text(exif.Title());
    case stComments: return text(exif.Comments());
    case stDescription:
      return text(DescriptionWithoutMark(exif.ImageDescription()));
    case stKeywords: return text(exif.Keywords());
    case stOwner: return text(exif.CameraOwnerName());
    case stCopyright: return text(exif.Copyright());
    case stID: return text(exif.ImageUniqueID());
    case stMaker: return text(exif.CameraMake());
    case stModel: return text(exif.CameraModel());
    case stSoftware: return text(exif.Software());
    case stFStop: return QuotientText(exif.FNumber(), fs);
    case stFocal: return QuotientText(exif.FocalLength(), fs);
    case stExposure: return ExposureText(exif.ExposureTime(), fs);
    case stISO: return exif.ISOSpeedRatings().MissingOrInvalid() ? QString() : exif.ISOSpeedRatings().AsString();
    case stZoom: return QuotientText(exif.DigitalZoomRatio(), fs);
    case stWidth: return exif.ExifImageWidth().AsString();
    case stHeight: return exif.ExifImageHeight().AsString();
    case stAltitude: return exif.GPSAltitude().MissingOrInvalid() ? QString() : exif.GPSAltitude().AsString();
    case stLatitude: return exif.GPSLatitude().MissingOrInvalid() ? QString() : exif.GPSLatitude().AsString();
    case stLongitude: return exif.GPSLongitude().MissingOrInvalid() ? QString() : exif.GPSLongitude().AsString();
    case stSpeed: return exif.GPSSpeed().MissingOrInvalid() ? QString() : exif.GPSSpeed().AsString();
    case stCount: break;
  }
  return QString();
}

void ExpandStampLinesWith(QStringList& lines, const TStampValueReader& read, int characterCase,
                          bool dropBlankLines, ILogSink& log) {
  if (lines.isEmpty()) return;
  const QStringList& tags = StampTagNames();
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    try {
      // Every value is read for every line, so a reading failure hits each line alike.
      for (int t = 0; t < tags.size(); ++t) {
        const QString value = read(t);
        lines[i].replace(tags[t], value, Qt::CaseInsensitive);
      }
      if (dropBlankLines && IsBlank(lines[i])) lines.removeAt(i);
    } catch (...) {
      log.AddLine(QStringLiteral(" parsing line ") + QString::number(i) + QStringLiteral(" failed"), true, true);
    }
  }
  const QString whole = lines.join(QStringLiteral("\r\n"));
  if (whole.isEmpty()) return;
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  lines = ApplyCharacterCaseSetting(whole, characterCase).split(lineBreak);
}

void ExpandStampLines(QStringList& lines, const QString& dateTimeFormat, const TCustomExifData& exifData,
                      int characterCase, bool dropBlankLines, const TSettings& settings, ILogSink& log,
                      const TFormatSettings& format) {
  TStampValueOptions options;
  SplitDateTimeFormat(dateTimeFormat, options.DatePattern, options.TimePattern);
  options.TrimSpaces = settings.Common.TrimSpaces;
  options.Format = format;
  ExpandStampLinesWith(
      lines, [&](int index) { return StampTagValue(index, exifData, options); }, characterCase, dropBlankLines,
      log);
}

namespace {

// One character in the other case by the user's locale; a mapping that would
// change the length ("ß" to "SS") keeps the character's own simple mapping.
QChar CaseMapped(QChar c, bool upper, const QLocale& locale) {
  const QString m = upper ? locale.toUpper(QString(c)) : locale.toLower(QString(c));
  return m.size() == 1 ? m[0] : (upper ? c.toUpper() : c.toLower());
}

}  // namespace

QString ApplyCharacterCase(const QString& text) {
  const QLocale locale = QLocale::system();
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = CaseMapped(text[i], i == 0 || StartsWord(text[i - 1]), locale);
  return out;
}

QString ApplyCharacterCaseSetting(const QString& text, int characterCase) {
  switch (characterCase) {
    case 1: return ApplyCharacterCase(text);
    case 2: return QLocale::system().toLower(text);
    case 3: return QLocale::system().toUpper(text);
    default: return text;
  }
}
