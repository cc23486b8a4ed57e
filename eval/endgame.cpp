// Endgame registry and the bodies of the specialised endgame functions.
#include "eval/endgame.h"

#include <algorithm>
#include <cctype>

#include "core/bitboard.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "position/position.h"

namespace {

// Drives a lone king to the edge and into a corner.
// clang-format off
const int MateTable[64] = {
  100, 90, 80, 70, 70, 80, 90, 100,
   90, 70, 60, 50, 50, 60, 70,  90,
   80, 60, 40, 30, 30, 40, 60,  80,
   70, 50, 30, 20, 20, 30, 50,  70,
   70, 50, 30, 20, 20, 30, 50,  70,
   80, 60, 40, 30, 30, 40, 60,  80,
   90, 70, 60, 50, 50, 60, 70,  90,
  100, 90, 80, 70, 70, 80, 90, 100
};
// clang-format on

// Brings the kings together, by their distance.
const int DistanceBonus[8] = { 0, 0, 100, 80, 60, 40, 20, 10 };

// Drives the king with bishop and knight to a corner of the bishop's colour: the
// table favours a1 and h8, so a light-squared bishop flops the board first.
// clang-format off
const int KBNKMateTable[64] = {
  200, 190, 180, 170, 160, 150, 140, 130,
  190, 180, 170, 160, 150, 140, 130, 140,
  180, 170, 155, 140, 140, 125, 140, 150,
  170, 160, 140, 120, 110, 140, 150, 160,
  160, 150, 140, 110, 120, 140, 160, 170,
  150, 140, 125, 140, 140, 155, 170, 180,
  140, 130, 140, 150, 160, 170, 180, 190,
  130, 140, 150, 160, 170, 180, 190, 200
};
// clang-format on

// A knight far from its own king is easier to win.
const int KRKNKingKnightDistancePenalty[8] = { 0, 0, 4, 10, 20, 32, 48, 70 };

// The most material a bare king's opponent is credited with: with the known-win
// bonus and the largest corner and distance terms (200) the value stays inside the
// evaluation's range however many queens there are, and the push to the corner counts.
const int KXKMaterialCap = EvaluationLimit - VALUE_KNOWN_WIN - 200;

// r is written for strongerSide; the caller wants it for the side to move.
inline Value for_side_to_move(const Position& pos, Color strongerSide, int r) {
  return pos.side_to_move() == strongerSide ? Value(r) : Value(-r);
}

// King, pawn and king with strong the side of the pawn, seen as if White had the
// pawn on files A to D; stm is the side to move on that board.
struct PawnAgainstKing {
  Square wksq, wpsq, bksq;
  Color stm;

  PawnAgainstKing(const Position& pos, Color strong) {
    wksq = pos.king_square(strong);
    wpsq = pos.piece_list(strong, PAWN, 0);
    bksq = pos.king_square(opposite_color(strong));
    stm = pos.side_to_move();
    if (strong == BLACK) {
      wksq = flip_square(wksq);
      wpsq = flip_square(wpsq);
      bksq = flip_square(bksq);
      stm = opposite_color(stm);
    }
    if (square_file(wpsq) >= FILE_E) {
      wksq = flop_square(wksq);
      wpsq = flop_square(wpsq);
      bksq = flop_square(bksq);
    }
  }

  bool white_wins() const { return probe_kpk(wksq, wpsq, bksq, stm); }
};

// Relative rank of the side's most advanced pawn.
Rank most_advanced_pawn_rank(const Position& pos, Color c) {
  Rank best = RANK_1;
  for (int i = 0; i < pos.piece_count(c, PAWN); i++) {
    Rank r = relative_rank(c, pos.piece_list(c, PAWN, i));
    if (r > best)
      best = r;
  }
  return best;
}

}  // namespace

// Mating material against a bare king: the material plus the push to the corner,
// and a known win when a queen, a rook or the bishop pair is there to mate.
template <>
Value EvaluationFunction<KXK>::apply(const Position& pos) const {
  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq = pos.king_square(weakerSide);
  int material = pos.non_pawn_material(strongerSide) + pos.piece_count(strongerSide, PAWN) * PawnValueEndgame;
  int r = std::min(material, KXKMaterialCap) + MateTable[loserKSq] +
          DistanceBonus[square_distance(winnerKSq, loserKSq)];
  if (pos.piece_count(strongerSide, QUEEN) || pos.piece_count(strongerSide, ROOK) ||
      pos.piece_count(strongerSide, BISHOP) > 1)
    r += VALUE_KNOWN_WIN;
  return for_side_to_move(pos, strongerSide, r);
}

