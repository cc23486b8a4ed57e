// The move encoding (origin, destination, promotion, en passant, castling) and
// the move's coordinate text.
#ifndef VARNIC_CORE_MOVE_H
#define VARNIC_CORE_MOVE_H

#include <cctype>
#include <string>

#include "core/piece.h"
#include "core/square.h"

// Bits 0-5 destination, 6-11 origin, 12-14 promotion type, 15 en passant, 16 castling.
// Castling is the king taking its own rook.
enum Move : int { MOVE_NONE = 0, MOVE_NULL = 65 };

inline Square move_from(Move m) { return Square((int(m) >> 6) & 63); }
inline Square move_to(Move m) { return Square(int(m) & 63); }
inline PieceType move_promotion_piece(Move m) { return PieceType((int(m) >> 12) & 7); }
inline bool move_is_promotion(Move m) { return (int(m) & (7 << 12)) != 0; }
inline bool move_is_ep(Move m) { return (int(m) & (1 << 15)) != 0; }
inline bool move_is_castle(Move m) { return (int(m) & (1 << 16)) != 0; }
inline bool move_is_short_castle(Move m) { return move_is_castle(m) && move_to(m) > move_from(m); }
inline bool move_is_long_castle(Move m) { return move_is_castle(m) && move_to(m) < move_from(m); }
inline bool move_is_special(Move m) { return (int(m) & (31 << 12)) != 0; }

inline Move make_move(Square from, Square to) { return Move((int(from) << 6) | int(to)); }
inline Move make_promotion_move(Square from, Square to, PieceType pt) {
  return Move((int(from) << 6) | int(to) | (int(pt) << 12));
}
inline Move make_ep_move(Square from, Square to) { return Move((int(from) << 6) | int(to) | (1 << 15)); }
inline Move make_castle_move(Square kingSq, Square rookSq) {
  return Move((int(kingSq) << 6) | int(rookSq) | (1 << 16));
}

inline bool move_is_ok(Move) { return true; }

// Room for the longest move text ("(none)") and its terminator.
const int MoveTextSize = 8;

// Writes the coordinate text of m and a terminator into out, returns its length;
// allocates nothing, so the search's protocol lines use it too. In a Chess960 game
// castling reads as king takes rook ("e1h1", "b1a1"). Otherwise castling from the
// e-file with the corner rook reads as the king's two-square step ("e1g1"), and any
// other castling as king takes rook, which is what move_from_string takes back for
// such a set-up. The caller names the variant: the position knows it.
int move_to_chars(Move m, bool chess960, char out[MoveTextSize]);
std::string move_to_string(Move m, bool chess960);

// Reads a move in coordinate notation ("e2e4", "e7e8q", "e1g1" or the king-takes-rook
// form "e1h1") in the context of the board it is to be played on. It does not check
// legality. Text whose first four characters are not two squares gives MOVE_NONE.
// Board is any type with piece_on(Square), side_to_move() and ep_square().
template <class Board>
Move move_from_string(const Board& pos, const std::string& str) {
  if (str.length() <= 3)
    return MOVE_NONE;
  for (int i = 0; i < 4; i += 2)
    if (str[i] < 'a' || str[i] > 'h' || str[i + 1] < '1' || str[i + 1] > '8')
      return MOVE_NONE;

  Square from = square_from_string(str.substr(0, 2));
  Square to = square_from_string(str.substr(2, 2));
  Piece piece = pos.piece_on(from);
  Color us = pos.side_to_move();

  if (type_of_piece(piece) == PAWN && piece != EMPTY && str.length() > 4) {
    switch (std::tolower(static_cast<unsigned char>(str[4]))) {
      case 'n': return make_promotion_move(from, to, KNIGHT);
      case 'b': return make_promotion_move(from, to, BISHOP);
      case 'r': return make_promotion_move(from, to, ROOK);
      case 'q': return make_promotion_move(from, to, QUEEN);
      default: break;
    }
  }

  if (piece != piece_of_color_and_type(us, KING)) {
    if (piece == piece_of_color_and_type(us, PAWN) && to == pos.ep_square())
      return make_ep_move(from, to);
    return make_move(from, to);
  }

  Piece ourRook = piece_of_color_and_type(us, ROOK);
  if (pos.piece_on(to) == ourRook)
    return make_castle_move(from, to);

  if (square_distance(from, to) <= 1)
    return make_move(from, to);

  // The king moves two or more squares along its rank: find the castling rook
  // in that direction on our first rank.
  SquareDelta step = from < to ? DELTA_E : DELTA_W;
  Square s = from + step;
  if (!square_is_ok(s) || relative_rank(us, s) != RANK_1)
    return MOVE_NONE;
  for (; square_is_ok(s) && relative_rank(us, s) == RANK_1; s += step)
    if (pos.piece_on(s) == ourRook)
      return make_castle_move(from, s);
  return MOVE_NONE;
}

#endif
