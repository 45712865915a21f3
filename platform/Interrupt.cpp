// Interrupt: the request count and the deferred exit. Everything the handler
// touches is a lock-free atomic, and it calls only write and _exit, which are
// safe in a signal handler.
#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<int> gRequests{0};
std::atomic<int> gDeferrals{0};
std::atomic<bool> gExitOnSecond{false};
int gExitStatus = 130;
const char* gMessage = "";

[[noreturn]] void ExitNow() {
#ifdef Q_OS_WIN
  _write(2, gMessage, unsigned(std::strlen(gMessage)));
  ExitProcess(UINT(gExitStatus));
#else
  const ssize_t ignored = ::write(2, gMessage, std::strlen(gMessage));
  (void)ignored;
  ::_exit(gExitStatus);
#endif
}

void Request() {
  const int n = gRequests.fetch_add(1) + 1;
  if (n >= 2 && gExitOnSecond.load() && gDeferrals.load() == 0) ExitNow();
}

#ifdef Q_OS_WIN
void (*gOldInt)(int) = SIG_DFL;
void (*gOldTerm)(int) = SIG_DFL;

// raise() and the C run-time's own signals; the console's events come below,
// before the run-time's handler sees them, so none counts twice.
extern "C" void OnSignal(int sig) {
  std::signal(sig, OnSignal);  // the run-time resets the handler on delivery
  Request();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      Request();
      return TRUE;
    default:
      return FALSE;
  }
}
#else
struct sigaction gOldInt, gOldTerm, gOldHup;

extern "C" void OnSignal(int) { Request(); }
#endif

}  // namespace

TInterruptHandler::TInterruptHandler(bool exitOnSecond, int exitStatus, const char* message) {
  gRequests = 0;
  gExitStatus = exitStatus;
  gMessage = message ? message : "";
  gExitOnSecond = exitOnSecond;
#ifdef Q_OS_WIN
  gOldInt = std::signal(SIGINT, OnSignal);
  gOldTerm = std::signal(SIGTERM, OnSignal);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // slow calls carry on; the run reads the count itself
  ::sigaction(SIGINT, &sa, &gOldInt);
  ::sigaction(SIGTERM, &sa, &gOldTerm);
  ::sigaction(SIGHUP, &sa, &gOldHup);  // the terminal closed: stop as asked to
#endif
}

TInterruptHandler::~TInterruptHandler() {
#ifdef Q_OS_WIN
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::signal(SIGINT, gOldInt == SIG_ERR ? SIG_DFL : gOldInt);
  std::signal(SIGTERM, gOldTerm == SIG_ERR ? SIG_DFL : gOldTerm);
#else
  ::sigaction(SIGINT, &gOldInt, nullptr);
  ::sigaction(SIGTERM, &gOldTerm, nullptr);
  ::sigaction(SIGHUP, &gOldHup, nullptr);
#endif
  gExitOnSecond = false;
}

int TInterruptHandler::Requests() { return gRequests.load(); }

void TInterruptHandler::Settle() { gExitOnSecond = false; }

TExitDeferral::TExitDeferral() { gDeferrals.fetch_add(1); }

TExitDeferral::~TExitDeferral() {
  if (gDeferrals.fetch_sub(1) == 1 && gExitOnSecond.load() && gRequests.load() >= 2) ExitNow();
}

void IgnoreFileSizeSignal() {
#ifndef Q_OS_WIN  // no such signal: a write there fails by itself
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}
