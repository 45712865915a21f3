// OrderedPool: items worked on by several threads and taken back strictly in
// the order of their index, whatever order they finish in.
//
// Each worker thread makes its own state (its image objects, renderer and
// buffers, in the batch run) when it starts and frees it on the same thread
// when it ends, so nothing written during the work is shared between workers.
// At most Window items are started ahead of the one the taker waits for, so a
// slow item never lets finished ones pile up without bound. Within that
// look-ahead the items may be handed out by their expected cost, the
// costliest first, so that a large item does not start last and keep the
// others waiting at the end; they are still taken back in order. Stop and Hold
// keep new items from starting; items under way always finish, and their
// results go to the taker or, if never taken (one handed out early, beyond an
// item that never started), are dropped when the pool goes.
// Narrow lowers for good how many items run at once (the workers beyond it
// end); a worker that finds no memory for its state leaves the items to the
// others.
//
// The synchronisation is std::mutex and std::condition_variable only, which
// thread sanitizers understand.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

template <class TState, class TResult>
class TOrderedPool {
 public:
  using TMake = std::function<std::unique_ptr<TState>()>;
  using TWork = std::function<TResult(TState& state, int index)>;

  // Starts workers threads for the items 0 .. count - 1 (held from the start
  // when held is set). Thread k begins k x stagger after the first, so that
  // the first items do not all make their first demands at one moment.
  // costs: each item's expected cost (empty: the items go out in order).
  TOrderedPool(int count, int workers, int window, TMake make, TWork work, bool held = false,
               std::chrono::milliseconds stagger = std::chrono::milliseconds(0), std::vector<std::int64_t> costs = {})
      : FCount(count),
        FWindow(std::max(1, window)),
        FMake(std::move(make)),
        FWork(std::move(work)),
        FCosts(std::move(costs)),
        FSlots(size_t(FWindow)),
        FHeld(held) {
    const int n = std::max(1, std::min(workers, count));
    FThreads.reserve(size_t(n));
    // Every worker counts before the first starts: one that finds no memory
    // at once must not take itself for the last.
    FLive = n;
    for (int i = 0; i < n; ++i) {
      // Short of memory for another thread's stack, the threads made so far
      // do the work; only when not even one can be made is there no pool.
      try {
        FThreads.emplace_back([this, start = i * stagger] { WorkerLoop(start); });
      } catch (const std::system_error&) {
        if (i == 0) throw;
        Unmade(n - i);
        break;
      }
    }
  }

  // Stops, waits for the items under way and drops the results not taken.
  ~TOrderedPool() {
    Stop();
    for (std::thread& t : FThreads) t.join();
  }

  TOrderedPool(const TOrderedPool&) = delete;
  TOrderedPool& operator=(const TOrderedPool&) = delete;

  // The result of the next item in order, once it is done: its work's
  // exception is thrown here, in its turn. Empty when the item was never
  // started because the pool was stopped (or all items were taken). While it
  // waits, onWake is called at least every pollMs milliseconds and soon after
  // every Wake, without the pool's lock held (it may Stop or Hold).
  std::optional<TResult> Next(const std::function<void()>& onWake, int pollMs) {
    std::unique_lock<std::mutex> lock(FMutex);
    const int index = FTaken;
    for (;;) {
      if (FFailure) std::rethrow_exception(FFailure);
      TSlot& slot = FSlots[size_t(index % FWindow)];
      if (index < FCount && slot.Done && slot.Index == index) {
        std::optional<TResult> result = std::move(slot.Result);
        const std::exception_ptr error = slot.Error;
        slot = TSlot();
        ++FTaken;
        lock.unlock();
        FWorkCondition.notify_all();
        if (error) std::rethrow_exception(error);
        return result;
      }
      if (index >= FCount || (!StartedLocked(index) && FStopped)) return std::nullopt;
      FWoken = false;
      lock.unlock();
      if (onWake) onWake();
      lock.lock();
      FDoneCondition.wait_for(lock, std::chrono::milliseconds(pollMs), [&] {
        return FWoken || FFailure || (slot.Done && slot.Index == index) || (!StartedLocked(index) && FStopped);
      });
    }
  }

