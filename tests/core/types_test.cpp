// Conversions of the core value types: the text forms that cross the protocol.
#include <gtest/gtest.h>

#include <string>

#include "core/types.h"

namespace {

// A bare board: enough for reading move text without a full position.
struct MiniBoard {
  Piece board[64];
  Color side = WHITE;
  Square ep = SQ_NONE;
  MiniBoard() {
    for (Piece& p : board)
      p = EMPTY;
  }
  // move_from_string() is given this type as its board and has only these three accessors to work
  // with, so their names and signatures must match its calls.
  Piece piece_on(Square s) const { return board[s]; }
  Color side_to_move() const { return side; }
  Square ep_square() const { return ep; }
};

TEST(MoveText, SpecialMovesPrint) {
  EXPECT_EQ(move_to_string(MOVE_NONE, false), "(none)");
  EXPECT_EQ(move_to_string(MOVE_NULL, false), "0000");
  EXPECT_EQ(move_to_string(make_move(SQ_E2, SQ_E4), false), "e2e4");
  EXPECT_EQ(move_to_string(make_promotion_move(SQ_G7, SQ_G8, KNIGHT), false), "g7g8n");
  // A castling move stores the rook's square as its target. With the flag false it is printed with
  // the king's arrival square, g1 or c1; with true the stored h1 or a1 appears.
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E1, SQ_H1), false), "e1g1");
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E1, SQ_A1), false), "e1c1");
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E8, SQ_H8), false), "e8g8");
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E8, SQ_A8), false), "e8c8");
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E1, SQ_H1), true), "e1h1");
  EXPECT_EQ(move_to_string(make_castle_move(SQ_E8, SQ_A8), true), "e8a8");
  EXPECT_EQ(move_to_string(make_move(SQ_E2, SQ_E4), true), "e2e4");
  EXPECT_EQ(move_to_string(MOVE_NONE, true), "(none)");
}

// Without Chess960 the text of a castling move must read back as the same move on
// the board it was played on, whatever squares king and rook start from.
TEST(MoveText, CastlingTextReadsBackAsTheSameMove) {
  struct Case {
    Square king, rook;
    const char* text;
  } cases[] = {
    { SQ_E1, SQ_H1, "e1g1" },
    { SQ_E1, SQ_A1, "e1c1" },
    { SQ_E8, SQ_H8, "e8g8" },
    { SQ_E8, SQ_A8, "e8c8" },
    // Any other set-up is written as king takes rook.
    { SQ_G1, SQ_H1, "g1h1" },
    { SQ_B1, SQ_A1, "b1a1" },
    { SQ_C1, SQ_A1, "c1a1" },
    { SQ_B1, SQ_H1, "b1h1" },
    { SQ_F1, SQ_B1, "f1b1" },
    { SQ_E1, SQ_B1, "e1b1" },
    { SQ_E1, SQ_G1, "e1g1" },
    { SQ_G8, SQ_H8, "g8h8" },
    { SQ_D8, SQ_A8, "d8a8" },
  };
  for (const Case& c : cases) {
    MiniBoard b;
    // The side follows from the king's rank, so one loop serves both colours. The other king goes
    // to e8 or e1, on a rank the case does not use.
    b.side = square_rank(c.king) == RANK_1 ? WHITE : BLACK;
    b.board[c.king] = piece_of_color_and_type(b.side, KING);
    b.board[c.rook] = piece_of_color_and_type(b.side, ROOK);
    b.board[b.side == WHITE ? SQ_E8 : SQ_E1] = piece_of_color_and_type(opposite_color(b.side), KING);
    Move m = make_castle_move(c.king, c.rook);

    char text[MoveTextSize];
    // The returned length leaves out the terminating zero, which the next check needs to read text
    // as a C string.
    EXPECT_EQ(int(std::string(c.text).size()), move_to_chars(m, false, text)) << c.text;
    EXPECT_EQ(std::string(c.text), text);
    EXPECT_EQ(c.text, move_to_string(m, false));
    // The text alone is ambiguous: e1g1 means the rook on h1 in one case and the rook on g1 in
    // another, so the reader has to look at the board.
    EXPECT_EQ(m, move_from_string(b, move_to_string(m, false))) << c.text;
  }
}

