// CliStamp: the stamp command. Settings come from the user's store or a given
// file and are never written; options change them for this run only. The run
// itself is RunBatch with callbacks that write to the terminal.
#include "cli/CliStamp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <exception>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows runtime has these two calls under underscored names; the aliases let the terminal
// test at the end use one spelling on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "cli/Cli.h"
#include "cli/CliPipes.h"
#include "cli/CliSettings.h"
#include "engine/BatchRun.h"
#include "platform/Color.h"
#include "platform/Interrupt.h"
#include "platform/PowerMan.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "settings/FolderNames.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "stamp/StampRender.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Stamp", text); }

// A message of the command, after its name.
QString Said(const QString& text) { return Tr("corvalen stamp: %1").arg(text); }

// "Top-Left, Top-Center, ... or Bottom-Right", row by row as the photo is
// seen; wrapped: in two lines for the usage text's column.
QString CornerChoices(bool wrapped = false) {
  const QStringList names = PlacementNamesInReadingOrder();
  // The last name is joined with "or" instead of a comma. The list must not be empty, since last()
  // is taken of it.
  QString text = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
  if (wrapped) text.replace(QStringLiteral("Center, "), QStringLiteral("Center,\n                       "));
  return text;
}

// The single arg() call with four strings fills %1 to %4 in one pass, wherever they stand in the
// text. The other per cent signs survive because no digit follows them; keep it so when adding an
// option here.
QString UsageText() {
  return QStringLiteral(
             "Usage: corvalen stamp SOURCE DESTINATION [options]\n"
             "       corvalen stamp PHOTO... DESTINATION [options]\n"
             "       corvalen stamp --files-from LIST [-0] DESTINATION [options]\n"
             "       corvalen stamp IN -o OUT [options]\n"
             "Stamps every photo of SOURCE into DESTINATION/Stamped (names as the settings say),\n"
             "without a window, and names every picture it cannot stamp. Settings come from your\n"
             "settings store (or --settings FILE) and are never written; the options below change\n"
             "them for this run only.\n"
             "\n"
             "  --text TEXT          a line of the stamp text; repeat for more lines\n"
             "  --position PLACE     %1\n"
             "  --offset X,Y[%]      distance from the edges in pixels (0..%2 each), or with %\n"
             "                       in per cent (0..%4) of the side the size is measured on; not\n"
             "                       used along a centred direction\n"
             "  --quality same|N     quality of the stamped photos (JPEG, HEIC, lossy WebP): same as\n"
             "                       each source's own (estimated from its coding), or N from 1 to\n"
             "                       100 for all; PNG, TIFF and lossless WebP stay lossless\n"
             "  --format same|jpeg   format of the stamped photos: each photo's own, or JPEG for all\n"
             "                       (a photo of another format is then written as NAME.jpg with\n"
             "                       its metadata and colour profile)\n"
             "  --optimize           smaller files: Huffman tables fitted to each photo, same pixels\n"
             "  --lossless           keep the photo's own compression outside the stamp: only the\n"
             "                       stamp's blocks are encoded again, with the photo's own\n"
             "                       quantisation tables, and its own Huffman tables wherever they\n"
             "                       have codes for the new blocks (where not, the log says they\n"
             "                       were refitted; --optimize fits them to every photo);\n"
             "                       --quality then applies only to photos encoded whole\n"
             "  --keep-previews      keep the camera's thumbnail and previews as they are (without\n"
             "                       the stamp) instead of making them again from the stamped photo\n"
             "  --resize SIZE        export for the web: the photo as shown brought down to\n"
             "                       long:N (its longer side N pixels), short:N (its shorter side)\n"
             "                       or fit:WxH (inside W x H), never enlarged; none: its own size.\n"
             "                       The stamp is drawn on the resized photo, whose metadata\n"
             "                       sizes and thumbnail follow; resizing turns --lossless off\n"
             "  --strip-gps          remove the location from the stamped photos: the EXIF GPS\n"
             "                       directory and every XMP GPS property\n"
             "  -j, --jobs N         photos worked on at once, 1..%3; 0 chooses one per processor (the\n"
             "                       outputs and the log are the same whatever the number)\n"
             "  --recursive          include the photos of sub-folders\n"
             "  --font NAME          font family of the stamp\n"
             "  --size N|Auto|P%[SIDE]\n"
             "                       font size in points, or chosen per photo so that the longest\n"
             "                       line spans P % (1..100) of a side of the photo as shown:\n"
             "                       SIDE short, long, width or height (e.g. 20%short); Auto\n"
             "                       keeps the settings' share and side, P% their side\n"
             "  --color RRGGBB       text colour, hex RGB\n"
             "  --background RRGGBB  draw a box of this colour (hex RGB) behind the text\n"
             "  --outline RRGGBB[,W] draw an outline of this colour round the letters, W pixels\n"
             "                       wide (default: a share of the font size)\n"
             "  --shadow RRGGBB      draw a soft shadow of this colour under the text\n"
             "  --opacity N          opacity of the text with its outline and shadow, 0..100 %\n"
             "  --box-opacity N      opacity of the background box, 0..100 %\n"
             "  --clock-offset OFF   correct the camera's clock in what is stamped, e.g. +1h,\n"
             "                       -1d 2h 30m, +90s or -0:30 (0: none); the photo's own dates\n"
             "                       are never changed\n"
             "  --time-zone ZONE     show the stamped dates in the photo's own zone (photo), as\n"
             "                       recorded (none) or in a fixed zone such as +02:00 or UTC; a\n"
             "                       date whose zone is unknown is shown as recorded\n"
             "  --file-time          a photo without a date of its own is stamped with its file's\n"
             "                       modification time (often when it was copied, not taken)\n"
             "  --no-file-time       a photo without a date of its own has no date\n"
             "  --logo FILE          stamp a logo, a PNG (with its transparency) or SVG picture;\n"
             "                       --logo \"\" stamps none\n"
             "  --logo-size N%       the logo's longer side in per cent of the photo's --logo-side\n"
             "                       (smaller where that would not fit)\n"
             "  --logo-side SIDE     shorter, longer, width or height of the photo as it is seen\n"
             "  --logo-position PLACE  left or above: beside the text, as one block at the text's\n"
             "                       place; or one of the places above: the logo alone, no text\n"
             "  --logo-offset X,Y    the logo alone: distance from the edges in pixels\n"
             "  --logo-opacity N     opacity of the logo, 0..100 %\n"
             "  --frame WHERE        add a strip under the photo (bottom) or all around it (around)\n"
             "                       holding the stamp; the photo is kept whole and re-encoded,\n"
             "                       the output is larger; none adds no frame\n"
             "  --frame-size N%      the strip's thickness in per cent of the photo's shorter side\n"
             "                       (1..50)\n"
             "  --frame-color RRGGBB the strip's colour, hex RGB\n"
             "  --force              stamp photos that are already marked as stamped\n"
             "  --existing WHAT      a photo whose stamped file is in DESTINATION already: number\n"
             "                       (keep both, the new one named NAME (2).jpg), replace (the old\n"
             "                       one), or skip (keep it: to finish a run that was stopped; a\n"
             "                       damaged one is replaced). Settings that say ask (the window\n"
             "                       asks once per run) number here, as no one is asked\n"
             "  --overwrite          the same as --existing replace\n"
             "  --skip-existing[=name|content]\n"
             "                       the same as --existing skip; =content: skip those for which\n"
             "                       DESTINATION holds an output made from the same bytes with the\n"
             "                       same settings, under any name (as the digests in its XMP say);\n"
             "                       the others take free names\n"
             "  --dry-run            write nothing: print for every photo what would be written where,\n"
             "                       or why not (no picture is decoded)\n"
             "  --log-file FILE      also save the log to FILE\n"
             "  --files-from LIST    stamp the photos LIST names, one per line (- reads stdin);\n"
             "                       every listed path gets its line, a missing one included\n"
             "  -0, --null           the names in LIST end with a NUL byte (find -print0)\n"
             "  --base DIR           listed photos mirror their paths below DIR; without it\n"
             "                       photos from a list or the arguments go flat into\n"
             "                       DESTINATION/Stamped (a name taken before is numbered)\n"
             "  --shard K/N          take only shard K (0 to N-1) of N: N calls with K = 0..N-1\n"
             "                       stamp every photo once (by a hash of its path below the\n"
             "                       source or the base)\n"
             "  --log-format jsonl   one JSON object per photo and one for the run on stdout,\n"
             "                       the log's text on stderr (text, the default: the log)\n"
             "  -o, --output OUT     stamp the one photo IN into the file OUT (- for stdout; IN\n"
             "                       - reads stdin): no folder made, no log file, OUT replaced\n"
             "  --verbose            show the success lines too, not only failures and skips\n"
             "  --shutdown           power the computer off when the run ends\n"
             "  --preset NAME        take the look (text, place, font, effects, dates, logo, frame\n"
             "                       and output choices) from the preset NAME saved in the window\n"
             "  --settings FILE      read the settings from FILE instead of your store; a look file\n"
             "                       exported from the window holds a look alone, the other\n"
             "                       settings then take their defaults; with --preset, the preset\n"
             "                       is the one FILE holds\n"
             "  -h, --help           show this text\n"
             "\n"
             "Ctrl-C stops after the photos under way; a second Ctrl-C stops at once (a file being\n"
             "written is then left out whole). Exit status: 0 no photo failed, 1 a photo failed or\n"
             "the log could not be saved, 2 bad arguments or a refused check, 130 interrupted.\n")
      .arg(CornerChoices(true), QString::number(kMaxStampOffset), QString::number(kMaxWorkers),
           QString::number(kMaxStampOffsetPercent));
}

