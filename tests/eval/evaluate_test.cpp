// Evaluation driver: weights, blending and rounding, endgame bonuses, king danger
// and mate threats, and the colour symmetry of the whole evaluation.
#include "eval/evaluate.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

const ::testing::Environment* const evalEnvironment = ::testing::AddGlobalTestEnvironment(
    new test_support::EngineEnvironment);

const char* const WeightOptions[] = { OptionMobilityMidgame,
                                      OptionMobilityEndgame,
                                      OptionPawnStructureMidgame,
                                      OptionPawnStructureEndgame,
                                      OptionPassedPawnsMidgame,
                                      OptionPassedPawnsEndgame,
                                      OptionSpace,
                                      OptionAggressiveness,
                                      OptionCowardice };

void set_weight_options(const std::string& value) {
  for (const char* name : WeightOptions)
    set_option_value(name, value);
}

// Puts the weight options back to their defaults when a test is done with them.
struct DefaultWeightsGuard {
  ~DefaultWeightsGuard() {
    set_weight_options("100");
    set_option_value(OptionUCIAnalyseMode, "false");
  }
};

// The search reads the weights for the side to move at the root; so do the tests.
Value evaluate_as_search(const Position& pos, EvalInfo& ei) {
  read_weights(pos.side_to_move(), read_eval_weights());
  return evaluate(pos, ei, test_support::eval_caches());
}

Value evaluate_as_search(const Position& pos) {
  EvalInfo ei;
  return evaluate_as_search(pos, ei);
}

// What evaluate must return for pos given the score it accumulated in ei, wherever
// the material entry's scale factors apply (not with opposite-coloured bishops,
// which scale by a rule of their own): the phase blend of the score, plus the
// material entry's endgame bonus, from the side to move's point of view; a mate
// threat for the side to move turns it into eight queens minus that.
int expected_result(const Position& pos, const EvalInfo& ei) {
  ScaleFactor sf[2] = { ei.mi->scale_factor(pos, WHITE), ei.mi->scale_factor(pos, BLACK) };
  int white = int(scale_by_game_phase(ei.value, ei.mi->game_phase(), sf)) + ei.mi->endgame_bonus();
  int v = pos.side_to_move() == WHITE ? white : -white;
  return ei.mateThreat[pos.side_to_move()] == MOVE_NONE ? v : 8 * int(QueenValueMidgame) - v;
}

Bitboard flip_bb(Bitboard b) { return __builtin_bswap64(b); }

// Positions from random legal games, captures preferred 30% of the time so that
// the games also reach endgames.
std::vector<Position> random_game_positions(int games, int maxPlies, unsigned seed,
                                            const std::string& startFen = StartFen) {
  std::vector<Position> out;
  std::mt19937 rng(seed);
  std::vector<StateInfo> states(maxPlies);
  for (int g = 0; g < games; g++) {
    Position pos(startFen);
    for (int ply = 0; ply < maxPlies; ply++) {
      MoveStack mlist[MAX_MOVES];
      MoveStack* last = generate_moves(pos, mlist);
      int n = int(last - mlist);
      if (n == 0)
        break;
      std::vector<Move> captures;
      for (int i = 0; i < n; i++)
        if (pos.move_is_capture(mlist[i].move))
          captures.push_back(mlist[i].move);
      Move m = (!captures.empty() && rng() % 10 < 3) ? captures[rng() % captures.size()]
                                                     : mlist[rng() % n].move;
      pos.do_move(m, states[ply]);
      out.push_back(Position(pos));
    }
  }
  return out;
}

