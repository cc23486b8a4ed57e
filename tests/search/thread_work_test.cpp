// More threads do more work: with "Threads" 2 or 4, in a search and in the
// benchmark, every helper the processors leave room for searches nodes of its own
// (the count each thread keeps), and "Minimum Split Depth" splits nodes from
// exactly that depth on. No timing: a search runs until the helpers have worked
// (or a minute has gone, which only a fault takes), so a busy machine that is slow
// to run a helper only makes the test wait for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "frontend/benchmark.h"
#include "frontend/ucioption.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/context.h"
#include "search/history.h"
#include "search/node.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/search/search_fixture.h"

namespace {

const char* const Middlegame = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";

class ThreadWork : public ReadyHelpers {
protected:
  // The threads that must search with "Threads" n: those beyond the processors this
  // process may use sleep through the search.
  static int working_threads(int n) { return std::min(n, usable_cpu_count()); }

  // Runs `search` on this thread, which must end at "stop"; the "stop" comes once
  // threads 0 .. working - 1 have all searched nodes, or after a minute. Returns
  // whether they all had by then.
  static bool run_until_threads_worked(int working, const std::function<void()>& search) {
    TM.start_search(TM.thread(0).context);  // no count of an earlier search (the search clears them too)
    std::atomic<bool> allWorked{ false };
    std::thread watcher([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!allWorked && std::chrono::steady_clock::now() < deadline) {
        bool all = true;
        for (int i = 0; i < working; i++)
          all = all && TM.thread(i).nodes.load() > 0;
        allWorked = all;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      feed("stop");
    });
    search();
    watcher.join();
    return allWorked;
  }

  // Every thread's nodes are in the total, the threads beyond the active ones
  // searched none, and the search's final status line reports the total.
  static void expect_counted(int threads, const std::string& out) {
    uint64_t sum = 0;
    for (int i = 0; i < threads; i++)
      sum += TM.thread(i).nodes;
    for (int i = threads; i < MAX_THREADS; i++)
      EXPECT_EQ(TM.thread(i).nodes, 0u) << i;
    EXPECT_EQ(nodes_searched(), sum);
    size_t p = out.rfind("info nodes ");
    ASSERT_NE(p, std::string::npos) << out;
    EXPECT_EQ(std::stoull(out.substr(p + 11)), sum);
  }

  // Waits (bounded) until the helper's state is the given one.
  static bool helper_reaches(int i, ThreadState s) {
    for (int tries = 0; tries < 20000 && TM.thread(i).state != s; tries++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TM.thread(i).state == s;
  }
};

// A search with "Threads" 2 and 4: every thread it may run works, and each one's
// nodes are counted.
TEST_F(ThreadWork, EveryThreadSearchesAndItsNodesAreCounted) {
  for (int threads : { 2, 4 }) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    change_option(OptionThreads, std::to_string(threads));
    Position pos(Middlegame);
    SearchLimits limits;
    limits.infinite = true;
    prepare(limits);
    std::string out;
    const int working = working_threads(threads);
    EXPECT_TRUE(run_until_threads_worked(working, [&] {
      testing::internal::CaptureStdout();
      think(pos, limits);
      out = testing::internal::GetCapturedStdout();
    })) << "not every thread searched";
    for (int i = 0; i < working; i++)
      EXPECT_GT(TM.thread(i).nodes, 0u) << i;
    if (working > 1) {
      EXPECT_GT(TM.splits_made(), 0u);
    }
    expect_counted(threads, out);
    size_t b = out.rfind("bestmove ");
    ASSERT_NE(b, std::string::npos) << out;
    std::istringstream bl(out.substr(b + 9));
    std::string move;
    bl >> move;
    EXPECT_NE(move_from_string(pos, move), MOVE_NONE) << out;
    EXPECT_TRUE(helper_reaches(1, THREAD_SLEEPING));
  }
}

// The benchmark searches with the threads its command line asks for.
TEST_F(ThreadWork, BenchmarkSearchesWithItsThreads) {
  char dir[] = "/tmp/varnic-thread-work-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fens = std::string(dir) + "/fens.txt";
  {
    FILE* f = fopen(fens.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n", Middlegame);
    fclose(f);
  }
  // The benchmark writes its search log into the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  for (int threads : { 2, 4 }) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::string out;
    // A minute for its one position: "stop" ends it.
    EXPECT_TRUE(run_until_threads_worked(working_threads(threads), [&] {
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      benchmark("16 " + std::to_string(threads) + " 60 " + fens + " time");
      testing::internal::GetCapturedStderr();
      out = testing::internal::GetCapturedStdout();
    })) << "not every thread searched";
    EXPECT_EQ(TM.active_threads(), threads);
    expect_counted(threads, out);
  }
  ASSERT_EQ(chdir(cwd), 0);
  // As the fixture had them: no search log.
  change_option(OptionUseSearchLog, "false");
  change_option(OptionSearchLogFilename, "SearchLog.txt");
  std::remove(fens.c_str());
  std::remove((std::string(dir) + "/bench.txt").c_str());
  rmdir(dir);
}

// "Minimum Split Depth" at each of its values: a node searched at exactly that
// depth, with a helper free, is split; half a ply less and nothing below it is
// even tried. The option reaches the threads through a search, as from "go".
TEST_F(ThreadWork, NodesSplitFromExactlyTheMinimumSplitDepth) {
  const int saved = get_option_value_int(OptionMinimumSplitDepth);
  for (int plies : { 4, 5, 7 }) {
    change_option(OptionMinimumSplitDepth, std::to_string(plies));
    for (int halfPlies : { 2 * plies, 2 * plies - 1 }) {
      SCOPED_TRACE(testing::Message() << "option " << plies << ", node at " << halfPlies << " half-plies");
      change_option(OptionThreads, "2");
      Position pos(Middlegame);
      SearchLimits limits;
      limits.depth = 1;
      prepare(limits);
      testing::internal::CaptureStdout();
      think(pos, limits);  // takes the option
      testing::internal::GetCapturedStdout();
      TT.clear();
      H.clear();
      TM.clear_gains_and_table_stores();

      // The helper wakes and spins, free to be booked, before the node starts (on a
      // single processor too: the two then take turns).
      TM.set_usable_processors(2);
      context_->Control.Shared.AbortSearch = false;
      TM.wake_sleeping_threads();
      ASSERT_TRUE(helper_reaches(1, THREAD_AVAILABLE));
      TM.start_search(context_.get());  // the split counts from 0
      SearchStack* ss = TM.thread(0).stacks[0];
      for (int i = 0; i < 4; i++) {
        ss[i].init(i);
        ss[i].initKillers();
      }
      search_pv(pos, ss, -VALUE_INFINITE, VALUE_INFINITE, Depth(halfPlies), 1, 0);
      TM.put_threads_to_sleep();
      ASSERT_TRUE(helper_reaches(1, THREAD_SLEEPING));

      // (Whether the helper then takes a move before the master has taken them all is
      // the scheduler's affair.)
      if (halfPlies == 2 * plies) {
        EXPECT_GT(TM.splits_made(), 0u);
      } else {
        EXPECT_EQ(TM.splits_made() + TM.splits_refused(), 0u);
        EXPECT_EQ(TM.thread(1).nodes, 0u);
      }
    }
  }
  change_option(OptionMinimumSplitDepth, std::to_string(saved));
  TM.set_usable_processors(usable_cpu_count());
}

}  // namespace
