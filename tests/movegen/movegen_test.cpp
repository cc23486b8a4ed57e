// Move generation: emission order on small positions, the kinds of move each
// generator yields, legality against a make-the-move oracle, and the single-move
// legality test against list membership.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/bitboard.h"
#include "tests/movegen/movegen_support.h"

using namespace movegen_test;

namespace {

// The engine starts once before the first test of this program, for every suite in it.
::testing::Environment* const engineEnv = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Shape shared by the four staged generators tested here: they write moves from the given pointer
// on and return the end, one past the last move written.
typedef MoveStack* (*Generator)(const Position&, MoveStack*);

// Runs one generator into a local buffer of MAX_MOVES entries and copies the moves out in the
// order they were emitted. Nothing is sorted or filtered, so callers can test the order itself and
// see moves that are pseudo-legal but not legal.
std::vector<Move> generated(Generator gen, const Position& pos) {
  MoveStack mlist[MAX_MOVES];
  return to_vector(mlist, gen(pos, mlist));
}

// Builds a plain move without a special kind. Castling, en passant and promotions carry their kind
// in the move value, so expectations for those need make_castle_move, make_ep_move or promo to
// compare equal.
Move mv(const char* from, const char* to) {
  return make_move(square_from_string(from), square_from_string(to));
}
Move promo(const char* from, const char* to, PieceType pt) {
  return make_promotion_move(square_from_string(from), square_from_string(to), pt);
}

// Oracle: make the move and look whether the mover's king is attacked.
bool leaves_king_safe(Position& pos, Move m) {
  // Read before the move, because do_move hands the turn to the other side.
  Color us = pos.side_to_move();
  StateInfo st;
  pos.do_move(m, st);
  // The king's square is looked up after the move, so a king move or castle is judged on the
  // square where the king lands.
  bool safe = !(pos.attackers_to(pos.king_square(us)) & pos.pieces_of_color(opposite_color(us)));
  // The position is passed by reference and callers go on using it, so the move has to come back
  // off before returning; st must stay alive until then.
  pos.undo_move(m);
  return safe;
}

// Mirror of leaves_king_safe: makes the move and looks for the mover's pieces among the attackers
// of the enemy king. It finds direct, discovered and double checks alike without asking the
// engine's own check prediction.
bool gives_check(Position& pos, Move m) {
  Color us = pos.side_to_move();
  StateInfo st;
  pos.do_move(m, st);
  bool check = (pos.attackers_to(pos.king_square(opposite_color(us))) & pos.pieces_of_color(us)) != 0;
  pos.undo_move(m);
  return check;
}

// ---------------------------------------------------------------------------
// Emission order and kinds on hand-made positions.

TEST(MoveOrder, StartPosition) {
  // The list is expected as eight single steps from a to h, then eight double steps, then the
  // knights of b1 and g1.
  Position pos(StartFen);
  std::vector<Move> expected;
  for (const char* f : { "a", "b", "c", "d", "e", "f", "g", "h" })
    expected.push_back(mv((std::string(f) + "2").c_str(), (std::string(f) + "3").c_str()));
  for (const char* f : { "a", "b", "c", "d", "e", "f", "g", "h" })
    expected.push_back(mv((std::string(f) + "2").c_str(), (std::string(f) + "4").c_str()));
  for (Move m : { mv("b1", "a3"), mv("b1", "c3"), mv("g1", "f3"), mv("g1", "h3") })
    expected.push_back(m);
  // Both sides are turned into text unsorted, so the comparison covers order as well as content
  // and a failure prints readable moves.
  EXPECT_EQ(moves_to_string(legal_moves(pos)), moves_to_string(expected));
  EXPECT_TRUE(generated(generate_captures, pos).empty());
  EXPECT_TRUE(generated(generate_non_capture_checks, pos).empty());
}

// The capture squares are named by board direction, not as seen by the mover, so one expected
// order serves both colours: for White on b7 toH is c8, for Black on b2 it is c1.
struct PromotionCase {
  const char* fen;
  const char* from;
  const char* toH;    // capture toward the h-file
  const char* toA;    // capture toward the a-file
  const char* ahead;  // single step
};

TEST(MoveOrder, PromotionsSplitBetweenCapturesAndQuietMoves) {
  const PromotionCase cases[] = {
    { "r1n1k3/1P6/8/8/8/8/8/7K w - -", "b7", "c8", "a8", "b8" },
    { "7k/8/8/8/8/8/1p6/R1N1K3 b - -", "b2", "c1", "a1", "b1" },
  };
  for (const PromotionCase& c : cases) {
    Position pos = position_from(c.fen);
    std::vector<Move> caps = generated(generate_captures, pos);
    std::vector<Move> expectedCaps = { promo(c.from, c.toH, QUEEN), promo(c.from, c.toA, QUEEN),
                                       promo(c.from, c.ahead, QUEEN) };
    // The prefix below is cut with begin() + 3, which is undefined on a shorter vector, so the
    // test has to stop here first.
    ASSERT_GE(caps.size(), 3u) << c.fen;
    EXPECT_EQ(moves_to_string(std::vector<Move>(caps.begin(), caps.begin() + 3)),
              moves_to_string(expectedCaps))
        << c.fen;

    // Underpromotions count as quiet even when they capture. Three targets times three pieces give
    // nine moves, grouped by target: c8 as rook, bishop, knight, then a8, then b8. The king's
    // quiet moves come later in the list, so a prefix is compared.
    std::vector<Move> quiet = generated(generate_noncaptures, pos);
    std::vector<Move> expectedQuiet;
    for (const char* to : { c.toH, c.toA, c.ahead })
      for (PieceType pt : { ROOK, BISHOP, KNIGHT })
        expectedQuiet.push_back(promo(c.from, to, pt));
    ASSERT_GE(quiet.size(), 9u) << c.fen;
    EXPECT_EQ(moves_to_string(std::vector<Move>(quiet.begin(), quiet.begin() + 9)),
              moves_to_string(expectedQuiet))
        << c.fen;
    // Quiet checks keep only the knight promotions of captures, and a step
    // promotion only when the knight checks.
    std::vector<Move> checks = generated(generate_non_capture_checks, pos);
    // Neither capturing knight gives check here: from c8 it reaches a7, b6, d6 and e7, not the
    // king on e8. Both are expected in the list all the same.
    EXPECT_NE(std::find(checks.begin(), checks.end(), promo(c.from, c.toH, KNIGHT)), checks.end());
    EXPECT_NE(std::find(checks.begin(), checks.end(), promo(c.from, c.toA, KNIGHT)), checks.end());
  }
}

TEST(MoveOrder, CapturesByPieceKind) {
  // Each piece kind has one capture: queens, rooks, bishops, knights, pawns, king.
  Position pos = position_from("k7/8/3pp3/5P2/2n1N2p/p7/7n/Q1R1B1K1 w - -");
  // Captures run from queens down to pawns with the king last, the reverse of the evasion order
  // for the pieces other than the king.
  EXPECT_EQ(moves_to_string(generated(generate_captures, pos)),
            moves_to_string({ mv("a1", "a3"), mv("c1", "c4"), mv("e1", "h4"), mv("e4", "d6"), mv("f5", "e6"),
                              mv("g1", "h2") }));
}

// The en-passant square is set after a double step only if an enemy pawn stands ready to take.
// After a7-a5 no white pawn is on b5, so there is none; after d7-d5 the e5 pawn can take on d6.
TEST(MoveOrder, EnPassantOnlyWhenAnswerable) {
  Position pos = position_from("4k3/p2p4/8/4P3/8/8/8/4K3 b - -");
  StateInfo st1, st2;
  Move push = mv("a7", "a5");
  pos.do_move(push, st1);
  EXPECT_EQ(pos.ep_square(), SQ_NONE);
  EXPECT_TRUE(generated(generate_captures, pos).empty());
  // Puts Black back on move with both pawns at home, so the second push starts from the same
  // position as the first.
  pos.undo_move(push);

  push = mv("d7", "d5");
  pos.do_move(push, st2);
  ASSERT_EQ(pos.ep_square(), SQ_D6);
  std::vector<Move> caps = generated(generate_captures, pos);
  ASSERT_EQ(caps.size(), 1u);
  // An en-passant capture has its own move kind; a plain e5-d6 would not compare equal.
  EXPECT_EQ(caps[0], make_ep_move(SQ_E5, SQ_D6));
}

TEST(MoveOrder, EvasionsFromRookCheck) {
  Position pos = position_from("4r1k1/8/8/8/8/8/8/4K3 w - -");
  ASSERT_TRUE(pos.is_check());
  std::vector<Move> ev = generated(generate_evasions, pos);
  // e2 is absent because it lies on the checking rook's file, so the king would still be attacked
  // there.
  EXPECT_EQ(moves_to_string(ev),
            moves_to_string({ mv("e1", "d1"), mv("e1", "f1"), mv("e1", "d2"), mv("e1", "f2") }));

  // Double check by rook and knight: only king moves, although the a1 rook could
  // take the knight's square line.
  Position dbl = position_from("4r1k1/8/8/8/8/3n4/8/R3K3 w - -");
  ASSERT_TRUE(dbl.is_check());
  for (Move m : generated(generate_evasions, dbl))
    EXPECT_EQ(move_from(m), SQ_E1) << move_to_string(m, false);

  // Single check by a knight: capture and king moves, no interposition.
  Position knight = position_from("4k3/8/8/8/8/3n4/8/R3KB2 w - -");
  std::vector<Move> kev = generated(generate_evasions, knight);
  // f1-d3 takes the checking knight by way of the empty e2.
  EXPECT_NE(std::find(kev.begin(), kev.end(), mv("f1", "d3")), kev.end()) << moves_to_string(kev);
  EXPECT_EQ(std::find(kev.begin(), kev.end(), mv("a1", "d1")), kev.end()) << moves_to_string(kev);
}

TEST(MoveOrder, EvasionsKingFirstThenPawnsKnightsBishopsRooksQueens) {
  // The rook on e5 checks down the e-file. The d4 pawn can take it, and the other pieces can step
  // in on e2 or e4; the king's own move to e2 is left out because it stays on the file.
  Position pos = position_from("1k6/8/8/4r3/3P3Q/2N5/R5B1/4K3 w - -");
  ASSERT_TRUE(pos.is_check());
  EXPECT_EQ(
      moves_to_string(generated(generate_evasions, pos)),
      moves_to_string({ mv("e1", "d1"), mv("e1", "f1"), mv("e1", "d2"), mv("e1", "f2"), mv("d4", "e5"),
                        mv("c3", "e2"), mv("c3", "e4"), mv("g2", "e4"), mv("a2", "e2"), mv("h4", "e4") }));
}

TEST(MoveOrder, QuietChecksDiscoveredThenPawnsThenDirect) {
  // The e4 bishop uncovers the e1 rook wherever it goes; d6-d7 and Ng4-f6 check.
  Position pos = position_from("4k3/8/3P4/8/4B1N1/8/8/K3R3 w - -");
  std::vector<Move> expected;
  // The targets run rank by rank from b1 up to a8. From c6 and g6 the bishop also attacks e8
  // itself, yet those moves must still appear just once.
  for (const char* to : { "b1", "h1", "c2", "g2", "d3", "f3", "d5", "f5", "c6", "g6", "b7", "h7", "a8" })
    expected.push_back(mv("e4", to));
  expected.push_back(mv("d6", "d7"));
  expected.push_back(mv("g4", "f6"));
  EXPECT_EQ(moves_to_string(generated(generate_non_capture_checks, pos)), moves_to_string(expected));
}

TEST(MoveOrder, EvasionByEnPassantCaptureOfTheChecker) {
  // d7-d5 checks the king on e4; e5xd6 removes the checker.
  Position pos = position_from("4k3/3p4/8/4P3/4K3/8/8/8 b - -");
  StateInfo st;
  // The move is played rather than set up in the FEN, so the en-passant square and the check both
  // come from do_move.
  pos.do_move(mv("d7", "d5"), st);
  ASSERT_TRUE(pos.is_check());
  std::vector<Move> legal = legal_moves(pos);
  EXPECT_NE(std::find(legal.begin(), legal.end(), make_ep_move(SQ_E5, SQ_D6)), legal.end())
      << moves_to_string(legal);

  // A set-up position where the capturing pawn lands between the f1 queen and the
  // b5 king: that blocks the check too.
  Position block = position_from("8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3");
  ASSERT_TRUE(block.is_check());
  // The checker here is the queen, not the pawn that would be taken, so the evasion generator has
  // to accept en passant as a block and not just as a capture of the checker.
  std::vector<Move> ev = generated(generate_evasions, block);
  EXPECT_NE(std::find(ev.begin(), ev.end(), make_ep_move(SQ_E4, SQ_D3)), ev.end()) << moves_to_string(ev);
}

// One castling position with the expected answer; why is printed when the generator disagrees.
struct CastleCase {
  const char* fen;
  bool generated;
  const char* why;
};

TEST(Castling, Chess960QueenSideWithRookOnB) {
  // The castling letter B names the rook's file. The king goes from d1 to c1 and the rook from b1
  // to d1, so b1 empties and a rook or queen on a1 then sees c1, although the rook on b1 shields
  // it before the move.
  const CastleCase cases[] = {
    { "3k4/8/8/8/8/8/8/nR1K4 w B -", true, "a1 holds a knight" },
    { "3k4/8/8/8/8/8/8/1R1K4 w B -", true, "a1 empty" },
    { "3k4/8/8/8/8/8/8/rR1K4 w B -", false, "enemy rook on a1 would attack c1" },
    { "3k4/8/8/8/8/8/8/qR1K4 w B -", false, "enemy queen on a1 would attack c1" },
    { "3k4/8/8/8/8/b7/8/1R1K4 w B -", false, "c1 attacked by the a3 bishop" },
    { "3k4/8/8/8/8/8/4n3/1R1K4 w B -", false, "c1 attacked by the e2 knight" },
    { "3k4/8/8/8/8/8/8/1RBK4 w B -", false, "c1 occupied" },
    { "3k4/8/8/8/8/8/8/RR1K4 w B -", true, "own rook on a1 is harmless" },
  };
  for (const CastleCase& c : cases) {
    Position pos = position_from(c.fen);
    std::vector<Move> quiet = generated(generate_noncaptures, pos);
    // A castle is written as the king moving to its own rook's square, here d1 to b1. The search
    // is in the generator's raw output, so the generator itself has to refuse an attacked c1, not
    // a later legality filter.
    bool found = std::find(quiet.begin(), quiet.end(), make_castle_move(SQ_D1, SQ_B1)) != quiet.end();
    EXPECT_EQ(found, c.generated) << c.fen << ": " << c.why;
    if (found) {
      StateInfo st;
      Move m = make_castle_move(SQ_D1, SQ_B1);
      pos.do_move(m, st);
      // The rook lands on the square the king has just left, so making and undoing the move must
      // lift both pieces before putting either down, or one would overwrite the other.
      EXPECT_EQ(pos.piece_on(SQ_C1), WK) << c.fen;
      EXPECT_EQ(pos.piece_on(SQ_D1), WR) << c.fen;
      pos.undo_move(m);
      EXPECT_EQ(pos.piece_on(SQ_B1), WR) << c.fen;
      EXPECT_EQ(pos.piece_on(SQ_D1), WK) << c.fen;
    }
  }
}

TEST(Castling, StandardRules) {
  const struct {
    const char* fen;
    Move m;
    bool generated;
  } cases[] = {
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_H1), true },
    { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_A1), true },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", make_castle_move(SQ_E8, SQ_H8), true },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", make_castle_move(SQ_E8, SQ_A8), true },
    // b1 may be attacked for the long castle; f1 may not be for the short one.
    { "r3k2r/8/8/8/8/3b4/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_A1), true },
    { "r3k2r/8/8/8/8/3b4/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_H1), false },
    { "1r2k2r/8/8/8/8/8/8/R3K2R w KQk -", make_castle_move(SQ_E1, SQ_A1), true },
    { "r3k2r/8/8/8/8/8/8/Rn2K2R w KQkq -", make_castle_move(SQ_E1, SQ_A1), false },
    { "r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", make_castle_move(SQ_E1, SQ_H1), false },
    { "r3k2r/8/8/8/8/5r2/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_H1), false },
    { "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -", make_castle_move(SQ_E1, SQ_A1), false },  // in check
    // A right whose rook is gone gives no move.
    { "r3k3/8/8/8/8/8/8/R3K3 w KQq -", make_castle_move(SQ_E1, SQ_H1), false },
  };
  for (const auto& c : cases) {
    Position pos = position_from(c.fen);
    std::vector<Move> legal = legal_moves(pos);
    // Membership is tested in the legal list, so it does not matter here whether generation or the
    // legality filter drops a forbidden castle.
    EXPECT_EQ(std::find(legal.begin(), legal.end(), c.m) != legal.end(), c.generated)
        << c.fen << " " << move_to_string(c.m, false);
  }
}

TEST(Legality, PinnedPieceStaysOnItsLine) {
  // The white rook is pinned by the rook on e7. It may still slide to e3, e4, e5 and e6 or capture
  // on e7, which gives the five moves expected.
  Position pos = position_from("4k3/4r3/8/8/8/8/4R3/4K3 w - -");
  std::vector<Move> rookMoves;
  for (Move m : legal_moves(pos))
    if (move_from(m) == SQ_E2)
      rookMoves.push_back(m);
  // Sorted on both sides because this test is about which moves are legal, not their order.
  EXPECT_EQ(moves_to_string(sorted(rookMoves)),
            moves_to_string(
                sorted({ mv("e2", "e3"), mv("e2", "e4"), mv("e2", "e5"), mv("e2", "e6"), mv("e2", "e7") })));
  // A bishop cannot move along a file, so the same pin leaves it without a legal move.
  Position bishop = position_from("4k3/4r3/8/8/8/8/4B3/4K3 w - -");
  for (Move m : legal_moves(bishop))
    EXPECT_NE(move_from(m), SQ_E2) << move_to_string(m, false);
}

TEST(Legality, SingleMoveTestRejectsMalformedMoves) {
  // The moves are built by hand and need not fit the position, as a remembered move from elsewhere
  // might not. Illegal rows are often paired with a legal neighbour, so that rejecting everything
  // would fail too.
  const struct {
    const char* fen;
    Move m;
    bool legal;
  } cases[] = {
    { "4k3/8/8/8/8/8/P6n/4K3 w - -", make_move(SQ_A2, SQ_H2), false },  // wraps around
    { "4k3/8/8/8/8/8/P6n/4K3 w - -", make_move(SQ_A2, SQ_A3), true },
    { "4k3/8/8/8/8/8/P6n/4K3 w - -", make_promotion_move(SQ_E1, SQ_D1, QUEEN), false },
    { "4k3/8/8/8/8/8/P6n/4K3 w - -", make_move(SQ_E1, SQ_D1), true },
    { "4k3/1P6/8/8/8/8/8/4K3 w - -", make_move(SQ_B7, SQ_B8), false },  // promotion missing
    { "4k3/1P6/8/8/8/8/8/4K3 w - -", make_promotion_move(SQ_B7, SQ_B8, KNIGHT), true },
    { "4k3/1P6/8/8/8/8/8/4K3 w - -", make_promotion_move(SQ_B7, SQ_B8, KING), false },
    { "4k3/1P6/8/8/8/8/8/4K3 w - -", make_promotion_move(SQ_B7, SQ_B8, PieceType(7)), false },
    { "4k3/8/8/8/8/8/P7/4K3 w - -", make_promotion_move(SQ_A2, SQ_A3, QUEEN), false },
    { "4k3/8/8/8/8/8/P7/4K3 w - -", make_move(SQ_A2, SQ_A4), true },
    { "4k3/8/8/8/8/P7/8/4K3 w - -", make_move(SQ_A3, SQ_A5), false },   // not from the 2nd rank
    { "4k3/8/8/8/8/n7/P7/4K3 w - -", make_move(SQ_A2, SQ_A4), false },  // passes over a piece
    { "4k3/8/8/8/8/8/P7/4K3 w - -", make_move(SQ_A2, SQ_A1), false },   // backward
    { "4k3/8/8/8/8/8/P7/4K3 w - -", MOVE_NONE, false },
    { "4k3/8/8/8/8/8/P7/4K3 w - -", MOVE_NULL, false },
    { "4k3/8/8/8/8/8/8/4K2R w K -", make_castle_move(SQ_E1, SQ_H1), true },
    { "4k3/8/8/8/8/8/8/4K2R w - -", make_castle_move(SQ_E1, SQ_H1), false },
    { "4k3/8/8/8/8/8/8/4K2R w K -", make_move(SQ_E1, SQ_G1), false },
  };
  for (const auto& c : cases) {
    Position pos = position_from(c.fen);
    // The pinned set belongs to this position and its side to move; it feeds the first overload,
    // while the second takes no such set. Both must give the same verdict.
    Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
    EXPECT_EQ(move_is_legal(pos, c.m, pinned), c.legal) << c.fen << " " << move_to_string(c.m, false);
    EXPECT_EQ(move_is_legal(pos, c.m), c.legal) << c.fen << " " << move_to_string(c.m, false);
  }
}

// ---------------------------------------------------------------------------
// Properties over many positions: the suite slices and positions met on random
// walks from them (which reach checks, promotions, en passant and castling).

std::vector<std::string> sample_fens() {
  // Gathers the suite positions first, then adds positions met on one random walk of up to 24
  // plies from each of them.
  std::vector<std::string> fens;
  for (const char* f : { "perft-tricky.txt", "perft-chess960.txt", "perft-random.txt" })
    for (const PerftCase& c : read_perft_suite(data_path(f)))
      fens.push_back(c.fen);
  // The fixed seed gives the same sample on each run, so a failing FEN can be reproduced.
  std::mt19937 rng(12345);
  // The count is taken before the walks append to fens. Testing against the growing size instead
  // would start walks from walk positions too, and the loop might not end.
  size_t roots = fens.size();
  for (size_t i = 0; i < roots; i++) {
    Position pos = position_from(fens[i]);
    // One record per ply, since do_move ties the position to the record it is given and the
    // earlier ones must stay in place during the walk.
    StateInfo states[24];
    for (int ply = 0; ply < 24; ply++) {
      std::vector<Move> moves = legal_moves(pos);
      if (moves.empty())
        break;
      pos.do_move(moves[rng() % moves.size()], states[ply]);
      // Plies 2, 5, 8 and so on are kept, up to eight in a full walk, plus any position in check
      // whatever its ply, because checks are rarer and the evasion tests need them.
      if (ply % 3 == 2 || pos.is_check())
        fens.push_back(pos.to_fen());
    }
  }
  // Cutting the tail keeps the front of the list, where the suite positions stand. The min stops
  // resize from padding a shorter list with empty strings.
  if (SanitizedBuild)
    fens.resize(std::min<size_t>(fens.size(), 1500));
  return fens;
}

const std::vector<std::string>& samples() {
  // Built on the first call and then shared by the property tests. That call comes from inside a
  // test, when the engine has been started; a namespace-scope constant would be built before that.
  static const std::vector<std::string> fens = sample_fens();
  return fens;
}

TEST(MoveGeneration, LegalListMatchesMakeMoveOracle) {
  int inCheck = 0;
  for (const std::string& fen : samples()) {
    Position pos = position_from(fen);
    std::vector<Move> pseudo = pseudo_legal_moves(pos);
    std::vector<Move> legal = legal_moves(pos);

    // The legal list is the pseudo-legal list filtered by pl_move_is_legal.
    Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
    std::vector<Move> filtered;
    for (Move m : pseudo)
      if (pos.pl_move_is_legal(m, pinned))
        filtered.push_back(m);
    // Compared sorted, since this check is about content. ASSERT ends the test at the first bad
    // position and the FEN names it.
    ASSERT_EQ(moves_to_string(sorted(legal)), moves_to_string(sorted(filtered))) << fen;

    // The superset from every generator, judged by making each move.
    std::vector<Move> all = generated(generate_captures, pos);
    std::vector<Move> quiet = generated(generate_noncaptures, pos);
    all.insert(all.end(), quiet.begin(), quiet.end());
    std::vector<Move> oracle;
    for (Move m : all)
      if (leaves_king_safe(pos, m))
        oracle.push_back(m);
    ASSERT_EQ(moves_to_string(sorted(legal)), moves_to_string(sorted(oracle))) << fen;
    // A move listed twice would shrink the set below the list's size. The comparisons above could
    // miss it if the other list held the same duplicate.
    ASSERT_EQ(std::set<Move>(legal.begin(), legal.end()).size(), legal.size()) << fen;

    if (pos.is_check()) {
      inCheck++;
      // Evasions that pass the cheap test are exactly the legal moves, and the
      // evasion test agrees on the moves of the other generators.
      std::vector<Move> ev;
      for (Move m : generated(generate_evasions, pos))
        if (pos.pl_move_is_legal(m, pinned))
          ev.push_back(m);
      ASSERT_EQ(moves_to_string(sorted(ev)), moves_to_string(sorted(oracle))) << fen;
      // En passant is left out: it is never asked of pl_move_is_evasion (the
      // single-move test sends it to the full list).
      for (Move m : all) {
        if (!move_is_ep(m)) {
          ASSERT_EQ(pos.pl_move_is_evasion(m, pinned), leaves_king_safe(pos, m))
              << fen << " " << move_to_string(m, false);
        }
      }
    }
  }
  // Makes sure the in-check branch really ran; with no such samples its assertions would pass
  // without testing anything.
  EXPECT_GT(inCheck, 20);
}

TEST(MoveGeneration, KindsPartitionThePseudoLegalList) {
  for (const std::string& fen : samples()) {
    Position pos = position_from(fen);
    // The split into captures and quiet moves is checked for positions without check; evasions
    // have their own generator and order.
    if (pos.is_check())
      continue;
    std::vector<Move> caps = generated(generate_captures, pos);
    std::vector<Move> quiet = generated(generate_noncaptures, pos);
    for (Move m : caps) {
      // The target square of an en-passant capture is empty, so looking at the piece there would
      // miss it and the kind has to be asked for separately.
      bool capture = move_is_ep(m) || pos.color_of_piece_on(move_to(m)) == opposite_color(pos.side_to_move());
      ASSERT_TRUE(!move_is_castle(m) && (capture || move_promotion_piece(m) == QUEEN))
          << fen << " " << move_to_string(m, false);
      // Capturing underpromotions such as b7xa8 to a rook belong to the quiet list, so a promotion
      // found here must be to a queen.
      ASSERT_TRUE(!move_is_promotion(m) || move_promotion_piece(m) == QUEEN) << fen;
    }
    for (Move m : quiet) {
      ASSERT_TRUE(move_is_castle(m) || move_promotion_piece(m) != QUEEN)
          << fen << " " << move_to_string(m, false);
      // A castle's target holds the mover's own rook, and an underpromotion may capture, so both
      // are exempt from the empty-square rule.
      ASSERT_TRUE(move_is_castle(m) || move_is_promotion(m) || pos.square_is_empty(move_to(m)))
          << fen << " " << move_to_string(m, false);
    }
    std::vector<Move> both = caps;
    both.insert(both.end(), quiet.begin(), quiet.end());
    // No duplicate in the joined list means that no move came from both generators and none came
    // twice from one.
    ASSERT_EQ(std::set<Move>(both.begin(), both.end()).size(), both.size()) << fen;
    // Compared unsorted: the full generator must give the captures first and the quiet moves after
    // them, each in their own order.
    ASSERT_EQ(moves_to_string(both), moves_to_string(pseudo_legal_moves(pos))) << fen;
  }
}

TEST(MoveGeneration, QuietChecks) {
  for (const std::string& fen : samples()) {
    Position pos = position_from(fen);
    if (pos.is_check())
      continue;
    Color us = pos.side_to_move();
    // The enemy king, the target of the checks; dc below holds the mover's pieces that may uncover
    // an attack on it.
    Square ksq = pos.king_square(opposite_color(us));
    Bitboard dc = pos.discovered_check_candidates(us);
    std::vector<Move> checks = generated(generate_non_capture_checks, pos);
    std::vector<Move> pseudo = pseudo_legal_moves(pos);
    std::set<Move> pseudoSet(pseudo.begin(), pseudo.end());
    std::set<Move> checkSet(checks.begin(), checks.end());
    ASSERT_EQ(checkSet.size(), checks.size()) << fen;

    for (Move m : checks) {
      ASSERT_TRUE(pseudoSet.count(m)) << fen << " " << move_to_string(m, false);
      ASSERT_FALSE(move_is_castle(m) || move_is_ep(m)) << fen;
      // Knight promotions are exempt from the rules below: they may capture, and a capturing one
      // is listed even when it gives no check.
      bool knightPromotion = move_promotion_piece(m) == KNIGHT;
      ASSERT_TRUE(knightPromotion || !move_is_promotion(m)) << fen << " " << move_to_string(m, false);
      ASSERT_TRUE(knightPromotion || pos.square_is_empty(move_to(m)))
          << fen << " " << move_to_string(m, false);
      // Moves of discovered-check candidates come whether or not they check.
      ASSERT_TRUE(knightPromotion || bit_is_set(dc, move_from(m)) || gives_check(pos, m))
          << fen << " " << move_to_string(m, false);
    }
    // Every quiet, non-promoting checking move is there, except king moves along a
    // line through the enemy king and castling.
    for (Move m : pseudo) {
      if (move_is_castle(m) || move_is_promotion(m) || !pos.square_is_empty(move_to(m)))
        continue;
      // QueenPseudoAttacks gives the lines from the enemy king on an empty board. With a rook on
      // e1, the mover's king on e4 and the enemy king on e8, e4-e5 is skipped, while e4-d4 leaves
      // the lines, uncovers the rook and must be listed.
      if (pos.type_of_piece_on(move_from(m)) == KING && bit_is_set(QueenPseudoAttacks[ksq], move_to(m)))
        continue;
      // A queen that uncovers a check is not looked at for quiet checks at all.
      if (pos.type_of_piece_on(move_from(m)) == QUEEN && bit_is_set(dc, move_from(m)))
        continue;
      if (gives_check(pos, m)) {
        ASSERT_TRUE(checkSet.count(m)) << fen << " " << move_to_string(m, false);
      }
    }
  }
}

// Move values from other positions, as the transposition table and killer slots
// deliver them, plus random codes and mutated flags.
TEST(MoveGeneration, SingleMoveTestAgreesWithTheList) {
  std::mt19937 rng(777);
  // A pool of moves that were legal in some sample; tried in another position, most parts of the
  // legality test can be what rejects them.
  std::vector<Move> foreign;
  for (const std::string& fen : samples())
    for (Move m : legal_moves(position_from(fen)))
      foreign.push_back(m);
  // The draws below take a remainder by this size, so an empty pool would divide by zero.
  ASSERT_FALSE(foreign.empty());

  int accepted = 0, tested = 0;
  for (const std::string& fen : samples()) {
    Position pos = position_from(fen);
    Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
    std::vector<Move> legal = legal_moves(pos);
    std::set<Move> legalSet(legal.begin(), legal.end());
    // Starting with the position's own legal moves makes sure that acceptance is tested, not just
    // rejection.
    std::vector<Move> probes(legal.begin(), legal.end());
    for (int i = 0; i < 40; i++)
      probes.push_back(foreign[rng() % foreign.size()]);
    // The mask keeps 17 bits, so codes run from 0 to 131071, many of which no generator would
    // produce.
    for (int i = 0; i < 20; i++)
      probes.push_back(Move(rng() & 0x1FFFF));
    // Flips one bit out of 12 to 16 and leaves the low twelve as they were in a legal move: a draw
    // of 0 toggles 4096, a draw of 4 toggles 65536. The emptiness test guards the remainder in
    // mate and stalemate.
    for (int i = 0; i < 10 && !legal.empty(); i++)
      probes.push_back(Move(int(legal[rng() % legal.size()]) ^ (1 << (12 + rng() % 5))));
    for (Move m : probes) {
      // Decided by membership, not by where the probe came from, since a foreign, random or
      // altered move may happen to be legal here.
      bool expected = legalSet.count(m) > 0;
      ASSERT_EQ(move_is_legal(pos, m, pinned), expected)
          << fen << " " << move_to_string(m, false) << " (" << int(m) << ")";
      ASSERT_EQ(move_is_legal(pos, m), expected)
          << fen << " " << move_to_string(m, false) << " (" << int(m) << ")";
      accepted += expected;
      tested++;
    }
  }
  // Guards against a sample with too few legal probes. A position with 30 legal moves adds 70
  // others, so at least 30 of its 100 probes are accepted, above the quarter asked for over the
  // whole run.
  EXPECT_GT(accepted, tested / 4);
}

}  // namespace