// Bad arguments: the message and the usage hint.
class EUsage : public std::exception {
 public:
  // Thrown by the parsing helpers below and caught in RunStampCommand and BuildStampCommandJob.
  // Another caller of BuildJob must catch it too.
  explicit EUsage(QString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return "usage"; }
  // The text for the user. what() gives only a fixed word, so a handler has to read this field.
  QString Message;
};

// Takes exactly six hex digits with an optional # before them; short forms and colour names are
// refused. As the pattern has checked the digits, the conversion needs no check of its own. FF8000
// gives 0xFF, then 0xFF80 cut to its low byte 0x80, then 0x00.
TColor ParseColor(const QString& option, const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
  const QRegularExpressionMatch m = hex.match(text);
  if (!m.hasMatch())
    throw EUsage(QStringLiteral("--%1 needs a hex RGB colour such as FF0000, not '%2'").arg(option, text));
  const uint rgb = m.captured(1).toUInt(nullptr, 16);
  return RGBToColor(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

// Both limits are allowed values. Empty text, a fraction, trailing letters and a number too large
// for int all leave ok false and end in the same message as a value out of range. The user's text
// is filled in last, so a per cent marker inside it is not replaced by a later arg().
int ParseInt(const QString& option, const QString& text, int min, int max) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < min || v > max)
    throw EUsage(
        QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'").arg(option).arg(min).arg(max).arg(text));
  return v;
}

// --existing, with --overwrite and --skip-existing as its older spellings. A
// run from here asks nothing: settings that say ask keep both (numbered).
void ApplyExisting(const QCommandLineParser& p, TSettingsValue& s) {
  if (p.isSet("overwrite") && p.isSet("skip-existing"))
    throw EUsage(QStringLiteral("--overwrite and --skip-existing exclude each other"));
  // The changes are made on a copy that is stored at the end, so a refused combination leaves
  // s.Common as it was.
  TCommon c = s.Common;
  // Done before the options are looked at, so that an option given can still choose replace or
  // skip instead.
  if (c.Existing.Kind() == exAsk) c.Existing = exNumber;
  const QString given = p.value("existing").trimmed().toLower();
  // The index in Names() is used as a TExistingKind, so that list and the enum must keep the same
  // order. An unknown word gives -1, which is refused below when --existing was given.
  const int kind = int(TExistingOutputs::Names().indexOf(given));
  if (p.isSet("existing") && (kind < 0 || kind == exAsk))
    throw EUsage(QStringLiteral("--existing needs number, replace or skip, not '%1'").arg(p.value("existing")));
  // With neither spelling given this is exSkip as well, so it means something only together with
  // one of the two isSet tests, as in its uses below.
  const TExistingKind alias = p.isSet("overwrite") ? exReplace : exSkip;
  // Two spellings that agree are accepted: --existing skip with --skip-existing passes, while
  // --existing replace with --skip-existing is refused.
  if (p.isSet("existing") && (p.isSet("overwrite") || p.isSet("skip-existing")) && kind != alias)
    throw EUsage(QStringLiteral("--existing %1 and --%2 exclude each other")
                     .arg(given, p.isSet("overwrite") ? QStringLiteral("overwrite") : QStringLiteral("skip-existing")));
  if (p.isSet("existing")) c.Existing = TExistingKind(kind);
  if (p.isSet("overwrite") || p.isSet("skip-existing")) c.Existing = alias;
  s.Common = c;
}

// The store's offsets, held to what their unit allows.
QPoint StoredOffset(const TStamp& stamp) {
  // A stored value above the limit is lowered to it, where the same value typed as --offset is
  // refused. The limit depends on the unit, so the unit has to be read from the same stamp as the
  // numbers.
  const int most = stamp.OffsetUnit.IsPercent() ? kMaxStampOffsetPercent : kMaxStampOffset;
  return QPoint(qMin(stamp.Offset.x(), most), qMin(stamp.Offset.y(), most));
}

// --offset X,Y in pixels, or X,Y% in per cent of the side the size is measured on.
void ApplyOffset(QString v, TBatchJob& job, TSettingsValue& s) {
  // Kept for the error message, because v loses its per cent sign below.
  const QString given = v;
  TStamp stamp = s.Stamp;
  // The unit is set in both cases: a plain 10,20 means pixels even when the store counts in per
  // cent.
  stamp.OffsetUnit = v.trimmed().endsWith(QChar('%')) ? TOffsetUnit::Percent() : TOffsetUnit();
  // One sign at the very end covers both numbers: 5,10% becomes 5,10 and is split into 5 and 10.
  // In 5%,10% the first sign stays in place and ParseInt refuses it.
  if (stamp.OffsetUnit.IsPercent()) v = v.trimmed().chopped(1);
  const QStringList xy = v.split(QChar(','));
  if (xy.size() != 2) throw EUsage(QStringLiteral("--offset needs X,Y or X,Y%, not '%1'").arg(given));
  const int most = stamp.OffsetUnit.IsPercent() ? kMaxStampOffsetPercent : kMaxStampOffset;
  // The numbers go into the job and the unit into the settings, so the two belong together. Both
  // numbers are parsed before the unit is stored, which means a bad one leaves s unchanged.
  job.Offset = QPoint(ParseInt("offset", xy[0], 0, most), ParseInt("offset", xy[1], 0, most));
  s.Stamp = stamp;
}

// --size N (points), Auto (the store's share and side), P% (that share of the
// store's side) or P%SIDE.
void ApplySize(const QString& given, TSettingsValue& s) {
  const QString v = given.trimmed();
  TSFont f = s.SFont;
  // The per cent sign decides the reading. For 20%short it is found at index 2: the text before it
  // gives the share 20, the text after it the side short. A negative index means points, unless
  // the word is Auto.
  const qsizetype percent = v.indexOf(QChar('%'));
  if (v.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0) {
    // Only the size is replaced; AutoSize and AutoSide keep the stored share and side.
    f.Size = TFontSize::Automatic();
  } else if (percent < 0) {
    f.Size = TFontSize::InPoints(ParseInt("size", v, 1, 2000));
  } else {
    const QString side = v.mid(percent + 1).trimmed().toLower();
    if (!side.isEmpty() && !TPhotoSide::Names().contains(side))
      throw EUsage(QStringLiteral("--size needs N, Auto, P% or P%SIDE (SIDE short, long, width or height), not '%1'")
                       .arg(given));
    // The share and the side belong to the automatic size, so that has to be switched on as well.
    // With nothing after the sign, as in 20%, the stored side stays. With nothing before it,
    // ParseInt gets an empty text and refuses it.
    f.Size = TFontSize::Automatic();
    f.AutoSize = ParseInt("size", v.left(percent), 1, 100);
    if (!side.isEmpty()) f.AutoSide = TPhotoSide(side);
  }
  s.SFont = f;
}

// The clock correction, the zone and the file's time, for this run only.
void ApplyDateOptions(const QCommandLineParser& p, TSettingsValue& s) {
  // Checked before anything is changed. With neither option given, the stored choice for the
  // file's time stays.
  if (p.isSet("file-time") && p.isSet("no-file-time"))
    throw EUsage(QStringLiteral("--file-time and --no-file-time exclude each other"));
  TFormat f = s.Format;
  if (p.isSet("clock-offset")) {
    const std::optional<int> offset = ParseClockOffset(p.value("clock-offset"));
    if (!offset)
      throw EUsage(QStringLiteral("--clock-offset needs a correction such as +1h, -1d 2h 30m or -0:30 within %1 "
                                  "days, not '%2'")
                       .arg(kMaxClockOffset / 86400)
                       .arg(p.value("clock-offset")));
    f.ClockOffset = *offset;
  }
  if (p.isSet("time-zone")) {
    const QString v = p.value("time-zone").trimmed();
    const TStampTimeZone zone(v);
    // A zone of kind tzNone stands both for the word none and for text that names no zone. Only
    // the word itself may pass, else a mistyped zone would quietly show the dates as recorded.
    if (zone.Kind() == TStampTimeZone::tzNone && v.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0)
      throw EUsage(QStringLiteral("--time-zone needs photo, none or an offset such as +02:00, not '%1'")
                       .arg(p.value("time-zone")));
    f.TimeZone = zone;
  }
  if (p.isSet("file-time")) f.FileTime = true;
  if (p.isSet("no-file-time")) f.FileTime = false;
  s.Format = f;
}

// The place named, or scKeep.
TStampCorner CornerNamed(const QString& name) {
  // The index in StampCornerNames() becomes the enum value, so the list and TStampCorner must keep
  // the same order. Case is ignored. When nothing matches, scKeep comes back and the caller takes
  // it as not a place.
  for (int c = 0; c < StampCornerNames().size(); ++c)
    if (name.compare(StampCornerNames().at(c), Qt::CaseInsensitive) == 0) return TStampCorner(c);
  return scKeep;
}

// For offsets in pixels only: unlike ApplyOffset it knows no per cent form, and a sign left on a
// number is refused by ParseInt. A negative distance is refused as well.
QPoint ParseOffset(const QString& option, const QString& text) {
  const QStringList xy = text.split(QChar(','));
  if (xy.size() != 2) throw EUsage(QStringLiteral("--%1 needs X,Y, not '%2'").arg(option, text));
  return QPoint(ParseInt(option, xy[0], 0, kMaxStampOffset), ParseInt(option, xy[1], 0, kMaxStampOffset));
}

// The frame options.
void ApplyFrameOptions(const QCommandLineParser& p, TFrame& frame) {
  // Only --frame switches the frame on or off. --frame-size and --frame-color change its look and
  // leave Enabled as the settings have it.
  if (p.isSet("frame")) {
    const QString v = p.value("frame").trimmed().toLower();
    if (v != QLatin1String("bottom") && v != QLatin1String("around") && v != QLatin1String("none"))
      throw EUsage(QStringLiteral("--frame needs bottom, around or none, not '%1'").arg(p.value("frame")));
    frame.Enabled = v != QLatin1String("none");
    // With none, the stored place is kept; Where is changed only to bottom or around.
    if (frame.Enabled) frame.Where = v;
  }
  if (p.isSet("frame-size")) {
    QString v = p.value("frame-size").trimmed();
    // The sign is optional, so 8 and 8% mean the same.
    if (v.endsWith(u'%')) v.chop(1);
    frame.Size = ParseInt("frame-size", v, 1, 50);
  }
  if (p.isSet("frame-color")) frame.Color = FrameColorText(ParseColor("frame-color", p.value("frame-color")));
}

// The logo options; the file itself is checked as the run starts.
void ApplyLogoOptions(const QCommandLineParser& p, TLogo& logo) {
  if (p.isSet("logo"))
    logo.File = p.value("logo").isEmpty() ? QString() : QFileInfo(p.value("logo")).absoluteFilePath();
  if (p.isSet("logo-size")) {
    QString v = p.value("logo-size").trimmed();
    if (v.endsWith(QChar('%'))) v.chop(1);
    logo.Size = ParseInt("logo-size", v, 1, 100);
  }
  if (p.isSet("logo-side")) {
    const QString v = p.value("logo-side").trimmed();
    // In the spelling the settings use. The entry found is stored, not the user's text, so the
    // case typed does not matter.
    static const QStringList sides{"Shorter", "Longer", "Width", "Height"};
    // The text size's side names (short, long) are taken too.
    const auto side = std::find_if(sides.begin(), sides.end(), [&](const QString& s) {
      // The second test takes a name that lacks just the last two letters: short for Shorter (7 -
      // 5 = 2) and long for Longer (6 - 4 = 2). The minimum of four letters keeps wid from passing
      // as Width, where the difference is 2 too.
      return v.compare(s, Qt::CaseInsensitive) == 0 ||
             (v.size() >= 4 && s.startsWith(v, Qt::CaseInsensitive) && s.size() - v.size() == 2);
    });
    if (side == sides.end())
      throw EUsage(QStringLiteral("--logo-side needs shorter, longer, width or height, not '%1'").arg(v));
    logo.Side = *side;
  }
  if (p.isSet("logo-position")) {
    const QString v = p.value("logo-position").trimmed();
    if (v.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
      // Beside or above the text the logo follows the text's place, so the stored Position is left
      // alone.
      logo.Layout = QStringLiteral("Left");
    } else if (v.compare(QLatin1String("above"), Qt::CaseInsensitive) == 0) {
      logo.Layout = QStringLiteral("Above");
    } else if (const TStampCorner corner = CornerNamed(v); corner != scKeep) {
      // A named place means the logo stands alone, so the layout and the place must be set
      // together.
      logo.Layout = QStringLiteral("Alone");
      logo.Position = corner;
    } else {
      throw EUsage(QStringLiteral("--logo-position needs left, above, %1, not '%2'").arg(CornerChoices(), v));
    }
  }
  if (p.isSet("logo-offset")) logo.Offset = ParseOffset("logo-offset", p.value("logo-offset"));
  if (p.isSet("logo-opacity")) logo.Opacity = ParseInt("logo-opacity", p.value("logo-opacity"), 0, 100);
}

// Applies the options to the settings and builds the job.
TBatchJob BuildJob(const QCommandLineParser& p, TSettingsValue& s, const TPipeIO& io, TOnePhoto& one) {
  TBatchJob job;
  // ApplySource reports by text instead of throwing; turning the text into EUsage gives its errors
  // the same path as those of the other options.
  if (const QString why = ApplySource(p, job, s, io, one); !why.isEmpty()) throw EUsage(why);

  job.StampText =
      p.isSet("text") ? p.values("text") : s.Stamp.Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // Splitting an empty text gives one empty line, not an empty list. It is cleared so that no text
  // has a single form, and --text "" comes to the same.
  if (job.StampText == QStringList{QString()}) job.StampText.clear();

  job.Corner = s.Stamp.Position.Corner();
  if (p.isSet("position")) {
    const QString v = p.value("position");
    // From here scKeep marks that no name has matched yet; the stored corner must not remain as
    // the result of a mistyped one.
    job.Corner = scKeep;
    for (int c = 0; c < StampCornerNames().size(); ++c)
      if (v.compare(StampCornerNames().at(c), Qt::CaseInsensitive) == 0) job.Corner = TStampCorner(c);
    if (job.Corner == scKeep) throw EUsage(QStringLiteral("--position needs %1, not '%2'").arg(CornerChoices(), v));
  }

  // The stored offset is the starting value; ApplyOffset then replaces the numbers in the job and
  // the unit in s.Stamp together.
  job.Offset = StoredOffset(s.Stamp);
  if (p.isSet("offset")) ApplyOffset(p.value("offset"), job, s);

  if (p.isSet("quality")) {
    const QString v = p.value("quality");
    // With same, the stored Quality number is left as it is and only the switch changes. A number
    // clears the switch, so it takes effect even when the settings say same.
    s.Output.SameQuality = v.compare(QLatin1String("same"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (!s.Output.SameQuality && (!ok || n < 1 || n > 100))
      throw EUsage(QStringLiteral("--quality needs same or a whole number from 1 to 100, not '%1'").arg(v));
    if (!s.Output.SameQuality) s.Output.Quality = n;
  }
  if (p.isSet("format")) {
    const QString v = p.value("format").trimmed();
    // The word is checked here, before it is turned into a TOutputFormat, so that a misspelt one
    // is reported to the user.
    if (v.compare(QLatin1String("same"), Qt::CaseInsensitive) != 0 &&
        v.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) != 0)
      throw EUsage(QStringLiteral("--format needs same or jpeg, not '%1'").arg(p.value("format")));
    s.Output.OutputFormat = TOutputFormat(v);
  }
  if (p.isSet("resize")) {
    const QString v = p.value("resize");
    if (!TOutputResize::Valid(v))
      throw EUsage(QStringLiteral("--resize needs long:N, short:N, fit:WxH (N, W, H from 1 to %1) or none, not '%2'")
                       .arg(kMaxResizeSide)
                       .arg(v));
    s.Output.Resize = TOutputResize(v);
  }
  // These switches only turn something on. Leaving one out keeps the stored choice, so a feature
  // that is on in the settings stays on.
  if (p.isSet("strip-gps")) s.Output.StripGPS = true;
  if (p.isSet("optimize")) s.Output.Optimize = true;
  if (p.isSet("lossless")) s.Output.Lossless = true;
  if (p.isSet("keep-previews")) s.Output.KeepPreviews = true;
  // Zero is allowed here and stands for a number chosen from the processors.
  if (p.isSet("jobs")) s.Output.Workers = ParseInt("jobs", p.value("jobs"), 0, kMaxWorkers);
  if (p.isSet("recursive")) s.Common.ScanSubfolders = true;
  if (p.isSet("font")) {
    // The name is trimmed only for this test; the text as given is what gets stored.
    if (p.value("font").trimmed().isEmpty()) throw EUsage(QStringLiteral("--font needs a font family"));
    s.SFont.Name = p.value("font");
  }
  if (p.isSet("size")) ApplySize(p.value("size"), s);
  if (p.isSet("color")) s.SFont.ColorText = ParseColor("color", p.value("color"));
  if (p.isSet("background")) {
    s.SFont.ColorBackground = ParseColor("background", p.value("background"));
    // Naming a colour is enough to get the box, even when the settings have it off. --box-opacity
    // alone does not switch it on.
    s.SFont.Background = true;
  }
  if (p.isSet("outline") || p.isSet("shadow") || p.isSet("opacity") || p.isSet("box-opacity")) {
    // The effects are collected in a copy and stored together, so a bad value among them leaves
    // the font settings as they were.
    TSFont f = s.SFont;
    if (p.isSet("outline")) {
      const QStringList parts = p.value("outline").split(QChar(','));
      if (parts.size() > 2)
        throw EUsage(QStringLiteral("--outline needs RRGGBB or RRGGBB,WIDTH, not '%1'").arg(p.value("outline")));
      f.Outline = true;
      f.OutlineColor = ParseColor("outline", parts[0]);
      // FF0000,3 gives a width of 3; without a width it is 0, which stands for the share of the
      // font size. A typed width starts at 1, so 0 keeps that one meaning. A trailing comma leaves
      // an empty second part, which ParseInt refuses.
      f.OutlineWidth = parts.size() == 2 ? ParseInt("outline", parts[1], 1, 200) : 0;
    }
    if (p.isSet("shadow")) {
      f.Shadow = true;
      f.ShadowColor = ParseColor("shadow", p.value("shadow"));
    }
    if (p.isSet("opacity")) f.TextOpacity = ParseInt("opacity", p.value("opacity"), 0, 100);
    if (p.isSet("box-opacity")) f.BackgroundOpacity = ParseInt("box-opacity", p.value("box-opacity"), 0, 100);
    s.SFont = f;
  }
  ApplyDateOptions(p, s);
  // The logo and the frame are each changed as a copy and put back whole once all their options
  // have parsed.
  TLogo logo = s.Logo;
  ApplyLogoOptions(p, logo);
  s.Logo = logo;
  TFrame frame = s.Frame;
  ApplyFrameOptions(p, frame);
  s.Frame = frame;
  if (p.isSet("force")) s.Common.ForceStamp = true;
  ApplyExisting(p, s);
  job.DryRun = p.isSet("dry-run");
  // Taken from the option in both directions, unlike the switches above: a shutdown saved in the
  // settings must not power the computer off after a command that did not ask for it.
  s.Common.Shutdown = p.isSet("shutdown");
  s.Common.OpenFolder = false;  // never a file manager from the command line
  // Set either way too, so what the terminal shows does not depend on the saved choice.
  s.Log.FailsOnly = !p.isSet("verbose");
  return job;
}

// The terminal's progress line: the photo under way of the count, and the
// rate of the photos finished so far.
class TProgressLine {
 public:
  // draw may be empty, for output that is no terminal; the counting then goes on and nothing is
  // drawn. An empty line passed to draw clears the row.
  explicit TProgressLine(const std::function<void(const QString&)>& draw) : FDraw(draw) {}

  // Has to come before the first photo: until the count is known, Redraw draws nothing, and the
  // rate is measured from this moment.
  void Start(int count) {
    FCount = count;
    FTimer.start();
  }
  void PhotoBegun() {
    ++FBegun;
    Redraw();
  }
  void Redraw() {
    // Also keeps the division below from a count of zero, as when the search found no photos.
    if (!FDraw || FCount <= 0) return;
    const int width = 30;
    // The latest photo begun is taken as still under way, so one less counts as done. Before the
    // first photo, and should more be begun than counted, the limits hold the value within 0 and
    // FCount.
    const int done = qMin(FCount, qMax(0, FBegun - 1));
    // Whole-number division rounds down: with 11 of 40 begun, 10 are done and 30 * 10 / 40 gives 7
    // marks and 23 blanks. On the last photo it is 30 * 39 / 40 = 29, so the bar is not full while
    // that photo is under way.
    const int filled = width * done / FCount;
    const double secs = FTimer.isValid() ? FTimer.elapsed() / 1000.0 : 0;
    // A dash stands in until a photo is done and a twentieth of a second has passed, as a rate
    // over almost no time would be meaningless. Ten photos in 4 seconds show as 2.5.
    const QString rate = secs > 0.05 && done > 0 ? QString::number(done / secs, 'f', 1) : QStringLiteral("-");
    FDraw(QStringLiteral("[%1%2] photo %3 of %4, %5 photos/s")
              .arg(QString(filled, QChar('#')), QString(width - filled, QChar(' ')))
              .arg(qMin(FBegun, FCount))
              .arg(FCount)
              .arg(rate));
  }
  // The run is over: the line is cleared, the summary speaks for itself.
  void Finish() {
    if (FDraw && FCount > 0) FDraw(QString());
    // A count of zero makes later Redraw calls do nothing. Log lines added after the run call
    // Redraw as well and would otherwise bring the bar back.
    FCount = 0;
  }

 private:
  std::function<void(const QString&)> FDraw;
  QElapsedTimer FTimer;
  int FCount = 0;
  // Photos begun, not finished; Redraw derives the finished ones from it.
  int FBegun = 0;
};

// Flushed after every line, so that a reader at the other end of a pipe gets each line at once and
// lines to stdout and stderr keep their order on a terminal.
void PrintTo(FILE* f, const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
  std::fputc('\n', f);
  std::fflush(f);
}

using TLineOut = std::function<void(const QString&)>;

void AddStampOptions(QCommandLineParser& p) {
  // The descriptions are empty because the help comes from UsageText; a new option needs its lines
  // there as well. What makes an option take a value is the third string: those without it are
  // flags. That is why skip-existing must have lost its =value before parsing. help is an ordinary
  // flag here, answered by RunStampCommand itself.
  p.addOptions({
      {"text", "", "TEXT"},
      {"position", "", "PLACE"},
      {"offset", "", "X,Y"},
      {"quality", "", "same|N"},
      {"format", "", "same|jpeg"},
      {"optimize", ""},
      {"lossless", ""},
      {"keep-previews", ""},
      {"resize", "", "SIZE"},
      {"strip-gps", ""},
      {{"j", "jobs"}, "", "N"},
      {"recursive", ""},
      {"font", "", "NAME"},
      {"size", "", "SIZE"},
      {"color", "", "RRGGBB"},
      {"background", "", "RRGGBB"},
      {"outline", "", "RRGGBB[,W]"},
      {"shadow", "", "RRGGBB"},
      {"opacity", "", "N"},
      {"box-opacity", "", "N"},
      {"clock-offset", "", "OFF"},
      {"time-zone", "", "ZONE"},
      {"file-time", ""},
      {"no-file-time", ""},
      {"logo", "", "FILE"},
      {"logo-size", "", "N%"},
      {"logo-side", "", "SIDE"},
      {"logo-position", "", "PLACE"},
      {"logo-offset", "", "X,Y"},
      {"logo-opacity", "", "N"},
      {"frame", "", "WHERE"},
      {"frame-size", "", "N%"},
      {"frame-color", "", "RRGGBB"},
      {"force", ""},
      {"existing", "", "WHAT"},
      {"overwrite", ""},
      {"skip-existing", ""},
      {"dry-run", ""},
      {"log-file", "", "FILE"},
      {"verbose", ""},
      {"shutdown", ""},
      {"preset", "", "NAME"},
      {"settings", "", "FILE"},
      {{"h", "help"}, ""},
  });
  AddPipeOptions(p);
}

// The run as a terminal shows it: the progress line follows the photos (the
// log's lines go to out as they are added). started is raised once the run is
// under way.
class TTerminalFace : public IRunObserver {
 public:
  // All three are kept as references, so they must outlive the run. RunStampCommand declares them
  // before this object.
  TTerminalFace(TProgressLine& progress, bool& started, IRunObserver& pipes)
      : FProgress(progress), FStarted(started), FPipes(pipes) {}
  void SearchDone(const QStringList& photos, bool stopped) override {
    // A search that was stopped leads to no stamping, so the progress line is not started and
    // stays invisible.
    if (!stopped) FProgress.Start(int(photos.size()));
  }
  // Read in two places: ShowMessage stops printing from here on, and RunStampCommand tells an
  // interrupted search from an interrupted run by it.
  void RunBegun(int) override { FStarted = true; }
  void PhotoUnderWay(int, const QString&) override { FProgress.PhotoBegun(); }
  void PhotoDone(const TPhotoDone& done) override { FPipes.PhotoDone(done); }
  void RunDone(const TRunDone& done) override { FPipes.RunDone(done); }
  void RunEnded() override {
    // A request after the last photo was committed stops nothing: the run is
    // finished, and its summary and status say so.
    TInterruptHandler::Settle();
    FProgress.Finish();
  }

 private:
  TProgressLine& FProgress;
  bool& FStarted;
  IRunObserver& FPipes;  // the JSON lines, one photo's output
};

// What the run asks of a terminal: Ctrl-C stops, and the input checks go to err.
TBatchCallbacks TerminalCallbacks(const TStampCommandIO& io, const TLineOut& err, IRunObserver& face,
                                  const std::function<void()>& pump, const bool& started) {
  // The callbacks hold face and started by reference, so both must live until RunBatch has
  // returned. The two stop tests only read the count of interrupt requests; the batch asks them
  // and decides where it can stop.
  TBatchCallbacks cb;
  cb.Observer = &face;
  cb.ProgressStop = [] { return TInterruptHandler::Requests() > 0; };
  cb.SearchStop = [] { return TInterruptHandler::Requests() > 0; };
  cb.ProcessMessages = pump;
  cb.ShowMessage = [err, &started](TBatchMessageKind, const QString& text) {
    // Before the run these are the input checks; afterwards it is the summary,
    // which the log has already printed.
    if (!started) err(Said(VisibleText(text)));
  };
  // The function is copied out of io, so this callback does not depend on io staying alive. It may
  // be empty, in which case nothing happens.
  cb.PowerOff = [powerOff = io.PowerOff] {
    // An interrupt that came too late to stop the run still keeps the computer on.
    if (powerOff && TInterruptHandler::Requests() == 0) powerOff();
  };
  return cb;
}

// --log-file: never over one of the photos, never through a link.
bool SaveLogFile(const QString& file, TLogBase& log, const TBatchResult& result, const TLineOut& err) {
  TSafeFileOptions options;
  options.Replace = rrRegularFile;
  // Compares the identity of the file, not its path, so a source photo reached by another name is
  // recognised too. The lambda refers to result, which is enough because the options are used only
  // within this call.
  options.Protected = [&](const TFileIdentity& id) { return result.SourceFiles.contains(id); };
  QString why;
  if (log.SaveToFile(file, options, &why)) return true;
  err(Tr("corvalen stamp: saving the log to '%1' failed (%2)").arg(VisibleText(file), VisibleText(why)));
  return false;
}

// The exit status of a run that ended with result, the log saves having
// succeeded or not. It agrees with the summary: an interrupt counts only
// when it left photos out; one that came as the last photos were finishing
// leaves the run finished.
int ExitStatus(const TBatchResult& result, bool logsSaved) {
  // The order decides when several things hold: a run that was stopped and also had failures gives
  // the interrupted status, not the failed one. A log that could not be saved gives the failed
  // status even when every photo went well.
  if (result.Outcome == boRefused) return kStampUsage;
  if (result.Outcome == boStopped) return kStampInterrupted;
  if (result.FailedCount > 0 || !logsSaved) return kStampFailed;
  return kStampOk;
}

}  // namespace

// Works in a fixed order: arguments, settings, preset, options, run, logs, the photo for stdout,
// status. Each step before the run can end the command with the usage status, and at that point
// RunBatch has not been called.
int RunStampCommand(const QStringList& givenArgs, const TStampCommandIO& io) {
  QStringList args = givenArgs;
  // Must come before the parsing, as the parser knows skip-existing as a flag and would refuse a
  // value. The rule itself is applied after BuildJob.
  const QString skipRule = TakeSkipRule(args);
  // out and err accept a caller that left its stream empty; the rest of the function can call them
  // without a test.
  const TLineOut out = [&](const QString& s) {
    if (io.Out) io.Out(s);
  };
  const TLineOut err = [&](const QString& s) {
    if (io.Err) io.Err(s);
  };

  QCommandLineParser p;
  AddStampOptions(p);
  if (!ParseCommandLine(p, QStringLiteral("corvalen stamp"), args)) {
    err(Said(p.errorText()));
    err(Tr("Run 'corvalen stamp --help' for the options."));
    return kStampUsage;
  }
  // Answered before the settings are read, so the help appears even when the settings file is
  // missing or damaged.
  if (p.isSet("help")) {
    for (const QString& line : UsageText().split(QChar('\n'))) out(line);
    return kStampOk;
  }

  TSettings settings;
  const TCommandSettings loaded = LoadCommandSettings(settings, p.isSet("settings"), p.value("settings"));
  if (!loaded.Refusal.isEmpty()) {
    err(Said(loaded.Refusal));
    return kStampUsage;
  }
  if (!loaded.Warning.isEmpty()) err(Said(loaded.Warning));
  // After the settings, because the preset is searched in the file they came from, and before
  // BuildJob, so that single options win over the preset's look.
  if (p.isSet("preset")) {
    if (const QString refusal = ApplyCommandPreset(settings, p.value("preset")); !refusal.isEmpty()) {
      err(Said(refusal));
      return kStampUsage;
    }
  }

  TBatchJob job;
  TOnePhoto one;
  QString formatError;
  // An error here is only noted; it is thrown inside the try block so that it is reported like the
  // other bad arguments, with the hint below it.
  const bool jsonLines = JsonLinesWanted(p, formatError);
  try {
    if (!formatError.isEmpty()) throw EUsage(formatError);
    job = BuildJob(p, settings, {io.ReadIn, io.WriteOut}, one);
    // Can be tested only after BuildJob, which finds out whether the photo goes to stdout. JSON
    // lines mixed into the picture's bytes would spoil both.
    if (jsonLines && one.ToStdout) throw EUsage(QStringLiteral("--log-format jsonl and -o - both need stdout"));
    // mid(1) drops the question mark that TakeSkipRule put before an unknown value: "?size" is
    // reported as size.
    if (!ApplySkipRule(skipRule, settings))
      throw EUsage(QStringLiteral("--skip-existing takes name or content, not '%1'").arg(skipRule.mid(1)));
  } catch (const EUsage& e) {
    err(Said(VisibleText(e.Message)));
    err(Tr("Run 'corvalen stamp --help' for the options."));
    return kStampUsage;
  }

  TProgressLine progress(io.Progress);
  TLogBase log(settings);
  // The pump runs many times during a run; this keeps the notice about the interrupt to a single
  // line.
  bool interruptNoted = false;
  // Lets Qt handle its events while this thread is busy with the run. The batch and the log share
  // it, so the notice appears whichever of them calls it first.
  auto pump = [&] {
    QCoreApplication::processEvents();
    if (TInterruptHandler::Requests() > 0 && !interruptNoted) {
      interruptNoted = true;
      err(
          Tr("corvalen stamp: interrupted; stopping after the photos under way "
             "(Ctrl-C again stops at once)"));
    }
  };
  log.ProcessMessages = pump;
  // With JSON lines or a photo on stdout, the log's text goes to stderr.
  const TLineOut& human = jsonLines || one.ToStdout ? err : out;
  // A log line takes the row the progress line stood on, so the progress is drawn again below it.
  // The lambda uses local variables by reference; log is local too, so the connection ends with
  // this function.
  QObject::connect(&log, &TLogBase::LineAdded, [&](const QString& line) {
    human(line);
    progress.Redraw();
  });

  bool started = false;
  // Made even without JSON lines, then with an empty line function, because it also notes what the
  // run wrote for the one-photo case. SendToStdout relies on that later.
  TPipeFace pipes(jsonLines ? out : TLineOut(), job, one);
  TTerminalFace face(progress, started, pipes);
  const TBatchCallbacks cb = TerminalCallbacks(io, err, face, pump, started);
  TBatchResult result;
  {
    // The block limits the interrupt handler to the run. The stop tests, the pump and PowerOff all
    // read its count of requests, so it must exist before RunBatch starts.
    TInterruptHandler interrupts(true, kStampInterrupted, "\ncorvalen stamp: stopped at once\n");
    try {
      result = RunBatch(job, settings, log, cb);
    } catch (const std::exception& e) {
      err(Tr("corvalen stamp: the run stopped: %1").arg(QString::fromUtf8(e.what())));
      // Leaves at once: no --log-file is written and no photo goes to stdout after a run that
      // ended in an exception.
      return kStampFailed;
    }
  }

  // Stopped before RunBegun was reported, so no photo had its turn. The command ends here, and
  // --log-file is not written.
  if (result.Outcome == boStopped && !started) {
    err(Tr("corvalen stamp: interrupted during the search; nothing was stamped"));
    return kStampInterrupted;
  }
  // Starts true and is only ever cleared. Two logs can fail independently, the run's own in the
  // destination and the one from --log-file, and either is enough to change the exit status.
  bool logsSaved = true;
  if (!result.LogSaveError.isEmpty()) {
    err(Tr("corvalen stamp: saving the log file in '%1' failed (%2)")
            .arg(VisibleText(job.Destination), VisibleText(result.LogSaveError)));
    logsSaved = false;
  }
  // A refused run saves no log file; the test stands before the call so that SaveLogFile is not
  // even tried.
  if (p.isSet("log-file") && result.Outcome != boRefused && !SaveLogFile(p.value("log-file"), log, result, err))
    logsSaved = false;
  // Comes last, once the run has finished its output. A photo that could not be delivered gives
  // the failed status whatever the run's own result was.
  if (QString why; !SendToStdout(one, {io.ReadIn, io.WriteOut}, why)) {
    err(Tr("corvalen stamp: writing the photo to stdout failed (%1)").arg(VisibleText(why)));
    return kStampFailed;
  }
  return ExitStatus(result, logsSaved);
}

int RunStampCommand(const QStringList& args) {
  TStampCommandIO io;
  io.Out = [](const QString& s) { PrintTo(stdout, s); };
  io.Err = [](const QString& s) { PrintTo(stderr, s); };
  // Only a terminal gets the progress line and the control codes. With stderr redirected,
  // io.Progress stays empty and the plain functions above remain in use.
  if (isatty(fileno(stderr))) {
    io.Progress = [](const QString& s) {
      // The carriage return goes back to the start of the row and the code after the text clears
      // what an earlier, longer line left there. Without a newline the next call draws over the
      // same row; an empty text just clears it.
      const QByteArray bytes = ("\r" + s + "\033[K").toUtf8();
      std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
      std::fflush(stderr);
    };
    // The progress line shares the terminal with the log: start each log line on a clean row.
    io.Out = [](const QString& s) {
      // The codes go to stderr, where the progress line is, and only the text goes to stdout. A
      // redirected stdout therefore gets clean lines while the terminal's row is still cleared.
      std::fputs("\r\033[K", stderr);
      PrintTo(stdout, s);
    };
    io.Err = [](const QString& s) { PrintTo(stderr, "\r\033[K" + s); };
  }
  io.PowerOff = [] { SystemShutdown(sfPowerOff | sfForce); };
  io.ReadIn = [] {
    QFile in;
    // When stdin cannot be opened the result is empty, the same as for an empty input. A QFile
    // opened on an existing stream does not close that stream when it goes away.
    return in.open(stdin, QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  };
  io.WriteOut = [](const QByteArray& bytes) {
    // A short write counts as failure. The flush is part of the test because the bytes may still
    // sit in the buffer, where a full disk or closed pipe has not shown yet.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
  };
  return RunStampCommand(args, io);
}

void AddStampCommandOptions(QCommandLineParser& p) { AddStampOptions(p); }

// Uses the same rules as a real run but has no streams and drops what is collected for the
// one-photo case. On false, job is unchanged, as it is assigned only when BuildJob succeeds, but
// settings may hold the options applied before the bad one. Only EUsage is turned into an error
// text; other exceptions pass through.
bool BuildStampCommandJob(const QCommandLineParser& p, TSettingsValue& settings, TBatchJob& job, QString& error) {
  try {
    TOnePhoto one;
    job = BuildJob(p, settings, {}, one);
    return true;
  } catch (const EUsage& e) {
    error = e.Message;
    return false;
  }
}
