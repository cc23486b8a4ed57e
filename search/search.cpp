#include "search/search.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>

#include "eval/evaluate.h"
#include "frontend/book.h"
#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/control.h"
#include "search/history.h"
#include "search/movepick.h"
#include "search/output_line.h"
#include "search/report.h"
#include "search/rootmoves.h"
#include "search/rules.h"
#include "search/thread.h"
#include "search/tt.h"

void SearchStack::init(int ply) {
  pv[ply] = pv[ply + 1] = MOVE_NONE;
  currentMove = threatMove = MOVE_NONE;
  reduction = Depth(0);
  eval = VALUE_NONE;
}

void SearchStack::initKillers() {
  mateKiller = MOVE_NONE;
  for (int i = 0; i < KILLER_MAX; i++)
    killers[i] = MOVE_NONE;
}

namespace {

// Iterative deepening and time control
const Depth InitialDepth = OnePly;
const Value EasyMoveMargin = Value(0x200);

// Node search
const Value NullMoveMargin = Value(0x200);
const Value IIDMargin = Value(0x100);
const Value SingularExtensionMargin = Value(0x20);
const Value FutilityMarginQS = Value(0x80);
const Depth RazorDepth = 4 * OnePly;
const Depth ThreatDepth = 5 * OnePly;
const Depth IIDDepthAtPVNodes = 5 * OnePly;
const Depth IIDDepthAtNonPVNodes = 8 * OnePly;
const Depth SingularExtensionDepthAtPVNodes = 6 * OnePly;
const Depth SingularExtensionDepthAtNonPVNodes = 8 * OnePly;


// The main thread's control of this search: limits, clock, poll, time rules.
SearchControl Control;

// The root search and its report, kept by the main thread: options read at the
// start of the search, the aspiration half-width and the search log.
int MultiPV;
int AspirationDelta;
bool UseLogFile;

// Per-thread state lives on each thread's own stack of records; this is the main
// thread's (the root is record 0).
SearchStack RootStack[PLY_MAX_PLUS_2];

RootMoveList Rml;

Value id_loop(const Position& pos, const Move searchMoves[]);
Value root_search(Position& pos, SearchStack ss[], RootMoveList& rml, Value& alpha, Value& beta);
Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
                int threadID);
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply,
             bool allowNullmove, int threadID, Move excludedMove = MOVE_NONE);
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
              int threadID);
void poll_while_waiting();
void init_ss_array(SearchStack ss[]);

// The steps of think.

// Clears the flags, the budget and the counters, and takes the limits of "go".
void reset_search_control(bool infinite, bool ponder, int maxDepth, int maxNodes, int maxTime,
                          int maxMate) {
  Control.start(get_system_time(), infinite, ponder, maxDepth, maxNodes, maxTime, maxMate);
  Shared.AbortSearch = false;
  // Every search starts from its own state: no window width or iteration of an
  // earlier search carries over.
  AspirationDelta = 0;
  Shared.Iteration = 1;
  TM.resetNodeCounters();
}

// The options the search reads once, at its start.
void read_search_options() {
  button_was_pressed(OptionNewGame);
  TT.set_size(size_t(std::max(get_option_value_int(OptionHash), 1)));
  if (button_was_pressed(OptionClearHash))
    TT.clear();

  CheckExtension[1] = Depth(get_option_value_int(OptionCheckExtensionPV));
  CheckExtension[0] = Depth(get_option_value_int(OptionCheckExtensionNonPV));
  SingleEvasionExtension[1] = Depth(get_option_value_int(OptionSingleEvasionExtensionPV));
  SingleEvasionExtension[0] = Depth(get_option_value_int(OptionSingleEvasionExtensionNonPV));
  PawnPushTo7thExtension[1] = Depth(get_option_value_int(OptionPawnPushTo7thExtensionPV));
  PawnPushTo7thExtension[0] = Depth(get_option_value_int(OptionPawnPushTo7thExtensionNonPV));
  PassedPawnExtension[1] = Depth(get_option_value_int(OptionPassedPawnExtensionPV));
  PassedPawnExtension[0] = Depth(get_option_value_int(OptionPassedPawnExtensionNonPV));
  PawnEndgameExtension[1] = Depth(get_option_value_int(OptionPawnEndgameExtensionPV));
  PawnEndgameExtension[0] = Depth(get_option_value_int(OptionPawnEndgameExtensionNonPV));
  MateThreatExtension[1] = Depth(get_option_value_int(OptionMateThreatExtensionPV));
  MateThreatExtension[0] = Depth(get_option_value_int(OptionMateThreatExtensionNonPV));

  Shared.MinimumSplitDepth = Depth(get_option_value_int(OptionMinimumSplitDepth) * int(OnePly));
  Shared.MaxThreadsPerSplitPoint = get_option_value_int(OptionMaxThreadsPerSplitPoint);
  MultiPV = std::max(get_option_value_int(OptionMultiPV), 1);
  Chess960 = get_option_value_bool(OptionUCIChess960);
  UseLogFile = get_option_value_bool(OptionUseSearchLog);
  ZugDetection = get_option_value_bool(OptionZugzwangDetection);
}

// Follows the "Threads" option (the evaluation caches are per thread) and wakes
// the other threads.
void start_threads() {
  int newActiveThreads = std::max(1, std::min(get_option_value_int(OptionThreads), MAX_THREADS));
  if (newActiveThreads != TM.active_threads()) {
    TM.set_active_threads(newActiveThreads);
    init_eval(newActiveThreads);
  }
  TM.set_wait_poll(&poll_while_waiting);
  TM.wake_sleeping_threads();
}

// Only a clock-managed search plans its time.
void set_time_budget(int myTime, int myIncrement, int movesToGo) {
  if (Control.UseTimeManagement)
    Control.set_time_budget(myTime, myIncrement, movesToGo, get_option_value_bool(OptionPonder));
}

// Thread 0 counts only its own share of the nodes: with more threads it polls
// after proportionally fewer, so input, clock and node limit are watched as often.
void set_poll_interval(int myTime) {
  Control.set_poll_interval(myTime);
  Control.NodesBetweenPolls = std::max(Control.NodesBetweenPolls / TM.active_threads(), 1);
}

