// The search log through the pipe, as a GUI user switches it on: the header,
// one variation line per reported best move, the closing block, appending across
// searches, and a log that cannot be opened or written leaving the protocol alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"
#include "tests/protocol/regex.h"
#include "tests/protocol/search_log.h"

using harness::Engine;

namespace {

class SearchLog : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
  void SetUp() override {
    char tmpl[] = "/tmp/varnic-log-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::remove((dir_ + "/log.txt").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

// Runs the commands, one search per "go", and returns all protocol output.
std::vector<std::string> session(const std::vector<std::string>& commands) {
  Engine e;
  EXPECT_TRUE(e.started());
  for (const std::string& c : commands) {
    e.send(c);
    if (c.rfind("go", 0) == 0) {
      SCOPED_TRACE(c);
      harness::until_bestmove(e);
    }
  }
  // The log is complete once the search has returned: the next "readyok" proves it.
  bool ok = false;
  e.sync(&ok);
  EXPECT_TRUE(ok);
  e.send("quit");
  EXPECT_EQ(0, e.wait_exit());
  return e.transcript();
}

std::vector<std::string> log_on(const std::string& path) {
  return { "setoption name Use Search Log value true", "setoption name Search Log Filename value " + path };
}

const char* const MateFen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

TEST_F(SearchLog, EverySearchAppendsItsBlock) {
  const std::string path = dir_ + "/log.txt";
  std::vector<std::string> commands = log_on(path);
  commands.insert(commands.end(), {
                                      "position startpos",
                                      "go depth 7",
                                      std::string("position fen ") + MateFen,
                                      "go depth 3",
                                      // Black to move after a game's moves; a search with time limits.
                                      "position startpos moves e2e4 c7c5 g1f3",
                                      "go wtime 2000 btime 2000 winc 10 binc 10 movestogo 5",
                                  });
  std::vector<std::string> output = session(commands);
  std::vector<search_log::Reported> searches = search_log::reported_searches(output);
  ASSERT_EQ(3u, searches.size()) << harness::join(output);
  EXPECT_GE(searches[0].pvs.size(), 6u);  // at least one line per iteration 2..7

  std::vector<std::string> log = search_log::read_lines(path);
  search_log::check_log(
      log, searches,
      { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "6k1/5ppp/8/8/8/8/8/R5K1 w - -",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -" });

  // Exact lines where the answer is known.
  auto has = [&](const std::string& line) {
    for (const std::string& l : log)
      if (l == line)
        return true;
    return false;
  };
  EXPECT_TRUE(has("infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0"));
  EXPECT_TRUE(has("infinite: 0 ponder: 0 time: 2000 increment: 10 moves to go: 5"));
  EXPECT_TRUE(has("Best move: Ra8#"));
  EXPECT_TRUE(has("Ponder move: (none)"));

  // Nothing of the log reaches standard output.
  for (const std::string& l : output)
    EXPECT_TRUE(l.rfind("info ", 0) == 0 || l.rfind("bestmove ", 0) == 0 || l == "readyok" ||
                l.rfind("Varnic", 0) == 0)
        << l;
}

// A script may read the log the moment "bestmove" arrives: the search's block is
// complete and written by then.
TEST_F(SearchLog, BlockIsCompleteWhenBestmoveArrives) {
  const std::string path = dir_ + "/log.txt";
  Engine e;
  ASSERT_TRUE(e.started());
  for (const std::string& c : log_on(path))
    e.send(c);
  const std::vector<std::string> searches = { "position startpos",
                                              "go depth 5",
                                              std::string("position fen ") + MateFen,
                                              "go depth 2",
                                              "position startpos moves d2d4",
                                              "go nodes 3000" };
  size_t gos = 0;
  for (const std::string& c : searches) {
    e.send(c);
    if (c.rfind("go", 0) != 0)
      continue;
    bool found = false;
    e.collect_until(harness::starts_with("bestmove"), harness::DefaultTimeoutMs, &found);
    ASSERT_TRUE(found) << c;
    gos++;
    std::vector<search_log::Reported> reported = search_log::reported_searches(e.transcript());
    ASSERT_EQ(gos, reported.size());
    SCOPED_TRACE(c);
    search_log::check_log(search_log::read_lines(path), reported);
  }
  e.send("quit");
  EXPECT_EQ(0, e.wait_exit());

  // Logged to the engine's own standard output, the lines arrive in the order they
  // were written: every search's closing block comes before its "bestmove".
  harness::RunResult r = harness::run({}, "setoption name Use Search Log value true\n"
                                          "setoption name Search Log Filename value /dev/stdout\n"
                                          "go depth 5\nposition fen " +
                                              std::string(MateFen) + "\ngo depth 2\ngo nodes 3000\nquit\n");
  EXPECT_EQ(0, r.status) << r.errors;
  size_t closed = 0, answered = 0;
  for (const std::string& l : r.output) {
    if (l.rfind("Ponder move: ", 0) == 0)
      closed++;
    else if (l.rfind("bestmove ", 0) == 0) {
      answered++;
      EXPECT_EQ(closed, answered) << "the log's block comes after bestmove " << answered;
    }
  }
  EXPECT_EQ(3u, answered) << harness::join(r.output);
}

// The protocol lines without the figures that depend on the clock.
std::vector<std::string> normalized(const std::vector<std::string>& output) {
  std::vector<std::string> lines;
  const std::regex clock(" (time|nps) [0-9]+");
  for (size_t i = 0; i < output.size(); i++) {
    const std::string& l = output[i];
    bool periodic = l.rfind("info nodes ", 0) == 0 && i + 1 < output.size() &&
                    output[i + 1].rfind("bestmove", 0) != 0;
    if (l.rfind("info currmove ", 0) == 0 || periodic)
      continue;
    lines.push_back(std::regex_replace(l, clock, " $1 _"));
  }
  return lines;
}

TEST_F(SearchLog, UnwritableLogLeavesTheSearchAlone) {
  // One thread: the node counts of a search that splits vary from run to run.
  const std::vector<std::string> searches = {
    "setoption name Threads value 1", "position startpos", "go depth 6",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 4"
  };
  const std::vector<std::string> plain = normalized(session(searches));

  std::vector<std::string> paths = { dir_ + "/no-such-dir/log.txt", dir_ };
  if (access("/dev/full", W_OK) == 0)
    paths.push_back("/dev/full");  // opens, but every write fails
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::vector<std::string> commands = log_on(path);
    commands.insert(commands.end(), searches.begin(), searches.end());
    EXPECT_EQ(plain, normalized(session(commands)));
  }

  // A log that failed once works again when pointed at a good file.
  const std::string good = dir_ + "/log.txt";
  std::vector<std::string> commands = log_on(dir_ + "/no-such-dir/log.txt");
  commands.insert(commands.end(),
                  { "position startpos", "go depth 3", "setoption name Search Log Filename value " + good,
                    std::string("position fen ") + MateFen, "go depth 3" });
  std::vector<search_log::Reported> reported = search_log::reported_searches(session(commands));
  ASSERT_EQ(2u, reported.size());
  search_log::check_log(search_log::read_lines(good), { reported[1] }, { "6k1/5ppp/8/8/8/8/8/R5K1 w - -" });
}

}  // namespace
