// The leaf count of the legal-move tree to a given depth.
#include "search/perft.h"

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/movepick.h"

// The moves of every inner node come from the search's move picker, so a count
// also checks that it hands out every legal move exactly once; the last ply is
// the length of the legal-move list, counted without making its moves.
int64_t perft(Position& pos, Depth depth) {
  if (depth <= DEPTH_ZERO)
    return 1;

  if (depth <= OnePly) {
    MoveStack mlist[MAX_MOVES];
    return generate_moves(pos, mlist) - mlist;
  }

  MovePicker mp(pos, MOVE_NONE, depth, H);
  CheckInfo ci(pos);
  StateInfo st;
  int64_t sum = 0;
  Move m;
  while ((m = mp.get_next_move()) != MOVE_NONE) {
    pos.do_move(m, st, ci, pos.move_is_check(m, ci));
    sum += perft(pos, Depth(depth - OnePly));
    pos.undo_move(m);
  }
  return sum;
}
