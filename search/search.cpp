// The search's entry: think sets up one search from its limits and options, id_loop
// deepens iteration by iteration with aspiration windows and the time rules between
// iterations, and the root search keeps the root moves ordered and reports them.
#include "search/search.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>

#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/context.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node.h"
#include "search/output_line.h"
#include "search/report.h"
#include "search/rootmoves.h"
#include "search/rules.h"
#include "search/split.h"
#include "search/thread.h"
#include "search/tt.h"

namespace {

const Depth InitialDepth = OnePly;
const Value EasyMoveMargin = Value(0x200);

Value id_loop(SearchContext& s, const Position& pos, const Move searchMoves[]);
Value root_search(SearchContext& s, Position& pos, SearchStack ss[], RootMoveList& rml, Value& alpha,
                  Value& beta);
void poll_while_waiting();
void init_ss_array(SearchStack ss[]);

// Whether the pass has stayed at or below its first alpha so far: the clock then
// allows more time, and a stop planned for the ponderhit is called off.
void note_aspiration_fail_low(SearchContext& s, bool failLow) {
  s.Control.Time.AspirationFailLow = failLow;
  if (failLow && s.Control.Time.StopOnPonderhit)
    s.Control.Time.StopOnPonderhit = false;
}

// The steps of think.

// Clears the flags and the budget, and takes the limits of "go".
void reset_search_control(SearchContext& s, const SearchLimits& limits, Color us) {
  s.Control.start(monotonic_time_ms(), limits, us);
  s.Control.Shared.AbortSearch = false;
  // Every search starts from its own state: no window width or iteration of an
  // earlier search carries over.
  s.AspirationDelta = 0;
  s.Control.Shared.Iteration = 1;
}

// The options the search takes once, at its start.
void take_search_options(SearchContext& s, const SearchOptions& o) {
  s.Rules = o.rules;

  TM.set_split_limits(Depth(o.minimumSplitDepth * int(OnePly)), o.maxThreadsPerSplitPoint);
  s.MultiPV = std::max(o.multiPV, 1);
  s.UseLogFile = o.useSearchLog;
}

// Wakes the other threads; their count followed "Threads" when it was set.
void start_threads() {
  TM.set_wait_poll(&poll_while_waiting);
  TM.wake_sleeping_threads();
}

// Opens the search log for appending and writes what this search was asked.
void start_log(SearchContext& s, const Position& pos, const SearchLimits& limits, int myTime,
               int myIncrement) {
  if (s.UseLogFile)
    open_search_log(s.Control.Log, limits.options.searchLogFilename, pos, limits.infinite, limits.ponder,
                    myTime, myIncrement, limits.movesToGo);
}

}  // namespace

int set_search_threads(int threads) {
  return TM.set_active_threads(std::max(1, std::min(threads, MAX_THREADS)));
}

int search_threads() { return TM.active_threads(); }

int search_threads_available() { return TM.created_threads(); }

int root_splits_made() { return TM.thread(0).rootSplits; }

namespace {

TimePlan LastTimePlan;

}  // namespace

const TimePlan& last_time_plan() { return LastTimePlan; }

bool play_without_search(const SearchLimits& limits, Move move) {
  SearchContext s;
  s.Limits = limits;
  reset_search_control(s, limits, WHITE);  // no search follows: whose clock is of no matter
  if (s.Control.Time.PonderSearch)
    s.Control.wait_for_stop_or_ponderhit();
  OutputLine().str("bestmove ").move(move, limits.options.chess960).send();
  return !s.Control.Quit;
}

bool think(const Position& pos, const SearchLimits& limits) {
  // The search's state, for as long as it runs; every thread reaches it.
  SearchContext s;
  s.Limits = limits;
  SearchContext* outer = TM.start_search(&s);

  reset_search_control(s, limits, pos.side_to_move());
  take_search_options(s, limits.options);
  read_weights(pos.side_to_move(), limits.options.weights);
  start_threads();

  const Color us = pos.side_to_move();
  const int myTime = limits.time[us], myIncrement = limits.inc[us];
  s.Control.set_poll_interval(myTime, TM.active_threads());
  start_log(s, pos, limits, myTime, myIncrement);

  id_loop(s, pos, limits.searchMoves);
  LastTimePlan = s.Control.Time;

  close_search_log(s.Control.Log);

  TM.put_threads_to_sleep();
  TM.set_context(outer);

  return !s.Control.Quit;
}

namespace {

void init_ss_array(SearchStack ss[]) {
  for (int i = 0; i < 3; i++) {
    ss[i].init(i);
    ss[i].initKillers();
  }
}

}  // namespace

