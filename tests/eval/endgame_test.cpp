// Endgame functions reached by material rules: a bare king against mating material.
#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "eval/endgame.h"
#include "position/position.h"

namespace {

class EndgameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_mersenne();
    init_direction_table();
    init_bitboards();
    Position::init_zobrist();
    Position::init_piece_square_tables();
  }
};

TEST_F(EndgameTest, BareKingAgainstMatingMaterial) {
  EvaluationFunction<KXK> white(WHITE), black(BLACK);
  struct Case { const char* fen; const EndgameEvaluationFunctionBase* f; int expected; } cases[] = {
    // rook 1270, loser on e5 (20), kings four apart (60), known win
    {"8/8/8/4k3/8/8/8/R3K3 w - -", &white, 15000 + 1270 + 20 + 60},
    {"8/8/8/4k3/8/8/8/R3K3 b - -", &white, -(15000 + 1270 + 20 + 60)},
    // loser in the corner next to the winner: 100 + 0
    {"k7/2K5/8/8/8/8/8/3Q4 w - -", &white, 15000 + 2521 + 100 + 100},
    // two bishops mate; bishop and pawns do not get the known-win bonus
    {"8/8/8/8/3k4/8/8/2BBK3 w - -", &white, 15000 + 1672 + 20 + 80},
    {"8/8/8/8/3k4/8/P7/2B1K3 w - -", &white, 836 + 258 + 20 + 80},
    // Black is the stronger side
    {"r3k3/8/8/8/4K3/8/8/8 b - -", &black, 15000 + 1270 + 20 + 60},
    {"r3k3/8/8/8/4K3/8/8/8 w - -", &black, -(15000 + 1270 + 20 + 60)},
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EXPECT_EQ(int(c.f->apply(pos)), c.expected) << c.fen;
  }
}

TEST_F(EndgameTest, MinorPiecesWithoutPawnsAreDrawn) {
  EvaluationFunction<KmmKm> f(WHITE);
  Position pos("8/8/3k4/3n4/8/8/3BB3/4K3 w - -");
  EXPECT_EQ(f.apply(pos), VALUE_DRAW);
}

}  // namespace
