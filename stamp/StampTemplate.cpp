// The stamp template: tags are replaced in one fixed order, each pass working
// on the line as the previous pass left it, so a value holding the text of a
// later tag has that tag replaced too.
#include "stamp/StampTemplate.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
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

// The three dates a template names: when the photo was taken, when it was
// digitised, when its file was last changed.
enum TDateKind { dkOriginal, dkDigitized, dkChanged };

// One date as a photo records it, with the zone it was recorded in when that
// is known. Camera: read from the photo (the camera's clock), not the file's
// time. A date without a time of day (an XMP "2019-07-14") has no time to
// show, correct or move to another zone.
struct TRecordedDate {
  double Value = 0;
  std::optional<int> Offset;
  bool Camera = true;
  bool HasTime = true;
};

std::optional<TRecordedDate> ExifDate(const TCustomExifData& exif, TDateKind kind) {
  if (exif.Empty()) return std::nullopt;
  const TDateTimeTagValue value = kind == dkOriginal    ? exif.DateTimeOriginal()
                                  : kind == dkDigitized ? exif.DateTimeDigitized()
                                                        : exif.DateTime();
  if (value.MissingOrInvalid()) return std::nullopt;  // a zeroed or blank date too
  const TTiffTagID zone = kind == dkOriginal    ? ttOffsetTimeOriginal
                          : kind == dkDigitized ? ttOffsetTimeDigitized
                                                : ttOffsetTime;
  return TRecordedDate{value.Value(), ParseUTCOffset(exif.Sections(esDetails).GetStringValue(zone)), true, true};
}

std::optional<TRecordedDate> XMPDate(const TCustomExifData& exif, TXMPNamespace space, const char* name) {
  try {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    if (!exif.XMPPacket().FindSchema(space, schema) || !schema->FindProperty(QString::fromLatin1(name), property))
      return std::nullopt;
    TRecordedDate date;
    if (!TryXMPDateTextToDateTime(property->ReadValue(), date.Value, date.Offset, date.HasTime)) return std::nullopt;
    return date;
  } catch (const std::exception&) {
    return std::nullopt;  // a damaged packet holds no date
  }
}

std::optional<TRecordedDate> FileDate(const TStampValueOptions& o) {
  if (!o.FileTime || o.PhotoPath.isEmpty()) return std::nullopt;
  const QDateTime modified = QFileInfo(o.PhotoPath).fileTime(QFileDevice::FileModificationTime);
  if (!modified.isValid()) return std::nullopt;
  const QDateTime local = modified.toLocalTime();
  return TRecordedDate{EncodeDateTime(local.date(), local.time()), local.offsetFromUtc(), false, true};
}

// The first date there is, in the order a photographer trusts them: the
// camera's own tags, then those other programs keep in XMP, then the file's.
std::optional<TRecordedDate> RecordedDate(const TCustomExifData& exif, TDateKind kind, const TStampValueOptions& o) {
  using TSource = std::function<std::optional<TRecordedDate>()>;
  std::vector<TSource> sources;
  switch (kind) {
    case dkOriginal:
      sources = {[&] { return ExifDate(exif, dkOriginal); }, [&] { return ExifDate(exif, dkDigitized); },
                 [&] { return XMPDate(exif, xsPhotoshop, "DateCreated"); },
                 [&] { return XMPDate(exif, xsXMPBasic, "CreateDate"); }, [&] { return FileDate(o); }};
      break;
    case dkDigitized:
      sources = {[&] { return ExifDate(exif, dkDigitized); }, [&] { return XMPDate(exif, xsXMPBasic, "CreateDate"); }};
      break;
    case dkChanged:
      sources = {[&] { return ExifDate(exif, dkChanged); }, [&] { return XMPDate(exif, xsXMPBasic, "ModifyDate"); },
                 [&] { return FileDate(o); }};
      break;
  }
  for (const TSource& source : sources)
    if (std::optional<TRecordedDate> date = source()) return date;
  return std::nullopt;
}

