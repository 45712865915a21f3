// MetadataFile: whole files in, whole files out (see MetadataFile.h).
#include "metadata/MetadataFile.h"

#include "metadata/container/StreamHelper.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace {

// Moves whole files between disk and memory and turns each failure into an exception whose text is
// built here from the action, the quoted file name and Qt's reason. Writing goes through
// QSaveFile, so the target is replaced at the commit and not while bytes are still arriving.
std::string FileError(const char* what, const QString& fileName, const QString& reason) {
  return std::string(what) + " \"" + fileName.toStdString() + "\". " + reason.toStdString();
}

}  // namespace

void OpenForReading(QFile& file) {
  if (!file.open(QIODevice::ReadOnly))
    throw EReadError(FileError("Cannot open file", file.fileName(), file.errorString()));
}

QByteArray ReadWholeFile(const QString& fileName) {
  QFile File(fileName);
  OpenForReading(File);
  QByteArray Bytes = File.readAll();
  // readAll has no failure result of its own and returns what it got, so the error state tells a
  // broken read from an empty file.
  if (File.error() != QFileDevice::NoError)
    throw EReadError(FileError("Cannot read file", fileName, File.errorString()));
  return Bytes;
}

void WriteWholeFile(const QString& fileName, const QByteArray& bytes) {
  QSaveFile File(fileName);
  QString Reason;
  if (!File.open(QIODevice::WriteOnly)) {
    Reason = File.errorString();
  } else if (File.write(bytes) != bytes.size()) {
    Reason = File.errorString();
    File.cancelWriting();
  } else if (CommitWholeFile(File, &Reason)) {
    return;
  }
  throw EWriteError(FileError("Cannot write file", fileName, Reason));
}
