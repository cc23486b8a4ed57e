// Search threads: the record each thread owns (its state, stacks, caches, gains
// and counters), the split points where several threads share the moves of one
// node, the thread manager with its idle loop, start-up and shutdown.
#ifndef VARNIC_SEARCH_THREAD_H
#define VARNIC_SEARCH_THREAD_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/types.h"
#include "eval/evaluate.h"
#include "search/history.h"
#include "search/searchstack.h"
#include "search/spinlock.h"
#include "search/tt.h"

class MovePicker;
class Position;

enum ThreadState {
  THREAD_SEARCHING = 0,      // searching, or a master returning from its split point
  THREAD_AVAILABLE = 1,      // idle and spinning, may be booked
  THREAD_SLEEPING = 2,       // blocked between searches
  THREAD_BOOKED = 3,         // reserved by a split point, not yet released to work
  THREAD_WORKISWAITING = 4,  // its stack is ready: start searching
  THREAD_TERMINATED = 5      // left its idle loop for good
};

struct RootPass;
struct SearchContext;
struct SplitPoint;

// The work a thread does at a split point: the shared move loop, searched from
// the thread's stack ss (the node's records copied in).
typedef void (*SplitPointWork)(SplitPoint* sp, int threadID, SearchStack ss[]);

// A node whose remaining moves several threads share. The plain fields are
// written by the master under MPLock before the split point is published (the
// release store that hands a slave its work, or the joinable flag), and stay fixed
// until the last thread has left; the atomic ones change while the threads search
// (under lock, but read without it too). What the searching threads write often
// (the lock and the shared result) keeps off the lines read at every node.
struct SplitPoint {
  std::atomic<SplitPoint*> parent;
  const Position* pos;
  bool pvNode;
  // Atomic as well: idle threads compare the depths of split points without the lock.
  std::atomic<Depth> depth;
  bool mateThreat;
  Value beta;
  int ply;
  // The move a singular test leaves out of the node: no thread searches it here.
  Move excludedMove;
  std::atomic<int> slaves[MAX_THREADS];
  // The move loop every thread of the split point runs, and at the root the pass
  // over the root moves its threads share.
  SplitPointWork work;
  RootPass* rootPass;
  // The node's records ply - 1 .. ply + 2 (at the root 0 .. 3) as they were at the
  // split, for a thread that joins after the start.
  SearchStack startStack[4];
  // The root's split point has no picker: its threads take the root moves in turn
  // (moves is then the index of the next one to look at).
  MovePicker* mp;
  SearchStack* parentSstack;
  alignas(64) SpinLock lock;
  std::atomic<Value> alpha;
  std::atomic<Value> bestValue;
  std::atomic<int> moves;
  std::atomic<int> cpus;
  // Read at every node below the split point, and by idle threads looking for work.
  alignas(64) std::atomic<bool> stopRequest;
  // Its moves are not all taken yet: an idle thread may still join.
  std::atomic<bool> joinable;
};

// Everything one search thread owns, on cache lines of its own: the first line
// holds what other threads read to book it, the second the counters it writes at
// every node; then its gains, its evaluation caches and its search stacks.
struct alignas(64) Thread {
  // Written under MPLock (booking) or by the thread itself; the thread reads it
  // only after the acquire load of its state that gave it the work.
  SplitPoint* splitPoint;
  std::atomic<int> activeSplitPoints;
  std::atomic<ThreadState> state;
  // Idle but sitting out: its processor is shared with other work, so it is not
  // booked and joins no split point.
  std::atomic<bool> sittingOut;
  // Written only by the thread itself, summed by thread 0.
  alignas(64) std::atomic<uint64_t> nodes;
  std::atomic<uint64_t> betaCutOffs[2];
  // Split points this thread created as master in the current search, the
  // attempts it gave up under the lock (no thread free, or nested too deep), and
  // the running split points it joined.
  std::atomic<uint64_t> splits;
  std::atomic<uint64_t> refusedSplits;
  std::atomic<uint64_t> joins;
  // Touched by the thread alone: until when (monotonic microseconds) it sits out,
  // having found its processor shared with other work, and how long it sat out
  // last; when it last looked at its share of the processor (0: not since its
  // last sit-out), the running and waiting times it read then, whether it napped
  // since, and whether the system tells them at all.
  int64_t sitOutUntil;
  int64_t sitOutSpell;
  int64_t lastLook;
  int64_t lastRun;
  int64_t lastWait;
  bool nappedSinceLook;
  bool shareReadable;
  // The search it works for (set by the main thread before any work is handed out).
  SearchContext* context;
  // Root moves it shared among the threads in the current search (thread 0 alone).
  int rootSplits;
  // Its stores into the table since the search began.
  TTStoreCount tableStores;
  Gains gains;
  // Created while the thread is one of the active ones.
  EvalCaches caches;
  // Its search stacks, one for each split point it may work at at once: at top
  // level (thread 0's whole search) the first, and at a split point the one after
  // the split points it owns (which hold its path to them) while it works there.
  SearchStack stacks[ACTIVE_SPLIT_POINTS_MAX + 1][PLY_MAX_PLUS_2];

