// Perft counts against published suites. The normal run checks the slices kept in
// tests/data; the full run (tests/perft_full.sh) checks every position of the
// complete suites to their deepest listed count:
//   VARNIC_PERFT_FULL=<directory with perft-*.txt> VARNIC_PERFT_JOBS=<threads>
//   test_search --gtest_filter=PerftFull.*
// (VARNIC_PERFT_MAX_DEPTH=<plies> caps the depth for a quick pass; VARNIC_PERFT_PICKER=1
// counts with the engine's perft, through the move picker, at a third of the speed.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "search/perft.h"
#include "tests/movegen/movegen_support.h"

using namespace movegen_test;

namespace {

::testing::Environment* const engineEnv = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Sanitizer builds skip the counts above this many leaves.
const int64_t SanitizedLeafLimit = 400000;

void check_suite(const std::string& file) {
  std::vector<PerftCase> cases = read_perft_suite(data_path(file));
  ASSERT_FALSE(cases.empty()) << "no positions in " << file;
  int checked = 0;
  for (const PerftCase& c : cases) {
    Position pos = position_from(c.fen);
    std::string fenBefore = pos.to_fen();
    Key keyBefore = pos.get_key();
    for (const auto& dc : c.counts) {
      if (SanitizedBuild && dc.second > SanitizedLeafLimit && dc.first > 1)
        continue;
      EXPECT_EQ(perft(pos, Depth(dc.first * OnePly)), dc.second)
          << file << " " << c.id << " \"" << c.fen << "\" depth " << dc.first;
      checked++;
    }
    // perft takes back every move it makes.
    EXPECT_EQ(pos.to_fen(), fenBefore) << c.id;
    EXPECT_EQ(pos.get_key(), keyBefore) << c.id;
  }
  EXPECT_GT(checked, 0);
}

TEST(Perft, StartPositionFirstPlies) {
  Position pos(StartFen);
  const int64_t expected[] = { 1, 20, 400, 8902, 197281 };
  for (int d = 0; d <= 4; d++)
    EXPECT_EQ(perft(pos, Depth(d * OnePly)), expected[d]) << "depth " << d;
  // Below one ply the position itself is the one leaf.
  EXPECT_EQ(perft(pos, Depth(-OnePly)), 1);
}

TEST(Perft, TrickyPositions) { check_suite("perft-tricky.txt"); }
TEST(Perft, Chess960Positions) { check_suite("perft-chess960.txt"); }
TEST(Perft, RandomPositions) { check_suite("perft-random.txt"); }

// The same count straight from the legal-move list (no move ordering work), about
// three times quicker than the move picker; the full run uses it by default.
int64_t perft_legal_list(Position& pos, int plies) {
  MoveStack mlist[MAX_MOVES];
  MoveStack* last = generate_moves(pos, mlist);
  if (plies <= 1)
    return plies < 1 ? 1 : last - mlist;
  CheckInfo ci(pos);
  StateInfo st;
  int64_t sum = 0;
  for (MoveStack* cur = mlist; cur != last; cur++) {
    pos.do_move(cur->move, st, ci, pos.move_is_check(cur->move, ci));
    sum += perft_legal_list(pos, plies - 1);
    pos.undo_move(cur->move);
  }
  return sum;
}

TEST(Perft, LegalListCountsAgreeWithPerft) {
  for (const char* f : { "perft-tricky.txt", "perft-random.txt" }) {
    std::vector<PerftCase> cases = read_perft_suite(data_path(f));
    for (size_t i = 0; i < cases.size(); i += 10) {
      Position pos = position_from(cases[i].fen);
      EXPECT_EQ(perft_legal_list(pos, 3), perft(pos, Depth(3 * OnePly))) << cases[i].id;
    }
  }
}

// Every position of the complete suites to full depth, on several threads (each
// works on its own positions; the tables are read-only). VARNIC_PERFT_PICKER=1
// counts through the engine's perft (the move picker) instead of the legal list.
TEST(PerftFull, AllSuites) {
  const char* dir = std::getenv("VARNIC_PERFT_FULL");
  if (!dir || !*dir)
    GTEST_SKIP() << "set VARNIC_PERFT_FULL to the directory of the full suites";
  int jobs = 1;
  if (const char* j = std::getenv("VARNIC_PERFT_JOBS"))
    jobs = std::max(1, std::atoi(j));
  const char* picker = std::getenv("VARNIC_PERFT_PICKER");
  const bool usePicker = picker && *picker && std::string(picker) != "0";
  // Optional cap on the depth, for a quicker pass over every position.
  int maxDepth = 100;
  if (const char* d = std::getenv("VARNIC_PERFT_MAX_DEPTH"))
    maxDepth = std::max(1, std::atoi(d));

  // Rows whose deeper counts assume a rule the engine does not follow, with the
  // plies up to which they still hold.
  const std::map<std::string, int> knownDeviations = {
    // A queen-side right for a king on h8: the source lets it castle Kh8-c8 once
    // the d8 rook has gone; the engine drops rights whose king is not at home.
    { "asymmetrical-and-king-on-h", 2 },
  };

  struct Job {
    std::string file;
    PerftCase c;
  };
  std::vector<Job> work;
  for (const char* f : { "perft-tricky.txt", "perft-chess960.txt", "perft-random.txt" }) {
    std::vector<PerftCase> cases = read_perft_suite(std::string(dir) + "/" + f);
    ASSERT_FALSE(cases.empty()) << "no positions in " << dir << "/" << f;
    for (PerftCase& c : cases) {
      int cap = maxDepth;
      auto dev = knownDeviations.find(c.id);
      if (dev != knownDeviations.end()) {
        cap = std::min(cap, dev->second);
        std::cerr << "perft-full: " << c.id << " checked to " << dev->second
                  << " plies only (known deviation)" << std::endl;
      }
      while (c.counts.size() > 1 && c.counts.back().first > cap)
        c.counts.pop_back();
      work.push_back(Job{ f, c });
    }
  }
  // Largest trees first, so that the threads finish together.
  std::stable_sort(work.begin(), work.end(), [](const Job& a, const Job& b) {
    return a.c.counts.back().second > b.c.counts.back().second;
  });

  std::atomic<size_t> next(0);
  std::atomic<int64_t> leaves(0);
  std::atomic<int> done(0);
  std::mutex failMutex;
  std::vector<std::string> failures;
  auto start = std::chrono::steady_clock::now();

  auto worker = [&]() {
    for (size_t i; (i = next++) < work.size();) {
      const Job& job = work[i];
      Position pos = position_from(job.c.fen);
      for (const auto& dc : job.c.counts) {
        int64_t n = usePicker ? perft(pos, Depth(dc.first * OnePly)) : perft_legal_list(pos, dc.first);
        leaves += n;
        if (n != dc.second) {
          std::lock_guard<std::mutex> lock(failMutex);
          failures.push_back(job.file + " " + job.c.id + " \"" + job.c.fen + "\" depth " +
                             std::to_string(dc.first) + ": " + std::to_string(n) + " instead of " +
                             std::to_string(dc.second));
        }
      }
      int d = ++done;
      if (d % 200 == 0 || d == int(work.size())) {
        std::lock_guard<std::mutex> lock(failMutex);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cerr << "perft-full: " << d << "/" << work.size() << " positions, " << failures.size()
                  << " failures, " << int64_t(secs) << " s" << std::endl;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < jobs; t++)
    threads.emplace_back(worker);
  for (std::thread& t : threads)
    t.join();

  for (const std::string& f : failures)
    ADD_FAILURE() << f;
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cerr << "perft-full: " << work.size() << " positions, " << leaves.load() << " leaves, "
            << failures.size() << " failures, " << secs << " s" << std::endl;
}

}  // namespace
