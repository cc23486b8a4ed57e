// Cache hints: the instruction itself, and the hook through which move making hints
// for the transposition-table cluster of each new key.
#ifndef VARNIC_CORE_PREFETCH_H
#define VARNIC_CORE_PREFETCH_H

#include <cstddef>
#include <cstdint>

#include "core/base.h"

// Hints the processor to start loading the cache line at addr, into every cache
// level: the lines asked for are read within a few hundred cycles.
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
// The 32-bit form runs on any i686, and the prefetch instructions came later (with
// SSE): the compiler emits none for such a target, so the hint is written out and
// issued only when the processor has it (a branch that always goes the same way).
extern const bool CpuHasPrefetch;

inline void prefetch(const char* addr) {
  if (CpuHasPrefetch)
    asm volatile("prefetcht0 %0" : : "m"(*addr));
}
#else
inline void prefetch(const char* addr) {
#if defined(__GNUC__)
  __builtin_prefetch(addr, 0, 3);
#else
  (void)addr;
#endif
}
#endif

// The table move making hints for with each new key, so the probe that follows
// finds the key's cluster loaded: 64-byte lines from `lines`, a key's line being
// its low 32 bits masked by `mask`. The transposition table, which owns the
// memory, fills it in whenever it takes new memory; the position code needs
// nothing of the table. Null lines: no hint.
struct KeyedLines {
  const char* lines;
  uint32_t mask;
};
extern KeyedLines PrefetchTarget;

inline void prefetch_key(Key key) {
  if (PrefetchTarget.lines)
    prefetch(PrefetchTarget.lines + size_t(uint32_t(key) & PrefetchTarget.mask) * 64);
}

#endif
