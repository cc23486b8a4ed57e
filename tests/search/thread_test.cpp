// The thread manager: which thread may be booked (the helpful-master rule), which
// running split point an idle thread joins, stop requests through nested split
// points, the refusals of split, splits run by the real helper threads (the move a
// singular test leaves out stays out), and whole searches with several threads
// (mates still found exactly, every thread's nodes counted, helpers asleep after
// the search).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "eval/evaluate.h"
#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/movepick.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/search/search_fixture.h"
#include "tests/test_support.h"

namespace {

class Threads : public InProcessSearch {
protected:
  // A fresh search to a fixed depth with the given thread count; returns stdout.
  static std::string search(const std::string& fen, int depth, int threads) {
    set_option_value(OptionThreads, std::to_string(threads));
    Position pos(fen);
    SearchLimits limits;
    limits.depth = depth;
    prepare(limits);
    testing::internal::CaptureStdout();
    think(pos, limits);
    return testing::internal::GetCapturedStdout();
  }

  // Waits (bounded) until helpers 1..7 are all asleep.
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
};

std::string last_score(const std::string& out) {
  std::string score;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    size_t s = l.find(" score ");
    if (l.rfind("info depth ", 0) == 0 && s != std::string::npos) {
      std::istringstream ls(l.substr(s + 7));
      std::string kind, n;
      ls >> kind >> n;
      score = kind + " " + n;
    }
  }
  return score;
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
  int slaveSplitPoints;      // split points the slave owns
  bool masterHelpsSlave;     // the master is a slave of the slave's innermost one
  bool expected;
  // The master works at a split point of thread 3 nested below the slave's split
  // point of this level (-1: none), so it works for the slave indirectly.
  int masterWorksBelowLevel = -1;
};

