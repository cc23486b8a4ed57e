// The thread manager: the threads' start-up and shutdown, their sleep between
// searches, the idle loop and its policy (spin, nap, sit out), booking and
// joining split points, and running the work a split point hands a thread.
#include "search/thread.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <iostream>
#include <system_error>

#include "platform/memory.h"
#include "platform/system.h"
#include "search/control.h"
#include "search/idle_share.h"
#include "search/tt.h"

ThreadsManager TM;

namespace {

// One step of the start-up and shutdown waits: the processor goes to other threads.
inline void yield_processor() { std::this_thread::yield(); }

// An idle thread during a search spins, ready at once: a booked helper starts
// within a fraction of a microsecond. Now and then it yields, so a thread of
// another program on its processor is not kept waiting long, and about once a
// millisecond it asks the scheduler how long it waited for its processor while
// ready to run. A thread that waited more than a third of its running time
// shares its processor with other work: it then sits out for a while, napping
// and taking no work, since a helper that runs only part of the time holds up
// the split point it helps and the master waiting there. When this process runs
// more threads than it has processors, an idle thread naps after a short spin
// but still takes work, as long as fewer threads work than there are processors
// (a master waiting at its own split point counts as working: it spins); a
// thread whose processor is shared with other work sits out there too. Only stretches without naps are judged
// (judge_processor_share): a nap's wake-up waits for the processor even on a free
// one, so a thread that only napped would find its processor shared and sit out.
const int SpinsBetweenChecks = 64;
const int SpinsBeforeNapping = 2000;
const std::chrono::microseconds IdleNap(50);
// With more threads than processors no more of them work at once than there are
// processors: the others wait in longer naps, whose wake-ups would otherwise take
// the processors from the threads at work.
const std::chrono::microseconds CrowdedNap(500);
// How often the share of the processor is looked at (how long a thread that found
// it shared sits out: next_sit_out_spell).
const int64_t LookEveryUs = 1000;

// One idle spell of a thread: from the end of its last work to the next.
struct IdleSpell {
  int spins = 0;
  bool napping = false;
};

void stop_sitting_out(Thread& self) {
  self.sitOutUntil = self.sitOutSpell = self.lastLook = 0;
  self.sittingOut.store(false, std::memory_order_relaxed);
}

// Takes the scheduler's readings as the start of the next stretch to judge.
void start_share_stretch(Thread& self, int64_t now, int64_t run, int64_t wait) {
  self.lastLook = now;
  self.lastRun = run;
  self.lastWait = wait;
  self.nappedSinceLook = false;
}

// Compares the run-queue wait with the running time since the last look, which
// may span work as well as idling. The first look after a sit-out only takes the
// readings: the naps say nothing about how the processor is shared; nor does a
// stretch with naps of the engine's own, which ends a sit-out but leaves the
// length of the next one as it was.
void look_at_processor_share(Thread& self, int64_t now) {
  if (!self.shareReadable || (self.lastLook && now - self.lastLook < LookEveryUs))
    return;
  int64_t run, wait;
  if (!thread_run_and_wait_ns(run, wait)) {
    self.shareReadable = false;  // the system does not tell: never sit out
    stop_sitting_out(self);
    return;
  }
  if (self.lastLook) {
    const ShareVerdict v = judge_processor_share(
        { run - self.lastRun, wait - self.lastWait, self.nappedSinceLook });
    self.sitOutSpell = next_sit_out_spell(self.sitOutSpell, v);
    if (v == SHARE_SHARED) {
      self.sitOutUntil = now + self.sitOutSpell;
      self.sittingOut.store(true, std::memory_order_relaxed);
    } else {
      if (self.sittingOut.load(std::memory_order_relaxed))
        self.sittingOut.store(false, std::memory_order_relaxed);
    }
  }
  start_share_stretch(self, now, run, wait);
}

// A thread that napped since its last look and now has work starts a stretch
// here, so the work is judged without the naps before it.
void start_work_stretch(Thread& self) {
  if (!self.nappedSinceLook || !self.shareReadable)
    return;
  int64_t run, wait;
  if (thread_run_and_wait_ns(run, wait))
    start_share_stretch(self, monotonic_time_us(), run, wait);
}

inline void crowded_nap(Thread& self) {
  self.nappedSinceLook = true;
  std::this_thread::sleep_for(CrowdedNap);
}

void idle_pause(IdleSpell& w, Thread& self, bool oversubscribed, bool maySitOut) {
  ++w.spins;
  // With more threads than processors the engine's own threads share them: a nap
  // after a short spin.
  const bool napNow = oversubscribed && w.spins >= SpinsBeforeNapping;
  if (!maySitOut) {
    if (self.sittingOut.load(std::memory_order_relaxed))
      stop_sitting_out(self);
    if (napNow)
      std::this_thread::sleep_for(CrowdedNap);
    else if (w.spins % SpinsBetweenChecks == 0)
      std::this_thread::yield();
    else
      SpinLock::pause();
    return;
  }
  if (w.napping) {
    if (monotonic_time_us() < self.sitOutUntil) {
      std::this_thread::sleep_for(IdleNap);
      return;
    }
    w.napping = false;
    self.lastLook = 0;
  }
  if (w.spins % SpinsBetweenChecks) {
    if (napNow)
      crowded_nap(self);
    else
      SpinLock::pause();
    return;
  }
  const int64_t now = monotonic_time_us();
  if (now < self.sitOutUntil) {
    w.napping = true;
    std::this_thread::sleep_for(IdleNap);
    return;
  }
  look_at_processor_share(self, now);
  std::this_thread::yield();
}

// The first of the four stack records a thread of a split point at this ply
// starts from: the node's parent, the node and two below; at the root the root
// and three below.
inline int first_shared_record(int ply) { return ply > 0 ? ply - 1 : 0; }

// How often a main thread waiting at its split point polls.
const std::chrono::milliseconds WaitPollInterval(1);

}  // namespace

