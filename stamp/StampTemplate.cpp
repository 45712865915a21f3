// The stamp template: tags are replaced in one fixed order, each pass working
// on the line as the previous pass left it, so a value holding the text of a
// later tag has that tag replaced too.
#include "stamp/StampTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

#include "metadata/Exif.h"
#include "metadata/container/TagIDs.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/DateTimeFormat.h"
#include "stamp/FloatFormat.h"

namespace {

enum TStampTag {
  stDate,
  stTime,
  stDateDigitized,
  stTimeDigitized,
  stDateChanged,
  stTimeChanged,
  stAuthor,
  stSubject,
  stTitle,
  stComments,
  stDescription,
  stKeywords,
  stOwner,
  stCopyright,
  stID,
  stMaker,
  stModel,
  stSoftware,
  stFStop,
  stFocal,
  stExposure,
  stISO,
  stZoom,
  stWidth,
  stHeight,
  stAltitude,
  stLatitude,
  stLongitude,
  stSpeed,
  stFileName,
  stFolder,
  stLens,
  stGPS,
  stCounter,
  stCount
};

// Each tag: its text, its caption in the main window's menu, and what the
// menu's hint says it adds.
struct TTagInfo {
  const char* Name;
  const char* Caption;
  const char* Hint;
};

// Captions and hints are marked for translation; the window shows them translated.
const TTagInfo kTags[stCount] = {
    {"%date%", QT_TRANSLATE_NOOP("StampTag", "Date"),
     QT_TRANSLATE_NOOP("StampTag", "the date when the original image data was generated.")},
    {"%time%", QT_TRANSLATE_NOOP("StampTag", "Time"),
     QT_TRANSLATE_NOOP("StampTag", "the time when the original image data was generated.")},
    {"%date-d%", QT_TRANSLATE_NOOP("StampTag", "Date Digitized"),
     QT_TRANSLATE_NOOP("StampTag", "the date when the image was stored as digital data.")},
    {"%time-d%", QT_TRANSLATE_NOOP("StampTag", "Time Digitized"),
     QT_TRANSLATE_NOOP("StampTag", "the time when the image was stored as digital data.")},
    {"%date-u%", QT_TRANSLATE_NOOP("StampTag", "Date Updated"),
     QT_TRANSLATE_NOOP("StampTag", "the date when the file was changed.")},
    {"%time-u%", QT_TRANSLATE_NOOP("StampTag", "Time Updated"),
     QT_TRANSLATE_NOOP("StampTag", "the time when the file was changed.")},
    {"%author%", QT_TRANSLATE_NOOP("StampTag", "Author"), QT_TRANSLATE_NOOP("StampTag", "the image author.")},
    {"%subject%", QT_TRANSLATE_NOOP("StampTag", "Subject"), QT_TRANSLATE_NOOP("StampTag", "the image subject.")},
    {"%title%", QT_TRANSLATE_NOOP("StampTag", "Title"), QT_TRANSLATE_NOOP("StampTag", "the image title.")},
    {"%comments%", QT_TRANSLATE_NOOP("StampTag", "Comments"), QT_TRANSLATE_NOOP("StampTag", "the image comments.")},
    {"%description%", QT_TRANSLATE_NOOP("StampTag", "Description"),
     QT_TRANSLATE_NOOP("StampTag", "the image description.")},
    {"%keywords%", QT_TRANSLATE_NOOP("StampTag", "Keywords"), QT_TRANSLATE_NOOP("StampTag", "the image keywords.")},
    {"%owner%", QT_TRANSLATE_NOOP("StampTag", "Owner Name"),
     QT_TRANSLATE_NOOP("StampTag", "the owner of the camera used.")},
    {"%copyright%", QT_TRANSLATE_NOOP("StampTag", "Copyright"),
     QT_TRANSLATE_NOOP("StampTag", "the copyright information.")},
    {"%id%", QT_TRANSLATE_NOOP("StampTag", "Unique ID"),
     QT_TRANSLATE_NOOP("StampTag", "the unique identifier assigned to the image.")},
    {"%maker%", QT_TRANSLATE_NOOP("StampTag", "Camera Maker"), QT_TRANSLATE_NOOP("StampTag", "the camera maker.")},
    {"%model%", QT_TRANSLATE_NOOP("StampTag", "Camera Model"), QT_TRANSLATE_NOOP("StampTag", "the camera model.")},
    {"%software%", QT_TRANSLATE_NOOP("StampTag", "Software"), QT_TRANSLATE_NOOP("StampTag", "the software version.")},
    {"%fstop%", QT_TRANSLATE_NOOP("StampTag", "F-Stop"), QT_TRANSLATE_NOOP("StampTag", "the F number.")},
    {"%focal%", QT_TRANSLATE_NOOP("StampTag", "Focal Length"), QT_TRANSLATE_NOOP("StampTag", "the focal length.")},
    {"%exposure%", QT_TRANSLATE_NOOP("StampTag", "Exposure Time"), QT_TRANSLATE_NOOP("StampTag", "the exposure time.")},
    {"%iso%", QT_TRANSLATE_NOOP("StampTag", "ISO Speed"), QT_TRANSLATE_NOOP("StampTag", "the ISO speed.")},
    {"%zoom%", QT_TRANSLATE_NOOP("StampTag", "Digital Zoom"), QT_TRANSLATE_NOOP("StampTag", "the image digital zoom.")},
    {"%width%", QT_TRANSLATE_NOOP("StampTag", "Image Width"),
     QT_TRANSLATE_NOOP("StampTag", "the image width in pixels.")},
    {"%height%", QT_TRANSLATE_NOOP("StampTag", "Image Height"),
     QT_TRANSLATE_NOOP("StampTag", "the image height in pixels.")},
    {"%altitude%", QT_TRANSLATE_NOOP("StampTag", "GPS Altitude"), QT_TRANSLATE_NOOP("StampTag", "the GPS altitude.")},
    {"%latitude%", QT_TRANSLATE_NOOP("StampTag", "GPS Latitude"), QT_TRANSLATE_NOOP("StampTag", "the GPS latitude.")},
    {"%longitude%", QT_TRANSLATE_NOOP("StampTag", "GPS Longitude"),
     QT_TRANSLATE_NOOP("StampTag", "the GPS longitude.")},
    {"%speed%", QT_TRANSLATE_NOOP("StampTag", "GPS Speed"), QT_TRANSLATE_NOOP("StampTag", "the GPS speed.")},
    {"%filename%", QT_TRANSLATE_NOOP("StampTag", "File Name"),
     QT_TRANSLATE_NOOP("StampTag", "the photo's file name without folder and extension.")},
    {"%folder%", QT_TRANSLATE_NOOP("StampTag", "Folder"),
     QT_TRANSLATE_NOOP("StampTag", "the name of the photo's folder.")},
    {"%lens%", QT_TRANSLATE_NOOP("StampTag", "Lens"), QT_TRANSLATE_NOOP("StampTag", "the lens model.")},
    {"%gps%", QT_TRANSLATE_NOOP("StampTag", "GPS Position"),
     QT_TRANSLATE_NOOP("StampTag", "the GPS latitude and longitude in degrees, minutes and seconds.")},
    {"%counter%", QT_TRANSLATE_NOOP("StampTag", "Counter"),
     QT_TRANSLATE_NOOP("StampTag", "the photo's number in the run (%counter:4% gives 0001, 0002, ...).")},
};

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
    case '\n':
    case ' ':
    case '!':
    case '&':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
      return true;
    default:
      return false;
  }
}

