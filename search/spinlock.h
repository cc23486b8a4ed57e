// A small lock for the critical sections of the parallel search: a split point's
// picker and shared result, and the booking of threads. Most are held for well
// under a microsecond, so a waiting thread spins on it instead of sleeping in the
// kernel and paying a wake-up on each hand-over. The longest holds are at the
// root's split point: a thread with a new best move reads its variation from the
// table there, and thread 0 reports it (the output line, the search log), both
// under the lock; a thread that has spun a while gives its processor away now and
// then.
#ifndef VARNIC_SEARCH_SPINLOCK_H
#define VARNIC_SEARCH_SPINLOCK_H

#include <atomic>
#include <thread>

class SpinLock {
public:
  void lock() {
    for (int spins = 0; locked.exchange(true, std::memory_order_acquire);)
      // Wait on a plain read, off the line the owner writes until it lets go;
      // now and then give the processor away, in case the owner waits for it.
      while (locked.load(std::memory_order_relaxed))
        if (++spins % 1024 == 0)
          std::this_thread::yield();
        else
          pause();
  }
  bool try_lock() {
    return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire);
  }
  void unlock() { locked.store(false, std::memory_order_release); }

  // One step of a spinning wait: the processor's hint that the thread spins, where
  // it has one, else a yield.
  static void pause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

private:
  std::atomic<bool> locked{ false };
};

#endif
