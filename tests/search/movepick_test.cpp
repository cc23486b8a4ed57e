// History statistics and the staged move picker: over many positions (built-in,
// special, in check and from random games) the picker hands out exactly the moves
// its mode calls for, each once, in stage order; perft through it gives the
// known counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/movepick.h"
#include "search/perft.h"
#include "search/search.h"
#include "tests/test_support.h"

namespace {

const char* const Fens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16",
  "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
  "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
  "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
  "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
  // En passant possible, and one that would expose the king along the rank.
  "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
  "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
  // In check: single check with interpositions, double check, pawn check.
  "4k3/8/8/8/1b6/8/4PP2/R3K2R w KQ - 0 1",
  "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",
  "4k3/3P4/8/8/8/8/8/4K3 b - - 0 1",
  "8/8/8/8/8/4k3/3p4/R3K3 w Q - 0 1",
  // Promotions with and without capture on both sides.
  "1r2k3/P1P5/8/8/8/8/1p6/2R1K3 w - - 0 1",
  "1r2k3/P1P5/8/8/8/8/1p6/2R1K3 b - - 0 1",
  // 218 moves: the longest quiet list.
  "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
};

class MovePickerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

uint32_t Seed = 12345;
uint32_t rnd() {
  Seed = Seed * 1664525u + 1013904223u;
  return Seed >> 8;
}

std::vector<Move> list_of(MoveStack* first, MoveStack* last) {
  std::vector<Move> v;
  for (MoveStack* m = first; m != last; m++)
    v.push_back(m->move);
  return v;
}

using test_support::legal_moves;

std::vector<Move> legal_subset(const Position& pos, const std::vector<Move>& pseudo) {
  std::vector<Move> legal = legal_moves(pos), out;
  for (Move m : pseudo)
    if (std::find(legal.begin(), legal.end(), m) != legal.end())
      out.push_back(m);
  return out;
}

// The capture generator is for positions not in check.
std::vector<Move> captures_of(const Position& pos) {
  if (pos.is_check())
    return std::vector<Move>();
  MoveStack list[MAX_MOVES];
  return list_of(list, generate_captures(pos, list));
}

