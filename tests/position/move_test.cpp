// Making and taking back moves: every field restored, every incremental field
// equal to its recomputation, checks and legality of special moves, and the
// guard at the end of the key history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position_support.h"

using position_test::legal_moves;
using position_test::set_up;

namespace {

const ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(
    new position_test::EngineEnvironment);

// Makes m with the check flag the search would pass, checks the new position
// against its recomputation, takes m back and checks that nothing changed.
::testing::AssertionResult make_and_take_back(Position& pos, Move m) {
  PositionInspector::Snapshot before = PositionInspector::snapshot(pos);
  CheckInfo ci(pos);
  bool check = pos.move_is_check(m, ci);
  if (check != pos.move_is_check(m))
    return ::testing::AssertionFailure() << "move_is_check overloads differ for " << move_to_string(m, false);

  StateInfo st;
  pos.do_move(m, st, ci, check);
  int step = 0;
  if (!pos.is_consistent(&step))
    return ::testing::AssertionFailure()
           << pos.to_fen() << " after " << move_to_string(m, false) << ": step " << step;
  if (check != pos.is_check())
    return ::testing::AssertionFailure() << "move_is_check wrong for " << move_to_string(m, false);

  pos.undo_move(m);
  if (!(PositionInspector::snapshot(pos) == before))
    return ::testing::AssertionFailure() << "state not restored after " << move_to_string(m, false);
  if (!pos.is_consistent(&step))
    return ::testing::AssertionFailure() << "inconsistent after taking back " << move_to_string(m, false);
  return ::testing::AssertionSuccess();
}

// Walks every legal line to the given depth, checking each move on the way.
int64_t checked_walk(Position& pos, int depth, bool& ok) {
  int64_t leaves = 0;
  for (Move m : legal_moves(pos)) {
    ::testing::AssertionResult r = make_and_take_back(pos, m);
    if (!r) {
      ADD_FAILURE() << r.message();
      ok = false;
      return 0;
    }
    if (depth == 1) {
      leaves++;
      continue;
    }
    StateInfo st;
    pos.do_move(m, st);
    leaves += checked_walk(pos, depth - 1, ok);
    pos.undo_move(m);
    if (!ok)
      return 0;
  }
  return leaves;
}

TEST(MakeUnmake, EveryLineRestoresAndStaysConsistent) {
  const struct {
    const char* fen;
    int depth;
    int64_t leaves;
  } Cases[] = {
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 3, 8902 },
    { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 2, 2039 },
    { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 3, 2812 },
    { "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 3, 9467 },
    { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 2, 1486 },
    { "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -", 3, 12189 },
    { "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq -", 3, 12333 },
    { "2r5/8/8/8/8/8/6PP/k2KR3 w K -", 3, 3931 },
    { "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ -", 3, 12858 },
    { "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3", 3, 711 },
    { "1b1k4/8/8/1rPpK3/8/8/8/8 w - d6", 3, 555 },
    { "rnbqk1nr/bb3p1p/1q2r3/2pPp3/3P4/7P/1PP1NpPP/R1BQKBNR w KQkq c6", 3, 2528 },
    { "8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - -", 3, 4593 },
  };
  for (const auto& c : Cases) {
    Position pos;
    ASSERT_TRUE(set_up(pos, std::string(c.fen) + " 0 1"));
    bool ok = true;
    EXPECT_EQ(c.leaves, checked_walk(pos, c.depth, ok)) << c.fen;
    EXPECT_TRUE(ok) << c.fen;
  }
}

struct MoveCase {
  const char* fen;
  Move move;
  const char* fenAfter;
  bool check;
};

Move castle(Square k, Square r) { return make_castle_move(k, r); }

// Hand positions for each kind of move: the board after the move, and the check flag.
TEST(MakeUnmake, SpecialMoves) {
  const MoveCase Cases[] = {
    // ordinary castling, both sides and colours
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", castle(SQ_E1, SQ_H1), "r3k2r/8/8/8/8/8/8/R4RK1 b kq -", false },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", castle(SQ_E1, SQ_A1), "r3k2r/8/8/8/8/8/8/2KR3R b kq -", false },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", castle(SQ_E8, SQ_H8), "r4rk1/8/8/8/8/8/8/R3K2R w KQ -", false },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", castle(SQ_E8, SQ_A8), "2kr3r/8/8/8/8/8/8/R3K2R w KQ -", false },
    { "5k2/8/8/8/8/8/8/4K2R w K -", castle(SQ_E1, SQ_H1), "5k2/8/8/8/8/8/8/5RK1 b - -", true },
    // Chess960: king and rook swap squares, king already on its target, rook on b1
    { "4k3/8/8/8/8/8/8/5KR1 w G -", castle(SQ_F1, SQ_G1), "4k3/8/8/8/8/8/8/5RK1 b - -", false },
    { "4k3/8/8/8/8/8/8/6KR w H -", castle(SQ_G1, SQ_H1), "4k3/8/8/8/8/8/8/5RK1 b - -", false },
    { "4k3/8/8/8/8/8/8/RK6 w A -", castle(SQ_B1, SQ_A1), "4k3/8/8/8/8/8/8/2KR4 b - -", false },
    { "1r1k4/8/8/8/8/8/8/1R1K4 b Bb -", castle(SQ_D8, SQ_B8), "2kr4/8/8/8/8/8/8/1R1K4 w B -", true },
    { "3k4/8/8/8/8/8/8/1RK5 w B -", castle(SQ_C1, SQ_B1), "3k4/8/8/8/8/8/8/2KR4 b - -", true },
    // en passant, plain and opening a line to the enemy king
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6", make_ep_move(SQ_E5, SQ_D6), "4k3/8/3P4/8/8/8/8/4K3 b - -", false },
    { "4k3/8/8/8/3pP3/8/8/4K3 b - e3", make_ep_move(SQ_D4, SQ_E3), "4k3/8/8/8/8/4p3/8/4K3 w - -", false },
    { "8/8/8/1k1pP2R/8/8/8/4K3 w - d6", make_ep_move(SQ_E5, SQ_D6), "8/8/3P4/1k5R/8/8/8/4K3 b - -", true },
    // promotions, with and without capture, checking and not
    { "r3k3/1P6/8/8/8/8/8/4K3 w q -", make_promotion_move(SQ_B7, SQ_A8, QUEEN), "Q3k3/8/8/8/8/8/8/4K3 b - -",
      true },
    { "8/1P1k4/8/8/8/8/8/4K3 w - -", make_promotion_move(SQ_B7, SQ_B8, KNIGHT), "1N6/3k4/8/8/8/8/8/4K3 b - -",
      true },
    { "8/1P1k4/8/8/8/8/8/4K3 w - -", make_promotion_move(SQ_B7, SQ_B8, QUEEN), "1Q6/3k4/8/8/8/8/8/4K3 b - -",
      false },
    { "4k3/8/8/8/8/8/1p6/R3K3 b Q -", make_promotion_move(SQ_B2, SQ_A1, ROOK), "4k3/8/8/8/8/8/8/r3K3 w - -",
      true },
    { "4k3/8/8/8/8/8/1p6/R3K3 b Q -", make_promotion_move(SQ_B2, SQ_B1, BISHOP),
      "4k3/8/8/8/8/8/8/Rb2K3 w Q -", false },
    // a double step leaves an en-passant square only when an enemy pawn is beside it
    { "4k3/8/8/8/3p4/8/4P3/4K3 w - -", make_move(SQ_E2, SQ_E4), "4k3/8/8/8/3pP3/8/8/4K3 b - e3", false },
    { "4k3/8/8/8/2p5/8/4P3/4K3 w - -", make_move(SQ_E2, SQ_E4), "4k3/8/8/8/2p1P3/8/8/4K3 b - -", false },
    // rook moves and captures take the matching rights away
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", make_move(SQ_A1, SQ_A8), "R3k2r/8/8/8/8/8/8/4K2R b Kk -", true },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", make_move(SQ_H1, SQ_H2), "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq -", false },
    // a discovered check by a king step off the line
    { "4k3/8/8/8/4K3/8/8/4R3 w - -", make_move(SQ_E4, SQ_D4), "4k3/8/8/8/3K4/8/8/4R3 b - -", true },
  };

  for (const MoveCase& c : Cases) {
    Position pos;
    ASSERT_TRUE(set_up(pos, std::string(c.fen) + " 0 1"));
    EXPECT_EQ(c.check, pos.move_is_check(c.move)) << c.fen << " " << move_to_string(c.move, false);
    EXPECT_TRUE(make_and_take_back(pos, c.move)) << c.fen;

    StateInfo st;
    pos.do_move(c.move, st);
    EXPECT_EQ(c.fenAfter, pos.to_fen()) << c.fen;
    EXPECT_EQ(c.check, pos.is_check()) << c.fen;

    // The position reached by the move equals the one set up from its FEN.
    Position direct;
    ASSERT_TRUE(set_up(direct, std::string(c.fenAfter) + " 0 1"));
    EXPECT_EQ(direct.get_key(), pos.get_key()) << c.fen;
    EXPECT_EQ(direct.get_pawn_key(), pos.get_pawn_key()) << c.fen;
    EXPECT_EQ(direct.get_material_key(), pos.get_material_key()) << c.fen;
    EXPECT_EQ(direct.value(), pos.value()) << c.fen;
    EXPECT_EQ(direct.non_pawn_material(WHITE), pos.non_pawn_material(WHITE)) << c.fen;
    EXPECT_EQ(direct.non_pawn_material(BLACK), pos.non_pawn_material(BLACK)) << c.fen;
  }
}

