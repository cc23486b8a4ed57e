// Exchange evaluation, draw detection, mate and mate-threat tests of a position.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace {

class SeeDrawMate : public ::testing::Test {
protected:
  void SetUp() override { test_support::start_engine(); }
};

Move parse(const Position& pos, const std::string& text) {
  Move m = move_from_string(pos, text);
  EXPECT_NE(m, MOVE_NONE) << text;
  return m;
}

enum SeeForm { SEE_MOVE, SEE_SIGN, SEE_TO };

struct SeeCase {
  const char* name;
  const char* fen;
  const char* move;  // for SEE_TO only the target square ("d5")
  SeeForm form;
  int expected;
};

const SeeCase SeeCases[] = {
  { "pawn takes undefended queen", "4k3/8/8/3q4/4P3/8/8/4K3 w - -", "e4d5", SEE_MOVE, 2521 },
  { "queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", SEE_MOVE, 198 - 2521 },
  { "pawn takes knight defended by pawn", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - -", "e4d5", SEE_MOVE, 817 - 198 },
  { "quiet move to a square a pawn attacks", "4k3/8/2p5/8/8/8/8/3QK3 w - -", "d1d5", SEE_MOVE, -2521 },
  { "quiet move to a safe square", "4k3/8/8/8/8/8/8/3QK3 w - -", "d1d5", SEE_MOVE, 0 },
  // R×P, B×R, Q×B: the queen behind the rook joins once the rook has left d2.
  { "queen backs up rook through its square", "4k3/5b2/8/3p4/8/8/3R4/3QK3 w - -", "d2d5", SEE_MOVE,
    198 - 1270 + 836 },
  { "rook takes pawn defended by bishop", "4k3/5b2/8/3p4/8/8/3R4/4K3 w - -", "d2d5", SEE_MOVE, 198 - 1270 },
  // R×P, Q×R, R×Q, R×R: the black rook behind the queen joins after the queen has taken.
  { "x-ray defender behind the queen", "3rk3/3q4/8/3p4/8/8/3R4/3R2K1 w - -", "d2d5", SEE_MOVE,
    198 - 1270 + 2521 - 1270 },
  // R×P, B×R, R×B, Q×R: the queen behind the bishop joins on the diagonal once the bishop
  // has taken, so the second rook's capture loses it; white is left with R for P.
  { "diagonal x-ray defender behind a later capturer", "4k3/5q2/4b3/3p4/8/8/3R4/3RK3 w - -", "d2d5", SEE_MOVE,
    198 - 1270 },
  // R×P, p×R, B×P, Q×B: black must recapture with the pawn, not the queen on the lower square.
  { "least valuable defender recaptures first", "4k3/8/4p3/q2p4/8/5B2/3R4/4K3 w - -", "d2d5", SEE_MOVE,
    198 - 1270 },
  { "black to move, pawn recaptures", "4k3/8/8/3r4/3P4/2P5/8/4K3 b - -", "d5d4", SEE_MOVE, 198 - 1270 },
  { "exchange of equal pieces", "3rk3/8/8/3r4/8/8/3R4/4K3 w - -", "d2d5", SEE_MOVE, 0 },
  { "doubled rooks win the last word", "3rk3/8/8/3r4/8/8/3R4/3RK3 w - -", "d2d5", SEE_MOVE, 1270 },
  // The king itself: its capture is never answered, defenders or not.
  { "king takes defended pawn", "4k3/8/8/8/8/4p3/3p4/4K3 w - -", "e1d2", SEE_MOVE, 198 },
  // R×P, K×R would be answered by the bishop: black cannot recapture.
  { "defending king cannot recapture into attack", "8/8/4k3/3p4/8/5B2/8/3RK3 w - -", "d1d5", SEE_MOVE, 198 },
  // R×P, K×R, K×K?, B×K: both kings stand by d5; black's king capture is answered, so it
  // is never chosen, whatever the list would hold past it.
  { "king capture answered by the other king", "8/5b2/4k3/2Kp4/8/8/8/3R4 w - -", "d1d5", SEE_MOVE, 198 },
  { "defending king recaptures a lone rook", "8/8/4k3/3p4/8/8/8/3RK3 w - -", "d1d5", SEE_MOVE, 198 - 1270 },
  // En passant counts the pawn on the passed square.
  { "en passant, undefended", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", SEE_MOVE, 198 },
  { "en passant, defended", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6", "e5d6", SEE_MOVE, 0 },
  // Our rook behind the passed pawn only sees d6 once that pawn is gone.
  { "en passant opens the file behind the taken pawn", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6", "e5d6", SEE_MOVE,
    198 },
  { "sign: pawn takes defended queen skips the exchange", "4k3/8/2p5/3q4/4P3/8/8/4K3 w - -", "e4d5", SEE_SIGN,
    1 },
  { "sign: equal capture skips the exchange", "3rk3/8/8/3r4/8/8/3R4/4K3 w - -", "d2d5", SEE_SIGN, 1 },
  { "sign: queen takes defended pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", SEE_SIGN, 198 - 2521 },
  { "sign: king capture is computed", "4k3/8/8/8/8/4p3/3p4/4K3 w - -", "e1d2", SEE_SIGN, 198 },
  { "sign: en passant is computed", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6", "e5d6", SEE_SIGN, 0 },
  // P×N, p×P, Q×P: the pawn must go first (the queen on d1 has the lower square).
  { "target: least valuable attacker takes first", "4k3/8/4p3/3n4/4P3/8/8/3QK3 b - -", "d5", SEE_TO, 817 },
  { "target: black pawn takes a rook", "3rk3/8/8/4p3/3R4/8/8/3QK3 w - -", "d4", SEE_TO, 1270 },
  { "target: nobody attacks", "4k3/8/8/3n4/8/8/8/4K3 w - -", "d5", SEE_TO, 0 },
  { "target: the king alone takes, defended or not", "4k3/8/8/8/2p5/3n4/4K3/8 w - -", "d3", SEE_TO, 817 },
  { "target: empty square", "4k3/8/8/8/8/8/8/4K3 w - -", "d5", SEE_TO, 0 },
};

TEST_F(SeeDrawMate, ExchangeTable) {
  for (const SeeCase& c : SeeCases) {
    Position pos(c.fen);
    const std::string before = pos.to_fen();
    int got;
    if (c.form == SEE_TO) {
      got = pos.see(square_from_string(c.move));
    } else {
      Move m = parse(pos, c.move);
      got = c.form == SEE_SIGN ? pos.see_sign(m) : pos.see(m);
      if (c.form == SEE_MOVE) {
        EXPECT_EQ(pos.see(move_from(m), move_to(m)), got) << c.name;
      }
    }
    EXPECT_EQ(got, c.expected) << c.name << " (" << c.fen << " " << c.move << ")";
    EXPECT_EQ(pos.to_fen(), before) << c.name;
  }
}

TEST_F(SeeDrawMate, ExchangeNeverBelowFirstCaptureRisk) {
  // Taking with the least valuable piece first and being free to stop: a capture never
  // scores below "captured minus mover", nor above the captured piece.
  const char* fens[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "2r1r1k1/pp1bqppp/3p1n2/2pP4/2P1P3/2N2Q2/PP3PPP/R1B2RK1 b - -",
  };
  const int value[7] = { 0, 198, 817, 836, 1270, 2521, 0 };
  for (const char* fen : fens) {
    Position pos(fen);
    MoveStack moves[MAX_MOVES];
    MoveStack* last = generate_captures(pos, moves);
    ASSERT_GT(last - moves, 0) << fen;
    for (MoveStack* cur = moves; cur != last; cur++) {
      Move m = cur->move;
      if (move_is_promotion(m) || move_is_ep(m))
        continue;
      int captured = value[pos.type_of_piece_on(move_to(m))];
      int mover = pos.type_of_piece_on(move_from(m)) == KING ? 0 : value[pos.type_of_piece_on(move_from(m))];
      int s = pos.see(m);
      EXPECT_GE(s, captured - mover) << fen << " " << move_to_string(m, false);
      EXPECT_LE(s, captured) << fen << " " << move_to_string(m, false);
    }
  }
}

TEST_F(SeeDrawMate, DrawByMaterial) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
    { "4k3/8/8/8/8/8/8/4K3 w - -", true },
    { "4k3/8/8/8/8/8/8/2B1K3 w - -", true },
    { "4k3/8/8/8/8/8/8/1N2K3 b - -", true },
    { "4k3/8/8/8/8/8/8/1N2KN2 w - -", false },   // two knights: 1634 > 836
    { "4k1n1/8/8/8/8/8/8/2B1K3 w - -", false },  // a minor piece each
    { "4k3/8/8/8/8/8/8/R3K3 w - -", false },
    { "4k3/8/8/8/8/8/4P3/4K3 w - -", false },  // any pawn keeps the game going
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EXPECT_EQ(pos.is_draw(), c.draw) << c.fen;
  }
}

// Plays move texts into pos with the records of states (which must outlive the moves).
void play(Position& pos, StateInfo* states, std::initializer_list<const char*> moves, int& n) {
  for (const char* text : moves) {
    if (std::string(text) == "null")
      pos.do_null_move(states[n++]);
    else
      pos.do_move(parse(pos, text), states[n++]);
  }
}

TEST_F(SeeDrawMate, DrawByRepetition) {
  StateInfo states[16];
  int n = 0;
  Position pos("r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -");
  play(pos, states, { "f3g1", "c6b8", "g1f3" }, n);
  EXPECT_FALSE(pos.is_draw());
  play(pos, states, { "b8c6" }, n);  // the start position again, four plies later
  EXPECT_TRUE(pos.is_draw());
  play(pos, states, { "f3g5" }, n);
  EXPECT_FALSE(pos.is_draw());
  play(pos, states, { "c6b8", "g5f3", "b8c6" }, n);  // the start position once more
  EXPECT_TRUE(pos.is_draw());

  // The position right after a pawn move comes back exactly at the edge of the stretch.
  Position p2("4k3/8/8/8/8/8/4P3/R3K3 w - -");
  n = 0;
  play(p2, states, { "e2e3", "e8d8", "a1a2", "d8e8" }, n);
  EXPECT_FALSE(p2.is_draw());
  play(p2, states, { "a2a1" }, n);
  EXPECT_EQ(p2.rule_50_counter(), 4);
  EXPECT_TRUE(p2.is_draw());
}

TEST_F(SeeDrawMate, NoRepetitionAcrossNullMove) {
  StateInfo states[16];
  int n = 0;
  Position pos("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const Key start = pos.get_key();
  play(pos, states, { "g1f3", "null", "f3g1", "null" }, n);
  // Same board and side to move as four plies ago, but the null move cuts the stretch.
  EXPECT_EQ(pos.get_key(), start);
  EXPECT_FALSE(pos.is_draw());
  play(pos, states, { "g1f3" }, n);
  EXPECT_FALSE(pos.is_draw());

  // A repetition entirely after the null move counts.
  Position p2("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  n = 0;
  play(p2, states, { "null", "g8f6", "g1f3", "f6g8" }, n);
  EXPECT_FALSE(p2.is_draw());
  play(p2, states, { "f3g1" }, n);
  EXPECT_TRUE(p2.is_draw());
}

// Plays reversible moves that never repeat a position, in generator order, so the
// fifty-move counter climbs without any repetition getting in the way.
class FiftyMoves : public SeeDrawMate {
protected:
  StateInfo states[128];
  std::set<Key> seen;
  int n = 0;

  // Picks the first quiet, non-repeating piece move that gives check exactly when asked.
  bool fresh_move(Position& pos, bool check, Move* out) {
    MoveStack moves[MAX_MOVES];
    MoveStack* last = generate_moves(pos, moves, false);
    for (MoveStack* cur = moves; cur != last; cur++) {
      Move m = cur->move;
      if (pos.move_is_capture(m) || move_is_castle(m) || pos.type_of_piece_on(move_from(m)) == PAWN)
        continue;
      if (pos.move_is_check(m) != check)
        continue;
      StateInfo st;
      pos.do_move(m, st);
      bool fresh = !seen.count(pos.get_key());
      pos.undo_move(m);
      if (fresh) {
        *out = m;
        return true;
      }
    }
    return false;
  }

  void advance(Position& pos, bool check) {
    Move m;
    ASSERT_TRUE(fresh_move(pos, check, &m)) << pos.to_fen();
    pos.do_move(m, states[n++]);
    seen.insert(pos.get_key());
  }
};

TEST_F(FiftyMoves, FiftyMoveRule) {
  Position pos("r3k3/8/8/8/8/8/8/4K2R w - -");
  seen.insert(pos.get_key());
  for (int ply = 1; ply <= 99; ply++) {
    advance(pos, false);
    ASSERT_FALSE(pos.is_draw()) << "ply " << ply << " " << pos.to_fen();
  }
  ASSERT_EQ(pos.rule_50_counter(), 99);

  // Ply 100 with check is no draw (the checked side may be mated); without check it is.
  Move check;
  ASSERT_TRUE(fresh_move(pos, true, &check));
  StateInfo st;
  pos.do_move(check, st);
  ASSERT_TRUE(pos.is_check());
  EXPECT_EQ(pos.rule_50_counter(), 100);
  EXPECT_FALSE(pos.is_draw());
  pos.undo_move(check);

  advance(pos, false);
  EXPECT_EQ(pos.rule_50_counter(), 100);
  EXPECT_TRUE(pos.is_draw());

  // Past the hundredth ply it is a draw whatever the position, in check too.
  advance(pos, true);
  EXPECT_EQ(pos.rule_50_counter(), 101);
  ASSERT_TRUE(pos.is_check());
  EXPECT_TRUE(pos.is_draw());
}

TEST_F(SeeDrawMate, Mate) {
  struct Case {
    const char* fen;
    bool mate;
  };
  const Case cases[] = {
    { "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", true },  // fool's mate
    { "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - -", true },                           // back rank
    { "6k1/5ppp/8/8/8/8/5PPP/R5K1 b - -", false },                          // not in check
    { "R5k1/5ppp/8/8/8/8/r4PPP/6K1 b - -", false },                         // the checker can be taken
    { "R5k1/5pp1/8/8/8/8/5PPP/6K1 b - -", false },                          // escape square h7
    { "7k/5Q2/6K1/8/8/8/8/8 b - -", false },                                // stalemate is no mate
    { "4k3/8/8/8/8/8/3q4/4K3 w - -", false },                               // king takes the queen
    { "4k3/8/8/8/8/8/3q4/3rK3 w - -", true },                               // ... unless it is defended
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    EXPECT_EQ(pos.is_mate(), c.mate) << c.fen;
  }
}

TEST_F(SeeDrawMate, MateThreat) {
  struct Case {
    const char* fen;
    Color c;
    bool threat;
  };
  const Case cases[] = {
    { "6k1/5ppp/8/8/8/8/5PPP/R5K1 b - -", WHITE, true },  // back rank, threat of the side not to move
    { "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", WHITE, true },  // ... and of the side to move
    { "6k1/5ppp/8/8/8/8/5PPP/R5K1 b - -", BLACK, false },
    { "6k1/5pp1/8/8/8/8/5PPP/R5K1 b - -", WHITE, false },    // h7 is free
    { "6k1/5ppp/8/8/8/8/5PPP/r1R3K1 b - -", WHITE, false },  // the rook is pinned to its king
    { "6k1/5ppp/8/8/8/8/5PPP/2R3K1 b - -", WHITE, true },
    // Mate by capture: Qxf7.
    { "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", WHITE, true },
    { "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", BLACK, false },
    // Mate by promotion.
    { "6k1/4Pppp/8/8/8/8/5PPP/6K1 b - -", WHITE, true },
    // The side to move is in check: no threat is reported.
    { "R5k1/6pp/8/8/8/8/5PPP/6K1 b - -", WHITE, false },
  };
  for (const Case& c : cases) {
    Position pos(c.fen);
    const std::string fen = pos.to_fen();
    const Key key = pos.get_key();
    const int ply = pos.game_ply();
    EXPECT_EQ(pos.has_mate_threat(c.c), c.threat) << c.fen << " for " << (c.c == WHITE ? "white" : "black");
    EXPECT_EQ(pos.to_fen(), fen);
    EXPECT_EQ(pos.get_key(), key);
    EXPECT_EQ(pos.game_ply(), ply);
    EXPECT_TRUE(pos.is_consistent()) << c.fen;
  }
}

}  // namespace