void RootMoveList::init(Position& pos, const Move searchMoves[]) {
  MoveStack mlist[MAX_MOVES];
  bool includeAllMoves = (searchMoves[0] == MOVE_NONE);
  const SharedSearchState& shared = context_of(0).Control.Shared;

  count = 0;
  MoveStack* last = generate_moves(pos, mlist);

  // searchmoves of which none is legal leave the choice among all legal moves, so
  // a legal move is played whenever there is one.
  if (!includeAllMoves) {
    bool anyIncluded = false;
    for (MoveStack* cur = mlist; cur != last && !anyIncluded; cur++)
      for (int k = 0; k < MaxRootMoves && searchMoves[k] != MOVE_NONE; k++)
        if (searchMoves[k] == cur->move) {
          anyIncluded = true;
          break;
        }
    includeAllMoves = !anyIncluded;
  }

  for (MoveStack* cur = mlist; cur != last && count < MaxRootMoves; cur++) {
    bool includeMove = includeAllMoves;
    for (int k = 0; !includeMove && k < MaxRootMoves && searchMoves[k] != MOVE_NONE; k++)
      includeMove = (searchMoves[k] == cur->move);
    if (!includeMove)
      continue;

    // A first score from the quiescence search, with fresh stack records.
    StateInfo st;
    SearchStack* ss = TM.thread(0).stacks[0];
    init_ss_array(ss);
    RootMove& rm = moves[count];
    rm.move = cur->move;
    // A limit can end the search during this scoring (a position full of
    // captures can take millions of nodes): the moves left unscored sort last.
    rm.score = -VALUE_INFINITE;
    if (!shared.AbortSearch) {
      pos.do_move(rm.move, st);
      Value v = -qsearch(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, Depth(0), 1, 0);
      pos.undo_move(rm.move);
      if (!shared.AbortSearch)
        rm.score = v;
    }
    rm.pv[0] = rm.move;
    rm.pv[1] = MOVE_NONE;
    rm.nodes = rm.cumulativeNodes = rm.ourBeta = rm.theirBeta = 0;
    count++;
  }
  sort();
}

