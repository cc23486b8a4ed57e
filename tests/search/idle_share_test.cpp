// The idle thread's judgement of its processor share, fed the scheduler's readings
// of one stretch: spinning or working alone, napping alone (on a free processor and
// among the engine's own nappers), and sharing with other work.
#include <gtest/gtest.h>

#include "search/idle_share.h"

namespace {

struct ShareCase {
  const char* what;
  ShareReading reading;  // running and waiting nanoseconds, napped
  bool shared;
};

TEST(IdleShare, OnlyWaitingBehindOtherWorkCountsAsShared) {
  const ShareCase cases[] = {
    { "spinning alone", { 1000000, 3000, false }, false },
    { "working alone", { 5000000, 20000, false }, false },
    // A nap's wake-up waits a few microseconds for a free processor, and the
    // thread runs only a moment each time: 0.4 of its running time.
    { "napping alone", { 60000, 24000, true }, false },
    { "seven nappers on three processors", { 50000, 200000, true }, false },
    { "napping and a moment's work", { 900000, 400000, true }, false },
    { "spinning beside other work", { 500000, 500000, false }, true },
    { "working beside other work", { 2000000, 1000000, false }, true },
    { "a third of the running time", { 3000000, 1000000, false }, false },
    { "just over a third", { 3000000, 1000001, false }, true },
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judge_processor_share(c.reading) == SHARE_SHARED, c.shared);
  }
}

// Napping says nothing either way: a thread sitting out that napped is not told
// its processor is free (which would reset the length of its next sit-out).
TEST(IdleShare, NappingTellsNothing) {
  EXPECT_EQ(judge_processor_share({ 60000, 24000, true }), SHARE_UNKNOWN);
  EXPECT_EQ(judge_processor_share({ 60000, 0, true }), SHARE_UNKNOWN);
  EXPECT_EQ(judge_processor_share({ 1000000, 3000, false }), SHARE_FREE);
}

}  // namespace