// The date as stamped: the camera's clock corrected, then shown in the chosen
// zone when the zone it was recorded in is known. The photo is not changed.
std::optional<double> StampedDate(const TCustomExifData& exif, TDateKind kind, bool time, const TStampValueOptions& o) {
  const std::optional<TRecordedDate> date = RecordedDate(exif, kind, o);
  if (!date || (time && !date->HasTime)) return std::nullopt;
  double value = date->Value;
  if (!date->HasTime) return value;
  if (date->Camera && o.ClockOffset != 0 && !ShiftDateTime(value, o.ClockOffset)) return std::nullopt;
  std::optional<int> shown;
  if (o.TimeZone.Kind() == TStampTimeZone::tzFixed)
    shown = o.TimeZone.OffsetSeconds();
  else if (o.TimeZone.Kind() == TStampTimeZone::tzPhoto && !exif.Empty())
    shown = ParseUTCOffset(exif.Sections(esDetails).GetStringValue(ttOffsetTimeOriginal));
  if (shown && date->Offset && !ShiftDateTime(value, qint64(*shown) - *date->Offset)) return std::nullopt;
  return value;
}

// time: for a time tag, which a date without a time of day leaves empty.
QString DateText(const TCustomExifData& exif, TDateKind kind, bool time, const TStampValueOptions& o) {
  const QString& pattern = time ? o.TimePattern : o.DatePattern;
  const std::optional<double> value = StampedDate(exif, kind, time, o);
  return value ? FormatDateTime(pattern, *value, o.Format) : QString();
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
    // The marks, each inserted as an example to change.
    m.append({QString::fromLatin1(QT_TRANSLATE_NOOP("StampTag", "Tag or Text")), QStringLiteral("%lens|unknown lens%"),
              QString::fromLatin1(
                  QT_TRANSLATE_NOOP("StampTag", "a tag with the text shown when the photo lacks it (%tag|text%)."))});
    m.append({QString::fromLatin1(QT_TRANSLATE_NOOP("StampTag", "Part Left Out When Empty")),
              QStringLiteral("[ ISO %iso%]"),
              QString::fromLatin1(
                  QT_TRANSLATE_NOOP("StampTag",
                                    "a part in brackets, left out whole when a tag in it is empty (selected text is "
                                    "put in the brackets; [[ and ]] are brackets as they are)."))});
    m.append({QString::fromLatin1(QT_TRANSLATE_NOOP("StampTag", "Required Tag")), QStringLiteral("%!date%"),
              QString::fromLatin1(QT_TRANSLATE_NOOP(
                  "StampTag", "a tag the photo needs: a photo without it is skipped with missing data (%!tag%)."))});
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
    // A date may come from XMP or the file when the EXIF data has none.
    case stDate:
      return DateText(exif, dkOriginal, false, o);
    case stTime:
      return DateText(exif, dkOriginal, true, o);
    case stDateDigitized:
      return DateText(exif, dkDigitized, false, o);
    case stTimeDigitized:
      return DateText(exif, dkDigitized, true, o);
    case stDateChanged:
      return DateText(exif, dkChanged, false, o);
    case stTimeChanged:
      return DateText(exif, dkChanged, true, o);
    default:
      break;
  }
  if (exif.Empty()) return QString();
  const TFormatSettings& fs = o.Format;
  auto text = [&](const QString& s) { return o.TrimSpaces ? TrimBlanksAndControls(s) : s; };
  switch (TStampTag(index)) {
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
    case stDate:
    case stTime:
    case stDateDigitized:
    case stTimeDigitized:
    case stDateChanged:
    case stTimeChanged:
    case stFileName:
    case stFolder:
    case stCounter:
    case stCount:
      break;
  }
  return QString();
}