// Opens the search log for appending and writes what this search was asked.
void start_log(const Position& pos, bool infinite, bool ponder, int myTime, int myIncrement,
               int movesToGo) {
  if (UseLogFile)
    open_search_log(get_option_value_string(OptionSearchLogFilename), pos, infinite, ponder, myTime,
                    myIncrement, movesToGo);
}

}  // namespace

void set_quit_on_end_of_input(bool on) { Control.QuitOnEndOfInput = on; }

bool think(const Position& pos, bool infinite, bool ponder, int side_to_move,
           const int time[], const int increment[], int movesToGo, int maxDepth,
           int maxNodes, int maxTime, const Move searchMoves[], int maxMate) {
  reset_search_control(infinite, ponder, maxDepth, maxNodes, maxTime, maxMate);

  // A book move is played at once, without a search.
  if (Control.UseTimeManagement && get_option_value_bool(OptionOwnBook)) {
    Move bookMove = book_move(pos);
    if (bookMove != MOVE_NONE) {
      if (Control.PonderSearch)
        Control.wait_for_stop_or_ponderhit();
      Chess960 = get_option_value_bool(OptionUCIChess960);  // castling is written for the variant set now
      OutputLine().str("bestmove ").move(bookMove).send();
      return !Control.Quit;
    }
  }

  read_search_options();
  read_weights(pos.side_to_move());
  start_threads();

  const int us = (side_to_move == BLACK ? BLACK : WHITE);
  const int myTime = time[us], myIncrement = increment[us];
  // "go mate N" with a clock: the clock still rules the time.
  if (maxMate && myTime > 0 && !infinite && !maxDepth && !maxNodes && !maxTime)
    Control.UseTimeManagement = true;
  set_time_budget(myTime, myIncrement, movesToGo);
  set_poll_interval(myTime);
  start_log(pos, infinite, ponder, myTime, myIncrement, movesToGo);

  id_loop(pos, searchMoves);

  close_search_log();

  TM.put_threads_to_sleep();

  return !Control.Quit;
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
    SearchStack* ss = RootStack;
    init_ss_array(ss);
    RootMove& rm = moves[count];
    rm.move = cur->move;
    // A limit can end the search during this scoring (a position full of
    // captures can take millions of nodes): the moves left unscored sort last.
    rm.score = -VALUE_INFINITE;
    if (!Shared.AbortSearch) {
      pos.do_move(rm.move, st);
      Value v = -qsearch(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, Depth(0), 1, 0);
      pos.undo_move(rm.move);
      if (!Shared.AbortSearch)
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

Value id_loop(const Position& pos, const Move searchMoves[]) {
  Position p(pos);
  SearchStack* ss = RootStack;
  init_ss_array(ss);

  // The legal root moves, each scored by a quiescence search.
  RootMoveList& rml = Rml;
  rml.init(p, searchMoves);

  // Mate or stalemate at the root: nothing to search.
  if (rml.move_count() == 0) {
    // The interface still gets its one "bestmove", and only when it allows it.
    if (Control.PonderSearch || Control.InfiniteSearch)
      Control.wait_for_stop_or_ponderhit();
    OutputLine().str("bestmove (none)").send();
    return p.is_check() ? -VALUE_MATE : VALUE_DRAW;
  }

  // The quiescence scores stand for iteration 1, so the interface hears of it too.
  send_first_iteration(Control, rml);

  TT.new_search();
  H.clear();
  init_ss_array(ss);
  Control.ValueByIteration[1] = rml.get_move_score(0);
  Shared.Iteration = 1;

  // A move far ahead of the others after the first scoring may end the search early.
  Move EasyMove = MOVE_NONE;
  if (rml.move_count() == 1 || rml.get_move_score(0) > rml.get_move_score(1) + EasyMoveMargin)
    EasyMove = rml.get_move(0);

  Value alpha = -VALUE_INFINITE, beta = VALUE_INFINITE;

  // Iterative deepening loop; the stop rules also end it at iteration PLY_MAX.
  while (true) {
    const int it = ++Shared.Iteration;
    Control.BestMoveChangesByIteration[it] = 0;

    send_iteration_start(it);

    // The aspiration window follows how much the last iterations' values moved.
    if (MultiPV == 1 && it >= 6 && std::abs(Control.ValueByIteration[it - 1]) < VALUE_KNOWN_WIN) {
      int prevDelta1 = Control.ValueByIteration[it - 1] - Control.ValueByIteration[it - 2];
      int prevDelta2 = Control.ValueByIteration[it - 2] - Control.ValueByIteration[it - 3];

      AspirationDelta = std::max(std::abs(prevDelta1) + std::abs(prevDelta2) / 2, 16);
      AspirationDelta = (AspirationDelta + 7) / 8 * 8;  // the evaluation's grain is 8

      alpha = std::max(Value(Control.ValueByIteration[it - 1] - AspirationDelta), -VALUE_INFINITE);
      beta = std::min(Value(Control.ValueByIteration[it - 1] + AspirationDelta), VALUE_INFINITE);
    }

    Value value = root_search(p, ss, rml, alpha, beta);

    // The next iteration must meet the variation first, even if its entries were replaced.
    TT.insert_pv(p, ss[0].pv);

    if (Shared.AbortSearch)
      break;  // the value of an aborted iteration cannot be trusted

    Control.ValueByIteration[it] = value;

    // An easy move that lost its place is easy no more.
    if (ss[0].pv[0] != EasyMove)
      EasyMove = MOVE_NONE;

    IterationResult r;
    r.iteration = it;
    r.rootMoveCount = rml.move_count();
    r.easyMoveIsBest = (EasyMove == ss[0].pv[0]);
    r.bestMoveNodes = rml.get_move_cumulative_nodes(0);
    r.nodes = int64_t(TM.nodes_searched());
    r.elapsed = Control.current_search_time();
    if (Control.stop_after_iteration(r))
      break;
  }

  // A ponder or infinite search gives its move only when the interface allows it.
  if (!Shared.AbortSearch && (Control.PonderSearch || Control.InfiniteSearch))
    Control.wait_for_stop_or_ponderhit();
  else
    send_status_line(Control.current_search_time(), Control.nps());

  // With several variations the record holds the last one updated, not the best:
  // the sorted list's first entry is the answer then.
  Move bestMove = ss[0].pv[0], ponderMove = ss[0].pv[1];
  if (MultiPV > 1) {
    bestMove = rml.get_move(0);
    ponderMove = rml.get_move_pv(0)[1];
  }
  if (bestMove == MOVE_NONE) {
    bestMove = rml.get_move(0);
    ponderMove = MOVE_NONE;
  }

  send_best_move(bestMove, ponderMove);
  log_search_end(p, int64_t(TM.nodes_searched()), Control.nps(), bestMove, ponderMove);
  return rml.get_move_score(0);
}

// The steps every move loop shares: the root, the PV and non-PV nodes and the
// split points take a move through the same setup, pruning, re-search and node end.

// The steps are forced inline: as calls they would slow every node.
#define STEP_INLINE inline __attribute__((always_inline))

// The node kinds whose move loops differ in their re-search.
enum NodeKind { ROOT, PV_NODE, NON_PV_NODE };

// Whether the search was stopped (the whole search or this thread's split point):
// the values of a stopped node are partial.
STEP_INLINE bool search_stopped(int threadID) {
  return Shared.AbortSearch || TM.thread_should_stop(threadID);
}

// What a node learns of a move before making it: whether it checks, captures or
// promotes, its extension, and whether the rules call it dangerous (not to be
// pruned or reduced).
struct MoveFacts {
  bool givesCheck, captureOrPromotion, dangerous;
  Depth ext;
};

STEP_INLINE MoveFacts examine_move(const Position& pos, Move move, const CheckInfo& ci, bool pvNode,
                                   bool singleEvasion, bool mateThreat) {
  MoveFacts f;
  f.givesCheck = pos.move_is_check(move, ci);
  f.captureOrPromotion = pos.move_is_capture_or_promotion(move);
  f.ext = extension(pos, move, pvNode, f.captureOrPromotion, f.givesCheck, singleEvasion, mateThreat,
                    &f.dangerous);
  return f;
}

// A move about to be searched at a node becomes its ply's current move (only now:
// the singular test searches this ply's record too) and one of the moves searched.
STEP_INLINE void record_move(SearchStack& s, Move move, Move movesSearched[], int& moveCount) {
  s.currentMove = move;
  if (moveCount < MAX_MOVES)
    movesSearched[moveCount] = move;
  moveCount++;
}

// How much shallower a late move is tried first (moveNumber counts the moves of the
// node): not at all below minDepth, nor a move the rules call dangerous, a capture,
// promotion, castling or killer.
template <bool PvNode>
STEP_INLINE Depth late_move_reduction(const MoveFacts& f, Move move, const SearchStack& s, Depth depth,
                                      Depth minDepth, int moveNumber) {
  if (depth < minDepth || f.dangerous || f.captureOrPromotion || move_is_castle(move) ||
      move_is_killer(move, s))
    return Depth(0);
  return PvNode ? pv_reduction(depth, moveNumber) : nonpv_reduction(depth, moveNumber);
}

// Quiet-move pruning at a non-PV node, before the move is made; true when the move
// is not searched. A late move that cannot answer the threat is left out at once;
// one whose futility value stays below beta too, and futilityValue (otherwise
// -VALUE_INFINITE) is then as far as the node's best value may rise. bestValue is
// read only where the test needs it (at a split point it is the shared one).
template <typename BestValue>
STEP_INLINE bool prune_quiet_move(const Position& pos, const SearchStack& s, Move move, Move ttMove,
                                  const MoveFacts& f, bool isCheck, Depth depth, Depth newDepth,
                                  int moveCount, const BestValue& bestValue, Value beta,
                                  Value& futilityValue) {
  futilityValue = -VALUE_INFINITE;
  if (isCheck || f.dangerous || f.captureOrPromotion || move_is_castle(move) || move == ttMove)
    return false;

  if (moveCount >= futility_move_count(depth) &&
      (s.threatMove == MOVE_NONE || ok_to_prune(pos, move, s.threatMove)) &&
      bestValue > value_mated_in(PLY_MAX))
    return true;

  Depth predictedDepth = Depth(newDepth - nonpv_reduction(depth, moveCount));
  Value v = s.eval + futility_margin(predictedDepth, moveCount) +
            H.gain(pos.piece_on(move_from(move)), move_to(move)) + Value(45);
  if (v >= beta)
    return false;
  futilityValue = v;
  return true;
}

// The search of a late move, made already, below a node of the given kind: a
// null-window search against alpha, first reduced by `reduction` when that is not
// zero; a value above alpha is searched again at full depth, and at PV nodes one
// inside the window (at the root: any above alpha) with the full window. alpha is
// read before each search: at a PV split point other threads raise it meanwhile,
// and there a stopped thread searches no further.
template <NodeKind Kind, bool AtSplitPoint, typename Alpha>
STEP_INLINE Value search_late_move(Position& pos, SearchStack ss[], int ply, const Alpha& alpha,
                                   Value beta, Depth newDepth, Depth reduction, int threadID) {
  Value value = -VALUE_INFINITE;
  bool doFullDepthSearch = true;

  if (reduction) {
    ss[ply].reduction = reduction;
    Value a = alpha;
    value = -search(pos, ss, -a, Depth(newDepth - reduction), ply + 1, true, threadID);
    doFullDepthSearch = (value > a && (!AtSplitPoint || !TM.thread_should_stop(threadID)));
  }

  if (doFullDepthSearch) {
    Value a = alpha;
    ss[ply].reduction = Depth(0);
    value = -search(pos, ss, -a, newDepth, ply + 1, true, threadID);

    // Inside the window the null-window value is only a bound: search with the window.
    if (Kind != NON_PV_NODE && value > a && (Kind == ROOT || value < beta) &&
        (!AtSplitPoint || !TM.thread_should_stop(threadID))) {
      // Another thread may have raised alpha to beta meanwhile: then no PV search.
      if (AtSplitPoint && (a = alpha) >= beta)
        return value;
      value = -search_pv(pos, ss, -beta, -a, newDepth, ply + 1, threadID);
    }
  }
  return value;
}

// One move searched below a node: made, searched with the full window (the first
// move of a PV node) or as a late move, and unmade.
template <NodeKind Kind, bool AtSplitPoint, typename Alpha>
STEP_INLINE Value search_move(Position& pos, SearchStack ss[], int ply, Move move, const MoveFacts& f,
                              StateInfo& st, const CheckInfo& ci, bool fullWindow, const Alpha& alpha,
                              Value beta, Depth newDepth, Depth reduction, int threadID) {
  pos.do_move(move, st, ci, f.givesCheck);
  Value value = fullWindow ? -search_pv(pos, ss, -beta, -Value(alpha), newDepth, ply + 1, threadID)
                           : search_late_move<Kind, AtSplitPoint>(pos, ss, ply, alpha, beta, newDepth,
                                                                  reduction, threadID);
  pos.undo_move(move);
  assert(value > -VALUE_INFINITE && value < VALUE_INFINITE);
  return value;
}

// A searched move's value at a node: a new best value and, above alpha, the new
// variation (and the mate killer when the move mates at once).
STEP_INLINE void note_move_value(SearchStack ss[], int ply, Move move, Value value, Value& bestValue,
                                 Value& alpha) {
  if (value > bestValue) {
    bestValue = value;
    if (value > alpha) {
      alpha = value;
      update_pv(ss, ply);
      if (value == value_mate_in(ply + 1))
        ss[ply].mateKiller = move;
    }
  }
}

// The end of a node searched to the end: its value into the table, an upper bound
// at or below oldAlpha, exact inside the window, a lower bound at beta; after a
// cut-off by a quiet move the history and the killers learn it too.
inline void store_node_result(const Position& pos, SearchStack ss[], int ply, Key key,
                              Value bestValue, Value oldAlpha, Value beta, Depth depth,
                              const Move movesSearched[], int moveCount, int threadID) {
  if (bestValue <= oldAlpha)
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_UPPER, depth, MOVE_NONE);
  else if (bestValue < beta)
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_EXACT, depth, ss[ply].pv[ply]);
  else {
    TM.incrementBetaCounter(pos.side_to_move(), depth, threadID);
    Move move = ss[ply].pv[ply];
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_LOWER, depth, move);
    if (!pos.move_is_capture_or_promotion(move)) {
      update_history(pos, move, depth, movesSearched, moveCount);
      update_killers(move, ss[ply]);
    }
  }
}

