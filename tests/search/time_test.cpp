// The time plan on its own: which searches the clock rules, the budget, the poll's
// limits, "ponderhit" and the rules that end the iterative deepening.
#include <gtest/gtest.h>

#include <climits>

#include "search/search.h"
#include "search/time.h"

namespace {

struct BudgetCase {
  int time, increment, movesToGo;
  bool ponder;
  int maxSearchTime, absoluteMaxSearchTime;
};

const BudgetCase BudgetCases[] = {
  // Every plan counts from the clock less a 50 ms reserve.
  { 1050, 0, 0, false, 33, 125 },          // no increment: a thirtieth, hard limit an eighth
  { 60050, 1000, 0, false, 3000, 15000 },  // increment added, hard limit a quarter
  { 60050, 0, 0, true, 2500, 7500 },       // pondering plans a quarter more
  { 90, 10, 0, false, 11, 10 },            // a short clock lives on the increment ...
  { 30, 10, 0, false, 10, 0 },             // ... and inside the reserve stops at once
  { 550, 2000, 0, false, 2016, 500 },      // never more than the clock beyond the reserve
  { 20, 0, 0, false, 0, 0 },
  { 2050, 0, 1, false, 1000, 1500 },  // last move before the control, short clock
  { 4050, 0, 1, false, 2000, 3500 },  // ... and a clock above 3 s keeps 500 ms more
  { 20, 0, 1, false, 0, 0 },          // the last move keeps the reserve too ...
  { 20, 0, 1, true, 0, 0 },
  { 100, 0, 2, false, 25, 16 },         // ... and so do the last few
  { 2050, 0, 2, false, 1000, 666 },     // the hard limit below the plan: t / 3
  { 60050, 0, 40, false, 3000, 6000 },  // at most twenty moves planned for
  { 60050, 0, 40, true, 3750, 6000 },
  { 1050, 0, 0, true, 41, 125 },
  { 2050, 0, 2, true, 666, 666 },  // the ponder bonus never passes the hard limit
  // "movestogo 0" is no moves to go, and so is a negative count.
  { 60050, 1000, -1, false, 3000, 15000 },
  { 1050, 0, -5, false, 33, 125 },
  // Huge clocks and increments plan without overflow, saturating at the int range.
  { INT_MAX, 0, 0, false, 71582786, 268435449 },
  { INT_MAX, INT_MAX, 0, false, INT_MAX, INT_MAX - 100 },
  { INT_MAX, INT_MAX, 0, true, INT_MAX - 100, INT_MAX - 100 },
  { INT_MAX, 0, 1, false, 1073741798, INT_MAX - 550 },
  { INT_MAX, 0, 40, true, 134217723, 214748359 },
  { INT_MAX, 0, INT_MAX, false, 107374179, 3 },  // four moves' worth of INT_MAX to go
  // A negative clock (a GUI's overstepped time) has nothing to spend; a negative
  // increment adds nothing.
  { -1000, 0, 0, false, 0, 0 },
  { -1000, 500, 0, false, 500, 0 },
  { INT_MIN, INT_MIN, INT_MIN, true, 0, 0 },
  { 1050, -100, 0, false, 33, 125 },
};

TEST(TimePlanTest, TimeBudget) {
  for (const BudgetCase& c : BudgetCases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.increment << " " << c.movesToGo << " " << c.ponder);
    TimePlan sc;
    sc.set_time_budget(c.time, c.increment, c.movesToGo, c.ponder);
    EXPECT_EQ(sc.MaxSearchTime, c.maxSearchTime);
    EXPECT_EQ(sc.AbsoluteMaxSearchTime, c.absoluteMaxSearchTime);
  }
}

// One rule says whether the clock rules a search, for the time plan and for the
// front end's book probe alike: no depth, node, move-time or infinite limit, and a
// mate limit only where the side to move has no clock.
TEST(TimePlanTest, StartManagesTimeOnlyWithoutLimits) {
  struct {
    bool infinite;
    int depth, nodes, time, mate, clock;
    bool managed;
  } cases[] = {
    { false, 0, 0, 0, 0, 0, true },      { true, 0, 0, 0, 0, 0, false },
    { false, 5, 0, 0, 0, 0, false },     { false, 0, 100, 0, 0, 0, false },
    { false, 0, 0, 1000, 0, 0, false },  { false, 0, 0, 0, 0, 60000, true },
    { false, 0, 0, 0, 3, 0, false },     // "go mate 3": until the mate or "stop"
    { false, 0, 0, 0, 3, 60000, true },  // "go mate 3" with a clock plays in time
    { false, 5, 0, 0, 3, 60000, false }, { true, 0, 0, 0, 3, 60000, false },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.infinite << " " << c.depth << " " << c.nodes << " " << c.time << " "
                                    << c.mate << " " << c.clock);
    SearchLimits l;
    l.infinite = c.infinite;
    l.depth = c.depth;
    l.nodes = c.nodes;
    l.moveTime = c.time;
    l.mate = c.mate;
    l.time[BLACK] = c.clock;  // only the side to move's clock counts
    EXPECT_EQ(l.time_managed(BLACK), c.managed);
    EXPECT_EQ(l.time_managed(WHITE), c.managed && !(c.mate && c.clock));

    TimePlan sc;
    sc.StopOnPonderhit = sc.AspirationFailLow = true;
    sc.MaxSearchTime = sc.AbsoluteMaxSearchTime = sc.ExtraSearchTime = 7;
    sc.start(42, l, BLACK);
    EXPECT_EQ(sc.UseTimeManagement, c.managed);
    EXPECT_FALSE(sc.StopOnPonderhit);
    EXPECT_FALSE(sc.AspirationFailLow);
    EXPECT_EQ(sc.ExtraSearchTime, 0);
    EXPECT_EQ(sc.SearchStartTime, 42);
    // Only the clock-managed search plans its time, from the side to move's clock.
    EXPECT_EQ(sc.MaxSearchTime, c.managed && c.clock ? (c.clock - 50) / 30 : 0);
    EXPECT_EQ(sc.AbsoluteMaxSearchTime, c.managed && c.clock ? (c.clock - 50) / 8 : 0);
  }
}

