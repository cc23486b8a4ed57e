// The transposition table: its size, store and probe, ageing, the fill estimate,
// and the principal variation kept in it.
#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/prefetch.h"
#include "movegen/movegen.h"
#include "platform/memory.h"
#include "position/position.h"

TranspositionTable TT;

namespace {

const uint64_t MB = uint64_t(1) << 20;

// What is left free besides the table: a sixteenth of the free memory on a large
// machine, 64 MB on a middling one, and on a small one (or a small container) a
// quarter, so that the smallest table still fits when a few megabytes are free.
uint64_t memory_margin(uint64_t avail) { return std::min(std::max(avail / 16, 64 * MB), avail / 4); }

// Under an address-space limit: room for the main thread's stack to grow (a deep
// search takes about half a megabyte of it) and the C library's own mappings.
const uint64_t AddressSpaceMargin = 4 * MB;

// A table is brought into memory whole, so one that does not fit in the memory
// free would push the system (or the container) into killing processes instead of
// failing like an allocation; under an address-space limit, one that takes it all
// leaves nothing for the threads' caches and stacks. `held` is the memory of the
// old table, which goes first; `reserve` what the engine still needs besides.
bool fits(uint64_t bytes, uint64_t held, uint64_t reserve) {
  const uint64_t need = bytes + reserve;
  uint64_t avail = free_memory();
  if (avail != UINT64_MAX) {
    avail += held;
    if (need > avail || memory_margin(avail) > avail - need)
      return false;
  }
  uint64_t space = free_address_space();
  if (space != UINT64_MAX) {
    space += held;
    if (need > space || AddressSpaceMargin > space - need)
      return false;
  }
  return true;
}

}  // namespace

uint64_t TranspositionTable::footprint_floor() { return MinimumMb * MB + AddressSpaceMargin; }

TranspositionTable::TranspositionTable()
    : size(0), entries(nullptr), generation(0), requested(0), pristine(true) {}

TranspositionTable::~TranspositionTable() {
  release();
  if (this == &TT)
    PrefetchTarget = { nullptr, 0 };
}

void TranspositionTable::release() {
  unmap_pages(entries, size * sizeof(TTCluster));
  entries = nullptr;
  size = 0;
}

bool TranspositionTable::set_size(size_t mbSize, int threads, uint64_t reserve) {
  uint64_t bytes = uint64_t(mbSize) << 20;
  uint64_t newSize = 1024;
  while (2 * newSize * sizeof(TTCluster) <= bytes)
    newSize *= 2;

  if (entries && (newSize == size || newSize == requested)) {
    requested = newSize == size ? newSize : requested;
    return newSize == size;
  }
  requested = newSize;
  allocate(newSize, threads, reserve);
  // Move making hints for the engine's own table.
  if (this == &TT)
    PrefetchTarget = { reinterpret_cast<const char*>(entries), uint32_t(size - 1) };
  return size == newSize;
}

void TranspositionTable::allocate(uint64_t clusters, int threads, uint64_t reserve) {
  static_assert(sizeof(TTCluster) == 64, "a cluster must fill one cache line");
  static_assert(std::is_trivially_default_constructible<TTCluster>::value,
                "fresh zeroed memory must be a table of empty slots as it is");

  // The largest size from the one asked down to the smallest that the free memory
  // holds, counting the old table's as free: it goes first, so that its memory can
  // serve the new one. Meeting the old size on the way, the old table stays.
  const uint64_t smallest = std::min<uint64_t>(clusters, (MinimumMb * MB) / sizeof(TTCluster));
  const uint64_t held = uint64_t(size) * sizeof(TTCluster);
  uint64_t first = 0;
  for (uint64_t n = clusters; n >= smallest && first == 0; n /= 2) {
    if (entries && n == size)
      return;
    if (n <= uint64_t(SIZE_MAX / sizeof(TTCluster)) && fits(n * sizeof(TTCluster), held, reserve))
      first = n;
  }
  if (first == 0)
    return;  // nothing fits: the old table, if any, stays

  // Pages come from the system zeroed and page-aligned; all of them are brought
  // in now, so that no search pays for a first touch.
  const uint64_t oldSize = size;
  release();
  for (uint64_t n = first; n >= smallest && !entries; n /= 2)
    take(n, threads);
  // The estimate was wrong after all: the old size, whose memory the engine held
  // a moment ago, rather than no table.
  if (!entries && oldSize)
    take(oldSize, threads);
  pristine.store(true, std::memory_order_relaxed);
}

bool TranspositionTable::take(uint64_t n, int threads) {
  size_t bytes = size_t(n) * sizeof(TTCluster);
  void* mem = map_pages(bytes);
  if (!mem)
    return false;
  if (!populate_pages(mem, bytes, threads)) {
    unmap_pages(mem, bytes);
    return false;
  }
  entries = static_cast<TTCluster*>(mem);
  for (size_t i = 0; i < size_t(n); i++)
    new (&entries[i]) TTCluster;  // trivial: no code, the zeros already mean empty
  size = size_t(n);
  return true;
}

