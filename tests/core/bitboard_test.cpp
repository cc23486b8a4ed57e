// Board geometry: attack tables against a slow ray walk, bit scans and counts,
// direction tables and the random generator's seeded sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "core/types.h"
#include "tests/test_support.h"

namespace {

// gtest builds a new fixture for each TEST_F, so start_engine() runs before every test on it and
// has to bear repeated calls within one process.
class BitboardTables : public ::testing::Test {
protected:
  void SetUp() override { test_support::start_engine(); }
};

// Squares must lie in 0 to 63, as a shift by 64 or more is undefined. Repeated squares merge in
// the OR, so duplicates do no harm.
Bitboard bb(std::initializer_list<Square> squares) {
  Bitboard b = 0;
  for (Square s : squares)
    b |= 1ULL << int(s);
  return b;
}

// Independent reference: step square by square with file/rank coordinates.
Bitboard walk(Square s, Bitboard occ, const int (*deltas)[2], int n, bool relevantOnly = false) {
  // The start square stays out of the result, even when occ contains it, because each direction
  // begins one step away from s.
  Bitboard r = 0;
  for (int i = 0; i < n; i++) {
    int f = square_file(s) + deltas[i][0], k = square_rank(s) + deltas[i][1];
    while (f >= 0 && f <= 7 && k >= 0 && k <= 7) {
      // Looking one step ahead lets relevantOnly drop the last square of each direction: for a
      // rook on a1 going north, a2 to a7 are kept and a8 is not, since the step after it leaves
      // the board.
      int nf = f + deltas[i][0], nk = k + deltas[i][1];
      // A relevant square is one with a further square beyond it in this direction.
      if (relevantOnly && (nf < 0 || nf > 7 || nk < 0 || nk > 7))
        break;
      // The bit is set before the blocker test, so the first occupied square counts as attacked
      // and those behind it do not. File 4 and rank 3 give 4 + 8 * 3 = 28, which is e4.
      r |= 1ULL << (f + 8 * k);
      if (occ & (1ULL << (f + 8 * k)))
        break;
      f = nf;
      k = nk;
    }
  }
  return r;
}

const int RookDirs[4][2] = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
const int BishopDirs[4][2] = { { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };
// The order matters: DirectionsRaysAndBetween casts the index to SignedDirection. Opposite
// directions sit side by side, so index ^ 1 turns a direction round, as with 4 (north-east) and 5
// (south-west).
const int AllDirs[8][2] = { { 1, 0 }, { -1, 0 },  { 0, 1 },  { 0, -1 },
                            { 1, 1 }, { -1, -1 }, { -1, 1 }, { 1, -1 } };

TEST_F(BitboardTables, SlidingAttacksMatchRayWalkForEveryMaskSubset) {
  // Every occupancy of every mask, with random noise outside the mask that must be ignored.
  std::mt19937_64 rng(12345);
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    for (int piece = 0; piece < 2; piece++) {
      const Bitboard mask = piece ? BMask[s] : RMask[s];
      const int n = count_1s(mask);
      // Each k is read as a set of mask squares, so the loop visits all 2^n occupancies: 4096 for
      // a rook on a1 with its 12 mask squares.
      for (int k = 0; k < (1 << n); k++) {
        Bitboard occ = 0, m = mask;
        for (int i = 0; m; i++) {
          // m & (0 - m) isolates the lowest set bit, for instance 1100 gives 0100 in binary. Bit i
          // of k then decides whether the i-th mask square is occupied.
          Bitboard low = m & (0 - m);
          if (k & (1 << i))
            occ |= low;
          m ^= low;
        }
        // Outside the mask lie the last square of each ray, which is attacked whether occupied or
        // not, and squares off the rays, s included. Filling them at random must therefore leave
        // the attacks unchanged.
        occ |= rng() & ~mask;
        Bitboard got = piece ? bishop_attacks_bb(s, occ) : rook_attacks_bb(s, occ);
        Bitboard want = piece ? walk(s, occ, BishopDirs, 4) : walk(s, occ, RookDirs, 4);
        // ASSERT stops at the first mismatch; with over 100,000 comparisons a broken table would
        // otherwise flood the log.
        ASSERT_EQ(got, want) << (piece ? "bishop" : "rook") << " on " << square_to_string(s) << " occupancy "
                             << std::hex << occ;
      }
    }
  }
}

TEST_F(BitboardTables, QueenAndPseudoAttacksMatchRayWalk) {
  std::mt19937_64 rng(777);
  for (int i = 0; i < 20000; i++) {
    Square s = Square(rng() & 63);
    Bitboard occ = rng() & rng();  // around a quarter of the board occupied
    ASSERT_EQ(queen_attacks_bb(s, occ), walk(s, occ, AllDirs, 8));
  }
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    EXPECT_EQ(RookPseudoAttacks[s], walk(s, 0, RookDirs, 4));
    EXPECT_EQ(BishopPseudoAttacks[s], walk(s, 0, BishopDirs, 4));
    EXPECT_EQ(QueenPseudoAttacks[s], walk(s, 0, AllDirs, 8));
  }
}

