// FileSettle: what the system tells of a file that may still be growing: its
// size and modification time as precisely as they are kept, and whether
// another program holds it open for writing, where that can be told.
#pragma once

#include <QString>

#include "platform/FileSystem.h"

struct TFileState {
  bool Exists = false;  // a regular file (links followed)
  qint64 Size = 0;
  qint64 ModifiedNs = 0;  // since the epoch, in the file system's precision
  TFileIdentity Identity;

  bool operator==(const TFileState& o) const {
    return Exists == o.Exists && Size == o.Size && ModifiedNs == o.ModifiedNs && Identity == o.Identity;
  }
  bool operator!=(const TFileState& o) const { return !(*this == o); }
};

TFileState FileStateOf(const QString& path);

// True when another handle holds the file open for writing (Windows: an open
// that shares reading only is refused). False where the system cannot tell
// that cheaply (POSIX): the caller then waits for the size to settle.
bool HeldOpenForWriting(const QString& path);
