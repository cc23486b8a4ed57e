// The quiet-move statistics: the shared cut-off counts (halved at their limit) and
// a thread's gains.
#include "search/history.h"

#include <cassert>

// Scores quiet moves by piece and destination: success and failure shift an entry by the squared
// depth and call halve at the limit, while set_gain updates a separate table that is never halved.
History H;

namespace {

inline int load(const std::atomic<int>& a) { return a.load(std::memory_order_relaxed); }
inline void save(std::atomic<int>& a, int v) { a.store(v, std::memory_order_relaxed); }

}  // namespace

History::History() { clear(); }

void History::clear() {
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++) {
      save(history[p][s], 0);
    }
}

// Division truncates toward zero, so 1 and -1 both become 0.
void History::halve() {
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++)
      save(history[p][s], load(history[p][s]) / 2);
}

void History::success(Piece p, Square to, Depth d) {
  assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
  int v = load(history[p][to]) + int(d) * int(d);
  // Stored before the limit test because halve rereads the table.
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

void Gains::clear() {
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++)
      save(maxStaticValueDelta[p][s], 0);
}

void Gains::set_gain(Piece p, Square to, Value delta) {
  assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
  std::atomic<int>& e = maxStaticValueDelta[p][to];
  int g = load(e);
  // A stored 50 becomes 49 after a delta of 30, but 80 after a delta of 80.
  save(e, g > int(delta) ? g - 1 : int(delta));
}