TEST(MoveText, EncodingFields) {
  Move m = make_promotion_move(SQ_B7, SQ_A8, QUEEN);
  EXPECT_EQ(move_from(m), SQ_B7);
  EXPECT_EQ(move_to(m), SQ_A8);
  EXPECT_EQ(move_promotion_piece(m), QUEEN);
  EXPECT_TRUE(move_is_promotion(m));
  EXPECT_TRUE(move_is_special(m));
  EXPECT_FALSE(move_is_castle(m) || move_is_ep(m));
  Move c = make_castle_move(SQ_E1, SQ_A1);
  // Long and short depend on the side of the king the rook stands on; a1 lies towards the a-file.
  EXPECT_TRUE(move_is_long_castle(c));
  EXPECT_FALSE(move_is_short_castle(c));
  EXPECT_TRUE(move_is_ep(make_ep_move(SQ_E5, SQ_D6)));
  // The null move is encoded as b1 to b1, a pair that no real move can have.
  EXPECT_EQ(int(MOVE_NULL), int(make_move(SQ_B1, SQ_B1)));
}

TEST(MoveText, FromStringOnBoard) {
  MiniBoard b;
  b.board[SQ_E1] = WK;
  b.board[SQ_A1] = WR;
  b.board[SQ_H1] = WR;
  b.board[SQ_G7] = WP;
  b.board[SQ_D5] = WP;
  b.board[SQ_E8] = BK;

  // Castling is accepted both as the king's arrival square and as king takes rook. An unknown
  // promotion letter is ignored, as in g7g8x, while text that is too short or names a square off
  // the board gives MOVE_NONE.
  struct Case {
    const char* text;
    Move expected;
  } cases[] = {
    { "e1g1", make_castle_move(SQ_E1, SQ_H1) },
    { "e1h1", make_castle_move(SQ_E1, SQ_H1) },
    { "e1c1", make_castle_move(SQ_E1, SQ_A1) },
    { "e1a1", make_castle_move(SQ_E1, SQ_A1) },
    { "e1f1", make_move(SQ_E1, SQ_F1) },
    { "e1e2", make_move(SQ_E1, SQ_E2) },
    { "g7g8n", make_promotion_move(SQ_G7, SQ_G8, KNIGHT) },
    { "g7g8N", make_promotion_move(SQ_G7, SQ_G8, KNIGHT) },
    { "g7g8x", make_move(SQ_G7, SQ_G8) },
    { "d5e6", make_move(SQ_D5, SQ_E6) },
    { "e1e", MOVE_NONE },
    { "", MOVE_NONE },
    { "z9a1", MOVE_NONE },
    { "e1i1", MOVE_NONE },
    { "e0e1", MOVE_NONE },
  };
  for (const Case& c : cases)
    EXPECT_EQ(move_from_string(b, c.text), c.expected) << c.text;

  b.ep = SQ_E6;
  EXPECT_TRUE(move_is_ep(move_from_string(b, "d5e6")));

  // No rook towards the h-file: the two-square king move is no castling.
  b.board[SQ_H1] = EMPTY;
  EXPECT_EQ(move_from_string(b, "e1g1"), MOVE_NONE);

  // Black castles along its own first rank.
  b.side = BLACK;
  b.board[SQ_H8] = BR;
  EXPECT_EQ(move_from_string(b, "e8g8"), make_castle_move(SQ_E8, SQ_H8));
  // Black has no rook on a8, and the white one on a1 must not count.
  EXPECT_EQ(move_from_string(b, "e8c8"), MOVE_NONE);
}