// Bishop and knight mate only in a corner of the bishop's colour.
template <>
Value EvaluationFunction<KBNK>::apply(const Position& pos) const {
  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq = pos.king_square(weakerSide);
  if (square_color(pos.piece_list(strongerSide, BISHOP, 0)) == BLACK) {  // colour 1: a light square
    winnerKSq = flop_square(winnerKSq);
    loserKSq = flop_square(loserKSq);
  }
  int r = VALUE_KNOWN_WIN + DistanceBonus[square_distance(winnerKSq, loserKSq)] + KBNKMateTable[loserKSq];
  return for_side_to_move(pos, strongerSide, r);
}

// King and pawn against king: exact, from the bitbase.
template <>
Value EvaluationFunction<KPK>::apply(const Position& pos) const {
  PawnAgainstKing k(pos, strongerSide);
  int r = k.white_wins() ? VALUE_KNOWN_WIN + PawnValueEndgame + int(square_rank(k.wpsq)) : 0;
  return for_side_to_move(pos, strongerSide, r);
}

// Rook against pawn: a clear win when the rook side's king stops the pawn or the
// defending king is too far from pawn and rook; otherwise the value falls as the
// pawn runs with its king beside it.
template <>
Value EvaluationFunction<KRKP>::apply(const Position& pos) const {
  Square wksq = pos.king_square(strongerSide);
  Square wrsq = pos.piece_list(strongerSide, ROOK, 0);
  Square bksq = pos.king_square(weakerSide);
  Square bpsq = pos.piece_list(weakerSide, PAWN, 0);
  if (strongerSide == BLACK) {
    wksq = flip_square(wksq);
    wrsq = flip_square(wrsq);
    bksq = flip_square(bksq);
    bpsq = flip_square(bpsq);
  }
  Square queeningSq = make_square(square_file(bpsq), RANK_1);
  int tempo = pos.side_to_move() == strongerSide ? 1 : 0;
  int r;

  if (square_file(wksq) == square_file(bpsq) && wksq < bpsq)
    r = RookValueEndgame - square_distance(wksq, bpsq);
  else if (square_distance(bksq, bpsq) - (1 - tempo) >= 3 && square_distance(bksq, wrsq) >= 3)
    r = RookValueEndgame - square_distance(wksq, bpsq);
  else if (square_rank(bksq) <= RANK_3 && square_distance(bksq, bpsq) == 1 && square_rank(wksq) >= RANK_4 &&
           square_distance(wksq, bpsq) - tempo >= 3)
    r = 8 * (10 - square_distance(wksq, bpsq));
  else {
    Square s = bpsq + DELTA_S;
    r = 200 + 8 * (square_distance(bksq, s) - square_distance(wksq, s) + square_distance(bpsq, queeningSq));
  }
  return for_side_to_move(pos, strongerSide, r);
}

// Rook against bishop is usually drawn: only the push to the edge counts.
template <>
Value EvaluationFunction<KRKB>::apply(const Position& pos) const {
  return for_side_to_move(pos, strongerSide, MateTable[pos.king_square(weakerSide)]);
}

// Rook against knight: the push to the edge, and more when the knight strays from its king.
template <>
Value EvaluationFunction<KRKN>::apply(const Position& pos) const {
  Square loserKSq = pos.king_square(weakerSide);
  Square nsq = pos.piece_list(weakerSide, KNIGHT, 0);
  int r = MateTable[loserKSq] + 10 + KRKNKingKnightDistancePenalty[square_distance(loserKSq, nsq)];
  return for_side_to_move(pos, strongerSide, r);
}

// Queen against rook is a win: the material difference plus the mating terms.
template <>
Value EvaluationFunction<KQKR>::apply(const Position& pos) const {
  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq = pos.king_square(weakerSide);
  int r = QueenValueEndgame - RookValueEndgame + MateTable[loserKSq] +
          DistanceBonus[square_distance(winnerKSq, loserKSq)];
  return for_side_to_move(pos, strongerSide, r);
}

// Two bishops against a knight: the knight far from its king and short of squares.
template <>
Value EvaluationFunction<KBBKN>::apply(const Position& pos) const {
  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq = pos.king_square(weakerSide);
  Square nsq = pos.piece_list(weakerSide, KNIGHT, 0);
  int r = BishopValueEndgame + DistanceBonus[square_distance(winnerKSq, loserKSq)] +
          32 * square_distance(loserKSq, nsq) + 8 * (8 - count_1s_max_15(StepAttackBB[WN][nsq]));
  return for_side_to_move(pos, strongerSide, r);
}

