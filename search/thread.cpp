#include "search/thread.h"

void init_threads() {}

void exit_threads() {}

uint64_t nodes_searched() { return 0; }
