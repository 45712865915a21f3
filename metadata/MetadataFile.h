// MetadataFile: the whole-file reading and writing behind the file-name forms
// of the EXIF, IPTC and XMP objects. Every error names the file, so that the
// log says which photo failed and why.
#pragma once

#include <QByteArray>

class QFile;
class QString;

// Opens the file for reading; one that cannot be opened raises EReadError
// naming it.
void OpenForReading(QFile& file);

// Every byte of the file; EReadError naming it when it cannot be read.
QByteArray ReadWholeFile(const QString& fileName);

// Replaces the file with bytes once every one of them is on the disk; until
// then, and when that fails, the file stays as it was. A failure raises
// EWriteError naming the file and the reason.
void WriteWholeFile(const QString& fileName, const QByteArray& bytes);
