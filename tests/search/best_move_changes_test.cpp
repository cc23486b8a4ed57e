// The time plan as a real search feeds it: the best-move changes the root search
// counts in each iteration (the unstable-move bonus of the time rules is made of
// them) against the changes of the variation lines shown, and a search whose best
// move never changes is granted no extra time.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ucioption.h"
#include "position/position.h"
#include "search/search.h"
#include "search/time.h"
#include "tests/search/search_fixture.h"

namespace {

// What the variation lines of a search show: per iteration, how often the first
// move of an exact line differs from the best move before it, and every move that
// headed a line as the best. The first line of an iteration is its first root move
// (with one thread and one variation), the best so far whatever its bound: no change.
struct ShownChanges {
  std::map<int, int> byIteration;
  std::vector<std::string> bestMoves;
  int lastIteration = 0;
};

ShownChanges shown_changes(const std::string& out) {
  ShownChanges r;
  std::string best;
  bool firstLine = false;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("info depth ", 0) != 0)
      continue;
    std::istringstream ls(l.substr(11));
    int depth = 0;
    ls >> depth;
    size_t pv = l.find(" pv ");
    if (pv == std::string::npos) {
      r.lastIteration = depth;
      r.byIteration[depth] += 0;
      firstLine = true;
      continue;
    }
    std::istringstream ms(l.substr(pv + 4));
    std::string move;
    ms >> move;
    // Otherwise a bound is a move on its way to a value: not yet a best move.
    const bool bound = l.find(" lowerbound ") != std::string::npos ||
                       l.find(" upperbound ") != std::string::npos;
    if (!firstLine && (bound || move == best))
      continue;
    if (!firstLine)
      r.byIteration[depth]++;
    if (r.bestMoves.empty() || r.bestMoves.back() != move)
      r.bestMoves.push_back(move);
    best = move;
    firstLine = false;
  }
  return r;
}

class BestMoveChanges : public InProcessSearch {
protected:
  static std::string search(const std::string& fen, int depth, int clock = 0) {
    return search_output(fen, depth, clock);
  }
};

// The counts of every iteration, from zero each time, are the changes the lines
// show; the first move searched is no change. Fixed depths with one thread repeat
// exactly: the positions are ones whose best move changes on the way.
TEST_F(BestMoveChanges, EachIterationCountsTheChangesItShows) {
  const struct {
    const char* fen;
    int depth;
  } cases[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 12 },
    { "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16", 11 },
    { "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16", 11 },
  };
  int iterationsWithChanges = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string out = search(c.fen, c.depth);
    ShownChanges shown = shown_changes(out);
    const TimePlan& plan = last_time_plan();
    ASSERT_EQ(shown.lastIteration, c.depth) << out;
    for (int it = 2; it < PLY_MAX_PLUS_2; it++) {
      SCOPED_TRACE(it);
      EXPECT_EQ(plan.BestMoveChangesByIteration[it], it <= c.depth ? shown.byIteration[it] : 0) << out;
      iterationsWithChanges += it <= c.depth && shown.byIteration[it] > 0;
    }
  }
  EXPECT_GE(iterationsWithChanges, 3);
}

// A clock-managed search whose best move is the same in every iteration (a queen
// taken back at once) grants itself no time beyond its plan: no iteration counts a
// change, however deep the machine's speed lets it go.
TEST_F(BestMoveChanges, StableSearchIsGrantedNoExtraTime) {
  const char* fen = "rnb1kbnr/pppp1ppp/8/4p3/3q4/2P5/PP1PPPPP/RNBQKBNR w KQkq - 0 3";
  std::string out = search(fen, 0, 20000);
  ShownChanges shown = shown_changes(out);
  const TimePlan& plan = last_time_plan();
  ASSERT_EQ(shown.bestMoves, std::vector<std::string>{ "c3d4" }) << out;
  ASSERT_GE(shown.lastIteration, 6) << out;  // where the time rules begin to grant time
  EXPECT_TRUE(plan.UseTimeManagement);
  for (int it = 2; it < PLY_MAX_PLUS_2; it++)
    EXPECT_EQ(plan.BestMoveChangesByIteration[it], 0) << it;
  EXPECT_EQ(plan.ExtraSearchTime, 0);
}

}  // namespace