// The poll: a move time, a node limit and the clock's hard limit end any
// iteration (the root moves' first scoring is iteration 1); the planned time
// only ends iterations from the third on.
TEST(TimePlanTest, PollLimits) {
  struct {
    bool managed;
    int exactMaxTime, maxNodes;
    bool firstRootMove, failLow;
    int t, iteration;
    int64_t nodes;
    bool reached;
  } cases[] = {
    { false, 1000, 0, false, false, 1000, 2, 0, true },  // move time reached, even in iteration 2
    { false, 1000, 0, false, false, 999, 5, 0, false },
    { false, 0, 5000, false, false, 0, 2, 9000, true },  // node limit from the first node on
    { false, 0, 5000, false, false, 0, 1, 5000, true },
    { false, 0, 5000, false, false, 0, 1, 4999, false },
    { false, 0, 5000, false, false, 0, 3, 5000, true },
    { false, 0, 5000, false, false, 0, 3, 4999, false },
    { true, 0, 0, false, false, 2001, 2, 0, true },  // hard limit from the first node on
    { true, 0, 0, false, false, 2001, 1, 0, true },
    { true, 0, 0, false, false, 2000, 1, 0, false },
    { true, 0, 0, true, false, 1001, 2, 0, false },  // the plan ends no early iteration
    { true, 0, 0, false, false, 2001, 3, 0, true },
    { true, 0, 0, false, false, 2000, 3, 0, false },
    { true, 0, 0, true, false, 1001, 3, 0, true },    // plan spent on the first root move
    { true, 0, 0, true, true, 1001, 3, 0, false },    // ... unless the pass failed low
    { true, 0, 0, false, false, 1001, 3, 0, false },  // ... or a later move is searched
    { false, 0, 0, true, false, 5000, 9, 0, false },  // unmanaged: the clock is no limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " " << c.iteration << " " << c.nodes);
    TimePlan sc;
    sc.UseTimeManagement = c.managed;
    sc.ExactMaxTime = c.exactMaxTime;
    sc.MaxNodes = c.maxNodes;
    sc.MaxSearchTime = 1000;
    sc.AbsoluteMaxSearchTime = 2000;
    sc.FirstRootMove = c.firstRootMove;
    sc.AspirationFailLow = c.failLow;
    EXPECT_EQ(sc.limits_reached(c.t, c.iteration, c.nodes), c.reached);
  }
}

TEST(TimePlanTest, PonderhitEndsSearchOnlyWhenTimeIsOverOrStopWasWanted) {
  TimePlan sc;
  sc.UseTimeManagement = true;
  sc.MaxSearchTime = 1000;
  sc.AbsoluteMaxSearchTime = 2000;
  EXPECT_FALSE(sc.ponderhit_ends_search(500, 5));
  EXPECT_TRUE(sc.ponderhit_ends_search(2001, 5));
  EXPECT_TRUE(sc.ponderhit_ends_search(2001, 2));  // the hard limit holds from the start
  EXPECT_FALSE(sc.ponderhit_ends_search(2000, 2));
  EXPECT_FALSE(sc.ponderhit_ends_search(1500, 2));
  sc.StopOnPonderhit = true;
  EXPECT_TRUE(sc.ponderhit_ends_search(0, 3));
  EXPECT_FALSE(sc.ponderhit_ends_search(0, 2));
  sc.UseTimeManagement = false;
  EXPECT_FALSE(sc.ponderhit_ends_search(5000, 5));
}

struct StopCase {
  const char* what;
  bool managed, ponder;
  int maxDepth, iteration, rootMoves;
  int value, previousValue;
  int changes, previousChanges;
  bool easyMoveIsBest;
  int64_t bestMoveNodes, nodes;
  int elapsed;
  bool stop, stopOnPonderhit;
  int extraSearchTime;
};

