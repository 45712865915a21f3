// Machine: processor count through Qt (which honours the process's CPU
// affinity), physical memory from the system.
#include "platform/Machine.h"

#include <QThread>

#include <algorithm>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

int ProcessorCount() { return std::max(1, QThread::idealThreadCount()); }

qint64 PhysicalMemoryBytes() {
#if defined(Q_OS_WIN)
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#else
  return 0;
#endif
}
