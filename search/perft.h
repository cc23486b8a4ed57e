// Leaf count of the legal-move tree: the standard check of move generation
// and of making and taking back moves.
#ifndef VARNIC_SEARCH_PERFT_H
#define VARNIC_SEARCH_PERFT_H

#include <cstdint>

#include "core/types.h"

class Position;

// Number of leaves depth half-plies (OnePly per ply) below pos; pos is changed
// during the count and restored. The count is 64-bit so deep trees fit.
// A depth below one ply counts the position itself: 1.
int64_t perft(Position& pos, Depth depth);

// The depths (in plies) the "perft" command and the benchmark accept: the count
// recurses once per ply, so the search's ply limit bounds it.
const int PerftMinDepth = 0;
const int PerftMaxDepth = PLY_MAX;
inline bool perft_depth_ok(int plies) { return plies >= PerftMinDepth && plies <= PerftMaxDepth; }

#endif
