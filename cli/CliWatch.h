// CliWatch: `corvalen watch SOURCE DESTINATION [options]`, a hot folder
// without a window. RunWatchCommand (cli/Cli.h) wires the process's streams;
// tests call the overload below with their own.
#pragma once

#include <QStringList>

#include "cli/CliStamp.h"

// Exit status: 130 when stopped (Ctrl-C, a termination request), after the
// photo under way; 2 bad arguments or a refused check. The streams are the
// stamp command's; Progress and PowerOff are not used. stop, when given, is
// read besides the interrupt (for tests).
int RunWatchCommand(const QStringList& args, const TStampCommandIO& io, const std::function<bool()>& stop = {});
