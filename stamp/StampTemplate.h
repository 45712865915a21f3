// StampTemplate: fills a stamp text's tags ("%date%", "%model%", ...) from a
// photo's EXIF data, and the letter-case conversions of the stamp text.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/FormatSettings.h"
#include "settings/SettingsBase.h"

class ILogSink;
class TCustomExifData;

// The template's tags, in the order in which they are replaced (the main window
// offers them in an order of its own, StampTagMenu). "%counter%" also comes
// with a width, "%counter:4%", which pads the number with zeros to that many digits.
const QStringList& StampTagNames();

// One entry of the main window's tag menu: its caption, the text it inserts,
// and what it adds, for the hint ("Adds " + Hint).
struct TStampTagMenuItem {
  QString Caption;
  QString Inserts;
  QString Hint;
};

// The menu: the date and time together first, then the dates, the times,
// every other tag in the order of StampTagNames(), and last the template's
// marks (a tag with a text for when it is empty, a part left out when a tag in
// it is empty, a tag the photo needs).
const QList<TStampTagMenuItem>& StampTagMenu();

// The template's marks, besides the tags themselves:
//   %tag|text%  the text where the photo lacks the tag ("%lens|unknown lens%");
//   %!tag%      a tag the photo needs: without it the photo has none of the
//               data the text needs (skipped with missing data);
//   [ ... ]     a part left out whole when a tag in it is empty and has no
//               text of its own ("[ ISO %iso%]"); parts do not nest;
//   [[ and ]]   a bracket as it is.
// A bracket without its pair is kept as it is. A line without any of these
// marks is replaced as it always was, tag after tag in StampTagNames() order;
// a marked line is read once, left to right, so a value is never read as a tag.
//
// Replaces every tag in every line by the photo's value, or by nothing when
// the photo lacks it. dateTimeFormat is the date pattern, one blank and the
// time pattern. Lines blank afterwards are removed when dropBlankLines is set;
// then the whole text is converted by characterCase (0 as is, 1 capitalised,
// 2 lower, 3 upper, other values as is). An empty list on return means that
// the photo has none of the data the text needs.
// A line whose expansion fails is kept as far as it was replaced, and
// " parsing line N failed" is logged (forced, time-stamped).
// Reads Common.TrimSpaces and the clock correction and zone of Format from
// settings (without a photo's path there is no file's time). "%description%" is the photo's
// description without the "(stamped)" marks of earlier runs.
void ExpandStampLines(QStringList& lines, const QString& dateTimeFormat, const TCustomExifData& exifData,
                      int characterCase, bool dropBlankLines, const TSettingsValue& settings, ILogSink& log,
                      const TFormatSettings& format = SystemFormatSettings());

// What the tags of one photo expand to, besides the EXIF data itself.
struct TStampValueOptions {
  QString DatePattern;
  QString TimePattern;
  bool TrimSpaces = true;  // Common.TrimSpaces: text values lose outer blanks and control characters
  TFormatSettings Format = SystemFormatSettings();
  // The photo's path, for "%filename%" and "%folder%" (empty: both missing),
  // and its number in the run, 1 for the first, for "%counter%" (0: missing).
  QString PhotoPath;
  int Counter = 0;
  // The picture's own size as stored and its EXIF orientation, for "%width%"
  // and "%height%" as the photo is shown (no size: the EXIF pixel dimensions
  // stand in; orientation 0: the EXIF data's own).
  QSize PictureSize;
  int Orientation = 0;
  // The dates: the file's modification time for a photo without a date of its
  // own (Format.FileTime), the camera's clock correction in seconds
  // (Format.ClockOffset, not applied to the file's time) and the zone shown.
  bool FileTime = false;
  int ClockOffset = 0;
  TStampTimeZone TimeZone;
};

// The separators a run formats with: those in force (the last run's, or the
// system's) with the settings' date and time separators put in; an empty
// setting keeps the one in force.
TFormatSettings RunFormatSettings(const TFormat& format, const TFormatSettings& inForce);

// The date and time patterns of the settings with their separators put in,
// RunFormatSettings over inForce, and the trim switch: what a run expands its
// tags with.
TStampValueOptions StampValueOptionsFor(const TSettingsValue& settings,
                                        const TFormatSettings& inForce = SystemFormatSettings());

// ExpandStampLines with the patterns given apart, so that a date pattern may
// hold blanks ("DD MMM YYYY"), and with the photo's path and number.
void ExpandStampLines(QStringList& lines, const TStampValueOptions& options, const TCustomExifData& exifData,
                      int characterCase, bool dropBlankLines, ILogSink& log);

// "%gps%": latitude and longitude in degrees, minutes and tenths of seconds
// with their direction letters, "43°28′02.8″N 11°52′41.9″E"; empty when
// either is missing. decimal: the separator before the tenths.
QString GPSPositionText(const TCustomExifData& exifData, QChar decimal = QLatin1Char('.'));

// The value that tag number `index` of StampTagNames() expands to for a photo
// ("" when the photo lacks it). Never fails for values a photo can hold.
QString StampTagValue(int index, const TCustomExifData& exifData, const TStampValueOptions& options);

// The expansion itself over any source of values: read(index) answers the
// value of tag `index` of StampTagNames() and may throw; a line whose
// expansion throws is kept as far as it was replaced and logged.
using TStampValueReader = std::function<QString(int index)>;
void ExpandStampLinesWith(QStringList& lines, const TStampValueReader& read, int characterCase, bool dropBlankLines,
                          ILogSink& log);

// Capitalised form: a letter after a line feed, blank, digit or one of
// ! & + , - . / : ; = ? (or at the start) is upper-cased, any other lower-cased.
QString ApplyCharacterCase(const QString& text);

// The whole text converted by a CharacterCase setting, as above.
QString ApplyCharacterCaseSetting(const QString& text, int characterCase);

// The date and time patterns of a date-time format, split at its first blank
// (no blank: the date pattern is empty and the time pattern is everything).
void SplitDateTimeFormat(const QString& dateTimeFormat, QString& datePattern, QString& timePattern);
