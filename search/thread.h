// Search threads: start-up and shutdown, per-thread node counters.
#ifndef VARNIC_SEARCH_THREAD_H
#define VARNIC_SEARCH_THREAD_H

#include <cstdint>

// Starts the helper search threads (they sleep until a search needs them).
void init_threads();

// Stops and joins the helper threads at program exit.
void exit_threads();

// Nodes searched by the active threads in the last or current search.
uint64_t nodes_searched();

#endif
