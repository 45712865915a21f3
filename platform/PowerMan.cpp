// PowerMan: the power-off request, through the Windows API or systemd's
// systemctl, with fixed arguments only.
#include "platform/PowerMan.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool SystemShutdown(unsigned flags) {
#ifdef Q_OS_WIN
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  return ExitWindowsEx(flags, 0) != 0;
#else
  QString verb;
  if (flags & sfPowerOff)
    verb = QStringLiteral("poweroff");
  else if (flags & sfReboot)
    verb = QStringLiteral("reboot");
  else if (flags & sfShutdown)
    verb = QStringLiteral("halt");
  else
    return false;
  // Fixed arguments only; the program is looked up on the system path, never in
  // the current folder.
  const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
  if (systemctl.isEmpty()) return false;
  QStringList args{verb};
  // Forced: do not let inhibitors or other logged-in users veto the request.
  if (flags & sfForce) args << QStringLiteral("--ignore-inhibitors") << QStringLiteral("--no-ask-password");
  return QProcess::execute(systemctl, args) == 0;
#endif
}
