// Cache hints. Move making issues the hint for the transposition-table cluster of
// the new key, so the probe that follows finds it loaded; the table, which alone
// knows where its clusters are, defines prefetch_tt. Declared here so the position
// code needs nothing of the search.
#ifndef VARNIC_CORE_PREFETCH_H
#define VARNIC_CORE_PREFETCH_H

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

// Hints the processor to fetch the table cluster of key.
void prefetch_tt(Key key);

#endif
