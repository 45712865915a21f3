// WholeFile: commits a QSaveFile only when every byte has reached the disk.
//
// QSaveFile::commit (Qt 6.4) answers true even when writing out its buffer
// failed part-way, as on a full disk: the target is then replaced by a
// truncated file and the failure is reported as success. Flushing first and
// checking the result closes that gap.
#pragma once

class QSaveFile;
class QString;

// Flushes and syncs the file, then commits it. On failure the temporary file
// is discarded, the target stays as it was, and error (when given) holds the
// reason ("No space left on device", ...).
bool CommitWholeFile(QSaveFile& file, QString* error = nullptr);
