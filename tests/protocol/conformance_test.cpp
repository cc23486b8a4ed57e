// What strict clients, scripts and buggy GUIs see: option changes that take
// effect before "readyok", limits that hold from the first node, commands that
// arrive during a search, "go mate", and variations that stop at a draw.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"
#include "tests/protocol/uci_board.h"
#include "tests/test_support.h"

using harness::Engine;
using uci_board::field;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int SlackMs = 600;  // sanitizer builds search several times slower
#else
const int SlackMs = 200;
#endif

class Conformance : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

typedef std::chrono::steady_clock Clock;

int ms_since(Clock::time_point t) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

void start(Engine& e) {
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.wait_for([](const std::string&) { return true; }));  // banner
}

// The lines of one search up to its "bestmove" (which must come in time).
std::vector<std::string> until_bestmove(Engine& e, int timeoutMs = harness::DefaultTimeoutMs) {
  bool found = false;
  std::vector<std::string> lines = e.collect_until(harness::starts_with("bestmove"), timeoutMs, &found);
  EXPECT_TRUE(found) << harness::join(lines);
  return lines;
}

// A big "Hash" is allocated (or refused) when it is set: "readyok" comes after
// the table is ready, and the next search does not pay for it. A size the system
// cannot give is reported and the engine keeps playing, in both builds.
TEST_F(Conformance, HashIsReadyBeforeReadyokAndNeverKillsTheEngine) {
  std::vector<std::string> binaries = { harness::engine_binary() };
  if (!harness::engine32_binary().empty())
    binaries.push_back(harness::engine32_binary());
  for (const std::string& binary : binaries) {
    SCOPED_TRACE(binary);
    for (const char* mb : { "4096", "8192", "1024" }) {
      SCOPED_TRACE(mb);
      Engine e({}, binary);
      start(e);
      e.send(std::string("setoption name Hash value ") + mb);
      bool ok = false;
      std::vector<std::string> reply = e.sync(&ok, 10000);
      ASSERT_TRUE(ok);
      // Either silence (the table is there) or one line saying what was had.
      ASSERT_LE(reply.size(), 1u) << harness::join(reply);
      if (!reply.empty()) {
        EXPECT_EQ(reply[0].rfind(std::string("info string cannot allocate ") + mb +
                                 " MB for the transposition table, using ", 0), 0u)
            << reply[0];
      }

      Clock::time_point t0 = Clock::now();
      e.send("go movetime 100");
      std::vector<std::string> lines = until_bestmove(e, 10000);
      EXPECT_LE(ms_since(t0), 100 + SlackMs) << "the search paid for the table";

      e.send("setoption name Clear Hash");
      EXPECT_TRUE(e.sync(&ok, 10000).empty());
      EXPECT_TRUE(ok);
      t0 = Clock::now();
      e.send("go movetime 100");
      until_bestmove(e, 10000);
      EXPECT_LE(ms_since(t0), 100 + SlackMs) << "the search paid for the clear";

      e.send("quit");
      EXPECT_EQ(e.wait_exit(), 0);
      EXPECT_EQ(e.error_output(), "");
    }
  }
}

} // namespace
