// The shared transposition table: what every search thread learnt about a
// position (bound, depth, best move), addressed by the Zobrist key.
#ifndef VARNIC_SEARCH_TT_H
#define VARNIC_SEARCH_TT_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/types.h"

class Position;

// One stored position. Threads read and rewrite slots without a lock, so every
// field is a relaxed atomic: a reader may see fields of two different stores
// (callers validate moves), but never a data race.
class TTEntry {
public:
  // Trivial: a table fresh from the system is already all zeros, i.e. all empty,
  // and must not be written again to construct its slots.
  TTEntry() = default;
  TTEntry(uint32_t k, Value v, ValueType t, Depth d, Move m, int generation)
      : key_(k), data((uint32_t(m) & 0x1FFFF) | (uint32_t(t) << 19) | (uint32_t(generation) << 23)),
        value_(int16_t(v)), depth_(int16_t(d)) {}
  TTEntry(const TTEntry& e)
      : key_(e.key()), data(e.raw_data()), value_(e.value_raw()), depth_(e.depth_raw()) {}
  TTEntry& operator=(const TTEntry& e) {
    key_.store(e.key(), std::memory_order_relaxed);
    data.store(e.raw_data(), std::memory_order_relaxed);
    value_.store(e.value_raw(), std::memory_order_relaxed);
    depth_.store(e.depth_raw(), std::memory_order_relaxed);
    return *this;
  }

  uint32_t key() const { return key_.load(std::memory_order_relaxed); }
  Move move() const { return Move(raw_data() & 0x1FFFF); }
  ValueType type() const { return ValueType((raw_data() >> 19) & 0xF); }
  int generation() const { return int(raw_data() >> 23); }
  Value value() const { return Value(value_raw()); }
  Depth depth() const { return Depth(depth_raw()); }

private:
  uint32_t raw_data() const { return data.load(std::memory_order_relaxed); }
  int16_t value_raw() const { return value_.load(std::memory_order_relaxed); }
  int16_t depth_raw() const { return depth_.load(std::memory_order_relaxed); }

  std::atomic<uint32_t> key_;  // high 32 bits of the position key, 0 = empty
  std::atomic<uint32_t> data;  // move (bits 0-16), type (19-22), generation (23-30)
  std::atomic<int16_t> value_;
  std::atomic<int16_t> depth_;
};

const int ClusterSize = 5;

// One probe touches one cache line: five entries and four bytes of padding.
struct alignas(64) TTCluster {
  TTEntry data[ClusterSize];
  char cache_line_padding[4];
};

// The stores one writer made since the table's last new_search. Each search
// thread keeps its own on a line of its own: a shared count would be a line every
// thread writes at almost every store.
struct alignas(64) TTStoreCount {
  std::atomic<uint32_t> n{ 0 };
};

class TranspositionTable {
public:
  TranspositionTable();
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // The smallest table a shortage of memory lowers a larger request to.
  static constexpr size_t MinimumMb = 4;
  // The address space that table needs with the room kept beside it.
  static uint64_t footprint_floor();

  // Resizes to the largest power-of-two cluster count (at least 1024) that fits
  // in mbSize megabytes and clears the table; asking again for the size last asked
  // for keeps the contents. When that much memory cannot be had (or would not fit
  // in the memory or the address space free, with `reserve` bytes left over for
  // what the engine still needs besides), the table takes the largest power of
  // two that can, down to MinimumMb, and the call returns false; the caller
  // decides whether that is fatal. A table the engine has is not given up for a
  // smaller one on the way: when nothing larger fits, the old table stays as it
  // is, and none only when there was none. Every page of the new table is in
  // memory on return, brought in by up to `threads` threads when the table is large.
  bool set_size(size_t mbSize, int threads = 1, uint64_t reserve = 0);
  // Gives the table back to the system: none until the next set_size.
  void free_table();
  // Empties every slot (keeping the size), with every page in memory again on
  // return: nothing to do if nothing was stored.
  void clear(int threads = 1);
  // Stores one result; v must already be converted with value_to_tt. The store is
  // counted in the writer's count (the table's own when none is given).
  void store(Key posKey, Value v, ValueType t, Depth d, Move m, TTStoreCount& writer);
  void store(Key posKey, Value v, ValueType t, Depth d, Move m) { store(posKey, v, t, d, m, ownStores); }
  // The entry of posKey's position, or null when it is not in the table.
  const TTEntry* retrieve(Key posKey) const;
  // Cache hint for the cluster of posKey.
  void prefetch(Key posKey) const;
  // Starts a new age: entries of earlier searches become the first to go.
  void new_search();
  // Makes sure each move of pv (ending in MOVE_NONE) is the stored move of its position.
  void insert_pv(const Position& pos, Move pv[]);
  // Lengthens pv (ending in MOVE_NONE) with legal table moves, up to pvSize plies;
  // pv must hold pvSize + 1 moves.
  void extract_pv(const Position& pos, Move pv[], const int pvSize);
  // Estimated fill of the table in per mille, from the stores it counted itself
  // and otherStores, those the writers with counts of their own made since
  // new_search (the caller sums them; it also clears them at new_search).
  int full(uint64_t otherStores = 0) const;

  // Number of clusters (0 before the first set_size).
  size_t cluster_count() const { return size; }
  // Megabytes in use (0 without a table).
  size_t size_mb() const { return size * sizeof(TTCluster) >> 20; }
  // Whether the table has the size last asked for (false without a table).
  bool has_requested_size() const { return entries && size == requested; }
  uint8_t current_generation() const { return generation; }

private:
  TTEntry* first_entry(Key posKey) const;

  // The stores of writers without a count of their own.
  TTStoreCount ownStores;
  void release();
  void allocate(uint64_t clusters, int threads, uint64_t reserve);
  // Maps and brings in a table of n clusters; false, with nothing kept, if it cannot.
  bool take(uint64_t n, int threads);

  size_t size;
  TTCluster* entries;
  uint8_t generation;
  // Cluster count of the last set_size request (met or not), so a failed request
  // is not tried again at every search.
  uint64_t requested;
  // Nothing was stored since the memory came zeroed or was cleared; read by every
  // store, written once after that.
  std::atomic<bool> pristine;
};

extern TranspositionTable TT;

// Mate scores are stored relative to the stored position, not the root.
inline Value value_to_tt(Value v, int ply) {
  if (v >= VALUE_MATE - 100)
    return v + ply;
  if (v <= -VALUE_MATE + 100)
    return v - ply;
  return v;
}

inline Value value_from_tt(Value v, int ply) {
  if (v >= VALUE_MATE - 100)
    return v - ply;
  if (v <= -VALUE_MATE + 100)
    return v + ply;
  return v;
}

#endif
