// FEN reading and writing, keys, piece-square tables, the mirrored copy, and the
// handling of broken FEN text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "position_support.h"

using position_test::legal_moves;
using position_test::set_up;

namespace {

// Nearly every test fills a Position from FEN text through set_up, then compares what it reports
// with literal values, with a second position, or with a recomputation from scratch.
// PositionInspector gives the tests the fields that have no public accessor, such as the castling
// files and the state record. Initialising Env registers the engine set-up while globals are
// constructed, before a test can run, and googletest owns the object from then on. The
// piece-square tables are static and shared by all tests, so the one test that changes them has to
// put them back.
const ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(
    new position_test::EngineEnvironment);

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Every FEN here is written back unchanged (to_fen writes no move counters).
const char* const RoundTripFens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
  "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
  "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
  "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3",
  "4k3/8/8/8/8/8/8/4K2R w K -",
  "r3k3/8/8/8/8/8/8/4K3 b q -",
  // Chess960: rook-file letters whenever king or rooks are off e, h and a
  "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -",
  "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe -",
  "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE -",
  "1rk1r3/8/8/8/8/8/8/1RK1R3 w EBeb -",
  "rk5r/8/8/8/8/8/8/RK5R b HAha -",
};

TEST(Fen, RoundTripsStandardAndChess960) {
  for (const char* fen : RoundTripFens) {
    Position pos;
    // The counters are appended here because the table holds exactly what to_fen writes, which
    // lets the same literal serve as input and as expected output.
    ASSERT_TRUE(set_up(pos, std::string(fen) + " 0 1"));
    EXPECT_EQ(fen, pos.to_fen());
    // The written text reads back to the same key.
    Position again;
    // The text read back ends in a space and has no counters, so this also covers a FEN that stops
    // after the en-passant field.
    ASSERT_TRUE(set_up(again, pos.to_fen() + " "));
    EXPECT_EQ(pos.get_key(), again.get_key()) << fen;
  }
}

