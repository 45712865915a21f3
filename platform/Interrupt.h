// Interrupt: Ctrl-C and termination requests, for the command line.
//
// The first request only raises a count that the run reads before each photo.
// A second one ends the process at once, but never in the middle of a write
// that would leave something behind: code that holds a temporary name on the
// disk keeps a TExitDeferral alive, and the process then ends as soon as the
// last one goes.
#pragma once

class TInterruptHandler {
 public:
  // Catches SIGINT, SIGTERM and SIGHUP (a closed terminal; on Windows the
  // console's Ctrl-C, Ctrl-Break and close events) while it lives; the
  // previous handling comes back after. With exitOnSecond a second request
  // writes message (a line for stderr) and ends the process with exitStatus,
  // until Settle.
  TInterruptHandler(bool exitOnSecond, int exitStatus, const char* message);
  ~TInterruptHandler();
  TInterruptHandler(const TInterruptHandler&) = delete;
  TInterruptHandler& operator=(const TInterruptHandler&) = delete;

  // Requests since the handler was installed.
  static int Requests();
  // What a second request would cut short is over (the last photo is
  // committed): from now on requests are only counted, so the process ends
  // as its summary says.
  static void Settle();
};

// While one lives, a second request does not end the process.
class TExitDeferral {
 public:
  TExitDeferral();
  ~TExitDeferral();
  TExitDeferral(const TExitDeferral&) = delete;
  TExitDeferral& operator=(const TExitDeferral&) = delete;
};

// A write past the file-size limit (ulimit -f) fails with EFBIG, for that
// file alone, instead of ending the process with SIGXFSZ. For the whole life
// of the process: called once at its start.
void IgnoreFileSizeSignal();
