// The thread manager: which thread may be booked (the helpful-master rule), which
// running split point an idle thread joins, stop requests through nested split
// points, the refusals of split, splits run by the real helper threads (the move a
// singular test leaves out stays out), the rules of the split points' move loops
// searched by one thread at chosen bounds and move counts (a cut-off stops the
// helpers, a stopped thread's value is dropped, no window search once alpha reached
// beta, the null window of a non-PV split point, no move-count pruning while every
// move so far is mated), the root's split point searched the same way (a tie is no
// new best, a stopped move stays to do), the cap on threads per split point for
// booked and joining threads alike, and whole searches with several threads (mates
// still found exactly, every thread's nodes counted, helpers asleep after the
// search, the move one thread chooses where one move is clearly best).
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eval/evaluate.h"
#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/system.h"
#include "search/context.h"
#include "search/history.h"
#include "search/movepick.h"
#include "search/node.h"
#include "search/rules.h"
#include "search/search.h"
#include "search/split.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/pinning.h"
#include "tests/search/search_fixture.h"
#include "tests/test_support.h"

namespace {

// The first plies of a search stack as a split test's caller would have them.
void init_stack_plies(SearchStack ss[]) {
  for (int i = 0; i < 4; i++) {
    ss[i].init(i);
    ss[i].initKillers();
  }
}

// The limits of "go infinite": no limit ends the search.
SearchLimits infinite_search() {
  SearchLimits l;
  l.infinite = true;
  return l;
}

// Standard output taken over by a test: what the engine writes arrives a line at
// a time (without its line end) at on_line.
class LineSink : public std::streambuf {
protected:
  virtual void on_line(const std::string& line) = 0;

  int overflow(int c) override {
    if (c != EOF)
      put(char(c));
    return c == EOF ? 0 : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; i++)
      put(s[i]);
    return n;
  }

private:
  void put(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    on_line(line_);
    line_.clear();
  }

  std::string line_;
};

class Threads : public ReadyHelpers {
protected:
  // A fresh search to a fixed depth with the given thread count; returns stdout.
  static std::string search(const std::string& fen, int depth, int threads, int clock = 0) {
    change_option(OptionThreads, std::to_string(threads));
    return search_output(fen, depth, clock);
  }

  // Waits (bounded) until every helper is asleep (a helper never started counts as asleep).
  static bool helpers_asleep() {
    for (int tries = 0; tries < 2000; tries++) {
      bool all = true;
      for (int i = 1; i < MAX_THREADS; i++)
        all = all && TM.thread(i).state == THREAD_SLEEPING;
      if (all)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // A moment in the middle of a search of thread 0, the same in every run: the poll,
  // every NodesBetweenPolls nodes of thread 0, answers the "isready" waiting on its
  // input, and the answer (written to std::cout, caught here) runs `act` on the
  // searching thread itself, at the node count given. Between construction and
  // destruction the search is an infinite one without limits.
  class ActAtNode : public LineSink {
  public:
    ActAtNode(uint64_t node, std::function<void()> act) : act_(std::move(act)) {
      context_of(0).Control.start(monotonic_time_ms(), infinite_search(), WHITE);
      context_of(0).Control.NodesBetweenPolls = int(node);
      old_ = std::cout.rdbuf(this);
      InProcessSearch::feed("isready");
    }
    ~ActAtNode() override {
      // A search shorter than the node count leaves the line waiting: not for the next.
      draining_ = true;
      while (Bioskey())
        read_input_command();
      std::cout.rdbuf(old_);
      context_of(0).Control.NodesBetweenPolls = 30000;
    }
    bool fired() const { return fired_; }

  private:
    void on_line(const std::string& line) override {
      if (line == "readyok" && !fired_ && !draining_) {
        fired_ = true;
        context_of(0).Control.NodesBetweenPolls = 1 << 30;
        act_();
      }
    }

    std::function<void()> act_;
    std::streambuf* old_;
    bool fired_ = false, draining_ = false;
  };
};

// The text after " key " in the last "info depth" line that has it ("" if none).
std::string last_info_after(const std::string& out, const std::string& key) {
  std::string rest;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    size_t p = l.find(" " + key + " ");
    if (l.rfind("info depth ", 0) == 0 && p != std::string::npos)
      rest = l.substr(p + key.size() + 2);
  }
  return rest;
}

std::string last_score(const std::string& out) {
  std::istringstream ls(last_info_after(out, "score"));
  std::string kind, n;
  ls >> kind >> n;
  return kind.empty() ? "" : kind + " " + n;
}

// The first move of the last variation line, which a search with several threads
// must still end on: a best move another thread found is reported by the main
// thread before "bestmove".
std::string last_pv_move(const std::string& out) {
  std::istringstream ls(last_info_after(out, "pv"));
  std::string move;
  ls >> move;
  return move;
}

std::string best_move(const std::string& out) {
  size_t p = out.find("bestmove ");
  if (p == std::string::npos)
    return "";
  std::istringstream ls(out.substr(p + 9));
  std::string m;
  ls >> m;
  return m;
}

// Thread states of a manager that runs no threads of its own, set by the cases.
struct Availability {
  int activeThreads;
  int slave, master;
  ThreadState slaveState;
  int slaveSplitPoints;   // split points the slave owns
  bool masterHelpsSlave;  // the master is a slave of the slave's innermost one
  bool expected;
  // The master works at a split point of thread 3 nested below the slave's split
  // point of this level (-1: none), so it works for the slave indirectly.
  int masterWorksBelowLevel = -1;
  bool slaveSitsOut = false;  // idle, but its processor is shared with other work
  int usableProcessors = MAX_THREADS;
};

TEST_F(Threads, WhoMayBeBooked) {
  const Availability cases[] = {
    { 4, 1, 0, THREAD_AVAILABLE, 0, false, true },
    { 4, 0, 0, THREAD_AVAILABLE, 0, false, false },  // never itself
    { 4, 1, 0, THREAD_SEARCHING, 0, false, false },
    { 4, 1, 0, THREAD_SLEEPING, 0, false, false },
    { 4, 1, 0, THREAD_BOOKED, 0, false, false },
    { 4, 1, 0, THREAD_WORKISWAITING, 0, false, false },
    // A master waiting at its own split point helps only its own helpers...
    { 4, 1, 0, THREAD_AVAILABLE, 1, false, false },
    { 4, 1, 0, THREAD_AVAILABLE, 1, true, true },
    { 4, 1, 2, THREAD_AVAILABLE, 2, true, true },
    // ...unless just two threads are active.
    { 2, 1, 0, THREAD_AVAILABLE, 1, false, true },
    { 2, 1, 0, THREAD_AVAILABLE, 3, false, true },
    // Working below the slave's innermost split point counts as working for it...
    { 4, 1, 0, THREAD_AVAILABLE, 1, false, true, 0 },
    { 4, 1, 2, THREAD_AVAILABLE, 2, false, true, 1 },
    // ...below an outer one does not.
    { 4, 1, 0, THREAD_AVAILABLE, 2, false, false, 0 },
    // A thread sitting out is booked by no one, not even with two threads.
    { 4, 1, 0, THREAD_AVAILABLE, 0, false, false, -1, true },
    { 2, 1, 0, THREAD_AVAILABLE, 1, false, false, -1, true },
    // More threads than processors: none starts while as many work as there are
    // processors (here the three others), but a master waiting at its own split
    // point spins anyway and may help.
    { 4, 1, 0, THREAD_AVAILABLE, 0, false, false, -1, false, 3 },
    { 4, 1, 0, THREAD_AVAILABLE, 0, false, true, -1, false, 4 },
    { 4, 1, 0, THREAD_AVAILABLE, 1, true, true, -1, false, 3 },
  };
  for (const Availability& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slave " << c.slave << " master " << c.master << " state "
                                      << c.slaveState << " owns " << c.slaveSplitPoints);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(c.activeThreads);
    tm->set_usable_processors(c.usableProcessors);
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = THREAD_SEARCHING;  // busy, but for the one of the case
    tm->thread(c.slave).state = c.slaveState;
    tm->thread(c.slave).activeSplitPoints = c.slaveSplitPoints;
    tm->thread(c.slave).sittingOut = c.slaveSitsOut;
    if (c.slaveSplitPoints > 0) {
      // Only the innermost split point counts; an outer one the master helps does not.
      if (c.slaveSplitPoints > 1)
        tm->split_point(c.slave, 0).slaves[c.master] = 1;
      tm->split_point(c.slave, c.slaveSplitPoints - 1).slaves[c.master] = c.masterHelpsSlave;
    }
    if (c.masterWorksBelowLevel >= 0) {
      SplitPoint* nested = &tm->split_point(3, 0);
      nested->parent = &tm->split_point(c.slave, c.masterWorksBelowLevel);
      tm->thread(c.master).splitPoint = nested;
    }
    EXPECT_EQ(tm->thread_is_available(c.slave, c.master), c.expected);
    EXPECT_EQ(tm->available_thread_exists(c.master), c.expected);
  }
}

