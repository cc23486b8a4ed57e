// How an idle search thread judges its share of the processor from what the
// scheduler tells it about a stretch of time: a pure function, fed the readings.
#ifndef VARNIC_SEARCH_IDLE_SHARE_H
#define VARNIC_SEARCH_IDLE_SHARE_H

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

#endif
