// The memory gate of a run's workers: what fits is taken at once, what does
// not waits for what is given back, one taker alone gets any amount, and the
// takers are served in the order they came.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/MemoryGate.h"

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

}  // namespace
