// Specialised endgames: the values and scale factors of the functions, how the
// material cache finds them for either colour, and their colour symmetry.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <typeinfo>
#include <string>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "eval/bitbase.h"
#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace {

class EndgameTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

// The position of a FEN that must be accepted.
Position checked(const std::string& fen) {
  Position pos;
  if (!pos.from_fen(fen))
    ADD_FAILURE() << "rejected: " << fen;
  return pos;
}

// The whole evaluation of the position, for the side to move.
int eval_of(const std::string& fen) {
  EvalInfo ei;
  return int(evaluate(checked(fen), ei, test_support::eval_caches()));
}

TEST_F(EndgameTest, BareKingAgainstMatingMaterial) {
  EvaluationFunction<KXK> white(WHITE), black(BLACK);
  struct Case {
    const char* fen;
    const EndgameEvaluationFunctionBase* f;
    int expected;
  } cases[] = {
    // rook 1270, loser on e5 (20), kings four apart (60), known win
    { "8/8/8/4k3/8/8/8/R3K3 w - -", &white, 15000 + 1270 + 20 + 60 },
    { "8/8/8/4k3/8/8/8/R3K3 b - -", &white, -(15000 + 1270 + 20 + 60) },
    // loser in the corner next to the winner: 100 + 0
    { "k7/2K5/8/8/8/8/8/3Q4 w - -", &white, 15000 + 2521 + 100 + 100 },
    // two bishops mate; bishop and pawns do not get the known-win bonus
    { "8/8/8/8/3k4/8/8/2BBK3 w - -", &white, 15000 + 1672 + 20 + 80 },
    { "8/8/8/8/3k4/8/P7/2B1K3 w - -", &white, 836 + 258 + 20 + 80 },
    // Black is the stronger side
    { "r3k3/8/8/8/4K3/8/8/8 b - -", &black, 15000 + 1270 + 20 + 60 },
    { "r3k3/8/8/8/4K3/8/8/8 w - -", &black, -(15000 + 1270 + 20 + 60) },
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

namespace {

// Values of the evaluation functions through the whole evaluation (material cache,
// registry or rule, the sign for the side to move).
TEST_F(EndgameTest, EvaluationFunctionValues) {
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
    // KXK: rook 1270 + corner h8 100 + kings seven apart 10 + known win
    { "7k/8/8/8/8/8/8/R3K3 w - -", 16380 },
    { "7k/8/8/8/8/8/8/R3K3 b - -", -16380 },
    // KBNK: a light bishop mates on a8 and h1 (200), not on h8 (130)
    { "k7/8/2K5/8/8/8/8/1B2N3 w - -", 15000 + 100 + 200 },
    { "7k/8/5K2/8/8/8/8/1B2N3 w - -", 15000 + 100 + 130 },
    { "k7/8/2K5/8/8/8/8/2B1N3 w - -", 15000 + 100 + 130 },
    { "7k/8/5K2/8/8/8/8/2B1N3 w - -", 15000 + 100 + 200 },
    // KPK: won with the opposition either way; rook pawn with the king in the corner;
    // the opposition decides
    { "4k3/8/4K3/4P3/8/8/8/8 w - -", 15262 },
    { "4k3/8/4K3/4P3/8/8/8/8 b - -", -15262 },
    { "k7/8/8/8/8/8/P7/2K5 w - -", 0 },
    { "k7/8/8/8/8/8/P7/2K5 b - -", 0 },
    { "8/8/4k3/8/4K3/4P3/8/8 w - -", 0 },
    { "8/8/4k3/8/4K3/4P3/8/8 b - -", -15260 },
    { "4k3/8/8/8/8/8/4P3/4K3 w - -", 15259 },
    // KRKP, rule by rule: the king in front of the pawn; the defender too far; the
    // pawn escorted far from the attacking king; otherwise by the distances
    { "7k/8/8/8/1p6/8/1K6/6R1 w - -", 1278 - 2 },
    { "7k/8/8/R7/3p4/8/8/K7 w - -", 1278 - 3 },
    { "7k/8/8/R7/3p4/8/8/K7 b - -", -(1278 - 3) },
    { "R7/8/4K3/8/8/3pk3/8/8 b - -", -8 * (10 - 3) },
    { "R7/8/4K3/8/8/3pk3/8/8 w - -", 200 + 8 * (1 - 4 + 2) },
    // KRKP, the "too far" distances at their limits: the defending king three steps
    // from the pawn is too far only with the rook side to move (a tempo short it is
    // in time), and three steps from the rook is far enough, two are not
    { "7K/3k4/8/8/3p4/8/8/7R w - -", 1278 - 4 },
    { "7K/3k4/8/8/3p4/8/8/7R b - -", -(200 + 8 * (4 - 5 + 3)) },
    { "3k3K/8/8/8/3p4/8/8/7R b - -", -(1278 - 4) },
    { "7k/8/8/4R3/3p4/8/8/K7 w - -", 1278 - 3 },
    { "7k/8/5R2/8/3p4/8/8/K7 w - -", 200 + 8 * (5 - 3 + 3) },
    // KRKB and KRKN: the edge push (e8 70), and the knight away from its king
    { "4k3/8/8/8/8/8/8/R3K2b w - -", 70 },
    { "4k3/8/8/8/4n3/8/8/R3K3 b - -", -(70 + 10 + 20) },
    // KQKR and KBBKN
    { "r3k3/8/8/8/8/8/8/3QK3 w - -", 1280 + 70 + 10 },
    { "4k3/8/8/8/8/8/8/n1BBK3 w - -", 857 + 10 + 32 * 7 + 8 * (8 - 2) },
    // Drawn material
    { "4k3/8/8/8/8/8/8/1NN1K3 w - -", 0 },
    { "4k3/8/8/3n4/8/8/8/1NB1K3 w - -", 0 },
  };
  for (const auto& c : cases)
    EXPECT_EQ(eval_of(c.fen), c.expected) << c.fen;
}

// However many queens, a bare king's opponent is valued inside the evaluation's range,
// and the push to the corner still counts.
TEST_F(EndgameTest, HugeMaterialStaysBelowTheMateRange) {
  const int cap = EvaluationLimit - 15000 - 200;
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
    { "7k/8/8/8/8/8/Q1QQ4/KQQQ4 w - - 0 1", cap + 15000 + 100 + 10 },
    { "7k/8/8/8/8/8/Q1QQ4/KQQQ4 b - - 0 1", -(cap + 15000 + 100 + 10) },
    { "kqqq4/q1qq4/8/8/8/8/8/7K w - - 0 1", -(cap + 15000 + 100 + 10) },
    { "8/8/8/5k2/QQ6/QQ6/QQ6/K7 w - - 0 1", cap + 15000 + 30 + 40 },
    // five queens are still counted in full
    { "7k/8/8/8/8/8/Q1Q5/KQQQ4 w - - 0 1", 5 * 2521 + 15000 + 100 + 10 },
  };
  for (const auto& c : cases) {
    int v = eval_of(c.fen);
    EXPECT_EQ(v, c.expected) << c.fen;
    EXPECT_LT(std::abs(v), VALUE_MATE - 200) << c.fen;
  }
  EXPECT_GT(eval_of("8/8/8/8/QQ6/QQ6/QQ6/K6k w - - 0 1"), eval_of("8/8/8/5k2/QQ6/QQ6/QQ6/K7 w - - 0 1"));
  EXPECT_EQ(clamp_evaluation(Value(40168)), EvaluationLimit);
  EXPECT_EQ(clamp_evaluation(Value(-40168)), -EvaluationLimit);
  EXPECT_EQ(clamp_evaluation(Value(20168)), Value(20168));
}

// Scale factors: the drawing set-ups and the known wins that apply, and "no opinion"
// just beside them.
TEST_F(EndgameTest, ScalingFunctionFactors) {
  ScalingFunction<KRPKR> krpkr(WHITE);
  ScalingFunction<KRPPKRP> krppkrp(WHITE);
  ScalingFunction<KPsK> kpsk(WHITE), kpskBlack(BLACK);
  ScalingFunction<KBPsK> kbpsk(WHITE);
  ScalingFunction<KBPKB> kbpkb(WHITE);
  ScalingFunction<KBPPKB> kbppkb(WHITE);
  ScalingFunction<KBPKN> kbpkn(WHITE);
  ScalingFunction<KNPK> knpk(WHITE), knpkBlack(BLACK);
  ScalingFunction<KPKP> kpkp(WHITE);
  ScalingFunction<KQKRPs> kqkrps(WHITE);
  const int NONE = SCALE_FACTOR_NONE;
  struct Case {
    const EndgameScalingFunctionBase* f;
    const char* fen;
    int expected;
  } cases[] = {
    // KRPKR: the defending rook on the sixth with its king at the queening square
    { &krpkr, "3k4/8/r7/3P4/3K4/8/8/7R w - -", 0 },
    { &krpkr, "3k4/8/8/r2P4/3K4/8/8/7R w - -", NONE },
    // the pawn on the sixth, the rook checking from behind
    { &krpkr, "3k4/8/3P4/8/3K4/8/8/r6R b - -", 0 },
    // ... and with the attacking king beside the pawn: drawn only while it cannot
    // step in front (Black to move); a king already in front wins; the rook checking
    // from the side needs three files of room
    { &krpkr, "3k4/8/3PK3/8/8/8/8/r6R b - -", 0 },
    { &krpkr, "3k4/8/3PK3/8/8/8/8/r6R w - -", NONE },
    { &krpkr, "3k4/8/3PK3/8/8/8/r7/7R b - -", 0 },
    { &krpkr, "3k4/8/3PK3/8/8/8/1r6/7R b - -", NONE },
    { &krpkr, "3k4/8/3P4/4K3/8/8/r7/7R w - -", NONE },
    { &krpkr, "3k4/5K2/3P4/8/8/8/r7/7R b - -", NONE },
    // the defending king on the queening square, its rook on the first rank
    { &krpkr, "3k4/3P4/2K5/8/8/8/8/r6R b - -", 0 },
    { &krpkr, "3k4/3P4/2K5/8/8/8/8/r6R w - -", NONE },
    // pawn on the seventh, its rook behind, its king near, the other king far
    { &krpkr, "8/3PK3/8/8/8/7k/r7/3R4 w - -", 128 - 2 },
    { &krpkr, "8/3KP3/8/8/8/k7/7r/4R3 w - -", 128 - 2 },
    { &krpkr, "8/6KP/8/8/8/k7/r7/7R w - -", NONE },  // not for a rook pawn
    // the defending king in front of a pawn not far advanced
    { &krpkr, "r7/8/3k4/8/8/3P4/8/K6R w - -", 10 },
    { &krpkr, "r7/8/4k3/8/8/3P4/8/K6R w - -", 2 * (12 - 5) },
    // KRPPKRP: no passed pawn, the defending king in front
    { &krppkrp, "7r/4k3/8/4p3/3PP3/8/8/R3K3 w - -", 15 },
    { &krppkrp, "7r/8/8/4p1k1/3PP3/8/8/R3K3 w - -", NONE },
    // KPsK: rook pawns with the king in the corner or in front of them
    { &kpsk, "k7/8/8/8/8/P7/P7/4K3 w - -", 0 },
    { &kpsk, "8/8/8/k7/8/P7/P7/4K3 w - -", 0 },
    { &kpsk, "8/8/8/P7/k7/8/P7/4K3 w - -", NONE },
    { &kpsk, "8/8/8/1k6/8/P7/P7/4K3 w - -", NONE },
    { &kpsk, "k7/8/8/8/8/8/PP6/4K3 w - -", NONE },
    // next to the corner is as good as in it; two steps away is not
    { &kpsk, "1k6/8/8/8/8/P7/P7/4K3 w - -", 0 },
    { &kpsk, "8/1k6/8/8/8/P7/P7/4K3 w - -", 0 },
    { &kpsk, "2k5/8/8/8/8/P7/P7/4K3 w - -", NONE },
    { &kpsk, "8/6k1/8/8/8/7P/7P/4K3 w - -", 0 },
    { &kpskBlack, "4k3/p7/p7/8/8/8/8/1K6 w - -", 0 },
    { &kpskBlack, "4k3/p7/p7/8/8/8/8/2K5 w - -", NONE },
    // KBPsK: the bishop of the wrong colour for the corner
    { &kbpsk, "k7/8/8/8/8/P7/P7/2B1K3 w - -", 0 },
    { &kbpsk, "k7/8/8/8/8/P7/P7/1B2K3 w - -", NONE },
    { &kbpsk, "8/8/8/8/1k6/P7/8/2B1K3 b - -", 0 },
    { &kbpsk, "8/8/8/8/8/Pk6/8/2B1K3 w - -", 0 },
    { &kbpsk, "8/8/8/8/8/P3B3/1k6/4K3 w - -", NONE },
    // KBPKB: the king in front of the pawn on a square the bishop cannot attack;
    // opposite bishops and a pawn not yet on the sixth
    { &kbpkb, "8/8/4k3/8/4P3/8/8/2B1K1b1 w - -", 0 },
    { &kbpkb, "8/8/8/7k/2B1P3/8/8/4K1b1 w - -", 0 },
    { &kbpkb, "8/7k/8/4P3/8/8/8/2B1K2b w - -", 0 },
    { &kbpkb, "8/8/8/4P3/8/8/7k/2B1K1b1 w - -", NONE },
    // the pawn on the sixth: the bishop watching its path from afar, or close by
    { &kbpkb, "8/8/4P3/8/8/b6k/8/K2B4 w - -", 0 },
    { &kbpkb, "5b2/8/4P3/8/8/7k/8/K2B4 w - -", NONE },
    // KBPKN: the same blockade against a knight
    { &kbpkn, "8/8/4k3/8/4P3/8/8/2B1K1n1 w - -", 0 },
    { &kbpkn, "8/8/5k2/8/4P3/8/8/2B1K1n1 w - -", NONE },
    // KBPPKB: doubled pawns blocked on the other colour
    { &kbppkb, "8/8/4k3/8/4P3/4P3/8/2B1K2b w - -", 0 },
    { &kbppkb, "8/8/8/4k3/4P3/4P3/8/2B1K2b w - -", NONE },
    // KNPK: rook pawn on the seventh, the king in the corner
    { &knpk, "k7/P7/8/8/8/8/8/1N2K3 w - -", 0 },
    { &knpk, "k7/8/P7/8/8/8/8/1N2K3 w - -", NONE },
    // next to the corner as well, on either rook file and for either colour
    { &knpk, "1k6/P7/8/8/8/8/8/1N2K3 b - -", 0 },
    { &knpk, "8/Pk6/8/8/8/8/8/1N2K3 w - -", 0 },
    { &knpk, "2k5/P7/8/8/8/8/8/1N2K3 w - -", NONE },
    { &knpk, "6k1/7P/8/8/8/8/8/1N2K3 b - -", 0 },
    { &knpkBlack, "1n2k3/8/8/8/8/8/p7/1K6 w - -", 0 },
    { &knpkBlack, "1n2k3/8/8/8/8/8/p7/2K5 w - -", NONE },
    // KPKP: the bitbase draws a rook pawn held in the corner; a low pawn that wins
    { &kpkp, "k7/7p/8/8/8/8/P7/2K5 w - -", 0 },
    { &kpkp, "4k3/7p/8/8/8/8/4P3/4K3 w - -", NONE },
    { &kpkp, "4k3/7p/4K3/4P3/8/8/8/8 b - -", NONE },
    // the bitbase only up to the fourth rank: from the fifth no opinion, drawn or
    // not, except for a rook pawn
    { &kpkp, "8/7p/8/3k4/3P4/3K4/8/8 w - -", 0 },
    { &kpkp, "8/7p/3k4/3P4/3K4/8/8/8 w - -", NONE },
    { &kpkp, "k7/7p/P7/8/8/8/8/2K5 w - -", 0 },
    // KQKRPs: rook on the third guarded by a pawn, the king behind
    { &kqkrps, "6k1/6p1/5r2/8/4K3/8/8/3Q4 w - -", 0 },
    { &kqkrps, "6k1/6p1/3r4/8/4K3/8/8/3Q4 w - -", NONE },
  };
  for (const auto& c : cases)
    EXPECT_EQ(int(c.f->apply(checked(c.fen))), c.expected) << c.fen;
}

// Every function keyed by material is found for both colours, with its stronger side.
TEST_F(EndgameTest, RegistryFindsEveryFunctionForBothColours) {
  MaterialInfoTable table(64);
  struct Case {
    const char* fen;
    bool evaluation;
  } cases[] = {
    { "4k3/8/8/8/8/8/8/1NN1K3 w - -", true },       // KNNK
    { "4k3/8/8/8/8/8/4P3/4K3 w - -", true },        // KPK
    { "4k3/8/8/8/8/8/8/1NB1K3 w - -", true },       // KBNK
    { "4k3/4p3/8/8/8/8/8/R3K3 w - -", true },       // KRKP
    { "4k2b/8/8/8/8/8/8/R3K3 w - -", true },        // KRKB
    { "4k2n/8/8/8/8/8/8/R3K3 w - -", true },        // KRKN
    { "4k2r/8/8/8/8/8/8/Q3K3 w - -", true },        // KQKR
    { "4k2n/8/8/8/8/8/8/1BB1K3 w - -", true },      // KBBKN
    { "4k3/8/8/8/8/8/4P3/1N2K3 w - -", false },     // KNPK
    { "4k2r/8/8/8/8/8/4P3/R3K3 w - -", false },     // KRPKR
    { "4k2b/8/8/8/8/8/4P3/1B2K3 w - -", false },    // KBPKB
    { "4k2b/8/8/8/8/4P3/3P4/1B2K3 w - -", false },  // KBPPKB
    { "4k2n/8/8/8/8/8/4P3/1B2K3 w - -", false },    // KBPKN
    { "4k2r/7p/8/8/8/4P3/3P4/R3K3 w - -", false },  // KRPPKRP
  };
  for (const auto& c : cases) {
    Position white = checked(c.fen), black;
    black.flipped_copy(white);
    MaterialInfo w = *table.get_material_info(white);
    MaterialInfo b = *table.get_material_info(black);
    SCOPED_TRACE(c.fen);
    if (c.evaluation) {
      ASSERT_TRUE(w.evaluation_function() && b.evaluation_function());
      EXPECT_EQ(w.evaluation_function()->color(), WHITE);
      EXPECT_EQ(b.evaluation_function()->color(), BLACK);
      EXPECT_EQ(typeid(*w.evaluation_function()), typeid(*b.evaluation_function()));
    } else {
      EXPECT_FALSE(w.specialized_eval_exists() || b.specialized_eval_exists());
      ASSERT_TRUE(w.scaling_function(WHITE) && b.scaling_function(BLACK));
      EXPECT_EQ(w.scaling_function(BLACK), nullptr);
      EXPECT_EQ(b.scaling_function(WHITE), nullptr);
      EXPECT_EQ(w.scaling_function(WHITE)->color(), WHITE);
      EXPECT_EQ(b.scaling_function(BLACK)->color(), BLACK);
      EXPECT_EQ(typeid(*w.scaling_function(WHITE)), typeid(*b.scaling_function(BLACK)));
    }
  }
}

// A random legal placement of the pieces (kings apart, no pawn on the last ranks, the
// side not to move not in check), White's pieces first in the code, then Black's.
bool random_position(std::mt19937& rng, const std::string& white, const std::string& black, Color stm,
                     Position& pos) {
  std::string board(64, '.');
  auto place = [&](char piece) {
    for (;;) {
      int s = int(rng() % 64);
      if (board[s] != '.' || ((piece == 'P' || piece == 'p') && (s < 8 || s >= 56)))
        continue;
      board[s] = piece;
      return s;
    }
  };
  int wk = place('K'), bk = place('k');
  if (square_distance(Square(wk), Square(bk)) <= 1)
    return false;
  for (char c : white)
    place(c);
  for (char c : black)
    place(char(c - 'A' + 'a'));
  std::string fen;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int f = 0; f < 8; f++) {
      char c = board[8 * r + f];
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty)
        fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  // The king of the side not to move must not stand in check.
  Bitboard occupied = 0;
  for (int s = 0; s < 64; s++)
    if (board[s] != '.')
      occupied |= 1ULL << s;
  int target = stm == WHITE ? bk : wk;
  for (int s = 0; s < 64; s++) {
    char c = board[s];
    if (c == '.' || (std::isupper((unsigned char)c) != 0) != (stm == WHITE))
      continue;
    Bitboard a = 0;
    switch (std::tolower((unsigned char)c)) {
      case 'p': a = StepAttackBB[stm == WHITE ? WP : BP][s]; break;
      case 'n': a = StepAttackBB[WN][s]; break;
      case 'b': a = bishop_attacks_bb(Square(s), occupied); break;
      case 'r': a = rook_attacks_bb(Square(s), occupied); break;
      case 'q': a = queen_attacks_bb(Square(s), occupied); break;
      default: break;
    }
    if (a & (1ULL << target))
      return false;
  }
  fen += stm == WHITE ? " w - -" : " b - -";
  return pos.from_fen(fen);
}