// One iteration over the root moves: the first (or the MultiPV best) with the full
// window, the others with a null window and re-searched when they beat alpha. A fail
// high re-searches the move with a wider beta, a fail low of the whole pass the
// pass with a lower alpha.
Value root_search(Position& pos, SearchStack ss[], RootMoveList& rml, Value& alpha, Value& beta) {
  const int it = Shared.Iteration;
  const Depth depth = Depth((it - 2) * int(OnePly)) + InitialDepth;
  CheckInfo ci(pos);
  EvalInfo ei;
  StateInfo st;

  // The root's evaluation, for the gains of the moves below it.
  ss[0].eval = pos.is_check() ? VALUE_NONE : evaluate(pos, ei, 0);
  int researchCountFL = 0, researchCountFH = 0;

  while (true) {  // Fail low loop
    rml.sort();
    Value oldAlpha = alpha;

    for (int i = 0; i < rml.move_count() && !Shared.AbortSearch; i++) {
      int64_t nodes = int64_t(TM.nodes_searched());
      Control.FirstRootMove = (i == 0);
      TM.resetBetaCounters();
      Move move = rml.get_move(i);
      ss[0].currentMove = move;

      send_current_move(Control, move, i + 1);

      const MoveFacts f = examine_move(pos, move, ci, true, false, false);
      Depth newDepth = depth + f.ext;
      Value value = -VALUE_INFINITE;

      while (true) {  // Fail high loop
        // The variations shown, and a move that failed high, get the full window.
        bool fullWindow = (i < MultiPV || value > alpha);
        // Aspiration window is disabled in multi-pv case
        if (fullWindow && MultiPV > 1)
          alpha = -VALUE_INFINITE;

        // The root's record holds no killers; the move number counts from the last
        // variation shown.
        Depth r = fullWindow ? Depth(0)
                             : late_move_reduction<true>(f, move, ss[0], depth, 3 * OnePly, i - MultiPV + 2);
        value = search_move<ROOT, false>(pos, ss, 0, move, f, st, ci, fullWindow, alpha, beta, newDepth,
                                         r, 0);

        if (Shared.AbortSearch || value < beta)
          break;

        // We are failing high and going to do a research. It's important to update score
        // before research in case we run out of time while researching.
        rml.set_move_score(i, value);
        update_pv(ss, 0);
        TT.extract_pv(pos, ss[0].pv, PLY_MAX);
        rml.set_move_pv(i, ss[0].pv);

        send_pv_info(Control, pos, ss[0].pv, it, alpha, beta, value);

        // Prepare for a research after a fail high, each time with a wider window
        if (AspirationDelta <= 0)
          beta = VALUE_INFINITE;
        else
          beta = Value(int(std::min(int64_t(beta) + (int64_t(AspirationDelta) << std::min(researchCountFH, 20)),
                                    int64_t(VALUE_INFINITE))));
        researchCountFH++;
      }

      // Finished searching the move. If AbortSearch is true, the search
      // was aborted because the user interrupted the search or because we
      // ran out of time. In this case, the return value of the search cannot
      // be trusted, and we break out of the loop without updating the best
      // move and/or PV.
      if (Shared.AbortSearch)
        break;

      // Remember beta-cutoff and searched nodes counts for this move. The
      // info is used to sort the root moves at the next iteration.
      int64_t our, their;
      TM.get_beta_counters(pos.side_to_move(), our, their);
      rml.set_beta_counters(i, our, their);
      rml.set_move_nodes(i, int64_t(TM.nodes_searched()) - nodes);

      assert(value >= -VALUE_INFINITE && value <= VALUE_INFINITE);

      if (value <= alpha && i >= MultiPV)
        rml.set_move_score(i, -VALUE_INFINITE);
      else {
        rml.set_move_score(i, value);
        update_pv(ss, 0);
        TT.extract_pv(pos, ss[0].pv, PLY_MAX);
        rml.set_move_pv(i, ss[0].pv);

        if (MultiPV == 1) {
          // We record how often the best move has been changed in each
          // iteration. This information is used for time managment: When
          // the best move changes frequently, we allocate some more time.
          if (i > 0)
            Control.BestMoveChangesByIteration[it]++;

          send_pv_info(Control, pos, ss[0].pv, it, alpha, beta, value);

          if (value > alpha)
            alpha = value;
        } else {  // MultiPV > 1
          rml.sort_multipv(i);
          send_multipv_info(Control, pos, rml, MultiPV, i, it);
          alpha = rml.get_move_score(std::min(i, MultiPV - 1));
        }
      }  // PV move or new best move

      Control.AspirationFailLow = (alpha == oldAlpha);
      if (Control.AspirationFailLow && Control.StopOnPonderhit)
        Control.StopOnPonderhit = false;
    }

    if (Shared.AbortSearch || !Control.AspirationFailLow)
      break;

    // Prepare for a research after a fail low, each time with a wider window.
    // Before any aspiration window of this search there is no width to widen by:
    // the window then opens fully, so the pass cannot repeat itself forever.
    if (AspirationDelta <= 0)
      alpha = -VALUE_INFINITE;
    else
      alpha = Value(int(std::max(int64_t(alpha) - (int64_t(AspirationDelta) << std::min(researchCountFL, 20)),
                                 -int64_t(VALUE_INFINITE))));
    researchCountFL++;
  }

  rml.sort();

  return alpha;
}

