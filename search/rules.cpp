// The search's tables, filled once at start-up, and the per-node and per-move rules
// the root, the node searches and the split points share.
#include "search/rules.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/bitboard.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/search.h"
#include "search/searchstack.h"
#include "search/tt.h"

int8_t PVReductionMatrix[64][64];
int8_t NonPVReductionMatrix[64][64];
// Rows are half-plies here and in the move counts, while the reduction tables above have a row per
// whole ply (their accessors halve the depth).
int FutilityMarginsMatrix[16][64];
int FutilityMoveCountArray[32];

void init_search() {
  // Late-move reductions grow with the logarithms of depth and move number.
  for (int hd = 0; hd < 64; hd++)
    for (int mc = 0; mc < 64; mc++) {
      PVReductionMatrix[hd][mc] = NonPVReductionMatrix[hd][mc] = 0;
      // The logarithm of 0 is not finite, so row 0 and column 0 keep the zero just stored.
      if (hd == 0 || mc == 0)
        continue;
      // At depth 8 and move 8, x is about 4.32: the PV value is 1.22 plies, the non-PV value 1.94,
      // stored as 2 and 3 half-plies. Anything below one ply is stored as no reduction.
      double x = std::log(double(hd)) * std::log(double(mc));
      double pvRed = 0.5 + x / 6.0;
      double nonPVRed = 0.5 + x / 3.0;
      PVReductionMatrix[hd][mc] = int8_t(pvRed >= 1.0 ? std::floor(pvRed * int(OnePly)) : 0);
      NonPVReductionMatrix[hd][mc] = int8_t(nonPVRed >= 1.0 ? std::floor(nonPVRed * int(OnePly)) : 0);
    }

  // Row 4 gives 16 / 2 = 8, whose top bit is 3, so 336 less 8 per move number: 256 at move 10.
  // Rows 0 and 1 are set apart because d * d / 2 is 0 there and has no top bit.
  for (int d = 0; d < 16; d++)
    for (int mc = 0; mc < 64; mc++)
      FutilityMarginsMatrix[d][mc] = (d < 2 ? 0 : 112 * bitScanReverse32(uint32_t(d * d / 2))) - 8 * mc;

  // Integer division makes the count grow in steps: 4 at d = 0, 11 at d = 8, 2051 at d = 31.
  for (int d = 0; d < 32; d++)
    FutilityMoveCountArray[d] = 3 + (1 << (3 * d / 8));
}

bool ok_to_use_TT(const TTEntry* tte, Depth depth, Value beta, int ply, bool allowNullmove,
                  const SearchRules& rules) {
  Value v = value_from_tt(tte->value(), ply);
  ValueType t = tte->type();

  if (!allowNullmove && rules.ZugDetection && (t & VALUE_TYPE_NULL))
    return false;

  return (tte->depth() >= depth || v >= std::max(value_mate_in(PLY_MAX), beta) ||
          v < std::min(value_mated_in(PLY_MAX), beta)) &&
         (((t & VALUE_TYPE_LOWER) && v >= beta) || ((t & VALUE_TYPE_UPPER) && v < beta));
}

// With an evaluation of 50, a lower bound of 80 returns 80, but a lower bound of 30 says nothing
// new and returns 50. A null entry is allowed here, unlike in ok_to_use_TT.
Value refine_eval(const TTEntry* tte, Value defaultEval, int ply) {
  if (!tte)
    return defaultEval;

  Value v = value_from_tt(tte->value(), ply);
  if (((tte->type() & VALUE_TYPE_LOWER) && v >= defaultEval) ||
      ((tte->type() & VALUE_TYPE_UPPER) && v < defaultEval))
    return v;

  return defaultEval;
}

void update_gains(const Position& pos, Move m, Value before, Value after, Gains& gains) {
  // MOVE_NONE does reach here: the root moves' first scoring searches ply 1 below a
  // root record without a move. The test keeps H's index sound.
  if (m != MOVE_NULL && m != MOVE_NONE && before != VALUE_NONE && after != VALUE_NONE &&
      pos.captured_piece() == NO_PIECE_TYPE && !move_is_castle(m) && !move_is_promotion(m))
    gains.set_gain(pos.piece_on(move_to(m)), move_to(m), -(before + after));
}

bool ok_to_do_nullmove(const Position& pos) { return pos.non_pawn_material(pos.side_to_move()) != Value(0); }

Depth extension(const Position& pos, Move m, bool pvNode, bool captureOrPromotion, bool moveIsCheck,
                bool singleEvasion, bool mateThreat, bool* dangerous, const SearchRules& rules) {
  assert(m != MOVE_NONE);

  const int i = pvNode ? 1 : 0;
  Depth result = Depth(0);
  *dangerous = moveIsCheck || singleEvasion || mateThreat;

  if (moveIsCheck)
    result += rules.CheckExtension[i];
  if (singleEvasion)
    result += rules.SingleEvasionExtension[i];
  if (mateThreat)
    result += rules.MateThreatExtension[i];

  if (pos.type_of_piece_on(move_from(m)) == PAWN) {
    Color c = pos.side_to_move();
    if (relative_rank(c, move_to(m)) == RANK_7) {
      result += rules.PawnPushTo7thExtension[i];
      *dangerous = true;
    }
    if (pos.pawn_is_passed(c, move_to(m))) {
      result += rules.PassedPawnExtension[i];
      *dangerous = true;
    }
  }

  // A capture that leaves a pure pawn ending.
  if (captureOrPromotion && pos.type_of_piece_on(move_to(m)) != PAWN &&
      pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) -
              pos.midgame_value_of_piece_on(move_to(m)) ==
          0 &&
      !move_is_promotion(m) && !move_is_ep(m)) {
    result += rules.PawnEndgameExtension[i];
    *dangerous = true;
  }

  if (pvNode && captureOrPromotion && pos.type_of_piece_on(move_to(m)) != PAWN && pos.see_sign(m) >= 0) {
    result += OnePly / 2;
    *dangerous = true;
  }

  return std::min(result, OnePly);
}