std::vector<Move> quiet_checks_of(const Position& pos) {
  if (pos.is_check())
    return std::vector<Move>();
  MoveStack list[MAX_MOVES];
  return list_of(list, generate_non_capture_checks(pos, list));
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

std::vector<Move> pick_all(MovePicker& mp) {
  std::vector<Move> out;
  Move m;
  while ((m = mp.get_next_move()) != MOVE_NONE && out.size() < 2 * MAX_MOVES)
    out.push_back(m);
  // The end is sticky.
  EXPECT_EQ(mp.get_next_move(), MOVE_NONE);
  EXPECT_EQ(mp.get_next_move(), MOVE_NONE);
  return out;
}

// What the picker must return in each mode, as a set.
std::set<int> expected_moves(const Position& pos, Move ttm, Depth d) {
  std::vector<Move> legal = legal_moves(pos), chosen;
  if (pos.is_check() || d > DEPTH_ZERO)
    chosen = legal;
  else {
    chosen = legal_subset(pos, captures_of(pos));
    if (d == DEPTH_ZERO)
      for (Move m : legal_subset(pos, quiet_checks_of(pos)))
        chosen.push_back(m);
    if (contains(legal, ttm) && (d == DEPTH_ZERO || pos.move_is_capture_or_promotion(ttm)))
      chosen.push_back(ttm);
  }
  return std::set<int>(chosen.begin(), chosen.end());
}

std::string describe(const Position& pos, Move ttm, Depth d, const SearchStack* ss) {
  std::string s = pos.to_fen() + " ttm " + move_to_string(ttm, false) + " depth " + std::to_string(int(d));
  if (ss)
    s += " mk " + move_to_string(ss->mateKiller, false) + " k " + move_to_string(ss->killers[0], false) +
         " " + move_to_string(ss->killers[1], false) + " eval " + std::to_string(int(ss->eval));
  return s;
}

// A move for the table or killer slots: legal here, a legal quiet one, a capture,
// a move of the other side, or any 17-bit value.
Move random_candidate(const Position& pos) {
  std::vector<Move> legal = legal_moves(pos);
  switch (rnd() % 6) {
    case 0: return MOVE_NONE;
    case 1:
    case 2: return legal.empty() ? MOVE_NONE : legal[rnd() % legal.size()];
    case 3: {
      std::vector<Move> caps = captures_of(pos);
      return caps.empty() ? MOVE_NONE : caps[rnd() % caps.size()];
    }
    case 4: return make_move(Square(rnd() % 64), Square(rnd() % 64));
    default: return Move(rnd() & 0x1FFFF);
  }
}

// Stage of a move in the main search's order, to check the order is kept.
int stage_of(const Position& pos, Move m, int index, Move ttm, const SearchStack& ss, int threshold) {
  if ((m == ttm || m == ss.mateKiller) && index < 2)
    return 0;
  if (contains(captures_of(pos), m))
    return pos.see_sign(m) >= threshold ? 1 : 4;
  if (m == ss.killers[0] || m == ss.killers[1])
    return 2;
  return 3;
}

int mvv_lva(const Position& pos, Move m) {
  if (move_is_promotion(m))
    return int(QueenValueMidgame);
  return int(pos.midgame_value_of_piece_on(move_to(m))) - int(pos.type_of_piece_on(move_from(m)));
}

// Runs every mode of the picker on pos with random table moves and killers.
void check_position(const Position& pos, const History& h, const Gains& g) {
  for (int round = 0; round < 3; round++) {
    SearchStack ss;
    ss.init(0);
    ss.initKillers();
    Move ttm = random_candidate(pos);
    ss.mateKiller = random_candidate(pos);
    ss.killers[0] = random_candidate(pos);
    ss.killers[1] = rnd() % 4 ? random_candidate(pos) : ss.killers[0];
    if (rnd() % 4 == 0)
      ss.killers[0] = ttm;
    bool lowEval = rnd() % 2;
    ss.eval = lowEval ? Value(-500) : Value(300);
    Value beta = Value(0);

    const struct {
      Depth d;
      bool withSs;
    } modes[] = { { Depth(12), true }, { Depth(4), true },   { Depth(1), false },
                  { Depth(0), false }, { Depth(-1), false }, { Depth(-6), false } };
    for (const auto& mode : modes) {
      const SearchStack* ssp = mode.withSs ? &ss : nullptr;
      SCOPED_TRACE(describe(pos, ttm, mode.d, ssp));
      MovePicker mp(pos, ttm, mode.d, h, ssp, beta, &g);
      std::vector<Move> got = pick_all(mp);

      std::set<int> unique(got.begin(), got.end());
      EXPECT_EQ(unique.size(), got.size()) << "a move came twice";
      EXPECT_EQ(unique, expected_moves(pos, ttm, mode.d));

      if (!got.empty() && contains(legal_moves(pos), ttm) &&
          (mode.d >= DEPTH_ZERO || pos.is_check() || pos.move_is_capture_or_promotion(ttm))) {
        EXPECT_EQ(got[0], ttm) << "a legal table move comes first";
      }

      if (pos.is_check()) {
        // After the table move, evasions by score: winning captures, quiet ones
        // by history, losing ones last.
        auto score = [&](Move m) {
          int s = pos.see_sign(m);
          if (s < 0)
            return s - HistoryMax;
          if (pos.move_is_capture(m))
            return int(pos.midgame_value_of_piece_on(move_to(m))) - int(pos.type_of_piece_on(move_from(m))) +
                   HistoryMax;
          return h.move_ordering_score(pos.piece_on(move_from(m)), move_to(m));
        };
        size_t start = !got.empty() && got[0] == ttm ? 1 : 0;
        for (size_t i = start + 1; i < got.size(); i++)
          EXPECT_GE(score(got[i - 1]), score(got[i])) << "evasions out of order";
        continue;
      }
      if (mode.d <= DEPTH_ZERO || !mode.withSs)
        continue;

      int threshold = lowEval && mode.d <= Depth(5) ? -int(PawnValueMidgame) : 0;
      int prevStage = 0;
      int prevCaptureScore = INT32_MAX;
      for (size_t i = 0; i < got.size(); i++) {
        int stage = stage_of(pos, got[i], int(i), ttm, ss, threshold);
        EXPECT_LE(prevStage, stage) << "move " << move_to_string(got[i], false) << " out of stage order";
        if (stage == 1) {
          EXPECT_LE(mvv_lva(pos, got[i]), prevCaptureScore) << "captures out of MVV/LVA order";
          prevCaptureScore = mvv_lva(pos, got[i]);
        }
        prevStage = stage;
      }
    }
  }
}

// Positions from random games from every test position.
std::vector<std::string> random_game_positions() {
  std::vector<std::string> out;
  Seed = 777;
  for (const char* fen : Fens)
    for (int game = 0; game < 3; game++) {
      Position pos(fen);
      StateInfo st[40];
      for (int ply = 0; ply < 40; ply++) {
        std::vector<Move> legal = legal_moves(pos);
        if (legal.empty())
          break;
        // Prefer captures now and then, so material comes off and promotions happen.
        std::vector<Move> caps = legal_subset(pos, captures_of(pos));
        Move m = !caps.empty() && rnd() % 3 == 0 ? caps[rnd() % caps.size()] : legal[rnd() % legal.size()];
        pos.do_move(m, st[ply]);
        if (ply % 4 == 3 || pos.is_check())
          out.push_back(pos.to_fen());
      }
    }
  return out;
}

TEST_F(MovePickerTest, ReturnsExactlyTheLegalMovesOfEachModeOnceInStageOrder) {
  History h;
  Gains g;
  Seed = 99;
  // Give the quiet moves something to sort by, both signs.
  for (int i = 0; i < 400; i++) {
    Piece p = Piece(rnd() % 16);
    if (rnd() % 2)
      h.success(p, Square(rnd() % 64), Depth(rnd() % 20));
    else
      h.failure(p, Square(rnd() % 64), Depth(rnd() % 20));
    g.set_gain(p, Square(rnd() % 64), Value(int(rnd() % 200) - 100));
  }

  int inCheck = 0;
  for (const char* fen : Fens) {
    Position pos(fen);
    inCheck += pos.is_check();
    check_position(pos, h, g);
  }
  std::vector<std::string> games = random_game_positions();
  EXPECT_GT(games.size(), 300u);
  for (const std::string& fen : games) {
    Position pos(fen);
    inCheck += pos.is_check();
    check_position(pos, h, g);
  }
  EXPECT_GT(inCheck, 20);
}

TEST_F(MovePickerTest, TableMoveFilters) {
  History h;
  // Stale table move (a black move with White to move): skipped, captures follow.
  Position pos(Fens[1]);
  Move stale = make_move(SQ_E8, SQ_D8);
  MovePicker mp(pos, stale, Depth(6), h);
  Move first = mp.get_next_move();
  EXPECT_NE(first, stale);
  EXPECT_TRUE(pos.move_is_capture(first));

  // Below the first quiescence ply a quiet table move is dropped; at it, kept.
  Move quiet = make_move(SQ_A2, SQ_A3);
  MovePicker deep(pos, quiet, Depth(-2), h);
  for (Move m : pick_all(deep))
    EXPECT_NE(m, quiet);
  MovePicker first_ply(pos, quiet, DEPTH_ZERO, h);
  EXPECT_EQ(first_ply.get_next_move(), quiet);

  // In check the table move is the first evasion and comes once.
  Position checked(Fens[12]);
  ASSERT_TRUE(checked.is_check());
  Move block = make_move(SQ_E1, SQ_F1);  // the king steps aside
  ASSERT_TRUE(contains(legal_moves(checked), block));
  MovePicker ev(checked, block, Depth(6), h);
  EXPECT_EQ(ev.number_of_evasions(), 0);
  std::vector<Move> got;
  got.push_back(ev.get_next_move());
  EXPECT_EQ(got[0], block);
  for (Move m : pick_all(ev))
    got.push_back(m);
  EXPECT_EQ(std::count(got.begin(), got.end(), block), 1);
  EXPECT_EQ(got.size(), legal_moves(checked).size());
}

TEST_F(MovePickerTest, SingleEvasionIsCounted) {
  History h;
  Position pos("7k/8/8/8/8/8/3R2PP/r6K w - - 0 1");
  ASSERT_TRUE(pos.is_check());
  Move block = make_move(SQ_D2, SQ_D1);
  {
    MovePicker mp(pos, MOVE_NONE, Depth(6), h);
    EXPECT_EQ(mp.get_next_move(), block);
    EXPECT_EQ(mp.number_of_evasions(), 1);
    EXPECT_EQ(mp.get_next_move(), MOVE_NONE);
  }
  {
    // With the table move first the evasions are not generated yet: never 1.
    MovePicker mp(pos, block, Depth(6), h);
    EXPECT_EQ(mp.get_next_move(), block);
    EXPECT_EQ(mp.number_of_evasions(), 0);
    EXPECT_EQ(mp.get_next_move(), MOVE_NONE);
  }
}

TEST_F(MovePickerTest, KillersComeAfterGoodCapturesAndBeforeOtherQuietMoves) {
  History h;
  Position pos(Fens[1]);
  SearchStack ss;
  ss.init(0);
  ss.initKillers();
  ss.eval = VALUE_NONE;
  ss.killers[0] = make_move(SQ_A2, SQ_A3);
  ss.killers[1] = make_move(SQ_E2, SQ_A6);  // a winning capture: comes with the captures
  ASSERT_GE(pos.see_sign(ss.killers[1]), 0);
  ss.mateKiller = make_move(SQ_G2, SQ_G3);
  MovePicker mp(pos, make_move(SQ_D5, SQ_E6), Depth(8), h, &ss, Value(0));
  std::vector<Move> got = pick_all(mp);
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], make_move(SQ_D5, SQ_E6));  // table move
  EXPECT_EQ(got[1], make_move(SQ_G2, SQ_G3));  // mate killer
  auto at = [&](Move m) { return std::find(got.begin(), got.end(), m) - got.begin(); };
  size_t killer = at(ss.killers[0]);
  EXPECT_LT(at(ss.killers[1]), killer);
  for (size_t i = 2; i < killer; i++)
    EXPECT_TRUE(pos.move_is_capture(got[i])) << move_to_string(got[i], false);
  EXPECT_EQ(got.size(), legal_moves(pos).size());
}

