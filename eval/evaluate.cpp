// Static evaluation: the driver that blends middle-game and endgame scores by the
// game phase, the user weights, the per-thread caches, and the positional terms
// (pieces, king safety, threats, passed pawns, space).
#include "eval/evaluate.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

#include "core/bitboard.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "platform/system.h"
#include "position/position.h"

namespace {

const int Sign[2] = { 1, -1 };

const int MaterialTableSize = 1024;
const int PawnTableSize = 16384;

// Evaluations are rounded to this grain so that tiny differences do not steer the search.
const int GrainSize = 8;

}  // namespace

// The last evaluations of a thread by position key: the value and what the
// search reads of the record. Valid for one set of weights and one variant only,
// so each read_weights empties it (at its owner's next evaluation).
struct EvalCacheEntry {
  Key key;
  int16_t value;
  int16_t futilityMargin[2];
};

namespace {

const int EvalCacheSize = 2048;

// Counts the calls of read_weights: caches made under an older count are emptied
// before they are used.
unsigned WeightsRead = 0;

void clear_eval_cache(EvalCacheEntry* cache) {
  for (int i = 0; i < EvalCacheSize; i++) {
    cache[i].key = never_looked_up_key(unsigned(i));
    cache[i].value = 0;
    cache[i].futilityMargin[WHITE] = cache[i].futilityMargin[BLACK] = 0;
  }
}

// Weights of the terms, (middle game, endgame). Zero until read_weights.
Score WeightMobility, WeightPawnStructure, WeightPassedPawns, WeightSpace;
Score WeightKingSafety[2];  // by the colour of the king under attack

#define S(mg, eg) make_score(mg, eg)

const Score WeightMobilityInternal = S(248, 271);
const Score WeightPawnStructureInternal = S(233, 201);
const Score WeightPassedPawnsInternal = S(252, 259);
const Score WeightSpaceInternal = S(46, 10);
const Score WeightKingSafetyInternal = S(247, 10);
const Score WeightKingOppSafetyInternal = S(259, 10);

// Mobility bonuses by piece type and number of reachable squares.
// clang-format off
const Score MobilityBonus[8][32] = {
  {}, {},
  { S(-38,-33), S(-25,-23), S(-12,-13), S(  0, -3), S( 12,  7), S( 25, 17), // Knights
    S( 31, 22), S( 38, 27), S( 38, 27) },
  { S(-25,-30), S(-11,-16), S(  3, -2), S( 17, 12), S( 31, 26), S( 45, 40), // Bishops
    S( 57, 52), S( 65, 60), S( 71, 65), S( 74, 69), S( 76, 71), S( 78, 73),
    S( 79, 74), S( 80, 75), S( 81, 76), S( 81, 76) },
  { S(-20,-36), S(-14,-19), S( -8, -3), S( -2, 13), S(  4, 29), S( 10, 46), // Rooks
    S( 14, 62), S( 19, 79), S( 23, 95), S( 26,106), S( 27,111), S( 28,114),
    S( 29,116), S( 30,117), S( 31,118), S( 32,118) },
  { S(-10,-18), S( -8,-13), S( -6, -7), S( -3, -2), S( -1,  3), S(  1,  8), // Queens
    S(  3, 13), S(  5, 19), S(  8, 23), S( 10, 27), S( 12, 32), S( 15, 34),
    S( 16, 35), S( 17, 35), S( 18, 35), S( 20, 35), S( 20, 35), S( 20, 35),
    S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35),
    S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35),
    S( 20, 35), S( 20, 35) }
};

// Outpost bonuses by piece type and square seen from the piece's side (a1 .. h8).
const Score OutpostBonus[8][64] = {
  {}, {},
  { S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),   // Knights
    S(0,0), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(0,0),
    S(0,0), S(3,5), S(5,10), S(10,15), S(10,15), S(5,10), S(3,5), S(0,0),
    S(0,0), S(7,10), S(10,15), S(20,30), S(20,30), S(10,15), S(7,10), S(0,0),
    S(0,0), S(7,10), S(10,15), S(20,30), S(20,30), S(10,15), S(7,10), S(0,0),
    S(0,0), S(3,5), S(5,10), S(10,15), S(10,15), S(5,10), S(3,5), S(0,0),
    S(0,0), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0) },
  { S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),   // Bishops
    S(0,0), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(0,0),
    S(0,0), S(3,5), S(5,7), S(7,15), S(7,15), S(5,7), S(3,5), S(0,0),
    S(0,0), S(3,5), S(7,15), S(10,25), S(10,25), S(7,15), S(3,5), S(0,0),
    S(0,0), S(3,5), S(7,15), S(10,25), S(10,25), S(7,15), S(3,5), S(0,0),
    S(0,0), S(3,5), S(5,7), S(7,15), S(7,15), S(5,7), S(3,5), S(0,0),
    S(0,0), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(3,5), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0) },
  { S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),   // Rooks
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,5), S(0,10), S(0,10), S(0,5), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,10), S(0,20), S(0,20), S(0,10), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,10), S(0,20), S(0,20), S(0,10), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,5), S(0,10), S(0,10), S(0,5), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0) },
  { S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),   // Queens
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,5), S(0,10), S(0,10), S(0,5), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,10), S(0,20), S(0,20), S(0,10), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,10), S(0,20), S(0,20), S(0,10), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,5), S(0,10), S(0,10), S(0,5), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0),
    S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0), S(0,0) }
};

