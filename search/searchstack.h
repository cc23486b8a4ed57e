// The per-ply record of one thread's search.
#ifndef VARNIC_SEARCH_SEARCHSTACK_H
#define VARNIC_SEARCH_SEARCHSTACK_H

#include "core/types.h"

// One record per ply of one thread's search.
struct SearchStack {
  Move pv[PLY_MAX_PLUS_2];
  Move currentMove;
  Move mateKiller;
  Move threatMove;
  Move killers[KILLER_MAX];
  Depth reduction;
  Value eval;

  void init(int ply);
  void initKillers();
};

#endif