// "%counter:N%" (N one or two digits): the number padded with zeros to N digits.
void ReplaceCounterWidths(QString& line, const QString& number) {
  static const QRegularExpression counter(QStringLiteral("%counter:(\\d{1,2})%"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (!line.contains(QLatin1String("%counter:"), Qt::CaseInsensitive)) return;
  QString out;
  qsizetype last = 0;
  for (auto it = counter.globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(line).mid(last, m.capturedStart() - last);
    out += number.isEmpty() ? QString() : number.rightJustified(m.captured(1).toInt(), QLatin1Char('0'));
    last = m.capturedEnd();
  }
  out += QStringView(line).mid(last);
  line = out;
}

// Degrees, minutes and seconds of a coordinate as one number of degrees.
double Degrees(const TGPSCoordinate& c) {
  const TTiffLongWordFraction d = c.Degrees(), m = c.Minutes(), s = c.Seconds();
  double value = double(d.Quotient()) + double(m.Quotient()) / 60.0;
  if (s.Denominator != 0) value += double(s.Quotient()) / 3600.0;
  return value;
}

// 43°28′02.8″ followed by the direction letter; seconds rounded to tenths,
// carried into the minutes and degrees when they round up to 60.
QString DMSText(double degrees, QChar direction, QChar decimal) {
  const qint64 tenths = qint64(std::llround(degrees * 36000.0));
  const qint64 whole = tenths / 36000, minutes = tenths / 600 % 60, seconds = tenths % 600;
  return QStringLiteral("%1\u00B0%2\u2032%3%4%5\u2033%6")
      .arg(whole)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds / 10, 2, 10, QLatin1Char('0'))
      .arg(decimal)
      .arg(seconds % 10)
      .arg(direction);
}

// "%latitude%" and "%longitude%": one part of "%gps%"; empty unless the
// coordinate, its direction and its range are sound.
QString CoordinateText(const TGPSCoordinate& c, QChar direction, double limit, QChar decimal) {
  if (c.MissingOrInvalid() || direction.isNull()) return QString();
  const double degrees = Degrees(c);
  if (!std::isfinite(degrees) || degrees > limit) return QString();
  return DMSText(degrees, direction, decimal.isNull() ? QLatin1Char('.') : decimal);
}

QString LatitudeText(const TCustomExifData& exif, QChar decimal) {
  const TGPSLatitudeRef ns = exif.GPSLatitude().Direction();
  const QChar letter = ns == ltNorth ? QLatin1Char('N') : ns == ltSouth ? QLatin1Char('S') : QChar();
  return CoordinateText(exif.GPSLatitude(), letter, 90.0, decimal);
}

QString LongitudeText(const TCustomExifData& exif, QChar decimal) {
  const TGPSLongitudeRef ew = exif.GPSLongitude().Direction();
  const QChar letter = ew == lnEast ? QLatin1Char('E') : ew == lnWest ? QLatin1Char('W') : QChar();
  return CoordinateText(exif.GPSLongitude(), letter, 180.0, decimal);
}

// "%focal%" and "%zoom%": rounded as a camera shows them.
QString CameraRoundedText(const TTiffLongWordFraction& f, const TFormatSettings& fs) {
  return f.MissingOrInvalid() ? QString() : CameraNumberText(double(f.Quotient()), fs);
}

// "%iso%": the speed the photo was taken at; several ISOSpeedRatings values
// stay as the camera gave them.
QString ISOText(const TCustomExifData& exif) {
  const TISOSpeedRatings& ratings = exif.ISOSpeedRatings();
  if (ratings.Count() > 1) return ratings.AsString();
  const quint32 speed = exif.ISOSpeed();
  return speed == 0 ? QString() : QString::number(speed);
}

// Cameras write dashes or blanks for a lens they do not know.
bool NamesALens(const QString& name) {
  for (const QChar c : name)
    if (c != QLatin1Char('-') && !IsBlankOrControl(c)) return true;
  return false;
}

// "18-55mm f/3.5-5.6", a prime "50mm f/1.8", "7.1-21.3mm" without apertures:
// as lenses are named, with a point whatever the separator setting says.
QString LensRangeText(const TLensRange& range) {
  TFormatSettings point = SystemFormatSettings();
  point.DecimalSeparator = QLatin1Char('.');
  auto span = [&](double from, double to) {
    const QString a = FormatFloat(QStringLiteral("0.#"), from, point);
    const QString b = FormatFloat(QStringLiteral("0.#"), to, point);
    return to <= 0 || a == b ? a : a + QLatin1Char('-') + b;
  };
  QString text = span(range.MinFocal, range.MaxFocal) + QStringLiteral("mm");
  if (range.MinFNumber > 0) text += QStringLiteral(" f/") + span(range.MinFNumber, range.MaxFNumber);
  return text;
}

// "%lens%": a name where the photo has one (LensModel, after LensMake when
// it does not start with it; the XMP's; the maker note's), else the range
// that LensInfo or the maker note gives.
QString LensText(const TCustomExifData& exif) {
  const QString model = exif.LensModel();
  if (NamesALens(model)) {
    const QString make = exif.LensMake().trimmed();
    return make.isEmpty() || model.trimmed().startsWith(make, Qt::CaseInsensitive)
               ? model
               : make + QLatin1Char(' ') + model.trimmed();
  }
  for (const QString& name : {exif.XMPLensName(), MakerNoteLensName(exif)})
    if (NamesALens(name)) return name;
  for (const TLensRange& range : {exif.LensSpecification(), MakerNoteLensRange(exif)})
    if (range.Known()) return LensRangeText(range);
  return QString();
}

// "%width%" and "%height%": the picture as shown, turned for orientations 5 to 8.
QString ShownSideText(const TCustomExifData& exif, const TStampValueOptions& o, bool width) {
  const int orientation = o.Orientation != 0 ? o.Orientation : int(exif.Orientation());
  const bool turned = orientation >= 5 && orientation <= 8;
  if (!o.PictureSize.isEmpty()) {
    const QSize shown = turned ? o.PictureSize.transposed() : o.PictureSize;
    return QString::number(width ? shown.width() : shown.height());
  }
  return (width != turned ? exif.ExifImageWidth() : exif.ExifImageHeight()).AsString();
}

}  // namespace

