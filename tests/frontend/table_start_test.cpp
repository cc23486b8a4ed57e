// The transposition table when memory is short, with the free memory reported
// through the platform's seam: a start-up keeps the table it could get and says so
// once the protocol has started; only without any table does it end. "Hash" set
// later takes the largest table that fits, with its message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "frontend/application.h"
#include "frontend/uci.h"
#include "frontend/ucioption.h"
#include "platform/memory.h"
#include "eval/evaluate.h"
#include "search/search.h"
#include "search/tt.h"
#include "tests/test_support.h"

namespace {

const uint64_t MB = uint64_t(1) << 20;

class TableWithLittleMemory : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test_support::start_engine();
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the engine runs threads
  }
  void SetUp() override { init_uci_options(); }
  void TearDown() override {
    clear_free_memory_report();
    clear_address_space_report();
    set_option_value(OptionHash, "32");
    set_option_value(OptionThreads, "1");
    TT.free_table();  // a size that failed is not tried again: start afresh
    resize_table_to_hash_option();
  }

  static std::string run(const std::string& line) {
    testing::internal::CaptureStdout();
    execute_uci_command(line);
    return testing::internal::GetCapturedStdout();
  }
};

// The old table's memory counts as free for the new one; with no larger size
// that fits, the table the engine has stays, and there is never none.
TEST_F(TableWithLittleMemory, HashTakesTheLargestTableThatFits) {
  const struct {
    uint64_t freeMb;
    const char* command;
    const char* reply;
    size_t mb;
  } cases[] = {
    { 3072, "setoption name Hash value 8192",
      "info string cannot allocate 8192 MB for the transposition table, using 2048 MB\n", 2048 },
    { 3072, "setoption name Hash value 1024", "", 1024 },
    { 0, "setoption name Hash value 4096",
      "info string cannot allocate 4096 MB for the transposition table, using 1024 MB\n", 1024 },
    { 0, "setoption name Hash value 64", "", 64 },
    { 0, "setoption name Hash value 128",
      "info string cannot allocate 128 MB for the transposition table, using 64 MB\n", 64 },
    { 20, "setoption name Hash value 128",  // asked again: not tried again
      "info string cannot allocate 128 MB for the transposition table, using 64 MB\n", 64 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    report_free_memory(c.freeMb * MB);
    EXPECT_EQ(run(c.command), c.reply);
    EXPECT_EQ(TT.size_mb(), c.mb);
  }
}

// At start-up (no table yet) the 32 MB table does not fit in 36 MB free and a
// 16 MB one does: the engine keeps that one. With a few MB free it starts with the
// smallest table.
TEST_F(TableWithLittleMemory, StartUpKeepsTheTableItGot) {
  const struct {
    uint64_t freeBytes;
    const char* notice;
    size_t mb;
  } cases[] = {
    { 36 * MB, "info string cannot allocate 32 MB for the transposition table, using 16 MB", 16 },
    { 6 * MB, "info string cannot allocate 32 MB for the transposition table, using 4 MB", 4 },
    { 1000 * MB, "", 32 },
  };
  set_option_value(OptionThreads, "1");  // no caches to leave room for
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freeBytes);
    TT.free_table();
    report_free_memory(c.freeBytes);
    EXPECT_EQ(obtain_start_up_table(), c.notice);
    EXPECT_EQ(TT.size_mb(), c.mb);
  }
}

// Under an address-space limit the table leaves the caches of the threads
// "Threads" asks for and that have none yet, and 4 MB besides: the 32 MB table
// fits exactly with that room, and a byte less halves it.
TEST_F(TableWithLittleMemory, TheTableLeavesRoomForTheCachesOfTheThreadsAskedFor) {
  ASSERT_EQ(set_search_threads(1), 1);
  ASSERT_GE(search_threads_available(), 4);
  const uint64_t caches = eval_caches_bytes();
  const struct {
    const char* threads;
    uint64_t space;
    size_t mb;
  } cases[] = {
    { "4", 36 * MB + 3 * caches, 32 },
    { "4", 36 * MB + 3 * caches - 1, 16 },
    { "1", 36 * MB, 32 },
    { "1", 36 * MB - 1, 16 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Threads " << c.threads << ", " << c.space << " bytes");
    set_option_value(OptionThreads, c.threads);
    TT.free_table();
    report_free_address_space(c.space);
    resize_table_to_hash_option();
    clear_address_space_report();
    EXPECT_EQ(TT.size_mb(), c.mb);
  }
}

TEST_F(TableWithLittleMemory, StartUpWithoutAnyTableEnds) {
  EXPECT_EXIT(
      {
        report_free_memory(5 * MB);  // 4 MB would leave less than a quarter
        TT.free_table();
        obtain_start_up_table();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "Failed to allocate 32 MB for transposition table\\.");
}

// The whole command loop on a pipe, in a child process: the notice follows the
// answer to "uci" (before it, an interface is not listening yet), and comes before
// the reply to any other first command. (Standard error, where the child's output
// is matched, starts with a line of the test framework's own.)
TEST_F(TableWithLittleMemory, StartUpNoticeOnceTheProtocolStarts) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
    { "uci\nisready\nquit\n",
      "uciok\ninfo string cannot allocate 32 MB for the transposition table, using 16 MB\n"
      "readyok\n$" },
    { "\nisready\nisready\nquit\n",
      "\ninfo string cannot allocate 32 MB for the transposition table, using 16 MB\n"
      "readyok\nreadyok\n$" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EXIT(
        {
          int fds[2];
          if (pipe(fds) != 0)
            std::_Exit(2);
          std::string in = c.input;
          if (write(fds[1], in.data(), in.size()) != ssize_t(in.size()))
            std::_Exit(2);
          close(fds[1]);
          dup2(fds[0], STDIN_FILENO);
          dup2(STDERR_FILENO, STDOUT_FILENO);  // the output is matched on standard error
          report_free_memory(36 * MB);
          TT.free_table();
          uci_main_loop();
          std::cout.flush();
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), c.output);
  }
}

}  // namespace