// Thread 0 owns split points A (outer) and B (nested in its own subtree); thread 2,
// a slave at A, owns C nested below A; thread 1 works at C, thread 3 at B. A stop
// request reaches exactly the threads working at or below its split point.
TEST_F(Threads, StopRequestsReachNestedSplitPoints) {
  struct Case {
    char stopped;      // 'A', 'B' or 'C'
    bool expected[4];  // thread_should_stop of threads 0..3
  } cases[] = {
    { 'A', { true, true, true, true } },
    { 'B', { true, false, false, true } },
    { 'C', { false, true, true, false } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopped);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(4);
    SplitPoint* a = &tm->split_point(0, 0);
    SplitPoint* b = &tm->split_point(0, 1);
    SplitPoint* cc = &tm->split_point(2, 0);
    b->parent = a;
    cc->parent = a;
    tm->thread(0).splitPoint = b;
    tm->thread(3).splitPoint = b;
    tm->thread(2).splitPoint = cc;
    tm->thread(1).splitPoint = cc;
    for (int i = 0; i < 4; i++)
      EXPECT_FALSE(tm->thread_should_stop(i)) << i;
    (c.stopped == 'A' ? a : c.stopped == 'B' ? b : cc)->stopRequest = true;
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(tm->thread_should_stop(i), c.expected[i]) << "thread " << i;
  }
}

// An idle thread joins a running split point with moves left and room for one
// more thread: the deepest such one, and for a master waiting at its own split
// point only one at or below it. Thread 0 owns A (depth 10) and B (depth 12,
// nested in A); thread 2 owns C (depth 14 unless the case says), nested below B.
TEST_F(Threads, IdleThreadsJoinRunningSplitPoints) {
  struct Case {
    const char* what;
    int joiner;
    bool joinerWaitsAtA;  // the joiner owns a split point of its own, nested in A's level
    const char* closed;   // split points not open to joining
    int busyAtC;          // threads already at C
    char expected;        // the split point joined, or '-'
    int depthC = 14;      // C's depth
  } cases[] = {
    { "the deepest open one", 5, false, "", 2, 'C' },
    { "the deepest open one, not the last looked at", 5, false, "", 2, 'B', 11 },
    { "C full", 5, false, "", 8, 'B' },
    { "C stopped", 5, false, "S", 2, 'B' },
    { "C's moves taken", 5, false, "C", 2, 'B' },
    { "none open", 5, false, "ABC", 2, '-' },
    { "waiting master: only below its own", 4, true, "", 2, '-' },
    // Its last thread has left (a moment before its moves were closed): the split
    // point has ended and takes no thread, nor does it send this one elsewhere.
    { "C ended: no thread left", 5, false, "", 0, '-' },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(8);
    tm->wake_sleeping_threads();             // a search is running (no helper threads exist here)
    tm->set_usable_processors(MAX_THREADS);  // as many processors as threads, on any machine
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = THREAD_SEARCHING;
    SplitPoint* a = &tm->split_point(0, 0);
    SplitPoint* b = &tm->split_point(0, 1);
    SplitPoint* cc = &tm->split_point(2, 0);
    tm->thread(0).activeSplitPoints = 2;
    tm->thread(2).activeSplitPoints = 1;
    b->parent = a;
    cc->parent = b;
    const Depth depths[3] = { Depth(10), Depth(12), Depth(c.depthC) };
    SplitPoint* sps[3] = { a, b, cc };
    for (int k = 0; k < 3; k++) {
      sps[k]->depth = depths[k];
      sps[k]->ply = 3 + k;
      sps[k]->pvNode = false;
      sps[k]->cpus = 2;
      sps[k]->joinable = std::string(c.closed).find(char('A' + k)) == std::string::npos;
      for (int r = 0; r < 4; r++)
        sps[k]->startStack[r].currentMove = make_move(Square(8 + k), Square(16 + r));
    }
    cc->cpus = c.busyAtC;
    cc->stopRequest = std::string(c.closed).find('S') != std::string::npos;
    if (c.joinerWaitsAtA) {
      // The joiner waits at a split point of its own, which lies off B and C.
      tm->thread(c.joiner).activeSplitPoints = 1;
      tm->split_point(c.joiner, 0).parent = a;
    }
    tm->thread(c.joiner).state = THREAD_AVAILABLE;

    bool joined = tm->join_running_split_point(c.joiner);
    ASSERT_EQ(joined, c.expected != '-');
    EXPECT_EQ(tm->late_joins(), joined ? 1u : 0u);
    if (!joined) {
      EXPECT_EQ(tm->thread(c.joiner).state, THREAD_AVAILABLE);
      for (SplitPoint* sp : sps) {
        EXPECT_EQ(sp->slaves[c.joiner], 0);
        EXPECT_EQ(sp->cpus, sp == cc ? c.busyAtC : 2);
      }
      continue;
    }
    SplitPoint* sp = sps[c.expected - 'A'];
    EXPECT_EQ(tm->thread(c.joiner).state, THREAD_WORKISWAITING);
    EXPECT_EQ(tm->thread(c.joiner).splitPoint, sp);
    EXPECT_EQ(sp->slaves[c.joiner], 1);
    EXPECT_EQ(sp->cpus, (sp == cc ? c.busyAtC : 2) + 1);
    // The joiner starts from the node's records as they were at the split.
    for (int r = 0; r < 4; r++)
      EXPECT_EQ(tm->thread(c.joiner).work_stack()[sp->ply - 1 + r].currentMove,
                sp->startStack[r].currentMove);
    tm->put_threads_to_sleep();
  }
}

