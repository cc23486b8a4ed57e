// Search control: the limits of a "go", the time budget, the stop, ponder and quit
// flags, the input poll and its interval, and the time rules between iterations.
// What every search thread reads is kept apart from what the main thread alone uses.
#ifndef VARNIC_SEARCH_CONTROL_H
#define VARNIC_SEARCH_CONTROL_H

#include <atomic>
#include <cstdint>

#include "core/types.h"

// Shared by every search thread: written by the main thread, read by all of them
// without locks, so the flags are atomic; read at every node, so on lines of their own.
struct alignas(64) SharedSearchState {
  // The search must stop now; every node then returns at once. Only goes from
  // false to true during a search.
  std::atomic<bool> AbortSearch{false};
  // The current iteration: 1 while the root moves get their first scores, then
  // 2, 3, ...; the split test reads it.
  std::atomic<int> Iteration{1};
  // From the "Minimum Split Depth" and "Maximum Number of Threads per Split Point"
  // options, set before the other threads are woken. The thread cap is atomic: an
  // idle thread still looking for a split point to join as a search ends may read
  // it while the next search sets it.
  Depth MinimumSplitDepth = Depth(4 * int(OnePly));
  std::atomic<int> MaxThreadsPerSplitPoint{8};
};

extern SharedSearchState Shared;

// What an iteration leaves for the rules that decide whether to start another.
struct IterationResult {
  int iteration;
  int rootMoveCount;
  bool easyMoveIsBest;    // the easy move of the root scoring is still the best move
  int64_t bestMoveNodes;  // nodes spent on the best root move over all iterations
  int64_t nodes;          // nodes searched so far
  int elapsed;            // milliseconds since the search started
};

// A search with none of these limits is managed by the clock and the time rules.
bool is_clock_managed(bool infinite, int maxDepth, int maxNodes, int maxTime, int maxMate);

// Used by the main thread (thread 0) alone: it keeps the clock, polls the input and
// decides when the search ends. Times are milliseconds.
class SearchControl {
public:
  // The limits of the "go" command; 0 when not given.
  bool InfiniteSearch = false;
  bool UseTimeManagement = false;  // no explicit limit: the time rules decide
  int ExactMaxTime = 0;
  int MaxNodes = 0, MaxDepth = 0;
  // "go mate N": end once an iteration proves a mate in N moves or fewer.
  int MaxMate = 0;

  // The time budget. The start is a reading of the monotonic clock, so a step of
  // the system time during a search changes no elapsed time.
  int SearchStartTime = 0;
  int MaxSearchTime = 0, AbsoluteMaxSearchTime = 0, ExtraSearchTime = 0;

  // "quit" arrived; a ponder search not confirmed yet; the time rules already asked
  // to stop a ponder search, which then ends at "ponderhit".
  bool Quit = false, PonderSearch = false, StopOnPonderhit = false;

  // Where the root search stands, for the poll's time rule.
  bool AspirationFailLow = false, FirstRootMove = false;

  // Root value and best-move changes of every iteration.
  int ValueByIteration[PLY_MAX_PLUS_2] = {};
  int BestMoveChangesByIteration[PLY_MAX_PLUS_2] = {};

  // The poll runs every NodesBetweenPolls nodes of thread 0.
  int NodesSincePoll = 0, NodesBetweenPolls = 30000;

  // Whether the end of standard input ends a search like "quit".
  bool QuitOnEndOfInput = true;

  // Clears the flags and the budget and takes the limits of a new search.
  void start(int now, bool infinite, bool ponder, int maxDepth, int maxNodes, int maxTime,
             int maxMate = 0);

  // Milliseconds of the clock no plan uses, with moves to go or without.
  static const int ClockReserve = 50;

  // Plans the time of a clock-managed search from the side to move's clock.
  void set_time_budget(int myTime, int myIncrement, int movesToGo, bool ponderOption);

  // Polls more often with little time left or a small node limit.
  void set_poll_interval(int myTime);

  int current_search_time() const;
  int64_t nps() const;

  // The poll's rule: time or nodes are spent (t = elapsed).
  bool limits_reached(int t, int iteration, int64_t nodes) const;

  // Whether "ponderhit" at elapsed t ends the search at once.
  bool ponderhit_ends_search(int t, int iteration) const;

  // The rules after a finished iteration: true to leave the iterative deepening.
  // May grant extra time, and while pondering notes the wish to stop instead.
  bool stop_after_iteration(const IterationResult& r);

  // Called by thread 0 every NodesBetweenPolls nodes: acts on the commands the
  // interface sends during a search, prints the status every second, and aborts the
  // search when its time or node budget is spent.
  void poll();

  // A ponder or infinite search that has finished waits here for "stop" or
  // "ponderhit"; "quit" or the end of input ends the wait as well.
  void wait_for_stop_or_ponderhit();

private:
  bool no_more_time(int t) const;
  int lastInfoTime = 0;  // when the poll last printed its status line
};

#endif
