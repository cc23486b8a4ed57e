// Cache hints. Move making issues the hint for the transposition-table cluster of
// the new key, so the probe that follows finds it loaded; the table, which alone
// knows where its clusters are, defines prefetch_tt. Declared here so the position
// code needs nothing of the search.
#ifndef VARNIC_CORE_PREFETCH_H
#define VARNIC_CORE_PREFETCH_H

#include "core/base.h"

// Hints the processor to start loading the cache line at addr, into every cache
// level: the lines asked for are read within a few hundred cycles.
inline void prefetch(const char* addr) {
#if defined(__GNUC__)
  __builtin_prefetch(addr, 0, 3);
#else
  (void)addr;
#endif
}

// Hints the processor to fetch the table cluster of key.
void prefetch_tt(Key key);

#endif