// Thread 0 waiting at its split point polls as if it went on counting nodes.
void poll_while_waiting() {
  Control.poll();
  Control.NodesSincePoll = 0;
}

// The common node entry: count the node, poll for input and time on thread 0, and
// reset this ply's record and the killers two plies down. Returns the value of a
// node that ends here (0 when the search was stopped, a draw by the rules or at the
// ply limit), or VALUE_NONE for a node to search.
STEP_INLINE Value enter_node(const Position& pos, SearchStack ss[], int ply, int threadID) {
  assert(ply >= 0 && ply < PLY_MAX);
  assert(threadID >= 0 && threadID < TM.active_threads());

  TM.incrementNodeCounter(threadID);

  if (threadID == 0 && ++Control.NodesSincePoll >= Control.NodesBetweenPolls) {
    Control.poll();
    Control.NodesSincePoll = 0;
  }

  ss[ply].init(ply);
  ss[ply + 2].initKillers();

  if (search_stopped(threadID))
    return Value(0);
  if (pos.is_draw() || ply >= PLY_MAX - 1)
    return VALUE_DRAW;
  return VALUE_NONE;
}

// Whether the table's move is singular: searched without it, at half depth, the
// node stays well below the table's lower bound, so that move alone holds the value.
bool move_is_singular(Position& pos, SearchStack ss[], const TTEntry* tte, Move move, Depth depth,
                      int ply, int threadID) {
  if (!(tte->type() & VALUE_TYPE_LOWER) || tte->depth() < depth - 3 * OnePly)
    return false;

  Value ttValue = value_from_tt(tte->value(), ply);
  if (std::abs(ttValue) >= VALUE_KNOWN_WIN)
    return false;

  Value b = Value(ttValue - SingularExtensionMargin);
  return search(pos, ss, b, depth / 2, ply, false, threadID, move) < b;
}

