// CliWatch: the stamp command's options, then a watch (engine/FolderWatch.h)
// whose photo lines go to the terminal as they are committed.
#include "cli/CliWatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliSettings.h"
#include "engine/FolderWatch.h"
#include "platform/Interrupt.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"

namespace {

// The text is looked up before its placeholders are filled, so callers add their values with arg()
// afterwards. A text with the values already in it would not be found.
QString Tr(const char* text) { return QCoreApplication::translate("Watch", text); }
QString Said(const QString& text) { return Tr("corvalen watch: %1").arg(text); }

// One hour, 3,600,000 ms. The help text and the check of --settle both use it, so they agree.
constexpr int kMaxSettleMs = 3600 * 1000;

// The default is read from a fresh TWatchOptions, so the help follows a change made there.
QString UsageText() {
  return Tr("Usage: corvalen watch SOURCE DESTINATION [options]\n"
            "Stamps the photos of SOURCE into DESTINATION as 'corvalen stamp --skip-existing' does,\n"
            "then every photo that arrives in SOURCE once it is whole: when its size and time have\n"
            "not changed for the settle time. Runs until Ctrl-C or a termination request, which\n"
            "stop after the photo under way. The outputs' folders are never watched, so\n"
            "DESTINATION may lie inside SOURCE; a restart skips the photos already done.\n"
            "\n"
            "  --settle MS          how long a photo's size and time stand still before it is\n"
            "                       stamped, in milliseconds (default %1, 1..%2)\n"
            "  other options        those of 'corvalen stamp' (see 'corvalen stamp --help') but\n"
            "                       not --dry-run, --overwrite, --log-file or --shutdown, nor\n"
            "                       those of a list, one photo, a shard or JSON lines\n"
            "  -h, --help           show this text\n"
            "\n"
            "Exit status: 130 stopped, 2 bad arguments or a refused check.\n")
      .arg(TWatchOptions().SettleMs)
      .arg(kMaxSettleMs);
}

// The options a watch cannot take: a dry watch, replacing, one log file,
// power-off, and the stamp command's other sources and outputs (a list, one
// photo, a shard, JSON lines), by the names as given.
QString RefusedOption(const QCommandLineParser& p) {
  // optionNames() gives names as typed, so each spelling needs its own entry: with "o" alone,
  // "--output" would get through. The message gives one-letter names a single dash, as in "-o",
  // and longer ones two.
  static const QStringList refused = {"dry-run", "overwrite", "log-file", "shutdown", "files-from", "null",
                                      "0",       "base",      "o",        "output",   "shard",      "log-format"};
  for (const QString& name : p.optionNames())
    if (refused.contains(name)) return Tr("%1%2 cannot be used with watch").arg(name.size() == 1 ? "-" : "--", name);
  return QString();
}

// Flushed line by line: a watch runs for a long time, and output to a pipe or file would otherwise
// sit in the stream's buffer.
void PrintTo(FILE* f, const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace

// Everything that can be refused is checked before the watch starts: arguments first, then
// settings, job and skip rule, and last WatchRefusal. Photo lines go to Out, the command's own
// messages to Err.
int RunWatchCommand(const QStringList& givenArgs, const TStampCommandIO& io, const std::function<bool()>& stop) {
  QStringList args = givenArgs;
  // Taken out of a copy of the arguments before the parser sees them, and applied only once the
  // settings are loaded and the job is built.
  const QString skipRule = TakeSkipRule(args);
  // A caller may leave a stream empty, and calling an empty std::function throws.
  const auto out = [&](const QString& s) {
    if (io.Out) io.Out(s);
  };
  const auto err = [&](const QString& s) {
    if (io.Err) io.Err(s);
  };
  // Answers the status, so a check can report and return in one statement. The message may quote
  // an argument, hence VisibleText.
  const auto usage = [&](const QString& message) {
    err(Said(VisibleText(message)));
    err(Tr("Run 'corvalen watch --help' for the options."));
    return kStampUsage;
  };

  QCommandLineParser p;
  AddStampCommandOptions(p);
  p.addOption({"settle", "", "MS"});
  if (!ParseCommandLine(p, QStringLiteral("corvalen watch"), args)) return usage(p.errorText());
  if (p.isSet("help")) {
    // The text ends in a line end, so the split gives an empty last piece and the help closes with
    // a blank line.
    for (const QString& line : UsageText().split(QChar('\n'))) out(line);
    return kStampOk;
  }
  if (const QString refused = RefusedOption(p); !refused.isEmpty()) return usage(refused);
  TWatchOptions options;
  if (p.isSet("settle")) {
    bool ok = false;
    options.SettleMs = p.value("settle").trimmed().toInt(&ok);
    if (!ok || options.SettleMs < 1 || options.SettleMs > kMaxSettleMs)
      return usage(Tr("--settle needs a whole number of milliseconds from 1 to %1, not '%2'")
                       .arg(kMaxSettleMs)
                       .arg(p.value("settle")));
    // Polls about four times per settle time, but at least 10 ms apart and no slower than the
    // default: --settle 20 gives 5, raised to 10. Without --settle the default stays.
    options.PollMs = qBound(10, options.SettleMs / 4, TWatchOptions().PollMs);
  }

  TSettings settings;
  const TCommandSettings loaded = LoadCommandSettings(settings, p.isSet("settings"), p.value("settings"));
  if (!loaded.Refusal.isEmpty()) {
    err(Said(loaded.Refusal));
    return kStampUsage;
  }
  if (!loaded.Warning.isEmpty()) err(Said(loaded.Warning));
  TBatchJob job;
  QString why;
  // Works on the settings just loaded, so loading has to come first.
  if (!BuildStampCommandJob(p, settings, job, why)) return usage(why);
  if (!ApplySkipRule(skipRule, settings))
    return usage(Tr("--skip-existing takes name or content, not '%1'").arg(skipRule.mid(1)));

  TWatchCallbacks cb;
  // Either source ends the watch. stop is empty unless a caller gives one, so it is tested before
  // it is called.
  cb.Stop = [&stop] { return TInterruptHandler::Requests() > 0 || (stop && stop()); };
  cb.Line = out;
  cb.Refused = [&](const QString& text) { err(Said(VisibleText(text))); };
  cb.ProcessMessages = [] { QCoreApplication::processEvents(); };
  if (const QString refusal = WatchRefusal(job, settings); !refusal.isEmpty()) {
    err(Said(VisibleText(refusal)));
    return kStampUsage;
  }
  err(Tr("corvalen watch: watching '%1' (Ctrl-C stops)").arg(VisibleText(job.Source)));
  TWatchResult result;
  {
    // The handler lives only for this block, which makes Settle run while it is still in place and
    // the summary print after it is gone.
    TInterruptHandler interrupts(true, kStampInterrupted, "\ncorvalen watch: stopped at once\n");
    result = RunWatch(job, settings, options, cb);
    TInterruptHandler::Settle();
  }
  if (result.Refused) return kStampUsage;
  err(Tr("corvalen watch: stopped; %1 stamped, %2 already done, %3 skipped, %4 failed")
          .arg(result.Counts.Stamped)
          .arg(result.Counts.Kept)
          .arg(result.Counts.Skipped)
          .arg(result.Counts.Failed));
  // A watch that ran ends with this status even when photos failed; the failures show only in the
  // summary's count.
  return kStampInterrupted;
}

// Gives no stop function, so only an interrupt request ends this watch.
int RunWatchCommand(const QStringList& args) {
  TStampCommandIO io;
  io.Out = [](const QString& s) { PrintTo(stdout, s); };
  io.Err = [](const QString& s) { PrintTo(stderr, s); };
  return RunWatchCommand(args, io);
}
