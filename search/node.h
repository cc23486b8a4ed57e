// The node searches (principal variation, null window, quiescence) that the root
// search calls, and the steps every move loop shares: the root, the PV and non-PV
// nodes and the split points take a move through the same setup, pruning,
// re-search and node end.
#ifndef VARNIC_SEARCH_NODE_H
#define VARNIC_SEARCH_NODE_H

#include <cassert>

#include "core/types.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/context.h"
#include "search/control.h"
#include "search/history.h"
#include "search/rules.h"
#include "search/searchstack.h"
#include "search/thread.h"
#include "search/tt.h"

// A node on the principal variation: an open window, no pruning.
Value search_pv(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);

// A node off the principal variation, with the null window beta - 1, beta;
// excludedMove (the singular test) is left out.
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove,
             int threadID, Move excludedMove = MOVE_NONE);

// The quiescence search below the horizon (depth 0 and less).
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID);

// The steps are forced inline: as calls they would slow every node.
#define STEP_INLINE inline __attribute__((always_inline))

// The node kinds whose move loops differ in their re-search.
enum NodeKind { ROOT, PV_NODE, NON_PV_NODE };

// Whether the search was stopped (the whole search or this thread's split point):
// the values of a stopped node are partial.
STEP_INLINE bool search_stopped(int threadID) {
  return context_of(threadID).Control.Shared.AbortSearch || TM.thread_should_stop(threadID);
}

// What a node learns of a move before making it: whether it checks, captures or
// promotes, its extension, and whether the rules call it dangerous (not to be
// pruned or reduced).
struct MoveFacts {
  bool givesCheck, captureOrPromotion, dangerous;
  Depth ext;
};

STEP_INLINE MoveFacts examine_move(const SearchRules& rules, const Position& pos, Move move,
                                   const CheckInfo& ci, bool pvNode, bool singleEvasion, bool mateThreat) {
  MoveFacts f;
  f.givesCheck = pos.move_is_check(move, ci);
  f.captureOrPromotion = pos.move_is_capture_or_promotion(move);
  f.ext = extension(pos, move, pvNode, f.captureOrPromotion, f.givesCheck, singleEvasion, mateThreat,
                    &f.dangerous, rules);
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
                                  int moveCount, const BestValue& bestValue, Value beta, Value& futilityValue,
                                  int threadID) {
  futilityValue = -VALUE_INFINITE;
  if (isCheck || f.dangerous || f.captureOrPromotion || move_is_castle(move) || move == ttMove)
    return false;

  if (moveCount >= futility_move_count(depth) &&
      (s.threatMove == MOVE_NONE || ok_to_prune(pos, move, s.threatMove)) &&
      bestValue > value_mated_in(PLY_MAX))
    return true;

  Depth predictedDepth = Depth(newDepth - nonpv_reduction(depth, moveCount));
  Value v = s.eval + futility_margin(predictedDepth, moveCount) +
            TM.thread(threadID).gains.gain(pos.piece_on(move_from(move)), move_to(move)) + Value(45);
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
STEP_INLINE Value search_late_move(Position& pos, SearchStack ss[], int ply, const Alpha& alpha, Value beta,
                                   Depth newDepth, Depth reduction, int threadID) {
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
inline void store_node_result(const Position& pos, SearchStack ss[], int ply, Key key, Value bestValue,
                              Value oldAlpha, Value beta, Depth depth, const Move movesSearched[],
                              int moveCount, int threadID) {
  TTStoreCount& stores = TM.thread(threadID).tableStores;
  if (bestValue <= oldAlpha)
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_UPPER, depth, MOVE_NONE, stores);
  else if (bestValue < beta)
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_EXACT, depth, ss[ply].pv[ply], stores);
  else {
    TM.incrementBetaCounter(pos.side_to_move(), depth, threadID);
    Move move = ss[ply].pv[ply];
    TT.store(key, value_to_tt(bestValue, ply), VALUE_TYPE_LOWER, depth, move, stores);
    if (!pos.move_is_capture_or_promotion(move)) {
      update_history(pos, move, depth, movesSearched, moveCount);
      update_killers(move, ss[ply]);
    }
  }
}

#endif