TEST_F(BitboardTables, SlidingTableLayout) {
  int rookOffset = 0, bishopOffset = 0;
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    // Rook masks keep the edge file or rank the rook itself stands on.
    Bitboard rookMask = walk(s, 0, RookDirs, 4, true);
    if (square_file(s) == FILE_A || square_file(s) == FILE_H)
      rookMask |= file_bb(s) & ~(Rank1BB | Rank8BB) & ~SetMaskBB[s];
    if (square_rank(s) == RANK_1 || square_rank(s) == RANK_8)
      rookMask |= rank_bb(s) & ~(FileABB | FileHBB) & ~SetMaskBB[s];
    EXPECT_EQ(RMask[s], rookMask) << square_to_string(s);
    EXPECT_EQ(BMask[s], walk(s, 0, BishopDirs, 4, true)) << square_to_string(s);

    int rn = count_1s(RMask[s]), bn = count_1s(BMask[s]);
    bool corner = s == SQ_A1 || s == SQ_H1 || s == SQ_A8 || s == SQ_H8;
    bool edge = square_file(s) == FILE_A || square_file(s) == FILE_H || square_rank(s) == RANK_1 ||
                square_rank(s) == RANK_8;
    // The counts follow from leaving out the far end of each ray: 6 + 6 squares from a1, 5 + 6
    // from a4 and 5 + 5 from d4.
    EXPECT_EQ(rn, corner ? 12 : edge ? 11 : 10) << square_to_string(s);
    bool centre = s == SQ_D4 || s == SQ_E4 || s == SQ_D5 || s == SQ_E5;
    // Doubling and subtracting 7 gives an odd distance from the centre: 1 for files d and e, 3 for
    // c and f, 7 at the edge. The larger of file and rank names the ring; c3 gives 3, and its mask
    // is b2, b4, d2, d4, e5, f6 and g7.
    int ring = std::max(std::abs(2 * int(square_file(s)) - 7), std::abs(2 * int(square_rank(s)) - 7));
    EXPECT_EQ(bn, corner ? 6 : centre ? 9 : ring == 3 ? 7 : 5) << square_to_string(s);

#if defined(IS_64BIT)
    // A right shift by 64 - n leaves the top n bits of a 64-bit word, enough to number 2^n
    // occupancies; for the rook on a1 the shift is 52 and 12 bits remain.
    EXPECT_EQ(RShift[s], 64 - rn);
    EXPECT_EQ(BShift[s], 64 - bn);
#else
    EXPECT_EQ(RShift[s], 32 - rn);
    EXPECT_EQ(BShift[s], 32 - bn);
#endif
    EXPECT_EQ(RAttackIndex[s], rookOffset);
    EXPECT_EQ(BAttackIndex[s], bishopOffset);
    // Each square owns a block of 2^n entries directly after the previous square's block, so one
    // wrong mask size would move the expected start of every later block.
    rookOffset += 1 << rn;
    bishopOffset += 1 << bn;
  }
  // For rooks, 4 corners of 4096, 24 edge squares of 2048 and 36 inner squares of 1024 make
  // 102400. For bishops, 4 * 64 + 4 * 512 + 12 * 128 + 44 * 32 makes 5248.
  EXPECT_EQ(rookOffset, 102400);
  EXPECT_EQ(bishopOffset, 5248);
  EXPECT_EQ(RAttackIndex[SQ_H8], 102400 - 4096);
  EXPECT_EQ(BAttackIndex[SQ_H8], 5248 - 64);
  EXPECT_EQ(RMask[SQ_A1],
            bb({ SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_A2, SQ_A3, SQ_A4, SQ_A5, SQ_A6, SQ_A7 }));
  EXPECT_EQ(count_1s(BMask[SQ_D4]), 9);

  // The published first multipliers of each target.
