// Piece types and coloured pieces, their codes and letters.
#ifndef VARNIC_CORE_PIECE_H
#define VARNIC_CORE_PIECE_H

#include "core/color.h"
#include "core/square.h"
#include "core/value.h"

// Packs a piece into a small integer: the type in the low three bits and the colour in bit 3.
// Building a piece and taking it apart are therefore plain shifts and masks, and the same code
// indexes the slider and value tables. A black knight is 8 + 2 = 10, which splits back into colour
// 1 and type 2.
enum PieceType { NO_PIECE_TYPE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

enum Piece {
  NO_PIECE = 0,
  WP = 1,
  WN = 2,
  WB = 3,
  WR = 4,
  WQ = 5,
  WK = 6,
  BP = 9,
  BN = 10,
  BB = 11,
  BR = 12,
  BQ = 13,
  BK = 14,
  // EMPTY has zero low bits, so its type reads as NO_PIECE_TYPE, but its colour reads as 2, which
  // is neither side.
  EMPTY = 16,
  OUTSIDE = 17
};

inline PieceType& operator++(PieceType& pt) { return pt = PieceType(int(pt) + 1); }
inline PieceType operator++(PieceType& pt, int) {
  PieceType r = pt;
  pt = PieceType(int(pt) + 1);
  return r;
}
inline Piece& operator++(Piece& p) { return p = Piece(int(p) + 1); }

// 1 for bishops, 2 for rooks, 3 for queens of either colour, indexed by piece code 0..17.
extern const int SlidingArray[18];

inline PieceType type_of_piece(Piece p) { return PieceType(int(p) & 7); }
inline Color color_of_piece(Piece p) { return Color(int(p) >> 3); }
inline Piece piece_of_color_and_type(Color c, PieceType pt) { return Piece((int(c) << 3) | int(pt)); }
inline SquareDelta pawn_push(Color c) { return c == WHITE ? DELTA_N : DELTA_S; }
inline bool piece_is_slider(Piece p) { return SlidingArray[int(p)] != 0; }

// The value tables end at index 16: EMPTY may be looked up and gives 0, but OUTSIDE lies past the
// end.
inline Value piece_value_midgame(Piece p) { return PieceValueMidgame[int(p)]; }
inline Value piece_value_midgame(PieceType pt) { return PieceValueMidgame[int(pt)]; }
inline Value piece_value_endgame(Piece p) { return PieceValueEndgame[int(p)]; }
inline Value piece_value_endgame(PieceType pt) { return PieceValueEndgame[int(pt)]; }

char piece_type_to_char(PieceType pt, bool upcase = false);
PieceType piece_type_from_char(char c);

#endif
