// corvalen tags PHOTO... : what every template tag gives for each photo with
// the current settings, one "tag<TAB>value" line per tag after the photo's
// path, or with --json one array of objects for scripts. Reads the settings,
// never writes them; needs no display.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>

#include "app/Cli.h"
#include "metadata/ExifJPEGImageEx.h"
#include "platform/FormatSettings.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"

namespace {

// The exit statuses promised here are the ones RunTagsCommand returns: 2 by way of BadArguments, 1
// once a photo has gone through the catch block, 0 otherwise. A change on either side needs the
// same change on the other.
const char kUsage[] =
    "Usage: corvalen tags [--json] [--settings FILE] PHOTO...\n"
    "For each photo, print its path and then one line per stamp template tag:\n"
    "the tag, a tab, and the text the tag is replaced by in a stamp (before the\n"
    "letter case setting). Control characters in values (and in the path) are\n"
    "shown as \\r, \\n, \\t, \\xNN, or \\u2028 and \\u2029 for the line separators.\n"
    "%counter% is the photo's place among the photos given.\n"    "\n"
    "Options:\n"
    "  --json           print one JSON array instead: an object per photo with\n"
    "                   \"SourceFile\" and every tag as members, or \"SourceFile\"\n"
    "                   and \"Error\" for a photo that cannot be read\n"
    "  --settings FILE  read the settings from FILE instead of the user's settings\n"
    "                   (the file is never written)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 every photo was read, 1 a photo could not be read, 2 bad arguments.\n";

// Writes by length and not as a format string, so a percent sign or a zero character in a path or
// value goes out as it is.
void Print(FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Returns the exit status, so a caller can report the problem and leave in one statement.
int BadArguments(const QString& message) {
  Print(stderr, QStringLiteral("corvalen tags: ") + message + QStringLiteral("\n"));
  std::fputs("Run 'corvalen tags --help' for usage.\n", stderr);
  return 2;
}

// Expansion failures go to stderr; the tags command has no log window.
struct TStderrLog : ILogSink {
  void AddLine(const QString& text, bool, bool) override { Print(stderr, text + QStringLiteral("\n")); }
};

}  // namespace

// The whole command line is parsed before any settings or photo is read, so a bad option ends the
// run with nothing on stdout. Arguments are taken in order: an unknown option before --help is an
// error, one after it is not reached.
int RunTagsCommand(const QStringList& args) {
  QString settingsFile;
  bool haveSettingsFile = false;
  bool json = false;
  QStringList photos;
  bool optionsDone = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A lone "-" counts as a photo path, and so does everything after "--", which lets a photo
    // named "-a.jpg" be given.
    if (optionsDone || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      photos << a;
    } else if (a == QLatin1String("--")) {
      optionsDone = true;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == QLatin1String("--json")) {
      json = true;
    } else if (a == QLatin1String("--version")) {
      std::printf("corvalen %s\n", CORVALEN_VERSION);
      return 0;
    } else if (a == QLatin1String("--settings") || a.startsWith(QLatin1String("--settings="))) {
      // The value starts after the first "=", so "--settings=a=b.ini" names the file "a=b.ini".
      if (a.contains(QLatin1Char('='))) {
        settingsFile = a.mid(a.indexOf(QLatin1Char('=')) + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like and is skipped by the loop.
        settingsFile = args[++i];
      } else {
        return BadArguments(QStringLiteral("--settings needs a file name"));
      }
      // Catches both "--settings=" and an empty argument after "--settings".
      if (settingsFile.isEmpty()) return BadArguments(QStringLiteral("--settings needs a file name"));
      haveSettingsFile = true;
    } else {
      return BadArguments(QStringLiteral("unknown option '") + a + QStringLiteral("'"));
    }
  }
  if (photos.isEmpty()) return BadArguments(QStringLiteral("no photo given"));

  TSettings settings;
  settings.SetReadOnly(true);
  if (haveSettingsFile) {
    // A missing file would quietly give the defaults; say so instead.
    if (!QFileInfo(settingsFile).isFile())
      return BadArguments(QStringLiteral("settings file '") + settingsFile + QStringLiteral("' not found"));
    settings.SetStoreFile(settingsFile);
    // A file named on the command line must load, or the run ends with status 2. Trouble with the
    // user's own settings only gives a warning and leaves the exit status alone.
    if (!settings.Load())
      return BadArguments(QStringLiteral("settings file '") + settingsFile + QStringLiteral("' cannot be read"));
  } else if (!settings.Load()) {
    std::fputs("corvalen tags: the user's settings could not be read completely; using defaults for the rest\n",
               stderr);
  }

  // The run's patterns and separators, as the batch run sets them up.
  TStampValueOptions options = StampValueOptionsFor(settings);
  FormatSettings().DateSeparator = options.Format.DateSeparator;
  FormatSettings().TimeSeparator = options.Format.TimeSeparator;
  TStderrLog log;
  int status = 0;
  TJPEGImageEx image;
  QJsonArray objects;
  int number = 0;
  for (const QString& photo : photos) {
    // Counted before the photo is opened, so one that fails still uses up its number: with the
    // second of three unreadable, the others get 1 and 3.
    ++number;  // "%counter%": the photo's place among those given
    try {
      const QFileInfo info(photo);
      // Thrown so that these cases share the report, the JSON entry and the status with a failed
      // load.
      if (info.isDir()) throw std::runtime_error("is a folder, not a photo");
      if (!info.exists()) throw std::runtime_error("no such file");
      image.LoadFromFile(photo);
    } catch (const std::exception& e) {
      const QString why = QString::fromUtf8(e.what());
      // The message shows the path with control characters made visible; the JSON entry below
      // keeps the path as given, so that a script can match it.
      Print(stderr, QStringLiteral("corvalen tags: ") + VisibleText(photo) + QStringLiteral(": ") + why + QStringLiteral("\n"));
      if (json) objects.append(QJsonObject{{QStringLiteral("SourceFile"), photo}, {QStringLiteral("Error"), why}});
      // The status stays 1 for the rest of the run, while the photos that follow are still
      // handled.
      status = 1;
      continue;
    }
    QString out = VisibleText(photo) + QLatin1Char('\n');
    QJsonObject object{{QStringLiteral("SourceFile"), photo}};
    options.PhotoPath = photo;
    options.Counter = number;
    for (const QString& tag : StampTagNames()) {
      // The tag is expanded as a stamp of one line. The expansion changes the list in place and
      // may leave several lines, which are joined with a line feed; VisibleText then keeps the
      // plain output to one line per tag, while the JSON value holds the real line feed.
      QStringList line{tag};
      ExpandStampLines(line, options, image.ExifData(), 0, false, log);
      const QString value = line.join(QLatin1Char('\n'));
      out += tag + QLatin1Char('\t') + VisibleText(value) + QLatin1Char('\n');
      object.insert(tag, value);
    }
    if (json) objects.append(object);
    else Print(stdout, out);
  }
  // Printed once after the last photo, so stdout holds a single JSON document. JSON escapes
  // control characters, so there is no zero byte at which fputs would stop early.
  if (json) std::fputs(QJsonDocument(objects).toJson(QJsonDocument::Indented).constData(), stdout);
  return status;
}
