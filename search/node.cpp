// The node searches below the root: search_pv on the principal variation, search
// with a null window, qsearch below the horizon. A node takes its steps in this order:
//   1. entry: count the node, poll (thread 0), reset its records, stop, draw, ply limit;
//   2. mate-distance bounds;
//   3. the static evaluation, taken before the table is read: the table's line,
//      asked for when the move was made, arrives while the evaluation runs;
//   4. the table: a non-PV node may end on its entry, whose stored evaluation and
//      bound refine the static one; the gains are learnt from the evaluation; the
//      table's move is tried first;
//   5. non-PV only: razoring, static null-move pruning, the null move (with its
//      verification, the mate threat it reveals and the connected-threat test);
//   6. internal iterative deepening when there is no table move;
//   7. PV only: the mate-threat test;
//   8. the move loop: each move examined and extended (the singular extension for
//      the table move), quiet moves pruned (non-PV), late moves reduced, searched,
//      and the best value noted; after a move the node may split, and split.cpp's
//      loop takes the rest of its moves;
//   9. the end: mate or stalemate without a move, then the result into the table,
//      with the history and the killers after a quiet cut-off.
// qsearch takes steps 1, 3 and 4, stands pat, and loops over captures (and checks
// at its first ply) with futility and exchange pruning.
#include "search/node.h"

#include <algorithm>
#include <cstdlib>

#include "eval/evaluate.h"
#include "search/movepick.h"
#include "search/split.h"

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

// The common node entry: count the node, poll for input and time on thread 0, and
// reset this ply's record and the killers two plies down. Returns the value of a
// node that ends here (0 when the search was stopped, a draw by the rules or at the
// ply limit), or VALUE_NONE for a node to search.
STEP_INLINE Value enter_node(const Position& pos, SearchStack ss[], int ply, int threadID) {
  assert(ply >= 0 && ply < PLY_MAX);
  assert(threadID >= 0 && threadID < TM.active_threads());

  TM.incrementNodeCounter(threadID);

  if (threadID == 0) {
    SearchControl& control = context_of(0).Control;
    if (++control.NodesSincePoll >= control.NodesBetweenPolls) {
      control.poll();
      control.NodesSincePoll = 0;
    }
  }

  ss[ply].init(ply);
  ss[ply + 2].initKillers();

  if (search_stopped(threadID))
    return Value(0);
  if (pos.is_draw() || ply >= PLY_LAST)
    return VALUE_DRAW;
  return VALUE_NONE;
}

// Whether the table's move is singular: searched without it, at half depth, the
// node stays well below the table's lower bound, so that move alone holds the value.
bool move_is_singular(Position& pos, SearchStack ss[], const TTEntry* tte, Move move, Depth depth, int ply,
                      int threadID) {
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

}  // namespace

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
  SearchContext& context = context_of(threadID);
  Thread& self = TM.thread(threadID);

  // A mate found nearer the root already bounds this node.
  const Value oldAlpha = alpha;
  alpha = std::max(value_mated_in(ply), alpha);
  beta = std::min(value_mate_in(ply + 1), beta);
  if (alpha >= beta)
    return alpha;

  StateInfo st;
  Move movesSearched[MAX_MOVES];
  int moveCount = 0;
  Value bestValue = -VALUE_INFINITE;

  const bool isCheck = pos.is_check();
  if (!isCheck) {
    EvalInfo ei;
    ss[ply].eval = evaluate(pos, ei, self.caches);
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval, self.gains);
  }

  // The table orders the moves here but never ends a PV node: its line must be searched.
  const TTEntry* tte = TT.retrieve(pos.get_key());
  Move ttMove = (tte ? tte->move() : MOVE_NONE);

  // Without a table move, a shallower search finds one to try first.
  if (depth >= IIDDepthAtPVNodes && ttMove == MOVE_NONE) {
    search_pv(pos, ss, alpha, beta, Depth(depth - 2 * OnePly), ply, threadID);
    ttMove = ss[ply].pv[ply];
    tte = TT.retrieve(pos.get_key());
  }

  // A mate threat against the side to move may extend its moves.
  const bool mateThreat = pos.has_mate_threat(opposite_color(pos.side_to_move()));

  MovePicker mp(pos, ttMove, depth, H, &ss[ply], -VALUE_INFINITE, &self.gains);
  CheckInfo ci(pos);
  Move move;

  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE && !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    MoveFacts f = examine_move(context.Rules, pos, move, ci, true, isCheck && mp.number_of_evasions() == 1,
                               mateThreat);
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

    if (ok_to_split(context.Control.Shared, bestValue, beta, depth, threadID) &&
        split_node(pos, ss, ply, &alpha, beta, &bestValue, depth, mateThreat, &moveCount, &mp, threadID,
                   true))
      break;
  }

  // No legal move: mate or stalemate.
  if (moveCount == 0)
    return (isCheck ? value_mated_in(ply) : VALUE_DRAW);

  // An aborted node's values are partial: they must not reach the tables.
  if (search_stopped(threadID))
    return bestValue;

  store_node_result(pos, ss, ply, pos.get_key(), bestValue, oldAlpha, beta, depth, movesSearched, moveCount,
                    threadID);
  return bestValue;
}