// Bonus for attacking a weak enemy piece, [attacker type][victim type].
const Score ThreatBonus[8][8] = {
  {}, {},
  { S(0,0), S(10,20), S(30,40), S(30,40), S(70,90), S(95,115) },  // Knight
  { S(0,0), S( 8,18), S(20,30), S(20,30), S(30,40), S(50, 70) },  // Bishop
  { S(0,0), S( 8,18), S(15,25), S(15,25), S(20,30), S(40, 60) },  // Rook
  { S(0,0), S( 0, 0), S( 0, 0), S( 0, 0), S( 0, 0), S( 0,  0) }   // Queen
};

// Penalty for a piece standing on a square attacked by an enemy pawn.
const Score ThreatedByPawnPenalty[8] = {
  S(0,0), S(0,0), S(56,70), S(56,70), S(76,99), S(86,118), S(0,0), S(0,0)
};
// clang-format on

const Score TrappedBishopA7H7Penalty = S(300, 300);
const Score TrappedBishopA1H1Penalty = S(100, 100);
const Score RookOn7thBonus = S(47, 98);
const Score QueenOn7thBonus = S(27, 54);
const Score RookOpenFileBonus = S(43, 43);
const Score RookHalfOpenFileBonus = S(19, 19);

#undef S

const int TrappedRookPenalty = 180;
const int UnstoppablePawnValue = 1280;

// King attack weights by piece type.
const int AttackWeight[8] = { 0, 0, 2, 2, 3, 5, 0, 0 };

const int QueenContactCheckBonus = 3;
const int DiscoveredCheckBonus = 3;
const int QueenCheckBonus = 2;
const int RookCheckBonus = 1;
const int BishopCheckBonus = 1;
const int KnightCheckBonus = 1;
const int MateThreatBonus = 3;

const bool QueenContactMates = true;

// Starting king danger by the king's square seen from its own side.
// clang-format off
const int InitKingDanger[64] = {
   2,  0,  2,  5,  5,  2,  0,  2,
   2,  2,  4,  8,  8,  4,  2,  2,
   7, 10, 12, 12, 12, 12, 10,  7,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15
};
// clang-format on

// King danger penalty by attack units, built by init_safety (a capped quadratic).
int SafetyTable[100];

// Files C to F on the three ranks behind each side's pawn front.
// clang-format off
const Bitboard SpaceMask[2] = {
  (FileCBB | FileDBB | FileEBB | FileFBB) & (Rank2BB | Rank3BB | Rank4BB),
  (FileCBB | FileDBB | FileEBB | FileFBB) & (Rank7BB | Rank6BB | Rank5BB)
};
// clang-format on

// The counting terms are templates on the population-count form and are always
// inlined into the form's entry: a function compiled for another instruction set
// is not inlined across that boundary otherwise, and would count in software.
#define TERM_INLINE inline __attribute__((always_inline))

inline Score apply_weight(Score v, Score w) {
  return make_score(int(mg_value(v)) * int(mg_value(w)) / 256, int(eg_value(v)) * int(eg_value(w)) / 256);
}

// A user's weight pair in percent applied to an internal weight; 100 keeps it as is.
Score weight_option(int mgPercent, int egPercent, Score internalWeight) {
  Score uciWeight = make_score(mgPercent, egPercent);
  int mg = int(mg_value(uciWeight)) * 256 / 100;
  int eg = int(eg_value(uciWeight)) * 256 / 100;
  return apply_weight(make_score(mg, eg), internalWeight);
}

// Quadratic in the attack units, limited in slope and height.
void init_safety() {
  const int maxSlope = 30;
  const int peak = 1280;

  for (int i = 0; i < 100; i++)
    SafetyTable[i] = 2 * i * i / 5;  // a = 0.4, b = 0.0

  for (int i = 0; i < 100; i++) {
    if (i < 99 && SafetyTable[i + 1] - SafetyTable[i] > maxSlope)
      for (int j = i + 1; j < 100; j++)
        SafetyTable[j] = SafetyTable[j - 1] + maxSlope;
    if (SafetyTable[i] > peak)
      SafetyTable[i] = peak;
  }
}

// Distance from a square to a point given by file and rank index, where the
// rank may lie one step off the board.
inline int distance_to(Square s, File f, int r) {
  int df = std::abs(int(square_file(s)) - int(f));
  int dr = std::abs(int(square_rank(s)) - r);
  return df > dr ? df : dr;
}

// Trapped bishop on a7/h7 (seen from Us): shut in by an enemy pawn on b6/g6 that it
// cannot take, and unable to retreat to b8/g8.
template <Color Us>
void evaluate_trapped_bishop_a7h7(const Position& pos, Square s, EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);
  bool onA = (square_file(s) == FILE_A);
  Square b6 = relative_square(Us, onA ? SQ_B6 : SQ_G6);
  Square b8 = relative_square(Us, onA ? SQ_B8 : SQ_G8);

  if (pos.piece_on(b6) == piece_of_color_and_type(Them, PAWN) && pos.see(s, b6) < 0 && pos.see(s, b8) < 0)
    ei.value -= Sign[Us] * TrappedBishopA7H7Penalty;
}

