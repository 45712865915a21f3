// Stamp template expansion over EXIF data made of arbitrary tags (any type,
// count and bytes in the tags the template reads), arbitrary templates,
// date-time formats, separators and flags, the template's marks, XMP dates,
// clock corrections and zones; and the formatters on arbitrary values and patterns.
//
// Besides not crashing, expansion must never hit its per-line guard: the
// getters answer missing values instead of failing, so a logged failure is a
// fault. FloatToStr must read back as the value it was made from.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/DateTimeFormat.h"
#include "stamp/FloatFormat.h"
#include "stamp/StampTemplate.h"

namespace {

struct TFailOnLog : ILogSink {
  void AddLine(const QString& text, bool, bool) override {
    std::fprintf(stderr, "unexpected log line: %s\n", qPrintable(text));
    std::abort();
  }
};

// The tags the template reads, and a few neighbours.
struct TTagSlot {
  TExifSectionKind kind;
  TTiffTagID id;
};
const TTagSlot kSlots[] = {
    {esGeneral, 270},   {esGeneral, 271},   {esGeneral, 272},   {esGeneral, 274},   {esGeneral, 305},
    {esGeneral, 306},   {esGeneral, 315},   {esGeneral, 33432}, {esGeneral, 40091}, {esGeneral, 40092},
    {esGeneral, 40093}, {esGeneral, 40094}, {esGeneral, 40095}, {esDetails, 33434}, {esDetails, 33437},
    {esDetails, 34855}, {esDetails, 36867}, {esDetails, 36868}, {esDetails, 37386}, {esDetails, 37510},
    {esDetails, 37520}, {esDetails, 37521}, {esDetails, 37522}, {esDetails, 40962}, {esDetails, 40963},
    {esDetails, 41988}, {esDetails, 42016}, {esDetails, 42032}, {esGPS, 1},         {esGPS, 2},
    {esGPS, 3},         {esGPS, 4},         {esGPS, 6},         {esGPS, 13},        {esThumbnail, 256},
};

QString Text(FuzzedDataProvider& in, size_t maxLength) {
  return QString::fromUtf8(in.ConsumeRandomLengthString(maxLength));
}

QChar Separator(FuzzedDataProvider& in) { return QChar(in.ConsumeIntegral<char16_t>()); }

void FillExif(FuzzedDataProvider& in, TExifData& exif) {
  const int tags = in.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < tags && in.remaining_bytes() > 0; ++i) {
    const TTagSlot& slot = kSlots[in.ConsumeIntegralInRange<size_t>(0, std::size(kSlots) - 1)];
    const auto type = TTiffDataType(in.ConsumeIntegralInRange(1, 12));
    const int count = in.ConsumeIntegralInRange(0, 40);
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(size_t(count) * size_t(TiffElementSize(type)));
    bytes.resize(size_t(count) * size_t(TiffElementSize(type)));
    try {
      exif.Sections(slot.kind).AddOrUpdate(slot.id, type, count, bytes.data());
    } catch (const EMirnExifException&) {
      // an edit the model refuses is no expansion input
    }
  }
}

// Dates near and beyond the valid ranges, as a camera could write them.
void FillDates(FuzzedDataProvider& in, TExifData& exif) {
  const struct {
    TExifSectionKind kind;
    TTiffTagID id, subSecs;
  } dates[] = {{esDetails, 36867, 37521}, {esDetails, 36868, 37522}, {esGeneral, 306, 37520}};
  for (const auto& d : dates) {
    if (!in.ConsumeBool()) continue;
    const QString text = QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", in.ConsumeIntegralInRange(0, 10000),
                                           in.ConsumeIntegralInRange(0, 13), in.ConsumeIntegralInRange(0, 32),
                                           in.ConsumeIntegralInRange(0, 24), in.ConsumeIntegralInRange(0, 60),
                                           in.ConsumeIntegralInRange(0, 60));
    exif.Sections(d.kind).SetStringValue(d.id, text);
    if (in.ConsumeBool()) {
      try {
        exif.Sections(esDetails).SetStringValue(d.subSecs, Text(in, 8));
      } catch (const EMirnExifException&) {
        // non-ASCII text is refused by the model
      }
    }
  }
}

