// Start-up of the desktop program: the main window first (it loads the
// settings), then the secondary windows in their fixed order.
#include <QApplication>
#include <QIcon>
#include <QScreen>

#include "settings/SettingsBase.h"
#include "ui/Desktop.h"
#include "ui/Languages.h"
#include "ui/MainWindow.h"

int RunDesktop(int& argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Corvalen");
  // Ties the windows to the installed menu entry and its icon (no icon when
  // run from the build folder).
  QGuiApplication::setDesktopFileName("com.quenderby.corvalen");
  QApplication::setWindowIcon(QIcon::fromTheme("corvalen"));
  // The language is chosen before the first window is made; a change in the
  // settings window takes effect at the next start.
  {
    TSettings stored;
    stored.Load();
    InstallLanguage(ResolvedLanguage(stored.Common.Language));
  }
  auto* main = new TMainWindow;
  main->CreateSecondaryWindows();
  QObject::connect(main, &TMainWindow::ClosedAfterRun, &app, &QApplication::quit, Qt::QueuedConnection);
  // The main window opens in the centre of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    main->move(screen->availableGeometry().center() - main->rect().center());
  main->show();
  const int status = app.exec();
  // Destroying the main window saves the settings.
  delete main;
  return status;
}
