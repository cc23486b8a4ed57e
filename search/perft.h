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

#endif