ThreadsManager::ThreadsManager()
    : ActiveThreads(1), AllThreadsShouldExit(false), AllThreadsShouldSleep(true), SittingOutAllowed(true),
      MinimumSplitDepth(Depth(4 * int(OnePly))), MaxThreadsPerSplitPoint(8), Oversubscribed(false),
      UsableProcessors(MAX_THREADS), HelpersStarted(false), WaitPoll(nullptr) {
  for (int i = 0; i < MAX_THREADS; i++) {
    Thread& t = threads[i];
    t.splitPoint = nullptr;
    t.activeSplitPoints = 0;
    t.nodes = 0;
    t.betaCutOffs[WHITE] = t.betaCutOffs[BLACK] = 0;
    t.splits = t.refusedSplits = t.joins = 0;
    t.context = nullptr;
    t.rootSplits = 0;
    t.sitOutUntil = t.sitOutSpell = 0;
    t.lastLook = t.lastRun = t.lastWait = 0;
    t.shareReadable = true;
    t.nappedSinceLook = false;
    t.sittingOut = false;
    t.state = (i == 0 ? THREAD_SEARCHING : THREAD_AVAILABLE);
    for (int j = 0; j < ACTIVE_SPLIT_POINTS_MAX; j++) {
      SplitPoint& sp = SplitPointStack[i][j];
      sp.parent = nullptr;
      sp.pos = nullptr;
      sp.mp = nullptr;
      sp.parentSstack = nullptr;
      sp.pvNode = false;
      sp.depth = Depth(0);
      sp.mateThreat = false;
      sp.beta = Value(0);
      sp.alpha = Value(0);
      sp.bestValue = Value(0);
      sp.ply = 0;
      sp.excludedMove = MOVE_NONE;
      sp.work = nullptr;
      sp.rootPass = nullptr;
      sp.cpus = 0;
      sp.moves = 0;
      sp.stopRequest = false;
      sp.joinable = false;
      for (int k = 0; k < MAX_THREADS; k++)
        sp.slaves[k] = 0;
    }
  }
}

void ThreadsManager::init_threads() {
  AllThreadsShouldExit = false;
  AllThreadsShouldSleep = true;
  set_active_threads(1);
  threads[0].state = THREAD_SEARCHING;
  // A helper not started yet counts as asleep: no one books it.
  for (int i = 1; i < MAX_THREADS; i++)
    threads[i].state = THREAD_SLEEPING;
  HelpersStarted = true;
  start_helpers(MAX_DEFAULT_THREADS);
}