QString GPSPositionText(const TCustomExifData& exif, QChar decimal) {
  const QString latitude = LatitudeText(exif, decimal), longitude = LongitudeText(exif, decimal);
  return latitude.isEmpty() || longitude.isEmpty() ? QString() : latitude + QLatin1Char(' ') + longitude;
}

const QStringList& StampTagNames() {
  static const QStringList names = [] {
    QStringList l;
    for (const TTagInfo& t : kTags) l << QString::fromLatin1(t.Name);
    return l;
  }();
  return names;
}

const QList<TStampTagMenuItem>& StampTagMenu() {
  static const QList<TStampTagMenuItem> menu = [] {
    QList<TStampTagMenuItem> m{{QString::fromLatin1(QT_TRANSLATE_NOOP("StampTag", "Date Time")),
                                QStringLiteral("%date% %time%"),
                                QString::fromLatin1(QT_TRANSLATE_NOOP(
                                    "StampTag", "the date and time when the original image data was generated."))}};
    auto add = [&m](int t) {
      m.append({QString::fromLatin1(kTags[t].Caption), QString::fromLatin1(kTags[t].Name),
                QString::fromLatin1(kTags[t].Hint)});
    };
    for (const int t : {stDate, stDateDigitized, stDateChanged, stTime, stTimeDigitized, stTimeChanged}) add(t);
    for (int t = stAuthor; t < stCount; ++t) add(t);
    return m;
  }();
  return menu;
}