// Chess960 bishop on a1/h1 (seen from Us) walled in by its own b2/g2 pawn.
template <Color Us>
void evaluate_trapped_bishop_a1h1(const Position& pos, Square s, EvalInfo& ei) {
  bool onA = (square_file(s) == FILE_A);
  Square b2 = relative_square(Us, onA ? SQ_B2 : SQ_G2);
  Square b3 = relative_square(Us, onA ? SQ_B3 : SQ_G3);
  Square c3 = relative_square(Us, onA ? SQ_C3 : SQ_F3);
  Piece pawn = piece_of_color_and_type(Us, PAWN);

  if (pos.piece_on(b2) == pawn) {
    Score penalty;
    if (!pos.square_is_empty(b3))
      penalty = 2 * TrappedBishopA1H1Penalty;
    else if (pos.piece_on(c3) == pawn)
      penalty = TrappedBishopA1H1Penalty;
    else
      penalty = TrappedBishopA1H1Penalty / 2;
    ei.value -= Sign[Us] * penalty;
  }
}

template <PieceType Piece, Color Us, bool HasPopCnt>
TERM_INLINE void evaluate_pieces(const Position& pos, EvalInfo& ei, Bitboard no_mob_area) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);
  const Square* ptr = pos.piece_list_begin(Us, Piece);
  Square s;

  while ((s = *ptr++) != SQ_NONE) {
    Bitboard b;
    if (Piece == KNIGHT)
      b = StepAttackBB[WN][s];
    else if (Piece == BISHOP)  // x-ray through our own queens
      b = bishop_attacks_bb(s, pos.occupied_squares() & ~pos.pieces(QUEEN, Us));
    else if (Piece == ROOK)  // x-ray through our own rooks and queens
      b = rook_attacks_bb(s, pos.occupied_squares() & ~pos.pieces(ROOK, QUEEN, Us));
    else
      b = queen_attacks_bb(s, pos.occupied_squares());

    ei.attackedBy[Us][Piece] |= b;

    if (b & ei.kingZone[Us]) {
      ei.kingAttackersCount[Us]++;
      ei.kingAttackersWeight[Us] += AttackWeight[Piece];
      Bitboard bb = b & ei.attackedBy[Them][KING];
      if (bb)
        ei.kingAdjacentZoneAttacksCount[Us] += count_1s_max_15<HasPopCnt>(bb);
    }

    int mob = (Piece != QUEEN ? count_1s_max_15<HasPopCnt>(b & no_mob_area)
                              : count_1s<HasPopCnt>(b & no_mob_area));
    ei.mobility += Sign[Us] * MobilityBonus[Piece][mob];

    // Without branches: where the enemy pawns stand is hard to guess.
    ei.value -= Sign[Us] * ThreatedByPawnPenalty[Piece] * int(bit_is_set(ei.attackedBy[Them][PAWN], s) != 0);
    ei.value += Sign[Us] * OutpostBonus[Piece][relative_square(Us, s)] *
                int(!(pos.pieces(PAWN, Them) & outpost_mask(Us, s)));

    if (Piece == BISHOP) {
      Square rs = relative_square(Us, s);
      if (rs == SQ_A7 || rs == SQ_H7)
        evaluate_trapped_bishop_a7h7<Us>(pos, s, ei);
      if (pos.is_chess960() && (rs == SQ_A1 || rs == SQ_H1))
        evaluate_trapped_bishop_a1h1<Us>(pos, s, ei);
    }

    if ((Piece == ROOK || Piece == QUEEN) && relative_rank(Us, s) == RANK_7 &&
        relative_rank(Us, pos.king_square(Them)) == RANK_8)
      ei.value += Sign[Us] * (Piece == ROOK ? RookOn7thBonus : QueenOn7thBonus);

    if (Piece == ROOK) {
      File f = square_file(s);
      if (ei.pi->file_is_half_open(Us, f)) {
        if (ei.pi->file_is_half_open(Them, f))
          ei.value += Sign[Us] * RookOpenFileBonus;
        else
          ei.value += Sign[Us] * RookHalfOpenFileBonus;
      }

      // A rook with little room, shut in on the wing by its own uncastled king.
      if (mob <= 6 && !ei.pi->file_is_half_open(Us, f)) {
        Square ksq = pos.king_square(Us);
        File kf = square_file(ksq);
        if ((relative_rank(Us, ksq) == RANK_1 || square_rank(ksq) == square_rank(s)) &&
            ((kf <= FILE_D && f < kf && !ei.pi->has_open_file_to_left(Us, kf)) ||
             (kf >= FILE_E && f > kf && !ei.pi->has_open_file_to_right(Us, kf)))) {
          int penalty = TrappedRookPenalty - 16 * mob;
          if (pos.can_castle(Us))
            penalty /= 2;
          ei.value -= Sign[Us] * make_score(penalty, 0);
        }
      }
    }
  }
}

template <Color Us, bool HasPopCnt>
TERM_INLINE void evaluate_pieces_of_color(const Position& pos, EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);

  // Mobility counts squares not attacked by enemy pawns and not held by our pieces.
  Bitboard no_mob_area = ~(ei.attackedBy[Them][PAWN] | pos.pieces_of_color(Us));

  evaluate_pieces<KNIGHT, Us, HasPopCnt>(pos, ei, no_mob_area);
  evaluate_pieces<BISHOP, Us, HasPopCnt>(pos, ei, no_mob_area);
  evaluate_pieces<ROOK, Us, HasPopCnt>(pos, ei, no_mob_area);
  evaluate_pieces<QUEEN, Us, HasPopCnt>(pos, ei, no_mob_area);

  ei.attackedBy[Us][0] = ei.attackedBy[Us][PAWN] | ei.attackedBy[Us][KNIGHT] | ei.attackedBy[Us][BISHOP] |
                         ei.attackedBy[Us][ROOK] | ei.attackedBy[Us][QUEEN] | ei.attackedBy[Us][KING];
}

