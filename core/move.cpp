#include "core/move.h"

#include <ostream>

#include "core/types.h"

bool Chess960 = false;

std::string move_to_string(Move m) {
  if (m == MOVE_NONE)
    return "(none)";
  if (m == MOVE_NULL)
    return "0000";

  // The GUI speaks king-two-squares castling in ordinary chess.
  if (!Chess960 && move_is_castle(m)) {
    if (move_to(m) > move_from(m))
      return move_from(m) == SQ_E1 ? "e1g1" : "e8g8";
    return move_from(m) == SQ_E1 ? "e1c1" : "e8c8";
  }

  std::string str = square_to_string(move_from(m)) + square_to_string(move_to(m));
  if (move_is_promotion(m))
    str += piece_type_to_char(move_promotion_piece(m), false);
  return str;
}

std::ostream& operator<<(std::ostream& os, Move m) { return os << move_to_string(m); }
