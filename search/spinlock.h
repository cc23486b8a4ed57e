// A small lock for the critical sections of the parallel search: a split point's
// picker and shared result, and the booking of threads. Nothing is printed, written
// to a file or read from the table while one is held (the root's split point copies
// in a new best move's variation, made beforehand, and reports it after letting go),
// so the holds are short and a waiting thread spins instead of sleeping in the
// kernel and paying a wake-up on each hand-over; a thread that has spun a while
// gives its processor away now and then.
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
