// Piece letters: a piece type to its FEN letter and back.
#include "core/piece.h"

#include <cstring>

const int SlidingArray[18] = { 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0 };

namespace {
const char PieceChars[] = " pnbrqk PNBRQK";
}

char piece_type_to_char(PieceType pt, bool upcase) { return PieceChars[int(pt) + (upcase ? 7 : 0)]; }

PieceType piece_type_from_char(char c) {
  if (c == '\0')
    return NO_PIECE_TYPE;
  // Both cases fold onto one type: 'Q' is at index 12, and 12 % 7 = 5 is QUEEN.
  const char* p = std::strchr(PieceChars, c);
  return p ? PieceType((p - PieceChars) % 7) : NO_PIECE_TYPE;
}
