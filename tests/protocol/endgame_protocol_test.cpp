// Endgame knowledge as a GUI sees it: "eval" and short searches on endgame positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"

namespace {

// The number after "Full eval: " on the output lines, in order.
std::vector<int> full_evals(const std::vector<std::string>& lines) {
  std::vector<int> v;
  const std::string prefix = "Full eval: ";
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0)
      v.push_back(std::atoi(l.c_str() + prefix.size()));
  return v;
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Six queens and more against a bare king: the static value stays out of the range
// printed as a mate, and a search of any depth answers normally (the 64-bit build
// checks every value it searches against the infinite bounds).
TEST(EndgameProtocol, ManyQueensAgainstABareKing) {
  const char* const fens[] = {
    "7k/8/8/8/8/8/Q1QQ4/KQQQ4 w - - 0 1",    "kqqq4/q1qq4/8/8/8/8/8/7K b - - 0 1",
    "7k/8/8/8/8/8/Q1QQ4/KQQQ4 b - - 0 1",    "8/8/8/7k/QQQ5/QQQ5/QQQ5/K7 w - - 0 1",
    "8/7p/8/7k/QQQ5/QQQ5/QQQ5/K7 b - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    harness::RunResult r = harness::run(
        {}, std::string("position fen ") + fen + "\neval\ngo depth 1\ngo depth 4\nisready\nquit\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    std::vector<int> evals = full_evals(r.output);
    ASSERT_EQ(evals.size(), 1u) << harness::join(r.output);
    EXPECT_LT(std::abs(evals[0]), 29800);
    EXPECT_GT(std::abs(evals[0]), 15000);  // still a known win for the queens
    EXPECT_EQ(count_prefix(r.output, "bestmove "), 2u) << harness::join(r.output);
    EXPECT_EQ(r.output.back(), "readyok");
  }
}

// "eval" shows the endgame knowledge for the side to move: a won king-and-pawn ending
// above 15000, the drawn one 0, and rook against king the same for either colour.
TEST(EndgameProtocol, EvalShowsTheEndgameFunctions) {
  harness::RunResult r = harness::run({}, "position fen 4k3/8/4K3/4P3/8/8/8/8 w - -\neval\n"
                                          "position fen 8/8/8/8/3p4/3k4/8/3K4 w - -\neval\n"
                                          "position fen k7/8/8/8/8/8/P7/2K5 w - -\neval\n"
                                          "position fen 7k/8/8/8/8/8/8/R3K3 w - -\neval\n"
                                          "position fen r3k3/8/8/8/8/8/8/7K b - -\neval\n"
                                          "quit\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::vector<int> expected = { 15262, -15262, 0, 16380, 16380 };
  EXPECT_EQ(full_evals(r.output), expected) << harness::join(r.output);
}

}  // namespace
