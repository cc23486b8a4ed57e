// The one piece of the transposition table that move making needs: a cache
// hint for the cluster of a key that is about to be probed. Kept apart from
// tt.h so the position code does not depend on the search.
#ifndef VARNIC_SEARCH_PREFETCH_H
#define VARNIC_SEARCH_PREFETCH_H

#include "core/base.h"

// Hints the processor to fetch the table cluster of `key` (defined in tt.cpp).
void prefetch_tt(Key key);

#endif
