// Searches with several threads driven as a GUI drives them: stopped at random
// moments, pondering, the thread count changed between searches, and "quit" or
// the end of input in the middle: one legal bestmove per "go", no hang, exit 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/protocol/harness.h"
#include "tests/protocol/uci_board.h"
#include "tests/test_support.h"

using harness::Engine;
using harness::start;

namespace {

#if defined(__SANITIZE_THREAD__)
// Every search is checked for races; a few are enough, and fewer threads than
// cores keep the race detector's slowdown in bounds.
const int StressSearches = 16;
const int MostThreads = 4;
const char* const EndingSearches[] = { "go infinite" };
#else
const int StressSearches = 200;
const int MostThreads = 8;
const char* const EndingSearches[] = { "go infinite", "go ponder", "go wtime 60000 btime 60000" };
#endif

class ParallelProtocol : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

struct Game {
  const char* fen;
  const char* moves;  // played after the FEN
};

const Game Games[] = {
  { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "" },
  { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 c7c5 g1f3 d7d6" },
  { "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16", "" },
  { "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16", "" },
  { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "" },
  { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "" },
  { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "" },
};

using uci_board::words;

// True when text is a legal move in the game's position (after its moves).
bool legal_after(const Game& g, const std::string& text) {
  Position pos(g.fen);
  std::deque<StateInfo> states;
  for (const std::string& m : words(g.moves)) {
    Move mv = test_support::find_move(pos, m);
    if (mv == MOVE_NONE)
      return false;
    states.emplace_back();
    pos.do_move(mv, states.back());
  }
  return test_support::find_move(pos, text) != MOVE_NONE;
}

std::string position_command(const Game& g) {
  std::string c = std::string("position fen ") + g.fen;
  if (*g.moves)
    c += std::string(" moves ") + g.moves;
  return c;
}

// Waits for the bestmove of the search just ended and checks the move (and the
// ponder move's presence does not matter here).
void expect_legal_bestmove(Engine& e, const Game& g, int timeoutMs = 10000) {
  std::optional<std::string> line = e.wait_for_prefix("bestmove", timeoutMs);
  ASSERT_TRUE(line) << "no bestmove; stderr: " << e.error_output();
  std::vector<std::string> w = words(*line);
  ASSERT_GE(w.size(), 2u) << *line;
  EXPECT_TRUE(legal_after(g, w[1])) << *line << " after " << position_command(g);
}

size_t count_bestmoves(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& l : lines)
    n += l.rfind("bestmove", 0) == 0;
  return n;
}

// Searches stopped at random moments, a few ponder searches among them, while the
// thread count goes through most, one, three and most again.
TEST_F(ParallelProtocol, SearchesStoppedAtRandomMoments) {
  Engine e;
  start(e);
  e.send("setoption name Hash value 8");
  std::mt19937 rng(20261220);
  const int counts[] = { MostThreads, 1, 3, MostThreads };
  int searches = 0;
  for (int phase = 0; phase < 4; phase++) {
    e.send("setoption name Threads value " + std::to_string(counts[phase]));
    for (int i = 0; i < StressSearches / 4; i++, searches++) {
      const Game& g = Games[rng() % (sizeof(Games) / sizeof(Games[0]))];
      SCOPED_TRACE(::testing::Message()
                   << "threads " << counts[phase] << " search " << i << " " << position_command(g));
      e.send(position_command(g));
      int kind = int(rng() % 8);
      int waitMs = 20 + int(rng() % 61);
      if (kind == 0) {
        // Ponder, then the opponent plays the expected move.
        e.send("go ponder wtime 1000 btime 1000 winc 10 binc 10");
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        e.send("ponderhit");
      } else if (kind == 1) {
        e.send("go ponder wtime 5000 btime 5000");
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        e.send("stop");
      } else {
        e.send(kind == 2 ? "go movetime 1000" : kind == 3 ? "go depth 60" : "go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        e.send("stop");
      }
      expect_legal_bestmove(e, g);
      if (HasFatalFailure())
        return;
    }
  }
  bool ok = false;
  std::vector<std::string> rest = e.sync(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count_bestmoves(rest), 0u);
  EXPECT_EQ(count_bestmoves(e.transcript()), size_t(searches));
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
  EXPECT_EQ(e.error_output(), "");
}

// "quit" and the end of input in the middle of a search with every thread busy
// end the program at once, with its one bestmove and exit status 0.
TEST_F(ParallelProtocol, QuitAndEndOfInputDuringSearch) {
  for (bool closeInput : { false, true })
    for (const char* go : EndingSearches) {
      SCOPED_TRACE(std::string(closeInput ? "end of input, " : "quit, ") + go);
      Engine e;
      start(e);
      e.send("setoption name Threads value " + std::to_string(MostThreads));
      e.send(position_command(Games[2]));
      e.send(go);
      e.collect_for(100);
      if (closeInput)
        e.close_stdin();
      else
        e.send("quit");
      EXPECT_EQ(e.wait_exit(5000), 0);
      EXPECT_EQ(count_bestmoves(e.transcript()), 1u) << harness::join(e.remaining_output());
      EXPECT_EQ(e.error_output(), "");
    }
}

// The benchmark counts the nodes of every thread it searches with.
TEST_F(ParallelProtocol, BenchmarkWithSeveralThreads) {
  char dir[] = "/tmp/varnic-parallel-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string fens = std::string(dir) + "/fens.txt";
  {
    FILE* f = fopen(fens.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n%s\n", Games[2].fen, Games[3].fen);
    fclose(f);
  }
  // The benchmark writes its search log into the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  harness::RunResult r = harness::run({ "bench", "16", std::to_string(MostThreads), "8", fens, "depth" }, "",
                                      120000);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(r.status, 0) << r.errors;
  size_t p = r.errors.find("Nodes searched  : ");
  ASSERT_NE(p, std::string::npos) << r.errors;
  long long total = std::stoll(r.errors.substr(p + 18));
  // Every search's final status line, just before its bestmove, holds the nodes of
  // all its threads.
  long long sum = 0;
  for (size_t i = 1; i < r.output.size(); i++)
    if (r.output[i].rfind("bestmove", 0) == 0 && r.output[i - 1].rfind("info nodes ", 0) == 0)
      sum += std::stoll(r.output[i - 1].substr(11));
  EXPECT_EQ(total, sum);
  EXPECT_GT(total, 0);
  EXPECT_EQ(r.errors.find("ThreadSanitizer"), std::string::npos) << r.errors;
  std::remove(fens.c_str());
  std::remove((std::string(dir) + "/bench.txt").c_str());
  rmdir(dir);
}

}  // namespace

namespace {

// Milliseconds from "stop" to the "bestmove" of a running "go infinite" (-1 if none came).
double stop_answer_ms(Engine& e) {
  const auto sent = std::chrono::steady_clock::now();
  e.send("stop");
  if (!e.wait_for_prefix("bestmove"))
    return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
}

}  // namespace

// "stop" with several threads is answered at once, whether it finds the search
// running or already waiting for it (an infinite search of a mate in one that has
// finished its last iteration). The bounds are generous, for a busy machine and
// the sanitizer builds, but a wait that looked at the input only every 200 ms
// would take about 100 ms per stop on average.
TEST_F(ParallelProtocol, StopIsAnsweredAtOnce) {
  Engine e;
  start(e);
  e.send("setoption name Threads value " + std::to_string(MostThreads));
  const int stops = 20;
  double waitingTotal = 0, runningWorst = 0;
  for (int i = 0; i < stops; i++) {
    SCOPED_TRACE(i);
    // Finished: the last iteration's line has come, the search waits for "stop".
    e.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.send("go infinite");
    ASSERT_TRUE(e.wait_for_prefix("info depth 100 score"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    double ms = stop_answer_ms(e);
    ASSERT_GE(ms, 0);
    waitingTotal += ms;

    // Running: stopped a few milliseconds in.
    e.send("position fen r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16");
    e.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 2 * i));
    ms = stop_answer_ms(e);
    ASSERT_GE(ms, 0);
    runningWorst = std::max(runningWorst, ms);
  }
  EXPECT_LT(waitingTotal / stops, 40.0);
  EXPECT_LT(runningWorst, 1000.0);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Beyond the eight threads the default goes up to, on any machine (threads beyond
// its processors sleep through the search): a search to a depth ends with a legal
// move, and a running one answers "stop" at once with one.
TEST_F(ParallelProtocol, MoreThanEightThreads) {
  Engine e;
  start(e);
  for (int threads : { 12, MAX_THREADS }) {
    SCOPED_TRACE(threads);
    e.send("setoption name Threads value " + std::to_string(threads));
    e.send(position_command(Games[2]));
    e.send("go depth 9");
    expect_legal_bestmove(e, Games[2], 60000);

    e.send(position_command(Games[3]));
    e.send("go infinite");
    ASSERT_TRUE(e.wait_for_prefix("info depth 5"));
    const auto sent = std::chrono::steady_clock::now();
    e.send("stop");
    expect_legal_bestmove(e, Games[3]);
    const std::chrono::duration<double, std::milli> answer = std::chrono::steady_clock::now() - sent;
    EXPECT_LT(answer.count(), 1000.0);
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
  EXPECT_EQ(count_bestmoves(e.transcript()), 4u);
  EXPECT_EQ(e.error_output(), "");
}
