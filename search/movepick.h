// The staged move picker: hands out the moves of one node one at a time, best
// guesses first, generating each kind of move only when the node gets that far.
#ifndef VARNIC_SEARCH_MOVEPICK_H
#define VARNIC_SEARCH_MOVEPICK_H

#include "core/types.h"
#include "movegen/movegen.h"
#include "position/position.h"

class Gains;
class History;
class Position;
struct SearchStack;

enum MovegenPhase {
  PH_TT_MOVES,       // transposition-table move and mate killer
  PH_GOOD_CAPTURES,  // captures and queen promotions passing the exchange threshold
  PH_KILLERS,        // the two killer moves
  PH_NONCAPTURES,    // quiet moves by history
  PH_BAD_CAPTURES,   // captures deferred as losing
  PH_EVASIONS,       // all evasions when in check
  PH_QCAPTURES,      // quiescence captures
  PH_QCHECKS,        // quiet checks at the first quiescence ply
  PH_STOP
};

// Every move returned is legal and none is returned twice. A picker belongs to
// one node; at a split point the threads share it under the split point's lock.
class MovePicker {
public:
  // ss is the node's search-stack record (null in the quiescence search and in
  // perft); beta decides with ss->eval whether slightly losing captures stay early;
  // gains are the searching thread's (none: every gain counts as 0).
  MovePicker(const Position& p, Move ttm, Depth d, const History& h, const SearchStack* ss = nullptr,
             Value beta = -VALUE_INFINITE, const Gains* gains = nullptr);
  MovePicker(const MovePicker&) = delete;
  MovePicker& operator=(const MovePicker&) = delete;

  // The next move, MOVE_NONE when the node has no more (and from then on).
  inline Move get_next_move();
  // Evasions generated so far; 0 while the picker is still at its table moves.
  int number_of_evasions() const;

private:
  Move next_move();
  bool needs_legality_call(Move m) const;
  void go_next_phase();
  void score_captures();
  void score_noncaptures();
  void score_evasions();
  MoveStack pick_best(MoveStack* cur, MoveStack* last);
  bool is_legal(Move m) const;

  const Position& pos;
  const History& H;
  const Gains& gains;
  MoveStack ttMoves[2];
  MoveStack killers[2];
  int badCaptureThreshold;
  int phase;
  const unsigned char* phasePtr;  // next stage to enter
  MoveStack *curMove, *lastMove, *lastGoodNonCapture, *lastBadCapture;
  Bitboard pinned;
  Bitboard suspects;  // pinned pieces and the king: the only movers that may expose it
  // The lists start at moves + 1: the slot before them and the one after the
  // fullest list hold the sentinels of the quiet-move sort and partition.
  MoveStack moves[MAX_MOVES + 2];
  MoveStack* list() { return moves + 1; }
  // Losing captures come from one capture list, so they never outnumber it.
  MoveStack badCaptures[MAX_MOVES];
  int evasionCount;
};

// Only the king, a pinned piece or an en passant capture can expose the king: any
// other pseudo-legal move is legal without asking the position.
inline bool MovePicker::needs_legality_call(Move m) const {
  return mover_is_in(suspects, m) || move_is_ep(m);
}

// Most moves handed out are quiet moves of the sorted list that need no legality
// call: they are taken here without a call; every other case is next_move's.
inline Move MovePicker::get_next_move() {
  if (phase == PH_NONCAPTURES && curMove != lastMove && curMove != lastGoodNonCapture) {
    Move m = curMove->move;
    if (m != ttMoves[0].move && m != ttMoves[1].move && m != killers[0].move && m != killers[1].move &&
        !needs_legality_call(m)) {
      curMove++;
      return m;
    }
  }
  return next_move();
}

#endif
