// The time plan of a search: the limits of a "go", the budget the clock allows with
// its hard limit and reserve, and the rules that end a search, at the poll and
// between iterations. It reads no input; the search control's poll asks it.
#ifndef VARNIC_SEARCH_TIME_H
#define VARNIC_SEARCH_TIME_H

#include <cstdint>

#include "core/types.h"

struct SearchLimits;

// What an iteration leaves for the rules that decide whether to start another.
struct IterationResult {
  int iteration;
  int rootMoveCount;
  bool easyMoveIsBest;    // the easy move of the root scoring is still the best move
  int64_t bestMoveNodes;  // nodes spent on the best root move over all iterations
  int64_t nodes;          // nodes searched so far
  int elapsed;            // milliseconds since the search started
};

// Times are milliseconds.
class TimePlan {
public:
  // The limits of the "go" command; 0 when not given.
  bool InfiniteSearch = false;
  bool UseTimeManagement = false;  // the clock rules: the time rules decide
  int ExactMaxTime = 0;
  int MaxNodes = 0, MaxDepth = 0;
  // "go mate N": end once an iteration proves a mate in N moves or fewer.
  int MaxMate = 0;

  // The start is a reading of the monotonic clock, so a step of the system time
  // during a search changes no elapsed time.
  int SearchStartTime = 0;
  // The budget: planned time, hard limit, bonus for an unstable best move.
  int MaxSearchTime = 0, AbsoluteMaxSearchTime = 0, ExtraSearchTime = 0;

  // A ponder search not confirmed yet; the time rules already asked to stop a
  // ponder search, which then ends at "ponderhit".
  bool PonderSearch = false, StopOnPonderhit = false;

  // Where the root search stands, for the poll's time rule.
  bool AspirationFailLow = false, FirstRootMove = false;

  // Root value and best-move changes of every iteration.
  int ValueByIteration[PLY_MAX_PLUS_2] = {};
  int BestMoveChangesByIteration[PLY_MAX_PLUS_2] = {};

  // Milliseconds of the clock no plan uses, with moves to go or without.
  static const int ClockReserve = 50;

  // Clears the flags and the budget, takes the limits of a new search that starts
  // at now with us to move, and plans its time if the clock rules it.
  void start(int now, const SearchLimits& limits, Color us);

  // Plans the time of a clock-managed search from the side to move's clock.
  void set_time_budget(int myTime, int myIncrement, int movesToGo, bool ponderOption);

  // Milliseconds since the search started.
  int elapsed() const;

  // The poll's rule: time or nodes are spent (t = elapsed).
  bool limits_reached(int t, int iteration, int64_t nodes) const;

  // Whether "ponderhit" at elapsed t ends the search at once.
  bool ponderhit_ends_search(int t, int iteration) const;

  // The rules after a finished iteration: true to leave the iterative deepening.
  // May grant extra time, and while pondering notes the wish to stop instead.
  bool stop_after_iteration(const IterationResult& r);

private:
  bool no_more_time(int t) const;
};

#endif
