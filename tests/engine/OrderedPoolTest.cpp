// The ordered pool on its own: results come back in index order whatever
// order they finish in, no more than the window is ever under way or waiting,
// a stop lets what is under way finish and starts nothing more, an item's
// error comes in its turn, and each worker's state lives on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/MemoryGate.h"
#include "engine/OrderedPool.h"

namespace {

using namespace std::chrono_literals;

// A worker's state: made and freed on its thread.
struct TState {
  std::thread::id MadeOn = std::this_thread::get_id();
  std::atomic<int>* FreedElsewhere;
  explicit TState(std::atomic<int>* freedElsewhere) : FreedElsewhere(freedElsewhere) {}
  ~TState() {
    if (std::this_thread::get_id() != MadeOn) ++*FreedElsewhere;
  }
};

TEST(OrderedPool, ResultsComeInOrderAndTheWindowBoundsWhatIsAhead) {
  const int count = 60, workers = 4, window = 6;
  std::atomic<int> freedElsewhere{0}, started{0}, taken{0}, mostAhead{0};
  std::mutex m;
  std::set<std::thread::id> threads;
  {
    TOrderedPool<TState, int> pool(
        count, workers, window, [&] { return std::make_unique<TState>(&freedElsewhere); },
        [&](TState& state, int i) {
          {
            std::lock_guard<std::mutex> lock(m);
            threads.insert(state.MadeOn);
            EXPECT_EQ(state.MadeOn, std::this_thread::get_id());
          }
          const int ahead = ++started - taken;
          for (int seen = mostAhead; ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead);) {
          }
          // Early items are slow, so later ones finish first.
          std::this_thread::sleep_for(i % 7 == 0 ? 8ms : 1ms);
          return i * i;
        });
    for (int i = 0; i < count; ++i) {
      const std::optional<int> r = pool.Next({}, 5);
      ASSERT_TRUE(r.has_value()) << i;
      EXPECT_EQ(*r, i * i);
      ++taken;
    }
    EXPECT_FALSE(pool.Next({}, 5).has_value());  // all taken
    EXPECT_EQ(pool.Started(), count);
  }
  EXPECT_EQ(int(threads.size()), workers);
  EXPECT_EQ(freedElsewhere, 0);
  // Started and not yet taken: the window, and the one being taken.
  EXPECT_LE(mostAhead, window + 1);
}

TEST(OrderedPool, StopStartsNothingMoreAndHoldWaits) {
  std::atomic<int> freedElsewhere{0};
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  TOrderedPool<TState, int> pool(
      100, 3, 6, [&] { return std::make_unique<TState>(&freedElsewhere); },
      [&](TState&, int i) {
        while (i == 0 && !release) std::this_thread::sleep_for(1ms);
        ++done;
        return i;
      },
      true);
  // Held from the start: nothing begins, whatever the taker waits.
  int wakes = 0;
  std::optional<int> first = pool.Next(
      [&] {
        if (++wakes == 5) {
          EXPECT_EQ(pool.Started(), 0);
          pool.Hold(false);
        }
        if (wakes == 10) release = true;
      },
      2);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, 0);
  EXPECT_GE(wakes, 10);
  pool.Stop();
  const int started = pool.Started();
  EXPECT_LE(started, 1 + 6);
  // What had started still comes, in order; then nothing.
  int next = 1;
  while (const std::optional<int> r = pool.Next({}, 2)) EXPECT_EQ(*r, next++);
  EXPECT_EQ(next, started);
  EXPECT_EQ(pool.Started(), started);
}

// With costs, a worker takes the costliest item free in the look-ahead (one
// that costs little more than the first free one does not jump ahead), and
// the results still come back in order.
TEST(OrderedPool, CostliestItemsInTheLookAheadStartFirst) {
  const std::vector<std::int64_t> costs{10, 12, 30, 10, 10, 10, 10, 80, 10};
  std::vector<int> order;
  TOrderedPool<int, int>* self = nullptr;
  std::mutex m;
  std::condition_variable cv;
  TOrderedPool<int, int> pool(
      int(costs.size()), 1, 4, [] { return std::make_unique<int>(0); },
      [&](int&, int i) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return self != nullptr; });
        order.push_back(i);
        // The first look-ahead handed out, the rest waits until 0 .. 3 are taken.
        if (order.size() == 4) self->Hold(true);
        return i * 10;
      },
      false, std::chrono::milliseconds(0), costs);
  {
    std::lock_guard<std::mutex> lock(m);
    self = &pool;
  }
  cv.notify_all();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Next({}, 5).value(), i * 10);
  pool.Hold(false);
  for (int i = 4; i < int(costs.size()); ++i) EXPECT_EQ(pool.Next({}, 5).value(), i * 10);
  EXPECT_FALSE(pool.Next({}, 5).has_value());
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3, 7, 4, 5, 6, 8}));
}

// After a stop, what comes back ends at the first item that never started;
// one handed out beyond it finishes and is dropped.
TEST(OrderedPool, AStopEndsTheResultsAtTheFirstItemNeverStarted) {
  TOrderedPool<int, int>* self = nullptr;
  std::mutex m;
  std::condition_variable cv;
  std::atomic<int> done{0};
  std::vector<int> order;
  {
    TOrderedPool<int, int> pool(
        6, 1, 4, [] { return std::make_unique<int>(0); },
        [&](int&, int i) {
          std::unique_lock<std::mutex> lock(m);
          cv.wait(lock, [&] { return self != nullptr; });
          order.push_back(i);
          self->Stop();
          ++done;
          return i;
        },
        false, std::chrono::milliseconds(0), {1, 1, 1, 9, 1, 1});
    {
      std::lock_guard<std::mutex> lock(m);
      self = &pool;
    }
    cv.notify_all();
    EXPECT_FALSE(pool.Next({}, 5).has_value());
    EXPECT_EQ(pool.Started(), 1);
    EXPECT_TRUE(pool.IsStarted(3));
    EXPECT_FALSE(pool.IsStarted(0));
  }
  EXPECT_EQ(order, std::vector<int>{3});
  EXPECT_EQ(done, 1);
}