// Search a node off the principal variation with the null window beta - 1, beta;
// excludedMove (the singular test) is left out and keys its own table entries.
Value search(Position& pos, SearchStack ss[], Value beta, Depth depth, int ply, bool allowNullmove,
             int threadID, Move excludedMove) {
  assert(beta >= -VALUE_INFINITE && beta <= VALUE_INFINITE);
  assert(ply >= 0 && ply < PLY_MAX);

  if (depth < OnePly)
    return qsearch(pos, ss, beta - 1, beta, Depth(0), ply, threadID);

  const Value entryValue = enter_node(pos, ss, ply, threadID);
  if (entryValue != VALUE_NONE)
    return entryValue;
  SearchContext& context = context_of(threadID);
  Thread& self = TM.thread(threadID);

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
  Value freshEval = isCheck ? VALUE_NONE : evaluate(pos, ei, self.caches);

  const TTEntry* tte = TT.retrieve(posKey);
  Move ttMove = (tte ? tte->move() : MOVE_NONE);

  if (tte && ok_to_use_TT(tte, depth, beta, ply, allowNullmove, context.Rules)) {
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
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval, self.gains);
  }

  // Razoring: far below beta at low depth, the quiescence search decides.
  Value rbeta = Value(beta - razor_margin(depth));
  if (refinedValue < rbeta && ttMove == MOVE_NONE && ss[ply - 1].currentMove != MOVE_NULL &&
      depth < RazorDepth && !isCheck && !value_is_mate(beta) && !pos.has_pawn_on_7th(pos.side_to_move())) {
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
            TT.store(posKey, nullValue, VALUE_TYPE_NS_LO, depth, MOVE_NONE, self.tableStores);
          return nullValue;
        }
      } else {
        // The null move failed low: the side to move may face a threat. Where the
        // parent's move was reduced and made the refutation possible, this node
        // fails low, so that move fails high and is searched again at full depth.
        ss[ply].threatMove = ss[ply + 1].currentMove;

        if (depth < ThreatDepth && ss[ply - 1].reduction && ss[ply].threatMove != MOVE_NONE &&
            connected_moves(pos, ss[ply - 1].currentMove, ss[ply].threatMove))
          return beta - 1;

        mateThreat = (nullValue == value_mated_in(ply + 2));
      }
    }
  }

  // Without a table move, a half-depth search finds one to try first.
  if (depth >= IIDDepthAtNonPVNodes && ttMove == MOVE_NONE && !isCheck && ss[ply].eval >= beta - IIDMargin) {
    search(pos, ss, beta, depth / 2, ply, false, threadID);
    ttMove = ss[ply].pv[ply];
    tte = TT.retrieve(posKey);
  }

  MovePicker mp(pos, ttMove, depth, H, &ss[ply], beta, &self.gains);
  CheckInfo ci(pos);
  Value alpha = Value(beta - 1);  // the null window's lower edge; a value above it cuts off
  Move movesSearched[MAX_MOVES];
  int moveCount = 0;
  Value bestValue = -VALUE_INFINITE;
  Move move;

  while (bestValue < beta && (move = mp.get_next_move()) != MOVE_NONE && !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    if (move == excludedMove)
      continue;

    MoveFacts f = examine_move(context.Rules, pos, move, ci, false, isCheck && mp.number_of_evasions() == 1,
                               mateThreat);
    if (!excludedMove)
      f.ext = singular_extension(pos, ss, tte, move, f.ext, depth, SingularExtensionDepthAtNonPVNodes, ply,
                                 threadID);
    const Depth newDepth = Depth(depth - OnePly + f.ext);
    record_move(ss[ply], move, movesSearched, moveCount);

    // Quiet moves that cannot plausibly reach beta are not searched.
    Value futilityValue;
    if (prune_quiet_move(pos, ss[ply], move, ttMove, f, isCheck, depth, newDepth, moveCount, bestValue, beta,
                         futilityValue, threadID)) {
      if (futilityValue > bestValue)
        bestValue = futilityValue;
      continue;
    }

    // Late quiet moves are tried shallower first; one that holds beta is searched again.
    Depth r = late_move_reduction<false>(f, move, ss[ply], depth, 3 * OnePly, moveCount);
    Value value = search_move<NON_PV_NODE, false>(pos, ss, ply, move, f, st, ci, false, alpha, beta, newDepth,
                                                  r, threadID);
    note_move_value(ss, ply, move, value, bestValue, alpha);

    if (ok_to_split(context.Control.Shared, bestValue, beta, depth, threadID) &&
        split_node(pos, ss, ply, nullptr, beta, &bestValue, depth, mateThreat, &moveCount, &mp, threadID,
                   false, excludedMove))
      break;
  }

  // No legal move: mate or stalemate; with a move excluded, the singular test fails low.
  if (!moveCount)
    return excludedMove ? beta - 1 : (isCheck ? value_mated_in(ply) : VALUE_DRAW);

  // An aborted node's values are partial: they must not reach the tables.
  if (search_stopped(threadID))
    return bestValue;

  store_node_result(pos, ss, ply, posKey, bestValue, Value(beta - 1), beta, depth, movesSearched, moveCount,
                    threadID);

  assert(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);

  return bestValue;
}

