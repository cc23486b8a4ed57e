// Material cache: phase, imbalance, scale factors, endgame dispatch, the endgame
// registry and the cache behaviour (never-written slots, collisions, allocation).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/endgame.h"
#include "eval/material.h"
#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const BareKingsFen = "4k3/8/8/8/8/8/8/4K3 w - -";

class MaterialTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

template <class F, class B>
bool is_a(const B* f) {
  return f && dynamic_cast<const F*>(f) != nullptr;
}

void expect_same_info(const MaterialInfo& a, const MaterialInfo& b) {
  EXPECT_EQ(a.material_value(), b.material_value());
  EXPECT_EQ(a.game_phase(), b.game_phase());
  EXPECT_EQ(a.space_weight(), b.space_weight());
  EXPECT_EQ(a.evaluation_function(), b.evaluation_function());
  for (Color c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(a.default_scale_factor(c), b.default_scale_factor(c));
    EXPECT_EQ(a.scaling_function(c), b.scaling_function(c));
  }
}

TEST_F(MaterialTest, StartPosition) {
  MaterialInfoTable table(1024);
  Position pos(StartFen);
  MaterialInfo* mi = table.get_material_info(pos);
  EXPECT_EQ(mi->game_phase(), PHASE_MIDGAME);
  EXPECT_EQ(mi->material_value(), SCORE_ZERO);
  EXPECT_EQ(mi->space_weight(), 64);
  EXPECT_FALSE(mi->specialized_eval_exists());
  for (Color c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(mi->default_scale_factor(c), SCALE_FACTOR_NORMAL);
    EXPECT_EQ(mi->scaling_function(c), nullptr);
    EXPECT_EQ(mi->scale_factor(pos, c), SCALE_FACTOR_NORMAL);
  }
}

TEST_F(MaterialTest, GamePhase) {
  struct Case {
    const char* fen;
    int phase;
  } cases[] = {
    { StartFen, 128 },
    { "4k3/8/8/8/8/8/8/R3K3 w - -", 0 },
    // Queen, rook, bishop and knight each: npm 10888.
    { "rnbqk3/8/8/8/8/8/8/RNBQK3 w - -", 76 },
    // Queen and two rooks against queen and rook: npm 8852.
    { "3qk2r/4p3/8/8/8/8/4P3/R2QK2R w - -", 53 },
    { "3qk2r/8/8/8/8/8/8/3QK2R w - -", 39 },
  };
  MaterialInfoTable table(1024);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    Position pos(tc.fen);
    EXPECT_EQ(MaterialInfoTable::game_phase(pos), tc.phase);
    EXPECT_EQ(table.get_material_info(pos)->game_phase(), tc.phase);
  }
}

// Imbalance, default factors and space weight worked out by hand from the tables.
TEST_F(MaterialTest, ImbalanceAndDefaultFactors) {
  struct Case {
    const char* fen;
    int value;
    int factorWhite, factorBlack;
    int spaceWeight;
  } cases[] = {
    // Bishop pair and pawn against two knights and pawn.
    { "1nn1k3/4p3/8/8/8/8/4P3/2B1KB2 w - -", 206, 64, 64, 0 },
    // Redundant major pieces: queen and two rooks against queen and rook, a pawn each.
    { "3qk2r/4p3/8/8/8/8/4P3/R2QK2R w - -", -26, 64, 64, 0 },
    // Pawnless, a minor piece up: 6 without bishops.
    { "r3k3/8/8/8/8/8/8/RN2K3 w - -", -72, 6, 6, 0 },
    // Equal non-pawn material without pawns: 0.
    { "r3k3/8/8/8/8/8/8/R3K3 w - -", 0, 0, 0, 0 },
    { StartFen, 0, 64, 64, 64 },
  };
  MaterialInfoTable table(1024);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    Position pos(tc.fen);
    MaterialInfo* mi = table.get_material_info(pos);
    EXPECT_EQ(mg_value(mi->material_value()), tc.value);
    EXPECT_EQ(eg_value(mi->material_value()), tc.value);
    EXPECT_EQ(mi->default_scale_factor(WHITE), tc.factorWhite);
    EXPECT_EQ(mi->default_scale_factor(BLACK), tc.factorBlack);
    EXPECT_EQ(mi->space_weight(), tc.spaceWeight);
  }
}