// The node goes on alone when no thread is free or the master already owns eight
// nested split points; nothing is booked then.
TEST_F(Threads, SplitRefusals) {
  struct Case {
    const char* what;
    ThreadState helper;
    int masterSplitPoints;
  } cases[] = {
    { "helper busy", THREAD_SEARCHING, 0 },
    { "helper asleep", THREAD_SLEEPING, 0 },
    { "ninth nested split point", THREAD_AVAILABLE, ACTIVE_SPLIT_POINTS_MAX },
  };
  Position pos("r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16");
  SearchStack ss[PLY_MAX_PLUS_2];
  init_stack_plies(ss);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(2);
    tm->thread(1).state = c.helper;
    tm->thread(0).activeSplitPoints = c.masterSplitPoints;
    MovePicker mp(pos, MOVE_NONE, Depth(8 * OnePly), H, &ss[1], VALUE_INFINITE);
    Value alpha = Value(-100), bestValue = Value(-200);
    int moves = 3;
    EXPECT_FALSE(tm->split(pos, ss, 1, &alpha, VALUE_INFINITE, &bestValue, Depth(8 * OnePly), false, &moves,
                           &mp, 0, true, sp_search_pv));
    EXPECT_EQ(tm->thread(1).state, c.helper);
    EXPECT_EQ(tm->thread(0).activeSplitPoints, c.masterSplitPoints);
    EXPECT_EQ(tm->thread(0).splitPoint, nullptr);
    EXPECT_EQ(alpha, Value(-100));
    EXPECT_EQ(bestValue, Value(-200));
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(tm->splits_refused(), 1u);
    EXPECT_EQ(tm->splits_made(), 0u);
  }
}

// A split by the real helper threads at a PV node one ply below the root: the
// mate among the remaining moves is the node's result and its variation, the
// caller's move count is left as it was, and the master may split again at once.
// The mate in two is found only at the node's depth: the split's threads search
// its moves from there.
TEST_F(Threads, SplitSearchesTheRemainingMoves) {
  const struct Case {
    const char* fen;
    int plies;         // the node's depth
    const char* mate;  // the mating move, when it is the only one
    int matePly;       // the ply the mate is given at
  } cases[] = {
    { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, "a1a8", 2 },  // Ra8 mates
    { "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 5, nullptr, 4 },    // Kg6 or Rb7, then Rb8 mates
  };
  TM.set_active_threads(4);
  TM.wake_sleeping_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos(c.fen);
    const Depth depth = Depth(c.plies * int(OnePly));
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE(round);
      H.clear();
      TM.clear_gains_and_table_stores();
      TT.clear();
      SearchStack ss[PLY_MAX_PLUS_2];
      init_stack_plies(ss);
      MovePicker mp(pos, MOVE_NONE, depth, H, &ss[1], -VALUE_INFINITE);
      Value alpha = -VALUE_INFINITE, bestValue = -VALUE_INFINITE;
      int moves = 0;
      // Helpers wake asynchronously: retry until one is free to be booked.
      bool split = false;
      for (int tries = 0; tries < 5000 && !split; tries++) {
        split = TM.split(pos, ss, 1, &alpha, VALUE_INFINITE, &bestValue, depth, false, &moves, &mp, 0, true,
                         sp_search_pv);
        if (!split)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(split);
      EXPECT_EQ(bestValue, value_mate_in(c.matePly));
      EXPECT_EQ(alpha, value_mate_in(c.matePly));
      if (c.mate) {
        EXPECT_EQ(ss[1].pv[1], move_from_string(pos, c.mate));
        EXPECT_EQ(ss[1].pv[2], MOVE_NONE);
      }
      EXPECT_EQ(moves, 0);
      EXPECT_EQ(TM.thread(0).activeSplitPoints, 0);
      EXPECT_EQ(TM.thread(0).splitPoint, nullptr);
      EXPECT_EQ(TM.thread(0).state, THREAD_SEARCHING);
    }
  }
  TM.put_threads_to_sleep();
  EXPECT_TRUE(helpers_asleep());
}

// A non-PV split while the singular test leaves the table move out: no thread of
// the split point may search that move. Here the left-out move is the only mate in
// one, the one result that reaches beta.
TEST_F(Threads, SplitLeavesTheExcludedMoveOut) {
  const char* fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8 mates
  Position pos(fen);
  Move mate = move_from_string(pos, "a1a8");
  ASSERT_NE(mate, MOVE_NONE);
  const Value beta = value_mate_in(3);  // only the mate in one reaches it

  struct Case {
    Move excluded;
    bool failsHigh;
  } cases[] = { { MOVE_NONE, true }, { mate, false } };

  TM.set_active_threads(4);
  TM.wake_sleeping_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excluded == MOVE_NONE ? "nothing excluded" : "mate excluded");
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE(round);
      H.clear();
      TM.clear_gains_and_table_stores();
      TT.clear();
      SearchStack ss[PLY_MAX_PLUS_2];
      init_stack_plies(ss);
      MovePicker mp(pos, MOVE_NONE, Depth(3 * OnePly), H, &ss[1], beta);
      Value bestValue = -VALUE_INFINITE;
      int moves = 0;
      bool split = false;
      for (int tries = 0; tries < 5000 && !split; tries++) {
        split = TM.split(pos, ss, 1, nullptr, beta, &bestValue, Depth(3 * OnePly), false, &moves, &mp, 0,
                         false, sp_search, c.excluded);
        if (!split)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(split);
      if (c.failsHigh) {
        EXPECT_EQ(bestValue, value_mate_in(2));
        EXPECT_EQ(ss[1].pv[1], mate);
      } else {
        EXPECT_LT(bestValue, beta);
        EXPECT_GT(bestValue, -VALUE_INFINITE);
        EXPECT_NE(ss[1].pv[1], mate);
      }
      EXPECT_EQ(TM.thread(0).activeSplitPoints, 0);
      EXPECT_EQ(TM.thread(0).splitPoint, nullptr);
    }
  }
  TM.put_threads_to_sleep();
  EXPECT_TRUE(helpers_asleep());
}

// A split point whose moves thread 0 (the test's own thread) searches alone: the
// helpers sleep, so nobody else takes a move and the result depends only on the
// node, its bounds and the move count it starts from (each run starts from an
// empty table and history).
class LoneSplit {
public:
  static const int Ply = 1;

  LoneSplit(const std::string& fen, bool pvNode, Depth depth, Value alpha, Value beta, Value bestValue,
            int moves, Value eval = VALUE_DRAW)
      : pos_(fen), sp_(new SplitPoint()) {
    std::memset(static_cast<void*>(ss_), 0, sizeof(ss_));
    init_stack_plies(ss_);
    ss_[Ply].eval = eval;

    SplitPoint& sp = *sp_;
    sp.parent = nullptr;
    sp.pos = &pos_;
    sp.pvNode = pvNode;
    sp.depth = depth;
    sp.mateThreat = false;
    sp.beta = beta;
    sp.ply = Ply;
    sp.excludedMove = MOVE_NONE;
    sp.mp = nullptr;
    sp.parentSstack = ss_;
    sp.alpha = pvNode ? alpha : Value(beta - 1);
    sp.bestValue = bestValue;
    sp.moves = moves;
    sp.cpus = 1;
    sp.stopRequest = false;
    sp.joinable = false;
    sp.slaves[0] = 1;
    sp.work = pvNode ? sp_search_pv : sp_search;
    sp.rootPass = nullptr;
  }

  // Searches the split point's moves (once); returns the nodes searched.
  uint64_t run() {
    TT.clear();
    H.clear();
    TM.clear_gains_and_table_stores();
    SplitPoint& sp = *sp_;
    MovePicker mp(pos_, MOVE_NONE, sp.depth, H, &ss_[Ply], sp.pvNode ? -VALUE_INFINITE : sp.beta);
    sp.mp = &mp;
    Thread& t = TM.thread(0);
    t.nodes = 0;
    t.splitPoint = &sp;
    // Thread 0 starts from the node's records, as a split hands them over.
    SearchStack* ss = t.work_stack();
    std::memcpy(static_cast<void*>(ss + Ply - 1), ss_ + Ply - 1, 4 * sizeof(SearchStack));
    context_of(0).Control.start(monotonic_time_ms(), infinite_search(), WHITE);
    sp.work(&sp, 0, ss);
    t.splitPoint = nullptr;
    sp.mp = nullptr;
    return t.nodes;
  }

