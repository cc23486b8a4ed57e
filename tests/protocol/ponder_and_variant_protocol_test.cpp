// Through the pipe, as a GUI sees it: a ponder search with a depth or node limit
// gives its move only when the interface lets it, and "eval" after a Chess960
// search weighs the Chess960 corner bishop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"

namespace {

using harness::Engine;

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines)
    n += l.rfind(prefix, 0) == 0;
  return n;
}

// A ponder search that has finished by itself (its depth reached) or that a node
// limit would have ended stays silent, "isready" answered meanwhile, until
// "ponderhit" or "stop"; then its move comes at once.
TEST(PonderProtocol, LimitedPonderSearchAnswersOnlyWhenReleased) {
  const struct {
    const char* go;
    const char* lastIteration;  // the start line of its last iteration, if it has one
  } searches[] = {
    { "go ponder depth 4", "info depth 4" },
    { "go ponder nodes 2000", nullptr },
    { "go ponder depth 3 wtime 1000 btime 1000", "info depth 3" },
  };
  Engine e;
  harness::start(e);
  ASSERT_TRUE(e.send("position startpos moves e2e4"));
  for (const auto& s : searches)
    for (const char* release : { "ponderhit", "stop" }) {
      SCOPED_TRACE(std::string(s.go) + ", then " + release);
      ASSERT_TRUE(e.send(s.go));
      std::vector<std::string> lines;
      if (s.lastIteration) {
        lines = e.collect_until(harness::equals(s.lastIteration));
        ASSERT_EQ(lines.back(), s.lastIteration) << harness::join(lines);
      }
      // The depth is reached within a millisecond; the lines of half a second on.
      std::vector<std::string> more = e.collect_for(500);
      lines.insert(lines.end(), more.begin(), more.end());
      bool ok = false;
      more = e.sync(&ok);
      ASSERT_TRUE(ok) << "isready unanswered while pondering";
      lines.insert(lines.end(), more.begin(), more.end());
      EXPECT_EQ(count_prefix(lines, "bestmove"), 0u) << harness::join(lines);

      const auto sent = std::chrono::steady_clock::now();
      ASSERT_TRUE(e.send(release));
      more = harness::until_bestmove(e, 10000);
      ASSERT_FALSE(more.empty());
      EXPECT_EQ(count_prefix(more, "bestmove"), 1u) << harness::join(more);
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    }
  ASSERT_TRUE(e.send("quit"));
  EXPECT_EQ(e.wait_exit(), 0);
}

// The number after "Full eval: " of the one "eval" answer among the lines.
int full_eval(const std::vector<std::string>& lines) {
  const std::string prefix = "Full eval: ";
  EXPECT_EQ(count_prefix(lines, prefix), 1u) << harness::join(lines);
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0)
      return std::stoi(l.substr(prefix.size()));
  return 0;
}

// "eval" after a search evaluates the position in the variant that search played:
// after a Chess960 one, a bishop in the a1/h1 corner (seen from its side) walled in
// by its own b2/g2 pawn costs its side half the 100-point penalty (the pawn in
// front not blocked, no pawn beside it), in the side to move's view, which a search
// of standard chess leaves out.
TEST(Chess960Eval, EvalAfterAChess960SearchWeighsTheCornerBishop) {
  const struct {
    const char* fen;
    int sign;  // of the term for the side to move
  } cases[] = {
    { "bbqnnrkr/p1pppppp/1p6/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 2", -1 },  // White's a1 bishop
    { "bbqnnrkr/pppppppp/8/8/8/1P6/P1PPPPPP/BBQNNRKR w HFhf - 0 2", 1 },   // Black's a8 bishop
    { "bbqnnrkr/pppppppp/8/8/8/1P6/P1PPPPPP/BBQNNRKR b HFhf - 0 2", -1 },
  };
  Engine e;
  harness::start(e);
  int magnitude = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    int evals[2];
    for (bool chess960 : { false, true }) {
      ASSERT_TRUE(e.send(std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false")));
      ASSERT_TRUE(e.send(std::string("position fen ") + c.fen));
      ASSERT_TRUE(e.send("go depth 1"));
      harness::until_bestmove(e);
      ASSERT_TRUE(e.send("eval"));
      bool ok = false;
      evals[chess960] = full_eval(e.sync(&ok));
      ASSERT_TRUE(ok);
    }
    int term = evals[1] - evals[0];
    EXPECT_EQ(term > 0 ? 1 : term < 0 ? -1 : 0, c.sign) << evals[0] << " " << evals[1];
    EXPECT_GE(std::abs(term), 40);  // 50 on the evaluation's grain
    EXPECT_LE(std::abs(term), 56);
    if (!magnitude)
      magnitude = std::abs(term);
    EXPECT_EQ(std::abs(term), magnitude);
  }
  ASSERT_TRUE(e.send("quit"));
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