// MaxSearchTime is 1280 ms: (1280 + extra) * 80 / 128 is the end-of-iteration limit.
const StopCase StopCases[] = {
  { "single move, iteration 5", true, false, 0, 5, 1, 10, 10, 0, 0, false, 0, 1000, 0, false, false, 0 },
  { "single move, iteration 6", true, false, 0, 6, 1, 10, 10, 0, 0, false, 0, 1000, 0, true, false, 0 },
  { "two mates in a row", true, false, 0, 6, 5, 29990, 29980, 0, 0, false, 0, 1000, 0, true, false, 0 },
  { "being mated twice", true, false, 0, 7, 5, -29990, -29990, 0, 0, false, 0, 1000, 0, true, false, 0 },
  { "one mate only", true, false, 0, 6, 5, 29990, 100, 0, 0, false, 0, 1000, 0, false, false, 0 },
  { "mates before iteration 6", true, false, 0, 5, 5, 29990, 29980, 0, 0, false, 0, 1000, 0, false, false,
    0 },
  { "easy move, 86% of nodes", true, false, 0, 8, 5, 10, 10, 0, 0, true, 860, 1000, 81, true, false, 0 },
  { "easy move, too early", true, false, 0, 8, 5, 10, 10, 0, 0, true, 860, 1000, 80, false, false, 0 },
  { "easy move, 99% of nodes", true, false, 0, 8, 5, 10, 10, 0, 0, true, 990, 1000, 41, true, false, 0 },
  { "easy move, iteration 7", true, false, 0, 7, 5, 10, 10, 0, 0, true, 990, 1000, 81, false, false, 0 },
  { "no easy move", true, false, 0, 8, 5, 10, 10, 0, 0, false, 990, 1000, 81, false, false, 0 },
  { "most of the time gone", true, false, 0, 4, 5, 10, 10, 0, 0, false, 0, 1000, 801, true, false, 0 },
  { "time left", true, false, 0, 4, 5, 10, 10, 0, 0, false, 0, 1000, 800, false, false, 0 },
  { "best move changed: more time", true, false, 0, 6, 5, 10, 10, 1, 0, false, 0, 1000, 801, false, false,
    640 },
  { "changed before: more time", true, false, 0, 6, 5, 10, 10, 0, 3, false, 0, 1000, 1000, false, false,
    1278 },
  { "extra time used up", true, false, 0, 6, 5, 10, 10, 1, 0, false, 0, 1000, 1201, true, false, 640 },
  { "no extra time after 50", true, false, 0, 51, 5, 10, 10, 1, 0, false, 0, 1000, 801, true, false, 0 },
  { "pondering: stop at ponderhit", true, true, 0, 6, 1, 10, 10, 0, 0, false, 0, 1000, 0, false, true, 0 },
  { "unmanaged ignores the clock", false, false, 0, 6, 1, 29990, 29990, 0, 0, true, 990, 1000, 5000, false,
    false, 0 },
  { "depth limit reached", false, false, 5, 5, 5, 10, 10, 0, 0, false, 0, 1000, 0, true, false, 0 },
  { "depth limit ahead", false, false, 5, 4, 5, 10, 10, 0, 0, false, 0, 1000, 0, false, false, 0 },
  { "last iteration", true, false, 0, PLY_MAX, 5, 10, 10, 0, 0, false, 0, 1000, 0, true, false, 0 },
  { "last iteration, pondering", true, true, 0, PLY_MAX, 5, 10, 10, 0, 0, false, 0, 1000, 0, true, false, 0 },
};

TEST(TimePlanTest, StopAfterIteration) {
  for (const StopCase& c : StopCases) {
    SCOPED_TRACE(c.what);
    TimePlan sc;
    sc.UseTimeManagement = c.managed;
    sc.PonderSearch = c.ponder;
    sc.MaxDepth = c.maxDepth;
    sc.MaxSearchTime = 1280;
    sc.AbsoluteMaxSearchTime = 5000;
    sc.ValueByIteration[c.iteration] = c.value;
    sc.ValueByIteration[c.iteration - 1] = c.previousValue;
    sc.BestMoveChangesByIteration[c.iteration] = c.changes;
    sc.BestMoveChangesByIteration[c.iteration - 1] = c.previousChanges;

    IterationResult r;
    r.iteration = c.iteration;
    r.rootMoveCount = c.rootMoves;
    r.easyMoveIsBest = c.easyMoveIsBest;
    r.bestMoveNodes = c.bestMoveNodes;
    r.nodes = c.nodes;
    r.elapsed = c.elapsed;
    EXPECT_EQ(sc.stop_after_iteration(r), c.stop);
    EXPECT_EQ(sc.StopOnPonderhit, c.stopOnPonderhit);
    EXPECT_EQ(sc.ExtraSearchTime, c.extraSearchTime);
  }
}

}  // namespace