  // The stack the thread searches from when it starts work at a split point now.
  SearchStack* work_stack() { return stacks[activeSplitPoints.load(std::memory_order_relaxed)]; }
};

class ThreadsManager {
public:
  // Every record idle and no helper thread running: init_threads starts them.
  ThreadsManager();
  ThreadsManager(const ThreadsManager&) = delete;
  ThreadsManager& operator=(const ThreadsManager&) = delete;

  // Starts the helpers of the first MAX_DEFAULT_THREADS records; the others start
  // when "Threads" first asks for them.
  void init_threads();
  void exit_threads();

  int active_threads() const { return ActiveThreads.load(std::memory_order_relaxed); }
  // The active threads' evaluation caches are created, the others' destroyed, the
  // helpers among them that do not run yet are started (after init_threads), and
  // the processors the engine may use are read (usable_cpu_count). Fewer threads
  // work than asked when not as many run (the system would not start one) or the
  // caches of one cannot be had: returns how many do. Thread 0 without caches
  // ends the process.
  int set_active_threads(int newActiveThreads);
  // The threads that run, thread 0 included (all of the records before
  // init_threads): those after the first that could not be started are left out.
  int created_threads() const;

  void incrementNodeCounter(int threadID) {
    std::atomic<uint64_t>& n = threads[threadID].nodes;
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void incrementBetaCounter(Color us, Depth d, int threadID) {
    std::atomic<uint64_t>& b = threads[threadID].betaCutOffs[us];
    b.store(b.load(std::memory_order_relaxed) + uint64_t(int(d)), std::memory_order_relaxed);
  }
  // The start of a search: every thread works for search c from now on, with its
  // counters (nodes, cut-offs, splits made, refused and joined, root splits) at 0.
  // Returns the search they worked for until now.
  SearchContext* start_search(SearchContext* c);
  // Every thread works for search c from now on (the search they worked for before
  // one ended, say); returns the search they worked for until now.
  SearchContext* set_context(SearchContext* c);
  // With the table's new age and the emptied history, once the root moves have
  // their first scores (which read the gains of the search before): the threads'
  // table stores are counted from here, and their gains start empty.
  void clear_gains_and_table_stores();
  uint64_t nodes_searched() const;
  uint64_t table_stores() const;
  // The cut-offs of all threads since the search started.
  void get_beta_counters(Color us, int64_t& our, int64_t& their) const;
  // Split points created / refused / joined late by all threads since the search
  // started.
  uint64_t splits_made() const;
  uint64_t splits_refused() const;
  uint64_t late_joins() const;

  // From the "Minimum Split Depth" and "Maximum Number of Threads per Split Point"
  // options, set before the other threads are woken.
  void set_split_limits(Depth minimumSplitDepth, int maxThreadsPerSplitPoint) {
    MinimumSplitDepth = minimumSplitDepth;
    MaxThreadsPerSplitPoint.store(maxThreadsPerSplitPoint, std::memory_order_relaxed);
  }
  Depth minimum_split_depth() const { return MinimumSplitDepth; }

  // On by default. Off, every idle thread stays ready to be booked however busy the
  // machine: for tests that drive split points by hand and need the helpers.
  void allow_sitting_out(bool allowed) { SittingOutAllowed.store(allowed, std::memory_order_relaxed); }

  // The processors this process may use (set_active_threads reads them): with
  // more active threads than that, the threads beyond the processors sleep through
  // the search, and no more threads work at once than there are processors.
  void set_usable_processors(int n);

  bool available_thread_exists(int master) const;
  bool thread_is_available(int slave, int master) const;
  bool thread_should_stop(int threadID) const {
    for (const SplitPoint* sp = threads[threadID].splitPoint; sp;
         sp = sp->parent.load(std::memory_order_relaxed))
      if (sp->stopRequest.load(std::memory_order_relaxed))
        return true;
    return false;
  }

  void wake_sleeping_threads();
  void put_threads_to_sleep();

  // Where every thread waits when it has nothing to search: helpers at top level
  // (waitSp null) and a master at its own split point until its last helper left.
  void idle_loop(int threadID, SplitPoint* waitSp);

  // An idle thread takes a place at a running split point whose moves are not all
  // taken yet (the deepest it may help); true if it did, its work then waiting.
  bool join_running_split_point(int threadID);

  // Tries to share the remaining moves of a node with idle threads; true if they
  // were searched that way (alpha and bestValue then hold the result). A node
  // searched without one move (excludedMove) keeps it out of the shared loop too.
  // At the root (ply 0, no picker) the threads share the root moves from *moves on.
  // Every thread of the split point runs work there (at the root on rootPass).
  bool split(const Position& pos, SearchStack* ss, int ply, Value* alpha, const Value beta, Value* bestValue,
             const Depth depth, bool mateThreat, int* moves, MovePicker* mp, int master, bool pvNode,
             SplitPointWork work, Move excludedMove = MOVE_NONE, RootPass* rootPass = nullptr);

  // Called by thread 0 now and then while it waits at one of its split points
  // without work, so input and the clock are watched then too.
  void set_wait_poll(void (*poll)()) { WaitPoll = poll; }

  // Whether helper i's thread has been started (it runs until exit_threads).
  bool helper_started(int i) const { return Handles[i].joinable(); }

  // The records themselves, for inspection.
  Thread& thread(int i) { return threads[i]; }
  const Thread& thread(int i) const { return threads[i]; }
  SplitPoint& split_point(int master, int level) { return SplitPointStack[master][level]; }

private:
  // Whether the split point lies at or below the given one (through the parents).
  static bool lies_below(const SplitPoint* sp, const SplitPoint* ancestor);
  // Whether a thread may join the split point now: its moves are not all taken, no
  // cut-off stopped it, it has room for another thread, and it lies below own (the
  // innermost split point of a master waiting at its own, else null).
  static bool open_to_join(const SplitPoint* sp, const SplitPoint* own, int maxCpus);
  // With more threads than processors: whether the thread may start working (a
  // master waiting at its own split point, which spins, always may).
  bool room_for(int threadID) const;
  // Whether an idle thread sleeps now: between searches, beyond the active count,
  // or, with more active threads than processors, beyond the processors (such a
  // thread would only take turns on a processor with the others).
  bool sleeps_through_search(int threadID) const {
    return AllThreadsShouldSleep.load(std::memory_order_relaxed) || threadID >= active_threads() ||
           (Oversubscribed.load(std::memory_order_relaxed) &&
            threadID >= UsableProcessors.load(std::memory_order_relaxed));
  }
  // Helpers 1 .. n - 1 run (asleep until a search needs them).
  void start_helpers(int n);
  // One counter of every thread record, summed.
  uint64_t sum_of(std::atomic<uint64_t> Thread::*counter) const;

  // Read at every node and while idle, written between searches: a line of their own.
  alignas(64) std::atomic<int> ActiveThreads;
  std::atomic<bool> AllThreadsShouldExit;
  std::atomic<bool> AllThreadsShouldSleep;
  // Whether an idle thread that finds its processor shared with other work may sit
  // out (see allow_sitting_out).
  std::atomic<bool> SittingOutAllowed;
  // The split limits (see set_split_limits). The thread cap is atomic: an idle
  // thread still looking for a split point to join as a search ends may read it
  // while the next search sets it.
  Depth MinimumSplitDepth;
  std::atomic<int> MaxThreadsPerSplitPoint;
  // More threads than processors this process may use: idle threads nap then
  // after a short spin, and no more threads work at once than there are processors.
  std::atomic<bool> Oversubscribed;
  std::atomic<int> UsableProcessors;
  Thread threads[MAX_THREADS];
  SplitPoint SplitPointStack[MAX_THREADS][ACTIVE_SPLIT_POINTS_MAX];
  SpinLock MPLock;
  std::mutex WaitLock;
  std::condition_variable WaitCond;
  std::thread Handles[MAX_THREADS];
  // Set by init_threads: from then on set_active_threads starts the helpers it needs.
  bool HelpersStarted;
  void (*WaitPoll)();
};

extern ThreadsManager TM;

// Starts the helper search threads (they sleep until a search needs them).
void init_threads();

// Stops the helper threads at program exit.
void exit_threads();

// Nodes searched by the active threads in the last or current search.
uint64_t nodes_searched();

#endif