TEST_F(Threads, WhoMayBeBooked) {
  const Availability cases[] = {
    { 4, 1, 0, THREAD_AVAILABLE, 0, false, true },
    { 4, 0, 0, THREAD_AVAILABLE, 0, false, false },    // never itself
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
  };
  for (const Availability& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slave " << c.slave << " master " << c.master
                                      << " state " << c.slaveState << " owns " << c.slaveSplitPoints);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(c.activeThreads);
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = THREAD_SEARCHING;  // busy, but for the one of the case
    tm->thread(c.slave).state = c.slaveState;
    tm->thread(c.slave).activeSplitPoints = c.slaveSplitPoints;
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
    char stopped;                   // 'A', 'B' or 'C'
    bool expected[4];               // thread_should_stop of threads 0..3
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
// nested in A); thread 2 owns C (depth 14), nested below B.
TEST_F(Threads, IdleThreadsJoinRunningSplitPoints) {
  struct Case {
    const char* what;
    int joiner;
    bool joinerWaitsAtA;  // the joiner owns a split point of its own, nested in A's level
    const char* closed;   // split points not open to joining
    int busyAtC;          // threads already at C
    char expected;        // the split point joined, or '-'
  } cases[] = {
    { "the deepest open one", 5, false, "", 2, 'C' },
    { "C full", 5, false, "", 5, 'B' },
    { "C stopped", 5, false, "S", 2, 'B' },
    { "C's moves taken", 5, false, "C", 2, 'B' },
    { "none open", 5, false, "ABC", 2, '-' },
    { "waiting master: only below its own", 4, true, "", 2, '-' },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(8);
    tm->wake_sleeping_threads();  // a search is running (no helper threads exist here)
    for (int i = 0; i < MAX_THREADS; i++)
      tm->thread(i).state = THREAD_SEARCHING;
    SplitPoint* a = &tm->split_point(0, 0);
    SplitPoint* b = &tm->split_point(0, 1);
    SplitPoint* cc = &tm->split_point(2, 0);
    tm->thread(0).activeSplitPoints = 2;
    tm->thread(2).activeSplitPoints = 1;
    b->parent = a;
    cc->parent = b;
    const Depth depths[3] = { Depth(10), Depth(12), Depth(14) };
    SplitPoint* sps[3] = { a, b, cc };
    for (int k = 0; k < 3; k++) {
      sps[k]->depth = depths[k];
      sps[k]->ply = 3 + k;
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
      for (SplitPoint* sp : sps)
        EXPECT_EQ(sp->slaves[c.joiner], 0);
      continue;
    }
    SplitPoint* sp = sps[c.expected - 'A'];
    EXPECT_EQ(tm->thread(c.joiner).state, THREAD_WORKISWAITING);
    EXPECT_EQ(tm->thread(c.joiner).splitPoint, sp);
    EXPECT_EQ(sp->slaves[c.joiner], 1);
    EXPECT_EQ(sp->cpus, (sp == cc ? c.busyAtC : 2) + 1);
    // The joiner starts from the node's records as they were at the split.
    for (int r = 0; r < 4; r++)
      EXPECT_EQ(sp->sstack[c.joiner][sp->ply - 1 + r].currentMove, sp->startStack[r].currentMove);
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
  for (int i = 0; i < 4; i++) {
    ss[i].init(i);
    ss[i].initKillers();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ThreadsManager> tm(new ThreadsManager);
    tm->set_active_threads(2);
    tm->thread(1).state = c.helper;
    tm->thread(0).activeSplitPoints = c.masterSplitPoints;
    MovePicker mp(pos, MOVE_NONE, Depth(8 * OnePly), H, &ss[1], VALUE_INFINITE);
    Value alpha = Value(-100), bestValue = Value(-200);
    int moves = 3;
    EXPECT_FALSE(tm->split(pos, ss, 1, &alpha, VALUE_INFINITE, &bestValue, Depth(8 * OnePly), false,
                           &moves, &mp, 0, true));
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

// A split by the real helper threads at a PV node one ply below the root: the mate
// in one among the remaining moves is the node's result and its variation, the
// caller's move count is left as it was, and the master may split again at once.
TEST_F(Threads, SplitSearchesTheRemainingMoves) {
  const char* fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8 mates
  Position pos(fen);
  Move mate = move_from_string(pos, "a1a8");
  ASSERT_NE(mate, MOVE_NONE);

  TM.set_active_threads(4);
  init_eval(4);
  TM.wake_sleeping_threads();
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    H.clear();
    TT.clear();
    SearchStack ss[PLY_MAX_PLUS_2];
    for (int i = 0; i < 4; i++) {
      ss[i].init(i);
      ss[i].initKillers();
    }
    MovePicker mp(pos, MOVE_NONE, Depth(3 * OnePly), H, &ss[1], -VALUE_INFINITE);
    Value alpha = -VALUE_INFINITE, bestValue = -VALUE_INFINITE;
    int moves = 0;
    // Helpers wake asynchronously: retry until one is free to be booked.
    bool split = false;
    for (int tries = 0; tries < 5000 && !split; tries++) {
      split = TM.split(pos, ss, 1, &alpha, VALUE_INFINITE, &bestValue, Depth(3 * OnePly), false,
                       &moves, &mp, 0, true);
      if (!split)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(split);
    EXPECT_EQ(bestValue, value_mate_in(2));
    EXPECT_EQ(alpha, value_mate_in(2));
    EXPECT_EQ(ss[1].pv[1], mate);
    EXPECT_EQ(ss[1].pv[2], MOVE_NONE);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(TM.thread(0).activeSplitPoints, 0);
    EXPECT_EQ(TM.thread(0).splitPoint, nullptr);
    EXPECT_EQ(TM.thread(0).state, THREAD_SEARCHING);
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
  init_eval(4);
  TM.wake_sleeping_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excluded == MOVE_NONE ? "nothing excluded" : "mate excluded");
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE(round);
      H.clear();
      TT.clear();
      SearchStack ss[PLY_MAX_PLUS_2];
      for (int i = 0; i < 4; i++) {
        ss[i].init(i);
        ss[i].initKillers();
      }
      MovePicker mp(pos, MOVE_NONE, Depth(3 * OnePly), H, &ss[1], beta);
      Value bestValue = -VALUE_INFINITE;
      int moves = 0;
      bool split = false;
      for (int tries = 0; tries < 5000 && !split; tries++) {
        split = TM.split(pos, ss, 1, nullptr, beta, &bestValue, Depth(3 * OnePly), false, &moves,
                         &mp, 0, false, c.excluded);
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

TEST_F(Threads, EveryThreadsNodesAreCounted) {
  const char* fen = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
  std::string out = search(fen, 9, 4);
  EXPECT_GT(TM.splits_made(), 0u);
  uint64_t sum = 0;
  int working = 0;
  for (int i = 0; i < 4; i++) {
    sum += TM.thread(i).nodes;
    working += TM.thread(i).nodes > 0;
  }
  for (int i = 4; i < MAX_THREADS; i++)
    EXPECT_EQ(TM.thread(i).nodes, 0u) << i;
  EXPECT_EQ(nodes_searched(), sum);
  EXPECT_GE(working, 2);
  // The final status line reports the total.
  size_t p = out.rfind("info nodes ");
  ASSERT_NE(p, std::string::npos) << out;
  EXPECT_EQ(std::stoull(out.substr(p + 11)), sum);
  Position pos(fen);
  EXPECT_NE(move_from_string(pos, best_move(out)), MOVE_NONE) << out;
  EXPECT_TRUE(helpers_asleep());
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
}

}  // namespace
