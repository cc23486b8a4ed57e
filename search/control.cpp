// Search control: the input poll of a running search, the one handler of the
// commands read meanwhile, and the wait for the interface to take the move.
#include "search/control.h"

#include <algorithm>

#include "platform/debug.h"
#include "platform/input.h"
#include "search/output_line.h"
#include "search/report.h"
#include "search/search.h"
#include "search/thread.h"

void SearchControl::start(int now, const SearchLimits& limits, Color us) {
  Time.start(now, limits, us);
  Quit = false;
  QuitOnEndOfInput = limits.quitOnEndOfInput;
  NodesSincePoll = 0;
}

void SearchControl::set_poll_interval(int myTime, int threads) {
  // A fixed move time is watched as closely as a clock with that much left: a
  // short one must not run a whole long interval past its end.
  int t = myTime;
  if (Time.ExactMaxTime > 0 && (t <= 0 || Time.ExactMaxTime < t))
    t = Time.ExactMaxTime;
  if (Time.MaxNodes)
    NodesBetweenPolls = std::min(Time.MaxNodes, 30000);
  else if (t > 0 && t < 1000)
    NodesBetweenPolls = 1000;
  else if (t >= 1000 && t < 5000)
    NodesBetweenPolls = 5000;
  else
    NodesBetweenPolls = 30000;
  // Thread 0 counts only its own share of the nodes: with more threads it polls
  // after proportionally fewer, so input, clock and node limit are watched as often.
  // A negative node limit stops at the first chance; it never disables polling.
  NodesBetweenPolls = std::max(NodesBetweenPolls / std::max(threads, 1), 1);
}

int64_t SearchControl::nps() const { return nodes_per_second(current_search_time()); }

InputCommand SearchControl::read_command() {
  InputCommand c = read_input_command();
  return c == CMD_END_OF_INPUT && QuitOnEndOfInput ? CMD_QUIT : c;
}

SearchControl::CommandOutcome SearchControl::act_on(InputCommand c) {
  switch (c) {
    case CMD_QUIT: Quit = true; [[fallthrough]];
    case CMD_STOP:
      Shared.AbortSearch = true;
      Time.PonderSearch = false;
      return MOVE_RELEASED;

    case CMD_PONDERHIT:
      // The opponent played the move the search pondered on: the search goes on as a
      // normal one, its clock counting from the start of the ponder search.
      Time.PonderSearch = false;
      if (Time.ponderhit_ends_search(current_search_time(), Shared.Iteration))
        Shared.AbortSearch = true;
      return MOVE_RELEASED;

    case CMD_ISREADY:
      // The interface may ask at any moment; the search goes on.
      OutputLine().str("readyok").send();
      return KEEP_READING;

    case CMD_END_OF_INPUT: return INPUT_OVER;

    default: return KEEP_READING;
  }
}

void SearchControl::poll() {
  int t = current_search_time();

  // The lines waiting are read now, up to the one that ends the search (one poll
  // interval per line would delay a "stop" behind a burst of other commands).
  // What follows that line is the command loop's to read after the "bestmove", in
  // order; once the search is ending, for whatever reason, nothing more is read.
  // The end of input stays "waiting": without its quit meaning, stop looking.
  while (!Shared.AbortSearch && Bioskey())
    if (act_on(read_command()) == INPUT_OVER)
      break;
  if (Quit)
    return;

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
  if (Time.PonderSearch)
    return;

  if (Time.limits_reached(t, Shared.Iteration, int64_t(TM.nodes_searched())))
    Shared.AbortSearch = true;
}

// Once the input is over nothing can release the move any more: it is given then.
void SearchControl::wait_for_stop_or_ponderhit() {
  while (act_on(read_command()) == KEEP_READING) {
  }
}
