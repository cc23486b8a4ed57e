// The state of one search: the limits and options it was given, the settings of
// its rules, its control (clock, time plan, poll), the root moves with the pass
// over them, and the aspiration state. think makes one for each search; every
// search function reaches it through the record of the thread that runs it.
#ifndef VARNIC_SEARCH_CONTEXT_H
#define VARNIC_SEARCH_CONTEXT_H

#include "search/control.h"
#include "search/rootmoves.h"
#include "search/rules.h"
#include "search/search.h"
#include "search/split.h"
#include "search/thread.h"

struct SearchContext {
  // The limits of "go" and the options, as the front end gave them.
  SearchLimits Limits;
  SearchRules Rules;
  // The main thread's control of this search: limits, clock, poll, time rules.
  SearchControl Control;
  // The root search and its report: the variations shown, the aspiration
  // half-width (0 until the first aspiration window) and the search log.
  int MultiPV = 1;
  int AspirationDelta = 0;
  bool UseLogFile = false;
  RootMoveList Rml;
  // The current pass over the root moves, shared at the root's split points.
  RootPass Pass;
};

// The search the given thread works for.
inline SearchContext& context_of(int threadID) { return *TM.thread(threadID).context; }

#endif