TEST(MakeUnmake, CountersAndCapturedPiece) {
  Position pos;
  ASSERT_TRUE(set_up(pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  StateInfo s1, s2, s3, s4;
  pos.do_move(make_move(SQ_A1, SQ_B1), s1);
  pos.do_move(make_move(SQ_A8, SQ_B8), s2);
  EXPECT_EQ(2, pos.rule_50_counter());
  EXPECT_EQ(2, pos.game_ply());
  pos.do_move(castle(SQ_E1, SQ_H1), s3);
  EXPECT_EQ(0, pos.rule_50_counter());  // castling resets the counter
  EXPECT_EQ(NO_PIECE_TYPE, pos.captured_piece());
  pos.do_move(make_move(SQ_B8, SQ_B1), s4);
  EXPECT_EQ(ROOK, pos.captured_piece());
  EXPECT_EQ(0, pos.rule_50_counter());
  EXPECT_EQ(4, pos.game_ply());
  EXPECT_EQ(RookValueMidgame, pos.non_pawn_material(WHITE));
  EXPECT_TRUE(pos.is_consistent());
  pos.undo_move(make_move(SQ_B8, SQ_B1));
  pos.undo_move(castle(SQ_E1, SQ_H1));
  EXPECT_EQ(2, pos.rule_50_counter());
  pos.undo_move(make_move(SQ_A8, SQ_B8));
  pos.undo_move(make_move(SQ_A1, SQ_B1));
  EXPECT_EQ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", pos.to_fen());
  EXPECT_EQ(0, pos.game_ply());
  EXPECT_TRUE(pos.is_consistent());
}

TEST(MakeUnmake, NullMove) {
  Position pos;
  ASSERT_TRUE(set_up(pos, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"));
  StateInfo s1;
  pos.do_move(make_move(SQ_G1, SQ_F3), s1);
  PositionInspector::Snapshot before = PositionInspector::snapshot(pos);
  Key keyBefore = pos.get_key();

  ASSERT_TRUE(set_up(pos, "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"));
  PositionInspector::Snapshot epBefore = PositionInspector::snapshot(pos);
  StateInfo backup;
  pos.do_null_move(backup);
  EXPECT_EQ(WHITE, pos.side_to_move());
  EXPECT_EQ(SQ_NONE, pos.ep_square());
  EXPECT_EQ(1, pos.rule_50_counter());
  EXPECT_EQ(0, PositionInspector::plies_from_null(pos));
  EXPECT_EQ(1, pos.game_ply());
  EXPECT_TRUE(pos.is_consistent());
  pos.undo_null_move();
  EXPECT_TRUE(PositionInspector::snapshot(pos) == epBefore);

  // A null move on a record that came from a made move, and a move made on top of it.
  ASSERT_TRUE(set_up(pos, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"));
  pos.do_move(make_move(SQ_G1, SQ_F3), s1);
  EXPECT_EQ(keyBefore, pos.get_key());
  StateInfo backup2, s2;
  pos.do_null_move(backup2);
  EXPECT_TRUE(pos.is_consistent());
  EXPECT_TRUE(make_and_take_back(pos, make_move(SQ_F3, SQ_G1)));
  pos.do_move(make_move(SQ_F3, SQ_G5), s2);
  EXPECT_EQ(1, PositionInspector::plies_from_null(pos));
  pos.undo_move(make_move(SQ_F3, SQ_G5));
  pos.undo_null_move();
  PositionInspector::Snapshot after = PositionInspector::snapshot(pos);
  // The record object differs between the two set-ups; everything else is the same.
  after.st = before.st;
  after.previous = before.previous;
  EXPECT_TRUE(after == before);
}

TEST(Legality, EnPassantAndEvasions) {
  // En passant that would open the fifth rank to the rook is illegal.
  Position pos;
  ASSERT_TRUE(set_up(pos, "8/8/8/KPp4r/8/8/8/7k w - c6 0 1"));
  Bitboard pinned = pos.pinned_pieces(WHITE);
  EXPECT_FALSE(pos.pl_move_is_legal(make_ep_move(SQ_B5, SQ_C6), pinned));
  EXPECT_TRUE(pos.pl_move_is_legal(make_move(SQ_B5, SQ_B6), pinned));

  // In check from a1: stepping along the rank is no evasion, leaving it is.
  ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/8/r3K3 w - - 0 1"));
  pinned = pos.pinned_pieces(WHITE);
  EXPECT_FALSE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_F1), pinned));
  EXPECT_FALSE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_D1), pinned));
  EXPECT_TRUE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_E2), pinned));
  EXPECT_TRUE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_F2), pinned));

  // A pinned piece may move along its pin line only; blocks must land between.
  ASSERT_TRUE(set_up(pos, "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1"));
  pinned = pos.pinned_pieces(WHITE);
  EXPECT_EQ(Bitboard(1) << SQ_E2, pinned);
  EXPECT_TRUE(pos.pl_move_is_legal(make_move(SQ_E2, SQ_E7), pinned));
  EXPECT_FALSE(pos.pl_move_is_legal(make_move(SQ_E2, SQ_D2), pinned));
  EXPECT_EQ(Bitboard(1) << SQ_E7, pos.pinned_pieces(BLACK));
  EXPECT_EQ(EmptyBoardBB, pos.discovered_check_candidates(WHITE));

  ASSERT_TRUE(set_up(pos, "4k3/8/8/8/1b6/8/8/4K2N w - - 0 1"));
  pinned = pos.pinned_pieces(WHITE);
  EXPECT_TRUE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_E2), pinned));
  EXPECT_FALSE(pos.pl_move_is_evasion(make_move(SQ_H1, SQ_G3), pinned));
  EXPECT_FALSE(pos.pl_move_is_evasion(make_move(SQ_E1, SQ_D2), pinned));
}

