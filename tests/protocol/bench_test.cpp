// The "bench" command line: argument and file errors with their exit status,
// perft and search benchmarks with their totals on standard error, the timing
// file, and node counts that repeat exactly (also from the 32-bit build).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"
#include "tests/protocol/regex.h"
#include "tests/protocol/search_log.h"

namespace {

const int BenchTimeoutMs = 120000;

// Every run works in a scratch directory: the benchmark writes its search log
// ("bench.txt") into the working directory.
class BenchTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/varnic-bench-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    if (!oldDir_.empty()) {
      EXPECT_EQ(chdir(oldDir_.c_str()), 0);
    }
    for (const std::string& f : files_)
      std::remove((dir_ + "/" + f).c_str());
    std::remove((dir_ + "/bench.txt").c_str());
    rmdir(dir_.c_str());
  }

  std::string write_file(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
    files_.push_back(name);
    return dir_ + "/" + name;
  }

  std::string dir_, oldDir_;
  std::vector<std::string> files_;
};

// Runs "bench" with its standard input left open.
harness::RunResult bench(const std::vector<std::string>& args,
                         const std::string& binary = harness::engine_binary()) {
  std::vector<std::string> all = { "bench" };
  all.insert(all.end(), args.begin(), args.end());
  harness::RunResult result;
  harness::Engine engine(all, binary);
  if (!engine.started())
    return result;
  result.status = engine.wait_exit(BenchTimeoutMs);
  result.output = engine.transcript();
  result.errors = engine.error_output();
  return result;
}

// The number after "Nodes searched  : " in the totals, or -1.
long long nodes_searched(const std::string& errors) {
  std::smatch m;
  if (std::regex_search(errors, m, std::regex("\nNodes searched  : (-?[0-9]+)\n")))
    return std::stoll(m[1]);
  return -1;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
    n++;
  return n;
}

TEST_F(BenchTest, ArgumentAndFileErrorsEndWithStatusOne) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
    { { "2", "1" }, "The hash table size must be between 4 and 1024\n" },
    { { "1025", "1" }, "The hash table size must be between 4 and 1024\n" },
    { { "many", "1" }, "The hash table size must be between 4 and 1024\n" },
    { { "32", "0" }, "The number of threads must be between 1 and 64\n" },
    { { "32", "65" }, "The number of threads must be between 1 and 64\n" },
    { { "32", "1", "1", "/nonexistent/positions.fen", "depth" },
      "Unable to open positions file /nonexistent/positions.fen\n" },
    { { "32", "1", "1", "default", "perft", "/nonexistent/dir/timing.txt" },
      "Unable to open timing file /nonexistent/dir/timing.txt\n" },
    // Depths that would run out of stack or overflow when doubled to half-plies.
    { { "16", "1", "5000", "default", "perft" }, "The perft depth must be between 0 and 100\n" },
    { { "16", "1", "101", "default", "perft" }, "The perft depth must be between 0 and 100\n" },
    { { "16", "1", "-1", "default", "perft" }, "The perft depth must be between 0 and 100\n" },
    { { "16", "1", "-2000000000", "default", "perft" }, "The perft depth must be between 0 and 100\n" },
    { { "16", "1", "1073741824", "default", "perft" }, "The perft depth must be between 0 and 100\n" },
  };
  for (const auto& c : cases) {
    harness::RunResult r = bench(c.args);
    SCOPED_TRACE(harness::join(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("Bench position"), std::string::npos);
  }
}

