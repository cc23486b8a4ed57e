#include <gtest/gtest.h>
#include "tests/protocol/harness.h"
TEST(HarnessSmoke, Runs) {
  harness::RunResult r = harness::run({}, "uci\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.output.empty());
  harness::Engine e;
  auto l = e.wait_for_prefix("Varnic");
  ASSERT_TRUE(l.has_value());
  e.close_stdin();
  EXPECT_EQ(e.wait_exit(), 0);
  harness::Engine bad({}, "/nonexistent");
  EXPECT_EQ(bad.wait_exit(), 127);
}
