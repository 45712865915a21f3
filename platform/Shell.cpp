// Shell: a folder handed to the desktop's file manager.
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenFolderInFileManager(const QString& folder) {
  if (folder.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