  SplitPoint& sp() { return *sp_; }
  // The node's record in the master's stack: where the split point's variation goes.
  const SearchStack& node_record() const { return ss_[Ply]; }

private:
  Position pos_;
  SearchStack ss_[PLY_MAX_PLUS_2];
  std::unique_ptr<SplitPoint> sp_;
};

// Two threads active and the helpers asleep: a direct call of a split point's move
// loop on thread 0 meets no other thread, and no node below it can split.
void search_alone() {
  TM.put_threads_to_sleep();
  TM.set_active_threads(2);
  context_of(0).Control.Shared.AbortSearch = false;
  TT.set_size(16);
}

const char* const Middlegame = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
const char* const MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8 mates
// White in check with a single evasion, the quiet Kh1; the game goes on from there.
const char* const OneQuietMove = "3q1rk1/ppp3pp/2np4/2b1p3/B3P3/2N3N1/PPP3PP/RQ4K1 w - - 0 1";

// A cut-off at a split point raises its stop request, PV node or not: that is what
// every thread searching at or below it looks at (StopRequestsReachNestedSplitPoints).
// A value that only raises alpha stops nobody.
TEST_F(Threads, SplitPointThatFailsHighTellsItsHelpersToStop) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  const Move mate = move_from_string(Position(MateInOne), "a1a8");
  for (bool pvNode : { true, false })
    for (Value beta : { Value(1000), value_mate_in(1) }) {
      SCOPED_TRACE(::testing::Message() << (pvNode ? "PV" : "non-PV") << " split point, beta " << int(beta));
      const bool failsHigh = beta == Value(1000);
      LoneSplit s(MateInOne, pvNode, Depth(3 * OnePly), Value(0), beta, Value(0), 1);
      s.run();
      EXPECT_EQ(s.sp().bestValue, value_mate_in(2));
      EXPECT_EQ(s.sp().stopRequest, failsHigh);
      if (pvNode || failsHigh) {
        EXPECT_EQ(s.node_record().pv[LoneSplit::Ply], mate);
      }
      if (pvNode) {
        EXPECT_EQ(s.sp().alpha, value_mate_in(2));
      }
    }
}

// A thread told to stop in the middle of a move brings back a partial value: it is
// not the split point's result, whether the stop came from this split point (a
// cut-off by another thread) or from one above it. The stop comes at the 1000th node
// of a move whose search would take hours.
TEST_F(Threads, StoppedThreadsValueIsNotTaken) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  for (bool pvNode : { true, false })
    for (bool fromAbove : { false, true }) {
      SCOPED_TRACE(::testing::Message() << (pvNode ? "PV" : "non-PV") << ", stop from "
                                        << (fromAbove ? "the split point above" : "this split point"));
      // The best value so far lies far below anything a search brings back.
      LoneSplit s(Middlegame, pvNode, Depth(30 * OnePly), Value(0), Value(pvNode ? 200 : 100), Value(-20000),
                  1);
      std::unique_ptr<SplitPoint> above(new SplitPoint());
      above->parent = nullptr;
      above->stopRequest = false;
      if (fromAbove)
        s.sp().parent = above.get();
      SplitPoint* stopped = fromAbove ? above.get() : &s.sp();
      ActAtNode stop(1000, [stopped] { stopped->stopRequest = true; });
      uint64_t nodes = s.run();
      ASSERT_TRUE(stop.fired());
      EXPECT_LT(nodes, 2000u);
      EXPECT_EQ(s.sp().moves, 2);
      EXPECT_EQ(s.sp().bestValue, Value(-20000));
      if (pvNode) {
        EXPECT_EQ(s.sp().alpha, Value(0));
      }
      EXPECT_EQ(s.node_record().pv[LoneSplit::Ply], MOVE_NONE);
    }
}

// A split point that its last thread has left (its moves ran out, or a cut-off) is
// closed to joins and counts no thread, whichever way the move loop ended. That the
// flag is cleared before the count drops, under the lock, is leave_split_point's
// order for every loop; no other thread can see the order inside the lock, so this
// checks what a joiner sees afterwards: the state the work function leaves.
TEST_F(Threads, SplitPointIsClosedToJoinsOnceItsLastThreadHasLeft) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  for (bool pvNode : { true, false })
    for (Value beta : { Value(1000), value_mate_in(1) }) {
      SCOPED_TRACE(::testing::Message() << (pvNode ? "PV" : "non-PV") << " split point, beta " << int(beta));
      LoneSplit s(MateInOne, pvNode, Depth(3 * OnePly), Value(0), beta, Value(0), 1);
      s.sp().joinable = true;
      s.run();
      EXPECT_EQ(s.sp().cpus, 0);
      EXPECT_FALSE(s.sp().joinable);
    }
}

// At a PV split point a null-window value inside (alpha, beta) is searched again
// with the window, from the alpha of that moment: when another thread has raised
// alpha to beta meanwhile (here in the middle of the null-window search) no window
// is left and there is no second search. The reference is the same move searched
// with beta just above alpha, where the null-window value ends the move: the same
// nodes, the same value.
TEST_F(Threads, PvSplitSearchesNoWindowOnceAlphaReachedBeta) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  const Depth depth = Depth(10 * OnePly);
  ASSERT_EQ(pv_reduction(depth, 2), Depth(0));  // the second move, not reduced
  const Value beta = Value(2000);

  // The move's value, then an alpha a little below it.
  LoneSplit probe(OneQuietMove, true, depth, Value(-2000), beta, -VALUE_INFINITE, 1);
  probe.run();
  const Value alpha = Value(probe.sp().bestValue - 30);
  SCOPED_TRACE(int(alpha));

  LoneSplit narrow(OneQuietMove, true, depth, alpha, Value(alpha + 1), -VALUE_INFINITE, 1);
  const uint64_t nullWindowNodes = narrow.run();
  const Value nullWindowValue = narrow.sp().bestValue;
  ASSERT_GT(nullWindowValue, alpha);
  ASSERT_LT(nullWindowValue, beta);
  ASSERT_GT(nullWindowNodes, 100u);

  // Without the raise the window search follows.
  LoneSplit wide(OneQuietMove, true, depth, alpha, beta, -VALUE_INFINITE, 1);
  ASSERT_GT(wide.run(), nullWindowNodes);

  LoneSplit raised(OneQuietMove, true, depth, alpha, beta, -VALUE_INFINITE, 1);
  SplitPoint* sp = &raised.sp();
  ActAtNode raise(nullWindowNodes / 2, [sp, beta] { sp->alpha = beta; });
  const uint64_t nodes = raised.run();
  ASSERT_TRUE(raise.fired());
  EXPECT_EQ(nodes, nullWindowNodes);
  EXPECT_EQ(raised.sp().bestValue, nullWindowValue);
  EXPECT_EQ(raised.sp().alpha, beta);
  EXPECT_EQ(raised.sp().moves, 2);
}