// The XMP dates a date tag falls back to, as any text.
void FillXMPDates(FuzzedDataProvider& in, TExifData& exif) {
  const struct {
    TXMPNamespace space;
    const char* name;
  } dates[] = {{xsPhotoshop, "DateCreated"}, {xsXMPBasic, "CreateDate"}, {xsXMPBasic, "ModifyDate"}};
  for (const auto& d : dates)
    if (in.ConsumeBool())
      exif.XMPPacket()
          .FindOrAddSchema(d.space)
          ->FindOrAddProperty(QString::fromLatin1(d.name))
          ->WriteValue(Text(in, 40));
}

void CheckFloatToStr(double v, const TFormatSettings& dotted) {
  const QString s = FloatToStr(v, dotted);
  if (!std::isfinite(v)) return;
  // Read back in long double: 15 digits of the largest doubles lie beyond them.
  const QByteArray text = s.toLatin1();
  char* end = nullptr;
  const long double back = std::strtold(text.constData(), &end);
  if (end != text.constData() + text.size() || std::fabs(back - (long double)v) > std::fabs((long double)v) * 1e-14L) {
    std::fprintf(stderr, "FloatToStr(%.17g) = %s\n", v, qPrintable(s));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  TSettings settings;
  settings.SetDefaults();
  settings.Common.TrimSpaces = in.ConsumeBool();
  settings.Common.MarkStamped = in.ConsumeBool();
  const int characterCase = in.ConsumeIntegralInRange(-1, 4);
  const bool dropBlankLines = in.ConsumeBool();
  const TFormatSettings format{Separator(in), Separator(in), Separator(in)};
  const QString dateTimeFormat = Text(in, 48);
  // Stamp texts are a few lines; more only repeat the same work per line.
  const QStringList lines = Text(in, 400).split(QLatin1Char('\n')).mid(0, 16);
  const double value = in.ConsumeFloatingPoint<double>();
  const double dayCount = in.ConsumeFloatingPointInRange(-700000.0, 3000000.0);
  const QString picture = Text(in, 16);

  TExifData exif;
  FillDates(in, exif);
  FillExif(in, exif);

  TFailOnLog log;
  QStringList expanded = lines;
  ExpandStampLines(expanded, dateTimeFormat, exif, characterCase, dropBlankLines, settings, log, format);

  // Again with the date choices and XMP dates, read after what older seeds hold:
  // a corrected or moved date never leaves the calendar unnoticed.
  TStampValueOptions options;
  SplitDateTimeFormat(dateTimeFormat, options.DatePattern, options.TimePattern);
  options.Format = format;
  options.TrimSpaces = settings.Common.TrimSpaces;
  options.ClockOffset = in.ConsumeIntegralInRange(-kMaxClockOffset, kMaxClockOffset);
  options.TimeZone = TStampTimeZone(Text(in, 8));
  options.Counter = in.ConsumeIntegralInRange(0, 100000);
  FillXMPDates(in, exif);
  QStringList again = lines;
  ExpandStampLines(again, options, exif, characterCase, dropBlankLines, log);
  (void)ParseClockOffset(Text(in, 24));

  const TFormatSettings dotted{QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('.')};
  CheckFloatToStr(value, dotted);
  CheckFloatToStr(dayCount, dotted);
  (void)FormatFloat(picture, value, format);
  for (const double v : {dayCount, value}) {
    TDateTimeParts parts;
    const bool inCalendar = DecodeDateTime(v, parts);
    try {
      (void)FormatDateTime(dateTimeFormat, v, format);
    } catch (const std::range_error&) {
      if (inCalendar) std::abort();  // only values outside the calendar may fail
    }
  }
  const QString joined = lines.join(QLatin1Char('\n'));
  if (ApplyCharacterCase(joined).size() != joined.size()) std::abort();
  return 0;
}