#if defined(IS_64BIT)
  const uint64_t rook[4] = { 0x0A8002C000108020ULL, 0x4440200140003000ULL, 0x8080200010011880ULL,
                             0x0380180080141000ULL };
  const uint64_t bishop[4] = { 0x0440049104032280ULL, 0x1021023C82008040ULL, 0x0404040082000048ULL,
                               0x48C4440084048090ULL };
#else
  const uint64_t rook[4] = { 0xD7445CDEC88002C0ULL, 0xD0A505C1F2001722ULL, 0xE065D1C896002182ULL,
                             0x9A8C41E75A000892ULL };
  const uint64_t bishop[4] = { 0x54142844C6A22981ULL, 0x710358A6EA25C19EULL, 0x704F746D63A4A8DCULL,
                               0xBFED1A0B80F838C5ULL };
#endif
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(RMult[i], rook[i]);
    EXPECT_EQ(BMult[i], bishop[i]);
  }
}

TEST_F(BitboardTables, RookAttacksFromA1) {
  EXPECT_EQ(rook_attacks_bb(SQ_A1, EmptyBoardBB), (Rank1BB | FileABB) & ~SetMaskBB[SQ_A1]);
  EXPECT_EQ(count_1s(rook_attacks_bb(SQ_A1, EmptyBoardBB)), 14);
  EXPECT_EQ(rook_attacks_bb(SQ_A1, bb({ SQ_B1, SQ_A3 })), bb({ SQ_B1, SQ_A2, SQ_A3 }));
}

TEST_F(BitboardTables, MasksAndConstantTables) {
  Bitboard b = bb({ SQ_E4 });
  // The entries for SQ_NONE, checked below, are an empty set mask and an all-ones clear mask, so
  // applying either one leaves a board as it was.
  set_bit(&b, SQ_NONE);
  clear_bit(&b, SQ_NONE);
  EXPECT_EQ(b, bb({ SQ_E4 }));
  EXPECT_EQ(SetMaskBB[SQ_NONE], EmptyBoardBB);
  EXPECT_EQ(ClearMaskBB[SQ_NONE], ~EmptyBoardBB);

  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    EXPECT_EQ(SetMaskBB[s], 1ULL << int(s));
    EXPECT_EQ(ClearMaskBB[s], ~(1ULL << int(s)));
    // square_color() serves as an index here and not as the visible shade: a1 has the value WHITE
    // yet belongs to BlackSquaresBB.
    EXPECT_TRUE(SquaresByColorBB[square_color(s)] & SetMaskBB[s]);
    EXPECT_TRUE(file_bb(s) & rank_bb(s) & SetMaskBB[s]);
    EXPECT_EQ(count_1s(file_bb(s) & rank_bb(s)), 1);
    for (Color c = WHITE; c <= BLACK; c++) {
      // Reference: squares strictly ahead of s for c, on the same or adjacent files.
      Bitboard ahead = 0, ahead3 = 0;
      for (Square t = SQ_A1; t <= SQ_H8; t++) {
        bool front = c == WHITE ? square_rank(t) > square_rank(s) : square_rank(t) < square_rank(s);
        if (front)
          ahead |= SetMaskBB[t];
        // For White on e4 this collects files d to f on ranks 5 to 8, twelve squares; the outpost
        // mask then drops the e-file and keeps eight.
        if (front && file_distance(s, t) <= 1)
          ahead3 |= SetMaskBB[t];
      }
      EXPECT_EQ(in_front_bb(c, s), ahead);
      EXPECT_EQ(passed_pawn_mask(c, s), ahead3);
      EXPECT_EQ(outpost_mask(c, s), ahead3 & ~file_bb(s));
      EXPECT_EQ(squares_in_front_of(c, s), ahead & file_bb(s));
      EXPECT_EQ(squares_behind(c, s) | squares_in_front_of(c, s) | SetMaskBB[s], file_bb(s));
      EXPECT_EQ(relative_rank_bb(c, relative_rank(c, s)) & SetMaskBB[s], SetMaskBB[s]);
    }
  }
  EXPECT_EQ(in_front_bb(WHITE, RANK_8), EmptyBoardBB);
  EXPECT_EQ(in_front_bb(BLACK, RANK_1), EmptyBoardBB);
  EXPECT_EQ(neighboring_files_bb(FILE_A), FileBBB);
  EXPECT_EQ(neighboring_files_bb(FILE_H), FileGBB);
  EXPECT_EQ(this_and_neighboring_files_bb(FILE_D), FileCBB | FileDBB | FileEBB);
  EXPECT_EQ(WhiteSquaresBB | BlackSquaresBB, ~EmptyBoardBB);
  EXPECT_TRUE(BlackSquaresBB & SetMaskBB[SQ_A1]);
  for (int i = 0; i < 256; i++)
    EXPECT_EQ(BitCount8Bit[i], __builtin_popcount(i));
}