// Two knights cannot force mate.
template <>
Value EvaluationFunction<KNNK>::apply(const Position&) const {
  return VALUE_DRAW;
}

// A few minor pieces each and no pawns: nobody can force mate.
template <>
Value EvaluationFunction<KmmKm>::apply(const Position&) const {
  return VALUE_DRAW;
}

// Rook pawns with a bishop of the wrong colour: a draw when the defending king
// reaches the corner or stands in front of the pawns.
template <>
ScaleFactor ScalingFunction<KBPsK>::apply(const Position& pos) const {
  Bitboard pawns = pos.pieces(PAWN, strongerSide);
  File pawnFile = square_file(pos.piece_list(strongerSide, PAWN, 0));
  if ((pawnFile != FILE_A && pawnFile != FILE_H) || (pawns & ~file_bb(pawnFile)))
    return SCALE_FACTOR_NONE;

  Square queeningSq = relative_square(strongerSide, make_square(pawnFile, RANK_8));
  Square bishopSq = pos.piece_list(strongerSide, BISHOP, 0);
  Square kingSq = pos.king_square(weakerSide);
  if (square_color(queeningSq) != square_color(bishopSq) &&
      file_distance(square_file(kingSq), pawnFile) <= 1) {
    Rank rank = most_advanced_pawn_rank(pos, strongerSide);
    if (square_distance(kingSq, queeningSq) <= 1 || relative_rank(strongerSide, kingSq) >= rank)
      return SCALE_FACTOR_ZERO;
  }
  return SCALE_FACTOR_NONE;
}

// Queen against rook and pawns: the rook on the third rank guarded by a pawn, with
// its king behind, is a fortress.
template <>
ScaleFactor ScalingFunction<KQKRPs>::apply(const Position& pos) const {
  Square kingSq = pos.king_square(weakerSide);
  Bitboard pawns = pos.pieces(PAWN, weakerSide);
  if (relative_rank(weakerSide, kingSq) <= RANK_2 &&
      relative_rank(weakerSide, pos.king_square(strongerSide)) >= RANK_4 &&
      (pos.pieces(ROOK, weakerSide) & relative_rank_bb(weakerSide, RANK_3)) &&
      (pawns & relative_rank_bb(weakerSide, RANK_2)) && (pos.attacks_from<KING>(kingSq) & pawns)) {
    Square rsq = pos.piece_list(weakerSide, ROOK, 0);
    if (pos.attacks_from<PAWN>(rsq, strongerSide) & pawns)
      return SCALE_FACTOR_ZERO;
  }
  return SCALE_FACTOR_NONE;
}

