// The command line faces of Corvalen. Each returns the process exit status.
#pragma once

#include <QStringList>

// corvalen tags PHOTO... : the value of every template tag for each photo.
int RunTagsCommand(const QStringList& args);
// corvalen stamp SOURCE DESTINATION [options] : a batch run without a window.
int RunStampCommand(const QStringList& args);
// corvalen watch SOURCE DESTINATION [options] : a hot folder without a window.
int RunWatchCommand(const QStringList& args);
