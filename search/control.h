// Search control: the flags every search thread reads, and the main thread's watch
// over a running search: the input poll and its interval, the commands read during
// a search, and the time plan (search/time.h) that the poll asks.
#ifndef VARNIC_SEARCH_CONTROL_H
#define VARNIC_SEARCH_CONTROL_H

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "platform/input.h"
#include "search/report.h"
#include "search/time.h"

struct SearchLimits;

// Shared by every search thread: written by the main thread, read by all of them
// without locks, so the flags are atomic; read at every node, so on lines of their own.
struct alignas(64) SharedSearchState {
  // The search must stop now; every node then returns at once. Only goes from
  // false to true during a search.
  std::atomic<bool> AbortSearch{ false };
  // The current iteration: 1 while the root moves get their first scores, then
  // 2, 3, ...; the split test reads it.
  std::atomic<int> Iteration{ 1 };
};

// Used by the main thread (thread 0) alone, but for the flags it raises for all:
// it polls the input, acts on the commands of the interface and asks the time plan
// when the search ends.
class SearchControl {
public:
  // What every thread of the search reads.
  SharedSearchState Shared;

  // The search log, open while "Use Search Log" asks for it.
  SearchLog Log;

  // The limits, the clock and the time rules of this search.
  TimePlan Time;

  // "quit" arrived (or the end of input, which means the same).
  bool Quit = false;

  // The poll runs every NodesBetweenPolls nodes of thread 0.
  int NodesSincePoll = 0, NodesBetweenPolls = 30000;

  // Whether the end of standard input ends this search like "quit" (from its limits).
  bool QuitOnEndOfInput = true;

  // Clears the flags, the budget and the poll count, and takes the limits of a
  // new search that starts at now with us to move.
  void start(int now, const SearchLimits& limits, Color us);

  // Polls more often with little time left, a small node limit or more threads
  // (thread 0 counts only its own nodes).
  void set_poll_interval(int myTime, int threads);

  int current_search_time() const { return Time.elapsed(); }
  int64_t nps() const;

  // Called by thread 0 every NodesBetweenPolls nodes: acts on the commands the
  // interface sends during a search, prints the status every second, and aborts the
  // search when its time or node budget is spent.
  void poll();

  // A ponder or infinite search that has finished waits here for "stop" or
  // "ponderhit"; "quit" or the end of input ends the wait as well.
  void wait_for_stop_or_ponderhit();

private:
  // What a command read during a search leaves to the reader.
  enum CommandOutcome {
    KEEP_READING,   // the search goes on as it was (or as a normal search, at "ponderhit")
    MOVE_RELEASED,  // "stop", "quit" or "ponderhit": the interface takes the move now
    INPUT_OVER      // the end of input without the meaning of "quit": nothing more comes
  };

  // The next command of standard input, the end of input read as "quit" when it
  // means that; blocks like read_input_command.
  InputCommand read_command();

  // The one place that acts on a command read during a search.
  CommandOutcome act_on(InputCommand c);

  int lastInfoTime = 0;  // when the poll last printed its status line
};

#endif