// The pawnless rule: within a bishop's worth of the opponent, a side scales by its
// bishop count (none 6, one 12, two 32, more unchanged) unless it is too weak to win.
TEST_F(MaterialTest, PawnlessScaleFactors) {
  struct Case {
    const char* fen;
    int factorWhite, factorBlack;
  } cases[] = {
    { "r3k3/8/8/8/8/8/8/R1B1K3 w - -", 12, 6 },     // rook and bishop against rook
    { "rb2k3/8/8/8/8/8/8/1NB1KB2 w - -", 32, 12 },  // two bishops and knight against rook and bishop
    { "rn2k3/8/8/8/8/8/8/B1B1KB2 w - -", 64, 6 },   // three bishops against rook and knight
    { "4k3/4p3/8/8/8/8/8/1N2K3 w - -", 0, 64 },     // knight (below a rook) against pawn
    { "4k3/8/8/8/8/8/PP6/4K3 w - -", 64, 0 },       // the bare king cannot win
  };
  MaterialInfoTable table(1024);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    Position pos(tc.fen);
    MaterialInfo* mi = table.get_material_info(pos);
    EXPECT_FALSE(mi->specialized_eval_exists());
    EXPECT_EQ(mi->default_scale_factor(WHITE), tc.factorWhite);
    EXPECT_EQ(mi->default_scale_factor(BLACK), tc.factorBlack);
  }
}

const char* const MixedFens[] = {
  StartFen,
  BareKingsFen,
  "1nn1k3/4p3/8/8/8/8/4P3/2B1KB2 w - -",
  "3qk2r/4p3/8/8/8/8/4P3/R2QK2R w - -",
  "r3k3/8/8/8/8/8/8/RN2K3 w - -",
  "rb2k3/8/8/8/8/8/8/1NB1KB2 w - -",
  "rn2k3/8/8/8/8/8/8/B1B1KB2 w - -",
  "4k3/4p3/8/8/8/8/8/1N2K3 w - -",
  "4k3/8/8/8/8/8/8/2B1KB2 w - -",
  "4k3/3ppr2/8/8/8/8/8/3QK3 w - -",
  "4k3/8/8/8/8/8/PP6/2B1K1n1 w - -",
  "4k3/p7/8/8/8/8/P7/4K3 w - -",
  "r1bq1rk1/pp3ppp/2n1p3/2ppP3/3P4/P1P2N2/2P2PPP/R1BQKB1R w KQ -",
};

// Colours exchanged: same phase and space weight, negated imbalance, factors and
// functions exchanged with their colours.
TEST_F(MaterialTest, ColourFlipSymmetry) {
  MaterialInfoTable table(1024);
  for (const char* fen : MixedFens) {
    SCOPED_TRACE(fen);
    Position pos(fen);
    Position flipped;
    flipped.flipped_copy(pos);
    MaterialInfo a = *table.get_material_info(pos);
    MaterialInfo* b = table.get_material_info(flipped);
    EXPECT_EQ(a.material_value(), -b->material_value());
    EXPECT_EQ(a.game_phase(), b->game_phase());
    EXPECT_EQ(a.space_weight(), b->space_weight());
    EXPECT_EQ(a.specialized_eval_exists(), b->specialized_eval_exists());
    if (is_a<EvaluationFunction<KmmKm>>(a.evaluation_function())) {  // the one one-sided function
      EXPECT_EQ(a.evaluation_function(), b->evaluation_function());
    } else if (a.specialized_eval_exists()) {
      EXPECT_EQ(a.evaluation_function()->color(), opposite_color(b->evaluation_function()->color()));
    }
    for (Color c = WHITE; c <= BLACK; c++) {
      Color o = opposite_color(c);
      EXPECT_EQ(a.default_scale_factor(c), b->default_scale_factor(o));
      ASSERT_EQ(a.scaling_function(c) != nullptr, b->scaling_function(o) != nullptr);
      if (a.scaling_function(c)) {
        EXPECT_EQ(a.scaling_function(c)->color(), c);
        EXPECT_EQ(b->scaling_function(o)->color(), o);
      }
    }
  }
}