// Rook and pawn against rook: the known drawing set-ups (the defending king in front
// of the pawn, its rook checking from behind or cutting the king off) and the known wins.
template <>
ScaleFactor ScalingFunction<KRPKR>::apply(const Position& pos) const {
  Square wksq = pos.king_square(strongerSide);
  Square wrsq = pos.piece_list(strongerSide, ROOK, 0);
  Square wpsq = pos.piece_list(strongerSide, PAWN, 0);
  Square bksq = pos.king_square(weakerSide);
  Square brsq = pos.piece_list(weakerSide, ROOK, 0);
  if (strongerSide == BLACK) {
    wksq = flip_square(wksq);
    wrsq = flip_square(wrsq);
    wpsq = flip_square(wpsq);
    bksq = flip_square(bksq);
    brsq = flip_square(brsq);
  }
  if (square_file(wpsq) > FILE_D) {
    wksq = flop_square(wksq);
    wrsq = flop_square(wrsq);
    wpsq = flop_square(wpsq);
    bksq = flop_square(bksq);
    brsq = flop_square(brsq);
  }

  File f = square_file(wpsq);
  Rank r = square_rank(wpsq);
  Square queeningSq = make_square(f, RANK_8);
  int tempo = pos.side_to_move() == strongerSide ? 1 : 0;

  // The defending king at the queening square and its rook on the sixth rank
  // (the third-rank defence), or the attacking rook not yet cutting it off.
  if (r <= RANK_5 && square_distance(bksq, queeningSq) <= 1 && square_rank(wksq) <= RANK_5 &&
      (square_rank(brsq) == RANK_6 || (r <= RANK_3 && square_rank(wrsq) != RANK_6)))
    return SCALE_FACTOR_ZERO;

  // The pawn on the sixth: the rook checks from behind, or from the side with room.
  if (r == RANK_6 && square_distance(bksq, queeningSq) <= 1 && int(square_rank(wksq)) + tempo <= RANK_6 &&
      (square_rank(brsq) == RANK_1 || (!tempo && file_distance(brsq, wpsq) >= 3)))
    return SCALE_FACTOR_ZERO;

  if (r >= RANK_6 && bksq == queeningSq && square_rank(brsq) == RANK_1 &&
      (!tempo || square_distance(wksq, wpsq) >= 2))
    return SCALE_FACTOR_ZERO;

  // Rook pawn on the seventh, its rook in front of it and the defending king on g7/h7.
  if (wrsq == SQ_A8 && wpsq == SQ_A7 && (bksq == SQ_H7 || bksq == SQ_G7) && square_file(brsq) == FILE_A &&
      (square_rank(brsq) <= RANK_3 || square_file(wksq) >= FILE_D || square_rank(wksq) <= RANK_5))
    return SCALE_FACTOR_ZERO;

  // The defending king blocks the pawn and the attacking king is too far to help.
  if (r <= RANK_5 && bksq == wpsq + DELTA_N && square_distance(wksq, wpsq) - tempo >= 2 &&
      square_distance(wksq, brsq) - tempo >= 2)
    return SCALE_FACTOR_ZERO;

  // The pawn on the seventh, its rook on the file and its king near: winning.
  if (f != FILE_A && r == RANK_7 && square_file(wrsq) == f && wrsq != queeningSq &&
      square_distance(wksq, queeningSq) < square_distance(bksq, queeningSq) - 2 + tempo &&
      square_distance(wksq, queeningSq) < square_distance(bksq, wrsq) + tempo)
    return ScaleFactor(SCALE_FACTOR_MAX - 2 * square_distance(wksq, queeningSq));

  // The rook behind the pawn and the attacking king ahead of the defending one.
  if (f != FILE_A && square_file(wrsq) == f && wrsq < wpsq &&
      square_distance(wksq, queeningSq) < square_distance(bksq, queeningSq) - 2 + tempo &&
      square_distance(wksq, wpsq + DELTA_N) < square_distance(bksq, wpsq + DELTA_N) - 2 + tempo &&
      (square_distance(bksq, wrsq) + tempo >= 3 ||
       (square_distance(wksq, queeningSq) < square_distance(bksq, wrsq) + tempo &&
        square_distance(wksq, wpsq + DELTA_N) < square_distance(bksq, wrsq) + tempo)))
    return ScaleFactor(SCALE_FACTOR_MAX - 8 * square_distance(wpsq, queeningSq) -
                       2 * square_distance(wksq, queeningSq));

  // A pawn not far advanced with the defending king in front of it.
  if (r <= RANK_4 && bksq > wpsq) {
    if (square_file(bksq) == f)
      return ScaleFactor(10);
    if (file_distance(bksq, wpsq) == 1 && square_distance(wksq, bksq) > 2)
      return ScaleFactor(24 - 2 * square_distance(wksq, bksq));
  }
  return SCALE_FACTOR_NONE;
}

// Rook and two pawns against rook and pawn, no passed pawn, the defending king in front.
template <>
ScaleFactor ScalingFunction<KRPPKRP>::apply(const Position& pos) const {
  Square wpsq1 = pos.piece_list(strongerSide, PAWN, 0);
  Square wpsq2 = pos.piece_list(strongerSide, PAWN, 1);
  Square bksq = pos.king_square(weakerSide);
  Bitboard theirPawns = pos.pieces(PAWN, weakerSide);

  if (!(passed_pawn_mask(strongerSide, wpsq1) & theirPawns) ||
      !(passed_pawn_mask(strongerSide, wpsq2) & theirPawns))
    return SCALE_FACTOR_NONE;

  Rank r = std::max(relative_rank(strongerSide, wpsq1), relative_rank(strongerSide, wpsq2));
  if (file_distance(bksq, wpsq1) <= 1 && file_distance(bksq, wpsq2) <= 1 &&
      relative_rank(strongerSide, bksq) > r) {
    switch (r) {
      case RANK_2:
      case RANK_3: return ScaleFactor(10);
      case RANK_4: return ScaleFactor(15);
      case RANK_5: return ScaleFactor(20);
      case RANK_6: return ScaleFactor(40);
      default: break;
    }
  }
  return SCALE_FACTOR_NONE;
}

