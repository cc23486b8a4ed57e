#include "search/search.h"

#include <iostream>

void SearchStack::init(int ply) {
  pv[ply] = pv[ply + 1] = MOVE_NONE;
  currentMove = threatMove = MOVE_NONE;
  reduction = Depth(0);
  eval = VALUE_NONE;
}

void SearchStack::initKillers() {
  mateKiller = MOVE_NONE;
  for (int i = 0; i < KILLER_MAX; i++)
    killers[i] = MOVE_NONE;
}

void init_search() {}

bool think(const Position&, bool, bool, int, const int[], const int[], int, int, int, int,
           const Move[]) {
  std::cout << "bestmove (none)" << std::endl;
  return true;
}