TEST_F(BenchTest, PerftFromPositionsFileSkipsBlankLinesAndAppendsTiming) {
  std::string fens = write_file("positions.fen",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n\n\n"
                                "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n\n");
  std::string timing = dir_ + "/timing.txt";
  files_.push_back("timing.txt");

  for (int run = 0; run < 2; run++) {
    harness::RunResult r = bench({ "16", "1", "3", fens, "perft", timing });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(nodes_searched(r.errors), 8902 + 97862) << r.errors;
    EXPECT_NE(r.errors.find("\nBench position: 1/2\n\n"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("\nBench position: 2/2\n\n"), std::string::npos);
    EXPECT_EQ(count_of(r.errors, "Bench position"), 2);
    EXPECT_TRUE(std::regex_search(r.errors,
                                  std::regex("===============================\nTotal time \\(ms\\) : [0-9]+\n"
                                             "Nodes searched  : [0-9]+\nNodes/second    : [0-9]+\n\n")))
        << r.errors;
    EXPECT_TRUE(r.output.empty()) << harness::join(r.output);  // perft prints nothing on stdout
  }

  // One line with the milliseconds and one empty line per run.
  std::ifstream in(timing);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  for (int i : { 0, 2 })
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("[0-9]+"))) << lines[i];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "");
}

TEST_F(BenchTest, PerftDepthZeroCountsEachPositionOnce) {
  harness::RunResult r = bench({ "16", "1", "0", "default", "perft" });
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(nodes_searched(r.errors), 16) << r.errors;
}

TEST_F(BenchTest, BuiltInPositionsPerft) {
  harness::RunResult r = bench({ "16", "1", "1", "default", "perft" });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_of(r.errors, "Bench position"), 16);
  EXPECT_NE(r.errors.find("\nBench position: 16/16\n\n"), std::string::npos);
  EXPECT_GT(nodes_searched(r.errors), 16 * 20);
}

// A fixed-depth search over the built-in positions counts the same nodes every
// time, and the 32-bit build (when one is configured) counts the same.
TEST_F(BenchTest, FixedDepthNodeCountRepeats) {
  const std::vector<std::string> args = { "16", "1", "5", "default", "depth" };
  harness::RunResult first = bench(args);
  ASSERT_EQ(first.status, 0) << first.errors;
  long long nodes = nodes_searched(first.errors);
  EXPECT_GT(nodes, 0) << first.errors;
  EXPECT_EQ(count_of(first.errors, "Bench position"), 16);
  int bestmoves = 0;
  for (const std::string& l : first.output)
    bestmoves += l.rfind("bestmove ", 0) == 0;
  EXPECT_EQ(bestmoves, 16);

  harness::RunResult second = bench(args);
  EXPECT_EQ(nodes_searched(second.errors), nodes);

  if (!harness::engine32_binary().empty()) {
    harness::RunResult r32 = bench(args, harness::engine32_binary());
    EXPECT_EQ(r32.status, 0) << r32.errors;
    EXPECT_EQ(nodes_searched(r32.errors), nodes) << "32-bit build differs";
  }
}

// The README's benchmark counts the nodes recorded in tests/data/bench-signature,
// in both builds: a change of the search tree cannot pass unnoticed. A commit that
// changes results on purpose updates the file and says "Bench: N".
void check_signature(const std::string& binary) {
  std::ifstream file(std::string(VARNIC_TEST_DATA) + "/bench-signature");
  long long recorded = -1;
  ASSERT_TRUE(file >> recorded) << "tests/data/bench-signature holds no number";
  harness::RunResult r = bench({ "16", "1", "12", "default", "depth" }, binary);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(nodes_searched(r.errors), recorded) << "the bench signature changed";
}

// Two tests, so the two builds' benchmarks run side by side.
TEST_F(BenchTest, SignatureMatchesTheRecordedCount) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the optimised builds check the signature; this one is too slow for it";
#endif
  check_signature(harness::engine_binary());
}

TEST_F(BenchTest, SignatureOfThe32BitBuildMatchesTheRecordedCount) {
  if (harness::engine32_binary().empty())
    GTEST_SKIP() << "no 32-bit engine configured";
  check_signature(harness::engine32_binary());
}