// Each side's pieces in a function of their own in each form: inlined, they would
// grow the entry past the inliner's limits and leave the attack lookups as calls.
template <Color Us>
__attribute__((target("popcnt"), noinline)) void evaluate_pieces_hardware_count(const Position& pos,
                                                                                EvalInfo& ei) {
  evaluate_pieces_of_color<Us, true>(pos, ei);
}

template <Color Us>
__attribute__((noinline)) void evaluate_pieces_software_count(const Position& pos, EvalInfo& ei) {
  evaluate_pieces_of_color<Us, false>(pos, ei);
}

template <Color Us, bool HasPopCnt>
TERM_INLINE void evaluate_pieces_of_side(const Position& pos, EvalInfo& ei) {
  if (Us == WHITE)
    evaluate_pieces_of_color<Us, HasPopCnt>(pos, ei);
  else if (HasPopCnt)
    evaluate_pieces_hardware_count<Us>(pos, ei);
  else
    evaluate_pieces_software_count<Us>(pos, ei);
}

// Shelter and danger of Us's king, attacked by Them.
template <Color Us, bool HasPopCnt>
TERM_INLINE void evaluate_king(const Position& pos, EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);
  Square ksq = pos.king_square(Us);

  int shelter = 0;
  if (relative_rank(Us, ksq) <= RANK_4) {
    shelter = ei.pi->get_king_shelter(pos, Us, ksq);
    ei.value += Sign[Us] * make_score(shelter, 0);
  }

  if (pos.piece_count(Them, QUEEN) >= 1 && ei.kingAttackersCount[Them] >= 2 &&
      pos.non_pawn_material(Them) >= QueenValueMidgame + RookValueMidgame &&
      ei.kingAdjacentZoneAttacksCount[Them]) {
    bool sente = (Them == pos.side_to_move());
    Bitboard occ = pos.occupied_squares();

    // Squares next to the king that Them attacks and only our king defends.
    Bitboard undefended = ei.attacked_by(Them) & ei.attackedBy[Us][KING] &
                          ~(ei.attackedBy[Us][PAWN] | ei.attackedBy[Us][KNIGHT] | ei.attackedBy[Us][BISHOP] |
                            ei.attackedBy[Us][ROOK] | ei.attackedBy[Us][QUEEN]);

    int attackUnits = std::min(25, ei.kingAttackersCount[Them] * ei.kingAttackersWeight[Them] / 2) +
                      3 * (count_1s_max_15<HasPopCnt>(undefended) + ei.kingAdjacentZoneAttacksCount[Them]) +
                      InitKingDanger[relative_square(Us, ksq)] - shelter / 32;

    // Safe contact checks by the enemy queen, supported by another piece.
    Bitboard b = undefended & ei.attacked_by(Them, QUEEN) & ~pos.pieces_of_color(Them);
    if (b) {
      Bitboard attackedByOthers = ei.attackedBy[Them][PAWN] | ei.attackedBy[Them][KNIGHT] |
                                  ei.attackedBy[Them][BISHOP] | ei.attackedBy[Them][ROOK];
      b &= attackedByOthers;
      if (b) {
        attackUnits += QueenContactCheckBonus * count_1s_max_15<HasPopCnt>(b) * (sente ? 2 : 1);

        // A contact check the king cannot escape from is a mate threat, unless
        // the queen cannot really get there (pinned) or can be taken through it.
        if (QueenContactMates && !pos.is_check()) {
          Bitboard pinned = pos.pinned_pieces(Them);
          Bitboard occNoKing = occ & ClearMaskBB[ksq];
          Bitboard bb = b;
          while (bb) {
            Square to = pop_1st_bit(&bb);
            Bitboard escapeSquares = ei.attackedBy[Us][KING] & ~pos.pieces_of_color(Us) &
                                     ~queen_attacks_bb(to, occNoKing) & ~attackedByOthers;
            if (!escapeSquares) {
              const Square* qptr = pos.piece_list_begin(Them, QUEEN);
              Square from;
              while ((from = *qptr++) != SQ_NONE) {
                if (!bit_is_set(queen_attacks_bb(from, occ), to) || bit_is_set(pinned, from))
                  continue;
                Bitboard occNoQueen = occ & ClearMaskBB[from];
                if ((rook_attacks_bb(to, occNoQueen) & pos.pieces(ROOK, QUEEN, Us)) ||
                    (bishop_attacks_bb(to, occNoQueen) & pos.pieces(BISHOP, QUEEN, Us)))
                  continue;
                ei.mateThreat[Them] = make_move(from, to);
              }
            }
          }
        }
      }
    }

    // Checks from a distance onto squares we neither hold nor guard.
    Bitboard safe = ~(pos.pieces_of_color(Them) | ei.attacked_by(Us));

    b = rook_attacks_bb(ksq, occ) & safe;
    if (b)
      attackUnits += QueenCheckBonus * count_1s_max_15<HasPopCnt>(b & ei.attacked_by(Them, QUEEN)) +
                     RookCheckBonus * count_1s_max_15<HasPopCnt>(b & ei.attacked_by(Them, ROOK));

    b = bishop_attacks_bb(ksq, occ) & safe;
    if (b)
      attackUnits += QueenCheckBonus * count_1s_max_15<HasPopCnt>(b & ei.attacked_by(Them, QUEEN)) +
                     BishopCheckBonus * count_1s_max_15<HasPopCnt>(b & ei.attacked_by(Them, BISHOP));

    b = StepAttackBB[WN][ksq] & safe & ei.attacked_by(Them, KNIGHT);
    if (b)
      attackUnits += KnightCheckBonus * count_1s_max_15<HasPopCnt>(b);

    b = pos.discovered_check_candidates(Them) & ~pos.pieces(PAWN);
    if (b)
      attackUnits += DiscoveredCheckBonus * count_1s_max_15<HasPopCnt>(b) * (sente ? 2 : 1);

    if (ei.mateThreat[Them] != MOVE_NONE)
      attackUnits += MateThreatBonus;

    attackUnits = std::min(99, std::max(0, attackUnits));

    int penalty = SafetyTable[attackUnits] * int(mg_value(WeightKingSafety[Us])) / 256;
    ei.value -= Sign[Us] * make_score(penalty, 0);
    ei.futilityMargin[Us] += Value(penalty);
  }
}