// Which specialised function each material configuration reaches.
TEST_F(MaterialTest, EndgameDispatchByRules) {
  MaterialInfoTable table(1024);
  auto info = [&](const char* fen) {
    Position pos(fen);
    return *table.get_material_info(pos);
  };

  MaterialInfo mi = info("4k3/8/8/8/8/8/8/1N2K3 w - -");  // a knight cannot mate
  EXPECT_TRUE(is_a<EvaluationFunction<KmmKm>>(mi.evaluation_function()));
  mi = info("4k3/8/8/8/8/8/8/2B1KB2 w - -");  // two bishops can
  EXPECT_TRUE(is_a<EvaluationFunction<KXK>>(mi.evaluation_function()));
  EXPECT_EQ(mi.evaluation_function()->color(), WHITE);
  mi = info("2b1kb2/8/8/8/8/8/8/4K3 w - -");
  EXPECT_TRUE(is_a<EvaluationFunction<KXK>>(mi.evaluation_function()));
  EXPECT_EQ(mi.evaluation_function()->color(), BLACK);
  mi = info("4k3/8/8/8/8/8/P7/R3K3 w - -");  // the stronger side may keep pawns
  EXPECT_TRUE(is_a<EvaluationFunction<KXK>>(mi.evaluation_function()));
  EXPECT_EQ(mi.game_phase(), PHASE_ENDGAME);

  struct Case {
    const char* fen;
    int whiteType, blackType;  // EndgameType of the scaling function, -1 for none
  } cases[] = {
    { "4k3/3ppr2/8/8/8/8/8/3QK3 w - -", KQKRPs, -1 }, { "3qk3/8/8/8/8/8/3PPR2/4K3 w - -", -1, KQKRPs },
    { "4k3/8/8/8/8/8/PP6/2B1K1n1 w - -", KBPsK, -1 }, { "2b1k1N1/pp6/8/8/8/8/8/4K3 w - -", -1, KBPsK },
    { "4k3/8/8/8/8/8/PP6/4K3 w - -", KPsK, -1 },      { "4k3/pp6/8/8/8/8/8/4K3 w - -", -1, KPsK },
    { "4k3/p7/8/8/8/8/P7/4K3 w - -", KPKP, KPKP },    { "4k3/p7/8/8/8/8/PP6/4K3 w - -", -1, -1 },
  };
  auto type_of = [](const EndgameScalingFunctionBase* f) {
    if (!f)
      return -1;
    if (is_a<ScalingFunction<KQKRPs>>(f))
      return int(KQKRPs);
    if (is_a<ScalingFunction<KBPsK>>(f))
      return int(KBPsK);
    if (is_a<ScalingFunction<KPsK>>(f))
      return int(KPsK);
    if (is_a<ScalingFunction<KPKP>>(f))
      return int(KPKP);
    return -2;
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.fen);
    mi = info(tc.fen);
    EXPECT_FALSE(mi.specialized_eval_exists());
    EXPECT_EQ(type_of(mi.scaling_function(WHITE)), tc.whiteType);
    EXPECT_EQ(type_of(mi.scaling_function(BLACK)), tc.blackType);
    for (Color c = WHITE; c <= BLACK; c++) {
      if (mi.scaling_function(c)) {
        EXPECT_EQ(mi.scaling_function(c)->color(), c);
      }
    }
  }
}

// Kings and pawns only; one non-pawn piece each, of one kind.
TEST_F(MaterialTest, EndgameKinds) {
  struct Case {
    const char* fen;
    bool purePawn, singleSame;
  };
  const Case cases[] = {
    { "k7/pp6/8/8/8/8/PPPP4/K7 w - -", true, false },
    { "4k3/8/8/8/8/8/8/4K3 w - -", true, false },
    { "4k3/4p3/3n4/8/8/3B4/3PP3/4K3 w - -", false, true },  // bishop against knight
    { "4k3/4p3/3b4/8/8/3N4/3PP3/4K3 w - -", false, true },  // knight against bishop
    { "4k3/4p3/3b4/8/8/3B4/3PP3/4K3 w - -", false, true },
    { "4k3/4p3/3r4/8/8/3R4/3PP3/4K3 w - -", false, true },
    { "4k3/4p3/3q4/8/8/3Q4/3PP3/4K3 w - -", false, true },
    { "4k3/4p3/3b4/8/8/3R4/3PP3/4K3 w - -", false, false },  // rook against bishop
    { "4k3/4p3/3r4/8/8/3Q4/3PP3/4K3 w - -", false, false },
    { "4k3/4p3/8/8/8/3B4/3PP3/4K3 w - -", false, false },     // one side has no piece
    { "4k3/4p3/3n4/8/8/2NB4/3PP3/4K3 w - -", false, false },  // two pieces against one
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EXPECT_EQ(c.purePawn, is_pure_pawn_eg(pos)) << c.fen;
    EXPECT_EQ(c.singleSame, is_single_same_piece_eg(pos)) << c.fen;
  }
}

// Bare kings have material key 0: on a fresh table the entry must still be
// computed (the draw rule), and the repeat probe (a real hit) gives the same.
TEST_F(MaterialTest, BareKingsOnFreshAndWrittenSlot) {
  MaterialInfoTable table(1024);
  Position pos(BareKingsFen);
  ASSERT_EQ(pos.get_material_key(), Key(0));
  MaterialInfo* first = table.get_material_info(pos);
  ASSERT_TRUE(is_a<EvaluationFunction<KmmKm>>(first->evaluation_function()));
  EXPECT_EQ(first->game_phase(), PHASE_ENDGAME);
  EXPECT_EQ(first->evaluate(pos), VALUE_DRAW);
  MaterialInfo copy = *first;
  MaterialInfo* second = table.get_material_info(pos);
  EXPECT_EQ(first, second);
  expect_same_info(copy, *second);
}

