#include "search/perft.h"

#include "movegen/movegen.h"
#include "position/position.h"

int64_t perft(Position& pos, Depth depth) {
  if (depth <= DEPTH_ZERO)
    return 1;

  MoveStack mlist[MAX_MOVES];
  MoveStack* last = generate_moves(pos, mlist);

  // The last ply is counted without making its moves.
  if (depth <= OnePly)
    return last - mlist;

  CheckInfo ci(pos);
  StateInfo st;
  int64_t sum = 0;
  for (MoveStack* cur = mlist; cur != last; cur++) {
    Move m = cur->move;
    pos.do_move(m, st, ci, pos.move_is_check(m, ci));
    sum += perft(pos, Depth(depth - OnePly));
    pos.undo_move(m);
  }
  return sum;
}