namespace {

Value id_loop(SearchContext& s, const Position& pos, const Move searchMoves[]) {
  Position p(pos);
  p.set_chess960(s.Limits.options.chess960);
  SearchStack* ss = TM.thread(0).stacks[0];
  init_ss_array(ss);

  // The legal root moves, each scored by a quiescence search.
  RootMoveList& rml = s.Rml;
  rml.init(p, searchMoves);
  s.Pass.rml = &rml;

  // Mate or stalemate at the root: nothing to search.
  if (rml.move_count() == 0) {
    // The interface still gets its one "bestmove", and only when it allows it.
    if (s.Control.Time.PonderSearch || s.Control.Time.InfiniteSearch)
      s.Control.wait_for_stop_or_ponderhit();
    OutputLine().str("bestmove (none)").send();
    return p.is_check() ? -VALUE_MATE : VALUE_DRAW;
  }

  // The quiescence scores stand for iteration 1, so the interface hears of it too.
  send_first_iteration(s.Control.Time, rml, p.is_chess960());

  TT.new_search();
  H.clear();
  TM.clear_gains_and_table_stores();
  init_ss_array(ss);
  s.Control.Time.ValueByIteration[1] = rml.get_move_score(0);
  s.Control.Shared.Iteration = 1;

  // A move far ahead of the others after the first scoring may end the search early.
  Move EasyMove = MOVE_NONE;
  if (rml.move_count() == 1 || rml.get_move_score(0) > rml.get_move_score(1) + EasyMoveMargin)
    EasyMove = rml.get_move(0);

  Value alpha = -VALUE_INFINITE, beta = VALUE_INFINITE;

  // Iterative deepening loop; the stop rules also end it at iteration PLY_MAX.
  while (true) {
    const int it = ++s.Control.Shared.Iteration;
    s.Control.Time.BestMoveChangesByIteration[it] = 0;

    send_iteration_start(it);

    // The aspiration window follows how much the last iterations' values moved.
    if (s.MultiPV == 1 && it >= 6 && std::abs(s.Control.Time.ValueByIteration[it - 1]) < VALUE_KNOWN_WIN) {
      int prevDelta1 = s.Control.Time.ValueByIteration[it - 1] - s.Control.Time.ValueByIteration[it - 2];
      int prevDelta2 = s.Control.Time.ValueByIteration[it - 2] - s.Control.Time.ValueByIteration[it - 3];

      s.AspirationDelta = std::max(std::abs(prevDelta1) + std::abs(prevDelta2) / 2, 16);
      s.AspirationDelta = (s.AspirationDelta + 7) / 8 * 8;  // the evaluation's grain is 8

      alpha = std::max(Value(s.Control.Time.ValueByIteration[it - 1] - s.AspirationDelta), -VALUE_INFINITE);
      beta = std::min(Value(s.Control.Time.ValueByIteration[it - 1] + s.AspirationDelta), VALUE_INFINITE);
    }

    Value value = root_search(s, p, ss, rml, alpha, beta);

    // The next iteration must meet the variation first, even if its entries were replaced.
    TT.insert_pv(p, ss[0].pv);

    if (s.Control.Shared.AbortSearch)
      break;  // the value of an aborted iteration cannot be trusted

    s.Control.Time.ValueByIteration[it] = value;

    // An easy move that lost its place is easy no more.
    if (ss[0].pv[0] != EasyMove)
      EasyMove = MOVE_NONE;

    IterationResult r;
    r.iteration = it;
    r.rootMoveCount = rml.move_count();
    r.easyMoveIsBest = (EasyMove == ss[0].pv[0]);
    r.bestMoveNodes = rml.get_move_cumulative_nodes(0);
    r.nodes = int64_t(TM.nodes_searched());
    r.elapsed = s.Control.current_search_time();
    if (s.Control.Time.stop_after_iteration(r))
      break;
  }

  // A ponder or infinite search gives its move only when the interface allows it.
  if (!s.Control.Shared.AbortSearch && (s.Control.Time.PonderSearch || s.Control.Time.InfiniteSearch))
    s.Control.wait_for_stop_or_ponderhit();
  else
    send_status_line(s.Control.current_search_time(), s.Control.nps());

  // With several variations the record holds the last one updated, not the best:
  // the sorted list's first entry is the answer then.
  Move bestMove = ss[0].pv[0], ponderMove = ss[0].pv[1];
  if (s.MultiPV > 1) {
    bestMove = rml.get_move(0);
    ponderMove = rml.get_move_pv(0)[1];
  }
  if (bestMove == MOVE_NONE) {
    bestMove = rml.get_move(0);
    ponderMove = MOVE_NONE;
  }

  // The log is complete and on disk before the interface hears the move: a
  // script may read it as soon as "bestmove" arrives.
  log_search_end(s.Control.Log, p, int64_t(TM.nodes_searched()), s.Control.nps(), bestMove, ponderMove);
  send_best_move(bestMove, ponderMove, p.is_chess960());
  return rml.get_move_score(0);
}

// One iteration over the root moves: the first (or the MultiPV best) with the full
// window, the others with a null window and re-searched when they beat alpha. A fail
// high re-searches the move with a wider beta, a fail low of the whole pass the
// pass with a lower alpha.
Value root_search(SearchContext& s, Position& pos, SearchStack ss[], RootMoveList& rml, Value& alpha,
                  Value& beta) {
  const int it = s.Control.Shared.Iteration;
  const Depth depth = Depth((it - 2) * int(OnePly)) + InitialDepth;
  CheckInfo ci(pos);
  EvalInfo ei;
  StateInfo st;

  // The root's evaluation, for the gains of the moves below it.
  ss[0].eval = pos.is_check() ? VALUE_NONE : evaluate(pos, ei, TM.thread(0).caches);
  int researchCountFL = 0, researchCountFH = 0;

  while (true) {  // Fail low loop
    rml.sort();
    Value oldAlpha = alpha;
    std::fill(s.Pass.done, s.Pass.done + rml.move_count(), false);

    // The moves in order; with several threads, those after the first may be
    // searched by all of them at once. A move that failed high there is searched
    // again here, then the moves the threads left unfinished, from the first on.
    for (int open = 0; !s.Control.Shared.AbortSearch;) {
      while (open < rml.move_count() && s.Pass.done[open])
        open++;
      if (open >= rml.move_count())
        break;
      int i = open;

      bool failedHigh = false, researched = false;
      Value value = -VALUE_INFINITE;
      if (ok_to_split_root(s.Control.Shared, i, s.MultiPV, depth)) {
        int j = search_root_moves_together(pos, ss, s.Pass, i, alpha, beta, depth);
        report_new_best_move(pos, s.Pass);
        note_aspiration_fail_low(s, alpha == oldAlpha);
        if (s.Control.Shared.AbortSearch)
          break;
        if (j >= 0) {
          i = j;
          value = s.Pass.failHighValue;
          failedHigh = true;
        } else if (s.Pass.done[i])
          continue;  // every move is done; if no thread came, i goes on alone
      }

      int64_t nodes = int64_t(TM.nodes_searched());
      int64_t ourBefore, theirBefore;
      TM.get_beta_counters(pos.side_to_move(), ourBefore, theirBefore);
      s.Control.Time.FirstRootMove = (i == 0);
      Move move = rml.get_move(i);
      ss[0].currentMove = move;

      if (!failedHigh)
        send_current_move(s.Control.Time, move, i + 1, pos.is_chess960());

      const MoveFacts f = examine_move(s.Rules, pos, move, ci, true, false, false);
      Depth newDepth = depth + f.ext;

      while (true) {  // Fail high loop
        // A move that failed high at the root's split point comes with its value,
        // score and variation recorded: it is searched again with a wider window.
        if (!failedHigh) {
          // The variations shown, and a move that failed high, get the full window.
          bool fullWindow = (i < s.MultiPV || value > alpha);
          // With several variations there is no aspiration window.
          if (fullWindow && s.MultiPV > 1)
            alpha = -VALUE_INFINITE;

          // The root's record holds no killers; the move number counts from the last
          // variation shown.
          Depth r = fullWindow
                        ? Depth(0)
                        : late_move_reduction<true>(f, move, ss[0], depth, 3 * OnePly, i - s.MultiPV + 2);
          value = search_move<ROOT, false>(pos, ss, 0, move, f, st, ci, fullWindow, alpha, beta, newDepth, r,
                                           0);

          if (s.Control.Shared.AbortSearch || value < beta)
            break;

          // A fail high: the move's score is kept before the re-search, which the
          // clock may cut short.
          update_pv(ss, 0);
          keep_root_move(pos, rml, i, value, ss[0].pv);
        }
        failedHigh = false;

        send_pv_info(s.Control.Time, s.Control.Log, pos, ss[0].pv, it, alpha, beta, value);

        // The re-search after a fail high, each time with a wider window.
        if (s.AspirationDelta <= 0)
          beta = VALUE_INFINITE;
        else
          beta = Value(
              int(std::min(int64_t(beta) + (int64_t(s.AspirationDelta) << std::min(researchCountFH, 20)),
                           int64_t(VALUE_INFINITE))));
        researchCountFH++;
        researched = true;
      }

      // An aborted search (a command or the clock) leaves the move's value
      // untrusted: the best move and the variation stay as they were.
      if (s.Control.Shared.AbortSearch)
        break;

      assert(value >= -VALUE_INFINITE && value <= VALUE_INFINITE);

      // The move's cut-offs and nodes order the root moves in the next iteration.
      int64_t our, their;
      TM.get_beta_counters(pos.side_to_move(), our, their);
      const int64_t moveNodes = int64_t(TM.nodes_searched()) - nodes;
      const bool best = value > alpha || i < s.MultiPV;
      if (best) {
        update_pv(ss, 0);
        TT.extract_pv(pos, ss[0].pv, PLY_MAX);
      }
      settle_root_move(rml, i, moveNodes, our - ourBefore, their - theirBefore, best, value, ss[0].pv);

      if (!best) {
        // A move that failed high and then low on its re-search: the interface
        // hears of that too, so no bound it was shown stays without an answer.
        if (researched)
          send_pv_info(s.Control.Time, s.Control.Log, pos, ss[0].pv, it, alpha, beta, value);
      } else {
        if (s.MultiPV == 1) {
          // Best-move changes per iteration: the time rules give more time when the
          // best move keeps changing.
          if (i > 0)
            s.Control.Time.BestMoveChangesByIteration[it]++;

          send_pv_info(s.Control.Time, s.Control.Log, pos, ss[0].pv, it, alpha, beta, value);

          if (value > alpha)
            alpha = value;
        } else {  // MultiPV > 1
          rml.sort_multipv(i);
          send_multipv_info(s.Control.Time, pos, rml, s.MultiPV, i, it);
          alpha = rml.get_move_score(std::min(i, s.MultiPV - 1));
        }
      }  // PV move or new best move

      note_aspiration_fail_low(s, alpha == oldAlpha);
      s.Pass.done[i] = true;
    }

    if (s.Control.Shared.AbortSearch || !s.Control.Time.AspirationFailLow)
      break;

    // Prepare for a research after a fail low, each time with a wider window.
    // Before any aspiration window of this search there is no width to widen by:
    // the window then opens fully, so the pass cannot repeat itself forever.
    if (s.AspirationDelta <= 0)
      alpha = -VALUE_INFINITE;
    else
      alpha = Value(
          int(std::max(int64_t(alpha) - (int64_t(s.AspirationDelta) << std::min(researchCountFL, 20)),
                       -int64_t(VALUE_INFINITE))));
    researchCountFL++;
  }

  rml.sort();

  return alpha;
}

// Thread 0 waiting at its split point polls as if it went on counting nodes.
void poll_while_waiting() {
  SearchControl& control = context_of(0).Control;
  control.poll();
  control.NodesSincePoll = 0;
}

}  // namespace