TFormatSettings RunFormatSettings(const TFormat& format, const TFormatSettings& inForce) {
  TFormatSettings run = inForce;
  if (!format.DateSeparator.isEmpty()) run.DateSeparator = format.DateSeparator.at(0);
  if (!format.TimeSeparator.isEmpty()) run.TimeSeparator = format.TimeSeparator.at(0);
  return run;
}

void SplitDateTimeFormat(const QString& dateTimeFormat, QString& datePattern, QString& timePattern) {
  const qsizetype blank = dateTimeFormat.indexOf(QLatin1Char(' '));
  datePattern = blank < 0 ? QString() : dateTimeFormat.left(blank);
  timePattern = blank < 0 ? dateTimeFormat : dateTimeFormat.mid(blank + 1);
}

QString StampTagValue(int index, const TCustomExifData& exif, const TStampValueOptions& o) {
  // What the file and the run say needs no EXIF data.
  switch (TStampTag(index)) {
    case stFileName:
      return o.PhotoPath.isEmpty() ? QString() : QFileInfo(o.PhotoPath).completeBaseName();
    case stFolder:
      return o.PhotoPath.isEmpty() ? QString() : QFileInfo(o.PhotoPath).absoluteDir().dirName();
    case stCounter:
      return o.Counter > 0 ? QString::number(o.Counter) : QString();
    case stWidth:
    case stHeight:
      // The picture's size is known without EXIF data.
      if (!o.PictureSize.isEmpty()) return ShownSideText(exif, o, index == stWidth);
      break;
    default:
      break;
  }
  if (exif.Empty()) return QString();
  const TFormatSettings& fs = o.Format;
  auto text = [&](const QString& s) { return o.TrimSpaces ? TrimBlanksAndControls(s) : s; };
  switch (TStampTag(index)) {
    case stDate:
      return DateText(exif.DateTimeOriginal(), o.DatePattern, fs);
    case stTime:
      return DateText(exif.DateTimeOriginal(), o.TimePattern, fs);
    case stDateDigitized:
      return DateText(exif.DateTimeDigitized(), o.DatePattern, fs);
    case stTimeDigitized:
      return DateText(exif.DateTimeDigitized(), o.TimePattern, fs);
    case stDateChanged:
      return DateText(exif.DateTime(), o.DatePattern, fs);
    case stTimeChanged:
      return DateText(exif.DateTime(), o.TimePattern, fs);
    case stAuthor:
      return text(exif.Author());
    case stSubject:
      return text(exif.Subject());
    case stTitle:
      return text(exif.Title());
    case stComments:
      return text(exif.Comments());
    case stDescription:
      return text(DescriptionWithoutMark(exif.ImageDescription()));
    case stKeywords:
      return text(exif.Keywords());
    case stOwner:
      return text(exif.CameraOwnerName());
    case stCopyright:
      return text(exif.Copyright());
    case stID:
      return text(exif.ImageUniqueID());
    case stMaker:
      return text(exif.CameraMake());
    case stModel:
      return text(exif.CameraModel());
    case stSoftware:
      return text(exif.Software());
    case stFStop:
      return QuotientText(exif.FNumber(), fs);
    case stFocal:
      return CameraRoundedText(exif.FocalLength(), fs);
    case stExposure:
      return ExposureText(exif.ExposureTime(), fs);
    case stISO:
      return ISOText(exif);
    case stZoom:
      return CameraRoundedText(exif.DigitalZoomRatio(), fs);
    case stWidth:
      return ShownSideText(exif, o, true);
    case stHeight:
      return ShownSideText(exif, o, false);
    case stAltitude:
      return exif.GPSAltitude().MissingOrInvalid() ? QString() : exif.GPSAltitude().AsString();
    case stLatitude:
      return LatitudeText(exif, fs.DecimalSeparator);
    case stLongitude:
      return LongitudeText(exif, fs.DecimalSeparator);
    case stSpeed:
      return exif.GPSSpeed().MissingOrInvalid() ? QString() : exif.GPSSpeed().AsString();
    case stLens:
      return text(LensText(exif));
    case stGPS:
      return GPSPositionText(exif, fs.DecimalSeparator);
    case stFileName:
    case stFolder:
    case stCounter:
    case stCount:
      break;
  }
  return QString();
}

