// The in-process search fixture: the engine started, standard input an open pipe
// that stays empty unless a test feeds it (the search's poll then finds nothing to
// read), the options a repeatable search needs, and the limits record filled as
// "go" fills it.
#ifndef VARNIC_TESTS_SEARCH_SEARCH_FIXTURE_H
#define VARNIC_TESTS_SEARCH_SEARCH_FIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "frontend/ucioption.h"
#include "search/history.h"
#include "search/search.h"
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

  static inline int InputWriter = -1;
};

#endif
