// MetadataFile: whole files in, whole files out (see MetadataFile.h).
#include "metadata/MetadataFile.h"

#include "metadata/container/StreamHelper.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace {

std::string FileError(const char* What, const QString& FileName, const QString& Reason) {
  return std::string(What) + " \"" + FileName.toStdString() + "\". " + Reason.toStdString();
}

}  // namespace

void OpenForReading(QFile& File) {
  if (!File.open(QIODevice::ReadOnly))
    throw EReadError(FileError("Cannot open file", File.fileName(), File.errorString()));
}

QByteArray ReadWholeFile(const QString& FileName) {
  QFile File(FileName);
  OpenForReading(File);
  QByteArray Bytes = File.readAll();
  if (File.error() != QFileDevice::NoError)
    throw EReadError(FileError("Cannot read file", FileName, File.errorString()));
  return Bytes;
}

void WriteWholeFile(const QString& FileName, const QByteArray& Bytes) {
  QSaveFile File(FileName);
  QString Reason;
  if (!File.open(QIODevice::WriteOnly)) {
    Reason = File.errorString();
  } else if (File.write(Bytes) != Bytes.size()) {
    Reason = File.errorString();
    File.cancelWriting();
  } else if (CommitWholeFile(File, &Reason)) {
    return;
  }
  throw EWriteError(FileError("Cannot write file", FileName, Reason));
}