TEST(Fen, StartPosition) {
  Position pos;
  ASSERT_TRUE(set_up(pos, StartFen));
  EXPECT_EQ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", pos.to_fen());
  EXPECT_EQ(0, PositionInspector::game_ply(pos));
  EXPECT_EQ(0, pos.rule_50_counter());
  // Both armies mirror each other, so their piece-square sums cancel and (24, 11) is what having
  // the move is worth. The score is seen from White's side, which is why the same board with Black
  // to move gives (-24, -11) below.
  EXPECT_EQ(make_score(24, 11), pos.value());
  EXPECT_EQ(SQ_E1, pos.king_square(WHITE));
  EXPECT_EQ(SQ_H1, pos.initial_kr_square(WHITE));
  EXPECT_EQ(SQ_A8, pos.initial_qr_square(BLACK));
  EXPECT_TRUE(pos.can_castle(WHITE) && pos.can_castle(BLACK));
  // Pawns and the king are left out of this sum; only midgame values are used.
  EXPECT_EQ(KnightValueMidgame * 2 + BishopValueMidgame * 2 + RookValueMidgame * 2 + QueenValueMidgame,
            pos.non_pawn_material(BLACK));

  Position black;
  ASSERT_TRUE(set_up(black, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
  EXPECT_EQ(make_score(-24, -11), black.value());
  // The two set-ups differ in nothing but the side to move, so one XOR with zobSideToMove must
  // turn one key into the other.
  EXPECT_EQ(pos.get_key() ^ Position::zobSideToMove, black.get_key());
}

TEST(Fen, PieceSquareTables) {
  EXPECT_EQ(make_score(682, 742), Position::PieceSquareTable[WN][SQ_A1]);
  // Black entries are the negated white entries of the square mirrored across the board's middle:
  // the knight on a8 gets minus the a1 value, and the black king on g8 minus that of a white king
  // on g1.
  EXPECT_EQ(make_score(-682, -742), Position::PieceSquareTable[BN][SQ_A8]);
  EXPECT_EQ(make_score(256, 250), Position::PieceSquareTable[WP][SQ_E4]);
  EXPECT_EQ(make_score(21, 135), Position::PieceSquareTable[WK][SQ_E8]);
  EXPECT_EQ(make_score(-311, -77), Position::PieceSquareTable[BK][SQ_G8]);
  for (int s = 0; s < 64; s++) {
    // White pieces use the codes WP to WK and black ones the same codes plus 8, which leaves 0, 7,
    // 8 and 15 without a piece. Their rows must stay zero so that a lookup with such a code adds
    // nothing.
    EXPECT_EQ(SCORE_ZERO, Position::PieceSquareTable[0][s]);
    EXPECT_EQ(SCORE_ZERO, Position::PieceSquareTable[7][s]);
    EXPECT_EQ(SCORE_ZERO, Position::PieceSquareTable[8][s]);
    EXPECT_EQ(SCORE_ZERO, Position::PieceSquareTable[15][s]);
  }
}

TEST(Keys, MaterialKeyDependsOnCountsOnly) {
  for (int c = 0; c < 2; c++) {
    for (int n = 0; n < 16; n++)
      EXPECT_EQ(0u, Position::zobMaterial[c][KING][n]);
    for (int pt = 0; pt < 8; pt++)
      EXPECT_EQ(0u, Position::zobMaterial[c][pt][0]);
  }
  Position a, b;
  // Both boards hold a white king, rook and knight against a black king and two pawns, on
  // different squares and with the other side to move. The material key must ignore all of that,
  // while the position key must not.
  ASSERT_TRUE(set_up(a, "4k3/pp6/8/8/8/8/4N3/R3K3 w - - 0 1"));
  ASSERT_TRUE(set_up(b, "1k6/8/p7/6p1/2N5/8/8/3K2R1 b - - 0 1"));
  EXPECT_EQ(a.get_material_key(), b.get_material_key());
  EXPECT_NE(a.get_key(), b.get_key());
  EXPECT_EQ(a.compute_material_key(), a.get_material_key());
}

TEST(Fen, EnPassantOnlyWhenCapturable) {
  Position pos;
  // Black's pawn on d5 can have come from d7 over d6, and the white pawn on e5 can take it there,
  // so the square is kept.
  ASSERT_TRUE(set_up(pos, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  EXPECT_EQ(SQ_D6, pos.ep_square());

  Position noPawn, dash;
  ASSERT_TRUE(set_up(noPawn, "4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1"));
  ASSERT_TRUE(set_up(dash, "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(SQ_NONE, noPawn.ep_square());
  // A square kept without a capturer would give one and the same position two different keys, and
  // the repetition test works on keys.
  EXPECT_EQ(dash.get_key(), noPawn.get_key());

  // Squares that no double step can have left behind are dropped as well.
  const char* const Dropped[] = {
    "4k3/8/8/8/8/4p3/3P4/4K3 w - e3 0 1",   // rank 3 with White to move
    "4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1",    // rank 6 with Black to move
    "4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1",  // the pawn's start square is occupied
    "4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1",    // no enemy pawn in front of the square
    "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1",  // the square itself is occupied
  };
  // A dropped square is no error: set_up has to succeed, and only the en-passant field is cleared.
  for (const char* fen : Dropped) {
    Position p;
    ASSERT_TRUE(set_up(p, fen));
    EXPECT_EQ(SQ_NONE, p.ep_square()) << fen;
  }
}

TEST(Fen, CastlingLetters) {
  Position kq, letters;
  ASSERT_TRUE(set_up(kq, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  ASSERT_TRUE(set_up(letters, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"));
  // KQkq and HAha name the same rooks here, so both must lead to one key; to_fen then prefers KQkq
  // because king and rooks stand on their usual files.
  EXPECT_EQ(kq.get_key(), letters.get_key());
  EXPECT_EQ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", letters.to_fen());

  Position gb;
  ASSERT_TRUE(set_up(gb, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1"));
  EXPECT_EQ(FILE_G, PositionInspector::initial_kr_file(gb));
  EXPECT_EQ(FILE_B, PositionInspector::initial_qr_file(gb));
  // The rights mask records only colour and wing. The rook files are kept apart from it, so rooks
  // on b and g give the same mask as rooks on a and h.
  EXPECT_EQ(PositionInspector::castle_rights(kq), PositionInspector::castle_rights(gb));
  EXPECT_EQ("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb -", gb.to_fen());

  // X-FEN: K and Q name the outermost rook when the default files do not fit.
  Position xfen;
  // White has rooks on a1 and e1, the king on c1 and a queen on h1. K therefore cannot mean the
  // h-file and resolves to the rook on e1, the outermost one on the king's right, and the rights
  // are written back as EAea.
  ASSERT_TRUE(set_up(xfen, "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1"));
  EXPECT_EQ(FILE_C, PositionInspector::initial_k_file(xfen));
  EXPECT_EQ(FILE_E, PositionInspector::initial_kr_file(xfen));
  EXPECT_EQ(FILE_A, PositionInspector::initial_qr_file(xfen));
  EXPECT_EQ(ALL_CASTLES, PositionInspector::castle_rights(xfen));
  EXPECT_EQ("r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w EAea -", xfen.to_fen());

  // A right without its rook (or king) at home is dropped; the rest stays.
  const struct {
    const char* fen;
    // The exact mask that must remain, so a right kept by mistake fails just like one that was
    // lost. In the second row the white king stands on f1 and the black one on e8; the position
    // has one king file for both colours, and only Black's rights survive.
    int rights;
  } Sanitised[] = {
    { "r3k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1", WHITE_OOO | BLACK_OOO },
    { "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", BLACK_OO | BLACK_OOO },
    { "r2r3k/p7/3p4/8/8/P6P/8/R3K2R b KQq - 0 1", WHITE_OO | WHITE_OOO },
    { "4k3/8/8/8/8/8/8/4K2R w Hq - 0 1", WHITE_OO },
    { "4k3/8/8/8/8/8/8/R3K3 w B - 0 1", NO_CASTLES },
  };
  for (const auto& c : Sanitised) {
    Position p;
    ASSERT_TRUE(set_up(p, c.fen));
    EXPECT_EQ(c.rights, PositionInspector::castle_rights(p)) << c.fen;
  }
}

// Broken text: the reader reports it, returns false and leaves the start position,
// on which every later command works.
TEST(Fen, BrokenTextLeavesTheStartPosition) {
  const struct {
    // A std::string with an explicit length, since one entry has a zero byte inside the board
    // field; a plain C string would end there and the reader would never meet the byte.
    std::string fen;
    // The entire expected output without its newline. Positions count from 0: in
    // "rnbqkbnr/ppppXppp" the X has index 13. Text that ends too early is reported at its length,
    // so the bare 43-character board gives 43. The row of queens fails at 18, where the
    // seventeenth white queen stands. Faults in the text come before faults of the board: the
    // empty board with side "x" is reported at 16, not for its missing kings.
    std::string message;
  } Broken[] = {
    { "8/8/8/8/8/8/8/8 x - - 0 1", "Error in FEN at character 16" },
    { "rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error in FEN at character 13" },
    { "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Error in FEN at character 8" },
    { "4k3/63/8/8/8/8/8/4K3 w - -", "Error in FEN at character 5" },
    { "4k3/9/8/8/8/8/8/4K3 w - -", "Error in FEN at character 4" },
    { "4k3/8/8/8/8/8/8/8/4K3 w - -", "Error in FEN at character 17" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "Error in FEN at character 43" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", "Error in FEN at character 44" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "Error in FEN at character 45" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ", "Error in FEN at character 46" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wK", "Error in FEN at character 45" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ", "Error in FEN at character 48" },
    { "", "Error in FEN at character 0" },
    { "r3k2r/8/8/8/8/8/8/R6R w A -", "Error in FEN at character 24" },
    { "r3k2r/8/8/8/8/8/8/K6R w H -", "Error in FEN at character 24" },
    { "QQQQQQQQ/QQQQQQQQ/QQk5/8/8/8/8/K7 w - -", "Error in FEN at character 18" },
    { std::string("4k3/8/8/8\0/8/8/8/4K3 w - -", 27), "Error in FEN at character 9" },
    // Boards that cannot be searched
    { "8/8/8/8/8/8/8/8 w - - 0 1", "Error in FEN: white must have exactly one king" },
    { "4k3/8/8/8/8/8/8/8 b - - 0 1", "Error in FEN: white must have exactly one king" },
    { "4k3/8/8/8/8/8/8/K3K3 w - -", "Error in FEN: white must have exactly one king" },
    { "4k3/8/8/8/8/8/8/4K2k w - -", "Error in FEN: black must have exactly one king" },
    { "4k3/8/8/8/8/8/8/P3K3 w - -", "Error in FEN: pawn on the first or last rank" },
    { "3pk3/8/8/8/8/8/8/4K3 w - -", "Error in FEN: pawn on the first or last rank" },
    { "4k2R/8/8/8/8/8/8/4K3 w - -", "Error in FEN: the side not to move is in check" },
    { "4k3/pppppppp/8/8/8/8/8/nnnK4 w - -", "Error in FEN: more pieces than pawns could have promoted to" },
  };

  Position reference;
  ASSERT_TRUE(set_up(reference, StartFen));

  for (const auto& c : Broken) {
    Position pos;
    // Something else first, so a leftover of it would show.
    ASSERT_TRUE(set_up(pos, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));

    ::testing::internal::CaptureStdout();
    // Called directly instead of through set_up, because here both the false result and the
    // printed message are under test.
    bool ok = pos.from_fen(c.fen);
    // This ends the capture and has to come before the next CaptureStdout, as googletest allows
    // only one capture of stdout at a time.
    std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(ok) << c.fen;
    // Full equality, so a second message for the same text would fail too.
    EXPECT_EQ(c.message + "\n", out) << c.fen;
    int step = -1;
    EXPECT_TRUE(pos.is_consistent(&step)) << c.fen << " step " << step;
    EXPECT_EQ(reference.to_fen(), pos.to_fen()) << c.fen;
    EXPECT_EQ(reference.get_key(), pos.get_key()) << c.fen;
    // From the start position there are 16 pawn moves and 4 knight moves.
    EXPECT_EQ(20u, legal_moves(pos).size()) << c.fen;

    // The constructor goes the same way.
    ::testing::internal::CaptureStdout();
    // A constructor has no result to return, so the fallback can only be seen in the position
    // itself. Its message is captured merely to keep it out of the test log.
    Position constructed(c.fen);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(reference.get_key(), constructed.get_key()) << c.fen;
  }
}

// Texts that look odd but are sound are accepted as they are.
TEST(Fen, LenientButSoundTextIsAccepted) {
  const char* const Accepted[] = {
    "4k3/8/8/8/8/8/8/4K3 w - -",         // no counters
    "4k3/8/8/8/8/8/8/4K3 w -  ",         // castling dash, nothing after
    "4k3/8/8/8/8/8/8/4K3 w - - 99 200",  // counters are ignored
    "4k3/8/8/8/8/8/8/4K3 b KQkq - 0 1",  // rights without pieces are dropped
    "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",    // junk in the en-passant field is ignored
    "4k3/8/4/8/8/8/8/4K3 w - - 0 1",     // a short rank
  };
  for (const char* fen : Accepted) {
    Position pos;
    EXPECT_TRUE(set_up(pos, fen));
  }
  Position p;
  ASSERT_TRUE(set_up(p, "4k3/8/8/8/8/8/8/4K3 w - - 99 200"));
  // The 99 in the text must not reach the fifty-move counter, which starts at 0 after each set-up.
  EXPECT_EQ(0, p.rule_50_counter());
}

TEST(Flip, TwiceIsIdentityAndKeysAgree) {
  for (const char* fen : RoundTripFens) {
    Position pos;
    ASSERT_TRUE(set_up(pos, std::string(fen) + " 0 1"));

    Position flipped;
    flipped.flipped_copy(pos);
    int step = -1;
    EXPECT_TRUE(flipped.is_consistent(&step)) << fen << " step " << step;
    EXPECT_EQ(flipped.compute_key(), flipped.get_key());
    EXPECT_EQ(pos.side_to_move(), opposite_color(flipped.side_to_move()));
    // Flipping swaps the colours and mirrors the ranks, so a white king on e1 becomes a black king
    // on e8.
    EXPECT_EQ(flip_square(pos.king_square(WHITE)), flipped.king_square(BLACK));
    // Mirrored material and scores
    EXPECT_EQ(pos.non_pawn_material(WHITE), flipped.non_pawn_material(BLACK));
    // The value is always from White's side, so swapping the colours reverses its sign, the bonus
    // for the side to move included.
    EXPECT_EQ(mg_value(pos.value()), -mg_value(flipped.value())) << fen;
    EXPECT_EQ(legal_moves(pos).size(), legal_moves(flipped).size()) << fen;

    Position back;
    back.flipped_copy(flipped);
    // Comparing the FEN also covers the castling files and the en-passant square, which have to
    // survive two flips.
    EXPECT_EQ(pos.to_fen(), back.to_fen());
    EXPECT_EQ(pos.get_key(), back.get_key());
    EXPECT_EQ(pos.get_pawn_key(), back.get_pawn_key());
    EXPECT_EQ(pos.get_material_key(), back.get_material_key());

    // Flipping onto itself works too.
    Position self(pos);
    // With source and target the same object, flipped_copy must not clear the board before it has
    // read what it needs from it.
    self.flipped_copy(self);
    EXPECT_EQ(flipped.get_key(), self.get_key());
  }

  Position start, flipped;
  ASSERT_TRUE(set_up(start, StartFen));
  flipped.flipped_copy(start);
  // The start array is its own mirror image, so only the side to move changes.
  EXPECT_EQ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", flipped.to_fen());
}

TEST(IsOk, FailingSteps) {
  Position pos;
  int step = -1;
  ASSERT_TRUE(set_up(pos, StartFen));
  EXPECT_TRUE(pos.is_ok(&step));
  // Step 0 means that no check failed; otherwise the number names the check that did.
  EXPECT_EQ(0, step);

  // An en-passant square on the third rank with White to move fails at step 9.
  PositionInspector::set_ep_square(pos, SQ_E3);
  EXPECT_FALSE(pos.is_ok(&step));
  EXPECT_EQ(9, step);
  // Rank 6 is the right one with White to move, so is_ok accepts e6 although no black pawn stands
  // on e5.
  PositionInspector::set_ep_square(pos, SQ_E6);
  EXPECT_TRUE(pos.is_ok(&step));
  // The full check finds what the cheap one cannot: no pawn made a double step.
  EXPECT_FALSE(pos.is_consistent(&step));
  EXPECT_EQ(14, step);
}

TEST(Fen, RandomisedPieceSquareTables) {
  // Zero switches the random offsets off, which gives the base values that the second call is
  // measured against.
  Position::init_piece_square_tables(0);
  Score base[16][64];
  // Both arrays are copied as one flat run of 16 * 64 = 1024 scores.
  std::copy(&Position::PieceSquareTable[0][0], &Position::PieceSquareTable[0][0] + 16 * 64, &base[0][0]);

  const int r = 3;
  Position::init_piece_square_tables(r);
  bool someOffset = false;
  for (int s = 0; s < 64; s++)
    for (int p = WP; p <= WK; p++) {
      Score sc = Position::PieceSquareTable[p][s];
      // The midgame half gives the offset. With r = 3 it may be -3 to 2, and the endgame half must
      // have moved by the same amount.
      int d = mg_value(sc) - mg_value(base[p][s]);
      // One offset per piece and square, the same for both halves, in -r .. r-1
      EXPECT_EQ(d, eg_value(sc) - eg_value(base[p][s]));
      EXPECT_GE(d, -r);
      EXPECT_LE(d, r - 1);
      // A single offset may well be 0, so the test only asks that at least one of the 6 * 64
      // entries has moved.
      someOffset |= d != 0;
      // Black mirrors White
      EXPECT_EQ(-sc, Position::PieceSquareTable[p + 8][s ^ 56]);
    }
  EXPECT_TRUE(someOffset);

  // Puts the shared tables back for the tests that follow. The checks above use EXPECT, which does
  // not leave the function, so this line is reached even after a failure.
  Position::init_piece_square_tables(0);
  EXPECT_EQ(make_score(682, 742), Position::PieceSquareTable[WN][SQ_A1]);
}

TEST(Print, BoardFenAndKey) {
  Position pos;
  ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
  ::testing::internal::CaptureStdout();
  // The move is passed without being made: the move line describes it, while the board, FEN and
  // key below still show the rook on h1.
  pos.print(make_move(SQ_H1, SQ_H8));
  std::string out = ::testing::internal::GetCapturedStdout();

  const std::string sep = "+---+---+---+---+---+---+---+---+\n";
  std::string expected = "\nMove is: Rh8+\n";
  // Empty light squares carry a dot and empty dark ones are blank; a8 is light, so this row starts
  // with a dot. A black piece is framed as =K=, a white one stands between spaces.
  expected += sep + "| . |   | . |   |=K=|   | . |   |\n";
  // The a-file square is dark on odd ranks and light on even ones, hence the choice by r % 2.
  for (int r = 7; r >= 2; r--)
    expected += sep + (r % 2 ? "|   | . |   | . |   | . |   | . |\n" : "| . |   | . |   | . |   | . |   |\n");
  expected += sep + "|   | . |   | . | K | . |   | R |\n";
  expected += sep + "Fen is: 4k3/8/8/8/8/8/8/4K2R w K -\n";
  expected += "Key is: " + std::to_string(pos.get_key()) + "\n";
  EXPECT_EQ(expected, out);
}

// The move line names the move in algebraic notation, two dots for a black move,
// and leaves the printed position as it was.
TEST(Print, MoveLineInAlgebraicNotation) {
  const struct {
    const char* fen;
    // Castling is coded as the king's square and its own rook's square, so queenside castling for
    // Black is e8 to a8 and not e8 to c8.
    Move move;
    // The third case needs the file letter, because the knight on f3 can reach d2 as well as the
    // one on b1.
    const char* line;
  } cases[] = {
    { "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", make_move(SQ_D8, SQ_H4),
      "Move is: ..Qh4#" },
    { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", make_castle_move(SQ_E8, SQ_A8), "Move is: ..O-O-O" },
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", make_move(SQ_B1, SQ_D2), "Move is: Nbd2" },
  };
  for (const auto& c : cases) {
    Position pos;
    ASSERT_TRUE(set_up(pos, c.fen));
    std::string fen = pos.to_fen();
    ::testing::internal::CaptureStdout();
    pos.print(c.move);
    std::string out = ::testing::internal::GetCapturedStdout();
    // Position 0 ties the match to the very start of the output, and the "\n+---" after the line
    // makes sure that nothing follows the move, such as a stray check sign.
    EXPECT_EQ(0u, out.find(std::string("\n") + c.line + "\n+---")) << out;
    EXPECT_NE(std::string::npos, out.find("Fen is: " + fen + "\n")) << out;
  }
}

TEST(Copy, CopiesOwnTheirState) {
  Position pos;
  ASSERT_TRUE(set_up(pos, StartFen));
  // The position goes on using this record after do_move, so it has to outlive the move until
  // undo_move.
  StateInfo st;
  pos.do_move(make_move(SQ_E2, SQ_E4), st);

  Position copy(pos);
  EXPECT_EQ(pos.get_key(), copy.get_key());
  // A copy has no link to the earlier records, so moves made before the copying cannot be taken
  // back on it.
  EXPECT_EQ(nullptr, PositionInspector::state(copy).previous);
  // With a shared record, taking back the move on pos would change the state under the copy.
  EXPECT_NE(PositionInspector::state_ptr(pos), PositionInspector::state_ptr(copy));

  Position assigned;
  assigned = pos;
  EXPECT_EQ(pos.get_key(), assigned.get_key());
  EXPECT_EQ(nullptr, PositionInspector::state(assigned).previous);

  // Taking the move back on the original must leave the copy alone, which still has the pawn on
  // e4.
  pos.undo_move(make_move(SQ_E2, SQ_E4));
  EXPECT_EQ(WP, copy.piece_on(SQ_E4));
  EXPECT_TRUE(copy.is_consistent());

  // detach cuts the chain but keeps the state
  Position d;
  ASSERT_TRUE(set_up(d, StartFen));
  StateInfo st2;
  d.do_move(make_move(SQ_G1, SQ_F3), st2);
  Key k = d.get_key();
  // After this the last move can no longer be taken back, as the link to the record before it is
  // gone. The key and the other fields stay valid.
  d.detach();
  EXPECT_EQ(k, d.get_key());
  EXPECT_EQ(nullptr, PositionInspector::state(d).previous);
  EXPECT_TRUE(d.is_consistent());
}

}  // namespace
