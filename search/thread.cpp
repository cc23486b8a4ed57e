#include "search/thread.h"

ThreadsManager TM;

void ThreadsManager::init_threads() {
  AllThreadsShouldExit = false;
  AllThreadsShouldSleep = true;
  ActiveThreads = 1;
  for (int i = 0; i < MAX_THREADS; i++) {
    threads[i].splitPoint = nullptr;
    threads[i].activeSplitPoints = 0;
    threads[i].nodes = 0;
    threads[i].betaCutOffs[WHITE] = threads[i].betaCutOffs[BLACK] = 0;
    // No helper thread is started yet: the others stay asleep for good.
    threads[i].state = (i == 0 ? THREAD_SEARCHING : THREAD_SLEEPING);
  }
}

void ThreadsManager::exit_threads() {
  AllThreadsShouldExit = true;
  for (int i = 1; i < MAX_THREADS; i++)
    threads[i].state = THREAD_TERMINATED;
}

void ThreadsManager::resetNodeCounters() {
  for (int i = 0; i < MAX_THREADS; i++)
    threads[i].nodes.store(0, std::memory_order_relaxed);
}

void ThreadsManager::resetBetaCounters() {
  for (int i = 0; i < MAX_THREADS; i++) {
    threads[i].betaCutOffs[WHITE].store(0, std::memory_order_relaxed);
    threads[i].betaCutOffs[BLACK].store(0, std::memory_order_relaxed);
  }
}

uint64_t ThreadsManager::nodes_searched() const {
  uint64_t result = 0;
  for (int i = 0; i < ActiveThreads; i++)
    result += threads[i].nodes.load(std::memory_order_relaxed);
  return result;
}

void ThreadsManager::get_beta_counters(Color us, int64_t& our, int64_t& their) const {
  our = their = 0;
  for (int i = 0; i < MAX_THREADS; i++) {
    our += int64_t(threads[i].betaCutOffs[us].load(std::memory_order_relaxed));
    their += int64_t(threads[i].betaCutOffs[opposite_color(us)].load(std::memory_order_relaxed));
  }
}

bool ThreadsManager::available_thread_exists(int master) const {
  for (int i = 0; i < ActiveThreads; i++)
    if (thread_is_available(i, master))
      return true;
  return false;
}

bool ThreadsManager::thread_is_available(int slave, int master) const {
  if (threads[slave].state != THREAD_AVAILABLE || slave == master)
    return false;

  int localActiveSplitPoints = threads[slave].activeSplitPoints;
  if (localActiveSplitPoints == 0 || ActiveThreads == 2)
    return true;

  // The helpful-master rule needs the split-point stacks of the parallel search.
  return false;
}

void ThreadsManager::wake_sleeping_threads() { AllThreadsShouldSleep = false; }

void ThreadsManager::put_threads_to_sleep() { AllThreadsShouldSleep = true; }

bool ThreadsManager::split(const Position&, SearchStack*, int, Value*, const Value, Value*,
                           const Depth, bool, int*, MovePicker*, int, bool) {
  return false;
}

void init_threads() { TM.init_threads(); }

void exit_threads() { TM.exit_threads(); }

uint64_t nodes_searched() { return TM.nodes_searched(); }