TEST_F(BitboardTables, StepAttacks) {
  struct Case {
    Piece p;
    Square s;
    Bitboard want;
  };
  // Sliders appear with their single steps only, so a rook on e4 has four squares and not
  // fourteen. A white pawn on e8 has no rank ahead of it and thus no attacks.
  const Case cases[] = {
    { WN, SQ_A1, bb({ SQ_B3, SQ_C2 }) },
    { BN, SQ_H8, bb({ SQ_G6, SQ_F7 }) },
    { WN, SQ_E4, bb({ SQ_D6, SQ_F6, SQ_C5, SQ_G5, SQ_C3, SQ_G3, SQ_D2, SQ_F2 }) },
    { WP, SQ_H2, bb({ SQ_G3 }) },
    { WP, SQ_A2, bb({ SQ_B3 }) },
    { WP, SQ_E8, EmptyBoardBB },
    { BP, SQ_A7, bb({ SQ_B6 }) },
    { BP, SQ_E5, bb({ SQ_D4, SQ_F4 }) },
    { WK, SQ_H1, bb({ SQ_G1, SQ_G2, SQ_H2 }) },
    { BK, SQ_E4, bb({ SQ_D3, SQ_E3, SQ_F3, SQ_D4, SQ_F4, SQ_D5, SQ_E5, SQ_F5 }) },
    { WR, SQ_E4, bb({ SQ_E5, SQ_D4, SQ_F4, SQ_E3 }) },
    { BB, SQ_A8, bb({ SQ_B7 }) },
    { WQ, SQ_A1, bb({ SQ_A2, SQ_B1, SQ_B2 }) },
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepAttackBB[c.p][c.s], c.want) << int(c.p) << " on " << square_to_string(c.s);
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    EXPECT_EQ(StepAttackBB[NO_PIECE][s], EmptyBoardBB);
    // 7 and 15, which is 7 plus the black offset of 8, match no piece but are still used as an
    // index, so their rows must exist and stay empty.
    EXPECT_EQ(StepAttackBB[7][s], EmptyBoardBB);
    EXPECT_EQ(StepAttackBB[15][s], EmptyBoardBB);
    EXPECT_EQ(StepAttackBB[WK][s], StepAttackBB[WQ][s]);
    EXPECT_EQ(count_1s(StepAttackBB[WN][s]), count_1s(StepAttackBB[BN][s]));
    for (Square t = SQ_A1; t <= SQ_H8; t++) {
      int df = file_distance(s, t), dr = rank_distance(s, t);
      bool knight = (df == 1 && dr == 2) || (df == 2 && dr == 1);
      EXPECT_EQ(bool(StepAttackBB[WN][s] & SetMaskBB[t]), knight);
      EXPECT_EQ(bool(StepAttackBB[WK][s] & SetMaskBB[t]), square_distance(s, t) == 1);
      // Requiring adjacent files leaves only the differences 7 and 9 and rejects wrap-around: from
      // a2, adding 7 gives h2, whose file distance is 7.
      EXPECT_EQ(bool(StepAttackBB[WP][s] & SetMaskBB[t]),
                df == 1 && int(t) - int(s) >= 7 && int(t) - int(s) <= 9);
      // A pawn of one colour attacks t from s exactly when the other colour's pawn on t attacks s.
      EXPECT_EQ(bool(StepAttackBB[WP][s] & SetMaskBB[t]), bool(StepAttackBB[BP][t] & SetMaskBB[s]));
    }
  }
}

