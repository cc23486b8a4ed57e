// How an idle search thread judges its share of the processor from what the
// scheduler tells it about a stretch of time: a pure function, fed the readings.
#ifndef VARNIC_SEARCH_IDLE_SHARE_H
#define VARNIC_SEARCH_IDLE_SHARE_H

#include <algorithm>
#include <cstdint>

// One stretch between two looks at the scheduler's account of the thread.
struct ShareReading {
  int64_t runNs;   // time it ran
  int64_t waitNs;  // time it waited, ready to run, for a processor
  // It chose to sleep (a short nap) at least once in the stretch. Every wake-up
  // from a nap waits a little for the processor even when no other work is there,
  // and a thread that only naps runs for a moment each time: its waiting time is
  // then a large part of its running time whatever the processor does, so such a
  // stretch tells nothing about other work.
  bool napped;
};

enum ShareVerdict {
  SHARE_UNKNOWN,  // the stretch cannot tell
  SHARE_FREE,     // the thread had its processor
  SHARE_SHARED    // it waited for its processor more than a third of its running time
};

inline ShareVerdict judge_processor_share(const ShareReading& r) {
  if (r.napped || r.runNs <= 0)
    return SHARE_UNKNOWN;
  return r.waitNs * 3 > r.runNs ? SHARE_SHARED : SHARE_FREE;
}

// How long (microseconds) a thread that found its processor shared sits out before
// it looks again: a short spell at first, as a moment's interruption looks the
// same, doubling while the sharing lasts, up to a cap.
const int64_t FirstSitOutUs = 2000;
const int64_t LongestSitOutUs = 32000;

// The length of the next sit-out after a stretch judged v, from the length of the
// last one (0: none since the processor was last found free). A shared processor
// lengthens it, a free one starts it afresh, and a stretch that tells nothing
// leaves it as it was.
inline int64_t next_sit_out_spell(int64_t lastSpellUs, ShareVerdict v) {
  if (v == SHARE_SHARED)
    return std::min(std::max(2 * lastSpellUs, FirstSitOutUs), LongestSitOutUs);
  return v == SHARE_FREE ? 0 : lastSpellUs;
}

#endif