namespace {

// A tag as the marked form writes it: "%", "!" for a tag the photo needs, the
// name, a counter's width, "|" and the text for an empty tag, "%".
const QRegularExpression& MarkedTag() {
  static const QRegularExpression tag(QStringLiteral("%(!?)([a-z-]+)(?::(\\d{1,2}))?(?:\\|([^%\\r\\n]*))?%"),
                                      QRegularExpression::CaseInsensitiveOption);
  return tag;
}

// The tag number of a name without its "%" marks, -1 for none.
int TagIndex(const QString& name) {
  for (int t = 0; t < stCount; ++t)
    if (QLatin1String(kTags[t].Name).sliced(1).chopped(1).compare(name, Qt::CaseInsensitive) == 0) return t;
  return -1;
}

// A line in the marked form: one with a bracket, a required tag or a text for an empty tag.
bool UsesMarks(const QString& line) {
  if (line.contains(QLatin1Char('[')) || line.contains(QLatin1Char(']'))) return true;
  for (auto it = MarkedTag().globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if ((!m.captured(1).isEmpty() || m.capturedStart(4) >= 0) && TagIndex(m.captured(2)) >= 0 &&
        (m.capturedStart(3) < 0 || TagIndex(m.captured(2)) == stCounter))
      return true;
  }
  return false;
}

// A marked line in one pass over the values: each tag once, a value holding a
// tag's text kept as it is. needed: set when a required tag is empty.
QString ExpandMarkedLine(const QString& line, const QStringList& values, bool& needed) {
  QString out;
  qsizetype group = -1;  // where the open part's "[" stands in out
  bool groupLacks = false;
  for (qsizetype i = 0; i < line.size();) {
    const QStringView rest = QStringView(line).sliced(i);
    if (rest.startsWith(QLatin1String("[[")) || rest.startsWith(QLatin1String("]]"))) {
      out += line[i];
      i += 2;
    } else if (line[i] == QLatin1Char('[') && group < 0) {
      group = out.size();
      groupLacks = false;
      out += line[i++];  // stays when the part is never closed
    } else if (line[i] == QLatin1Char(']') && group >= 0) {
      out.remove(group, groupLacks ? out.size() - group : 1);
      group = -1;
      ++i;
    } else if (const QRegularExpressionMatch m = MarkedTag().match(line, i, QRegularExpression::NormalMatch,
                                                                   QRegularExpression::AnchorAtOffsetMatchOption);
               m.hasMatch() && TagIndex(m.captured(2)) >= 0 &&
               (m.capturedStart(3) < 0 || TagIndex(m.captured(2)) == stCounter)) {
      const int t = TagIndex(m.captured(2));
      QString value = values[t];
      if (m.capturedStart(3) >= 0 && !value.isEmpty())
        value = value.rightJustified(m.captured(3).toInt(), QLatin1Char('0'));
      if (IsBlank(value)) {
        if (m.capturedStart(4) >= 0) {
          value = m.captured(4);
        } else {
          needed = needed || !m.captured(1).isEmpty();
          groupLacks = groupLacks || group >= 0;
        }
      }
      out += value;
      i = m.capturedEnd();
    } else {
      out += line[i++];
    }
  }
  return out;
}

}  // namespace

void ExpandStampLinesWith(QStringList& lines, const TStampValueReader& read, int characterCase, bool dropBlankLines,
                          ILogSink& log) {
  if (lines.isEmpty()) return;
  const QStringList& tags = StampTagNames();
  bool needed = false;
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    try {
      // Every value is read for every line, so a reading failure hits each line alike.
      if (UsesMarks(lines[i])) {
        QStringList values;
        for (int t = 0; t < tags.size(); ++t) values << read(t);
        lines[i] = ExpandMarkedLine(lines[i], values, needed);
      } else {
        for (int t = 0; t < tags.size(); ++t) {
          const QString value = read(t);
          lines[i].replace(tags[t], value, Qt::CaseInsensitive);
          if (t == stCounter) ReplaceCounterWidths(lines[i], value);
        }
      }
      if (dropBlankLines && IsBlank(lines[i])) lines.removeAt(i);
    } catch (...) {
      log.AddLine(QStringLiteral(" parsing line ") + QString::number(i) + QStringLiteral(" failed"), true, true);
    }
  }
  // A required tag the photo lacks: the photo has none of the data the text needs.
  if (needed) {
    lines.clear();
    return;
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
  options.FileTime = settings.Format.FileTime;
  options.ClockOffset = settings.Format.ClockOffset;
  options.TimeZone = settings.Format.TimeZone;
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
  options.ClockOffset = settings.Format.ClockOffset;
  options.TimeZone = settings.Format.TimeZone;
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