// Handed out costliest first, items that take their cost from a memory gate
// never hold more than it has, and all come back in order.
TEST(OrderedPool, ItemsHandedOutByCostStayWithinTheMemoryGate) {
  std::vector<std::int64_t> costs;
  for (int i = 0; i < 40; ++i) costs.push_back(i % 5 == 0 ? 90 : 10 + i % 3);
  TMemoryGate gate(100);
  std::atomic<std::int64_t> mostHeld{0};
  TOrderedPool<int, int> pool(
      int(costs.size()), 4, 8, [] { return std::make_unique<int>(0); },
      [&](int&, int i) {
        const TMemoryShare share(&gate, costs[size_t(i)]);
        const std::int64_t held = gate.Held();
        for (std::int64_t seen = mostHeld; held > seen && !mostHeld.compare_exchange_weak(seen, held);) {
        }
        std::this_thread::sleep_for(1ms);
        return i;
      },
      false, std::chrono::milliseconds(0), costs);
  for (int i = 0; i < int(costs.size()); ++i) EXPECT_EQ(pool.Next({}, 5).value(), i);
  EXPECT_LE(mostHeld, 100);
  EXPECT_EQ(gate.Held(), 0);
}

TEST(OrderedPool, AnItemsErrorComesInItsTurn) {
  std::atomic<int> freedElsewhere{0};
  TOrderedPool<TState, int> pool(
      10, 4, 4, [&] { return std::make_unique<TState>(&freedElsewhere); },
      [](TState&, int i) {
        if (i == 3) throw std::runtime_error("item 3");
        return i;
      });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.Next({}, 5).value(), i);
  EXPECT_THROW(pool.Next({}, 5), std::runtime_error);
  // The pool goes on; the taker decides what an error means.
  EXPECT_EQ(pool.Next({}, 5).value(), 4);
}

TEST(OrderedPool, AWorkerThatCannotStartEndsThePool) {
  std::atomic<int> made{0};
  std::atomic<bool> heard{false};
  TOrderedPool<int, int> pool(
      10, 2, 4,
      [&]() -> std::unique_ptr<int> {
        if (++made == 1) throw std::runtime_error("no memory");
        // The other worker starts only once the taker has heard (or after
        // long enough to show a pool that never tells): otherwise it could
        // finish every item before the failure is recorded.
        for (int i = 0; !heard && i < 30000; ++i) std::this_thread::sleep_for(1ms);
        return std::make_unique<int>(0);
      },
      [](int&, int i) { return i; });
  bool threw = false;
  try {
    for (int i = 0; i < 10; ++i) pool.Next({}, 5);
  } catch (const std::runtime_error& e) {
    threw = std::string(e.what()) == "no memory";
  }
  heard = true;
  EXPECT_TRUE(threw);
}

// After an item ran out of memory beside the others the pool narrows: half
// of those under way at most from then on, and every item still comes back.
TEST(OrderedPool, NarrowedPoolRunsFewerItemsAtOnce) {
  std::mutex m;
  std::condition_variable cv;
  int started = 0, active = 0, mostAfter = 0;
  bool narrowed = false;
  TOrderedPool<int, int>* self = nullptr;
  TOrderedPool<int, int> pool(
      40, 4, 8, [] { return std::make_unique<int>(0); },
      [&](int&, int i) {
        std::unique_lock<std::mutex> lock(m);
        ++active;
        if (i >= 4) mostAfter = std::max(mostAfter, active);
        if (i < 4) {
          // The first four are all under way when the first one narrows.
          ++started;
          cv.notify_all();
          cv.wait(lock, [&] { return started == 4 && self; });
          if (i == 0) {
            self->Narrow();
            narrowed = true;
            cv.notify_all();
          }
          cv.wait(lock, [&] { return narrowed; });
        }
        --active;
        return i;
      });
  {
    std::lock_guard<std::mutex> lock(m);
    self = &pool;
  }
  cv.notify_all();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(pool.Next({}, 5).value(), i);
  EXPECT_EQ(pool.Limit(), 2);
  EXPECT_GE(mostAfter, 1);
  EXPECT_LE(mostAfter, 2);
}

// A worker that finds no memory for its state leaves the items to the others;
// only when none can start does the pool end, with the allocation's error.
TEST(OrderedPool, AWorkerShortOfMemoryLeavesItsItemsToTheOthers) {
  std::atomic<int> made{0};
  TOrderedPool<int, int> pool(
      10, 3, 4,
      [&]() -> std::unique_ptr<int> {
        if (++made <= 2) throw std::bad_alloc();
        return std::make_unique<int>(0);
      },
      [](int&, int i) { return i; });
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pool.Next({}, 5).value(), i);

  TOrderedPool<int, int> none(
      10, 3, 4, []() -> std::unique_ptr<int> { throw std::bad_alloc(); }, [](int&, int i) { return i; });
  EXPECT_THROW(none.Next({}, 5), std::bad_alloc);
}

}  // namespace