TEST_F(BitboardTables, DirectionsRaysAndBetween) {
  EXPECT_EQ(signed_direction_between_squares(SQ_A1, SQ_H8), SIGNED_DIR_NE);
  EXPECT_EQ(signed_direction_between_squares(SQ_H8, SQ_A1), SIGNED_DIR_SW);
  // h1 and a2 have neighbouring indices, 7 and 8, but share no line, so an index difference alone
  // cannot settle the direction.
  EXPECT_EQ(signed_direction_between_squares(SQ_H1, SQ_A2), SIGNED_DIR_NONE);
  EXPECT_EQ(signed_direction_between_squares(SQ_H1, SQ_A8), SIGNED_DIR_NW);
  EXPECT_EQ(signed_direction_between_squares(SQ_A1, SQ_B3), SIGNED_DIR_NONE);
  EXPECT_EQ(direction_between_squares(SQ_A1, SQ_A8), DIR_N);
  EXPECT_EQ(direction_between_squares(SQ_E4, SQ_E4), DIR_NONE);
  // The unsigned direction names a line and not a way along it, so h4 to a4 gives DIR_E although
  // it runs west.
  EXPECT_EQ(direction_between_squares(SQ_H4, SQ_A4), DIR_E);
  EXPECT_TRUE(direction_is_straight(SQ_H4, SQ_A4));
  EXPECT_FALSE(direction_is_straight(SQ_C1, SQ_H6));
  EXPECT_FALSE(direction_is_straight(SQ_A1, SQ_B3));

  EXPECT_EQ(squares_between(SQ_A1, SQ_H8), bb({ SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7 }));
  EXPECT_EQ(squares_between(SQ_A1, SQ_B3), EmptyBoardBB);
  EXPECT_EQ(squares_between(SQ_A1, SQ_B2), EmptyBoardBB);
  EXPECT_EQ(squares_between(SQ_E1, SQ_E1), EmptyBoardBB);
  EXPECT_EQ(squares_between(SQ_H1, SQ_A2), EmptyBoardBB);

  for (Square s1 = SQ_A1; s1 <= SQ_H8; s1++) {
    for (int d = 0; d < 8; d++) {
      const int one[1][2] = { { AllDirs[d][0], AllDirs[d][1] } };
      EXPECT_EQ(ray_bb(s1, SignedDirection(d)), walk(s1, 0, one, 1)) << square_to_string(s1) << " dir " << d;
    }
    for (Square s2 = SQ_A1; s2 <= SQ_H8; s2++) {
      EXPECT_EQ(squares_between(s1, s2), squares_between(s2, s1));
      SignedDirection d = signed_direction_between_squares(s1, s2);
      // The walk's reference: s2 lies on the line through s1 exactly when the queen sees it on an empty
      // board.
      bool aligned = QueenPseudoAttacks[s1] & SetMaskBB[s2];
      ASSERT_EQ(d != SIGNED_DIR_NONE, aligned) << square_to_string(s1) << square_to_string(s2);
      // Signed values come in opposite pairs, so shifting out the low bit gives the unsigned
      // direction: 4 and 5 both become 2.
      ASSERT_EQ(int(direction_between_squares(s1, s2)), aligned ? int(d) >> 1 : int(DIR_NONE));
      // Equal squares end up here too, as a queen does not attack the square it stands on. The
      // checks below pass d on as a direction and need a real one.
      if (!aligned) {
        EXPECT_EQ(squares_between(s1, s2), EmptyBoardBB);
        continue;
      }
      EXPECT_TRUE(ray_bb(s1, d) & SetMaskBB[s2]);
      EXPECT_EQ(signed_direction_between_squares(s2, s1), SignedDirection(int(d) ^ 1));
      // The rays towards each other overlap exactly in the squares between: for a1 and c3, the ray
      // from b2 to h8 and the ray b2, a1 share only b2.
      EXPECT_EQ(squares_between(s1, s2), ray_bb(s1, d) & ray_bb(s2, SignedDirection(int(d) ^ 1)));
      EXPECT_EQ(direction_is_straight(s1, s2),
                square_file(s1) == square_file(s2) || square_rank(s1) == square_rank(s2));
      // Attacks through the between-squares reach s2 only when they are empty.
      EXPECT_TRUE(queen_attacks_bb(s1, ~squares_between(s1, s2) & ~SetMaskBB[s1]) & SetMaskBB[s2]);
    }
  }
}