// A non-PV split point searches a move with the null window at beta: a late move
// first reduced, then (only when that holds beta) at full depth with that window
// again. A PV split point whose alpha is beta - 1 has no window to search in and
// searches a move the same way; with the single move of the position (an evasion:
// nothing is pruned), at move counts that give the same reduction, both must search
// the same nodes and find the same value: for each beta around the move's value,
// and for one where the move fails low by a single point (no second search then).
TEST_F(Threads, NonPvSplitSearchesAtTheNullWindowOfBeta) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  ASSERT_EQ(test_support::legal_moves(Position(OneQuietMove)).size(), 1u);
  const Depth depth = Depth(10 * OnePly);
  // The first move count with a non-PV reduction, and one giving the PV split point
  // the same reduction.
  int nonPvCount = 0, pvCount = 0;
  for (int mc = 2; mc < 60 && !pvCount; mc++) {
    if (!nonPvCount && nonpv_reduction(depth, mc) > Depth(0))
      nonPvCount = mc;
    if (nonPvCount && pv_reduction(depth, mc) == nonpv_reduction(depth, nonPvCount))
      pvCount = mc;
  }
  ASSERT_GT(pvCount, 0);
  ASSERT_EQ(nonpv_reduction(depth, 1), Depth(0));
  ASSERT_EQ(pv_reduction(depth, 1), Depth(0));

  LoneSplit probe(OneQuietMove, true, depth, Value(-2000), Value(2000), -VALUE_INFINITE, 1);
  probe.run();
  const Value v = probe.sp().bestValue;

  struct Case {
    const char* what;
    int nonPvMoveCount, pvMoveCount;
  } cases[] = {
    { "full depth at once", 1, 1 },
    { "reduced, then full depth", nonPvCount, pvCount },
  };
  for (const Case& c : cases) {
    // The PV split point's value at the null window of beta.
    auto pvValue = [&](Value beta, uint64_t* nodes) {
      LoneSplit pv(OneQuietMove, true, depth, Value(beta - 1), beta, -VALUE_INFINITE, c.pvMoveCount - 1);
      *nodes = pv.run();
      return Value(pv.sp().bestValue);
    };
    std::vector<Value> betas;
    for (int d = -2; d <= 2; d++)
      betas.push_back(Value(v + d));
    // From well above the move's value, beta goes to one above each fail-low value
    // until the move fails low by one point.
    Value failsByOne = Value(v + 100);
    bool found = false;
    for (int step = 0; step < 20 && !found; step++) {
      uint64_t n;
      Value r = pvValue(failsByOne, &n);
      ASSERT_LT(r, failsByOne);
      found = (r == failsByOne - 1);
      if (!found)
        failsByOne = Value(r + 1);
    }
    ASSERT_TRUE(found);
    betas.push_back(failsByOne);

    for (Value beta : betas) {
      SCOPED_TRACE(::testing::Message()
                   << c.what << ", beta " << int(beta) << " (move value " << int(v) << ")");
      uint64_t pvNodes;
      const Value pv = pvValue(beta, &pvNodes);
      LoneSplit nonPv(OneQuietMove, false, depth, Value(0), beta, -VALUE_INFINITE, c.nonPvMoveCount - 1);
      const uint64_t nonPvNodes = nonPv.run();
      EXPECT_EQ(nonPvNodes, pvNodes);
      EXPECT_EQ(nonPv.sp().bestValue, pv);
      EXPECT_GT(nonPvNodes, 50u);
    }
  }
}

// Move-count pruning at a split point needs a value to keep: while every move
// searched so far is mated, the late quiet moves are searched; with any other best
// value they are left out (from the move count on where the rule begins).
TEST_F(Threads, SplitPointPrunesOnlyWhenNotEveryMoveSoFarIsMated) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  const Depth depth = Depth(2 * OnePly);
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";  // quiet moves only
  const int firstPruned = futility_move_count(depth);
  const Value beta = Value(-1000);  // far below: futility prunes nothing
  struct Case {
    Value bestValue;
    bool searched;
  } cases[] = {
    { value_mated_in(2), true },
    { value_mated_in(PLY_MAX), true },
    { Value(value_mated_in(PLY_MAX) + 1), false },
    { Value(-1200), false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bestValue));
    LoneSplit s(start, false, depth, Value(0), beta, c.bestValue, firstPruned - 1, Value(0));
    uint64_t nodes = s.run();
    if (c.searched) {
      EXPECT_GT(nodes, 0u);
      EXPECT_GE(s.sp().bestValue, beta);
    } else {
      EXPECT_EQ(nodes, 0u);
      EXPECT_EQ(s.sp().bestValue, c.bestValue);
      EXPECT_EQ(s.sp().moves, firstPruned - 1 + 20);  // every move taken, none searched
    }
  }
}

// A split point takes at most "Maximum Number of Threads per Split Point" threads,
// the master included: those it books when it starts and those that join it later
// while it runs, on the principal variation or off it. Threads 1-7
// of a manager of its own are records only; the master (the test thread) searches
// the split point's moves and, at its first node, the threads that were busy at
// the split come free and try to join, and then all the helpers leave again.
TEST_F(Threads, SplitPointTakesNoMoreThreadsThanItsCap) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  struct Case {
    int cap;
    bool pvNode;
    int freeAtSplit;  // threads 1.. available when the node splits
    int freeLater;    // the next ones, free only while it runs
    int threads;      // the most this split point takes
  } cases[] = {
    { 4, true, 7, 0, 4 }, { 5, true, 2, 5, 5 },  { 8, true, 7, 0, 8 },  { 6, true, 3, 1, 6 },
    { 7, true, 1, 6, 7 }, { 8, false, 7, 0, 8 }, { 7, false, 2, 5, 7 }, { 5, false, 2, 5, 5 },
  };
  Position pos(Middlegame);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cap " << c.cap << (c.pvNode ? ", PV node, " : ", non-PV node, ")
                                      << c.freeAtSplit << " free at the split, " << c.freeLater << " later");
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_split_limits(TM.minimum_split_depth(), c.cap);
    tm->set_active_threads(MAX_THREADS);
    tm->wake_sleeping_threads();             // a search runs (no helper threads exist here)
    tm->set_usable_processors(MAX_THREADS);  // as many processors as threads, on any machine
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = (i >= 1 && i <= c.freeAtSplit ? THREAD_AVAILABLE : THREAD_SEARCHING);
    SplitPoint& sp = tm->split_point(0, 0);
    const int booked = std::min(c.freeAtSplit, c.threads - 1);
    const int all = std::min(1 + c.freeAtSplit + c.freeLater, c.threads);

    ActAtNode whileItRuns(1, [&] {
      int b = 0;
      for (int i = 1; i < MAX_THREADS; i++) {
        bool isBooked = tm->thread(i).state == THREAD_WORKISWAITING;
        EXPECT_EQ(sp.slaves[i] != 0, isBooked) << i;
        b += isBooked;
      }
      EXPECT_EQ(b, booked);
      EXPECT_EQ(sp.cpus, 1 + booked);
      for (int i = c.freeAtSplit + 1; i <= c.freeAtSplit + c.freeLater; i++)
        tm->thread(i).state = THREAD_AVAILABLE;
      int joined = 0;
      for (int i = 1; i < MAX_THREADS; i++)
        if (tm->thread(i).state == THREAD_AVAILABLE)
          joined += tm->join_running_split_point(i);
      EXPECT_EQ(joined, all - 1 - booked);
      EXPECT_EQ(sp.cpus, all);
      // The helpers leave as a finished one would.
      for (int i = 1; i < MAX_THREADS; i++)
        if (sp.slaves[i]) {
          sp.slaves[i] = 0;
          sp.cpus--;
          tm->thread(i).state = THREAD_AVAILABLE;
        }
    });
    H.clear();
    TM.clear_gains_and_table_stores();
    TT.clear();
    SearchStack ss[PLY_MAX_PLUS_2];
    init_stack_plies(ss);
    MovePicker mp(pos, MOVE_NONE, Depth(2 * OnePly), H, &ss[1], -VALUE_INFINITE);
    Value alpha = Value(-100), bestValue = Value(-100);
    int moves = 1;
    ASSERT_TRUE(tm->split(pos, ss, 1, c.pvNode ? &alpha : nullptr, c.pvNode ? VALUE_INFINITE : Value(100),
                          &bestValue, Depth(2 * OnePly), false, &moves, &mp, 0, c.pvNode,
                          c.pvNode ? sp_search_pv : sp_search));
    EXPECT_TRUE(whileItRuns.fired());
    EXPECT_EQ(tm->splits_made(), 1u);
    EXPECT_EQ(tm->late_joins(), uint64_t(all - 1 - booked));
    EXPECT_EQ(tm->thread(0).activeSplitPoints, 0);
    tm->put_threads_to_sleep();
  }
}