// A move's extension, raised to one ply when it is the table's move and singular.
STEP_INLINE Depth singular_extension(Position& pos, SearchStack ss[], const TTEntry* tte, Move move,
                                     Depth ext, Depth depth, Depth minDepth, int ply, int threadID) {
  return ext < OnePly && tte && depth >= minDepth && move == tte->move() &&
                 move_is_singular(pos, ss, tte, move, depth, ply, threadID)
             ? OnePly
             : ext;
}

// Whether a node may hand its remaining moves to idle threads now.
bool ok_to_split(Value bestValue, Value beta, Depth depth, int threadID) {
  return TM.active_threads() > 1 && bestValue < beta && depth >= Shared.MinimumSplitDepth &&
         Shared.Iteration <= 99 && TM.available_thread_exists(threadID) && !Shared.AbortSearch &&
         !TM.thread_should_stop(threadID);
}

// Search a node on the principal variation: an open window, no pruning.
Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
                int threadID) {
  assert(alpha >= -VALUE_INFINITE && alpha <= VALUE_INFINITE);
  assert(beta > alpha && beta <= VALUE_INFINITE);
  assert(ply >= 0 && ply < PLY_MAX);

  if (depth < OnePly)
    return qsearch(pos, ss, alpha, beta, Depth(0), ply, threadID);

  const Value entryValue = enter_node(pos, ss, ply, threadID);
  if (entryValue != VALUE_NONE)
    return entryValue;

  // A mate found nearer the root already bounds this node.
  const Value oldAlpha = alpha;
  alpha = std::max(value_mated_in(ply), alpha);
  beta = std::min(value_mate_in(ply + 1), beta);
  if (alpha >= beta)
    return alpha;

  // The table orders the moves here but never ends a PV node: its line must be searched.
  const TTEntry* tte = TT.retrieve(pos.get_key());
  Move ttMove = (tte ? tte->move() : MOVE_NONE);

  StateInfo st;
  Move movesSearched[MAX_MOVES];
  int moveCount = 0;
  Value bestValue = -VALUE_INFINITE;

  const bool isCheck = pos.is_check();
  if (!isCheck) {
    EvalInfo ei;
    ss[ply].eval = evaluate(pos, ei, threadID);
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval);
  }

  // Without a table move, a shallower search finds one to try first.
  if (depth >= IIDDepthAtPVNodes && ttMove == MOVE_NONE) {
    search_pv(pos, ss, alpha, beta, Depth(depth - 2 * OnePly), ply, threadID);
    ttMove = ss[ply].pv[ply];
    tte = TT.retrieve(pos.get_key());
  }

  // A mate threat against the side to move may extend its moves.
  const bool mateThreat = pos.has_mate_threat(opposite_color(pos.side_to_move()));

  MovePicker mp(pos, ttMove, depth, H, &ss[ply], -VALUE_INFINITE);
  CheckInfo ci(pos);
  Move move;

  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE &&
         !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    MoveFacts f = examine_move(pos, move, ci, true, isCheck && mp.number_of_evasions() == 1, mateThreat);
    f.ext = singular_extension(pos, ss, tte, move, f.ext, depth, SingularExtensionDepthAtPVNodes, ply,
                               threadID);
    const Depth newDepth = Depth(depth - OnePly + f.ext);
    record_move(ss[ply], move, movesSearched, moveCount);

    // The first move is the expected variation: it gets the full window. Late quiet
    // moves are tried shallower first; one that beats alpha is searched again.
    Depth r = late_move_reduction<true>(f, move, ss[ply], depth, 3 * OnePly, moveCount);
    Value value = search_move<PV_NODE, false>(pos, ss, ply, move, f, st, ci, moveCount == 1, alpha, beta,
                                        newDepth, r, threadID);
    note_move_value(ss, ply, move, value, bestValue, alpha);

    if (ok_to_split(bestValue, beta, depth, threadID) &&
        TM.split(pos, ss, ply, &alpha, beta, &bestValue, depth, mateThreat, &moveCount, &mp,
                 threadID, true))
      break;
  }

  // No legal move: mate or stalemate.
  if (moveCount == 0)
    return (isCheck ? value_mated_in(ply) : VALUE_DRAW);

  // An aborted node's values are partial: they must not reach the tables.
  if (search_stopped(threadID))
    return bestValue;

  store_node_result(pos, ss, ply, pos.get_key(), bestValue, oldAlpha, beta, depth, movesSearched,
                    moveCount, threadID);
  return bestValue;
}

