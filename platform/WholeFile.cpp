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

bool CommitWholeFile(QSaveFile& file, QString* error) {
  // A short write leaves no error on the file, only errno tells why.
  errno = 0;
  if (!file.flush()) {
    const int code = errno;
    return Fail(file, error, code != 0 ? qt_error_string(code) : file.errorString());
  }
#ifdef Q_OS_UNIX
  // Space can also run out when the data is written back (delayed allocation,
  // network file systems); commit ignores what its own sync says.
  if (file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
    const int code = errno;
    return Fail(file, error, qt_error_string(code));
  }
#endif
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