struct MateCase {
  const char* fen;
  const char* score;
};

// Several threads find the same exact mates (values and moves come back through
// the split points) and the nodes of every thread are counted.
TEST_F(Threads, ParallelSearchFindsExactMates) {
  const MateCase cases[] = {
    { "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "mate 2" },
    { "2k5/8/3K4/8/8/8/8/7R w - - 0 1", "mate 2" },
    { "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "mate 3" },
    { "k7/8/1K6/8/8/8/8/2R5 b - - 0 1", "mate -2" },
  };
  for (const MateCase& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string out = search(c.fen, 9, 4);
    EXPECT_EQ(last_score(out), c.score) << out;
    Position pos(c.fen);
    EXPECT_NE(move_from_string(pos, best_move(out)), MOVE_NONE) << out;
  }
}

// With more threads than processors the threads beyond the processors sleep
// through the search: eight threads on three processors search as three. The
// count comes through the platform's seam, as a cgroup quota of three would give
// it, so the test runs on any machine.
TEST_F(Threads, ThreadsBeyondTheProcessorsSleepThroughTheSearch) {
  const char* fen = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
  // Watched while the search runs: threads 3..7 must never leave their sleep.
  std::atomic<bool> searching{ true };
  std::atomic<int> awake{ -1 };
  std::thread watcher([&] {
    while (searching)
      for (int i = 3; i < MAX_THREADS; i++)
        if (TM.thread(i).state != THREAD_SLEEPING)
          awake = i;
  });
  // Read when the threads are set, which the search below does first.
  report_usable_cpus(3);
  std::string out = search(fen, 11, 8);
  clear_usable_cpu_report();
  change_option(OptionThreads, "8");  // the machine's own count again
  searching = false;
  watcher.join();
  EXPECT_EQ(awake, -1) << "thread " << awake << " was awake";
  EXPECT_GT(TM.splits_made(), 0u);
  for (int i = 3; i < MAX_THREADS; i++)
    EXPECT_EQ(TM.thread(i).nodes, 0u) << i;
  Position pos(fen);
  EXPECT_NE(move_from_string(pos, best_move(out)), MOVE_NONE) << out;
  EXPECT_TRUE(helpers_asleep());
}

// The processor count the oversubscription rule uses is read when the threads are
// set (a quota counts as the default's does), not at each search: with one
// processor and a thread searching, no other thread may be booked.
TEST_F(Threads, TheThreadsFollowTheProcessorsReadWhenTheyAreSet) {
  const struct {
    int processors, threads;
    bool helperBookable;
  } cases[] = {
    { 1, 4, false }, { 1, 2, false }, { 2, 4, false }, { 4, 4, true }, { 2, 2, true },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads on " << c.processors);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    report_usable_cpus(c.processors);
    EXPECT_EQ(tm->set_active_threads(c.threads), c.threads);
    clear_usable_cpu_report();
    tm->wake_sleeping_threads();  // a search starts: the count stays the one read
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = THREAD_AVAILABLE;
    tm->thread(0).state = THREAD_SEARCHING;
    if (c.processors == 2)
      tm->thread(2).state = THREAD_SEARCHING;
    EXPECT_EQ(tm->thread_is_available(1, 0), c.helperBookable);
    tm->put_threads_to_sleep();
  }
}

// A helper whose stack would leave no room under an address-space limit is not
// started (the failure goes to standard error, not into the protocol): the threads
// that run are all "Threads" gets.
TEST_F(Threads, HelpersThatCannotBeStartedAreLeftOut) {
  const int running = TM.created_threads();
  ASSERT_LT(running, MAX_THREADS);
  report_free_address_space(0);
  testing::internal::CaptureStdout();
  int got = set_search_threads(MAX_THREADS);
  std::string out = testing::internal::GetCapturedStdout();
  clear_address_space_report();
  EXPECT_EQ(got, running);
  EXPECT_EQ(TM.created_threads(), running);
  EXPECT_EQ(out, "");
  for (int i = running; i < MAX_THREADS; i++)
    EXPECT_EQ(TM.thread(i).state, THREAD_SLEEPING) << i;
  set_search_threads(1);
}

// A thread whose caches cannot be had does not search: the working threads are
// those before it, and "Threads" says so with an info string; the process goes on.
TEST_F(Threads, ThreadsWithoutCachesAreLeftOut) {
  const struct {
    int allowed, asked, got;
  } cases[] = {
    { 2, 8, 3 },  // thread 0 has its caches, 1 and 2 get theirs, 3 none
    { 0, 4, 1 },
    { -1, 6, 6 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allowed << " more sets, " << c.asked << " asked");
    set_search_threads(1);
    refuse_eval_caches_after(c.allowed);
    EXPECT_EQ(set_search_threads(c.asked), c.got);
    refuse_eval_caches_after(-1);
    EXPECT_EQ(TM.active_threads(), c.got);
    for (int i = 0; i < MAX_THREADS; i++)
      EXPECT_EQ(TM.thread(i).caches.ready(), i < c.got) << i;
  }
  const char* fen = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
  set_search_threads(1);
  refuse_eval_caches_after(1);
  testing::internal::CaptureStdout();
  change_option(OptionThreads, "4");
  std::string notice = testing::internal::GetCapturedStdout();
  refuse_eval_caches_after(-1);
  EXPECT_EQ(notice, "info string cannot run 4 threads (no memory for their caches or no more "
                    "threads to be had), using 2\n");
  EXPECT_EQ(TM.active_threads(), 2);
  Position pos(fen);
  SearchLimits limits;
  limits.depth = 9;
  prepare(limits);
  testing::internal::CaptureStdout();
  think(pos, limits);
  std::string out = testing::internal::GetCapturedStdout();
  for (int i = 2; i < MAX_THREADS; i++)
    EXPECT_EQ(TM.thread(i).nodes, 0u) << i;
  EXPECT_NE(move_from_string(pos, best_move(out)), MOVE_NONE) << out;
  change_option(OptionThreads, "1");
}

// With one thread nothing splits and the helpers are never woken, even right
// after a search with several.
TEST_F(Threads, OneThreadNeverSplits) {
  const char* fen = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
  search(fen, 7, 3);
  ASSERT_TRUE(helpers_asleep());
  std::string out = search(fen, 9, 1);
  EXPECT_EQ(TM.splits_made(), 0u);
  EXPECT_EQ(TM.splits_refused(), 0u);
  for (int i = 1; i < MAX_THREADS; i++) {
    EXPECT_EQ(TM.thread(i).state, THREAD_SLEEPING) << i;
    EXPECT_EQ(TM.thread(i).nodes, 0u) << i;
  }
  EXPECT_EQ(TM.thread(0).nodes, nodes_searched());
  EXPECT_EQ(TM.active_threads(), 1);
  EXPECT_EQ(root_splits_made(), 0);
}

// With several threads the root moves after the first are searched by all of them
// at once; the answer is the move of the last line shown, and a legal one. With
// several variations shown the root is searched by the main thread alone.
TEST_F(Threads, RootMovesAreSharedAndTheLastLineIsTheAnswer) {
  const char* fens[] = {
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    // The last one takes about a millisecond: on a loaded machine it can end before
    // a helper has woken to take root moves, and is searched again then.
    std::string out = search(fen, 10, 4);
    for (int tries = 1; tries < 20 && root_splits_made() == 0; tries++)
      out = search(fen, 10, 4);
    EXPECT_GT(root_splits_made(), 0) << out;
    std::string best = best_move(out);
    EXPECT_EQ(best, last_pv_move(out)) << out;
    Position pos(fen);
    EXPECT_NE(move_from_string(pos, best), MOVE_NONE) << out;
  }
  set_option_value(OptionMultiPV, "3");
  search(fens[0], 8, 4);
  set_option_value(OptionMultiPV, "1");
  EXPECT_GT(TM.splits_made(), 0u);
  EXPECT_EQ(root_splits_made(), 0);
}

}  // namespace

// A score of an "info" line as one number: mates far beyond any centipawn value.
int score_number(const std::string& kind, int n) {
  if (kind == "mate")
    return n > 0 ? 32000 - n : -32000 - n;
  return n;
}

// What a search with several threads shows of a position with one clearly better
// move: the answer, its score, and every variation shown on the way that claims a
// score (exact or a lower bound) for another move above the margin.
struct ParallelAnswer {
  std::string bestmove;
  int score = 0;
  std::vector<std::string> falseClaims;
};

ParallelAnswer read_answer(const std::string& out, const std::string& best, int margin) {
  ParallelAnswer a;
  a.bestmove = best_move(out);
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    size_t s = l.find(" score "), p = l.find(" pv ");
    if (l.rfind("info depth ", 0) != 0 || s == std::string::npos || p == std::string::npos)
      continue;
    std::istringstream ls(l.substr(s + 7));
    std::string kind, bound, move;
    int n = 0;
    ls >> kind >> n >> bound;
    a.score = score_number(kind, n);
    std::istringstream(l.substr(p + 4)) >> move;
    if (move != best && bound != "upperbound" && a.score > margin)
      a.falseClaims.push_back(l);
  }
  return a;
}