bool ok_to_prune(const Position& pos, Move m, Move threat) {
  assert(threat != MOVE_NONE);

  Square mfrom = move_from(m), mto = move_to(m);
  Square tfrom = move_from(threat), tto = move_to(threat);

  // The move takes the threatened piece away.
  if (mfrom == tto)
    return false;

  // The move defends the piece the threat captures with an equal or more valuable
  // piece (or the king): defended, that capture no longer wins anything.
  if (pos.move_is_capture(threat) &&
      (pos.midgame_value_of_piece_on(tfrom) >= pos.midgame_value_of_piece_on(tto) ||
       pos.type_of_piece_on(tfrom) == KING) &&
      pos.move_attacks_square(m, tto))
    return false;

  // A safe block of a sliding threat.
  if (piece_is_slider(pos.piece_on(tfrom)) && bit_is_set(squares_between(tfrom, tto), mto))
    return pos.see_sign(m) < 0;

  return true;
}

bool connected_moves(const Position& pos, Move m1, Move m2) {
  assert(m1 != MOVE_NONE && m1 != MOVE_NULL);

  if (m2 == MOVE_NONE)
    return false;

  // The lookups on t1 find the piece m1 moved, so m1 must already be made, with its opponent to
  // move.
  Square f1 = move_from(m1), t1 = move_to(m1);
  Square f2 = move_from(m2), t2 = move_to(m2);

  // The same piece moves again.
  if (f2 == t1)
    return true;

  // m2 goes to the square m1 left.
  if (t2 == f1)
    return true;

  // m2 passes through the square m1 left.
  if (piece_is_slider(pos.piece_on(f2)) && bit_is_set(squares_between(f2, t2), f1))
    return true;

  // The piece moved by m1 defends the destination of m2.
  Piece p = pos.piece_on(t1);
  if (bit_is_set(pos.attacks_from(p, t1), t2))
    return true;

  // m2 uncovers a check by the piece moved in m1.
  Square ksq = pos.king_square(pos.side_to_move());
  // With a rook on e1 and the king on e8, a knight leaving e4 for c5 opens the line; a pawn going
  // e4-e5 stays on it and does not.
  if (piece_is_slider(p) && bit_is_set(squares_between(t1, ksq), f2) &&
      !bit_is_set(squares_between(t1, ksq), t2)) {
    // The tests so far would miss a second piece on the line, so the position's own candidates
    // decide.
    Bitboard dcCandidates = pos.discovered_check_candidates(opposite_color(pos.side_to_move()));
    if (bit_is_set(dcCandidates, f2))
      return true;
  }

  return false;
}

bool move_is_killer(Move m, const SearchStack& ss) {
  for (int i = 0; i < KILLER_MAX; i++)
    if (m == ss.killers[i])
      return true;
  return false;
}

void update_pv(SearchStack ss[], int ply) {
  assert(ply >= 0 && ply < PLY_MAX);

  ss[ply].pv[ply] = ss[ply].currentMove;
  int p;
  // Variations are indexed by absolute ply: at ply 3 the move goes to pv[3] and the child's line
  // is copied from its pv[4] on. The bound keeps the last slot free for the closing MOVE_NONE.
  for (p = ply + 1; p < PLY_MAX_PLUS_2 - 1 && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = MOVE_NONE;
}

void sp_update_pv(SearchStack* pss, SearchStack* ss, int ply) {
  assert(ply >= 0 && ply < PLY_MAX);

  ss[ply].pv[ply] = pss[ply].pv[ply] = ss[ply].currentMove;
  int p;
  for (p = ply + 1; p < PLY_MAX_PLUS_2 - 1 && ss[ply + 1].pv[p] != MOVE_NONE; p++)
    ss[ply].pv[p] = pss[ply].pv[p] = ss[ply + 1].pv[p];
  ss[ply].pv[p] = pss[ply].pv[p] = MOVE_NONE;
}

void update_history(const Position& pos, Move move, Depth depth, const Move movesSearched[], int moveCount) {
  H.success(pos.piece_on(move_from(move)), move_to(move), depth);

  for (int i = 0; i < moveCount - 1 && i < MAX_MOVES; i++) {
    Move m = movesSearched[i];
    assert(m != move);
    if (!pos.move_is_capture_or_promotion(m))
      H.failure(pos.piece_on(move_from(m)), move_to(m), depth);
  }
}

void update_killers(Move m, SearchStack& ss) {
  if (m == ss.killers[0])
    return;

  // Shifting runs from the end so that no killer is overwritten before it is copied. Without the
  // early return, a repeated first killer would fill two slots.
  for (int i = KILLER_MAX - 1; i > 0; i--)
    ss.killers[i] = ss.killers[i - 1];
  ss.killers[0] = m;
}
