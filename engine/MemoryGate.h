// MemoryGate: a share of the machine's memory that the workers of a run take
// from for what a photo needs beyond its streamed strips (the coefficients of
// a progressive picture, of Huffman tables fitted to it, of the lossless
// mode), so that many workers never hold more than the share at once.
//
// Takers are served in the order they came; one alone always gets what it
// asks for, however much, as a one-worker run would: a photo the machine can
// stamp at all is never refused for being stamped beside others, it only
// waits for them.
#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TMemoryGate {
 public:
  explicit TMemoryGate(qint64 capacity) : FCapacity(capacity) {}
  TMemoryGate(const TMemoryGate&) = delete;
  TMemoryGate& operator=(const TMemoryGate&) = delete;

  // Waits until bytes fit beside what the others hold (or nothing is held)
  // and no earlier taker is still waiting, then takes them.
  void Take(qint64 bytes) {
    std::unique_lock<std::mutex> lock(FMutex);
    const std::uint64_t ticket = FNextTicket++;
    FCondition.wait(lock, [&] { return ticket == FServing && (FHeld == 0 || FHeld + bytes <= FCapacity); });
    FHeld += bytes;
    ++FServing;
    lock.unlock();
    FCondition.notify_all();  // the next in line may fit as well
  }

  void Give(qint64 bytes) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FHeld -= bytes;
    }
    FCondition.notify_all();
  }

  qint64 Held() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FHeld;
  }
  // Takers waiting their turn.
  int Waiting() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return int(FNextTicket - FServing);
  }

 private:
  const qint64 FCapacity;
  mutable std::mutex FMutex;
  std::condition_variable FCondition;
  qint64 FHeld = 0;
  std::uint64_t FNextTicket = 0;
  std::uint64_t FServing = 0;
};

// Bytes taken from a gate for as long as it lives (none with a null gate or
// no bytes).
class TMemoryShare {
 public:
  TMemoryShare(TMemoryGate* gate, qint64 bytes) : FGate(bytes > 0 ? gate : nullptr), FBytes(bytes) {
    if (FGate) FGate->Take(FBytes);
  }
  ~TMemoryShare() {
    if (FGate) FGate->Give(FBytes);
  }
  TMemoryShare(const TMemoryShare&) = delete;
  TMemoryShare& operator=(const TMemoryShare&) = delete;

 private:
  TMemoryGate* FGate;
  qint64 FBytes;
};