TEST_F(BitboardTables, BitScans) {
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    Bitboard b = SetMaskBB[s];
    EXPECT_EQ(first_1(b), s);
    EXPECT_EQ(first_1(b | SetMaskBB[SQ_H8]), s);
    EXPECT_EQ(pop_1st_bit(&b), s);
    EXPECT_EQ(b, EmptyBoardBB);
  }
  Bitboard h8 = SetMaskBB[SQ_H8];
  EXPECT_EQ(pop_1st_bit(h8), SQ_H8);
  EXPECT_EQ(h8, EmptyBoardBB);

  std::mt19937_64 rng(99);
  for (int i = 0; i < 5000; i++) {
    Bitboard b = rng() & (i & 1 ? rng() : ~0ULL);
    if (i % 3 == 0)
      b &= 0xFFFFFFFF00000000ULL;  // exercise the high-word path
    // __builtin_ctzll(0) is undefined, so an empty board has to be skipped.
    if (!b)
      continue;
    Bitboard copy = b;
    ASSERT_EQ(int(first_1(b)), __builtin_ctzll(b));
    int members = 0;
    while (copy) {
      int expected = __builtin_ctzll(copy);
      Bitboard before = copy;
      ASSERT_EQ(int(pop_1st_bit(&copy)), expected);
      ASSERT_EQ(copy, before & (before - 1));
      members++;
    }
    ASSERT_EQ(members, __builtin_popcountll(b));
  }

  const int firstBitTable[8] = { 63, 30, 3, 32, 25, 41, 22, 33 };
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(BitTable[i], firstBitTable[i]);

  struct Case {
    uint32_t x;
    int want;
  };
  // The result is a one-based position, with 0 kept for no bit at all: 0x100 has bit 8 on top and
  // gives 9.
  const Case cases[] = {
    { 0, 0 },           { 1, 1 },     { 2, 2 },       { 3, 2 },        { 4, 3 },
    { 0xFF, 8 },        { 0x100, 9 }, { 0xFFFF, 16 }, { 0x10000, 17 }, { 0x80000000u, 32 },
    { 0xFFFFFFFFu, 32 }
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitScanReverse32(c.x), c.want) << c.x;
  // __builtin_clz(0) is undefined, hence the separate case for 0; for 5, the 29 leading zeros give
  // 3.
  for (int i = 0; i < 256; i++)
    EXPECT_EQ(MsbTable[i], i ? 32 - __builtin_clz(i) : 0);
}

