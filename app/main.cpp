// Corvalen's entry point: a sub-command runs headless, no argument starts the window.
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "cli/Cli.h"
#include "platform/Interrupt.h"
#include "platform/Machine.h"
#include "settings/SettingsStore.h"
#include "ui/Desktop.h"

static QtMessageHandler gQtHandler = nullptr;

// Without XDG_RUNTIME_DIR (containers, cron, CI) Qt notes where it puts its
// runtime files instead; that is no concern of the user's, so that one note is
// dropped and every other message goes on as before.
static void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (gQtHandler) gQtHandler(type, context, message);
}

// Writes a translated text whose "%1" takes the bytes of value as they are: an
// argument from the command line need not be valid text.
static void PrintFilled(std::FILE* to, const char* text, const QByteArray& value) {
  const QByteArray pattern = QCoreApplication::translate("main", text).toLocal8Bit();
  const qsizetype at = pattern.indexOf("%1");
  std::fputs(at < 0 ? pattern.constData() : QByteArray(pattern.left(at) + value + pattern.mid(at + 2)).constData(), to);
}

static void PrintUsage() {
  PrintFilled(
      stdout,
      QT_TRANSLATE_NOOP("main",
                        "Usage: corvalen                          start the desktop program\n"
                        "       corvalen stamp SOURCE DESTINATION [options]\n"
                        "                                         stamp a folder of photos without a window\n"
                        "       corvalen watch SOURCE DESTINATION [options]\n"
                        "                                         stamp every photo that arrives in a folder\n"
                        "       corvalen tags PHOTO...            show what each template tag gives for photos\n"
                        "       corvalen --help | --version\n"
                        "Run 'corvalen stamp --help' or 'corvalen tags --help' for their options.\n"
                        "\n"
                        "Settings: %1\n"),
      UserSettingsStore().toLocal8Bit());
}

int main(int argc, char** argv) {
  gQtHandler = qInstallMessageHandler(QuietMessages);
  IgnoreFileSizeSignal();
  FitAllocatorToLimits();
  if (argc >= 2) {
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "--help") || !std::strcmp(cmd, "-h")) {
      PrintUsage();
      return 0;
    }
    if (!std::strcmp(cmd, "--version")) {
      std::printf("corvalen %s\n", CORVALEN_VERSION);
      return 0;
    }
    if (!std::strcmp(cmd, "stamp") || !std::strcmp(cmd, "tags") || !std::strcmp(cmd, "watch")) {
      // Text is drawn with Qt's font engine, which needs a GUI application but no screen.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      QStringList args = app.arguments().mid(2);
      if (!std::strcmp(cmd, "watch")) return RunWatchCommand(args);
      return !std::strcmp(cmd, "stamp") ? RunStampCommand(args) : RunTagsCommand(args);
    }
    PrintFilled(stderr, QT_TRANSLATE_NOOP("main", "corvalen: unknown command '%1'\n"), cmd);
    PrintUsage();
    return 2;
  }
  return RunDesktop(argc, argv);
}