// Bonus for attacking enemy pieces that no enemy pawn defends.
template <Color Us>
void evaluate_threats(const Position& pos, EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);

  Bitboard weakEnemies = pos.pieces_of_color(Them) & ~ei.attackedBy[Them][PAWN] & ei.attackedBy[Us][0];
  if (!weakEnemies)
    return;

  // Queens earn nothing for threats: their row of bonuses is empty. Each victim
  // type present adds its bonus without a branch: which are present is hard to guess.
  Score bonus = SCORE_ZERO;
  for (PieceType pt1 = KNIGHT; pt1 <= ROOK; pt1++) {
    Bitboard b = weakEnemies & ei.attackedBy[Us][pt1];
    if (b)
      for (PieceType pt2 = PAWN; pt2 <= QUEEN; pt2++)
        bonus += ThreatBonus[pt1][pt2] * int((b & pos.pieces(pt2)) != 0);
  }
  ei.value += Sign[Us] * bonus;
}

template <Color Us>
void evaluate_passed_pawns_of_color(const Position& pos, int movesToGo[], Square pawnToGo[], EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);
  const int Up = (Us == WHITE ? 1 : -1);

  Square ourKingSq = pos.king_square(Us);
  Square theirKingSq = pos.king_square(Them);
  Bitboard b = ei.pi->passed_pawns() & pos.pieces(PAWN, Us);

  while (b) {
    Square s = pop_1st_bit(&b);
    int r = int(relative_rank(Us, s));
    int tr = r - 1;
    int rr = std::max(0, (r - 2) * (r - 1));

    int mbonus = 20 * rr;
    int ebonus = (tr * tr + 1) * 10;

    if (rr > 0) {
      Square blockSq = s + pawn_push(Us);
      // The square beyond blockSq may lie off the board (pawn on its seventh rank).
      int beyondRank = int(square_rank(blockSq)) + Up;

      ebonus += 6 * rr * square_distance(theirKingSq, blockSq) -
                3 * rr * square_distance(ourKingSq, blockSq) -
                rr * distance_to(ourKingSq, square_file(blockSq), beyondRank);

      if (pos.square_is_empty(blockSq)) {
        Bitboard squaresToQueen = squares_in_front_of(Us, s);
        Bitboard defended = squaresToQueen & ei.attacked_by(Us);

        // An enemy rook or queen behind the pawn controls its whole path.
        Bitboard unsafe;
        if (squares_behind(Us, s) & pos.pieces(ROOK, QUEEN, Them) &
            queen_attacks_bb(s, pos.occupied_squares()))
          unsafe = squaresToQueen;
        else
          unsafe = squaresToQueen & (pos.pieces_of_color(Them) | ei.attacked_by(Them));

        int multiplier;
        if (!unsafe)
          multiplier = (defended == squaresToQueen ? 17 : 15);
        else
          multiplier = ((unsafe & ~defended) ? 8 : 13);
        ebonus += multiplier * rr;

        if (!(squaresToQueen & pos.pieces_of_color(Us)))
          ebonus += rr;
      }
    }

    // Support by our pawns beside or diagonally behind.
    Bitboard n = pos.pieces(PAWN, Us) & neighboring_files_bb(s);
    if (n & rank_bb(s))
      ebonus += 20 * tr;
    else if (n & StepAttackBB[piece_of_color_and_type(Them, PAWN)][s])
      ebonus += 12 * tr;

    // Against a bare king (and pawns), a pawn outside the king's square is unstoppable.
    if (pos.non_pawn_material(Them) == VALUE_DRAW) {
      Square qsq = make_square(square_file(s), Us == WHITE ? RANK_8 : RANK_1);
      int d = square_distance(s, qsq) - square_distance(theirKingSq, qsq) +
              (Them == pos.side_to_move() ? 1 : 0);
      if (d < 0) {
        int blockerCount = count_1s_max_15(squares_in_front_of(Us, s) & pos.occupied_squares());
        if (d + blockerCount < 0) {
          int mtg = blockerCount + (7 - r);
          if (movesToGo[Us] == 0 || mtg < movesToGo[Us]) {
            movesToGo[Us] = mtg;
            pawnToGo[Us] = s;
          }
        }
      }
    }

    // Rook pawns are harder to stop with a knight alone, easier against major pieces.
    if (square_file(s) == FILE_A || square_file(s) == FILE_H) {
      if (pos.non_pawn_material(Them) <= KnightValueMidgame && pos.piece_count(Them, KNIGHT) < 2)
        ebonus += ebonus / 4;
      else if (pos.pieces(ROOK, QUEEN, Them))
        ebonus -= ebonus / 4;
    }

    ei.value += Sign[Us] * apply_weight(make_score(mbonus, ebonus), WeightPassedPawns);
  }
}