TEST(Queries, ClassificationAndAttacks) {
  Position pos;
  ASSERT_TRUE(set_up(pos, "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1"));
  EXPECT_TRUE(pos.move_is_capture(make_ep_move(SQ_E5, SQ_D6)));
  EXPECT_FALSE(pos.move_is_capture(castle(SQ_E1, SQ_H1)));
  EXPECT_FALSE(pos.move_is_capture_or_promotion(castle(SQ_E1, SQ_A1)));
  EXPECT_TRUE(pos.move_is_capture(make_move(SQ_A1, SQ_A8)));
  EXPECT_FALSE(pos.move_is_capture(make_promotion_move(SQ_B7, SQ_B8, QUEEN)));
  EXPECT_TRUE(pos.move_is_capture_or_promotion(make_promotion_move(SQ_B7, SQ_B8, QUEEN)));
  EXPECT_TRUE(pos.move_is_passed_pawn_push(make_move(SQ_E5, SQ_E6)));
  EXPECT_TRUE(pos.pawn_is_passed(WHITE, SQ_B7));
  EXPECT_TRUE(pos.pawn_is_passed(WHITE, SQ_E5));
  EXPECT_FALSE(Position::pawn_is_passed(pos.pieces(PAWN, BLACK), WHITE, SQ_C4));

  // attackers_to: both colours, sliders through the current occupancy
  EXPECT_EQ((Bitboard(1) << SQ_A1) | (Bitboard(1) << SQ_A8), pos.attackers_to(SQ_A4));
  EXPECT_EQ((Bitboard(1) << SQ_E5) | (Bitboard(1) << SQ_E8),
            pos.attackers_to(SQ_D7) | pos.attackers_to(SQ_D6));
  EXPECT_EQ(pos.attacks_from<ROOK>(SQ_A1), pos.attacks_from(WR, SQ_A1));
  EXPECT_EQ(StepAttackBB[WP][SQ_E5], pos.attacks_from<PAWN>(SQ_E5, WHITE));
  EXPECT_EQ(EmptyBoardBB, pos.attacks_from(EMPTY, SQ_E5));

  // A move that uncovers a rook behind it attacks what the rook now sees.
  ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1"));
  EXPECT_EQ(Bitboard(1) << SQ_E2, pos.discovered_check_candidates(WHITE));
  EXPECT_TRUE(pos.move_attacks_square(make_move(SQ_E2, SQ_C3), SQ_E8));
  EXPECT_TRUE(pos.move_attacks_square(make_move(SQ_E2, SQ_C3), SQ_B5));
  EXPECT_FALSE(pos.move_attacks_square(make_move(SQ_E2, SQ_C3), SQ_A8));

  ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1"));
  EXPECT_FALSE(pos.opposite_colored_bishops());
  ASSERT_TRUE(set_up(pos, "2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1"));
  EXPECT_FALSE(pos.opposite_colored_bishops());
  ASSERT_TRUE(set_up(pos, "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1"));
  EXPECT_TRUE(pos.opposite_colored_bishops());
  ASSERT_TRUE(set_up(pos, "2b1k3/8/8/8/8/8/8/4KB2 b - - 0 1"));
  EXPECT_FALSE(pos.opposite_colored_bishops());
  ASSERT_TRUE(set_up(pos, "5b2/4k3/8/8/8/8/8/2B1K3 w - - 0 1"));
  EXPECT_FALSE(pos.opposite_colored_bishops());
  ASSERT_TRUE(set_up(pos, "2b1k3/8/8/8/8/8/8/3BK3 w - - 0 1"));
  EXPECT_FALSE(pos.opposite_colored_bishops());
}

