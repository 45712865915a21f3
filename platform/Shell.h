// Shell: opening a folder in the system file manager.
//
// The batch run reaches this only through its OpenFolder callback, so tests
// never open a file manager.
#pragma once

#include <QString>

// Opens folder (a local folder text) in the desktop's file manager through a
// file URL; no shell and no command line is built from the text. Returns
// whether the desktop accepted the request.
bool OpenFolderInFileManager(const QString& folder);
