// Search entry points: think() runs one "go", SearchStack is the per-ply record.
#ifndef VARNIC_SEARCH_SEARCH_H
#define VARNIC_SEARCH_SEARCH_H

#include <cstdint>

#include "core/types.h"
#include "search/searchstack.h"

class Position;

// Whether the end of standard input stops a search like "quit" (the default, for a
// GUI that goes away); the benchmark turns it off so it also runs without input.
void set_quit_on_end_of_input(bool on);

// Runs one search for "go" (and the benchmark). time and increment are indexed by
// colour, searchMoves ends with MOVE_NONE (empty: all moves); maxMate (0: none)
// ends the search once an iteration proves a mate in that many moves or fewer.
// Returns false if "quit" (or end of input) arrived while searching.
bool think(const Position& pos, bool infinite, bool ponder, int side_to_move,
           const int time[], const int increment[], int movesToGo, int maxDepth,
           int maxNodes, int maxTime, const Move searchMoves[], int maxMate = 0);

#endif
