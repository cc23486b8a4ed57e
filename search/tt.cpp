#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

#include "core/prefetch.h"
#include "movegen/movegen.h"
#include "position/position.h"

TranspositionTable TT;

namespace {

const size_t HugePageSize = size_t(2) << 20;
const size_t SmallPageSize = 4096;
// From this size on the preparation is shared among threads: below it, starting
// them costs more than it saves.
const size_t ParallelPrepareBytes = size_t(64) << 20;

// Pages for the table, not yet touched. A table of whole large pages starts on a
// large-page boundary and asks for large pages: every probe then hits the address
// translation cache instead of walking the page tables. Null on failure.
void* map_table(size_t bytes) {
  if (bytes < HugePageSize || bytes % HugePageSize) {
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

// Memory the system can still give without taking it from others (0: unknown).
// A table is brought into memory whole, so one that does not fit would push the
// system into killing processes instead of failing like an allocation.
uint64_t available_memory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f)
    return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
      break;
  std::fclose(f);
  return uint64_t(kb) << 10;
}

bool fits_in_memory(uint64_t bytes) {
  uint64_t avail = available_memory();
  // Room is left for the rest of the engine and of the system.
  return avail == 0 || bytes + std::max(avail / 16, uint64_t(64) << 20) <= avail;
}

// Brings [mem, mem + bytes) into memory, zeroed, as the system gives it: every
// page is there before the first probe. The system does it in one call where it
// can (no write of ours, so nothing for a memory checker to track); otherwise one
// write per page. False when the memory cannot be had after all.
bool prepare_range(char* mem, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  if (::madvise(mem, bytes, MADV_POPULATE_WRITE) == 0)
    return true;
  if (errno != EINVAL)
    return false;  // out of memory: the caller takes a smaller table
#endif
  for (size_t i = 0; i < bytes; i += SmallPageSize)
    reinterpret_cast<volatile char*>(mem)[i] = 0;
  return true;
}

// The same over the whole table, shared among up to `threads` threads when the
// table is large. Each takes a run of whole large pages.
bool prepare_table(void* mem, size_t bytes, int threads) {
  size_t pages = (bytes + HugePageSize - 1) / HugePageSize;
  size_t n = bytes < ParallelPrepareBytes ? 1 : std::min<size_t>(size_t(std::max(threads, 1)), pages);
  size_t per = (pages + n - 1) / n * HugePageSize;

  std::atomic<bool> ok(true);
  auto work = [&](size_t part) {
    size_t from = part * per, to = std::min(bytes, from + per);
    if (from < to && !prepare_range(static_cast<char*>(mem) + from, to - from))
      ok = false;
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < n; part++) {
    try {
      helpers.emplace_back(work, part);
    } catch (const std::system_error&) {
      work(part);  // no thread to be had: this one does that part too
    }
  }
  work(0);
  for (std::thread& t : helpers)
    t.join();
  return ok;
}

// The search thread the calling thread is, for its count of stores.
thread_local int WriterSlot = 0;

}  // namespace

TranspositionTable::TranspositionTable()
    : size(0), entries(nullptr), generation(0), requested(0), pristine(true) {
  for (WriteCount& w : writes)
    w.n = 0;
}

void TranspositionTable::bind_thread(int threadID) {
  assert(threadID >= 0 && threadID < MAX_THREADS);
  WriterSlot = threadID;
}

TranspositionTable::~TranspositionTable() {
  release();
  if (this == &TT)
    PrefetchTarget = { nullptr, 0 };
}

void TranspositionTable::release() {
  if (entries)
    ::munmap(entries, size * sizeof(TTCluster));
  entries = nullptr;
  size = 0;
}

bool TranspositionTable::set_size(size_t mbSize, int threads) {
  uint64_t bytes = uint64_t(mbSize) << 20;
  uint64_t newSize = 1024;
  while (2 * newSize * sizeof(TTCluster) <= bytes)
    newSize *= 2;

  if (entries && (newSize == size || newSize == requested)) {
    requested = newSize == size ? newSize : requested;
    return newSize == size;
  }
  requested = newSize;
  allocate(newSize, threads);
  // Move making hints for the engine's own table.
  if (this == &TT)
    PrefetchTarget = { reinterpret_cast<const char*>(entries), uint32_t(size - 1) };
  return size == newSize;
}

void TranspositionTable::allocate(uint64_t clusters, int threads) {
  static_assert(sizeof(TTCluster) == 64, "a cluster must fill one cache line");
  static_assert(std::is_trivially_default_constructible<TTCluster>::value,
                "fresh zeroed memory must be a table of empty slots as it is");

  // The old table goes first, so its memory can serve the new one. Pages come
  // from the system zeroed and page-aligned; all of them are brought in now, so
  // that no search pays for a first touch.
  release();
  for (uint64_t n = clusters; n >= 1024; n /= 2) {
    if (n > uint64_t(SIZE_MAX / sizeof(TTCluster)))
      continue;  // more than the address space holds
    size_t bytes = size_t(n) * sizeof(TTCluster);
    if (!fits_in_memory(bytes))
      continue;
    void* mem = map_table(bytes);
    if (!mem)
      continue;
    if (!prepare_table(mem, bytes, threads)) {
      ::munmap(mem, bytes);
      continue;
    }
    entries = static_cast<TTCluster*>(mem);
    for (size_t i = 0; i < size_t(n); i++)
      new (&entries[i]) TTCluster;  // trivial: no code, the zeros already mean empty
    size = size_t(n);
    break;
  }
  pristine.store(true, std::memory_order_relaxed);
}

void TranspositionTable::clear(int threads) {
  if (!entries || pristine.load(std::memory_order_relaxed))
    return;
  // The system gives the pages back zeroed, which is quicker than a pass of
  // writes and leaves a memory checker nothing to track; they are brought in
  // again at once. Should that fail, the rest come zeroed at their first touch.
  size_t bytes = size * sizeof(TTCluster);
  if (::madvise(entries, bytes, MADV_DONTNEED) != 0)
    std::memset(static_cast<void*>(entries), 0, bytes);
  else
    prepare_table(entries, bytes, threads);
  pristine.store(true, std::memory_order_relaxed);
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
  std::atomic<uint32_t>& w = writes[WriterSlot].n;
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
  for (WriteCount& w : writes)
    w.n.store(0, std::memory_order_relaxed);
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
  uint32_t stored = 0;
  for (const WriteCount& w : writes)
    stored += w.n.load(std::memory_order_relaxed);
  double W = double(stored);
  return int(1000 * (1 - std::exp(W * std::log(1.0 - 1.0 / N))));
}
