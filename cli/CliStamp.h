// CliStamp: `corvalen stamp SOURCE DESTINATION [options]` (or PHOTO... DEST,
// --files-from LIST DEST, IN -o OUT), a batch run without a window. RunStampCommand (cli/Cli.h) wires the process's own
// streams and the real power-off; tests call the overload below with their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct TStampCommandIO {
  // Log lines and the help text (one call per line, without the line end).
  std::function<void(const QString&)> Out;
  // Input-check messages and errors (one call per line).
  std::function<void(const QString&)> Err;
  // Draws the progress line; empty: no progress line (not a terminal).
  std::function<void(const QString&)> Progress;
  // Powers the machine off; only reached with --shutdown.
  std::function<void()> PowerOff;
  // All of stdin (--files-from -, a photo IN -), and bytes for stdout (-o -).
  std::function<QByteArray()> ReadIn;
  std::function<bool(const QByteArray&)> WriteOut;
};

// Exit status: 0 no photo failed (skips are not failures); 1 a photo failed to
// load, decode, save or copy (or another per-photo failure left an output
// missing or incomplete), or the log could not be saved; 2 bad arguments or a
// refused check; 130 interrupted. A second interrupt ends the process at once
// with 130 (after the file being named, if any, is whole or gone).
int RunStampCommand(const QStringList& args, const TStampCommandIO& io);

// Exit statuses.
enum : int { kStampOk = 0, kStampFailed = 1, kStampUsage = 2, kStampInterrupted = 130 };

// The stamp command's options, for the commands that take them too (watch):
// added to a parser, and read into settings and a job (false with the
// message when they are wrong).
class QCommandLineParser;
struct TSettingsValue;
struct TBatchJob;
void AddStampCommandOptions(QCommandLineParser& p);
bool BuildStampCommandJob(const QCommandLineParser& p, TSettingsValue& settings, TBatchJob& job, QString& error);
