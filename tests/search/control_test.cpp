// The search control: the poll interval, what a new search clears, and the wait for
// the interface once the input is over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "position/position.h"
#include "search/control.h"
#include "search/search.h"
#include "tests/search/search_fixture.h"

namespace {

TEST(SearchControlTest, PollInterval) {
  // A move time counts like a clock with that much left, the shorter of the two
  // when both are given; thread 0 counts only its share of the nodes of several
  // threads, so it polls after that share.
  struct {
    int maxNodes, time, moveTime, threads, interval;
  } cases[] = {
    { 5000, 0, 0, 1, 5000 },     { 100000, 500, 0, 1, 30000 },
    { 0, 999, 0, 1, 1000 },      { 0, 1000, 0, 1, 5000 },
    { 0, 4999, 0, 1, 5000 },     { 0, 5000, 0, 1, 30000 },
    { 0, 0, 0, 1, 30000 },       { -5, 0, 0, 1, 1 },
    { 0, 0, 100, 1, 1000 },      { 0, 0, 999, 1, 1000 },
    { 0, 0, 1000, 1, 5000 },     { 0, 0, 5000, 1, 30000 },
    { 0, 60000, 100, 1, 1000 },  { 0, 500, 60000, 1, 1000 },
    { 20000, 0, 100, 1, 20000 }, { 0, 0, 0, 3, 10000 },
    { 0, 999, 0, 8, 125 },       { 5000, 0, 0, 2, 2500 },
    { -5, 0, 0, 2, 1 },          { 3, 0, 0, 4, 1 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxNodes << " " << c.time << " " << c.moveTime << " " << c.threads);
    SearchLimits l;
    l.nodes = c.maxNodes;
    l.moveTime = c.moveTime;
    SearchControl sc;
    sc.start(0, l, WHITE);
    sc.set_poll_interval(c.time, c.threads);
    EXPECT_EQ(sc.NodesBetweenPolls, c.interval);
  }
}

TEST(SearchControlTest, StartClearsTheLastSearch) {
  SearchControl sc;
  sc.Quit = true;
  sc.NodesSincePoll = 1234;
  sc.QuitOnEndOfInput = false;
  SearchLimits l;
  l.depth = 5;
  sc.start(42, l, WHITE);
  EXPECT_FALSE(sc.Quit);
  EXPECT_TRUE(sc.QuitOnEndOfInput);  // the end of input means "quit" unless the limits say not
  EXPECT_EQ(sc.NodesSincePoll, 0);
  EXPECT_EQ(sc.Time.MaxDepth, 5);
  EXPECT_EQ(sc.Time.SearchStartTime, 42);
}

class SearchControlInput : public InProcessSearch {};

// Where the end of input does not mean "quit" (the benchmark's setting), a search
// that waits for "stop" after its last iteration gives its move once the input is
// over: nothing could release it any more, and it must not wait for ever.
TEST_F(SearchControlInput, EndOfInputEndsTheWaitWhereItMeansNoQuit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the engine runs threads
  EXPECT_EXIT(
      {
        alarm(20);  // a wait without end fails the test instead of hanging it
        int fd = open("/dev/null", O_RDONLY);
        dup2(fd, STDIN_FILENO);
        SearchLimits limits;
        limits.quitOnEndOfInput = false;
        limits.infinite = true;
        limits.depth = 2;
        prepare(limits);
        bool more = think(Position(StartPosition), limits);
        std::_Exit(more ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
