// A small lock for the short critical sections of the parallel search (a split
// point's picker and shared result, the booking of threads): held for well under
// a microsecond, so a waiting thread spins on it instead of sleeping in the kernel
// and paying a wake-up on each hand-over.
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
  bool try_lock() { return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire); }
  void unlock() { locked.store(false, std::memory_order_release); }

private:
  static void pause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  std::atomic<bool> locked{false};
};

#endif
