/*
 * Moves a shared score per piece and destination up or down by the depth squared, scaling the
 * whole table down when one score grows too large, and tracks evaluation gains separately for each
 * thread.
 */
#include "search/history.h"

#include <cassert>

History H;

namespace {

inline int load(const std::atomic<int>& a) { return a.load(std::memory_order_relaxed); }
inline void save(std::atomic<int>& a, int v) { a.store(v, std::memory_order_relaxed); }

}  // namespace

// The arrays have no initialisers in the class, so clear gives them their first values.
History::History() { clear(); }

void History::clear() {
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++) {
      save(history[p][s], 0);
      for (int t = 0; t < MAX_THREADS; t++)
        save(maxStaticValueDelta[t][p][s], 0);
    }
}

void History::halve() {
  // Division truncates toward zero, so both signs shrink alike and 1 or -1 becomes 0.
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++)
      save(history[p][s], load(history[p][s]) / 2);
}

void History::success(Piece p, Square to, Depth d) {
  assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
  int v = load(history[p][to]) + int(d) * int(d);
  // Stored before the test so that halving includes it: 100000 becomes 50000.
  save(history[p][to], v);
  if (v >= HistoryMax)
    halve();
}

void History::failure(Piece p, Square to, Depth d) {
  assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
  int v = load(history[p][to]) - int(d) * int(d);
  save(history[p][to], v);
  if (v <= -HistoryMax)
    halve();
}

void History::set_gain(Piece p, Square to, Value delta, int threadID) {
  assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
  assert(threadID >= 0 && threadID < MAX_THREADS);
  std::atomic<int>& e = maxStaticValueDelta[threadID][p][to];
  int g = load(e);
  // From a gain of 40, a delta of 10 leaves 39 and a delta of 55 leaves 55.
  save(e, g > int(delta) ? g - 1 : int(delta));
}

