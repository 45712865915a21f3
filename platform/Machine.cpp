// Machine: processor count through Qt (which honours the process's CPU
// affinity), physical memory and the process's limits from the system.
#include "platform/Machine.h"

#include <QFile>
#include <QThread>

#include <algorithm>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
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

namespace {

// The smaller of two limits, 0 standing for none.
qint64 Least(qint64 a, qint64 b) {
  if (a <= 0) return std::max<qint64>(b, 0);
  if (b <= 0) return a;
  return std::min(a, b);
}

// A limit file's number; 0 for "max", for nothing readable or for a value no
// machine has (v1 writes its "unlimited" as a page-rounded 2^63 - 1).
qint64 LimitIn(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const qint64 v = f.read(64).trimmed().toLongLong(&ok);
  return ok && v > 0 && v < (qint64(1) << 60) ? v : 0;
}

#if !defined(Q_OS_WIN)
qint64 ResourceLimit(int resource) {
  rlimit lim{};
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 0;
  return qint64(std::min<rlim_t>(lim.rlim_cur, rlim_t(1) << 60));
}

// The address space mapped now (libraries, thread stacks, heaps), which the
// address-space limit counts too.
qint64 MappedBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const qint64 pages = f.read(64).split(' ').value(0).toLongLong(&ok);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return ok && pageSize > 0 ? pages * pageSize : 0;
}
#endif

}  // namespace

qint64 ControlGroupMemoryLimit(const QString& procCgroup, const QString& root) {
  QString unified, v1;  // the group's path in each hierarchy
  for (const QString& line : procCgroup.split(QChar('\n'), Qt::SkipEmptyParts)) {
    // "hierarchy:controllers:path"; the path may hold colons itself.
    const qsizetype a = line.indexOf(QChar(':')), b = a < 0 ? -1 : line.indexOf(QChar(':'), a + 1);
    if (b < 0) continue;
    const QString controllers = line.mid(a + 1, b - a - 1), path = line.mid(b + 1);
    if (line.left(a) == QLatin1String("0") && controllers.isEmpty())
      unified = path;
    else if (controllers.split(QChar(',')).contains(QLatin1String("memory")))
      v1 = path;
  }
  // The group and the groups above it each may limit it; the tightest holds.
  const auto leastUp = [](const QString& top, QString path, const QString& file) {
    qint64 limit = 0;
    while (path.startsWith(QChar('/'))) {
      limit = Least(limit, LimitIn(top + path + QChar('/') + file));
      path.truncate(path.lastIndexOf(QChar('/')));
    }
    return limit;
  };
  qint64 limit = 0;
  if (!unified.isNull()) limit = leastUp(root, unified, QStringLiteral("memory.max"));
  if (limit == 0 && !v1.isNull())
    limit = leastUp(root + QStringLiteral("/memory"), v1, QStringLiteral("memory.limit_in_bytes"));
  return limit;
}

qint64 AvailableMemoryBytes() {
  qint64 memory = PhysicalMemoryBytes();
#if defined(Q_OS_WIN)
  // A job object's limit would count here; a plain process has none.
#else
  if (const qint64 as = ResourceLimit(RLIMIT_AS); as > 0)
    memory = Least(memory, std::max<qint64>(1, as - MappedBytes()));
  memory = Least(memory, ResourceLimit(RLIMIT_DATA));
  QFile cgroup(QStringLiteral("/proc/self/cgroup"));
  if (cgroup.open(QIODevice::ReadOnly))
    memory =
        Least(memory, ControlGroupMemoryLimit(QString::fromUtf8(cgroup.readAll()), QStringLiteral("/sys/fs/cgroup")));
#endif
  return memory;
}

void FitAllocatorToLimits() {
#if defined(__GLIBC__)
  // Two arenas cost no measurable speed with 15 workers (whose big buffers
  // are mapped on their own anyway) and leave the address space to them.
  if (ResourceLimit(RLIMIT_AS) > 0) mallopt(M_ARENA_MAX, 2);
#endif
}