// The quiescence search: captures (and quiet checks at its first ply, or at its
// second when the static value is near beta) until the position is quiet.
Value qsearch(Position& pos, SearchStack ss[], Value alpha, Value beta, Depth depth, int ply, int threadID) {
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
  SearchContext& context = context_of(threadID);
  Thread& self = TM.thread(threadID);

  // Evaluated before the table is read: the table's line, asked for when the move
  // was made, arrives while the evaluation runs instead of stalling the node.
  isCheck = pos.is_check();
  staticValue = isCheck ? -VALUE_INFINITE : evaluate(pos, ei, self.caches);

  // The table never ends a PV node: its line must be searched.
  tte = TT.retrieve(pos.get_key());
  ttMove = (tte ? tte->move() : MOVE_NONE);

  if (!pvNode && tte && ok_to_use_TT(tte, depth, beta, ply, true, context.Rules)) {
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
    update_gains(pos, ss[ply - 1].currentMove, ss[ply - 1].eval, ss[ply].eval, self.gains);
  }

  // Stand pat: the side to move need not capture.
  bestValue = staticValue;

  if (bestValue >= beta) {
    // Stored, so a later visit need not evaluate again.
    if (!isCheck && !tte && ei.futilityMargin[pos.side_to_move()] == 0)
      TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_EV_LO, Depth(-127 * int(OnePly)),
               MOVE_NONE, self.tableStores);

    return bestValue;
  }

  if (bestValue > alpha)
    alpha = bestValue;

  // Near beta, quiet checks one ply further may still find the cut-off.
  bool deepChecks = (depth == -OnePly && staticValue >= beta - PawnValueMidgame / 8);

  // Below the horizon the picker yields captures, queen promotions and, at the first
  // ply (or the second near beta), quiet checks.
  MovePicker mp(pos, ttMove, deepChecks ? Depth(0) : depth, H, nullptr, -VALUE_INFINITE, &self.gains);
  CheckInfo ci(pos);
  enoughMaterial = pos.non_pawn_material(pos.side_to_move()) > RookValueMidgame;
  futilityBase = staticValue + FutilityMarginQS + ei.futilityMargin[pos.side_to_move()];

  // Loop through the moves until no moves remain or a beta cutoff occurs; an
  // aborted search ends the loop at once.
  while (alpha < beta && (move = mp.get_next_move()) != MOVE_NONE && !context.Control.Shared.AbortSearch &&
         !TM.thread_should_stop(threadID)) {
    assert(move_is_ok(move));

    moveIsCheck = pos.move_is_check(move, ci);

    moveCount++;
    ss[ply].currentMove = move;

    // Futility: even winning the piece leaves the move below alpha.
    if (enoughMaterial && !isCheck && !pvNode && !moveIsCheck && move != ttMove && !move_is_promotion(move) &&
        !pos.move_is_passed_pawn_push(move)) {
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
                      pos.type_of_piece_on(move_from(move)) != KING && !pos.can_castle(pos.side_to_move());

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
    ValueType type = (bestValue == staticValue && !ei.futilityMargin[pos.side_to_move()] ? VALUE_TYPE_EV_UP
                                                                                         : VALUE_TYPE_UPPER);
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), type, d, MOVE_NONE, self.tableStores);
  } else if (bestValue >= beta) {
    move = ss[ply].pv[ply];
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_LOWER, d, move, self.tableStores);

    // Only a quiet check can cut off here: it becomes a killer.
    if (!pos.move_is_capture_or_promotion(move))
      update_killers(move, ss[ply]);
  } else
    TT.store(pos.get_key(), value_to_tt(bestValue, ply), VALUE_TYPE_EXACT, d, ss[ply].pv[ply],
             self.tableStores);

  assert(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);

  return bestValue;
}
