// Pawn cache: structure terms on small fixtures, colour symmetry, shelters and
// the cache behaviour (never-written slots, collisions, allocation failure).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/pawns.h"
#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class PawnsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

uint8_t half_open_bits(const PawnInfo* pi, Color c) {
  uint8_t bits = 0;
  for (File f = FILE_A; f <= FILE_H; f++)
    if (pi->file_is_half_open(c, f))
      bits |= uint8_t(1u << int(f));
  return bits;
}

Bitboard mirror_ranks(Bitboard b) { return __builtin_bswap64(b); }

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list)
    b |= Bitboard(1) << int(s);
  return b;
}

// Everything an entry holds apart from the lazily filled shelter cache.
void expect_same_info(const PawnInfo* a, const PawnInfo* b) {
  EXPECT_EQ(a->pawns_value(), b->pawns_value());
  EXPECT_EQ(a->passed_pawns(), b->passed_pawns());
  for (Color c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(a->pawn_attacks(c), b->pawn_attacks(c));
    EXPECT_EQ(a->kingside_storm_value(c), b->kingside_storm_value(c));
    EXPECT_EQ(a->queenside_storm_value(c), b->queenside_storm_value(c));
    EXPECT_EQ(half_open_bits(a, c), half_open_bits(b, c));
  }
}

TEST_F(PawnsTest, StartPosition) {
  PawnInfoTable table(16384);
  Position pos(StartFen);
  PawnInfo* pi = table.get_pawn_info(pos);
  EXPECT_EQ(pi->pawns_value(), SCORE_ZERO);
  EXPECT_EQ(pi->passed_pawns(), EmptyBoardBB);
  EXPECT_EQ(pi->pawn_attacks(WHITE), Rank3BB);
  EXPECT_EQ(pi->pawn_attacks(BLACK), Rank6BB);
  for (Color c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(half_open_bits(pi, c), 0);
    EXPECT_EQ(pi->kingside_storm_value(c), -200);
    EXPECT_EQ(pi->queenside_storm_value(c), -203);
  }
}

// Hand-computed structure scores: isolated, doubled, backward, chain, candidate and
// passed pawns on fixtures small enough to add up by hand.
TEST_F(PawnsTest, StructureFixtures) {
  struct Case {
    const char* fen;
    int mg, eg;
    Bitboard passed;
    uint8_t halfOpenWhite, halfOpenBlack;
  } cases[] = {
    // e2, e3 both passed and isolated on a file without enemy pawns; only e3 is
    // doubled and only the front pawn is recorded as passed.
    { "4k3/8/8/8/8/4P3/4P3/4K3 w - -", -131, -144, squares({ SQ_E3 }), 0xEF, 0xFF },
    // e4 against d5: both isolated on files the enemy lacks, neither passed nor candidate.
    { "4k3/8/8/3p4/4P3/8/8/4K3 w - -", 0, 0, 0, 0xEF, 0xF7 },
    // d3 is backward (e5 controls d4, e4 cannot support it), e4 is chained to it,
    // e5 is isolated.
    { "4k3/8/8/4p3/4P3/3P4/8/4K3 w - -", 1, -14, 0, 0xE7, 0xEF },
    // d4 is a chained candidate (c4 supports it against the single sentry c6).
    { "4k3/8/2p5/8/2PP4/8/8/4K3 w - -", 77, 61, 0, 0xF3, 0xFB },
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    PawnInfoTable table(16384);
    Position pos(tc.fen);
    PawnInfo* pi = table.get_pawn_info(pos);
    EXPECT_EQ(mg_value(pi->pawns_value()), tc.mg);
    EXPECT_EQ(eg_value(pi->pawns_value()), tc.eg);
    EXPECT_EQ(pi->passed_pawns(), tc.passed);
    EXPECT_EQ(half_open_bits(pi, WHITE), tc.halfOpenWhite);
    EXPECT_EQ(half_open_bits(pi, BLACK), tc.halfOpenBlack);
  }
}

TEST_F(PawnsTest, OpenFileNeighbours) {
  PawnInfoTable table(16384);
  // White pawns on a, b and h only: half-open c..g for White.
  Position pos("4k3/pppppppp/8/8/8/8/PP5P/4K3 w - -");
  PawnInfo* pi = table.get_pawn_info(pos);
  EXPECT_FALSE(pi->has_open_file_to_left(WHITE, FILE_C));
  EXPECT_TRUE(pi->has_open_file_to_left(WHITE, FILE_D));
  EXPECT_TRUE(pi->has_open_file_to_right(WHITE, FILE_F));
  EXPECT_FALSE(pi->has_open_file_to_right(WHITE, FILE_G));
  EXPECT_FALSE(pi->has_open_file_to_right(WHITE, FILE_H));
  EXPECT_FALSE(pi->has_open_file_to_left(BLACK, FILE_H));
  EXPECT_FALSE(pi->has_open_file_to_right(BLACK, FILE_A));
}

// A side without pawns scores every open-file storm bonus; with pawn key 0 the
// entry must be computed even in a never-written slot, and a repeat probe (a real
// hit) must give the same.
TEST_F(PawnsTest, PawnlessEndingOnFreshAndWrittenSlot) {
  PawnInfoTable table(16384);
  Position pos("4k3/8/8/8/8/8/r7/R3K3 w - -");
  ASSERT_EQ(pos.get_pawn_key(), Key(0));
  for (int probe = 0; probe < 2; probe++) {
    SCOPED_TRACE(probe);
    PawnInfo* pi = table.get_pawn_info(pos);
    EXPECT_EQ(pi->pawns_value(), SCORE_ZERO);
    EXPECT_EQ(pi->passed_pawns(), EmptyBoardBB);
    for (Color c = WHITE; c <= BLACK; c++) {
      EXPECT_EQ(half_open_bits(pi, c), 0xFF);
      EXPECT_EQ(pi->kingside_storm_value(c), 80);
      EXPECT_EQ(pi->queenside_storm_value(c), 94);
      EXPECT_EQ(pi->pawn_attacks(c), EmptyBoardBB);
    }
  }
}

