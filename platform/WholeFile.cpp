// WholeFile: flush, sync and only then commit (see WholeFile.h for why).
#include "platform/WholeFile.h"

#include <QSaveFile>
#include <QString>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool Fail(QSaveFile& file, QString* error, const QString& reason) {
  if (error) *error = reason;
  file.cancelWriting();
  return false;
}

}  // namespace

bool CommitWholeFile(QSaveFile& File, QString* Error) {
  // A short write leaves no error on the file, only errno tells why.
  errno = 0;
  if (!File.flush()) {
    const int code = errno;
    return Fail(File, Error, code != 0 ? qt_error_string(code) : File.errorString());
  }
#ifdef Q_OS_UNIX
  // Space can also run out when the data is written back (delayed allocation,
  // network file systems); commit ignores what its own sync says.
  if (File.handle() >= 0 && ::fsync(File.handle()) != 0 && errno != EINVAL && errno != EROFS) {
    const int code = errno;
    return Fail(File, Error, qt_error_string(code));
  }
#endif
  if (!File.commit()) {
    if (Error) *Error = File.errorString();
    return false;
  }
  return true;
}
