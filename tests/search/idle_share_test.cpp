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

// The sit-out spell, fed the verdicts of one stretch after another: it doubles from
// 2 ms while the processor stays shared and stops at 32 ms, a stretch that tells
// nothing leaves it as it was, and a free processor starts it afresh.
TEST(IdleShare, SitOutSpellGrowsToItsCapAndStartsAfreshWhenFree) {
  const struct {
    ShareVerdict verdict;
    int64_t spellUs;  // after it
  } steps[] = {
    { SHARE_SHARED, 2000 },  { SHARE_SHARED, 4000 },  { SHARE_UNKNOWN, 4000 }, { SHARE_SHARED, 8000 },
    { SHARE_SHARED, 16000 }, { SHARE_SHARED, 32000 }, { SHARE_SHARED, 32000 }, { SHARE_UNKNOWN, 32000 },
    { SHARE_FREE, 0 },       { SHARE_UNKNOWN, 0 },    { SHARE_SHARED, 2000 },  { SHARE_FREE, 0 },
    { SHARE_FREE, 0 },
  };
  int64_t spell = 0;
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(step++);
    spell = next_sit_out_spell(spell, s.verdict);
    EXPECT_EQ(spell, s.spellUs);
  }
  // Whatever spell it had, a shared processor never asks for more than the cap.
  EXPECT_EQ(next_sit_out_spell(20000, SHARE_SHARED), 32000);
  EXPECT_EQ(next_sit_out_spell(1000, SHARE_SHARED), 2000);
}

}  // namespace