TEST(ValueText, Scores) {
  // Mate scores are counted in plies from 30000 and printed in full moves: 29999 is 1 ply away and
  // gives mate 1, 29997 is 3 plies and mate 2, -29998 is 2 plies and mate -1.
  struct Case {
    int v;
    const char* text;
  } cases[] = {
    { 100, "cp 50" },    { -100, "cp -50" },  { 0, "cp 0" },         { 29799, "cp 15050" },
    { 29999, "mate 1" }, { 29997, "mate 2" }, { -29998, "mate -1" }, { -30000, "mate 0" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(value_to_string(Value(c.v)), c.text) << c.v;
  // These two conversions do not undo each other: 200 centipawns become 512, which reads back as
  // 258.
  EXPECT_EQ(value_from_centipawns(200), Value(512));
  EXPECT_EQ(value_to_centipawns(Value(512)), 258);
  EXPECT_EQ(value_to_centipawns(Value(-1)), 0);
  EXPECT_EQ(apply_scale_factor(Value(-100), ScaleFactor(32)), Value(-50));
}

TEST(ScorePacking, HalvesRoundTrip) {
  // 48 * 65536 + 22 = 3145750, so the midgame half sits above the lower 16 bits that hold the
  // endgame half.
  EXPECT_EQ(int(make_score(48, 22)), 3145750);
  EXPECT_EQ(int(TempoValue), 3145750);
  for (int mg = -2000; mg <= 2000; mg += 37)
    for (int eg = -2000; eg <= 2000; eg += 41) {
      Score s = make_score(mg, eg);
      // A negative endgame half borrows from the upper one: (1, -1) packs to 65536 - 1 = 65535,
      // whose upper half is 0, and mg_value() must still return 1.
      ASSERT_EQ(mg_value(s), mg);
      ASSERT_EQ(eg_value(s), eg);
      ASSERT_EQ(mg_value(-s), -mg);
      ASSERT_EQ(eg_value(-s), -eg);
      Score t = make_score(eg, mg) + s;
      ASSERT_EQ(mg_value(t), mg + eg);
      ASSERT_EQ(eg_value(t), mg + eg);
      ASSERT_EQ(mg_value(3 * s), 3 * mg);
      ASSERT_EQ(eg_value(3 * s), 3 * eg);
    }
  // Each half is divided on its own and rounds toward zero. Dividing the packed number would give
  // 196605 / 2 = 98302, whose lower half reads 32766.
  Score h = make_score(3, -3) / 2;
  EXPECT_EQ(mg_value(h), 1);
  EXPECT_EQ(eg_value(h), -1);
  EXPECT_EQ(int(TempoValue / 2), int(make_score(24, 11)));
}

TEST(Geometry, SquaresAndPieces) {
  EXPECT_EQ(square_color(SQ_A1), WHITE);  // colour 0: a dark square
  EXPECT_EQ(square_color(SQ_H1), BLACK);
  EXPECT_EQ(square_color(SQ_H8), WHITE);
  EXPECT_EQ(relative_square(BLACK, SQ_A1), SQ_A8);
  EXPECT_EQ(relative_rank(BLACK, SQ_E7), RANK_2);
  EXPECT_EQ(flop_square(SQ_A1), SQ_H1);
  EXPECT_EQ(square_distance(SQ_A1, SQ_H8), 7);
  // The distance is the larger of the file and rank steps, here 1 and 2.
  EXPECT_EQ(square_distance(SQ_E4, SQ_F6), 2);
  EXPECT_EQ(square_to_string(SQ_E4), "e4");
  EXPECT_EQ(square_from_string("h8"), SQ_H8);

  EXPECT_EQ(piece_type_to_char(QUEEN, true), 'Q');
  EXPECT_EQ(piece_type_to_char(KNIGHT, false), 'n');
  EXPECT_EQ(piece_type_to_char(NO_PIECE_TYPE, false), ' ');
  EXPECT_EQ(piece_type_from_char('x'), NO_PIECE_TYPE);
  EXPECT_EQ(piece_type_from_char('N'), KNIGHT);
  EXPECT_EQ(piece_type_from_char('k'), KING);
  EXPECT_EQ(piece_type_from_char(' '), NO_PIECE_TYPE);

  EXPECT_EQ(piece_of_color_and_type(BLACK, ROOK), BR);
  EXPECT_EQ(color_of_piece(BQ), BLACK);
  EXPECT_EQ(type_of_piece(BQ), QUEEN);
  EXPECT_TRUE(piece_is_slider(BB) && piece_is_slider(WQ) && piece_is_slider(BR));
  EXPECT_FALSE(piece_is_slider(WN) || piece_is_slider(BK) || piece_is_slider(EMPTY));
  // Adding 8 turns a white piece into the black one of the same type. The king is left out and
  // checked below, where its value is 0.
  for (Piece p : { WP, WN, WB, WR, WQ }) {
    EXPECT_EQ(piece_value_midgame(p), piece_value_midgame(Piece(p + 8)));
    EXPECT_EQ(piece_value_endgame(p), piece_value_endgame(type_of_piece(p)));
  }
  EXPECT_EQ(piece_value_midgame(EMPTY), Value(0));
  EXPECT_EQ(piece_value_midgame(WK), Value(0));
}

}  // namespace