TEST_F(MovePickerTest, PromotingKillersAreReturnedOnce) {
  History h;
  // White: a7-a8 (queen promotion by step), a7xb8 under-promotions.
  Position pos(Fens[16]);
  const Move killers[][2] = {
    { make_promotion_move(SQ_A7, SQ_A8, QUEEN), make_promotion_move(SQ_A7, SQ_B8, KNIGHT) },
    { make_promotion_move(SQ_C7, SQ_C8, ROOK), make_promotion_move(SQ_A7, SQ_B8, QUEEN) },
  };
  for (const auto& k : killers) {
    SearchStack ss;
    ss.init(0);
    ss.initKillers();
    ss.eval = VALUE_NONE;
    ss.killers[0] = k[0];
    ss.killers[1] = k[1];
    MovePicker mp(pos, MOVE_NONE, Depth(8), h, &ss, Value(0));
    std::vector<Move> got = pick_all(mp);
    std::set<int> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), got.size());
    EXPECT_EQ(got.size(), legal_moves(pos).size());
  }
}

TEST(History, CutoffStatisticsHalveAtTheLimit) {
  History h;
  h.success(WN, SQ_F3, Depth(316));  // 99856, just below
  h.success(WB, SQ_C4, Depth(10));
  h.failure(BQ, SQ_D1, Depth(11));
  EXPECT_EQ(h.move_ordering_score(WN, SQ_F3), 99856);
  EXPECT_EQ(h.move_ordering_score(WB, SQ_C4), 100);
  EXPECT_EQ(h.move_ordering_score(BQ, SQ_D1), -121);
  h.success(WN, SQ_F3, Depth(12));  // reaches 100000: everything halves
  EXPECT_EQ(h.move_ordering_score(WN, SQ_F3), 50000);
  EXPECT_EQ(h.move_ordering_score(WB, SQ_C4), 50);
  EXPECT_EQ(h.move_ordering_score(BQ, SQ_D1), -60);  // toward zero

  h.clear();
  EXPECT_EQ(h.move_ordering_score(WN, SQ_F3), 0);
  h.failure(BP, SQ_E5, Depth(316));
  h.success(WQ, SQ_H5, Depth(3));
  h.failure(BP, SQ_E5, Depth(12));  // reaches -100000
  EXPECT_EQ(h.move_ordering_score(BP, SQ_E5), -50000);
  EXPECT_EQ(h.move_ordering_score(WQ, SQ_H5), 4);
}

