// Move generation: pseudo-legal moves by kind (captures, quiet moves, quiet
// checks, evasions) for the staged move picker, full legal lists, and the
// single-move legality tests used for table and killer moves.
#ifndef VARNIC_MOVEGEN_MOVEGEN_H
#define VARNIC_MOVEGEN_MOVEGEN_H

#include "core/types.h"

class Position;

// One entry of a move list; score is left alone by the generators and filled
// by the move picker.
struct MoveStack {
  Move move;
  int score;
};

// Callers pass arrays of this many entries (more than any position can have).
const int MAX_MOVES = 256;

// Each generator writes from mlist on and returns the new end of the list.
// Captures of enemy pieces, queen promotions (capturing or not), en passant.
MoveStack* generate_captures(const Position& pos, MoveStack* mlist);
// Moves to empty squares, under-promotions (capturing or not), legal castling.
MoveStack* generate_noncaptures(const Position& pos, MoveStack* mlist);
// Quiet moves that give check, plus knight promotions.
MoveStack* generate_non_capture_checks(const Position& pos, MoveStack* mlist);
// For a position in check: king moves and, in single check, captures of the
// checker and interpositions.
MoveStack* generate_evasions(const Position& pos, MoveStack* mlist);
// Every move; with pseudoLegal false only the legal ones.
MoveStack* generate_moves(const Position& pos, MoveStack* mlist, bool pseudoLegal = false);

// Whether m is legal, by searching the full pseudo-legal list.
bool move_is_legal(const Position& pos, const Move m);
// Fast test for any move value (it may come from another position);
// pinned = pos.pinned_pieces(pos.side_to_move()).
bool move_is_legal(const Position& pos, const Move m, Bitboard pinned);

#endif
