#include "search/movepick.h"

#include "search/history.h"

MovePicker::MovePicker(const Position& p, Move ttm, Depth, const History& h, const SearchStack*, Value)
    : pos(p), H(h), badCaptureThreshold(0), phase(PH_STOP), phasePtr(nullptr),
      curMove(moves), lastMove(moves), lastGoodNonCapture(moves), lastBadCapture(badCaptures), pinned(0),
      evasionCount(0) {
  ttMoves[0].move = ttm;
}

Move MovePicker::get_next_move() { return MOVE_NONE; }

int MovePicker::number_of_evasions() const { return 0; }