// Search a node off the principal variation with the null window beta - 1, beta;
// excludedMove (the singular test) is left out and keys its own table entries.
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply,
             bool allowNullmove, int threadID, Move excludedMove) {
  assert(beta >= -VALUE_INFINITE && beta <= VALUE_INFINITE);
  assert(ply >= 0 && ply < PLY_MAX);

  if (depth < OnePly)
    return qsearch(pos, ss, beta - 1, beta, Depth(0), ply, threadID);

  const Value entryValue = enter_node(pos, ss, ply, threadID);
  if (entryValue != VALUE_NONE)
    return entryValue;

  // A mate found nearer the root already bounds this node.
  if (value_mated_in(ply) >= beta)
    return beta;

  if (value_mate_in(ply + 1) < beta)
    return beta - 1;

  // A search without one move keys its own entries, so its partial result never
  // replaces the full search's entry.
  Key posKey = excludedMove ? pos.get_exclusion_key() : pos.get_key();

  EvalInfo ei;
  const bool isCheck = pos.is_check();
  Value freshEval = isCheck ? VALUE_NONE : evaluate(pos, ei, threadID);

  const TTEntry* tte = TT.retrieve(posKey);
  Move ttMove = (tte ? tte->move() : MOVE_NONE);

  if (tte && ok_to_use_TT(tte, depth, beta, ply, allowNullmove)) {
    ss[ply].currentMove = ttMove;  // Can be MOVE_NONE
    return value_from_tt(tte->value(), ply);
  }

  Value refinedValue = -VALUE_INFINITE;
  if (!isCheck) {
    if (tte && (tte->type() & VALUE_TYPE_EVAL))
      ss[ply].eval = value_from_tt(tte->value(), ply);
    else
      ss[ply].eval = freshEval;

    refinedValue = refine_eval(tte, ss[ply].eval, ply);  // Enhance accuracy with TT value if possible
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval);
  }

  // Razoring: far below beta at low depth, the quiescence search decides.
  Value rbeta = Value(beta - razor_margin(depth));
  if (refinedValue < rbeta && ttMove == MOVE_NONE && ss[ply - 1].currentMove != MOVE_NULL &&
      depth < RazorDepth && !isCheck && !value_is_mate(beta) &&
      !pos.has_pawn_on_7th(pos.side_to_move())) {
    Value v = qsearch(pos, ss, rbeta - 1, rbeta, Depth(0), ply, threadID);
    if (v < rbeta)
      return v;  // the quiescence value itself, not raised by the margin
  }

  StateInfo st;
  bool mateThreat = false;
  if (allowNullmove) {
    // Static null-move pruning: the bet is that no reply costs more than the margin.
    if (depth < RazorDepth && !isCheck && !value_is_mate(beta) && ok_to_do_nullmove(pos) &&
        refinedValue >= beta + futility_margin(depth, 0))
      return Value(refinedValue - futility_margin(depth, 0));

    // Null move: if passing still holds beta, a real move will too (verified at high
    // depth against zugzwang). Just above the horizon the value must reach beta itself.
    if (depth > OnePly && !isCheck && !value_is_mate(beta) && ok_to_do_nullmove(pos) &&
        refinedValue >= beta - (depth >= 4 * OnePly ? NullMoveMargin : Value(0))) {
      ss[ply].currentMove = MOVE_NULL;

      // Deeper nodes and a larger surplus afford a larger reduction.
      int R = 3 + (depth >= 5 * OnePly ? int(depth) / 8 : 0);

      if (refinedValue - beta > PawnValueMidgame)
        R++;

      pos.do_null_move(st);

      Value nullValue = -search(pos, ss, -(beta - 1), Depth(depth - R * OnePly), ply + 1, false, threadID);

      pos.undo_null_move();

      if (nullValue >= beta) {
        // A mate after passing proves nothing: return beta instead.
        if (nullValue >= value_mate_in(PLY_MAX))
          nullValue = beta;

        // At high depth a verification search guards against zugzwang.
        if (depth < 6 * OnePly ||
            search(pos, ss, beta, Depth(depth - 5 * OnePly), ply, false, threadID) >= beta) {
          if (!search_stopped(threadID))
            TT.store(posKey, nullValue, VALUE_TYPE_NS_LO, depth, MOVE_NONE);
          return nullValue;
        }
      } else {
        // The null move failed low, which means that we may be faced with
        // some kind of threat. If the previous move was reduced, check if
        // the move that refuted the null move was somehow connected to the
        // move which was reduced. If a connection is found, return a fail
        // low score (which will cause the reduced move to fail high in the
        // parent node, which will trigger a re-search with full depth).
        ss[ply].threatMove = ss[ply + 1].currentMove;

        if (depth < ThreatDepth && ss[ply - 1].reduction &&
            ss[ply].threatMove != MOVE_NONE &&
            connected_moves(pos, ss[ply - 1].currentMove, ss[ply].threatMove))
          return beta - 1;

        mateThreat = (nullValue == value_mated_in(ply + 2));
      }
    }
  }

  // Without a table move, a half-depth search finds one to try first.
  if (depth >= IIDDepthAtNonPVNodes && ttMove == MOVE_NONE && !isCheck &&
      ss[ply].eval >= beta - IIDMargin) {
    search(pos, ss, beta, depth / 2, ply, false, threadID);
    ttMove = ss[ply].pv[ply];
    tte = TT.retrieve(posKey);
  }

  MovePicker mp(pos, ttMove, depth, H, &ss[ply], beta);
  CheckInfo ci(pos);
  Value alpha = Value(beta - 1);  // the null window's lower edge; a value above it cuts off
  Move movesSearched[MAX_MOVES];
  int moveCount = 0;
  Value bestValue = -VALUE_INFINITE;
  Move move;

  while (bestValue < beta && (move = mp.get_next_move()) != MOVE_NONE &&
         !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    if (move == excludedMove)
      continue;

    MoveFacts f = examine_move(pos, move, ci, false, isCheck && mp.number_of_evasions() == 1, mateThreat);
    if (!excludedMove)
      f.ext = singular_extension(pos, ss, tte, move, f.ext, depth, SingularExtensionDepthAtNonPVNodes,
                                 ply, threadID);
    const Depth newDepth = Depth(depth - OnePly + f.ext);
    record_move(ss[ply], move, movesSearched, moveCount);

    // Quiet moves that cannot plausibly reach beta are not searched.
    Value futilityValue;
    if (prune_quiet_move(pos, ss[ply], move, ttMove, f, isCheck, depth, newDepth, moveCount, bestValue,
                         beta, futilityValue)) {
      if (futilityValue > bestValue)
        bestValue = futilityValue;
      continue;
    }

    // Late quiet moves are tried shallower first; one that holds beta is searched again.
    Depth r = late_move_reduction<false>(f, move, ss[ply], depth, 3 * OnePly, moveCount);
    Value value = search_move<NON_PV_NODE, false>(pos, ss, ply, move, f, st, ci, false, alpha, beta,
                                            newDepth, r, threadID);
    note_move_value(ss, ply, move, value, bestValue, alpha);

    if (ok_to_split(bestValue, beta, depth, threadID) &&
        TM.split(pos, ss, ply, nullptr, beta, &bestValue, depth, mateThreat, &moveCount, &mp,
                 threadID, false, excludedMove))
      break;
  }

  // No legal move: mate or stalemate; with a move excluded, the singular test fails low.
  if (!moveCount)
    return excludedMove ? beta - 1 : (isCheck ? value_mated_in(ply) : VALUE_DRAW);

  // An aborted node's values are partial: they must not reach the tables.
  if (search_stopped(threadID))
    return bestValue;

  store_node_result(pos, ss, ply, posKey, bestValue, Value(beta - 1), beta, depth, movesSearched,
                    moveCount, threadID);

  assert(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);

  return bestValue;
}