void ThreadsManager::start_helpers(int n) {
  // Each helper is asleep before the next one starts. Where the system refuses one
  // (an address-space limit, a cap on processes), or under an address-space limit
  // its stack would leave no room for the smallest table and the caches of the
  // helpers started so far and this one (made when "Threads" asks), the engine
  // goes on with the threads it has: "Threads" then gets no more.
  for (int i = 1; i < n; i++) {
    if (Handles[i].joinable())
      continue;
    const uint64_t space = free_address_space();
    const uint64_t need = thread_stack_bytes() + uint64_t(i) * eval_caches_bytes() +
                          TranspositionTable::footprint_floor();
    threads[i].state = THREAD_AVAILABLE;
    try {
      if (space != UINT64_MAX && space < need)
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
      Handles[i] = std::thread([this, i] { idle_loop(i, nullptr); });
    } catch (const std::system_error&) {
      std::cerr << "Failed to create thread number " << i << std::endl;
      threads[i].state = THREAD_SLEEPING;  // not started: no one books it
      break;
    }
    while (threads[i].state.load(std::memory_order_acquire) != THREAD_SLEEPING)
      yield_processor();
  }
}

void ThreadsManager::exit_threads() {
  ActiveThreads = MAX_THREADS;
  // The exit flag goes up before the wake-up, so no woken helper can go back to sleep.
  AllThreadsShouldExit = true;
  {
    std::lock_guard<std::mutex> lk(WaitLock);
    AllThreadsShouldSleep = false;
    WaitCond.notify_all();
  }
  for (int i = 1; i < MAX_THREADS; i++)
    if (Handles[i].joinable()) {
      while (threads[i].state.load(std::memory_order_acquire) != THREAD_TERMINATED)
        yield_processor();
      Handles[i].join();
    }
  for (int i = 0; i < MAX_THREADS; i++)
    threads[i].caches.release();
}

int ThreadsManager::created_threads() const {
  if (!HelpersStarted)
    return MAX_THREADS;  // records without threads, driven by hand
  int n = 1;
  while (n < MAX_THREADS && Handles[n].joinable())
    n++;
  return n;
}

int ThreadsManager::set_active_threads(int newActiveThreads) {
  assert(newActiveThreads >= 1 && newActiveThreads <= MAX_THREADS);
  if (HelpersStarted)
    start_helpers(newActiveThreads);
  int n = std::min(newActiveThreads, created_threads());
  for (int i = 0; i < n; i++)
    if (!threads[i].caches.create())
      n = i;  // this thread and those after it stay idle
  if (n == 0)
    exit_after_allocation_failure(eval_caches_bytes(), "bytes", "the evaluation caches");
  for (int i = n; i < MAX_THREADS; i++)
    threads[i].caches.release();
  ActiveThreads = n;
  set_usable_processors(usable_cpu_count());
  return n;
}

SearchContext* ThreadsManager::start_search(SearchContext* c) {
  SearchContext* old = threads[0].context;
  for (int i = 0; i < MAX_THREADS; i++) {
    Thread& t = threads[i];
    t.context = c;
    t.nodes.store(0, std::memory_order_relaxed);
    t.betaCutOffs[WHITE].store(0, std::memory_order_relaxed);
    t.betaCutOffs[BLACK].store(0, std::memory_order_relaxed);
    t.splits.store(0, std::memory_order_relaxed);
    t.refusedSplits.store(0, std::memory_order_relaxed);
    t.joins.store(0, std::memory_order_relaxed);
    t.rootSplits = 0;
  }
  return old;
}

SearchContext* ThreadsManager::set_context(SearchContext* c) {
  SearchContext* old = threads[0].context;
  for (int i = 0; i < MAX_THREADS; i++)
    threads[i].context = c;
  return old;
}

void ThreadsManager::clear_gains_and_table_stores() {
  for (int i = 0; i < MAX_THREADS; i++) {
    threads[i].tableStores.n.store(0, std::memory_order_relaxed);
    threads[i].gains.clear();
  }
}

uint64_t ThreadsManager::table_stores() const {
  uint64_t n = 0;
  for (int i = 0; i < MAX_THREADS; i++)
    n += threads[i].tableStores.n.load(std::memory_order_relaxed);
  return n;
}

