// Search threads: the thread records (states, node and cut-off counters), split
// points, start-up and shutdown.
#ifndef VARNIC_SEARCH_THREAD_H
#define VARNIC_SEARCH_THREAD_H

#include <atomic>
#include <cstdint>

#include "core/types.h"

class MovePicker;
class Position;
struct SearchStack;

// Threads the search runs on at most, whatever the "Threads" option says, until
// the parallel search at split points is in place.
const int MaxSearchThreadsInUse = 1;

enum ThreadState {
  THREAD_SEARCHING = 0,      // searching, or a master returning from its split point
  THREAD_AVAILABLE = 1,      // idle and spinning, may be booked
  THREAD_SLEEPING = 2,       // blocked between searches
  THREAD_BOOKED = 3,         // reserved by a split point, not yet released to work
  THREAD_WORKISWAITING = 4,  // its stack is ready: start searching
  THREAD_TERMINATED = 5      // left its idle loop for good
};

// A node whose remaining moves several threads share. Only the stop chain exists
// while the search runs on one thread.
struct SplitPoint {
  SplitPoint* parent;
  std::atomic<bool> stopRequest;
};

struct Thread {
  SplitPoint* splitPoint;
  std::atomic<int> activeSplitPoints;
  // Written only by the thread itself, summed by thread 0.
  std::atomic<uint64_t> nodes;
  std::atomic<uint64_t> betaCutOffs[2];
  std::atomic<ThreadState> state;
  unsigned char pad[64];  // keeps neighbouring records off one cache line
};

class ThreadsManager {
public:
  void init_threads();
  void exit_threads();

  int active_threads() const { return ActiveThreads; }
  void set_active_threads(int newActiveThreads) { ActiveThreads = newActiveThreads; }

  void incrementNodeCounter(int threadID) {
    std::atomic<uint64_t>& n = threads[threadID].nodes;
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void incrementBetaCounter(Color us, Depth d, int threadID) {
    std::atomic<uint64_t>& b = threads[threadID].betaCutOffs[us];
    b.store(b.load(std::memory_order_relaxed) + uint64_t(int(d)), std::memory_order_relaxed);
  }
  void resetNodeCounters();
  void resetBetaCounters();
  uint64_t nodes_searched() const;
  void get_beta_counters(Color us, int64_t& our, int64_t& their) const;

  bool available_thread_exists(int master) const;
  bool thread_is_available(int slave, int master) const;
  bool thread_should_stop(int threadID) const {
    for (SplitPoint* sp = threads[threadID].splitPoint; sp; sp = sp->parent)
      if (sp->stopRequest.load(std::memory_order_relaxed))
        return true;
    return false;
  }

  void wake_sleeping_threads();
  void put_threads_to_sleep();

  // Tries to share the remaining moves of a node with idle threads; true if they
  // were searched that way. Refuses (false) while the search runs on one thread.
  bool split(const Position& pos, SearchStack* ss, int ply, Value* alpha, const Value beta,
             Value* bestValue, const Depth depth, bool mateThreat, int* moves, MovePicker* mp,
             int master, bool pvNode);

private:
  int ActiveThreads;
  std::atomic<bool> AllThreadsShouldExit;
  std::atomic<bool> AllThreadsShouldSleep;
  Thread threads[MAX_THREADS];
};

extern ThreadsManager TM;

// Starts the helper search threads (they sleep until a search needs them).
void init_threads();

// Stops the helper threads at program exit.
void exit_threads();

// Nodes searched by the active threads in the last or current search.
uint64_t nodes_searched();

#endif