// "bench" alone runs the signature benchmark and ends its standard output with the
// totals, read the way testing frameworks read them: from the last line up, case
// and punctuation ignored, "nodes searched N" and "nodes/second N".
TEST_F(BenchTest, WithoutArgumentsEndsWithTheSignatureTotals) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the optimised builds check the signature; this one is too slow for it";
#endif
  std::ifstream file(std::string(VARNIC_TEST_DATA) + "/bench-signature");
  long long recorded = -1;
  ASSERT_TRUE(file >> recorded) << "tests/data/bench-signature holds no number";

  harness::RunResult r = bench({});
  ASSERT_EQ(r.status, 0) << r.errors;
  ASSERT_GE(r.output.size(), 2u);

  auto framework_field = [](const std::string& line, const std::string& name) -> long long {
    std::string plain;
    for (char c : line)
      plain += std::isalnum(static_cast<unsigned char>(c)) || c == '/' ? char(std::tolower(c)) : ' ';
    std::smatch m;
    if (std::regex_search(plain, m, std::regex(name + " +([0-9]+)")))
      return std::stoll(m[1]);
    return -1;
  };
  const std::string& nodesLine = r.output[r.output.size() - 2];
  const std::string& speedLine = r.output.back();
  EXPECT_EQ(framework_field(nodesLine, "nodes searched"), recorded) << nodesLine;
  EXPECT_GT(framework_field(speedLine, "nodes/second"), 0) << speedLine;
  // The same figures a run with the signature's arguments reports.
  EXPECT_EQ(count_of(r.errors, "Bench position"), 16) << r.errors;
  EXPECT_EQ(nodes_searched(r.errors), -1) << "totals also on standard error";
}

// Standard input at its end from the start (a script, a CI job) is no "quit":
// every position is searched and counted.
TEST_F(BenchTest, ClosedInputRunsEveryPosition) {
  harness::RunResult r = harness::run({ "bench", "16", "1", "5000", "default", "nodes" }, "", 60000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_of(r.errors, "Bench position"), 16) << r.errors;
  int bestmoves = 0;
  for (const std::string& l : r.output)
    bestmoves += l.rfind("bestmove ", 0) == 0;
  EXPECT_EQ(bestmoves, 16);
  EXPECT_GT(nodes_searched(r.errors), 16 * 100) << r.errors;
}

// "quit" during a search ends the benchmark at once, and the totals still come.
TEST_F(BenchTest, QuitDuringSearchSkipsTheRest) {
  harness::RunResult r = harness::run({ "bench", "16", "1", "20", "default", "time" }, "quit\n", 60000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_of(r.errors, "Bench position"), 1) << r.errors;
  EXPECT_NE(r.errors.find("\nNodes searched  : "), std::string::npos) << r.errors;
  int bestmoves = 0;
  for (const std::string& l : r.output)
    bestmoves += l.rfind("bestmove ", 0) == 0;
  EXPECT_LE(bestmoves, 1);
}

// Every benchmark search appends its block to bench.txt in the working directory.
TEST_F(BenchTest, SearchLogOfEveryPosition) {
  test_support::start_engine();  // the log is read back with the engine's own board
  std::vector<search_log::Reported> searches;
  for (int run = 0; run < 2; run++) {
    harness::RunResult r = bench({ "16", "1", "3", "default", "depth" });
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<search_log::Reported> s = search_log::reported_searches(r.output);
    EXPECT_EQ(16u, s.size());
    searches.insert(searches.end(), s.begin(), s.end());
  }
  std::vector<std::string> log = search_log::read_lines(dir_ + "/bench.txt");
  search_log::check_log(log, searches);

  std::vector<std::string> headers;
  for (const std::string& l : log)
    if (l.rfind("Searching: ", 0) == 0)
      headers.push_back(l);
  ASSERT_EQ(32u, headers.size());
  EXPECT_EQ("Searching: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", headers[0]);
  // The fifteenth position has no castling field.
  EXPECT_EQ("Searching: 4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - -", headers[14]);
  EXPECT_EQ(headers[0], headers[16]);
}

}  // namespace