// Passes the search's output on to the captured output, but for the "readyok"
// answers to the "isready" lines that a thread of its own queues on the engine's
// input one after another. At each answer thread 0, which polls the input, looks
// whether the root's moves are being shared in the iteration given, and then
// stops that split point once, the way a fail high of another thread stops it.
class RootSplitStopper : public LineSink {
public:
  // ask queues an "isready" on the engine's input.
  explicit RootSplitStopper(std::function<void()> ask) {
    old_ = std::cout.rdbuf(this);
    asker_ = std::thread([this, ask] {
      while (!done_) {
        if (answers_ == asked_) {
          asked_++;
          ask();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~RootSplitStopper() override {
    done_ = true;
    asker_.join();
    while (Bioskey())
      read_input_command();
    std::cout.rdbuf(old_);
  }
  // How many iterations had their root split point stopped.
  int stops() const { return stops_; }

protected:
  int sync() override { return old_->pubsync(); }

private:
  void on_line(const std::string& line) override {
    if (line == "readyok") {
      SplitPoint& root = TM.split_point(0, 0);
      const int it = context_of(0).Control.Shared.Iteration;
      if (it > lastStopped_ && TM.thread(0).activeSplitPoints > 0 && root.ply == 0 && root.cpus > 1) {
        root.stopRequest = true;
        lastStopped_ = it;
        stops_++;
      }
      answers_++;
    } else {
      const std::string passed = line + '\n';
      old_->sputn(passed.data(), std::streamsize(passed.size()));
    }
  }

  std::streambuf* old_;
  std::thread asker_;
  std::atomic<int> asked_{ 0 }, answers_{ 0 };
  std::atomic<bool> done_{ false };
  int lastStopped_ = 0, stops_ = 0;
};

struct ClearBest {
  const char* fen;
  const char* best;
  int margin;  // the best move scores above it, every other one below
};

// The score of the second best move, from the last line of a search showing two variations.
int second_best_score(const std::string& out) {
  int score = 0;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("info multipv 2 score ", 0) == 0) {
      std::istringstream ls(l.substr(21));
      std::string kind;
      int n = 0;
      ls >> kind >> n;
      score = score_number(kind, n);
    }
  return score;
}

// Positions with one move far better than the rest (mates, material won, the one
// move that is not mated), searched to a fixed depth with 4 and 8 threads: the
// same answer as one thread, a score beyond the same margin, and no variation shown
// on the way that credits another move with a score beyond it. There the root's
// moves after the first are shared among the threads: a move that only ties the
// best so far is no new best (with mate scores every move that fails low ties it),
// and a move stopped half-way is searched again, its partial value never taken.
// A stop comes with another thread's fail high, seldom in positions like these:
// so each is also searched with the root's split point stopped once in every
// iteration where it is caught running (the partial values, about 0, lie far
// above the losing side's best and far below the winning side's).
TEST_F(Threads, SeveralThreadsChooseWhatOneThreadChooses) {
  const ClearBest cases[] = {
    { "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", 10000 },  // mate in 3
    { "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "g3g6", 10000 },     // mate in 2
    { "r3k2r/ppp2ppp/2n5/3N4/8/8/PPP2PPP/R3K2R w KQkq - 0 1", "d5c7", 200 },              // a fork
    { "1kn5/7P/p5r1/P1pb4/1P6/1PR2B1P/1N1B1K2/r4r2 w - - 0 1", "f2e2", -5000 },  // only Ke2 not mated
    { "1n1qk3/5N2/2rP4/3K1P1p/1PR2P2/8/R7/2q1b3 w - - 0 1", "c4c1", -5000 },     // only Rc1 not mated
  };
  const int depth = 9;
#if defined(__SANITIZE_THREAD__)
  // Checked for races: fewer searches, and fewer threads than cores; the margins
  // are checked in the plain build.
  const bool ThreadSanitized = true;
  const int repeats = 1;
  const int threadCounts[] = { 4 };
#else
  const bool ThreadSanitized = false;
  const int repeats = 3;
  const int threadCounts[] = { 4, 8 };
#endif
  int stops = 0;
  for (const ClearBest& c : cases) {
    SCOPED_TRACE(c.fen);
    ParallelAnswer alone = read_answer(search(c.fen, depth, 1), c.best, c.margin);
    ASSERT_EQ(alone.bestmove, c.best);
    ASSERT_GT(alone.score, c.margin);
    ASSERT_TRUE(alone.falseClaims.empty()) << alone.falseClaims[0];
    if (!ThreadSanitized) {
      set_option_value(OptionMultiPV, "2");
      const int second = second_best_score(search(c.fen, depth, 1));
      set_option_value(OptionMultiPV, "1");
      ASSERT_LT(second, c.margin);
    }
    int rootSplits = 0;
    for (int threads : threadCounts)
      for (int r = 0; r < repeats; r++)
        for (bool stopOnce : { false, true }) {
          SCOPED_TRACE(::testing::Message()
                       << threads << " threads" << (stopOnce ? ", root split stopped once" : ""));
          std::string out;
          {
            std::unique_ptr<RootSplitStopper> stopper;
            if (stopOnce)
              stopper.reset(new RootSplitStopper([] { feed("isready"); }));
            out = search(c.fen, depth, threads, stopOnce ? 999 : 0);
            if (stopper)
              stops += stopper->stops();
          }
          rootSplits += root_splits_made();
          ParallelAnswer a = read_answer(out, c.best, c.margin);
          EXPECT_EQ(a.bestmove, c.best) << out;
          EXPECT_GT(a.score, c.margin) << out;
          EXPECT_TRUE(a.falseClaims.empty()) << a.falseClaims[0];
        }
    // The position tests the root's split: its moves were shared, if not in every search.
    EXPECT_GT(rootSplits, 0);
  }
  // The root's split point is brief at times (a mate found leaves every other move
  // failing low at once) and a stop may miss it, but not in most searches.
  const int stoppedSearches = int(sizeof(cases) / sizeof(cases[0]) * sizeof(threadCounts) / sizeof(int)) *
                              repeats;
  EXPECT_GT(stops, stoppedSearches / 2);
}

// A root split point whose moves thread 0 searches alone, as LoneSplit does below
// the root: the root moves are those given (in the order of their first scores),
// the first of them searched already by the master, which found the pass's alpha
// and made it the root's variation.
class LoneRootSplit {
public:
  LoneRootSplit(const std::string& fen, const std::vector<std::string>& moves, Depth depth, Value alpha,
                Value beta)
      : pos_(fen), sp_(new SplitPoint()), context_(context_of(0)), pass_(context_.Pass) {
    std::memset(static_cast<void*>(ss_), 0, sizeof(ss_));
    init_stack_plies(ss_);
    Move only[8] = { MOVE_NONE };
    for (size_t i = 0; i < moves.size() && i < 7; i++)
      only[i] = move_from_string(pos_, moves[i]);
    context_.Control.Shared.AbortSearch = false;
    context_.Rml.init(pos_, only);
    pass_.rml = &context_.Rml;
    std::fill(pass_.done, pass_.done + MaxRootMoves, false);
    pass_.done[0] = true;
    pass_.failHigh = -1;
    pass_.failHighValue = VALUE_NONE;
    pass_.unreported = false;
    pass_.bestMoveChanges = 0;
    ss_[0].pv[0] = context_.Rml.get_move(0);
    ss_[0].pv[1] = MOVE_NONE;

    SplitPoint& sp = *sp_;
    sp.parent = nullptr;
    sp.pos = &pos_;
    sp.pvNode = true;
    sp.depth = depth;
    sp.mateThreat = false;
    sp.beta = beta;
    sp.ply = 0;
    sp.excludedMove = MOVE_NONE;
    sp.mp = nullptr;
    sp.parentSstack = ss_;
    sp.alpha = alpha;
    sp.bestValue = alpha;
    sp.moves = 1;
    sp.cpus = 1;
    sp.stopRequest = false;
    sp.joinable = false;
    sp.slaves[0] = 1;
    sp.work = sp_search_root;
    sp.rootPass = &pass_;
  }

  // Searches the root moves left (once); returns the nodes searched.
  uint64_t run() {
    TT.clear();
    H.clear();
    TM.clear_gains_and_table_stores();
    SplitPoint& sp = *sp_;
    Thread& t = TM.thread(0);
    t.nodes = 0;
    t.splitPoint = &sp;
    SearchStack* ss = t.work_stack();
    std::memcpy(static_cast<void*>(ss), ss_, 4 * sizeof(SearchStack));
    context_.Control.start(monotonic_time_ms(), infinite_search(), WHITE);
    testing::internal::CaptureStdout();
    sp.work(&sp, 0, ss);
    output_ = testing::internal::GetCapturedStdout();
    t.splitPoint = nullptr;
    return t.nodes;
  }

  // The moves after the first lose their first scores, so that the list shows what
  // the split point keeps of them.
  void forget_first_scores() {
    for (int i = 1; i < context_.Rml.move_count(); i++)
      context_.Rml.set_move_score(i, -VALUE_INFINITE);
  }

  // What thread 0 told the interface meanwhile.
  const std::string& output() const { return output_; }

  SplitPoint& sp() { return *sp_; }
  const RootPass& pass() const { return pass_; }
  const RootMoveList& rml() const { return context_.Rml; }
  // The root's variation, where a new best move goes.
  const Move* root_pv() const { return ss_[0].pv; }

private:
  Position pos_;
  SearchStack ss_[PLY_MAX_PLUS_2];
  std::unique_ptr<SplitPoint> sp_;
  SearchContext& context_;
  RootPass& pass_;
  std::string output_;
};

// At the root's split point a move is a new best only above alpha: the second of
// two mates in one, searched once the first has made alpha that mate, only ties
// it; one point lower it is the new best (its variation and value kept, to be
// reported).
TEST_F(Threads, RootSplitTakesNoTieAsNewBest) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  const char* fen = "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1";  // Ra8 and Rb8 mate
  for (int below : { 0, 1 }) {
    SCOPED_TRACE(below ? "alpha below the mate" : "alpha the mate");
    const Value alpha = Value(value_mate_in(1) - below);
    LoneRootSplit s(fen, { "a1a8", "b1b8" }, Depth(3 * OnePly), alpha, VALUE_INFINITE);
    ASSERT_EQ(s.rml().move_count(), 2);
    const Move first = s.rml().get_move(0), second = s.rml().get_move(1);
    s.forget_first_scores();
    s.run();
    const RootPass& p = s.pass();
    EXPECT_TRUE(p.done[1]);
    EXPECT_EQ(p.failHigh, -1);
    EXPECT_EQ(s.sp().alpha, below ? value_mate_in(1) : alpha);
    EXPECT_EQ(s.sp().bestValue, below ? value_mate_in(1) : alpha);
    EXPECT_EQ(p.bestMoveChanges, below);
    // A new best move another thread found is reported by thread 0, here at once.
    EXPECT_EQ(last_pv_move(s.output()), below ? move_to_string(second, false) : "") << s.output();
    EXPECT_EQ(s.root_pv()[0], below ? second : first);
    // The new best move's value and variation are in the list.
    EXPECT_EQ(s.rml().get_move_score(1), below ? value_mate_in(1) : -VALUE_INFINITE);
    if (below) {
      EXPECT_EQ(s.rml().get_move_pv(1)[0], second);
    }
  }
}

// A root move whose search is stopped half-way (the root's split point stopped, as
// another thread's fail high stops it, or the whole search aborted) is not done: it
// stays to be searched again, and its partial value is no result, however far above
// alpha. The stop comes at the 1000th node of a move whose search would take hours.
TEST_F(Threads, RootSplitLeavesAStoppedMoveToDo) {
  ASSERT_TRUE(helpers_asleep());
  search_alone();
  for (bool abort : { false, true }) {
    SCOPED_TRACE(abort ? "search aborted" : "split point stopped");
    LoneRootSplit s(Middlegame, { "d1d3", "a1c1", "f1e1" }, Depth(30 * OnePly), Value(-20000), Value(20000));
    ASSERT_EQ(s.rml().move_count(), 3);
    const Move first = s.rml().get_move(0);
    const Value secondScore = s.rml().get_move_score(1);
    SplitPoint* sp = &s.sp();
    ActAtNode stop(1000, [sp, abort] {
      if (abort)
        context_of(0).Control.Shared.AbortSearch = true;
      else
        sp->stopRequest = true;
    });
    uint64_t nodes = s.run();
    ASSERT_TRUE(stop.fired());
    EXPECT_LT(nodes, 2000u);
    const RootPass& p = s.pass();
    EXPECT_EQ(s.sp().moves, 2);  // one move taken
    EXPECT_FALSE(p.done[1]);
    EXPECT_FALSE(p.done[2]);
    EXPECT_EQ(p.failHigh, -1);
    EXPECT_FALSE(p.unreported);
    EXPECT_EQ(p.bestMoveChanges, 0);
    EXPECT_EQ(s.sp().alpha, Value(-20000));
    EXPECT_EQ(s.sp().bestValue, Value(-20000));
    EXPECT_EQ(s.root_pv()[0], first);
    EXPECT_EQ(s.rml().get_move_score(1), secondScore);
    context_of(0).Control.Shared.AbortSearch = false;
  }
}
