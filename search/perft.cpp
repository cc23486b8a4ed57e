#include "search/perft.h"

int64_t perft(Position&, Depth) { return 0; }
