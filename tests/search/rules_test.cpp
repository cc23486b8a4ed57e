// The search's tables and per-move rules: reduction, futility and move-count
// tables, extensions and their cap, when a table entry may end a node, the pruning
// safety and connected-threat tests, and the PV, history and killer bookkeeping.
#include <gtest/gtest.h>

#include <string>

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/rules.h"
#include "search/search.h"
#include "search/tt.h"
#include "tests/search/search_fixture.h"
#include "tests/test_support.h"

namespace {

// The rules as a search sets them: each search takes the extension amounts and
// "Zugzwang detection" from the options record it is given, here the one the front
// end fills from its option table.
class RulesTest : public InProcessSearch {
protected:
  static SearchRules rules_of(const SearchOptions& options) { return options.rules; }
  static SearchRules default_rules() { return rules_of(read_search_options()); }
};

Move legal(const Position& pos, const std::string& text) {
  Move m = test_support::find_move(pos, text);
  if (m == MOVE_NONE)
    ADD_FAILURE() << "no legal move " << text;
  return m;
}

Move squares(const char* text) {
  return make_move(square_from_string(std::string(text, 2)), square_from_string(std::string(text + 2, 2)));
}

TEST_F(RulesTest, ReductionTablesMatchTheirSampleRows) {
  const int mc[16] = { 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 63 };
  struct Row {
    int hd;
    int pv[16];
    int nonPv[16];
  };
  const Row rows[] = {
    { 2,
      { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
      { 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2 } },
    { 4,
      { 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2 },
      { 0, 0, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4 } },
    { 8,
      { 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3 },
      { 0, 0, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6 } },
    { 16,
      { 0, 0, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4 },
      { 0, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8 } },
    { 63,
      { 0, 0, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6 },
      { 0, 2, 4, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10, 11, 11, 12 } },
  };
  for (const Row& r : rows)
    for (int i = 0; i < 16; i++) {
      EXPECT_EQ(PVReductionMatrix[r.hd][mc[i]], r.pv[i]) << r.hd << " " << mc[i];
      EXPECT_EQ(NonPVReductionMatrix[r.hd][mc[i]], r.nonPv[i]) << r.hd << " " << mc[i];
    }
  for (int i = 0; i < 64; i++) {
    EXPECT_EQ(PVReductionMatrix[0][i] | PVReductionMatrix[i][0], 0);
    EXPECT_EQ(NonPVReductionMatrix[0][i] | NonPVReductionMatrix[i][0], 0);
  }
  EXPECT_EQ(nonpv_reduction(Depth(8), 8), Depth(2));
  EXPECT_EQ(pv_reduction(Depth(8), 8), Depth(0));
  // Depths and move numbers past the table use its last row and column.
  EXPECT_EQ(nonpv_reduction(Depth(200), 300), Depth(NonPVReductionMatrix[63][63]));
}

TEST_F(RulesTest, FutilityTables) {
  const int base[14] = { 224, 336, 448, 448, 560, 560, 672, 672, 672, 672, 784, 784, 784, 784 };
  for (int d = 2; d < 16; d++)
    for (int mc = 0; mc < 64; mc++)
      EXPECT_EQ(FutilityMarginsMatrix[d][mc], base[d - 2] - 8 * mc);
  EXPECT_EQ(FutilityMarginsMatrix[1][5], -40);
  EXPECT_EQ(futility_margin(Depth(2), 3), Value(200));
  EXPECT_EQ(futility_margin(Depth(13), 100), Value(784 - 8 * 63));
  EXPECT_EQ(futility_margin(Depth(-3), 0), Value(0));
  EXPECT_EQ(futility_margin(Depth(14), 0), Value(60002));

  const int counts[32] = { 4,  4,  4,  5,   5,   5,   7,   7,   11,  11,  11,  19,   19,   19,   35,   35,
                           67, 67, 67, 131, 131, 131, 259, 259, 515, 515, 515, 1027, 1027, 1027, 2051, 2051 };
  for (int d = 0; d < 32; d++)
    EXPECT_EQ(futility_move_count(Depth(d)), counts[d]);
  EXPECT_EQ(futility_move_count(Depth(32)), 512);
  EXPECT_EQ(razor_margin(Depth(6)), Value(512 + 96));
}

TEST_F(RulesTest, MateValues) {
  EXPECT_TRUE(value_is_mate(Value(29900)));
  EXPECT_TRUE(value_is_mate(Value(-29900)));
  EXPECT_FALSE(value_is_mate(Value(29899)));
  EXPECT_FALSE(value_is_mate(Value(-29899)));
}

struct ExtensionCase {
  const char* fen;
  const char* move;
  bool pvNode, moveIsCheck, singleEvasion;
  int expected;
  bool dangerous;
};

TEST_F(RulesTest, Extensions) {
  const ExtensionCase cases[] = {
    // Check and single evasion add up, capped at one ply.
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", true, true, true, 2, true },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", false, true, false, 1, true },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", false, false, false, 0, false },
    // A safe capture of a piece adds half a ply at PV nodes only.
    { "4k3/8/8/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", true, false, false, 1, true },
    { "4k3/8/8/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", false, false, false, 0, false },
    // A losing one does not (the queen is lost to the pawn).
    { "4k3/2p5/3n4/8/8/8/8/3QK3 w - - 0 1", "d1d6", true, false, false, 0, false },
    // The capture leaves a pure pawn ending.
    { "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", false, false, false, 2, true },
    // A quiet push to the seventh, also a passed pawn.
    { "4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", false, false, false, 1, true },
    { "4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", true, false, false, 2, true },
    // A passed pawn that is not on the seventh: dangerous even without extension.
    { "4k3/8/8/8/8/1P6/8/4K3 w - - 0 1", "b3b4", false, false, false, 0, true },
    { "4k3/p7/8/8/8/1P6/8/4K3 w - - 0 1", "b3b4", false, false, false, 0, false },
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position pos(c.fen);
    Move m = legal(pos, c.move);
    bool dangerous = !c.dangerous;
    Depth ext = extension(pos, m, c.pvNode, pos.move_is_capture_or_promotion(m), c.moveIsCheck,
                          c.singleEvasion, false, &dangerous, default_rules());
    EXPECT_EQ(int(ext), c.expected);
    EXPECT_EQ(dangerous, c.dangerous);
  }
}

// Each extension amount is its option's value, at PV and at other nodes apart.
TEST_F(RulesTest, ExtensionsFollowTheirOptions) {
  Position pos("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move m = legal(pos, "g1f3");
  const std::string before = get_option_value_string(OptionCheckExtensionNonPV);
  for (const char* value : { "0", "2" }) {
    SCOPED_TRACE(std::string("Check Extension (non-PV nodes) ") + value);
    set_option_value(OptionCheckExtensionNonPV, value);
    const SearchRules rules = default_rules();
    bool dangerous = false;
    EXPECT_EQ(int(extension(pos, m, false, false, true, false, false, &dangerous, rules)), std::stoi(value));
    EXPECT_EQ(int(extension(pos, m, true, false, true, false, false, &dangerous, rules)),
              2);  // the PV amount
  }
  set_option_value(OptionCheckExtensionNonPV, before);
}

TEST_F(RulesTest, TableEntryEndsNode) {
  struct Case {
    Value value;
    ValueType type;
    Depth entryDepth;
    Value beta;
    bool allowNull, zug, expected;
  };
  const Case cases[] = {
    { Value(100), VALUE_TYPE_LOWER, Depth(8), Value(50), true, false, true },
    { Value(100), VALUE_TYPE_LOWER, Depth(8), Value(150), true, false, false },  // bound wrong way
    { Value(100), VALUE_TYPE_UPPER, Depth(8), Value(150), true, false, true },
    { Value(100), VALUE_TYPE_EXACT, Depth(8), Value(100), true, false, true },
    { Value(100), VALUE_TYPE_LOWER, Depth(4), Value(50), true, false, false },   // too shallow
    { Value(29950), VALUE_TYPE_LOWER, Depth(0), Value(50), true, false, true },  // mate beyond beta
    { Value(-29950), VALUE_TYPE_UPPER, Depth(0), Value(50), true, false, true },
    { Value(29950), VALUE_TYPE_UPPER, Depth(0), Value(50), true, false, false },
    { Value(100), VALUE_TYPE_NONE, Depth(8), Value(50), true, false, false },
    { Value(100), VALUE_TYPE_NS_LO, Depth(8), Value(50), false, false, true },
    { Value(100), VALUE_TYPE_NS_LO, Depth(8), Value(50), true, true, true },
    { Value(100), VALUE_TYPE_NS_LO, Depth(8), Value(50), false, true, false },  // zugzwang guard
  };
  for (const Case& c : cases) {
    SearchOptions options = read_search_options();
    options.rules.ZugDetection = c.zug;
    TTEntry e(1, value_to_tt(c.value, 5), c.type, c.entryDepth, MOVE_NONE, 0);
    EXPECT_EQ(ok_to_use_TT(&e, Depth(8), c.beta, 5, c.allowNull, rules_of(options)), c.expected)
        << c.value << " " << c.type << " " << c.entryDepth << " " << c.beta;
  }
}

TEST_F(RulesTest, RefineEvalTakesTighterBound) {
  TTEntry lower(1, Value(300), VALUE_TYPE_LOWER, Depth(4), MOVE_NONE, 0);
  TTEntry upper(1, Value(-300), VALUE_TYPE_UPPER, Depth(4), MOVE_NONE, 0);
  EXPECT_EQ(refine_eval(nullptr, Value(10), 3), Value(10));
  EXPECT_EQ(refine_eval(&lower, Value(10), 3), Value(300));
  EXPECT_EQ(refine_eval(&lower, Value(400), 3), Value(400));
  EXPECT_EQ(refine_eval(&upper, Value(10), 3), Value(-300));
  EXPECT_EQ(refine_eval(&upper, Value(-400), 3), Value(-400));
}

TEST_F(RulesTest, PruningSafetyAgainstThreat) {
  struct Case {
    const char* fen;
    const char* threat;
    const char* move;
    bool prunable;
  };
  const Case cases[] = {
    // The bishop threatens the knight: moving the knight, or defending it, is kept.
    { "4k3/8/8/8/1b6/2N5/8/3R3K w - - 0 1", "b4c3", "c3e4", false },
    { "4k3/8/8/8/1b6/2N5/8/3R3K w - - 0 1", "b4c3", "d1d3", false },
    { "4k3/8/8/8/1b6/2N5/8/3R3K w - - 0 1", "b4c3", "h1g1", true },
    // Blocking a rook's capture: kept only when the blocker is safe.
    { "r3k3/8/8/8/2N5/8/B7/4K3 w - - 0 1", "a8a2", "c4a5", true },
    { "r3k3/8/8/8/1PN5/8/B7/4K3 w - - 0 1", "a8a2", "c4a5", false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position pos(c.fen);
    EXPECT_EQ(ok_to_prune(pos, legal(pos, c.move), squares(c.threat)), c.prunable);
  }
}

TEST_F(RulesTest, ThreatConnectedToPreviousMove) {
  // Black's knight came to c6; white to move.
  Position pos("r1bqkbnr/pppppppp/2n5/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
  Move m1 = squares("b8c6");
  EXPECT_TRUE(connected_moves(pos, m1, squares("c6d4")));  // the same piece again
  EXPECT_TRUE(connected_moves(pos, m1, squares("a8b8")));  // into the vacated square
  EXPECT_TRUE(connected_moves(pos, m1, squares("e7e5")));  // defended by the moved knight
  EXPECT_FALSE(connected_moves(pos, m1, squares("a7a6")));
  EXPECT_FALSE(connected_moves(pos, m1, MOVE_NONE));

  // Black's rook moved to e8 behind its bishop; the bishop's move uncovers check.
  Position dc("4r1k1/8/8/8/4b3/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(connected_moves(dc, squares("a8e8"), squares("e4b7")));
  // A slider passing through the square the previous move left.
  Position through("4k3/8/8/8/8/8/8/r3K2n w - - 0 1");
  EXPECT_TRUE(connected_moves(through, squares("c1h1"), squares("a1d1")));
}

TEST_F(RulesTest, PvHistoryAndKillerBookkeeping) {
  static SearchStack ss[PLY_MAX_PLUS_2];
  for (int i = 0; i < PLY_MAX_PLUS_2 - 2; i++) {
    ss[i].init(i);
    ss[i].initKillers();
  }
  Move a = squares("e2e4"), b = squares("e7e5"), c = squares("g1f3");
  ss[3].pv[3] = b;
  ss[3].pv[4] = c;
  ss[3].pv[5] = MOVE_NONE;
  ss[2].currentMove = a;
  update_pv(ss, 2);
  EXPECT_EQ(ss[2].pv[2], a);
  EXPECT_EQ(ss[2].pv[3], b);
  EXPECT_EQ(ss[2].pv[4], c);
  EXPECT_EQ(ss[2].pv[5], MOVE_NONE);

  update_killers(a, ss[2]);
  update_killers(a, ss[2]);
  EXPECT_EQ(ss[2].killers[0], a);
  EXPECT_EQ(ss[2].killers[1], MOVE_NONE);
  update_killers(c, ss[2]);
  EXPECT_EQ(ss[2].killers[0], c);
  EXPECT_EQ(ss[2].killers[1], a);
  EXPECT_TRUE(move_is_killer(a, ss[2]));
  EXPECT_FALSE(move_is_killer(b, ss[2]));

  Position pos("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move searched[3] = { squares("d2d4"), squares("g1f3"), squares("e2e4") };
  H.clear();
  update_history(pos, searched[0], Depth(6), searched, 1);
  EXPECT_EQ(H.move_ordering_score(WP, SQ_D4), 36);
  EXPECT_EQ(H.move_ordering_score(WN, SQ_F3), 0);
  update_history(pos, searched[2], Depth(4), searched, 3);
  EXPECT_EQ(H.move_ordering_score(WP, SQ_E4), 16);
  EXPECT_EQ(H.move_ordering_score(WP, SQ_D4), 36 - 16);
  EXPECT_EQ(H.move_ordering_score(WN, SQ_F3), -16);
  H.clear();
}

}  // namespace
