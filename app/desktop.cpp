// Placeholder desktop start until the main window lands.
#include <QApplication>
#include <QLabel>

#include "app/Cli.h"

int RunDesktop(int& argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Corvalen: the main window is not built yet.\nUse 'corvalen stamp' from a terminal.");
  label.setWindowTitle("Corvalen");
  label.setMargin(24);
  label.show();
  return app.exec();
}
