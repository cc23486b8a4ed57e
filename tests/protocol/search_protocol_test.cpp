// "go" as a GUI drives it: every limit, the exact shape of the "info" and
// "bestmove" lines, MultiPV, searchmoves, mate scores, pondering, infinite
// searches, commands arriving at any moment, and the time budget under shrinking
// clocks. Every "go" must get exactly one legal "bestmove".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/protocol/harness.h"
#include "tests/protocol/regex.h"
#include "tests/protocol/uci_board.h"
#include "tests/test_support.h"

using harness::Engine;
using harness::SlackMs;
using harness::start;
using harness::until_bestmove;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

const std::regex MoveText("[a-h][1-8][a-h][1-8][nbrq]?");
const std::regex IterationLine("info depth [0-9]+");
const std::regex FirstScoreLine("info depth 1 score (cp|mate) -?[0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+ "
                                "pv [a-h][1-8][a-h][1-8][nbrq]?");
const std::regex PvLine(
    "info depth [0-9]+ score (cp|mate) -?[0-9]+( lowerbound| upperbound)? time [0-9]+ nodes [0-9]+ "
    "nps [0-9]+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+ ");
const std::regex MultiPvLine(
    "info multipv [0-9]+ score (cp|mate) -?[0-9]+ depth [0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+ "
    "pv( [a-h][1-8][a-h][1-8][nbrq]?)+ ");
const std::regex CurrMoveLine("info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber [0-9]+");
const std::regex StatusLine("info nodes [0-9]+ nps [0-9]+ time [0-9]+ hashfull [0-9]+");
const std::regex BestMoveLine(
    "bestmove ([a-h][1-8][a-h][1-8][nbrq]?|\\(none\\))( ponder [a-h][1-8][a-h][1-8][nbrq]?)?");

class SearchProtocol : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

using uci_board::words;

// The number after key in line (-1 when absent).
long long field(const std::string& line, const std::string& key) {
  std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key)
      return std::stoll(w[i + 1]);
  return -1;
}

// A position as the engine has it after "position fen F moves ...".
class Board {
public:
  explicit Board(const std::string& fen) : pos_(fen) {}
  bool legal(const std::string& text) const { return find(text) != MOVE_NONE; }
  void play(const std::string& text) {
    Move m = find(text);
    ASSERT_NE(m, MOVE_NONE) << text;
    states_.emplace_back();
    pos_.do_move(m, states_.back());
  }
  bool has_moves() const { return !test_support::legal_moves(pos_).empty(); }

private:
  Move find(const std::string& text) const { return test_support::find_move(pos_, text); }
  Position pos_;
  std::deque<StateInfo> states_;
};

// Checks the shape of every line and the legality of the answer; returns the best move.
std::string check_search_output(const std::vector<std::string>& lines, const std::string& fen,
                                const std::string& movesPlayed = "") {
  EXPECT_FALSE(lines.empty());
  if (lines.empty())
    return "";
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    const std::string& l = lines[i];
    bool ok = std::regex_match(l, IterationLine) || std::regex_match(l, FirstScoreLine) ||
              std::regex_match(l, PvLine) || std::regex_match(l, MultiPvLine) ||
              std::regex_match(l, CurrMoveLine) || std::regex_match(l, StatusLine) || l == "readyok" ||
              l.rfind("Unknown command: ", 0) == 0;
    EXPECT_TRUE(ok) << "unexpected line: " << l;
  }
  const std::string& last = lines.back();
  EXPECT_TRUE(std::regex_match(last, BestMoveLine)) << last;

  Board board(fen);
  for (const std::string& m : words(movesPlayed))
    board.play(m);
  std::vector<std::string> w = words(last);
  if (w.size() < 2)
    return "";
  if (w[1] == "(none)") {
    EXPECT_FALSE(board.has_moves()) << "no move given although there is one";
    return w[1];
  }
  EXPECT_TRUE(board.legal(w[1])) << last;
  if (w.size() == 4 && board.legal(w[1])) {
    board.play(w[1]);
    EXPECT_TRUE(board.legal(w[3])) << "ponder move: " << last;
  }
  return w[1];
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines)
    n += l.rfind(prefix, 0) == 0;
  return n;
}