// The quiescence search: captures (and quiet checks at its first ply, or at its
// second when the static value is near beta) until the position is quiet.
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply,
              int threadID) {
  assert(alpha >= -VALUE_INFINITE && alpha <= VALUE_INFINITE);
  assert(beta >= -VALUE_INFINITE && beta <= VALUE_INFINITE);
  assert(depth <= 0);
  assert(ply >= 0 && ply < PLY_MAX);

  EvalInfo ei;
  StateInfo st;
  Move ttMove, move;
  Value staticValue, bestValue, value, futilityBase, futilityValue;
  bool isCheck, enoughMaterial, moveIsCheck, evasionPrunable;
  const TTEntry* tte = nullptr;
  int moveCount = 0;
  bool pvNode = (beta - alpha != 1);
  Value oldAlpha = alpha;

  // The margins stay 0 in check, where no evaluation runs (a stored evaluation
  // replaces the fresh one below and zeroes them there).
  ei.futilityMargin[WHITE] = ei.futilityMargin[BLACK] = Value(0);

  const Value entryValue = enter_node(pos, ss, ply, threadID);
  if (entryValue != VALUE_NONE)
    return entryValue;

  // Evaluated before the table is read: the table's line, asked for when the move
  // was made, arrives while the evaluation runs instead of stalling the node.
  isCheck = pos.is_check();
  staticValue = isCheck ? -VALUE_INFINITE : evaluate(pos, ei, threadID);

  // The table never ends a PV node: its line must be searched.
  tte = TT.retrieve(pos.get_key());
  ttMove = (tte ? tte->move() : MOVE_NONE);

  if (!pvNode && tte && ok_to_use_TT(tte, depth, beta, ply, true)) {
    assert(tte->type() != VALUE_TYPE_EVAL);

    ss[ply].currentMove = ttMove;  // Can be MOVE_NONE
    return value_from_tt(tte->value(), ply);
  }

  // A stored evaluation is used as before, without margins, though it may
  // differ from the fresh one (other weights, an earlier search).
  if (!isCheck && tte && (tte->type() & VALUE_TYPE_EVAL)) {
    staticValue = value_from_tt(tte->value(), ply);
    ei.futilityMargin[WHITE] = ei.futilityMargin[BLACK] = Value(0);
  }

  if (!isCheck) {
    ss[ply].eval = staticValue;
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval);
  }

  // Stand pat: the side to move need not capture.
  bestValue = staticValue;

  if (bestValue >= beta) {
    // Stored, so a later visit need not evaluate again.
    if (!isCheck && !tte && ei.futilityMargin[pos.side_to_move()] == 0)
      TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_EV_LO,
               Depth(-127 * int(OnePly)), MOVE_NONE);

    return bestValue;
  }

  if (bestValue > alpha)
    alpha = bestValue;

  // Near beta, quiet checks one ply further may still find the cut-off.
  bool deepChecks = (depth == -OnePly && staticValue >= beta - PawnValueMidgame / 8);

  // Below the horizon the picker yields captures, queen promotions and, at the first
  // ply (or the second near beta), quiet checks.
  MovePicker mp(pos, ttMove, deepChecks ? Depth(0) : depth, H, nullptr, -VALUE_INFINITE);
  CheckInfo ci(pos);
  enoughMaterial = pos.non_pawn_material(pos.side_to_move()) > RookValueMidgame;
  futilityBase = staticValue + FutilityMarginQS + ei.futilityMargin[pos.side_to_move()];

  // Loop through the moves until no moves remain or a beta cutoff occurs; an
  // aborted search ends the loop at once.
  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE && !Shared.AbortSearch &&
         !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    moveIsCheck = pos.move_is_check(move, ci);

    moveCount++;
    ss[ply].currentMove = move;

    // Futility: even winning the piece leaves the move below alpha.
    if (enoughMaterial && !isCheck && !pvNode && !moveIsCheck && move != ttMove &&
        !move_is_promotion(move) && !pos.move_is_passed_pawn_push(move)) {
      futilityValue = futilityBase + pos.endgame_value_of_piece_on(move_to(move)) +
                      (move_is_ep(move) ? PawnValueEndgame : Value(0));

      if (futilityValue < alpha) {
        if (futilityValue > bestValue)
          bestValue = futilityValue;
        continue;
      }
    }

    // A quiet block of a check, once some evasion is known, may be pruned like a capture.
    evasionPrunable = isCheck && bestValue != -VALUE_INFINITE && !pos.move_is_capture(move) &&
                      pos.type_of_piece_on(move_from(move)) != KING &&
                      !pos.can_castle(pos.side_to_move());

    // Captures that lose material are not worth the nodes.
    if ((!isCheck || evasionPrunable) && !pvNode && move != ttMove && !move_is_promotion(move) &&
        pos.see_sign(move) < 0)
      continue;

    pos.do_move(move, st, ci, moveIsCheck);
    value = -qsearch(pos, ss, -beta, -alpha, Depth(depth - OnePly), ply + 1, threadID);
    pos.undo_move(move);

    assert(value > -VALUE_INFINITE && value < VALUE_INFINITE);

    if (value > bestValue) {
      bestValue = value;
      if (value > alpha) {
        alpha = value;
        update_pv(ss, ply);
      }
    }
  }

  // An aborted node leaves the table alone; its value is never used.
  if (search_stopped(threadID))
    return Value(0);

  // In check with no evasion: mate.
  if (!moveCount && isCheck)  // Mate!
    return value_mated_in(ply);

  Depth d = (depth == Depth(0) ? Depth(0) : Depth(-1));
  if (bestValue <= oldAlpha) {
    // An unchanged best value is the static evaluation: kept, it spares a later one.
    ValueType type = (bestValue == staticValue && !ei.futilityMargin[pos.side_to_move()]
                          ? VALUE_TYPE_EV_UP
                          : VALUE_TYPE_UPPER);
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), type, d, MOVE_NONE);
  } else if (bestValue >= beta) {
    move = ss[ply].pv[ply];
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_LOWER, d, move);

    // Only a quiet check can cut off here: it becomes a killer.
    if (!pos.move_is_capture_or_promotion(move))
      update_killers(move, ss[ply]);
  } else
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_EXACT, d, ss[ply].pv[ply]);

  assert(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);

  return bestValue;
}


}  // namespace