void TranspositionTable::free_table() {
  release();
  requested = 0;
  if (this == &TT)
    PrefetchTarget = { nullptr, 0 };
}

void TranspositionTable::clear(int threads) {
  if (!entries || pristine.load(std::memory_order_relaxed))
    return;
  // The system gives the pages back zeroed, which is quicker than a pass of
  // writes and leaves a memory checker nothing to track.
  size_t bytes = size * sizeof(TTCluster);
  if (!discard_pages(entries, bytes, threads))
    std::memset(static_cast<void*>(entries), 0, bytes);
  pristine.store(true, std::memory_order_relaxed);
}

TTEntry* TranspositionTable::first_entry(Key posKey) const {
  return entries[uint32_t(posKey) & (size - 1)].data;
}

void TranspositionTable::store(Key posKey, Value v, ValueType t, Depth d, Move m, TTStoreCount& writer) {
  if (!entries)
    return;
  if (pristine.load(std::memory_order_relaxed))
    pristine.store(false, std::memory_order_relaxed);

  uint32_t posKey32 = uint32_t(posKey >> 32);
  TTEntry* tte = first_entry(posKey);
  TTEntry* replace = tte;

  for (int i = 0; i < ClusterSize; i++, tte++) {
    uint32_t k = tte->key();
    if (k == 0 || k == posKey32) {
      // A static-evaluation lower bound never overwrites what is known already.
      if (k == posKey32 && t == VALUE_TYPE_EV_LO)
        return;
      if (m == MOVE_NONE)
        m = tte->move();
      *tte = TTEntry(posKey32, v, t, d, m, generation);
      return;
    }
    if (i == 0)
      continue;

    int c1 = replace->generation() == generation ? 2 : 0;
    int c2 = tte->generation() == generation ? -2 : 0;
    int c3 = tte->depth() < replace->depth() ? 1 : 0;
    if (c1 + c2 + c3 > 0)
      replace = tte;
  }
  *replace = TTEntry(posKey32, v, t, d, m, generation);
  std::atomic<uint32_t>& w = writer.n;
  w.store(w.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

const TTEntry* TranspositionTable::retrieve(Key posKey) const {
  if (!entries)
    return nullptr;

  uint32_t posKey32 = uint32_t(posKey >> 32);
  const TTEntry* tte = first_entry(posKey);
  for (int i = 0; i < ClusterSize; i++, tte++)
    if (tte->key() == posKey32)
      return tte;
  return nullptr;
}

void TranspositionTable::prefetch(Key posKey) const {
  if (!entries)
    return;
  const char* addr = reinterpret_cast<const char*>(first_entry(posKey));
  // A cluster is one aligned cache line, so one hint covers it.
  ::prefetch(addr);
}

void TranspositionTable::new_search() {
  generation++;
  ownStores.n.store(0, std::memory_order_relaxed);
}

void TranspositionTable::insert_pv(const Position& pos, Move pv[]) {
  StateInfo st[PLY_MAX_PLUS_2];
  Position p(pos);

  for (int i = 0; pv[i] != MOVE_NONE && i < PLY_MAX_PLUS_2 - 1; i++) {
    const TTEntry* tte = retrieve(p.get_key());
    if (!tte || tte->move() != pv[i])
      store(p.get_key(), VALUE_NONE, VALUE_TYPE_NONE, Depth(-127 * OnePly), pv[i]);
    p.do_move(pv[i], st[i]);
  }
}

void TranspositionTable::extract_pv(const Position& pos, Move pv[], const int pvSize) {
  StateInfo st[PLY_MAX_PLUS_2];
  Position p(pos);
  const int maxPly = pvSize < PLY_MAX_PLUS_2 - 1 ? pvSize : PLY_MAX_PLUS_2 - 1;
  int ply = 0;

  // Replay the known part of the variation.
  while (pv[ply] != MOVE_NONE && ply < maxPly) {
    p.do_move(pv[ply], st[ply]);
    ply++;
  }

  const TTEntry* tte;
  while ((tte = retrieve(p.get_key())) != nullptr && ply < maxPly) {
    Move m = tte->move();
    if (m == MOVE_NONE || !move_is_legal(p, m) || (ply > 1 && p.is_draw()))
      break;
    pv[ply] = m;
    p.do_move(m, st[ply]);
    ply++;
  }
  pv[ply] = MOVE_NONE;
}

int TranspositionTable::full(uint64_t otherStores) const {
  if (size == 0)
    return 0;
  double N = double(size) * ClusterSize;
  uint32_t stored = uint32_t(ownStores.n.load(std::memory_order_relaxed) + otherStores);
  double W = double(stored);
  return int(1000 * (1 - std::exp(W * std::log(1.0 - 1.0 / N))));
}
