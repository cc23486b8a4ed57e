#include "search/perft.h"

#include "position/position.h"
#include "search/history.h"
#include "search/movepick.h"

// The moves come from the search's move picker, so a count also checks that it
// hands out every legal move exactly once.
int64_t perft(Position& pos, Depth depth) {
  if (depth <= DEPTH_ZERO)
    return 1;

  MovePicker mp(pos, MOVE_NONE, depth, H);
  int64_t sum = 0;
  Move m;

  // The last ply is counted without making its moves.
  if (depth <= OnePly) {
    while (mp.get_next_move() != MOVE_NONE)
      sum++;
    return sum;
  }

  CheckInfo ci(pos);
  StateInfo st;
  while ((m = mp.get_next_move()) != MOVE_NONE) {
    pos.do_move(m, st, ci, pos.move_is_check(m, ci));
    sum += perft(pos, Depth(depth - OnePly));
    pos.undo_move(m);
  }
  return sum;
}