void ExpandStampLinesWith(QStringList& lines, const TStampValueReader& read, int characterCase, bool dropBlankLines,
                          ILogSink& log) {
  if (lines.isEmpty()) return;
  const QStringList& tags = StampTagNames();
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    try {
      // Every value is read for every line, so a reading failure hits each line alike.
      for (int t = 0; t < tags.size(); ++t) {
        const QString value = read(t);
        lines[i].replace(tags[t], value, Qt::CaseInsensitive);
        if (t == stCounter) ReplaceCounterWidths(lines[i], value);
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

TStampValueOptions StampValueOptionsFor(const TSettingsValue& settings, const TFormatSettings& inForce) {
  TStampValueOptions options;
  options.Format = RunFormatSettings(settings.Format, inForce);
  options.DatePattern = QString(settings.Format.Date).replace(QLatin1Char('$'), options.Format.DateSeparator);
  options.TimePattern = QString(settings.Format.Time).replace(QLatin1Char('$'), options.Format.TimeSeparator);
  options.TrimSpaces = settings.Common.TrimSpaces;
  return options;
}

void ExpandStampLines(QStringList& lines, const TStampValueOptions& options, const TCustomExifData& exifData,
                      int characterCase, bool dropBlankLines, ILogSink& log) {
  ExpandStampLinesWith(
      lines, [&](int index) { return StampTagValue(index, exifData, options); }, characterCase, dropBlankLines, log);
}

void ExpandStampLines(QStringList& lines, const QString& dateTimeFormat, const TCustomExifData& exifData,
                      int characterCase, bool dropBlankLines, const TSettingsValue& settings, ILogSink& log,
                      const TFormatSettings& format) {
  TStampValueOptions options;
  SplitDateTimeFormat(dateTimeFormat, options.DatePattern, options.TimePattern);
  options.TrimSpaces = settings.Common.TrimSpaces;
  options.Format = format;
  ExpandStampLinesWith(
      lines, [&](int index) { return StampTagValue(index, exifData, options); }, characterCase, dropBlankLines, log);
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
  for (qsizetype i = 0; i < out.size(); ++i) out[i] = CaseMapped(text[i], i == 0 || StartsWord(text[i - 1]), locale);
  return out;
}

QString ApplyCharacterCaseSetting(const QString& text, int characterCase) {
  switch (characterCase) {
    case 1:
      return ApplyCharacterCase(text);
    case 2:
      return QLocale::system().toLower(text);
    case 3:
      return QLocale::system().toUpper(text);
    default:
      return text;
  }
}