TEST(Gains, GainJumpsUpAndDecaysByOne) {
  Gains g;
  g.set_gain(WR, SQ_E7, Value(50));
  EXPECT_EQ(g.gain(WR, SQ_E7), Value(50));
  g.set_gain(WR, SQ_E7, Value(30));
  EXPECT_EQ(g.gain(WR, SQ_E7), Value(49));
  g.set_gain(WR, SQ_E7, Value(49));
  EXPECT_EQ(g.gain(WR, SQ_E7), Value(49));
  g.set_gain(WR, SQ_E7, Value(80));
  EXPECT_EQ(g.gain(WR, SQ_E7), Value(80));
  g.set_gain(BK, SQ_A1, Value(-5));
  EXPECT_EQ(g.gain(BK, SQ_A1), Value(-1));
  g.clear();
  EXPECT_EQ(g.gain(WR, SQ_E7), Value(0));
  EXPECT_EQ(g.gain(BK, SQ_A1), Value(0));
}

// Counts leaves with the full legal lists, to check perft through the picker.
int64_t reference_perft(Position& pos, int plies) {
  std::vector<Move> legal = legal_moves(pos);
  if (plies == 1)
    return int64_t(legal.size());
  int64_t sum = 0;
  StateInfo st;
  for (Move m : legal) {
    pos.do_move(m, st);
    sum += reference_perft(pos, plies - 1);
    pos.undo_move(m);
  }
  return sum;
}

TEST_F(MovePickerTest, PerftThroughThePickerGivesKnownCounts) {
  const struct {
    const char* fen;
    int plies;
    int64_t nodes;
  } cases[] = {
    { Fens[0], 1, 20 },   { Fens[0], 2, 400 },   { Fens[0], 3, 8902 },  { Fens[0], 4, 197281 },
    { Fens[1], 1, 48 },   { Fens[1], 2, 2039 },  { Fens[1], 3, 97862 }, { Fens[2], 4, 43238 },
    { Fens[3], 3, 9467 }, { Fens[4], 3, 62379 },
  };
  for (const auto& c : cases) {
    Position pos(c.fen);
    Key key = pos.get_key();
    EXPECT_EQ(perft(pos, Depth(c.plies * int(OnePly))), c.nodes) << c.fen << " " << c.plies;
    EXPECT_EQ(pos.get_key(), key);
  }
  // And the same as the plain legal lists on the special positions.
  for (int i = 10; i < int(sizeof(Fens) / sizeof(Fens[0])); i++) {
    Position pos(Fens[i]);
    EXPECT_EQ(perft(pos, Depth(3 * int(OnePly))), reference_perft(pos, 3)) << Fens[i];
  }
}

}  // namespace
