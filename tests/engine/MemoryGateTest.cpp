// The memory gate of a run's workers: what fits is taken at once, what does
// not waits for what is given back, one taker alone gets any amount, and the
// takers are served in the order they came. Its size, and the automatic
// number of workers, come from the memory the process may take: its
// address-space and data limits and its control group's limit count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#include "engine/BatchRun.h"
#include "engine/MemoryGate.h"
#include "platform/Machine.h"
#include "settings/SettingsBase.h"

namespace {

using namespace std::chrono_literals;

TEST(MemoryGate, WhatDoesNotFitWaitsInTurnAndOneAloneGetsAnyAmount) {
  TMemoryGate gate(100);
  gate.Take(60);
  gate.Take(40);  // fits exactly
  EXPECT_EQ(gate.Held(), 100);

  // A big taker comes first, then a small one: neither gets in while full,
  // and the small one does not pass the big one once room is made.
  std::mutex m;
  std::vector<int> served;
  std::thread big([&] {
    gate.Take(90);
    std::lock_guard<std::mutex> lock(m);
    served.push_back(90);
  });
  while (gate.Waiting() < 1) std::this_thread::sleep_for(1ms);
  std::thread small([&] {
    gate.Take(10);
    std::lock_guard<std::mutex> lock(m);
    served.push_back(10);
  });
  while (gate.Waiting() < 2) std::this_thread::sleep_for(1ms);
  gate.Give(40);  // 60 held: 10 would fit, 90 not; the big one is first in line
  std::this_thread::sleep_for(20ms);
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(served.empty());
  }
  EXPECT_EQ(gate.Waiting(), 2);
  gate.Give(60);  // empty: the big one, then the small one beside it
  big.join();
  small.join();
  // Which thread records first after both got in is up to the scheduler.
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, (std::vector<int>{10, 90}));
  EXPECT_EQ(gate.Held(), 100);
  gate.Give(100);

  // Alone, more than the whole gate.
  {
    const TMemoryShare share(&gate, 1000);
    EXPECT_EQ(gate.Held(), 1000);
  }
  EXPECT_EQ(gate.Held(), 0);
  // Nothing to take, or no gate: no waiting at all.
  {
    const TMemoryShare none(&gate, 0), unlimited(nullptr, 500);
    EXPECT_EQ(gate.Held(), 0);
  }
}

TEST(MemoryGate, ManyWorkersNeverHoldMoreThanTheGateTogether) {
  TMemoryGate gate(250);
  std::atomic<qint64> most{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < 50; ++i) {
        const TMemoryShare share(&gate, 40 + 10 * ((w + i) % 5));
        for (qint64 seen = most, now = gate.Held(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(100us);
      }
    });
  for (std::thread& t : workers) t.join();
  EXPECT_LE(most, 250);
  EXPECT_GT(most, 80);  // they did run side by side
  EXPECT_EQ(gate.Held(), 0);
}

// /proc/self/cgroup names the group; the tightest limit on the way up holds,
// "max" is none, and v1's limit counts where v2 has none.
TEST(MachineMemory, ControlGroupLimitOfTheProcesssOwnGroup) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const auto put = [&](const QString& file, const QByteArray& text) {
    const QString path = root.path() + file;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  put("/user.slice/memory.max", "max\n");
  put("/user.slice/run.scope/memory.max", "1073741824\n");
  put("/sys.slice/memory.max", "536870912\n");
  put("/sys.slice/app.scope/memory.max", "max\n");
  put("/open.slice/memory.max", "max\n");
  put("/memory/legacy/memory.limit_in_bytes", "268435456\n");
  put("/memory/unlimited/memory.limit_in_bytes", "9223372036854771712\n");
  const struct {
    const char* proc;
    qint64 limit;
  } cases[] = {
      {"0::/user.slice/run.scope\n", qint64(1) << 30},   // its own group's
      {"0::/sys.slice/app.scope\n", qint64(512) << 20},  // the parent's, tighter
      {"0::/open.slice\n", 0},                           // "max": none
      {"0::/\n", 0},
      {"12:pids:/x\n4:cpu,memory:/legacy\n0::/open.slice\n", qint64(256) << 20},  // v1 where v2 has none
      {"4:memory:/unlimited\n", 0},                                               // v1's "unlimited"
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proc);
    EXPECT_EQ(ControlGroupMemoryLimit(QString::fromLatin1(c.proc), root.path()), c.limit);
  }
}

#ifdef Q_OS_LINUX
// Under ulimit -v the gate and the automatic number of workers count the room
// the limit leaves, not the machine's memory.
TEST(MachineMemory, AddressSpaceLimitBoundsTheMemoryAndTheWorkers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more than the limit leaves room for";
#endif
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  const qint64 before = AvailableMemoryBytes();
  ASSERT_GT(before, 0);
  // Room for 512 MB beside what is mapped now.
  QFile statm("/proc/self/statm");
  ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
  const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
  rlimit lim = old;
  lim.rlim_cur = rlim_t(mapped + (qint64(512) << 20));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lim), 0);
  const qint64 limited = AvailableMemoryBytes();
  TOutput automatic;
  automatic.Workers = 0;
  const int workers = RunWorkerCount(automatic, 1000);
  setrlimit(RLIMIT_AS, &old);
  EXPECT_LE(limited, qint64(520) << 20);
  EXPECT_GT(limited, qint64(400) << 20);
  EXPECT_LE(workers, 2);  // a quarter of 512 MB in 64 MB shares
  EXPECT_GE(workers, 1);

  ASSERT_EQ(getrlimit(RLIMIT_DATA, &old), 0);
  lim = old;
  lim.rlim_cur = rlim_t(qint64(3) << 30);
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < lim.rlim_cur) GTEST_SKIP() << "data limit below 3 GB";
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &lim), 0);
  const qint64 data = AvailableMemoryBytes();
  setrlimit(RLIMIT_DATA, &old);
  EXPECT_LE(data, qint64(3) << 30);
}
#endif

}  // namespace