// Rook pawns only against a bare king: drawn when the king reaches the corner or
// stands in front of every pawn.
template <>
ScaleFactor ScalingFunction<KPsK>::apply(const Position& pos) const {
  Bitboard pawns = pos.pieces(PAWN, strongerSide);
  Square ksq = pos.king_square(weakerSide);
  for (File file : { FILE_A, FILE_H }) {
    if (pawns & ~file_bb(file))
      continue;
    if (square_distance(ksq, relative_square(strongerSide, make_square(file, RANK_8))) <= 1)
      return SCALE_FACTOR_ZERO;
    if (square_file(ksq) != file)
      return SCALE_FACTOR_NONE;
    return (pawns & in_front_bb(strongerSide, ksq)) ? SCALE_FACTOR_NONE : SCALE_FACTOR_ZERO;
  }
  return SCALE_FACTOR_NONE;
}

// Bishop and pawn against bishop: the king blocking the pawn on the right squares,
// or opposite-coloured bishops with the pawn not far or stopped.
template <>
ScaleFactor ScalingFunction<KBPKB>::apply(const Position& pos) const {
  Square psq = pos.piece_list(strongerSide, PAWN, 0);
  Square sbsq = pos.piece_list(strongerSide, BISHOP, 0);
  Square wbsq = pos.piece_list(weakerSide, BISHOP, 0);
  Square ksq = pos.king_square(weakerSide);

  if (square_file(ksq) == square_file(psq) &&
      relative_rank(strongerSide, ksq) > relative_rank(strongerSide, psq) &&
      (square_color(ksq) != square_color(sbsq) || relative_rank(strongerSide, ksq) <= RANK_6))
    return SCALE_FACTOR_ZERO;

  if (square_color(sbsq) == square_color(wbsq))
    return SCALE_FACTOR_NONE;

  if (relative_rank(strongerSide, psq) <= RANK_5)
    return SCALE_FACTOR_ZERO;
  Bitboard ray = ray_bb(psq, strongerSide == WHITE ? SIGNED_DIR_N : SIGNED_DIR_S);
  if (ray & pos.pieces(KING, weakerSide))
    return SCALE_FACTOR_ZERO;
  if (bishop_attacks_bb(wbsq, pos.occupied_squares()) & ray)
    return square_distance(wbsq, psq) >= 3 ? SCALE_FACTOR_ZERO : SCALE_FACTOR_NONE;
  return SCALE_FACTOR_NONE;
}

// Bishop and two pawns against a bishop of the other colour: the defending king and
// bishop blockading the pawns.
template <>
ScaleFactor ScalingFunction<KBPPKB>::apply(const Position& pos) const {
  Square wbsq = pos.piece_list(strongerSide, BISHOP, 0);
  Square bbsq = pos.piece_list(weakerSide, BISHOP, 0);
  if (square_color(wbsq) == square_color(bbsq))
    return SCALE_FACTOR_NONE;

  Square ksq = pos.king_square(weakerSide);
  Square psq1 = pos.piece_list(strongerSide, PAWN, 0);
  Square psq2 = pos.piece_list(strongerSide, PAWN, 1);
  Rank r1 = relative_rank(strongerSide, psq1);
  Rank r2 = relative_rank(strongerSide, psq2);
  Square lead = r1 > r2 ? psq1 : psq2;
  Square other = r1 > r2 ? psq2 : psq1;
  Square blockSq1 = lead + pawn_push(strongerSide);
  Square blockSq2 = make_square(square_file(other), square_rank(lead));
  Bitboard theirBishops = pos.pieces(BISHOP, weakerSide);
  Bitboard occupied = pos.occupied_squares();

  switch (file_distance(psq1, psq2)) {
    case 0:
      if (square_file(ksq) == square_file(blockSq1) &&
          relative_rank(strongerSide, ksq) >= relative_rank(strongerSide, blockSq1) &&
          square_color(ksq) != square_color(wbsq))
        return SCALE_FACTOR_ZERO;
      return SCALE_FACTOR_NONE;

    case 1:
      if (ksq == blockSq1 && square_color(ksq) != square_color(wbsq) &&
          (bbsq == blockSq2 || (bishop_attacks_bb(blockSq2, occupied) & theirBishops) ||
           rank_distance(r1, r2) >= 2))
        return SCALE_FACTOR_ZERO;
      if (ksq == blockSq2 && square_color(ksq) != square_color(wbsq) &&
          (bbsq == blockSq1 || (bishop_attacks_bb(blockSq1, occupied) & theirBishops)))
        return SCALE_FACTOR_ZERO;
      return SCALE_FACTOR_NONE;

    default: return SCALE_FACTOR_NONE;
  }
}