inline Square promotion_square(Color c, Square s) {
  return make_square(square_file(s), c == WHITE ? RANK_8 : RANK_1);
}

void evaluate_passed_pawns(const Position& pos, EvalInfo& ei) {
  int movesToGo[2] = { 0, 0 };
  Square pawnToGo[2] = { SQ_NONE, SQ_NONE };

  evaluate_passed_pawns_of_color<WHITE>(pos, movesToGo, pawnToGo, ei);
  evaluate_passed_pawns_of_color<BLACK>(pos, movesToGo, pawnToGo, ei);

  if (!movesToGo[WHITE] && !movesToGo[BLACK])
    return;

  if (!movesToGo[WHITE] || !movesToGo[BLACK]) {
    Color c = (movesToGo[WHITE] ? WHITE : BLACK);
    ei.value += Sign[c] * make_score(0, UnstoppablePawnValue - 64 * movesToGo[c]);
    return;
  }

  // Both sides have a runner: count in plies, the side to move is one ply ahead.
  movesToGo[WHITE] *= 2;
  movesToGo[BLACK] *= 2;
  movesToGo[pos.side_to_move()]--;

  Color winner = (movesToGo[BLACK] <= movesToGo[WHITE] ? BLACK : WHITE);
  Color loser = opposite_color(winner);
  bool bonus = false;

  if (movesToGo[loser] - 2 > movesToGo[winner])
    bonus = true;
  else {
    Bitboard paths = squares_in_front_of(WHITE, pawnToGo[WHITE]) |
                     squares_in_front_of(BLACK, pawnToGo[BLACK]);
    if (!(paths & pos.occupied_squares())) {
      Square winnerQSq = promotion_square(winner, pawnToGo[winner]);
      Square loserQSq = promotion_square(loser, pawnToGo[loser]);
      Bitboard occ = pos.occupied_squares() & ClearMaskBB[pawnToGo[WHITE]] & ClearMaskBB[pawnToGo[BLACK]];
      Bitboard b = queen_attacks_bb(winnerQSq, occ);

      // The new queen checks, or it controls the loser's queening square alone.
      if (b & pos.pieces(KING, loser))
        bonus = true;
      else if (bit_is_set(b, loserQSq) && !bit_is_set(ei.attacked_by(loser), loserQSq))
        bonus = true;
    }
  }

  if (bonus)
    ei.value += Sign[winner] * make_score(0, UnstoppablePawnValue - 64 * (movesToGo[winner] / 2));
}

// Safe squares behind our pawn front in the centre, counted twice when
// sheltered by our pawns.
template <Color Us, bool HasPopCnt>
TERM_INLINE void evaluate_space(const Position& pos, EvalInfo& ei) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);

  Bitboard safeSquares = SpaceMask[Us] & ~pos.pieces(PAWN, Us) & ~ei.attacked_by(Them, PAWN) &
                         ~(ei.attacked_by(Them) & ~ei.attacked_by(Us));

  Bitboard behindFriendlyPawns = pos.pieces(PAWN, Us);
  behindFriendlyPawns |= (Us == WHITE ? behindFriendlyPawns >> 8 : behindFriendlyPawns << 8);
  behindFriendlyPawns |= (Us == WHITE ? behindFriendlyPawns >> 16 : behindFriendlyPawns << 16);

  int space = count_1s_max_15<HasPopCnt>(safeSquares) +
              count_1s_max_15<HasPopCnt>(behindFriendlyPawns & safeSquares);

  ei.value += Sign[Us] * make_score(space * ei.mi->space_weight() * int(mg_value(WeightSpace)) / 256, 0);
}

// scale_by_game_phase, inlined into the evaluation.
TERM_INLINE Value blend_by_game_phase(Score v, Phase ph, const ScaleFactor sf[2]) {
  assert(ph >= PHASE_ENDGAME && ph <= PHASE_MIDGAME);

  Value eg = eg_value(v);
  ScaleFactor f = sf[eg > VALUE_DRAW ? WHITE : BLACK];
  Value ev = apply_scale_factor(eg, f);

  int result = (int(mg_value(v)) * int(ph) + int(ev) * (128 - int(ph))) / 128;
  return Value(result & ~(GrainSize - 1));
}

// Every field zero, as a fresh record. Field by field: a string instruction for
// so few bytes costs more than the stores themselves.
inline void clear_eval_info(EvalInfo& ei) {
  ei.value = SCORE_ZERO;
  ei.mi = nullptr;
  ei.pi = nullptr;
  for (int c = 0; c < 2; c++) {
    for (int pt = 0; pt < 8; pt++)
      ei.attackedBy[c][pt] = EmptyBoardBB;
    ei.kingZone[c] = EmptyBoardBB;
    ei.kingAttackersCount[c] = 0;
    ei.kingAttackersWeight[c] = 0;
    ei.kingAdjacentZoneAttacksCount[c] = 0;
    ei.mateThreat[c] = MOVE_NONE;
    ei.futilityMargin[c] = VALUE_DRAW;
  }
  ei.mobility = SCORE_ZERO;
}