// The key history holds MaxGameLength keys. A line of reversible moves longer than
// that (as a "position ... moves" command may send) must neither write past it nor
// break the repetition test on what was recorded.
TEST(History, LongReversibleLineStaysInBounds) {
  const Move Shuffle[4] = { make_move(SQ_G1, SQ_F3), make_move(SQ_G8, SQ_F6), make_move(SQ_F3, SQ_G1),
                            make_move(SQ_F6, SQ_G8) };
  Position pos;
  ASSERT_TRUE(set_up(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  Key startKey = pos.get_key();

  // The front end's way: one record for every move, detached after each.
  StateInfo st;
  for (int i = 0; i < 300; i++) {
    pos.do_move(Shuffle[i % 4], st);
    pos.detach();
    if (pos.rule_50_counter() == 0)
      pos.reset_game_ply();
  }
  EXPECT_EQ(300, pos.game_ply());
  EXPECT_EQ(startKey, pos.get_key());
  EXPECT_TRUE(pos.is_consistent());
  EXPECT_TRUE(pos.is_draw());
  EXPECT_EQ(startKey, PositionInspector::history(pos, 0));
  for (int i = 0; i < MaxGameLength; i++)
    EXPECT_EQ(PositionInspector::history(pos, i % 4), PositionInspector::history(pos, i));

  // A search on top of it: moves, null moves and draw tests past the end.
  bool ok = true;
  EXPECT_EQ(8902, checked_walk(pos, 3, ok));
  StateInfo nullSt;
  pos.do_null_move(nullSt);
  EXPECT_EQ(301, pos.game_ply());
  pos.undo_null_move();

  // Taking a long line back restores the count exactly.
  Position line;
  ASSERT_TRUE(set_up(line, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  std::vector<StateInfo> records(300);
  for (int i = 0; i < 300; i++)
    line.do_move(Shuffle[i % 4], records[i]);
  EXPECT_EQ(300, line.game_ply());
  for (int i = 299; i >= 0; i--)
    line.undo_move(Shuffle[i % 4]);
  EXPECT_EQ(0, line.game_ply());
  EXPECT_TRUE(line.is_consistent());

  // After an irreversible move the recorded keys still find a repetition.
  ASSERT_TRUE(set_up(line, "r1bqkbnr/pppppppp/2n5/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1"));
  std::vector<StateInfo> more(110);
  int n = 0;
  for (int i = 0; i < 100; i++)
    line.do_move(Shuffle[i % 4], more[n++]);
  line.do_move(make_move(SQ_D4, SQ_D5), more[n++]);  // pawn move: rule50 = 0
  EXPECT_EQ(101, line.game_ply());
  EXPECT_FALSE(line.is_draw());
  const Move BackAndForth[4] = { make_move(SQ_C6, SQ_B8), make_move(SQ_G1, SQ_F3), make_move(SQ_B8, SQ_C6),
                                 make_move(SQ_F3, SQ_G1) };
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(line.is_draw());
    line.do_move(BackAndForth[i], more[n++]);
  }
  EXPECT_TRUE(line.is_draw());
}

}  // namespace
