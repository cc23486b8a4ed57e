// The engine where engines really run, through a pipe: pinned to a few processors,
// handed a non-blocking standard input, sent numbers too large for an int, and
// (32-bit form) resized up and down near the end of its address space.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"
#include "tests/pinning.h"

namespace {

using harness::Engine;

// The "default" word of an option line of the "uci" reply, or "".
std::string option_default(const std::vector<std::string>& lines, const std::string& name) {
  const std::string head = "option name " + name + " type spin default ";
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0)
      return l.substr(head.size(), l.find(' ', head.size()) - head.size());
  return "";
}

// The deepest "info depth N" of a search's lines.
int deepest_iteration(const std::vector<std::string>& lines) {
  int deepest = 0;
  for (const std::string& l : lines) {
    int d;
    if (std::sscanf(l.c_str(), "info depth %d", &d) == 1 && d > deepest)
      deepest = d;
  }
  return deepest;
}

// Pinned to fewer processors than it has (as a tournament manager pins an
// engine: to three, or to one where there are fewer than four), the defaults
// follow the pinned ones, not the machine's online count.
TEST(Deployment, PinnedEngineDefaultsFollowItsProcessors) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int pinned = CPU_COUNT(&saved) >= 4 ? 3 : 1;
  cpu_set_t some = test_support::first_processors(saved, pinned);
  ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
  Engine e;  // the child inherits the mask of the thread that starts it
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  harness::start(e);
  ASSERT_TRUE(e.send("uci"));
  bool found = false;
  std::vector<std::string> reply = e.collect_until(harness::equals("uciok"), 30000, &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(option_default(reply, "Threads"), std::to_string(pinned));
  EXPECT_EQ(option_default(reply, "Minimum Split Depth"), "4");
}

// A non-blocking standard input with nothing in it yet is waited on, not read as
// the end of input: the commands sent later are answered.
TEST(Deployment, NonBlockingInputIsWaitedFor) {
  Engine e({}, harness::engine_binary(), true);
  harness::start(e);
  EXPECT_TRUE(e.collect_for(300).empty());
  EXPECT_FALSE(e.output_ended()) << "the engine took the empty input for its end";
  ASSERT_TRUE(e.send("go depth 4"));
  harness::until_bestmove(e);
  ASSERT_TRUE(e.send("isready"));
  EXPECT_TRUE(e.wait_for(harness::equals("readyok")));
  ASSERT_TRUE(e.send("go infinite"));
  EXPECT_FALSE(e.wait_for_prefix("bestmove", 300));  // the poll sees nothing waiting
  ASSERT_TRUE(e.send("stop"));
  EXPECT_TRUE(e.wait_for_prefix("bestmove"));
  ASSERT_TRUE(e.send("quit"));
  EXPECT_EQ(e.wait_exit(), 0);
}

// A number past the range of an int saturates and the rest of the line is read:
// Black's own clock counts, and a huge clock of the side to move, like a huge move
// time, is a long search, not none (2^32 + 1 read modulo 2^32 would be 1 ms, 2^31
// a negative clock; the other side's second would plan 31 ms).
TEST(Deployment, HugeGoNumbersSaturate) {
  Engine e;
  harness::start(e);
  ASSERT_TRUE(e.send("position startpos moves e2e4"));
  ASSERT_TRUE(e.send("go wtime 99999999999 btime 60000"));
  std::vector<std::string> lines = harness::until_bestmove(e);
  // 60 s plans two seconds; with no clock read the search ended at its first nodes.
  EXPECT_GE(deepest_iteration(lines), 7) << harness::join(lines);

  ASSERT_TRUE(e.send("position startpos"));
  for (const char* go : { "go wtime 4294967297 btime 1000", "go btime 1000 wtime 2147483648 winc 4294967297",
                          "go movetime 2147483648", "go movetime 99999999999999999999 depth 99" }) {
    SCOPED_TRACE(go);
    ASSERT_TRUE(e.send(go));
    EXPECT_FALSE(e.wait_for_prefix("bestmove", 300));
    ASSERT_TRUE(e.send("stop"));
    EXPECT_TRUE(e.wait_for_prefix("bestmove"));
  }
}

// 32-bit form: a table of 2048 MB, then 1024, then 2048 again, in a few fresh
// engines. A 32-bit address space has no room to spare: mappings made meanwhile
// (threads' stacks, which are kept for reuse) in the hole the first table left can
// leave no room for the second, the more so for an aligned mapping, which needs
// 2 MB more than the table. Whether they do depends on the layout of the address
// space, which differs from run to run.
TEST(Deployment, ThirtyTwoBitTableGrowsBackToItsSize) {
  if (harness::engine32_binary().empty())
    GTEST_SKIP() << "no 32-bit engine in this build";
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  unsigned long long kb = 0;
  char line[256];
  while (f && std::fgets(line, sizeof line, f) && std::sscanf(line, "MemAvailable: %llu kB", &kb) != 1) {
  }
  if (f)
    std::fclose(f);
  if (kb < (6ULL << 20))
    GTEST_SKIP() << "less than 6 GB free for two 2 GB tables";

  for (int run = 0; run < 5; run++) {
    Engine e({}, harness::engine32_binary());
    harness::start(e);
    for (const char* mb : { "2048", "1024", "2048" }) {
      SCOPED_TRACE(testing::Message() << "run " << run << ", " << mb << " MB");
      ASSERT_TRUE(e.send(std::string("setoption name Hash value ") + mb));
      bool ok = false;
      std::vector<std::string> lines = e.sync(&ok, 60000);
      ASSERT_TRUE(ok);
      ASSERT_TRUE(lines.empty()) << harness::join(lines);
    }
  }
}

}  // namespace