// A position and its colour-flipped copy get the same value for the side to move and
// the same scale factors, from every endgame function, over many placements.
TEST_F(EndgameTest, ColourSymmetryOfEveryFunction) {
  const char* const materials[][2] = {
    { "R", "" },  { "QN", "" },  { "BB", "" },  { "BP", "" },   { "BN", "" },  { "P", "" },
    { "R", "P" }, { "R", "B" },  { "R", "N" },  { "Q", "R" },   { "BB", "N" }, { "NN", "" },
    { "N", "B" }, { "BP", "N" }, { "BPP", "" }, { "Q", "RPP" }, { "RP", "R" }, { "RPP", "RP" },
    { "PP", "" }, { "PPP", "" }, { "BP", "B" }, { "BPP", "B" }, { "NP", "" },  { "P", "P" },
  };
  MaterialInfoTable table(1024);
  std::mt19937 rng(20261220);
  for (const auto& m : materials) {
    SCOPED_TRACE(std::string(m[0]) + " v " + m[1]);
    int tried = 0;
    for (int n = 0; n < 400; n++) {
      Position pos;
      if (!random_position(rng, m[0], m[1], Color(n & 1), pos))
        continue;
      tried++;
      Position flipped;
      flipped.flipped_copy(pos);
      MaterialInfo a = *table.get_material_info(pos);
      MaterialInfo b = *table.get_material_info(flipped);
      ASSERT_EQ(a.specialized_eval_exists(), b.specialized_eval_exists());
      if (a.specialized_eval_exists()) {
        EXPECT_EQ(a.evaluate(pos), b.evaluate(flipped)) << pos.to_fen();
        EvalInfo ei;
        Value v = evaluate(pos, ei, test_support::eval_caches());
        EXPECT_EQ(v, evaluate(flipped, ei, test_support::eval_caches())) << pos.to_fen();
      }
      for (Color c = WHITE; c <= BLACK; c++)
        EXPECT_EQ(a.scale_factor(pos, c), b.scale_factor(flipped, opposite_color(c))) << pos.to_fen();
    }
    EXPECT_GT(tried, 100);
  }
}

}  // namespace
