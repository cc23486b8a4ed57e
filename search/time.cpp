// The time plan: which searches the clock rules, the budget with its hard limit and
// reserve, and the rules that end a search at the poll and between iterations.
#include "search/time.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/system.h"
#include "search/search.h"

namespace {

int clamp_to_int(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

}  // namespace

// Any of depth, nodes, move time or "infinite" takes the clock's place. A mate
// limit only ends a search early once the mate is found: with a clock of its own
// the side to move still plays in time (and from the book, which the front end
// asks by this same rule); without one it searches until the mate or "stop".
bool SearchLimits::time_managed(Color us) const {
  return !infinite && !depth && !nodes && !moveTime && (!mate || time[us] > 0);
}

void TimePlan::start(int now, const SearchLimits& limits, Color us) {
  AspirationFailLow = FirstRootMove = false;
  StopOnPonderhit = false;
  ExtraSearchTime = AbsoluteMaxSearchTime = MaxSearchTime = 0;
  SearchStartTime = now;
  ExactMaxTime = limits.moveTime;
  MaxDepth = limits.depth;
  MaxNodes = limits.nodes;
  MaxMate = limits.mate;
  InfiniteSearch = limits.infinite;
  PonderSearch = limits.ponder;
  UseTimeManagement = limits.time_managed(us);
  if (UseTimeManagement)
    set_time_budget(limits.time[us], limits.inc[us], limits.movesToGo, limits.options.ponder);
}

void TimePlan::set_time_budget(int myTime, int myIncrement, int movesToGo, bool ponderOption) {
  // 64-bit arithmetic: huge clocks must not overflow the budget.
  int64_t t = myTime, inc = myIncrement, mtg = std::max(movesToGo, 0);
  // A plan that spent the whole clock would run it down to a few milliseconds,
  // where any delay between us and the interface loses on time: the last move
  // before a time control as much as a game that the increment alone refills. So
  // every plan keeps a reserve back and counts only the clock beyond it.
  int64_t tr = std::max(t - int64_t(ClockReserve), int64_t(0));
  int64_t maxT, absT;
  if (mtg == 0) {
    if (inc > 0) {
      maxT = tr / 30 + inc;
      absT = std::min(std::max(tr / 4, inc - 100), tr);
    } else {
      maxT = tr / 30;
      absT = tr / 8;
    }
  } else if (mtg == 1) {
    maxT = tr / 2;
    absT = (tr > 3000 ? tr - 500 : 3 * tr / 4);
  } else {
    maxT = tr / std::min(mtg, int64_t(20));
    absT = std::min(4 * tr / mtg, tr / 3);
  }

  // The pondering side also thinks on the opponent's time, so it may plan more.
  if (ponderOption)
    maxT = std::min(maxT + maxT / 4, absT);

  MaxSearchTime = clamp_to_int(maxT);
  AbsoluteMaxSearchTime = clamp_to_int(absT);
}

int TimePlan::elapsed() const { return elapsed_ms(SearchStartTime, monotonic_time_ms()); }

// Over the hard limit, or still on the first move of an iteration that has not
// failed low when the planned time (with its bonus) is gone.
bool TimePlan::no_more_time(int t) const {
  return t > AbsoluteMaxSearchTime ||
         (FirstRootMove && !AspirationFailLow && int64_t(t) > int64_t(MaxSearchTime) + ExtraSearchTime);
}

// Node limits and the clock's hard limit hold from the first node on, the root
// moves' first scoring included; the planned time only ends iterations from the
// third on, so a quick search always gets its first two.
bool TimePlan::limits_reached(int t, int iteration, int64_t nodes) const {
  return (UseTimeManagement && (t > AbsoluteMaxSearchTime || (iteration >= 3 && no_more_time(t)))) ||
         (ExactMaxTime && t >= ExactMaxTime) || (MaxNodes && nodes >= int64_t(MaxNodes));
}

bool TimePlan::ponderhit_ends_search(int t, int iteration) const {
  return UseTimeManagement &&
         (t > AbsoluteMaxSearchTime || (iteration >= 3 && (no_more_time(t) || StopOnPonderhit)));
}

bool TimePlan::stop_after_iteration(const IterationResult& r) {
  const int it = r.iteration;

  if (UseTimeManagement) {
    bool stopSearch = false;

    // A single legal move is still searched to iteration 6 for a proper score.
    if (it >= 6 && r.rootMoveCount == 1)
      stopSearch = true;

    // Two mate scores in a row: deeper iterations will not change the move.
    if (it >= 6 && std::abs(ValueByIteration[it]) >= std::abs(value_mate_in(PLY_MAX)) &&
        std::abs(ValueByIteration[it - 1]) >= std::abs(value_mate_in(PLY_MAX)))
      stopSearch = true;

    // The easy move has taken nearly all the effort: the others are far behind.
    if (it >= 8 && r.easyMoveIsBest &&
        ((r.bestMoveNodes > r.nodes * 85 / 100 && r.elapsed > MaxSearchTime / 16) ||
         (r.bestMoveNodes > r.nodes * 98 / 100 && r.elapsed > MaxSearchTime / 32)))
      stopSearch = true;

    // An unstable best move earns time.
    if (it >= 6 && it <= 50)
      ExtraSearchTime = clamp_to_int(int64_t(BestMoveChangesByIteration[it]) * (MaxSearchTime / 2) +
                                     int64_t(BestMoveChangesByIteration[it - 1]) * (MaxSearchTime / 3));

    // Most of the time is gone: the next iteration would not finish its first move.
    if (int64_t(r.elapsed) > (int64_t(MaxSearchTime) + ExtraSearchTime) * 80 / 128)
      stopSearch = true;

    if (stopSearch) {
      if (!PonderSearch)
        return true;
      StopOnPonderhit = true;
    }
  }

  // A mate for the side to move within 2N - 1 plies is a mate in N moves.
  if (MaxMate > 0 && !PonderSearch && ValueByIteration[it] >= value_mate_in(PLY_MAX) &&
      int64_t(VALUE_MATE) - ValueByIteration[it] <= 2 * int64_t(MaxMate) - 1)
    return true;

  return (MaxDepth && it >= MaxDepth) || it >= PLY_MAX;
}