namespace {

// The move loop of a split point, run by its master and each slave on an own copy
// of the position. The picker, the move count and the shared result are touched
// only under the split point's lock; alpha and the best value are the shared ones.
template <bool PvNode>
void sp_search_moves(SplitPoint* sp, int threadID) {
  assert(threadID >= 0 && threadID < TM.active_threads());
  assert(TM.active_threads() > 1);

  Position pos(*sp->pos);
  CheckInfo ci(pos);
  SearchStack* ss = sp->sstack[threadID];
  StateInfo st;
  const int ply = sp->ply;
  const Value beta = sp->beta;
  const bool isCheck = pos.is_check();
  Value value = -VALUE_INFINITE;
  Move move;

  sp->lock.lock();

  while ((PvNode ? sp->alpha : sp->bestValue) < beta && !TM.thread_should_stop(threadID) &&
         (move = sp->mp->get_next_move()) != MOVE_NONE) {
    if (move == sp->excludedMove)
      continue;  // still under the lock

    int moveCount = ++sp->moves;
    sp->lock.unlock();

    assert(move_is_ok(move));

    // No single evasion here: a node in check with one evasion has no moves left to share.
    const MoveFacts f = examine_move(pos, move, ci, PvNode, false, sp->mateThreat);
    Depth newDepth = Depth(sp->depth - OnePly + f.ext);
    ss[ply].currentMove = move;

    // Pruning as at any non-PV node; the node's table move was searched before the split.
    Value futilityValue;
    if (!PvNode && prune_quiet_move(pos, ss[ply], move, MOVE_NONE, f, isCheck, sp->depth, newDepth,
                                    moveCount, sp->bestValue, beta, futilityValue)) {
      sp->lock.lock();
      if (futilityValue > sp->bestValue)
        sp->bestValue = futilityValue;
      continue;
    }

    // No minimum depth as at the nodes (3 plies): a split point is at least the
    // minimum split depth (4 plies or more) deep.
    Depth r = late_move_reduction<PvNode>(f, move, ss[ply], sp->depth, Depth(0), moveCount);
    if (PvNode)
      value = search_move<PV_NODE, true>(pos, ss, ply, move, f, st, ci, false, sp->alpha, beta,
                                         newDepth, r, threadID);
    else
      value = search_move<NON_PV_NODE, true>(pos, ss, ply, move, f, st, ci, false, Value(beta - 1),
                                             beta, newDepth, r, threadID);

    sp->lock.lock();

    // A stopped thread's value is not a result.
    if (value > sp->bestValue && !TM.thread_should_stop(threadID)) {
      sp->bestValue = value;
      if (PvNode ? value > sp->alpha : value >= beta) {
        if (value >= beta)
          sp->stopRequest = true;
        if (PvNode)
          sp->alpha = value;
        sp_update_pv(sp->parentSstack, ss, ply);
      }
    }
  }

  sp->slaves[threadID] = 0;
  sp->cpus--;
  sp->lock.unlock();
}

}  // namespace

void sp_search(SplitPoint* sp, int threadID) { sp_search_moves<false>(sp, threadID); }

void sp_search_pv(SplitPoint* sp, int threadID) { sp_search_moves<true>(sp, threadID); }
