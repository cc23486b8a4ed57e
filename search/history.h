// Quiet-move statistics learnt during the search: cut-off counts per moving
// piece and destination, shared by the threads, and the largest evaluation gain
// seen after such a move, kept by each thread for itself.
#ifndef VARNIC_SEARCH_HISTORY_H
#define VARNIC_SEARCH_HISTORY_H

#include <atomic>
#include <cassert>

#include "core/types.h"

// A history entry reaching this size (either sign) halves the whole table.
const int HistoryMax = 100000;

// The cut-off counts are shared by all search threads without a lock: entries are
// relaxed atomics, so concurrent updates may be lost or mixed (only move order
// changes) but never race.
class History {
public:
  History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  void clear();
  // The quiet move of piece p to square to caused a cut-off at depth d.
  void success(Piece p, Square to, Depth d);
  // The quiet move was tried at depth d without causing the cut-off.
  void failure(Piece p, Square to, Depth d);
  int move_ordering_score(Piece p, Square to) const {
    assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
    return history[p][to].load(std::memory_order_relaxed);
  }

private:
  void halve();

  alignas(64) std::atomic<int> history[16][64];
};

// The largest evaluation gain seen after a quiet move, by moving piece and
// destination. Learnt at almost every node, so each search thread keeps its own.
class Gains {
public:
  Gains() { clear(); }
  Gains(const Gains&) = delete;
  Gains& operator=(const Gains&) = delete;

  void clear();
  // Raises the gain at once, lowers it by one per smaller observation.
  void set_gain(Piece p, Square to, Value delta);
  Value gain(Piece p, Square to) const {
    assert(int(p) >= 0 && int(p) < 16 && square_is_ok(to));
    return Value(maxStaticValueDelta[p][to].load(std::memory_order_relaxed));
  }

private:
  std::atomic<int> maxStaticValueDelta[16][64];
};

// The search's table.
extern History H;

#endif
