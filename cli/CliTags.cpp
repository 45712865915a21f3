// corvalen tags PHOTO... : what every template tag gives for each photo with
// the current settings, one "tag<TAB>value" line per tag after the photo's
// path, or with --json one array of objects for scripts. Reads the settings,
// never writes them; needs no display.
#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>

#include "cli/Cli.h"
#include "cli/CliSettings.h"
#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"

namespace {

// Printed as it stands with fputs, so the percent signs of the tags need no doubling. A printf of
// this text would read them as conversions.
const char kUsage[] =
    "Usage: corvalen tags [--json] [--template TEXT]... [--settings FILE] PHOTO...\n"
    "For each photo, print its path and then one line per stamp template tag:\n"
    "the tag, a tab, and the text the tag is replaced by in a stamp (before the\n"
    "letter case setting). Control characters in values (and in the path) are\n"
    "shown as \\r, \\n, \\t, \\xNN, or \\u2028 and \\u2029 for the line separators.\n"
    "%counter% is the photo's place among the photos given.\n"
    "\n"
    "A template may also hold, around the tags:\n"
    "  %tag|text%       the text when the photo lacks the tag (%lens|unknown lens%)\n"
    "  [ ... ]          a part left out whole when a tag in it is empty and has no\n"
    "                   text of its own ([ ISO %iso%]); parts do not nest\n"
    "  %!tag%           a tag the photo needs: without it the photo is skipped with\n"
    "                   missing data\n"
    "  [[ and ]]        a bracket as it is\n"
    "\n"
    "Options:\n"
    "  --json           print one JSON array instead: an object per photo with\n"
    "                   \"SourceFile\" and every tag as members, or \"SourceFile\"\n"
    "                   and \"Error\" for a photo that cannot be read\n"
    "  --template TEXT  also print what the template line TEXT gives (after the tags,\n"
    "                   as TEXT, a tab and the stamp's lines; empty when the photo\n"
    "                   would be skipped with missing data); repeat for more\n"
    "  --settings FILE  read the settings from FILE instead of the user's settings\n"
    "                   (the file is never written)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 every photo was read, 1 a photo could not be read, 2 bad arguments.\n";

// Writes the text as UTF-8 by its byte count and adds no line end, so callers bring their own.
void Print(FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Answers the exit status, so that a check can end the command with one return. Both lines go to
// stderr, which leaves stdout empty for a script that reads it.
int BadArguments(const QString& message) {
  Print(stderr, QStringLiteral("corvalen tags: ") + message + QStringLiteral("\n"));
  std::fputs("Run 'corvalen tags --help' for usage.\n", stderr);
  return 2;
}

// Expansion failures go to stderr; the tags command has no log window.
struct TStderrLog : ILogSink {
  // Both flags are ignored: each line is printed, whatever it was marked as.
  void AddLine(const QString& text, bool, bool) override { Print(stderr, text + QStringLiteral("\n")); }
};

// The parser's complaint in this command's words: the option as typed, or
// the one option that takes a value.
QString ParseErrorText(const QCommandLineParser& p, const QStringList& args) {
  QStringList options;  // the arguments read as options
  for (const QString& a : args) {
    // What follows "--" is positional, so a photo named "-x.jpg" given there is not taken for an
    // option.
    if (a == QLatin1String("--")) break;
    // A lone "-" is not counted as an option, hence the size check.
    if (a.size() > 1 && a.startsWith(QLatin1Char('-'))) options << a;
  }
  if (!p.unknownOptionNames().isEmpty()) {
    const QString name = p.unknownOptionNames().first();
    for (const QString& a : options) {
      // Takes off the dashes and any value to compare bare names: "--colour=red" becomes "colour".
      // Without a "=" indexOf gives -1, and left(-1) keeps the whole text.
      QString n = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
      n = n.left(n.indexOf(QLatin1Char('=')));
      if (n == name) return QStringLiteral("unknown option '") + a + QStringLiteral("'");
    }
    // Reached when no typed argument equals the parser's name once its dashes and value are off.
    return QStringLiteral("unknown option '--") + name + QStringLiteral("'");
  }
  // Only --settings and --template take a value: it is missing when the option comes last.
  if (!options.isEmpty() && options.last() == args.last() &&
      (args.last() == QLatin1String("--settings") || args.last() == QLatin1String("-settings")))
    return QStringLiteral("--settings needs a file name");
  // options is filled from args, so checking it first also makes sure that args.last() exists.
  if (!options.isEmpty() && options.last() == args.last() &&
      (args.last() == QLatin1String("--template") || args.last() == QLatin1String("-template")))
    return QStringLiteral("--template needs a template line");
  return p.errorText();
}

}  // namespace

// Checks run from the cheapest on: the parse, help and version, the photo list, then the settings.
// After that each photo is loaded and expanded on its own, and one that fails only changes the
// exit status.
int RunTagsCommand(const QStringList& args) {
  QCommandLineParser p;
  // The descriptions are empty because --help prints kUsage. A third string makes the option take
  // a value.
  p.addOptions({
      {"json", ""},
      {"settings", "", "FILE"},
      {"template", "", "TEXT"},
      {"version", ""},
      {{"h", "help"}, ""},
  });
  // Parsing comes before the look at --help, so arguments that do not parse end with status 2 even
  // when --help is among them.
  if (!ParseCommandLine(p, QStringLiteral("corvalen tags"), args)) return BadArguments(ParseErrorText(p, args));
  if (p.isSet("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (p.isSet("version")) {
    std::printf("corvalen %s\n", CORVALEN_VERSION);
    return 0;
  }
  const bool json = p.isSet("json");
  // "--settings=" parses, with an empty value, so ParseErrorText does not see it and it is refused
  // here.
  if (p.isSet("settings") && p.value("settings").isEmpty())
    return BadArguments(QStringLiteral("--settings needs a file name"));
  const QStringList photos = p.positionalArguments();
  if (photos.isEmpty()) return BadArguments(QStringLiteral("no photo given"));

  TSettings settings;
  const TCommandSettings loaded = LoadCommandSettings(settings, p.isSet("settings"), p.value("settings"));
  if (!loaded.Refusal.isEmpty()) return BadArguments(loaded.Refusal);
  if (!loaded.Warning.isEmpty())
    Print(stderr, QStringLiteral("corvalen tags: ") + loaded.Warning + QStringLiteral("\n"));

  // The run's patterns and separators, as the batch run sets them up.
  TStampValueOptions options = StampValueOptionsFor(settings);
  TStderrLog log;
  int status = 0;
  // Declared outside the try because the tags are read from it after that block. A failed load
  // goes on to the next photo, so a container that did not load is not read.
  std::unique_ptr<IPictureContainer> image;
  QJsonArray objects;
  int number = 0;
  for (const QString& photo : photos) {
    // Raised before the load, so unreadable photos count too: if the second of three fails, the
    // third still gets 3.
    ++number;  // "%counter%": the photo's place among those given
    try {
      const QFileInfo info(photo);
      // A folder exists as well, so it would pass the next check and reach the loader. Both checks
      // throw to share the reporting below with load errors.
      if (info.isDir()) throw std::runtime_error("is a folder, not a photo");
      if (!info.exists()) throw std::runtime_error("no such file");
      // Each photo is read as its own format.
      image = PhotoFormatOf(photo).MakeContainer();
      image->LoadFromFile(photo);
    } catch (const std::exception& e) {
      const QString why = QString::fromUtf8(e.what());
      Print(stderr,
            QStringLiteral("corvalen tags: ") + VisibleText(photo) + QStringLiteral(": ") + why + QStringLiteral("\n"));
      // JSON gets the path as given, since its writer does its own escaping. VisibleText is for
      // the lines people read.
      if (json) objects.append(QJsonObject{{QStringLiteral("SourceFile"), photo}, {QStringLiteral("Error"), why}});
      // Nothing sets this back to 0, so one unreadable photo decides the exit status even when
      // later ones succeed.
      status = 1;
      continue;
    }
    QString out = VisibleText(photo) + QLatin1Char('\n');
    QJsonObject object{{QStringLiteral("SourceFile"), photo}};
    // options is shared by all the photos. Whatever depends on the photo must be set again here,
    // or the last photo's value would show up in this one's tags.
    options.PhotoPath = photo;
    options.Counter = number;
    options.PictureSize = image->PictureSize();
    options.Orientation = int(image->ExifData().Orientation());
    for (const QString& tag : StampTagNames()) {
      // Each tag is expanded as a one-line template of its own. Expansion works on the list in
      // place, and the lines it leaves are joined into one value.
      QStringList line{tag};
      ExpandStampLines(line, options, image->ExifData(), 0, false, log);
      const QString value = line.join(QLatin1Char('\n'));
      out += tag + QLatin1Char('\t') + VisibleText(value) + QLatin1Char('\n');
      object.insert(tag, value);
    }
    // As a stamp draws it: blank lines dropped, the letter case applied.
    for (const QString& text : p.values("template")) {
      QStringList lines{text};
      ExpandStampLines(lines, options, image->ExifData(), settings.SFont.CharacterCase, true, log);
      const QString value = lines.join(QLatin1Char('\n'));
      out += VisibleText(text) + QLatin1Char('\t') + VisibleText(value) + QLatin1Char('\n');
      // insert replaces a member of the same name: a template given twice, or one equal to a tag,
      // appears once in the JSON with the last value, while the text output prints a line for
      // each.
      object.insert(text, value);
    }
    // Text goes out photo by photo. The JSON objects are held until the loop ends, because the
    // array has to be written as one document.
    if (json)
      objects.append(object);
    else
      Print(stdout, out);
  }
  // Failed photos have their objects too, so the array holds one per photo given, in the order
  // given.
  if (json) std::fputs(QJsonDocument(objects).toJson(QJsonDocument::Indented).constData(), stdout);
  return status;
}