// Bishop and pawn against knight: the king in front of the pawn on the right squares.
template <>
ScaleFactor ScalingFunction<KBPKN>::apply(const Position& pos) const {
  Square psq = pos.piece_list(strongerSide, PAWN, 0);
  Square sbsq = pos.piece_list(strongerSide, BISHOP, 0);
  Square ksq = pos.king_square(weakerSide);
  if (square_file(ksq) == square_file(psq) &&
      relative_rank(strongerSide, ksq) > relative_rank(strongerSide, psq) &&
      (square_color(ksq) != square_color(sbsq) || relative_rank(strongerSide, ksq) <= RANK_6))
    return SCALE_FACTOR_ZERO;
  return SCALE_FACTOR_NONE;
}

// Knight and rook pawn on the seventh with the defending king in the corner.
template <>
ScaleFactor ScalingFunction<KNPK>::apply(const Position& pos) const {
  Square psq = pos.piece_list(strongerSide, PAWN, 0);
  Square ksq = pos.king_square(weakerSide);
  if ((psq == relative_square(strongerSide, SQ_A7) &&
       square_distance(ksq, relative_square(strongerSide, SQ_A8)) <= 1) ||
      (psq == relative_square(strongerSide, SQ_H7) &&
       square_distance(ksq, relative_square(strongerSide, SQ_H8)) <= 1))
    return SCALE_FACTOR_ZERO;
  return SCALE_FACTOR_NONE;
}

// A pawn each: the bitbase decides, the other pawn aside, while the stronger side's
// pawn is not far advanced (or is a rook pawn).
template <>
ScaleFactor ScalingFunction<KPKP>::apply(const Position& pos) const {
  PawnAgainstKing k(pos, strongerSide);
  if (square_rank(k.wpsq) >= RANK_5 && square_file(k.wpsq) != FILE_A)
    return SCALE_FACTOR_NONE;
  return k.white_wins() ? SCALE_FACTOR_NONE : SCALE_FACTOR_ZERO;
}

// Functions found by exact material, registered for both colours.
EndgameFunctions::EndgameFunctions() {
  add<EvaluationFunction<KNNK>>("KNNK");
  add<EvaluationFunction<KPK>>("KPK");
  add<EvaluationFunction<KBNK>>("KBNK");
  add<EvaluationFunction<KRKP>>("KRKP");
  add<EvaluationFunction<KRKB>>("KRKB");
  add<EvaluationFunction<KRKN>>("KRKN");
  add<EvaluationFunction<KQKR>>("KQKR");
  add<EvaluationFunction<KBBKN>>("KBBKN");

  add<ScalingFunction<KNPK>>("KNPK");
  add<ScalingFunction<KRPKR>>("KRPKR");
  add<ScalingFunction<KBPKB>>("KBPKB");
  add<ScalingFunction<KBPPKB>>("KBPPKB");
  add<ScalingFunction<KBPKN>>("KBPKN");
  add<ScalingFunction<KRPPKRP>>("KRPPKRP");
}

EndgameFunctions::~EndgameFunctions() {
  for (auto& e : maps.first)
    delete e.second;
  for (auto& e : maps.second)
    delete e.second;
}

// The material key of the code's piece counts, formed as Position forms it: for
// each colour and type, the material keys of the first n pieces XORed together.
// (A board set up from the code, all pieces on one rank, is not a position the
// FEN reader accepts: pawns on the last rank, kings side by side.)
Key EndgameFunctions::buildKey(const std::string& keyCode) {
  int count[2][8] = {};
  int side = -1;  // the first 'K' starts White's pieces, the second Black's
  for (char c : keyCode) {
    if (c == 'K') {
      side++;
      continue;
    }
    PieceType pt = piece_type_from_char(char(std::toupper((unsigned char)c)));
    if (side >= 0 && side <= 1 && pt >= PAWN && pt <= QUEEN)
      count[side][pt]++;
  }
  Key key = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int pt = PAWN; pt <= QUEEN; pt++)
      for (int n = 0; n <= count[c][pt] && n < 16; n++)
        key ^= Position::zobMaterial[c][pt][n];
  return key;
}

std::string EndgameFunctions::swapColors(const std::string& keyCode) {
  std::string::size_type idx = keyCode.find('K', 1);
  return keyCode.substr(idx) + keyCode.substr(0, idx);
}