  // No item starts any more.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStopped = true;
    }
    FWorkCondition.notify_all();
    FDoneCondition.notify_all();
  }

  // While held, no item starts; the items under way go on.
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FHeld == held) return;
      FHeld = held;
    }
    FWorkCondition.notify_all();
  }

  // Has the taker's OnWake called soon (from a worker, to report progress).
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FWoken = true;
    }
    FDoneCondition.notify_all();
  }

  // Fewer items at once from now on (after one ran out of memory beside the
  // others): half as many as are under way, at least one. The items under
  // way finish; the workers beyond the limit then end.
  void Narrow() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FLimit = std::max(1, std::min(FLimit, FActive) / 2);
    }
    FWorkCondition.notify_all();  // the idle ones beyond it end now
  }
  // How many items may be under way at once now.
  int Limit() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::min(FLimit, int(FThreads.size()));
  }

  // How many items have started so far (they all finish).
  int Started() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FStarted;
  }
  bool IsStarted(int index) const {
    std::lock_guard<std::mutex> lock(FMutex);
    return StartedLocked(index);
  }
  int Workers() const { return int(FThreads.size()); }

 private:
  struct TSlot {
    int Index = -1;  // the item started in the slot
    bool Done = false;
    std::optional<TResult> Result;
    std::exception_ptr Error;
  };

  void WorkerLoop(std::chrono::milliseconds start) {
    if (start.count() > 0) {
      std::unique_lock<std::mutex> lock(FMutex);
      if (FWorkCondition.wait_for(lock, start, [&] { return FStopped; })) return;
    }
    std::unique_ptr<TState> state;
    try {
      state = FMake();
    } catch (const std::bad_alloc&) {
      Quit(std::current_exception());
      return;
    } catch (...) {
      Quit(std::current_exception(), true);
      return;
    }
    for (;;) {
      int index = 0;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWorkCondition.wait(lock, [&] {
          return FStopped || FNext >= FCount || FLive > FLimit ||
                 (!FHeld && FNext < FTaken + FWindow && FActive < FLimit);
        });
        // Beyond the limit a worker ends, and what its state holds (a photo
        // worker's buffers) goes with it.
        if (FStopped || FNext >= FCount || FLive > FLimit) {
          --FLive;
          break;
        }
        index = TakeItem();
        ++FActive;
      }
      std::optional<TResult> result;
      std::exception_ptr error;
      try {
        result.emplace(FWork(*state, index));
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(FMutex);
        TSlot& slot = FSlots[size_t(index % FWindow)];
        slot.Index = index;
        slot.Done = true;
        slot.Result = std::move(result);
        slot.Error = error;
        --FActive;
      }
      FDoneCondition.notify_all();
      FWorkCondition.notify_all();  // one held back by the limit may start now
    }
    state.reset();  // on the thread that made it
  }

  // Under the lock. Taken back, or started in its slot.
  bool StartedLocked(int index) const {
    if (index < FNext) return true;
    const TSlot& slot = FSlots[size_t(index % FWindow)];
    return index < FTaken + FWindow && slot.Index == index;
  }

  // Under the lock, with an item free in the look-ahead: the costliest of
  // them, unless it costs little more than the first (then the first, so
  // that items of about one cost go in order), and marks it started.
  int TakeItem() {
    int index = FNext;
    if (!FCosts.empty()) {
      const int end = std::min(FCount, FTaken + FWindow);
      for (int i = FNext + 1; i < end; ++i)
        if (!StartedLocked(i) && FCosts[size_t(i)] > FCosts[size_t(index)]) index = i;
      if (FCosts[size_t(index)] <= FCosts[size_t(FNext)] + FCosts[size_t(FNext)] / 4) index = FNext;
    }
    TSlot& slot = FSlots[size_t(index % FWindow)];
    slot = TSlot();
    slot.Index = index;
    ++FStarted;
    while (FNext < FCount && StartedLocked(FNext)) ++FNext;
    return index;
  }

  // A worker that cannot even start for want of memory leaves the items to
  // the others; when none is left while items wait, or it failed otherwise,
  // the pool ends and the taker hears why.
  void Quit(std::exception_ptr error, bool fatal = false) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      --FLive;
      FLastQuit = error;
      if (!fatal && (FLive > 0 || FStopped || FNext >= FCount)) return;
      if (!FFailure) FFailure = error;
      FStopped = true;
    }
    FWorkCondition.notify_all();
    FDoneCondition.notify_all();
  }
  // Workers counted that were never made; if those made have all quit
  // meanwhile, the last one's reason ends the pool.
  void Unmade(int count) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FLive -= count;
      if (FLive > 0 || FStopped || FNext >= FCount || !FLastQuit) return;
      if (!FFailure) FFailure = FLastQuit;
      FStopped = true;
    }
    FWorkCondition.notify_all();
    FDoneCondition.notify_all();
  }

  const int FCount;
  const int FWindow;
  const TMake FMake;
  const TWork FWork;
  const std::vector<std::int64_t> FCosts;

  mutable std::mutex FMutex;
  std::condition_variable FWorkCondition;  // workers wait here for an item
  std::condition_variable FDoneCondition;  // the taker waits here for its item
  std::vector<TSlot> FSlots;               // item i in slot i % Window
  bool FHeld = false;
  int FNext = 0;     // the first item not started (those before it all are)
  int FStarted = 0;  // items started
  int FTaken = 0;    // items taken back
  bool FStopped = false;
  bool FWoken = false;
  int FLive = 0;         // workers that have not quit
  int FActive = 0;       // items under way
  int FLimit = 1 << 30;  // items allowed under way at once, once narrowed
  std::exception_ptr FFailure;
  std::exception_ptr FLastQuit;       // why the last worker that quit did
  std::vector<std::thread> FThreads;  // last: started once everything else is ready
};