// The whole evaluation for one counting form, inlined into each form's entry below.
template <bool HasPopCnt>
inline Value evaluate_with(const Position& pos, EvalInfo& ei, EvalCaches& caches) {
  assert(caches.ready());

  // The pawn entry is needed after the material one: ask for both lines at once.
  Key pawnKey = pos.get_pawn_key();
  caches.pawns->prefetch(pawnKey);

  clear_eval_info(ei);
  ScaleFactor factor[2];
  Color stm = pos.side_to_move();

  // Incremental piece-square score plus the material imbalance.
  ei.value = pos.value();
  ei.mi = caches.material->get_material_info(pos, pos.get_material_key());
  ei.value += ei.mi->material_value();

  // A specialised endgame function knows better than the general terms.
  if (ei.mi->specialized_eval_exists())
    return clamp_evaluation(ei.mi->evaluate(pos));

  factor[WHITE] = ei.mi->scale_factor(pos, WHITE);
  factor[BLACK] = ei.mi->scale_factor(pos, BLACK);

  ei.pi = caches.pawns->get_pawn_info(pos, pawnKey);
  ei.value += apply_weight(ei.pi->pawns_value(), WeightPawnStructure);

  // King zones (kingZone[c] is the zone c attacks): the squares around the enemy king
  // and one rank further toward c.
  ei.attackedBy[WHITE][KING] = StepAttackBB[WK][pos.king_square(WHITE)];
  ei.attackedBy[BLACK][KING] = StepAttackBB[WK][pos.king_square(BLACK)];
  ei.attackedBy[WHITE][PAWN] = ei.pi->pawn_attacks(WHITE);
  ei.attackedBy[BLACK][PAWN] = ei.pi->pawn_attacks(BLACK);
  ei.kingZone[WHITE] = ei.attackedBy[BLACK][KING] | (ei.attackedBy[BLACK][KING] >> 8);
  ei.kingZone[BLACK] = ei.attackedBy[WHITE][KING] | (ei.attackedBy[WHITE][KING] << 8);
  ei.kingAttackersCount[WHITE] = count_1s_max_15<HasPopCnt>(ei.attackedBy[WHITE][PAWN] &
                                                            ei.attackedBy[BLACK][KING]) /
                                 2;
  ei.kingAttackersCount[BLACK] = count_1s_max_15<HasPopCnt>(ei.attackedBy[BLACK][PAWN] &
                                                            ei.attackedBy[WHITE][KING]) /
                                 2;

  evaluate_pieces_of_side<WHITE, HasPopCnt>(pos, ei);
  evaluate_pieces_of_side<BLACK, HasPopCnt>(pos, ei);

  evaluate_king<WHITE, HasPopCnt>(pos, ei);
  evaluate_king<BLACK, HasPopCnt>(pos, ei);

  evaluate_threats<WHITE>(pos, ei);
  evaluate_threats<BLACK>(pos, ei);

  if (ei.pi->passed_pawns())
    evaluate_passed_pawns(pos, ei);

  Phase phase = ei.mi->game_phase();

  if (phase > PHASE_ENDGAME) {
    // Kings on opposite wings: pawn storms count.
    File wf = square_file(pos.king_square(WHITE));
    File bf = square_file(pos.king_square(BLACK));
    if (wf <= FILE_D && bf >= FILE_E)
      ei.value += make_score(ei.pi->kingside_storm_value(WHITE) - ei.pi->queenside_storm_value(BLACK), 0);
    else if (wf >= FILE_E && bf <= FILE_D)
      ei.value += make_score(ei.pi->queenside_storm_value(WHITE) - ei.pi->kingside_storm_value(BLACK), 0);

    if (ei.mi->space_weight() > 0) {
      evaluate_space<WHITE, HasPopCnt>(pos, ei);
      evaluate_space<BLACK, HasPopCnt>(pos, ei);
    }
  }

  ei.value += apply_weight(ei.mobility, WeightMobility);

  // Opposite-coloured bishops make the stronger side's winning chances smaller.
  if (phase < PHASE_MIDGAME && pos.opposite_colored_bishops()) {
    Value eg = eg_value(ei.value);
    if ((factor[WHITE] == SCALE_FACTOR_NORMAL && eg > VALUE_DRAW) ||
        (factor[BLACK] == SCALE_FACTOR_NORMAL && eg < VALUE_DRAW)) {
      ScaleFactor sf = ScaleFactor(50);
      if (pos.non_pawn_material(WHITE) == BishopValueMidgame &&
          pos.non_pawn_material(BLACK) == BishopValueMidgame)
        sf = (pos.piece_count(WHITE, PAWN) + pos.piece_count(BLACK, PAWN) == 1 ? ScaleFactor(8)
                                                                               : ScaleFactor(32));
      for (Color c = WHITE; c <= BLACK; c++)
        if (factor[c] == SCALE_FACTOR_NORMAL)
          factor[c] = sf;
    }
  }

  Value v = blend_by_game_phase(ei.value, phase, factor) * Sign[stm];

  // Fewer pieces make an extra pawn count for more (a function of the material alone).
  v += Value(ei.mi->endgame_bonus() * Sign[stm]);

  return clamp_evaluation(ei.mateThreat[stm] == MOVE_NONE ? v : Value(8 * int(QueenValueMidgame) - int(v)));
}

// The form with the processor's population-count instruction: the counting terms are
// inlined here, so they are compiled for that instruction too.
__attribute__((target("popcnt"))) Value evaluate_hardware_count(const Position& pos, EvalInfo& ei,
                                                                EvalCaches& caches) {
  return evaluate_with<true>(pos, ei, caches);
}