uint64_t ThreadsManager::nodes_searched() const {
  uint64_t result = 0;
  for (int i = 0; i < active_threads(); i++)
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

uint64_t ThreadsManager::sum_of(std::atomic<uint64_t> Thread::*counter) const {
  uint64_t n = 0;
  for (int i = 0; i < MAX_THREADS; i++)
    n += (threads[i].*counter).load(std::memory_order_relaxed);
  return n;
}

uint64_t ThreadsManager::splits_made() const { return sum_of(&Thread::splits); }

uint64_t ThreadsManager::splits_refused() const { return sum_of(&Thread::refusedSplits); }

uint64_t ThreadsManager::late_joins() const { return sum_of(&Thread::joins); }

bool ThreadsManager::lies_below(const SplitPoint* sp, const SplitPoint* ancestor) {
  for (; sp; sp = sp->parent.load(std::memory_order_relaxed))
    if (sp == ancestor)
      return true;
  return false;
}

bool ThreadsManager::open_to_join(const SplitPoint* sp, const SplitPoint* own, int maxCpus) {
  return sp->joinable.load(std::memory_order_relaxed) && !sp->stopRequest.load(std::memory_order_relaxed) &&
         sp->cpus.load(std::memory_order_relaxed) < maxCpus && (!own || lies_below(sp, own));
}

bool ThreadsManager::available_thread_exists(int master) const {
  for (int i = 0; i < active_threads(); i++)
    if (thread_is_available(i, master))
      return true;
  return false;
}

bool ThreadsManager::thread_is_available(int slave, int master) const {
  if (slave == master || threads[slave].state.load(std::memory_order_relaxed) != THREAD_AVAILABLE ||
      threads[slave].sittingOut.load(std::memory_order_relaxed))
    return false;

  if (!room_for(slave))
    return false;

  int localActiveSplitPoints = threads[slave].activeSplitPoints.load(std::memory_order_relaxed);
  if (localActiveSplitPoints == 0 || active_threads() == 2)
    return true;

  // A master waiting at its own split point may only help a thread that works for
  // it, at that split point or anywhere below it, so that it is free again as soon
  // as its own split point is done. (The master asks about its own chain only.)
  const SplitPoint* own = &SplitPointStack[slave][localActiveSplitPoints - 1];
  return own->slaves[master].load(std::memory_order_relaxed) != 0 ||
         lies_below(threads[master].splitPoint, own);
}

bool ThreadsManager::room_for(int threadID) const {
  if (!Oversubscribed.load(std::memory_order_relaxed) ||
      threads[threadID].activeSplitPoints.load(std::memory_order_relaxed) > 0)
    return true;
  // Searching, about to, or a master waiting (spinning) at its own split point.
  int running = 0;
  for (int i = 0; i < active_threads(); i++) {
    ThreadState s = threads[i].state.load(std::memory_order_relaxed);
    running += s == THREAD_SEARCHING || s == THREAD_BOOKED || s == THREAD_WORKISWAITING ||
               threads[i].activeSplitPoints.load(std::memory_order_relaxed) > 0;
  }
  return running < UsableProcessors.load(std::memory_order_relaxed);
}

void ThreadsManager::set_usable_processors(int n) {
  UsableProcessors = n;
  Oversubscribed = active_threads() > n;
}

void ThreadsManager::wake_sleeping_threads() {
  AllThreadsShouldSleep = false;
  if (active_threads() > 1) {
    std::lock_guard<std::mutex> lk(WaitLock);
    WaitCond.notify_all();
  }
}

void ThreadsManager::put_threads_to_sleep() { AllThreadsShouldSleep = true; }

void ThreadsManager::idle_loop(int threadID, SplitPoint* waitSp) {
  assert(threadID >= 0 && threadID < MAX_THREADS);

  Thread& self = threads[threadID];
  IdleSpell spell;
  std::chrono::steady_clock::time_point lastPoll = std::chrono::steady_clock::now();

  for (;;) {
    if (AllThreadsShouldExit && !waitSp) {
      self.state = THREAD_TERMINATED;
      return;
    }

    // Between searches, and while beyond the active count or the processors, sleep
    // on the condition. A master waiting at its split point never sleeps: its
    // helpers need it back.
    while (!waitSp && !AllThreadsShouldExit && sleeps_through_search(threadID)) {
      ThreadState s = THREAD_AVAILABLE;
      if (!self.state.compare_exchange_strong(s, THREAD_SLEEPING) && s != THREAD_SLEEPING)
        break;  // booked at the last moment: do that work first
      std::unique_lock<std::mutex> lk(WaitLock);
      if (!AllThreadsShouldExit && sleeps_through_search(threadID))
        WaitCond.wait(lk);
    }

    ThreadState sleeping = THREAD_SLEEPING;
    self.state.compare_exchange_strong(sleeping, THREAD_AVAILABLE);

    // The acquire load pairs with the master's release store: the split point and
    // the copied stack records are complete when the work is seen.
    if (self.state.load(std::memory_order_acquire) == THREAD_WORKISWAITING) {
      self.state = THREAD_SEARCHING;
      start_work_stretch(self);
      SplitPoint* sp = self.splitPoint;
      sp->work(sp, threadID, self.work_stack());
      self.state = THREAD_AVAILABLE;
      spell = IdleSpell();
    }

    // The last thread has left the master's split point: back to the node. A
    // booking that came just before wins, and is served first.
    if (waitSp && waitSp->cpus.load(std::memory_order_acquire) == 0) {
      ThreadState available = THREAD_AVAILABLE;
      if (self.state.compare_exchange_strong(available, THREAD_SEARCHING))
        return;
    }

    // Its helpers may search a long while: the main thread keeps polling meanwhile.
    if (threadID == 0 && waitSp && WaitPoll) {
      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
      if (now - lastPoll >= WaitPollInterval) {
        lastPoll = now;
        WaitPoll();
      }
    }

    if (!self.sittingOut.load(std::memory_order_relaxed) && join_running_split_point(threadID))
      continue;

    idle_pause(spell, self, Oversubscribed.load(std::memory_order_relaxed) && !waitSp,
               SittingOutAllowed.load(std::memory_order_relaxed));
  }
}

bool ThreadsManager::join_running_split_point(int threadID) {
  Thread& self = threads[threadID];
  const int n = active_threads();
  if (n < 2 || threadID >= n || AllThreadsShouldSleep.load(std::memory_order_relaxed) ||
      self.state.load(std::memory_order_relaxed) != THREAD_AVAILABLE)
    return false;

  // A master waiting at its own split point helps only below it.
  int ownLevels = self.activeSplitPoints.load(std::memory_order_relaxed);
  const SplitPoint* own = ownLevels ? &SplitPointStack[threadID][ownLevels - 1] : nullptr;

  // The deepest open split point gains most from another thread. It is looked for
  // without the lock, at atomics only, so idle threads do not crowd the lock.
  const int maxCpus = MaxThreadsPerSplitPoint.load(std::memory_order_relaxed);
  SplitPoint* best = nullptr;
  Depth bestDepth = Depth(0);
  for (int m = 0; m < n; m++) {
    if (m == threadID)
      continue;
    int levels = threads[m].activeSplitPoints.load(std::memory_order_relaxed);
    for (int l = 0; l < levels && l < ACTIVE_SPLIT_POINTS_MAX; l++) {
      SplitPoint* sp = &SplitPointStack[m][l];
      if (!open_to_join(sp, own, maxCpus))
        continue;
      Depth d = sp->depth.load(std::memory_order_relaxed);
      if (!best || d > bestDepth) {
        best = sp;
        bestDepth = d;
      }
    }
  }
  if (!best || !room_for(threadID))
    return false;

  std::lock_guard<SpinLock> mpLock(MPLock);

  // Under the lock the split point is as its master left it: still open (its slot
  // may hold a newer split point by now, equally live), or closed.
  if (self.state.load(std::memory_order_relaxed) != THREAD_AVAILABLE || !room_for(threadID) ||
      !open_to_join(best, own, maxCpus))
    return false;

  // The split point ends when its count reaches 0 and never comes back from there.
  int c = best->cpus.load(std::memory_order_relaxed);
  do {
    if (c == 0 || c >= maxCpus)
      return false;
  } while (!best->cpus.compare_exchange_weak(c, c + 1));

  best->slaves[threadID] = 1;
  self.splitPoint = best;
  std::memcpy(static_cast<void*>(self.work_stack() + first_shared_record(best->ply)), best->startStack,
              sizeof(best->startStack));
  self.state.store(THREAD_WORKISWAITING, std::memory_order_relaxed);
  self.joins.store(self.joins.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return true;
}

bool ThreadsManager::split(const Position& p, SearchStack* sstck, int ply, Value* alpha, const Value beta,
                           Value* bestValue, const Depth depth, bool mateThreat, int* moves, MovePicker* mp,
                           int master, bool pvNode, SplitPointWork work, Move excludedMove,
                           RootPass* rootPass) {
  assert(ply >= 0 && ply < PLY_MAX);
  assert((ply == 0) == (mp == nullptr));
  assert(!pvNode || (*bestValue >= -VALUE_INFINITE && *bestValue <= *alpha));
  assert(!pvNode || *alpha < beta);
  assert(beta <= VALUE_INFINITE);
  assert(depth > Depth(0));
  assert(master >= 0 && master < active_threads());
  assert(work && (ply == 0) == (rootPass != nullptr));

  Thread& m = threads[master];

  std::unique_lock<SpinLock> mpLock(MPLock);

  // No thread to share the node with, or nested too deep: the node goes on alone.
  if (!available_thread_exists(master) ||
      m.activeSplitPoints.load(std::memory_order_relaxed) >= ACTIVE_SPLIT_POINTS_MAX) {
    mpLock.unlock();
    m.refusedSplits.store(m.refusedSplits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return false;
  }

  SplitPoint* sp = &SplitPointStack[master][m.activeSplitPoints.load(std::memory_order_relaxed)];

  sp->parent = m.splitPoint;
  sp->stopRequest = false;
  sp->depth.store(depth, std::memory_order_relaxed);
  sp->mateThreat = mateThreat;
  sp->ply = ply;
  sp->pvNode = pvNode;
  sp->beta = beta;
  sp->excludedMove = excludedMove;
  sp->work = work;
  sp->rootPass = rootPass;
  sp->mp = mp;
  sp->pos = &p;
  sp->parentSstack = sstck;
  sp->alpha = pvNode ? *alpha : Value(beta - 1);
  sp->bestValue = *bestValue;
  sp->moves = *moves;
  sp->cpus = 1;
  for (int i = 0; i < MAX_THREADS; i++)
    sp->slaves[i] = 0;
  const int firstRecord = first_shared_record(ply);
  std::memcpy(static_cast<void*>(sp->startStack), sstck + firstRecord, sizeof(sp->startStack));

  m.splitPoint = sp;
  m.activeSplitPoints.store(m.activeSplitPoints.load(std::memory_order_relaxed) + 1);

  // Book the slaves; only a thread still available takes the booking.
  const int maxCpus = MaxThreadsPerSplitPoint.load(std::memory_order_relaxed);
  for (int i = 0; i < active_threads() && sp->cpus.load(std::memory_order_relaxed) < maxCpus; i++) {
    if (!thread_is_available(i, master))
      continue;
    ThreadState available = THREAD_AVAILABLE;
    if (!threads[i].state.compare_exchange_strong(available, THREAD_BOOKED))
      continue;
    threads[i].splitPoint = sp;
    sp->slaves[i] = 1;
    sp->cpus.store(sp->cpus.load(std::memory_order_relaxed) + 1);
  }

  mpLock.unlock();

  m.splits.store(m.splits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

  // Every thread of the split point starts from the node's four stack records. The
  // release store publishes them (and the split point) to the thread it wakes.
  for (int i = 0; i < active_threads(); i++)
    if (i == master || sp->slaves[i].load(std::memory_order_relaxed)) {
      std::memcpy(static_cast<void*>(threads[i].work_stack() + firstRecord), sstck + firstRecord,
                  4 * sizeof(SearchStack));
      threads[i].state.store(THREAD_WORKISWAITING, std::memory_order_release);
    }

  // Threads that come free later may join while moves are left: only now, so the
  // loop above releases just the threads it booked.
  sp->joinable.store(true, std::memory_order_relaxed);

  // The master searches moves too, then waits here until the last slave has left.
  idle_loop(master, sp);

  mpLock.lock();
  sp->joinable.store(false, std::memory_order_relaxed);
  if (pvNode)
    *alpha = sp->alpha;
  *bestValue = sp->bestValue;
  m.activeSplitPoints.store(m.activeSplitPoints.load(std::memory_order_relaxed) - 1);
  m.splitPoint = sp->parent;
  mpLock.unlock();

  return true;
}

void init_threads() { TM.init_threads(); }

void exit_threads() { TM.exit_threads(); }

uint64_t nodes_searched() { return TM.nodes_searched(); }
