// Search entry points: think() runs one "go" from one record of limits and options;
// SearchStack is the per-ply record.
#ifndef VARNIC_SEARCH_SEARCH_H
#define VARNIC_SEARCH_SEARCH_H

#include <cstdint>
#include <string>

#include "core/types.h"
#include "eval/evaluate.h"
#include "search/rules.h"
#include "search/searchstack.h"

class Position;
class TimePlan;

// The settings a search takes at its start, filled by the front end from its
// option table (0, false or empty where not set): a row of the table names its
// field here, in the rules' settings or in the evaluation's weights. The table's
// size and the thread count are not among them: those follow their options when
// they are set.
struct SearchOptions {
  SearchRules rules;

  int minimumSplitDepth = 0;  // plies
  int maxThreadsPerSplitPoint = 0;
  int multiPV = 1;
  bool ponder = false;  // the interface may let us ponder: the time plan may take more
  bool chess960 = false;
  bool useSearchLog = false;
  std::string searchLogFilename;

  EvalWeights weights;
};

// One search: the limits of a "go" command (a limit that was not given is 0;
// time and inc are indexed by colour) and the options it runs with.
struct SearchLimits {
  static const int MaxSearchMoves = 500;  // with the MOVE_NONE end mark

  bool infinite = false, ponder = false;
  int time[2] = { 0, 0 }, inc[2] = { 0, 0 };
  int movesToGo = 0, depth = 0, nodes = 0, moveTime = 0;
  int mate = 0;  // end once an iteration proves a mate in this many moves or fewer
  Move searchMoves[MaxSearchMoves] = { MOVE_NONE };  // ends with MOVE_NONE; empty: all
  // Whether the end of standard input ends the search like "quit" (for a GUI that
  // goes away); the benchmark's searches run on without input.
  bool quitOnEndOfInput = true;

  SearchOptions options;

  // Whether the clock rules the search (the time rules decide when it ends) with us
  // to move: the one rule of the time plan and of the front end's book probe.
  bool time_managed(Color us) const;
};

// Follows "Threads": the number of searching threads and the evaluation caches
// each of them owns. The front end calls it when the option is changed and at
// start-up, so that no search pays for it; a search takes the count as it is.
// Returns the threads that search: fewer than asked when not as many could be
// started or their caches cannot be had.
int set_search_threads(int threads);

// The searching threads now, and the most there can be (fewer than MAX_THREADS
// when the system would not start them all).
int search_threads();
int search_threads_available();

// Runs one search for "go" (and the benchmark) on pos, whose side to move is ours.
// Returns false if "quit" (or end of input) arrived while searching.
bool think(const Position& pos, const SearchLimits& limits);

// How often the last search shared its root moves among several threads.
int root_splits_made();

// The time plan of the last search as it ended: its budget, the extra time it
// granted itself and the root values and best-move changes of its iterations.
const TimePlan& last_time_plan();

// Answers with a move found without searching (the opening book's) the way a search
// ends: a ponder search first waits for "stop" or "ponderhit", then "bestmove" is
// printed. Returns false if "quit" (or end of input) arrived meanwhile.
bool play_without_search(const SearchLimits& limits, Move move);

#endif