TEST_F(SearchProtocol, FixedDepthOutputShape) {
  Engine e;
  start(e);
  e.send("position startpos");
  e.send("go depth 6");
  std::vector<std::string> lines = until_bestmove(e);
  check_search_output(lines, StartFen);

  // "info depth 1" twice (the scored root list), then one line per iteration 2..6.
  std::vector<int> iterations;
  for (const std::string& l : lines)
    if (std::regex_match(l, IterationLine))
      iterations.push_back(int(field(l, "depth")));
  EXPECT_EQ(iterations, (std::vector<int>{ 1, 2, 3, 4, 5, 6 }));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[1], FirstScoreLine)) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], StatusLine)) << lines[lines.size() - 2];

  // Scores and nodes rise in order; the last PV line belongs to iteration 6.
  long long nodes = 0;
  std::string lastPv;
  for (const std::string& l : lines)
    if (std::regex_match(l, PvLine)) {
      EXPECT_GE(field(l, "nodes"), nodes);
      nodes = field(l, "nodes");
      lastPv = l;
    }
  EXPECT_EQ(field(lastPv, "depth"), 6);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, NodeAndMoveTimeLimits) {
  Engine e;
  start(e);
  // One thread: the poll counts the nodes of thread 0 between its checks.
  e.send("setoption name Threads value 1");
  e.send("position startpos");
  e.send("go nodes 20000");
  std::vector<std::string> lines = until_bestmove(e);
  check_search_output(lines, StartFen);
  long long nodes = field(lines[lines.size() - 2], "nodes");
  EXPECT_GE(nodes, 20000);
  EXPECT_LT(nodes, 24000);

  e.send("go movetime 300");
  lines = until_bestmove(e);
  check_search_output(lines, StartFen);
  long long t = field(lines[lines.size() - 2], "time");
  EXPECT_GE(t, 300);
  EXPECT_LE(t, 300 + SlackMs);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Each clock gives a planned time (searching stops after an iteration once 80/128
// of it are gone) and a hard limit; the side to move's clock is the one used.
TEST_F(SearchProtocol, ClockLimits) {
  struct Case {
    const char* fen;
    const char* go;
    int plannedMs, hardMs;
  };
  const std::string black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  const Case cases[] = {
    // 50 ms of the clock stay in reserve, with moves to go or without; with "Ponder"
    // on (the default) the plan is a quarter longer, up to the hard limit.
    { StartFen.c_str(), "go wtime 2000 btime 100000", 81, 243 },
    { black.c_str(), "go wtime 100000 btime 2000", 81, 243 },
    { StartFen.c_str(), "go wtime 1000 btime 1000 winc 300 binc 300", 237, 237 },
    { StartFen.c_str(), "go wtime 600 btime 600 movestogo 1", 343, 412 },
    { StartFen.c_str(), "go wtime 3000 btime 3000 movestogo 10", 368, 983 },
    // Two moves to go: the hard limit (a third of the clock beyond the reserve) is
    // below the plan.
    { StartFen.c_str(), "go wtime 2000 btime 2000 movestogo 2", 650, 650 },
  };
  Engine e;
  start(e);
  // One thread: a busy machine can keep one of several threads off the processor
  // past the limit, and the limits are the point here.
  e.send("setoption name Threads value 1");
  e.send("setoption name Hash value 4");
  e.send("go depth 1");  // the table is allocated outside the measured searches
  until_bestmove(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    e.send(std::string("position fen ") + c.fen);
    e.send(c.go);
    std::vector<std::string> lines = until_bestmove(e);
    check_search_output(lines, c.fen);
    long long t = field(lines[lines.size() - 2], "time");
    EXPECT_GE(t, c.plannedMs * 80 / 128 - 1) << harness::join(lines);
    EXPECT_LE(t, c.hardMs + SlackMs);
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A root move that fails low says "upperbound", one that fails high "lowerbound":
// the score is then a bound beyond the best score so far, and the re-search that
// follows in the same iteration prints the exact score.
TEST_F(SearchProtocol, FailLowAndFailHighLinesNameTheirBound) {
  const struct {
    const char* fen;
    const char* go;
    const char* word;  // printed at least once by this search
  } cases[] = {
    { StartFen.c_str(), "go depth 6", "upperbound" },
    { "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16", "go depth 8", "lowerbound" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Engine e;
    start(e);
    e.send(std::string("position fen ") + c.fen);
    e.send(c.go);
    std::vector<std::string> lines = until_bestmove(e);
    check_search_output(lines, c.fen);

    std::vector<std::string> pv;
    for (const std::string& l : lines)
      if (std::regex_match(l, PvLine))
        pv.push_back(l);
    int seen = 0;
    long long best = LLONG_MIN;  // the last exact score
    for (size_t i = 0; i < pv.size(); i++) {
      bool upper = pv[i].find(" upperbound ") != std::string::npos;
      bool lower = pv[i].find(" lowerbound ") != std::string::npos;
      long long score = field(pv[i], "cp");
      if (!upper && !lower) {
        best = score;
        continue;
      }
      seen += pv[i].find(std::string(" ") + c.word + " ") != std::string::npos;
      SCOPED_TRACE(pv[i]);
      ASSERT_NE(best, LLONG_MIN) << "a bound before any exact score";
      if (upper)
        EXPECT_LE(score, best);
      else
        EXPECT_GT(score, best);
      // A move that failed high may fail low on its re-search: that upper bound
      // answers the lower one, and the pass goes on with the next move.
      bool answersFailHigh = upper && i > 0 && pv[i - 1].find(" lowerbound ") != std::string::npos &&
                             field(pv[i - 1], "depth") == field(pv[i], "depth") &&
                             uci_board::pv_of(pv[i - 1]).at(0) == uci_board::pv_of(pv[i]).at(0);
      if (answersFailHigh)
        continue;
      ASSERT_LT(i + 1, pv.size()) << "no re-search after a bound";
      EXPECT_EQ(field(pv[i + 1], "depth"), field(pv[i], "depth"));
    }
    EXPECT_GT(seen, 0) << "no \"" << c.word << "\" line";
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
  }
}

// A game with a falling clock and no increment: every answer stays within its
// hard limit (an eighth of the time left) and well inside the clock.
TEST_F(SearchProtocol, ShrinkingClocksStayInsideTheBudget) {
  Engine e;
  start(e);
  e.send("setoption name Threads value 1");  // as in ClockLimits: the budget is the point
  e.send("setoption name Hash value 4");
  e.send("go depth 1");
  until_bestmove(e);
  std::string moves;
  for (int clock : { 1000, 800, 600, 400, 250, 120, 60 }) {
    SCOPED_TRACE(clock);
    e.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
    e.send("go wtime " + std::to_string(clock) + " btime " + std::to_string(clock));
    std::vector<std::string> lines = until_bestmove(e);
    std::string best = check_search_output(lines, StartFen, moves);
    long long t = field(lines[lines.size() - 2], "time");
    EXPECT_LE(t, clock / 8 + SlackMs / 2);  // room for a busy machine
    EXPECT_LT(t, clock);
    if (best.empty() || best == "(none)")
      break;
    moves += " " + best;
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, InfiniteSearchAnswersOnlyAfterStop) {
  Engine e;
  start(e);
  e.send("go infinite");
  std::vector<std::string> lines = e.collect_for(300);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);

  // "isready" is answered at once and the search goes on.
  e.send("isready");
  bool found = false;
  std::vector<std::string> more = e.collect_until(harness::equals("readyok"), 5000, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(count_prefix(more, "bestmove"), 0u);
  lines.insert(lines.end(), more.begin(), more.end());

  e.send("stop");
  more = until_bestmove(e, 5000);
  lines.insert(lines.end(), more.begin(), more.end());
  check_search_output(lines, StartFen);
  EXPECT_TRUE(e.sync().empty());  // nothing else follows
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A search that has nothing left to do (all 100 iterations of a mate) still waits.
TEST_F(SearchProtocol, FinishedInfiniteSearchWaitsForStop) {
  const std::string fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  Engine e;
  start(e);
  e.send("position fen " + fen);
  e.send("go infinite");
  ASSERT_TRUE(e.wait_for(harness::equals("info depth 100")));
  std::vector<std::string> lines = e.collect_for(300);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);
  EXPECT_EQ(count_prefix(lines, "info nodes"), 0u);
  e.send("isready");
  EXPECT_TRUE(e.wait_for(harness::equals("readyok"), 5000));
  e.send("stop");
  lines = until_bestmove(e, 5000);
  EXPECT_EQ(lines.back(), "bestmove a1a8");
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, PonderhitAndStopEndAPonderSearch) {
  Engine e;
  start(e);
  e.send("setoption name Hash value 4");
  e.send("position startpos moves e2e4");
  const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

  // Pondering goes past the time the clock allows; at "ponderhit" that time is over.
  e.send("go ponder wtime 2000 btime 2000");
  std::vector<std::string> lines = e.collect_for(500);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);
  e.send("ponderhit");
  std::vector<std::string> more = until_bestmove(e, 2000);
  lines.insert(lines.end(), more.begin(), more.end());
  check_search_output(lines, fen);

  e.send("go ponder wtime 2000 btime 2000");
  lines = e.collect_for(200);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);
  e.send("stop");
  more = until_bestmove(e, 2000);
  lines.insert(lines.end(), more.begin(), more.end());
  check_search_output(lines, fen);

  // "ponderhit" with time to spare: the search goes on as a normal one, its clock
  // running from the start of the ponder search (planned 416 ms, hard limit 1250).
  e.send("go ponder wtime 10000 btime 10000");
  lines = e.collect_for(100);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);
  e.send("ponderhit");
  more = until_bestmove(e, 20000);
  lines.insert(lines.end(), more.begin(), more.end());
  check_search_output(lines, fen);
  long long t = field(lines[lines.size() - 2], "time");
  EXPECT_GE(t, 416 * 80 / 128 - 1);
  EXPECT_LE(t, 1250 + SlackMs);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, MultiPvOutput) {
  Engine e;
  start(e);
  e.send("setoption name MultiPV value 3");
  e.send("go depth 5");
  std::vector<std::string> lines = until_bestmove(e);
  check_search_output(lines, StartFen);

  // Updates come as groups "multipv 1", "2", "3"; the last group has three
  // different moves in descending score order and belongs to depth 5.
  std::vector<std::string> group;
  int expectedNumber = 1;
  for (const std::string& l : lines) {
    if (!std::regex_match(l, MultiPvLine))
      continue;
    EXPECT_EQ(field(l, "multipv"), expectedNumber) << l;
    expectedNumber = expectedNumber % 3 + 1;
    if (field(l, "multipv") == 1)
      group.clear();
    group.push_back(l);
  }
  EXPECT_EQ(expectedNumber, 1);
  ASSERT_EQ(group.size(), 3u);
  std::vector<std::string> firstMoves;
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(field(group[i], "depth"), 5) << group[i];
    firstMoves.push_back(words(group[i].substr(group[i].find(" pv ")))[1]);
    if (i > 0) {
      EXPECT_GE(field(group[i - 1], "cp"), field(group[i], "cp"));
    }
  }
  EXPECT_NE(firstMoves[0], firstMoves[1]);
  EXPECT_NE(firstMoves[1], firstMoves[2]);
  EXPECT_NE(firstMoves[0], firstMoves[2]);
  EXPECT_EQ(words(lines.back())[1], firstMoves[0]);

  // With only two legal moves there are two lines per update.
  const std::string fen = "k7/8/8/8/8/1r5P/8/K7 w - - 0 1";
  e.send("position fen " + fen);
  e.send("go depth 4");
  lines = until_bestmove(e);
  check_search_output(lines, fen);
  size_t multipvLines = 0;
  for (const std::string& l : lines)
    if (std::regex_match(l, MultiPvLine)) {
      multipvLines++;
      EXPECT_LE(field(l, "multipv"), 2) << l;
    }
  EXPECT_GT(multipvLines, 0u);
  EXPECT_EQ(multipvLines % 2, 0u);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, SearchMovesRestrictTheRoot) {
  Engine e;
  start(e);
  e.send("go depth 5 searchmoves a2a3 h2h4");
  std::vector<std::string> lines = until_bestmove(e);
  std::string best = check_search_output(lines, StartFen);
  EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;
  for (const std::string& l : lines)
    if (std::regex_match(l, PvLine) || std::regex_match(l, FirstScoreLine)) {
      std::string first = words(l.substr(l.find(" pv ")))[1];
      EXPECT_TRUE(first == "a2a3" || first == "h2h4") << l;
    }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(SearchProtocol, MateScores) {
  struct Case {
    const char* fen;
    const char* score;
  };
  const Case cases[] = {
    { "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "mate 2" },
    { "k7/8/1K6/8/8/8/8/2R5 b - - 0 1", "mate -2" },
  };
  Engine e;
  start(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    e.send(std::string("position fen ") + c.fen);
    e.send("go depth 8");
    std::vector<std::string> lines = until_bestmove(e);
    check_search_output(lines, c.fen);
    std::string last;
    for (const std::string& l : lines)
      if (std::regex_match(l, PvLine))
        last = l;
    EXPECT_NE(last.find(std::string(" score ") + c.score + " time "), std::string::npos) << last;
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Checkmate and stalemate at the root: "bestmove (none)", after the wait that a
// ponder search requires.
TEST_F(SearchProtocol, RootWithoutLegalMoves) {
  Engine e;
  start(e);
  for (const char* fen : { "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1" }) {
    SCOPED_TRACE(fen);
    e.send(std::string("position fen ") + fen);
    e.send("go depth 4");
    std::vector<std::string> lines = until_bestmove(e);
    EXPECT_EQ(lines, (std::vector<std::string>{ "bestmove (none)" }));

    e.send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(e.collect_for(200).empty());
    e.send("ponderhit");
    lines = until_bestmove(e, 5000);
    EXPECT_EQ(lines, (std::vector<std::string>{ "bestmove (none)" }));
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// "quit" or the end of input during a search: the best move so far, then exit 0.
TEST_F(SearchProtocol, QuitAndEndOfInputDuringSearch) {
  for (bool closeInput : { false, true }) {
    SCOPED_TRACE(closeInput ? "end of input" : "quit");
    Engine e;
    start(e);
    e.send("go infinite");
    e.collect_for(150);
    if (closeInput)
      e.close_stdin();
    else
      e.send("quit");
    EXPECT_EQ(e.wait_exit(10000), 0);
    std::vector<std::string> rest = e.remaining_output();
    EXPECT_EQ(count_prefix(e.transcript(), "bestmove"), 1u) << harness::join(rest);
  }
}

// Commands at any moment, also before the first iteration ends and many in a row:
// one legal bestmove per "go", and the engine keeps answering.
TEST_F(SearchProtocol, CommandsAtAnyMoment) {
  Engine e;
  start(e);
  int searches = 0;
  const char* const bursts[] = { "stop", "stop\nstop\nstop", "ponderhit\nstop", "isready\nstop\nisready" };
  for (const char* go : { "go infinite", "go depth 40", "go ponder", "go wtime 100000 btime 100000" })
    for (const char* burst : bursts) {
      SCOPED_TRACE(std::string(go) + " / " + burst);
      e.send(go);
      e.send_raw(std::string(burst) + "\n");
      searches++;
      std::vector<std::string> lines = until_bestmove(e, 10000);
      check_search_output(lines, StartFen);
    }
  // What was left of the bursts reaches the command loop, which complains and goes on.
  bool ok = false;
  std::vector<std::string> rest = e.sync(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count_prefix(rest, "bestmove"), 0u);
  EXPECT_EQ(count_prefix(e.transcript(), "bestmove"), size_t(searches));
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Odd limits: zero, negative and huge numbers still give one legal answer.
TEST_F(SearchProtocol, OddLimits) {
  struct Case {
    const char* go;
    bool needsStop;
  };
  const Case cases[] = {
    { "go depth 0", false },
    { "go depth -3", false },
    { "go wtime -5 btime -5", false },
    { "go wtime 0 btime 0 winc 0 binc 0", false },
    { "go wtime 500 btime 500 movestogo -2", false },
    { "go nodes -1", false },
    { "go nodes 1", false },
    { "go movetime -1", false },
    { "go movetime 1", false },
    { "go depth 2147483647", true },
    { "go nodes 2147483647", true },
    { "go movetime 2147483647", true },
    { "go wtime 2147483647 btime 2147483647 winc 2147483647 binc 2147483647", true },
    { "go wtime 2147483647 btime 2147483647 movestogo 1", true },
    { "go wtime 99999999999999999999 btime 1", true },
  };
  Engine e;
  start(e);
  e.send("setoption name Hash value 4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    e.send(c.go);
    std::vector<std::string> lines;
    if (c.needsStop) {
      lines = e.collect_for(100);
      if (count_prefix(lines, "bestmove") == 0)
        e.send("stop");
    }
    if (count_prefix(lines, "bestmove") == 0) {
      std::vector<std::string> more = until_bestmove(e, 10000);
      lines.insert(lines.end(), more.begin(), more.end());
    }
    check_search_output(lines, StartFen);
  }
  EXPECT_TRUE(e.sync().empty());
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// The 32-bit build searches the same trees: identical lines but for the clock.
TEST_F(SearchProtocol, SameSearchInBothBuilds) {
  if (harness::engine32_binary().empty())
    GTEST_SKIP() << "no 32-bit engine configured";
  auto run = [](const std::string& binary) {
    Engine e({}, binary);
    start(e);
    // One thread: the trees of several depend on timing.
    e.send("setoption name Threads value 1");
    std::vector<std::string> all;
    for (const char* fen : { "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
                             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" }) {
      e.send(std::string("position fen ") + fen);
      e.send("go depth 9");
      for (std::string l : until_bestmove(e)) {
        l = std::regex_replace(l, std::regex(" (time|nps) [0-9]+"), "");
        if (l.rfind("info currmove", 0) != 0 && l.rfind("info nodes", 0) != 0)
          all.push_back(l);
      }
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
    return all;
  };
  EXPECT_EQ(run(harness::engine_binary()), run(harness::engine32_binary()));
}

// After a second of search each root move is announced with its place in the order of
// the pass: the first is the best move of the last exact variation (a bound may be
// taken back by its re-search), the second is not.
TEST_F(SearchProtocol, CurrentMoveNumbersCountFromTheBestMove) {
  Engine e;
  start(e);
  ASSERT_TRUE(e.send("setoption name Threads value 1"));
  ASSERT_TRUE(e.send("position startpos"));
  ASSERT_TRUE(e.send("go infinite searchmoves e2e4 d2d4"));
  for (int seen = 0; seen < 3; seen++)
    ASSERT_TRUE(e.wait_for(harness::starts_with("info currmove "), 120000)) << harness::join(e.transcript());
  ASSERT_TRUE(e.send("stop"));
  ASSERT_TRUE(e.wait_for_prefix("bestmove"));

  std::string best;
  int announced = 0;
  for (const std::string& l : e.transcript()) {
    std::vector<std::string> w = words(l);
    if (l.rfind("info depth ", 0) == 0 && l.find(" pv ") != std::string::npos &&
        l.find("bound ") == std::string::npos)
      best = w[std::find(w.begin(), w.end(), "pv") - w.begin() + 1];
    if (l.rfind("info currmove ", 0) != 0)
      continue;
    announced++;
    const long long n = field(l, "currmovenumber");
    ASSERT_TRUE(n == 1 || n == 2) << l;
    EXPECT_EQ(n == 1, w[2] == best) << l << " after the variation of " << best;
  }
  EXPECT_GE(announced, 3);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace

// The variation shown ends at a draw by the rules, the game's moves before the root
// counted: at the third occurrence of a position, not at the second. Black's king
// walks against White's rook: searched once (the table then knows the positions
// after ...Ke4 and on), then the king steps to e4 and back to e5 while the rook
// goes to h2 and back: at the root the losing side's ...Ke4 reaches a position
// seen once before (a twofold repetition: the game goes on, and the variation with
// it); after another such round ...Ke4 makes it the third time (the variation ends
// with that move). No move is shown after a drawn position.
TEST_F(SearchProtocol, VariationEndsAtTheThirdOccurrenceNotTheSecond) {
  const std::string fen = "8/8/8/8/3k4/8/1K6/7R b - - 0 1";
  Engine e;
  start(e);
  e.send("setoption name Threads value 1");
  e.send("position fen " + fen);
  e.send("go depth 10");
  check_search_output(until_bestmove(e), fen);
  for (int rounds : { 1, 2 }) {
    SCOPED_TRACE(::testing::Message() << rounds << " times on e4 before");
    std::string moves = " d4e4 h1h2 e4e5 h2h1";
    if (rounds == 2)
      moves += " e5e4 h1h2 e4e5 h2h1";
    e.send("position fen " + fen + " moves" + moves);
    e.send("go depth 10");
    std::vector<std::string> lines = until_bestmove(e);
    EXPECT_EQ(check_search_output(lines, fen, moves), "e5e4") << harness::join(lines);
    std::string last;
    for (const std::string& l : lines)
      if (std::regex_match(l, PvLine))
        last = l;
    ASSERT_EQ(field(last, "depth"), 10) << harness::join(lines);
    EXPECT_NE(last.find(" score cp 0 "), std::string::npos) << last;  // the repetition's draw
    const std::vector<std::string> pv = uci_board::pv_of(last);
    uci_board::Board board(fen);
    for (const std::string& m : words(moves))
      ASSERT_TRUE(board.play(m)) << m;
    for (const std::string& m : pv) {
      ASSERT_FALSE(board.drawn()) << "a move after the draw: " << last;
      ASSERT_TRUE(board.play(m)) << last;
    }
    if (rounds == 1) {
      EXPECT_GT(pv.size(), 5u) << last;
    } else {
      EXPECT_EQ(pv.size(), 1u) << last;
      EXPECT_TRUE(board.drawn()) << last;
    }
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}