TEST_F(MaterialTest, SameCountsShareOneEntry) {
  MaterialInfoTable table(1024);
  Position a("r3k3/8/8/8/8/8/8/RN2K3 w - -"), b("4k3/8/2r5/8/8/5N2/8/4K2R b - -");
  ASSERT_EQ(a.get_material_key(), b.get_material_key());
  EXPECT_EQ(table.get_material_info(a), table.get_material_info(b));
}

// With two slots the configurations evict each other; every probe must still give
// what a large table computes (bare kings included).
TEST_F(MaterialTest, CollidingConfigurationsRecomputeIdentically) {
  MaterialInfoTable big(1024), tiny(2);
  std::vector<Position> positions;
  std::vector<MaterialInfo> reference;
  for (const char* fen : MixedFens) {
    positions.emplace_back(fen);
    reference.push_back(*big.get_material_info(positions.back()));
  }
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < positions.size(); i++) {
      size_t k = round == 1 ? positions.size() - 1 - i : i;
      SCOPED_TRACE(MixedFens[k]);
      expect_same_info(reference[k], *tiny.get_material_info(positions[k]));
    }
}

// A scaling function without an opinion leaves the default factor in charge.
TEST_F(MaterialTest, ScaleFactorFallsBackToDefault) {
  MaterialInfoTable table(1024);
  Position pos("4k3/8/8/8/8/8/PP6/4K3 w - -");
  MaterialInfo* mi = table.get_material_info(pos);
  ASSERT_NE(mi->scaling_function(WHITE), nullptr);
  EXPECT_EQ(mi->scale_factor(pos, WHITE), SCALE_FACTOR_NORMAL);
  EXPECT_EQ(mi->scale_factor(pos, BLACK), SCALE_FACTOR_ZERO);
}

TEST_F(MaterialTest, RegistryKeysAndColours) {
  EXPECT_EQ(EndgameFunctions::swapColors("KBNK"), "KKBN");
  EXPECT_EQ(EndgameFunctions::swapColors("KRPPKRP"), "KRPKRPP");
  EXPECT_EQ(EndgameFunctions::swapColors("KRKP"), "KPKR");

  struct Case {
    const char* code;
    const char* fen;  // a real position with that material, White first
  } cases[] = {
    { "KBNK", "4k3/8/8/8/8/8/8/1NB1K3 w - -" },        { "KKBN", "1nb1k3/8/8/8/8/8/8/4K3 w - -" },
    { "KRPPKRP", "r3k3/4p3/8/8/8/8/3PP3/R3K3 w - -" }, { "KRPKRPP", "r3k3/3pp3/8/8/8/8/4P3/R3K3 w - -" },
    { "KQKR", "r3k3/8/8/8/8/8/8/3QK3 w - -" },         { "KK", BareKingsFen },
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.code);
    EXPECT_EQ(EndgameFunctions::buildKey(tc.code), Position(tc.fen).get_material_key());
  }

  EndgameFunctions funcs;
  funcs.add<ScalingFunction<KRPKR>>("KRPKR");
  funcs.add<EvaluationFunction<KNNK>>("KNNK");
  funcs.add<EvaluationFunction<KPK>>("KNNK");  // the first function under a key stays

  Key whiteKey = Position("r3k3/8/8/8/8/8/4P3/R3K3 w - -").get_material_key();
  Key blackKey = Position("r3k3/4p3/8/8/8/8/8/R3K3 w - -").get_material_key();
  EndgameScalingFunctionBase* w = funcs.get<EndgameScalingFunctionBase>(whiteKey);
  EndgameScalingFunctionBase* b = funcs.get<EndgameScalingFunctionBase>(blackKey);
  ASSERT_TRUE(is_a<ScalingFunction<KRPKR>>(w));
  ASSERT_TRUE(is_a<ScalingFunction<KRPKR>>(b));
  EXPECT_EQ(w->color(), WHITE);
  EXPECT_EQ(b->color(), BLACK);
  EXPECT_EQ(funcs.get<EndgameEvaluationFunctionBase>(whiteKey), nullptr);

  EndgameEvaluationFunctionBase* nn = funcs.get<EndgameEvaluationFunctionBase>(
      EndgameFunctions::buildKey("KKNN"));
  EXPECT_TRUE(is_a<EvaluationFunction<KNNK>>(nn));
  EXPECT_EQ(nn->color(), BLACK);
  // Reached by a material rule, never by key.
  EXPECT_EQ(funcs.get<EndgameEvaluationFunctionBase>(EndgameFunctions::buildKey("KQQK")), nullptr);
}

TEST_F(MaterialTest, AllocationFailureEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer allocator aborts on its own before returning null";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({ MaterialInfoTable huge(1u << 31); }, ::testing::ExitedWithCode(1),
              "Failed to allocate [0-9]+ bytes for material hash table\\.");
#endif
}

}  // namespace
