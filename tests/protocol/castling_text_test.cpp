// A Chess960 set-up played with UCI_Chess960 off: the castling move the search
// reports must be text that "position ... moves" reads back as that castling. With
// UCI_Chess960 on, every castling is written as king takes rook, in every line.
#include <gtest/gtest.h>

#include <string>

#include "tests/protocol/harness.h"

namespace {

TEST(CastlingText, SearchAnswerReadsBackAsCastling) {
  const struct {
    const char* fen;
    const char* castling;
    const char* after;  // the board once the answer is played
  } cases[] = {
    // The king already stands on g1: only the rook moves.
    { "1k5r/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "1k5r/8/8/8/8/8/8/5RK1 b - -" },
    // From b1 the ordinary "b1c1" would read as a king step.
    { "1k6/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "1k6/8/8/8/8/8/8/2KR4 b - -" },
    // Black from g8: never written as a white move.
    { "6kr/8/8/8/8/8/8/1K6 b h - 0 1", "g8h8", "5rk1/8/8/8/8/8/8/1K6 w - -" },
    // The ordinary set-up keeps the two-square form.
    { "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "4k3/8/8/8/8/8/8/5RK1 b - -" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string pos = std::string("position fen ") + c.fen;
    harness::RunResult r = harness::run({}, pos + "\ngo depth 2 searchmoves " + c.castling + "\n" + pos +
                                                " moves " + c.castling + "\nd\nquit\n");
    EXPECT_EQ(0, r.status) << r.errors;
    std::string answer, pvLine, board;
    for (const std::string& l : r.output) {
      if (l.rfind("bestmove ", 0) == 0)
        answer = l;
      if (l.rfind("info depth 2 ", 0) == 0 && l.find(" pv ") != std::string::npos)
        pvLine = l;
      if (l.rfind("Fen is: ", 0) == 0)
        board = l;
    }
    EXPECT_EQ(std::string("bestmove ") + c.castling, answer.substr(0, 13)) << harness::join(r.output);
    EXPECT_NE(std::string::npos, pvLine.find(std::string(" pv ") + c.castling + " ")) << pvLine;
    EXPECT_EQ(std::string("Fen is: ") + c.after, board) << harness::join(r.output);
  }
}

TEST(CastlingText, Chess960WritesKingTakesRookInEveryLine) {
  const struct {
    const char* setup;  // options and position
    const char* castling;
  } cases[] = {
    { "setoption name UCI_Chess960 value true\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1" },
    { "setoption name UCI_Chess960 value true\nsetoption name MultiPV value 2\n"
      "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
      "e1h1" },
    { "setoption name UCI_Chess960 value true\nposition fen r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8a8" },
    // Off again, the same game writes the two-square form.
    { "setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value false\n"
      "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
      "e1g1" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    harness::RunResult r = harness::run(
        {}, std::string(c.setup) + "\ngo depth 2 searchmoves " + c.castling + "\nquit\n");
    EXPECT_EQ(0, r.status) << r.errors;
    std::string answer, first, pvLine;
    for (const std::string& l : r.output) {
      if (l.rfind("bestmove ", 0) == 0)
        answer = l;
      if (l.rfind("info depth 1 ", 0) == 0 && l.find(" pv ") != std::string::npos)
        first = l;
      if (l.find(" depth 2 ") != std::string::npos && l.find(" pv ") != std::string::npos)
        pvLine = l;
    }
    EXPECT_EQ(std::string("bestmove ") + c.castling, answer.substr(0, 13)) << harness::join(r.output);
    EXPECT_NE(std::string::npos, first.find(std::string(" pv ") + c.castling)) << harness::join(r.output);
    EXPECT_NE(std::string::npos, pvLine.find(std::string(" pv ") + c.castling + " "))
        << harness::join(r.output);
  }
}

}  // namespace