const char* const MixedFens[] = {
  StartFen,
  "4k3/8/8/8/8/4P3/4P3/4K3 w - -",
  "4k3/8/8/4p3/4P3/3P4/8/4K3 w - -",
  "4k3/8/2p5/8/2PP4/8/8/4K3 w - -",
  "r1bq1rk1/pp3ppp/2n1p3/2ppP3/3P4/P1P2N2/2P2PPP/R1BQKB1R w KQ -",
  "6k1/1p3pp1/p6p/P1pP4/2P2P2/6P1/7P/6K1 w - -",
  "8/pp3k2/8/2P5/1P3pp1/8/5P1P/6K1 w - -",
  "2k5/ppp5/8/PPP5/8/8/5ppp/6K1 w - -",
  "4k3/8/8/8/8/8/r7/R3K3 w - -",
};

// The flipped position must give the mirrored entry: negated score, colours
// exchanged, squares mirrored top to bottom.
TEST_F(PawnsTest, ColourFlipSymmetry) {
  PawnInfoTable table(16384);
  for (const char* fen : MixedFens) {
    SCOPED_TRACE(fen);
    Position pos(fen);
    Position flipped;
    flipped.flipped_copy(pos);
    PawnInfo a = *table.get_pawn_info(pos);
    PawnInfo* b = table.get_pawn_info(flipped);
    EXPECT_EQ(a.pawns_value(), -b->pawns_value());
    EXPECT_EQ(mirror_ranks(a.passed_pawns()), b->passed_pawns());
    for (Color c = WHITE; c <= BLACK; c++) {
      Color o = opposite_color(c);
      EXPECT_EQ(mirror_ranks(a.pawn_attacks(c)), b->pawn_attacks(o));
      EXPECT_EQ(a.kingside_storm_value(c), b->kingside_storm_value(o));
      EXPECT_EQ(a.queenside_storm_value(c), b->queenside_storm_value(o));
      EXPECT_EQ(half_open_bits(&a, c), half_open_bits(b, o));
    }
    // Shelters of every king square on the first four ranks, both colours.
    for (Color c = WHITE; c <= BLACK; c++)
      for (Square s = SQ_A1; s <= SQ_H8; s++) {
        if (relative_rank(c, s) > RANK_4)
          continue;
        EXPECT_EQ(a.get_king_shelter(pos, c, s),
                  b->get_king_shelter(flipped, opposite_color(c), flip_square(s)))
            << square_to_string(s);
      }
  }
}

TEST_F(PawnsTest, KingShelter) {
  PawnInfoTable table(16384);
  struct Case {
    const char* fen;
    Color c;
    Square ksq;
    int shelter;
  } cases[] = {
    { "4k3/8/8/8/8/8/5PPP/6K1 w - -", WHITE, SQ_G1, 192 },
    { "4k3/8/8/8/8/6P1/5P1P/6K1 w - -", WHITE, SQ_G1, 160 },
    { "6k1/5ppp/8/8/8/8/8/4K3 w - -", BLACK, SQ_G8, 192 },
    { "6k1/5p1p/6p1/8/8/8/8/4K3 w - -", BLACK, SQ_G8, 160 },
    // Pawns two and three ranks ahead weigh 32 and 16.
    { "4k3/8/8/8/6P1/6P1/8/6K1 w - -", WHITE, SQ_G1, 48 },
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    Position pos(tc.fen);
    PawnInfo* pi = table.get_pawn_info(pos);
    EXPECT_EQ(pi->get_king_shelter(pos, tc.c, tc.ksq), tc.shelter);
    // Cached answer, then a different square recomputes, then back again.
    EXPECT_EQ(pi->get_king_shelter(pos, tc.c, tc.ksq), tc.shelter);
    Square far = relative_square(tc.c, SQ_A1);
    EXPECT_EQ(pi->get_king_shelter(pos, tc.c, far), 0);
    EXPECT_EQ(pi->get_king_shelter(pos, tc.c, tc.ksq), tc.shelter);
  }
}

// With two slots every configuration collides with others; each probe must still
// give what a large table computes, including the pawnless one in its slot.
TEST_F(PawnsTest, CollidingConfigurationsRecomputeIdentically) {
  PawnInfoTable big(16384), tiny(2);
  std::vector<Position> positions;
  std::vector<PawnInfo> reference;
  for (const char* fen : MixedFens) {
    positions.emplace_back(fen);
    reference.push_back(*big.get_pawn_info(positions.back()));
  }
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < positions.size(); i++) {
      size_t k = round == 1 ? positions.size() - 1 - i : i;
      SCOPED_TRACE(MixedFens[k]);
      expect_same_info(&reference[k], tiny.get_pawn_info(positions[k]));
    }
}

TEST_F(PawnsTest, AllocationFailureEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer allocator aborts on its own before returning null";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({ PawnInfoTable huge(1u << 31); }, ::testing::ExitedWithCode(1),
              "Failed to allocate [0-9]+ bytes for pawn hash table\\.");
#endif
}

}  // namespace
