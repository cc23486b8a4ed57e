// The in-process search fixture: the engine started, standard input an open pipe
// that stays empty unless a test feeds it (the search's poll then finds nothing to
// read), the options a repeatable search needs, and the limits record filled as
// "go" fills it.
#ifndef VARNIC_TESTS_SEARCH_SEARCH_FIXTURE_H
#define VARNIC_TESTS_SEARCH_SEARCH_FIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "frontend/ucioption.h"
#include "position/position.h"
#include "search/context.h"
#include "search/history.h"
#include "search/search.h"
#include "search/thread.h"
#include "tests/test_support.h"

class InProcessSearch : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test_support::start_engine();
    if (InputWriter >= 0)
      return;  // one pipe serves every suite of the program
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    close(fds[0]);
    InputWriter = fds[1];
  }

  void SetUp() override {
    change_option(OptionHash, "16");
    change_option(OptionMultiPV, "1");
    change_option(OptionOwnBook, "false");
    // One thread unless a test asks for more: node counts and trees repeat exactly.
    change_option(OptionThreads, "1");
  }

  // Queues a line on the engine's standard input.
  static void feed(const std::string& line) {
    std::string s = line + "\n";
    ASSERT_EQ(write(InputWriter, s.data(), s.size()), ssize_t(s.size()));
  }

  // Makes the next search fresh and repeatable (empty table and history) and gives
  // it the options of the table, as "go" does.
  static void prepare(SearchLimits& limits) {
    change_option(OptionClearHash);
    H.clear();
    limits.options = read_search_options();
  }

  // A fresh search to a fixed depth; returns what it wrote on standard output. A
  // clock below a second (which a depth limit leaves unused) makes thread 0 poll its
  // input every thousand nodes of all threads together.
  static std::string search_output(const std::string& fen, int depth, int clock = 0) {
    Position pos(fen);
    SearchLimits limits;
    limits.depth = depth;
    limits.time[WHITE] = limits.time[BLACK] = clock;
    prepare(limits);
    testing::internal::CaptureStdout();
    think(pos, limits);
    return testing::internal::GetCapturedStdout();
  }

  static inline int InputWriter = -1;
};

// For the tests of the threads: the helpers stay ready to be booked even on a
// machine busy with other work, where idle threads would otherwise sit out, and
// node searches and split points driven by hand work for a search of their own
// (think makes one per search).
class ReadyHelpers : public InProcessSearch {
protected:
  void SetUp() override {
    InProcessSearch::SetUp();
    TM.allow_sitting_out(false);
    context_.reset(new SearchContext);
    outer_ = TM.set_context(context_.get());
  }
  void TearDown() override {
    TM.set_context(outer_);
    TM.allow_sitting_out(true);
  }

  std::unique_ptr<SearchContext> context_;
  SearchContext* outer_ = nullptr;
};

#endif