TEST(Evaluate, StartFenIsHalfTempoForEitherSide) {
  for (const char* fen : { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -" }) {
    Position pos(fen);
    EvalInfo ei;
    EXPECT_EQ(24, int(evaluate_as_search(pos, ei))) << fen;
    EXPECT_EQ(0, int(ei.futilityMargin[WHITE]));
    EXPECT_EQ(0, int(ei.futilityMargin[BLACK]));
  }
}

// Blending, factor choice, truncation toward zero, then the grain toward minus infinity.
TEST(Evaluate, ScaleByGamePhaseRoundsToGrain) {
  struct Case {
    int mg, eg, phase, fw, fb, expected;
  };
  const Case cases[] = {
    { 9, 0, 128, 64, 64, 8 },    { -9, 0, 128, 64, 64, -16 }, { 8, 0, 128, 64, 64, 8 },
    { -8, 0, 128, 64, 64, -8 },  { -1, 0, 128, 64, 64, -8 },  { 0, 0, 128, 64, 64, 0 },
    { 0, 100, 0, 64, 64, 96 },   { 0, 100, 0, 32, 64, 48 },   { 0, 100, 0, 0, 64, 0 },
    { 0, -100, 0, 0, 64, -104 }, { 0, -100, 0, 64, 0, 0 },    { 100, 200, 64, 64, 64, 144 },
    { -1, 0, 64, 64, 64, 0 },  // -0.5 truncates to 0 before the grain
    { 0, -1, 0, 64, 32, 0 },   // -0.5 after scaling truncates to 0
    { 0, -9, 0, 64, 64, -16 },
  };
  for (const Case& c : cases) {
    ScaleFactor sf[2] = { ScaleFactor(c.fw), ScaleFactor(c.fb) };
    EXPECT_EQ(c.expected, int(scale_by_game_phase(make_score(c.mg, c.eg), Phase(c.phase), sf)))
        << "mg " << c.mg << " eg " << c.eg << " phase " << c.phase;
  }
}

// The bonus is counted for White and converted like the rest of the evaluation.
TEST(Evaluate, EndgameBonusesByPawnDifference) {
  struct Case {
    const char* fen;
    int whiteBonus;
  };
  const Case cases[] = {
    { "k7/pp6/8/8/8/8/PPPP4/K7 w - -", 70 },      { "k7/pp6/8/8/8/8/PPPP4/K7 b - -", 70 },
    { "k7/pppp4/8/8/8/8/PP6/K7 w - -", -70 },     { "k7/pppp4/8/8/8/8/PP6/K7 b - -", -70 },
    { "k7/8/8/8/8/8/PPPPPPPP/K7 b - -", 109 },    { "4k3/4p3/3n4/8/8/3B4/3PP3/4K3 w - -", 20 },
    { "4k3/4p3/3n4/8/8/3B4/3PP3/4K3 b - -", 20 }, { "4k3/3pp3/3r4/8/8/3R4/4P3/4K3 w - -", -20 },
    { "4k3/4p3/3b4/8/8/3R4/3PP3/4K3 w - -", 0 },  { "4k3/4pp2/3n4/8/8/3B4/3PP3/4K3 b - -", 0 },
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EvalInfo ei;
    int v = evaluate_as_search(pos, ei);
    ASSERT_FALSE(ei.mi->specialized_eval_exists()) << c.fen;
    EXPECT_EQ(c.whiteBonus, ei.mi->endgame_bonus()) << c.fen;
    // Added after the rounding: the rest of the value stays on the grain.
    int sign = pos.side_to_move() == WHITE ? 1 : -1;
    EXPECT_EQ(0, (v - sign * c.whiteBonus) % 8) << c.fen;
    EXPECT_EQ(expected_result(pos, ei), v) << c.fen;
  }
}

// With one bishop each on squares of opposite colours the stronger side's chances
// shrink: the same material with the bishops on one colour is worth clearly more
// (about twice as much with only bishops and pawns left, a quarter more with rooks).
TEST(Evaluate, OppositeColouredBishopsScaleTheEndgameDown) {
  struct Case {
    const char* opposite;
    const char* same;
    int num, den;
  };
  const Case cases[] = {
    { "4k3/8/8/8/2b5/8/PPP5/2B1K3 w - -", "4k3/8/8/8/3b4/8/PPP5/2B1K3 w - -", 2, 3 },
    { "r3k3/8/8/8/2b5/8/PPP5/R1B1K3 w - -", "r3k3/8/8/8/3b4/8/PPP5/R1B1K3 w - -", 7, 8 },  // rooks too
  };
  for (const Case& c : cases) {
    Position opposite(c.opposite), same(c.same);
    ASSERT_TRUE(opposite.opposite_colored_bishops()) << c.opposite;
    ASSERT_FALSE(same.opposite_colored_bishops()) << c.same;
    int vo = evaluate_as_search(opposite), vs = evaluate_as_search(same);
    EXPECT_GT(vo, 0) << c.opposite;
    EXPECT_LT(vo * c.den, vs * c.num) << c.opposite << ": " << vo << " against " << vs;
  }
}

TEST(Evaluate, SpecialisedEvaluationShortCuts) {
  for (const char* fen : { "8/8/8/4k3/8/8/8/R3K3 w - -", "8/8/8/4k3/8/8/8/R3K3 b - -",
                           "8/8/8/4k3/8/8/8/4K3 w - -", "8/2n5/8/4k3/8/8/8/4K3 b - -" }) {
    Position pos(fen);
    EvalInfo ei;
    Value v = evaluate_as_search(pos, ei);
    ASSERT_NE(nullptr, ei.mi) << fen;
    ASSERT_TRUE(ei.mi->specialized_eval_exists()) << fen;
    EXPECT_EQ(int(ei.mi->evaluate(pos)), int(v)) << fen;
    EXPECT_EQ(nullptr, ei.pi) << fen;  // the pawn cache is not probed
    EXPECT_EQ(0, int(ei.futilityMargin[WHITE]));
    EXPECT_EQ(0, int(ei.futilityMargin[BLACK]));
  }
}

// Black king g8 behind f7/g7 without its h-pawn, White queen h5 and bishop d3: Qh7 is
// a supported contact check with no escape. The attack units, worked out by hand:
// attackers 2 x weight 7 / 2 = 7, 3 x (2 undefended + 4 adjacent attacks) = 18,
// InitKingDanger[g1] = 0, shelter 128 / 32 = 4, contact check 3 (x2 with White to
// move), mate threat 3. Without the mate search (White in check) or with Black to
// move the units are lower; the margin is SafetyTable[units] x weight / 256, the
// weight being Aggressiveness (259) when the root side is White, Cowardice (247)
// when it is Black.
TEST(Evaluate, KingDangerAndQueenContactMate) {
  struct Case {
    const char* fen;
    Move threat;
    int blackMargin;
  };
  const Case cases[] = {
    { "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 w - -", make_move(SQ_H5, SQ_H7), 360 * 259 / 256 },  // units 30
    { "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 b - -", make_move(SQ_H5, SQ_H7), 291 * 247 / 256 },  // units 27
    { "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPb/R5K1 w - -", MOVE_NONE, 291 * 259 / 256 },  // in check: 27
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EvalInfo ei;
    int v = evaluate_as_search(pos, ei);
    EXPECT_EQ(2, ei.kingAttackersCount[WHITE]) << c.fen;
    EXPECT_EQ(7, ei.kingAttackersWeight[WHITE]) << c.fen;
    EXPECT_EQ(4, ei.kingAdjacentZoneAttacksCount[WHITE]) << c.fen;
    EXPECT_EQ(int(c.threat), int(ei.mateThreat[WHITE])) << c.fen;
    EXPECT_EQ(MOVE_NONE, ei.mateThreat[BLACK]) << c.fen;
    EXPECT_EQ(c.blackMargin, int(ei.futilityMargin[BLACK])) << c.fen;
    EXPECT_EQ(0, int(ei.futilityMargin[WHITE])) << c.fen;  // Black has no queen
    if (!pos.opposite_colored_bishops()) {
      EXPECT_EQ(expected_result(pos, ei), v) << c.fen;
    }
  }

  // A knight on f6 guards h7: no contact check, no mate. Without the f7 pawn the
  // king escapes there.
  for (const char* fen :
       { "5rk1/ppp2pp1/5n2/7Q/8/3B4/PPP2PPP/R5K1 w - -", "5rk1/ppp3p1/8/7Q/8/3B4/PPP2PPP/R5K1 w - -" }) {
    Position pos(fen);
    EvalInfo ei;
    evaluate_as_search(pos, ei);
    EXPECT_EQ(MOVE_NONE, ei.mateThreat[WHITE]) << fen;
  }

  // Without the rook the attacker lacks queen-plus-rook material: no king danger.
  Position pos("6k1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/6K1 w - -");
  EvalInfo ei;
  evaluate_as_search(pos, ei);
  EXPECT_EQ(0, int(ei.futilityMargin[BLACK]));
  EXPECT_EQ(MOVE_NONE, ei.mateThreat[WHITE]);
}

// In analysis mode both kings are weighed by the average of the two weights:
// Cowardice 50 gives (247 x 128 / 256) = 123, Aggressiveness 150 gives 259 x 384 /
// 256 = 388, so both become (123 + 388) / 2 = 255.
TEST(Evaluate, AnalyseModeAveragesKingSafetyWeights) {
  DefaultWeightsGuard guard;
  set_option_value(OptionCowardice, "50");
  set_option_value(OptionAggressiveness, "150");
  set_option_value(OptionUCIAnalyseMode, "true");

  for (const char* fen :
       { "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 w - -", "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 b - -" }) {
    Position pos(fen);
    EvalInfo ei;
    evaluate_as_search(pos, ei);
    int units = pos.side_to_move() == WHITE ? 30 : 27;
    int table = units == 30 ? 360 : 291;
    EXPECT_EQ(table * 255 / 256, int(ei.futilityMargin[BLACK])) << fen << " units " << units;
  }

  set_option_value(OptionUCIAnalyseMode, "false");
  Position pos("5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 b - -");
  EvalInfo ei;
  evaluate_as_search(pos, ei);  // Black is the root side: its king gets Cowardice
  EXPECT_EQ(291 * 123 / 256, int(ei.futilityMargin[BLACK]));
}

// Evaluates a few positions before any read_weights, then with all nine weight
// options at 0 and at their defaults; exits 0 when the first two agree everywhere
// and the defaults change every one of them.
[[noreturn]] void compare_unread_weights_and_exit() {
  const char* fens[] = {
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -",
    "5rk1/ppp2pp1/8/7Q/8/3B4/PPP2PPP/R5K1 b - -",
    "8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - -",
  };
  std::vector<int> before, zero, normal;
  for (const char* fen : fens) {
    Position pos(fen);
    EvalInfo ei;
    before.push_back(evaluate(pos, ei, test_support::eval_caches()));
  }
  set_weight_options("0");
  for (const char* fen : fens)
    zero.push_back(evaluate_as_search(Position(fen)));
  set_weight_options("100");
  for (const char* fen : fens)
    normal.push_back(evaluate_as_search(Position(fen)));

  bool ok = true;
  for (size_t i = 0; i < before.size(); i++) {
    std::fprintf(stderr, "%s: unread %d, zero weights %d, default weights %d\n", fens[i], before[i], zero[i],
                 normal[i]);
    ok = ok && before[i] == zero[i] && before[i] != normal[i];
  }
  std::exit(ok ? 0 : 1);
}

// Limits the address space to a little more than is in use, then asks for the
// caches of every thread (not under the sanitizers, see below).
[[maybe_unused]] void allocate_caches_without_memory() {
  long pages = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages;
  rlimit lim;
  lim.rlim_cur = lim.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 256 * 1024;
  setrlimit(RLIMIT_AS, &lim);
  // Every set is tried: each that fails says so (and is not ready), and none ends
  // the process.
  EvalCaches* caches = new EvalCaches[MAX_THREADS];
  int failed = 0;
  for (int i = 0; i < MAX_THREADS; i++)
    if (!caches[i].create())
      failed += !caches[i].ready() ? 1 : 100;
  std::exit(failed >= 1 && failed < 100 ? 0 : 3);
}

// Until the first search reads them, every weight is zero: the same evaluation as
// with all nine weight options at 0. Runs in a fresh process so that no other test
// has read the weights before.
TEST(EvaluateDeathTest, WeightsAreZeroUntilFirstRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(compare_unread_weights_and_exit(), ::testing::ExitedWithCode(0), "");
}

// A failed cache allocation is the caller's to handle: create says so, and the
// process goes on.
TEST(EvaluateDeathTest, CacheAllocationFailureIsReportedNotFatal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under the sanitizers";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocate_caches_without_memory(), ::testing::ExitedWithCode(0), "");
#endif
}

// One evaluation with what the checks need from the cache entries, taken before
// the next evaluation can overwrite them.
struct Evaluation {
  EvalInfo ei;
  int value, expected, bonus;
  bool specialised, oppositeBishops, passedPawns;
};

Evaluation evaluate_fully(const Position& pos) {
  Evaluation e;
  e.value = evaluate_as_search(pos, e.ei);
  e.specialised = e.ei.mi->specialized_eval_exists();
  if (e.specialised)
    return e;
  e.oppositeBishops = pos.opposite_colored_bishops();
  e.expected = expected_result(pos, e.ei);
  e.bonus = e.ei.mi->endgame_bonus();
  e.passedPawns = e.ei.pi->passed_pawns() != 0;
  return e;
}

struct SymmetryCounts {
  int positions = 0, specialised = 0, kingDanger = 0, mateThreats = 0, passed = 0, offGrain = 0,
      oppositeBishops = 0;
};

// The whole evaluation is colour-symmetric. With the king-safety weights read for
// each position's own side to move, the score a position accumulates (White's view)
// is exactly the negation of its flipped copy's, and every attack set and counter is
// the mirror image. Only the rounding to the grain (toward minus infinity) breaks the
// symmetry of the result: from White's point of view and without the endgame bonus
// (which changes sign with the colours), both results lie on the grain and add up to
// 0, or to -8 where the blend itself fell between two grains.
void check_flip_symmetry(const Position& pos, SymmetryCounts& n) {
  Position flipped;
  flipped.flipped_copy(pos);
  Evaluation a = evaluate_fully(pos);
  Evaluation b = evaluate_fully(flipped);
  const EvalInfo &e1 = a.ei, &e2 = b.ei;
  Color us = pos.side_to_move(), them = opposite_color(us);
  SCOPED_TRACE(pos.to_fen());
  n.positions++;

  ASSERT_EQ(a.specialised, b.specialised);
  if (a.specialised) {
    ASSERT_EQ(a.value, b.value);
    n.specialised++;
    return;
  }

  ASSERT_EQ(int(mg_value(e1.value)), -int(mg_value(e2.value)));
  ASSERT_EQ(int(eg_value(e1.value)), -int(eg_value(e2.value)));
  ASSERT_EQ(int(mg_value(e1.mobility)), -int(mg_value(e2.mobility)));
  ASSERT_EQ(int(eg_value(e1.mobility)), -int(eg_value(e2.mobility)));
  for (Color c = WHITE; c <= BLACK; c++) {
    Color o = opposite_color(c);
    for (int pt = 0; pt < 8; pt++)
      ASSERT_EQ(flip_bb(e1.attackedBy[c][pt]), e2.attackedBy[o][pt]) << "colour " << c << " type " << pt;
    ASSERT_EQ(flip_bb(e1.kingZone[c]), e2.kingZone[o]);
    ASSERT_EQ(e1.kingAttackersCount[c], e2.kingAttackersCount[o]);
    ASSERT_EQ(e1.kingAttackersWeight[c], e2.kingAttackersWeight[o]);
    ASSERT_EQ(e1.kingAdjacentZoneAttacksCount[c], e2.kingAdjacentZoneAttacksCount[o]);
    ASSERT_EQ(int(e1.futilityMargin[c]), int(e2.futilityMargin[o]));
    ASSERT_EQ(e1.mateThreat[c] != MOVE_NONE, e2.mateThreat[o] != MOVE_NONE);
  }

  ASSERT_EQ(a.oppositeBishops, b.oppositeBishops);
  if (a.oppositeBishops)
    n.oppositeBishops++;
  else {
    ASSERT_EQ(a.expected, a.value);
    ASSERT_EQ(b.expected, b.value);
  }

  // Undo the mate-threat return, then compare the two results from White's view.
  int r1 = e1.mateThreat[us] != MOVE_NONE ? 8 * int(QueenValueMidgame) - a.value : a.value;
  int r2 = e2.mateThreat[them] != MOVE_NONE ? 8 * int(QueenValueMidgame) - b.value : b.value;
  int w1 = (us == WHITE ? r1 : -r1) - a.bonus;
  int w2 = (us == WHITE ? -r2 : r2) - b.bonus;  // the flipped copy's side to move is them
  ASSERT_EQ(-a.bonus, b.bonus);
  ASSERT_EQ(0, w1 % 8) << w1;
  ASSERT_EQ(0, w2 % 8) << w2;
  ASSERT_TRUE(w1 + w2 == 0 || w1 + w2 == -8) << w1 << " + " << w2;

  n.offGrain += (w1 + w2 == -8);
  n.kingDanger += (e1.futilityMargin[WHITE] || e1.futilityMargin[BLACK]);
  n.mateThreats += (e1.mateThreat[WHITE] || e1.mateThreat[BLACK]);
  n.passed += a.passedPawns;
}

// Terms that random games seldom reach: a bishop trapped on a7, unstoppable pawns
// racing each other (queening with check, controlling the other queening square,
// winning by distance), a rook behind a passed pawn.
const char* const RareTermFens[] = {
  "r3k2r/Bpp2ppp/1p6/8/8/8/PPP2PPP/R3K2R w KQkq -",
  "r3k2r/Bpp2ppp/1p6/8/8/8/PPP2PPP/R3K2R b KQkq -",
  "7k/8/8/P7/7p/8/8/K7 w - -",
  "7k/8/8/P7/7p/8/8/K7 b - -",
  "8/8/7k/P7/7p/K7/8/8 w - -",
  "8/8/7k/P7/7p/K7/8/8 b - -",
  "8/8/7k/P7/8/7p/K7/8 w - -",
  "8/8/6k1/1P6/8/7p/K7/8 b - -",
  "8/8/6k1/1P6/p7/8/8/6K1 w - -",
  "8/8/1k6/8/6Pp/8/1K6/8 b - -",
  "3r2k1/5ppp/8/3P4/8/8/5PPP/3R2K1 w - -",
  "r5k1/5ppp/8/P7/8/8/5PPP/r5K1 w - -",
};

TEST(Evaluate, ColourFlipSymmetryOverRandomGames) {
  std::vector<Position> positions = random_game_positions(40, 150, 20240611);
  for (const char* fen : RareTermFens)
    positions.push_back(Position(fen));
  ASSERT_GT(positions.size(), 3000u);

  SymmetryCounts n;
  for (const Position& pos : positions) {
    check_flip_symmetry(pos, n);
    if (::testing::Test::HasFatalFailure())
      return;
  }

  // The sample must reach the rarer terms, or the test proves little.
  EXPECT_GT(n.offGrain, 1000);
  EXPECT_GT(n.kingDanger, 100);
  EXPECT_GT(n.mateThreats, 5);
  EXPECT_GT(n.passed, 1000);
  EXPECT_GT(n.specialised, 100);
  EXPECT_GT(n.oppositeBishops, 10);
}

// A bishop walled in its corner by its own pawn costs only in a Chess960 game, and
// the position says whether it is one. (Each evaluation with caches of its own: a
// search keeps one variant, so its caches never hold the other's values.)
TEST(Evaluate, CornerBishopCountsInChess960Games) {
  Position pos("1nrkrqnb/pppppppp/8/8/8/8/PPPPPPPP/BNRKRQNB w - -");  // Black has no a8 bishop
  EvalInfo ei;
  EvalCaches normalCaches, chess960Caches;
  normalCaches.create();
  chess960Caches.create();
  const Value normal = evaluate(pos, ei, normalCaches);
  pos.set_chess960(true);
  Position copy(pos);
  EXPECT_TRUE(copy.is_chess960());
  const Value chess960 = evaluate(copy, ei, chess960Caches);
  EXPECT_LT(chess960, normal);
}

// A FEN of White to move with the pieces given as "Ke1 kd8 Ba1 Pb2 ...".
std::string fen_of(const std::string& pieces) {
  char board[8][8];
  for (auto& rank : board)
    for (char& sq : rank)
      sq = 0;
  std::istringstream in(pieces);
  for (std::string p; in >> p;)
    board[p[2] - '1'][p[1] - 'a'] = p[0];
  std::string fen;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int f = 0; f < 8; f++) {
      if (!board[r][f]) {
        empty++;
        continue;
      }
      if (empty)
        fen += char('0' + empty);
      empty = 0;
      fen += board[r][f];
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  return fen + " w - - 0 1";
}

// A bishop in a corner of its own first rank behind its own pawn is walled in:
// in a Chess960 game only (where it starts there), for either colour and in either
// corner, costing twice the penalty when the square in front of the pawn is taken,
// the penalty when a second pawn stands on the bishop's diagonal beyond it, and
// half of it otherwise; a bishop in the other side's corners, or without the pawn,
// costs nothing. The cost is the whole difference between the evaluation of the
// position as a Chess960 game and as a standard one (each with caches of its own).
TEST(Evaluate, CornerBishopTableOverCornersAndColours) {
  struct Case {
    const char* pieces;  // besides the kings on the other wing and a rook each (no endgame rule)
    int penalty;         // in the bishop's colour's favour (negative: against it)
  } cases[] = {
    // White in its corners: pawn alone, a piece in front of it, a second pawn.
    { "Ba1 Pb2", -50 },
    { "Ba1 Pb2 Nb3", -200 },
    { "Ba1 Pb2 pb3", -200 },
    { "Ba1 Pb2 Pc3", -100 },
    { "Bh1 Pg2", -50 },
    { "Bh1 Pg2 ng3", -200 },
    { "Bh1 Pg2 Pf3", -100 },
    // Black in its corners, the same.
    { "ba8 pb7", -50 },
    { "ba8 pb7 Pb6", -200 },
    { "ba8 pb7 pc6", -100 },
    { "bh8 pg7", -50 },
    { "bh8 pg7 ng6", -200 },
    { "bh8 pg7 pf6", -100 },
    // No pawn of its own in front, or the other side's corner: nothing.
    { "Ba1 pb2", 0 },
    { "Bh1", 0 },
    { "Bh1 Pf2", 0 },
    { "Ba8 Pb7", 0 },
    { "Bh8 Pg7", 0 },
    { "ba1 pb2", 0 },
    { "bh1 pg2", 0 },
  };
  for (const Case& c : cases) {
    const std::string pieces(c.pieces);
    const bool queenSide = pieces.find('a') == 1;
    const std::string kings = queenSide ? " Kg1 kg8 Rd1 rd8" : " Kb1 kb8 Rd1 rd8";
    const std::string fen = fen_of(pieces + kings);
    SCOPED_TRACE(fen);
    const bool white = std::isupper(static_cast<unsigned char>(pieces[0]));
    EvalCaches standardCaches, chess960Caches;
    standardCaches.create();
    chess960Caches.create();
    Position pos(fen);
    EvalInfo standard, chess960;
    evaluate(pos, standard, standardCaches);
    pos.set_chess960(true);
    evaluate(pos, chess960, chess960Caches);
    // The evaluation's sum of terms is White's.
    const int expected = white ? c.penalty : -c.penalty;
    EXPECT_EQ(mg_value(chess960.value) - mg_value(standard.value), expected);
    EXPECT_EQ(eg_value(chess960.value) - eg_value(standard.value), expected);
  }
}

// Bishops in the corners behind their own pawns are judged only in Chess960.
TEST(Evaluate, ColourFlipSymmetryChess960) {
  std::vector<Position> positions;
  for (const char* fen : { "bnrkrqnb/pppppppp/8/8/8/8/PPPPPPPP/BNRKRQNB w - -",
                           "bbnrkrqn/pppppppp/8/8/8/8/PPPPPPPP/BBNRKRQN w - -" }) {
    std::vector<Position> games = random_game_positions(10, 60, 99, fen);
    positions.insert(positions.end(), games.begin(), games.end());
  }
  SymmetryCounts n;
  for (Position& pos : positions) {
    pos.set_chess960(true);
    check_flip_symmetry(pos, n);
    if (::testing::Test::HasFatalFailure())
      return;
  }
  EXPECT_EQ(int(positions.size()), n.positions);
}

// The hardware and the software population counts give the same evaluation, every
// field of the record included.
TEST(Evaluate, CountingFormsAgree) {
  if (!hardware_count_available())
    GTEST_SKIP() << "the processor has no population-count instruction";
  struct FormGuard {
    ~FormGuard() { use_hardware_count(true); }
  } guard;
  std::vector<Position> positions = random_game_positions(20, 150, 4242);
  for (const char* fen : RareTermFens)
    positions.push_back(Position(fen));

  for (const Position& pos : positions) {
    SCOPED_TRACE(pos.to_fen());
    EvalInfo soft, hard;
    use_hardware_count(false);
    Value vs = evaluate_as_search(pos, soft);
    use_hardware_count(true);
    Value vh = evaluate_as_search(pos, hard);
    ASSERT_EQ(int(vs), int(vh));
    ASSERT_EQ(int(soft.value), int(hard.value));
    ASSERT_EQ(int(soft.mobility), int(hard.mobility));
    for (Color c = WHITE; c <= BLACK; c++) {
      for (int pt = 0; pt < 8; pt++)
        ASSERT_EQ(soft.attackedBy[c][pt], hard.attackedBy[c][pt]);
      ASSERT_EQ(soft.kingZone[c], hard.kingZone[c]);
      ASSERT_EQ(soft.kingAttackersCount[c], hard.kingAttackersCount[c]);
      ASSERT_EQ(soft.kingAttackersWeight[c], hard.kingAttackersWeight[c]);
      ASSERT_EQ(soft.kingAdjacentZoneAttacksCount[c], hard.kingAdjacentZoneAttacksCount[c]);
      ASSERT_EQ(soft.mateThreat[c], hard.mateThreat[c]);
      ASSERT_EQ(int(soft.futilityMargin[c]), int(hard.futilityMargin[c]));
    }
  }
}

// A repeated position is answered from the thread's cache: the value and both
// futility margins must be those of a fresh evaluation, under each set of weights
// (read_weights empties the cache). The positions outnumber the cache slots, so
// entries are also overwritten on the way.
TEST(Evaluate, CachedEvaluationsEqualFreshOnes) {
  DefaultWeightsGuard guard;
  std::vector<Position> positions = random_game_positions(40, 150, 777);
  ASSERT_GT(positions.size(), 3000u);

  struct Fresh {
    int value, margin[2];
  };
  struct Setting {
    const char* cowardice;
    Color root;
  } settings[] = { { "100", WHITE }, { "100", BLACK }, { "40", WHITE }, { "180", BLACK } };

  std::vector<Fresh> previous;
  for (const Setting& setting : settings) {
    SCOPED_TRACE(std::string("Cowardice ") + setting.cowardice);
    set_option_value(OptionCowardice, setting.cowardice);
    std::vector<Fresh> fresh;
    for (const Position& pos : positions) {
      EvalInfo ei;
      read_weights(setting.root, read_eval_weights());
      int v = evaluate(pos, ei, test_support::eval_caches());
      fresh.push_back({ v, { int(ei.futilityMargin[WHITE]), int(ei.futilityMargin[BLACK]) } });
    }
    // Each setting changes some values: a cache kept across read_weights would not.
    if (!previous.empty()) {
      int changed = 0;
      for (size_t k = 0; k < positions.size(); k++)
        changed += fresh[k].value != previous[k].value;
      EXPECT_GT(changed, 100);
    }
    previous = fresh;
    read_weights(setting.root, read_eval_weights());
    for (int pass = 0; pass < 2; pass++)
      for (size_t k = 0; k < positions.size(); k++) {
        EvalInfo ei;
        ASSERT_EQ(fresh[k].value, int(evaluate(positions[k], ei, test_support::eval_caches())))
            << positions[k].to_fen();
        ASSERT_EQ(fresh[k].margin[WHITE], int(ei.futilityMargin[WHITE]));
        ASSERT_EQ(fresh[k].margin[BLACK], int(ei.futilityMargin[BLACK]));
      }
  }
}

TEST(Evaluate, EvalReportLines) {
  Position pos(StartFen);
  read_weights(WHITE, read_eval_weights());
  EXPECT_EQ("Incremental mg: 24\nIncremental eg: 11\nFull eval: 24\n", eval_report(pos));
}

// Evaluations per second on positions of random games, caches warm, over all
// positions and over those without a specialised endgame function. Run with
//   test_eval --gtest_also_run_disabled_tests --gtest_filter='*Speed*'
TEST(Evaluate, DISABLED_Speed) {
  std::vector<Position> all = random_game_positions(40, 200, 7), general;
  read_weights(WHITE, read_eval_weights());
  EvalInfo ei;
  for (const Position& pos : all) {
    evaluate(pos, ei, test_support::eval_caches());
    if (!ei.mi->specialized_eval_exists())
      general.push_back(pos);
  }
  for (const std::vector<Position>* set : { &all, &general }) {
    long sum = 0;
    const int rounds = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++)
      for (const Position& pos : *set)
        sum += evaluate(pos, ei, test_support::eval_caches());
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << set->size() * rounds / secs << " evaluations per second (" << set->size()
              << " positions, checksum " << sum << ")" << std::endl;
  }
}

}  // namespace
