// Algebraic notation: disambiguation, castling in both encodings, captures, en
// passant, promotions and check marks; variation text with its line breaking; and
// the fixed columns of the search-log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/san.h"
#include "tests/movegen/movegen_support.h"

using namespace movegen_test;

namespace {

Square sq(const char* s) { return square_from_string(s); }
Move mv(const char* from, const char* to) { return make_move(sq(from), sq(to)); }
Move castle(const char* king, const char* rook) { return make_castle_move(sq(king), sq(rook)); }

TEST(San, MovesInTheirPositions) {
  const std::string castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const std::string castlingBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
  const std::string chess960 = "1r4kr/8/8/8/8/8/8/RK5R w AHbh - 0 1";
  const std::string chess960Black = "r5kr/8/8/8/8/8/8/RK5R b AHah - 0 1";
  const std::string queens = "8/4Q3/8/1k6/8/K7/8/4Q2Q w - - 0 1";
  const struct {
    std::string fen;
    Move move;
    const char* san;
  } cases[] = {
    { StartFen, mv("g1", "f3"), "Nf3" },
    { StartFen, mv("e2", "e4"), "e4" },
    // Two knights on different files, then on the same file.
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", mv("b1", "d2"), "Nbd2" },
    { "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", mv("f3", "d2"), "Nfd2" },
    { "4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", mv("g1", "f3"), "N1f3" },
    { "4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", mv("g5", "f3"), "N5f3" },
    // Three queens reach e4: the file, the rank or the whole square decides.
    { queens, mv("e1", "e4"), "Qe1e4" },
    { queens, mv("e7", "e4"), "Q7e4" },
    { queens, mv("h1", "e4"), "Qhe4" },
    // A pinned knight cannot go there, so the other one needs no origin.
    { "b6k/8/8/8/8/8/2N3N1/7K w - - 0 1", mv("c2", "e3"), "Ne3" },
    // Rooks on one rank, kings never disambiguated.
    { castling, mv("a1", "d1"), "Rd1" },
    { "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", mv("e1", "d1"), "Kd1" },
    // Castling as king takes rook and as the king's two-square step.
    { castling, castle("e1", "h1"), "O-O" },
    { castling, castle("e1", "a1"), "O-O-O" },
    { castling, mv("e1", "g1"), "O-O" },
    { castling, mv("e1", "c1"), "O-O-O" },
    { castlingBlack, castle("e8", "h8"), "O-O" },
    { castlingBlack, castle("e8", "a8"), "O-O-O" },
    { castlingBlack, mv("e8", "c8"), "O-O-O" },
    { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", castle("e1", "h1"), "O-O+" },
    { chess960, castle("b1", "h1"), "O-O" },
    { chess960, castle("b1", "a1"), "O-O-O" },
    { chess960Black, castle("g8", "a8"), "O-O-O" },
    { chess960Black, castle("g8", "h8"), "O-O" },
    // Captures: pawns name their file, en passant too.
    { "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", mv("e4", "d5"), "exd5" },
    { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_ep_move(sq("e5"), sq("d6")), "exd6" },
    { "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", make_ep_move(sq("e4"), sq("d3")), "exd3" },
    { "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", mv("d1", "d5"), "Rxd5" },
    // Promotions, with the check mark after the piece.
    { "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", make_promotion_move(sq("e7"), sq("d8"), QUEEN), "exd8=Q+" },
    { "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", make_promotion_move(sq("e7"), sq("d8"), KNIGHT), "exd8=N" },
    { "8/4P3/8/8/8/8/8/k3K3 w - - 0 1", make_promotion_move(sq("e7"), sq("e8"), ROOK), "e8=R" },
    { "4k3/8/8/8/8/8/p7/4K3 b - - 0 1", make_promotion_move(sq("a2"), sq("a1"), QUEEN), "a1=Q+" },
    // Mates for both colours.
    { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", mv("a1", "a8"), "Ra8#" },
    { "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", mv("d8", "h4"), "Qh4#" },
    // No move, the null move, and a move the position does not allow.
    { StartFen, MOVE_NONE, "(none)" },
    { StartFen, MOVE_NULL, "(null)" },
    { StartFen, mv("b1", "b3"), "Nb1b3" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen + " " + move_to_string(c.move, false));
    Position pos(c.fen);
    std::string fenBefore = pos.to_fen();
    Key keyBefore = pos.get_key();
    EXPECT_EQ(c.san, move_to_san(pos, c.move));
    EXPECT_EQ(fenBefore, pos.to_fen());
    EXPECT_EQ(keyBefore, pos.get_key());
  }
}

TEST(San, LineOfMovesPlaysEachOnItsBoard) {
  Position pos(StartFen);
  const std::string fen = pos.to_fen();
  const struct {
    std::vector<Move> line;
    const char* text;
  } cases[] = {
    { {}, "" },
    { { mv("e2", "e4"), mv("e7", "e5"), mv("g1", "f3"), mv("b8", "c6"), mv("f1", "b5") },
      "e4 e5 Nf3 Nc6 Bb5 " },
    // The null move passes the turn.
    { { mv("e2", "e4"), MOVE_NULL, mv("d2", "d4") }, "e4 (null) d4 " },
    // A move the board does not allow ends the text.
    { { mv("e2", "e4"), mv("g8", "g6"), mv("d7", "d5") }, "e4 Ng8g6 " },
  };
  for (const auto& c : cases) {
    std::vector<Move> line = c.line;
    line.push_back(MOVE_NONE);
    EXPECT_EQ(c.text, line_to_san(pos, line.data(), 30, true));
    EXPECT_EQ(fen, pos.to_fen());
  }
}

TEST(San, LongLinesBreakUnderTheStartColumn) {
  Position pos(StartFen);
  // 26 knight moves of four characters each ("Nf3 ").
  const Move cycle[4] = { mv("g1", "f3"), mv("g8", "f6"), mv("f3", "g1"), mv("f6", "g8") };
  const char* const texts[4] = { "Nf3 ", "Nf6 ", "Ng1 ", "Ng8 " };
  std::vector<Move> line;
  std::string moves;
  for (int i = 0; i < 26; i++) {
    line.push_back(cycle[i % 4]);
    moves += texts[i % 4];
  }
  line.push_back(MOVE_NONE);

  // 50 columns hold twelve moves; the break comes before the thirteenth.
  std::string indent(30, ' ');
  std::string expected = moves.substr(0, 48) + "\n" + indent + moves.substr(48, 48) + "\n" + indent +
                         moves.substr(96);
  EXPECT_EQ(expected, line_to_san(pos, line.data(), 30, true));
  EXPECT_EQ(moves, line_to_san(pos, line.data(), 30, false));
  // A smaller start column leaves more room.
  EXPECT_EQ(moves.substr(0, 80) + "\n" + moves.substr(80), line_to_san(pos, line.data(), 0, true));
}

TEST(San, SearchLogLineColumns) {
  Position pos(StartFen);
  const Move pv[] = { mv("e2", "e4"), mv("e7", "e5"), MOVE_NONE };
  const struct {
    int time, depth;
    uint64_t nodes;
    int score;
    ValueType type;
    const char* line;
  } cases[] = {
    { 65000, 9, 1234567, 25, VALUE_TYPE_EXACT, " 9     +0.13   01:05    1234k e4 e5 " },
    { 65000, 9, 1234567, -25, VALUE_TYPE_EXACT, " 9     -0.13   01:05    1234k e4 e5 " },
    { 0, 2, 0, 0, VALUE_TYPE_EXACT, " 2     +0.00   00:00        0 e4 e5 " },
    { 999, 12, 999999, 396, VALUE_TYPE_LOWER, "12  >  +2.00   00:00   999999 e4 e5 " },
    { 1000, 12, 1000000, -990, VALUE_TYPE_UPPER, "12  <  -5.00   00:01    1000k e4 e5 " },
    { 3787000, 30, 999999999, 29997, VALUE_TYPE_EXACT, "30        #2 1:03:07  999999k e4 e5 " },
    { 7200000, 5, 1000000000, -29996, VALUE_TYPE_EXACT, " 5       -#2 2:00:00    1000M e4 e5 " },
    { 59999, 7, 123456789012ULL, 29800, VALUE_TYPE_EXACT, " 7      #100   00:59  123456M e4 e5 " },
    { 60000, 7, 5, -29800, VALUE_TYPE_EXACT, " 7     -#100   01:00        5 e4 e5 " },
    { 60000, 7, 5, 29799, VALUE_TYPE_EXACT, " 7   +150.50   01:00        5 e4 e5 " },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, pretty_pv(pos, c.time, c.depth, c.nodes, Value(c.score), c.type, pv));
  }

  // The variation starts at column 30 and wraps under itself.
  std::vector<Move> longPv;
  for (int i = 0; i < 13; i++)
    longPv.push_back(i % 2 ? (i % 4 == 1 ? mv("g8", "f6") : mv("f6", "g8"))
                           : (i % 4 == 0 ? mv("g1", "f3") : mv("f3", "g1")));
  longPv.push_back(MOVE_NONE);
  std::string line = pretty_pv(pos, 65000, 9, 1234567, Value(25), VALUE_TYPE_EXACT, longPv.data());
  EXPECT_EQ(" 9     +0.13   01:05    1234k " + line_to_san(pos, longPv.data(), 30, true), line);
  size_t br = line.find('\n');
  ASSERT_NE(std::string::npos, br);
  EXPECT_EQ(30u + 48u, br);
  EXPECT_EQ(std::string(30, ' ') + "Nf3 ", line.substr(br + 1));
}

}  // namespace
