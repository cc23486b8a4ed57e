#include "search/control.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/debug.h"
#include "platform/input.h"
#include "platform/system.h"
#include "search/output_line.h"
#include "search/report.h"
#include "search/thread.h"

SharedSearchState Shared;

namespace {

int clamp_to_int(int64_t v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

}  // namespace

bool is_clock_managed(bool infinite, int maxDepth, int maxNodes, int maxTime, int maxMate) {
  return !maxTime && !maxDepth && !maxNodes && !maxMate && !infinite;
}

void SearchControl::start(int now, bool infinite, bool ponder, int maxDepth, int maxNodes,
                          int maxTime, int maxMate) {
  AspirationFailLow = Quit = false;
  StopOnPonderhit = false;
  ExtraSearchTime = AbsoluteMaxSearchTime = MaxSearchTime = 0;
  NodesSincePoll = 0;
  SearchStartTime = now;
  ExactMaxTime = maxTime;
  MaxDepth = maxDepth;
  MaxNodes = maxNodes;
  MaxMate = maxMate;
  InfiniteSearch = infinite;
  PonderSearch = ponder;
  UseTimeManagement = is_clock_managed(infinite, maxDepth, maxNodes, maxTime, maxMate);
}

void SearchControl::set_time_budget(int myTime, int myIncrement, int movesToGo,
                                    bool ponderOption) {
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

void SearchControl::set_poll_interval(int myTime) {
  // A fixed move time is watched as closely as a clock with that much left: a
  // short one must not run a whole long interval past its end.
  int t = myTime;
  if (ExactMaxTime > 0 && (t <= 0 || ExactMaxTime < t))
    t = ExactMaxTime;
  if (MaxNodes)
    NodesBetweenPolls = std::min(MaxNodes, 30000);
  else if (t > 0 && t < 1000)
    NodesBetweenPolls = 1000;
  else if (t >= 1000 && t < 5000)
    NodesBetweenPolls = 5000;
  else
    NodesBetweenPolls = 30000;
  // A negative node limit stops at the first chance; it never disables polling.
  NodesBetweenPolls = std::max(NodesBetweenPolls, 1);
}

int SearchControl::current_search_time() const {
  return elapsed_ms(SearchStartTime, monotonic_time_ms());
}

int64_t SearchControl::nps() const {
  int t = current_search_time();
  return t > 0 ? int64_t(TM.nodes_searched() * 1000 / uint64_t(t)) : 0;
}

// Over the hard limit, or still on the first move of an iteration that has not
// failed low when the planned time (with its bonus) is gone.
bool SearchControl::no_more_time(int t) const {
  return t > AbsoluteMaxSearchTime ||
         (FirstRootMove && !AspirationFailLow &&
          int64_t(t) > int64_t(MaxSearchTime) + ExtraSearchTime);
}

// Node limits and the clock's hard limit hold from the first node on, the root
// moves' first scoring included; the planned time only ends iterations from the
// third on, so a quick search always gets its first two.
bool SearchControl::limits_reached(int t, int iteration, int64_t nodes) const {
  return (UseTimeManagement && (t > AbsoluteMaxSearchTime || (iteration >= 3 && no_more_time(t)))) ||
         (ExactMaxTime && t >= ExactMaxTime) ||
         (MaxNodes && nodes >= int64_t(MaxNodes));
}

bool SearchControl::ponderhit_ends_search(int t, int iteration) const {
  return UseTimeManagement &&
         (t > AbsoluteMaxSearchTime || (iteration >= 3 && (no_more_time(t) || StopOnPonderhit)));
}

bool SearchControl::stop_after_iteration(const IterationResult& r) {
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
      ExtraSearchTime = clamp_to_int(
          int64_t(BestMoveChangesByIteration[it]) * (MaxSearchTime / 2) +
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

namespace {

// End of input reads as "quit" unless the caller (the benchmark) turned that off.
InputCommand read_command(bool quitOnEndOfInput) {
  InputCommand c = read_input_command();
  if (c == CMD_END_OF_INPUT)
    return quitOnEndOfInput ? CMD_QUIT : CMD_OTHER;
  return c;
}

}  // namespace

void SearchControl::poll() {
  int t = current_search_time();
  const int it = Shared.Iteration;

  // The lines waiting are read now, up to the one that ends the search (one poll
  // interval per line would delay a "stop" behind a burst of other commands).
  // What follows that line is the command loop's to read after the "bestmove", in
  // order; once the search is ending, for whatever reason, nothing more is read.
  while (!Shared.AbortSearch && Bioskey()) {
    InputCommand c = read_input_command();
    // The end of input stays "waiting": without its quit meaning, stop looking.
    if (c == CMD_END_OF_INPUT && !QuitOnEndOfInput)
      break;
    switch (c == CMD_END_OF_INPUT ? CMD_QUIT : c) {
      case CMD_QUIT:
        Shared.AbortSearch = true;
        PonderSearch = false;
        Quit = true;
        return;

      case CMD_STOP:
        Shared.AbortSearch = true;
        PonderSearch = false;
        break;

      case CMD_PONDERHIT:
        // The opponent played the move we pondered on: the search goes on as a
        // normal one, its clock counting from the start of the ponder search.
        PonderSearch = false;
        if (ponderhit_ends_search(current_search_time(), it))
          Shared.AbortSearch = true;
        break;

      case CMD_ISREADY:
        // The interface may ask at any moment; the search goes on.
        OutputLine().str("readyok").send();
        break;

      default:
        break;
    }
  }

  if (t < 1000)
    lastInfoTime = 0;
  else if (lastInfoTime > t)
    lastInfoTime = 0;  // a new search that polled little in its first second
  else if (t - lastInfoTime >= 1000) {
    lastInfoTime = t;

    if (dbg_show_mean)
      dbg_print_mean();
    if (dbg_show_hit_rate)
      dbg_print_hit_rate();

    send_status_line(t, nps());
  }

  // Only the interface ends a ponder search.
  if (PonderSearch)
    return;

  if (limits_reached(t, it, int64_t(TM.nodes_searched())))
    Shared.AbortSearch = true;
}

void SearchControl::wait_for_stop_or_ponderhit() {
  while (true) {
    switch (read_command(QuitOnEndOfInput)) {
      case CMD_QUIT:
        Quit = true;
        return;
      case CMD_STOP:
      case CMD_PONDERHIT:
        return;
      case CMD_ISREADY:
        OutputLine().str("readyok").send();
        break;
      default:
        break;
    }
  }
}
