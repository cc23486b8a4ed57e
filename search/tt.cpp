#include "search/tt.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include <sys/mman.h>

#include "core/prefetch.h"
#include "movegen/movegen.h"
#include "position/position.h"

TranspositionTable TT;

namespace {

const size_t HugePageSize = size_t(2) << 20;
// Above this the table stays on small pages: a short search touches only a few
// of its clusters, and a large page is zeroed whole at its first touch.
const size_t MaxHugePageTable = size_t(256) << 20;

// Zeroed pages for the table. A table of whole large pages starts on a large-page
// boundary and asks for large pages: every probe then hits the address
// translation cache, instead of a page walk per probe. Null on failure.
void* map_table(size_t bytes) {
  if (bytes < HugePageSize || bytes % HugePageSize || bytes > MaxHugePageTable) {
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mem == MAP_FAILED ? nullptr : mem;
  }
  // Map one large page more, then give back the unaligned head and tail.
  void* raw = ::mmap(nullptr, bytes + HugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + HugePageSize - 1) & ~uintptr_t(HugePageSize - 1);
  if (aligned > start)
    ::munmap(raw, aligned - start);
  if (aligned + bytes < start + bytes + HugePageSize)
    ::munmap(reinterpret_cast<void*>(aligned + bytes), start + HugePageSize - aligned);
  void* mem = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  ::madvise(mem, bytes, MADV_HUGEPAGE);  // only advice: small pages work too
#endif
  return mem;
}

}  // namespace

void prefetch_tt(Key key) { TT.prefetch(key); }

TranspositionTable::TranspositionTable()
    : writes(0), size(0), entries(nullptr), generation(0), requested(0), pristine(true) {
  std::memset(pad_before, 0, sizeof(pad_before));
  std::memset(pad_after, 0, sizeof(pad_after));
}

TranspositionTable::~TranspositionTable() { release(); }

void TranspositionTable::release() {
  if (entries)
    ::munmap(entries, size * sizeof(TTCluster));
  entries = nullptr;
  size = 0;
}

bool TranspositionTable::set_size(size_t mbSize) {
  uint64_t bytes = uint64_t(mbSize) << 20;
  uint64_t newSize = 1024;
  while (2 * newSize * sizeof(TTCluster) <= bytes)
    newSize *= 2;

  if (entries && (newSize == size || newSize == requested)) {
    requested = newSize == size ? newSize : requested;
    return newSize == size;
  }
  requested = newSize;
  allocate(newSize);
  return size == newSize;
}

void TranspositionTable::allocate(uint64_t clusters) {
  static_assert(sizeof(TTCluster) == 64, "a cluster must fill one cache line");
  static_assert(std::is_trivially_default_constructible<TTCluster>::value,
                "fresh zeroed memory must be a table of empty slots as it is");

  // The old table goes first, so its memory can serve the new one. Pages come
  // from the system zeroed and page-aligned, and are only touched when used.
  release();
  for (uint64_t n = clusters; n >= 1024; n /= 2) {
    if (n > uint64_t(SIZE_MAX / sizeof(TTCluster)))
      continue;  // more than the address space holds
    void* mem = map_table(size_t(n) * sizeof(TTCluster));
    if (!mem)
      continue;
    entries = static_cast<TTCluster*>(mem);
    for (size_t i = 0; i < size_t(n); i++)
      new (&entries[i]) TTCluster;  // trivial: no code, the zeros already mean empty
    size = size_t(n);
    break;
  }
  pristine.store(true, std::memory_order_relaxed);
}

void TranspositionTable::clear() {
  if (!entries || pristine.load(std::memory_order_relaxed))
    return;
  // Fresh zero pages instead of a pass of writes (which took seconds over a big
  // table, all of it brought into memory): the memory just freed serves again,
  // and the next search only touches the pages it uses.
  allocate(size);
}

TTEntry* TranspositionTable::first_entry(Key posKey) const {
  return entries[uint32_t(posKey) & (size - 1)].data;
}

void TranspositionTable::store(Key posKey, Value v, ValueType t, Depth d, Move m) {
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
      // A static-evaluation lower bound never overwrites what we know already.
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
  writes.store(writes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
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
  writes.store(0, std::memory_order_relaxed);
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

int TranspositionTable::full() const {
  if (size == 0)
    return 0;
  double N = double(size) * ClusterSize;
  double W = double(writes.load(std::memory_order_relaxed));
  return int(1000 * (1 - std::exp(W * std::log(1.0 - 1.0 / N))));
}