Value evaluate_software_count(const Position& pos, EvalInfo& ei, EvalCaches& caches) {
  return evaluate_with<false>(pos, ei, caches);
}

bool processor_has_popcnt() {
  __builtin_cpu_init();  // may run before the library's own start-up detection
  return __builtin_cpu_supports("popcnt");
}

// Chosen once by the processor, so the portable builds run anywhere and count in
// hardware where they can.
const bool PopCntAvailable = CpuHasPOPCNT || processor_has_popcnt();
bool UseHardwareCount = PopCntAvailable;

}  // namespace

Value evaluate(const Position& pos, EvalInfo& ei, EvalCaches& caches) {
  if (caches.weightsRead != WeightsRead) {
    clear_eval_cache(caches.evaluations);
    caches.weightsRead = WeightsRead;
  }
  Key key = pos.get_key();
  EvalCacheEntry& e = caches.evaluations[unsigned(key) & (EvalCacheSize - 1)];
  if (e.key == key) {
    ei.futilityMargin[WHITE] = Value(e.futilityMargin[WHITE]);
    ei.futilityMargin[BLACK] = Value(e.futilityMargin[BLACK]);
    return Value(e.value);
  }
  Value v = UseHardwareCount ? evaluate_hardware_count(pos, ei, caches)
                             : evaluate_software_count(pos, ei, caches);
  e.key = key;
  e.value = int16_t(v);
  e.futilityMargin[WHITE] = int16_t(ei.futilityMargin[WHITE]);
  e.futilityMargin[BLACK] = int16_t(ei.futilityMargin[BLACK]);
  return v;
}

bool hardware_count_available() { return PopCntAvailable; }

void use_hardware_count(bool on) {
  assert(!on || PopCntAvailable);
  UseHardwareCount = on;
}

Value scale_by_game_phase(const Score& v, Phase ph, const ScaleFactor sf[2]) {
  return blend_by_game_phase(v, ph, sf);
}

namespace {

// The creations of a set of caches the test's limit still allows (negative: no limit).
std::atomic<int> CacheSetsAllowed{ -1 };

}  // namespace

uint64_t eval_caches_bytes() {
  // The tables as created, with a little for the endgame registry and the allocator.
  return uint64_t(sizeof(EvalCacheEntry)) * EvalCacheSize + uint64_t(sizeof(PawnInfo)) * PawnTableSize +
         uint64_t(sizeof(MaterialInfo)) * MaterialTableSize + (uint64_t(64) << 10);
}

void refuse_eval_caches_after(int n) { CacheSetsAllowed = n < 0 ? -1 : n; }

bool EvalCaches::create() {
  if (ready())
    return true;
  int allowed = CacheSetsAllowed.load();
  if (allowed == 0)
    return false;
  if (allowed > 0)
    CacheSetsAllowed = allowed - 1;
  if (!evaluations) {
    evaluations = new (std::nothrow) EvalCacheEntry[EvalCacheSize];
    if (!evaluations)
      return false;
    clear_eval_cache(evaluations);
    weightsRead = WeightsRead;
  }
  if (!pawns) {
    pawns = new (std::nothrow) PawnInfoTable(PawnTableSize, std::nothrow);
    if (pawns && !pawns->allocated()) {
      delete pawns;
      pawns = nullptr;
    }
    if (!pawns)
      return false;
  }
  if (!material) {
    material = new (std::nothrow) MaterialInfoTable(MaterialTableSize, std::nothrow);
    if (material && !material->allocated()) {
      delete material;
      material = nullptr;
    }
    if (!material)
      return false;
  }
  return true;
}

void EvalCaches::release() {
  delete pawns;
  delete material;
  delete[] evaluations;
  pawns = nullptr;
  material = nullptr;
  evaluations = nullptr;
}

void read_weights(Color us, const EvalWeights& w) {
  Color them = opposite_color(us);

  WeightMobility = weight_option(w.mobilityMidgame, w.mobilityEndgame, WeightMobilityInternal);
  WeightPawnStructure = weight_option(w.pawnStructureMidgame, w.pawnStructureEndgame,
                                      WeightPawnStructureInternal);
  WeightPassedPawns = weight_option(w.passedPawnsMidgame, w.passedPawnsEndgame, WeightPassedPawnsInternal);
  WeightSpace = weight_option(w.space, w.space, WeightSpaceInternal);
  WeightKingSafety[us] = weight_option(w.cowardice, w.cowardice, WeightKingSafetyInternal);
  WeightKingSafety[them] = weight_option(w.aggressiveness, w.aggressiveness, WeightKingOppSafetyInternal);

  // Analysis has no side of its own: both kings are weighed alike.
  if (w.analyseMode) {
    Score ks = (WeightKingSafety[us] + WeightKingSafety[them]) / 2;
    WeightKingSafety[us] = WeightKingSafety[them] = ks;
  }

  init_safety();

  WeightsRead++;
}

std::string eval_report(const Position& pos) {
  EvalInfo ei;
  EvalCaches caches;
  if (!caches.create())
    return "info string the evaluation caches cannot be had\n";
  Value v = UseHardwareCount ? evaluate_hardware_count(pos, ei, caches)
                             : evaluate_software_count(pos, ei, caches);
  std::ostringstream ss;
  ss << "Incremental mg: " << int(mg_value(pos.value())) << "\nIncremental eg: " << int(eg_value(pos.value()))
     << "\nFull eval: " << int(v) << "\n";
  return ss.str();
}