TEST_F(BitboardTables, PopulationCounts) {
  EXPECT_EQ(count_1s(~EmptyBoardBB), 64);
  EXPECT_EQ(count_1s(EmptyBoardBB), 0);
  EXPECT_EQ(count_1s_max_15(EmptyBoardBB), 0);
  EXPECT_EQ(count_1s_max_15(0x7FFFULL << 40), 15);
  EXPECT_EQ(count_1s_max_15(0x00FF0000000000FEULL), 15);
  EXPECT_EQ(count_1s<false>(Rank1BB | Rank8BB), 16);

  std::mt19937_64 rng(4242);
  for (int i = 0; i < 5000; i++) {
    Bitboard b = rng();
    if (i & 1)
      b &= rng();
    // Both forms of the counting templates agree, whichever one the build uses.
    ASSERT_EQ(count_1s(b), __builtin_popcountll(b)) << std::hex << b;
    ASSERT_EQ(count_1s<false>(b), __builtin_popcountll(b)) << std::hex << b;
    ASSERT_EQ(count_1s<true>(b), __builtin_popcountll(b)) << std::hex << b;
    // Keep at most 15 members, spread over both halves.
    Bitboard few = 0;
    // Repeated squares collapse, so few may end up with fewer than 15 members but never with more,
    // which keeps it within the limit of count_1s_max_15().
    for (int k = 0; k < 15; k++)
      few |= 1ULL << (rng() & 63);
    ASSERT_EQ(count_1s_max_15(few), __builtin_popcountll(few)) << std::hex << few;
    ASSERT_EQ(count_1s_max_15<false>(few), __builtin_popcountll(few)) << std::hex << few;
    ASSERT_EQ(count_1s_max_15<true>(few), __builtin_popcountll(few)) << std::hex << few;
  }
}

TEST(Mersenne, SeededSequenceMatchesReference) {
  // Reference outputs of MT19937 seeded by init_by_array({0x123, 0x234, 0x345, 0x456}):
  // draws 1-5, 624-626 (across the first block regeneration) and 1000.
  init_mersenne();
  uint32_t draws[1000];
  for (uint32_t& d : draws)
    d = genrand_int32();
  EXPECT_EQ(draws[0], 1067595299u);
  EXPECT_EQ(draws[1], 955945823u);
  EXPECT_EQ(draws[2], 477289528u);
  EXPECT_EQ(draws[3], 4107218783u);
  EXPECT_EQ(draws[4], 4228976476u);
  EXPECT_EQ(draws[623], 144400272u);
  EXPECT_EQ(draws[624], 3768408841u);
  EXPECT_EQ(draws[625], 782634401u);
  EXPECT_EQ(draws[999], 3460025646u);

  // Seeding again restarts the sequence; a 64-bit draw puts the first 32-bit draw high.
  init_mersenne();
  // One 64-bit draw uses up two 32-bit draws, so the next call returns the third number of the
  // sequence.
  EXPECT_EQ(genrand_int64(), (uint64_t(1067595299u) << 32) | 955945823u);
  EXPECT_EQ(genrand_int32(), 477289528u);

  init_genrand(5489u);
  EXPECT_EQ(genrand_int32(), 3499211612u);  // the generator's well-known default-seed first draw
  // The generator's state outlives the test, so the usual seed is put back for whatever runs later
  // in the process.
  init_mersenne();
}

TEST_F(BitboardTables, PrintBitboard) {
  testing::internal::CaptureStdout();
  print_bitboard(bb({ SQ_A1, SQ_H8, SQ_E4 }));
  std::string out = testing::internal::GetCapturedStdout();
  // The expected text is built from the top down: rank 8 first, the a-file on the left, with a
  // separator line before each rank and one after the last.
  const std::string sep = "+---+---+---+---+---+---+---+---+\n";
  const std::string empty = "|   |   |   |   |   |   |   |   |\n";
  std::string want = sep + "|   |   |   |   |   |   |   | X |\n";
  for (int r = 7; r >= 5; r--)
    want += sep + empty;
  want += sep + "|   |   |   |   | X |   |   |   |\n";
  for (int r = 3; r >= 2; r--)
    want += sep + empty;
  want += sep + "| X |   |   |   |   |   |   |   |\n" + sep;
  EXPECT_EQ(out, want);
}

}  // namespace
