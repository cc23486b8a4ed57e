// Files, ranks, squares and square steps, with their arithmetic and distances.
#ifndef VARNIC_CORE_SQUARE_H
#define VARNIC_CORE_SQUARE_H

#include <cstdlib>
#include <string>

#include "core/color.h"

// Numbers the board so that square arithmetic is integer arithmetic. A square is its file plus
// eight times its rank, so files and ranks come out by mask and shift, and a step in a direction
// is the addition of a constant. Mirroring for Black flips the rank bits. Nothing here checks its
// result: the operators can step off the board or round its edge, and callers test with the range
// checks.
enum File { FILE_A, FILE_B, FILE_C, FILE_D, FILE_E, FILE_F, FILE_G, FILE_H, FILE_NONE };
enum Rank { RANK_1, RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8, RANK_NONE };

// clang-format off
enum Square {
  // The order matters: e4 must be 4 + 8 * 3 = 28 for the shifts and masks below to work.
  SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
  SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
  SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
  SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
  SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
  SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
  SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
  SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
  // SQ_NONE is 64, the first value that square_is_ok rejects.
  SQ_NONE
};
// clang-format on

// clang-format off
enum SquareDelta {
  // Each step is a sum of ranks times 8 and files: DELTA_NEE is 8 + 2 = 10.
  DELTA_SSW = -17, DELTA_SS = -16, DELTA_SSE = -15, DELTA_SWW = -10, DELTA_SW = -9,
  DELTA_S = -8, DELTA_SE = -7, DELTA_SEE = -6, DELTA_W = -1, DELTA_ZERO = 0,
  DELTA_E = 1, DELTA_NWW = 6, DELTA_NW = 7, DELTA_N = 8, DELTA_NE = 9,
  DELTA_NEE = 10, DELTA_NNW = 15, DELTA_NN = 16, DELTA_NNE = 17
};
// clang-format on

inline File& operator++(File& f) { return f = File(int(f) + 1); }
inline File& operator--(File& f) { return f = File(int(f) - 1); }
inline File operator++(File& f, int) {
  File r = f;
  f = File(int(f) + 1);
  return r;
}
inline File operator+(File f, int i) { return File(int(f) + i); }
inline File operator-(File f, int i) { return File(int(f) - i); }
inline Rank& operator++(Rank& r) { return r = Rank(int(r) + 1); }
inline Rank& operator--(Rank& r) { return r = Rank(int(r) - 1); }
inline Rank operator++(Rank& r, int) {
  Rank x = r;
  r = Rank(int(r) + 1);
  return x;
}
inline Rank operator+(Rank r, int i) { return Rank(int(r) + i); }
inline Rank operator-(Rank r, int i) { return Rank(int(r) - i); }

inline Square& operator++(Square& s) { return s = Square(int(s) + 1); }
inline Square& operator--(Square& s) { return s = Square(int(s) - 1); }
inline Square operator++(Square& s, int) {
  Square r = s;
  s = Square(int(s) + 1);
  return r;
}
inline Square operator--(Square& s, int) {
  Square r = s;
  s = Square(int(s) - 1);
  return r;
}
// Steps wrap at the board's edge: h1 + DELTA_E is 7 + 1 = 8, which is a2.
inline Square operator+(Square s, SquareDelta d) { return Square(int(s) + int(d)); }
inline Square operator-(Square s, SquareDelta d) { return Square(int(s) - int(d)); }
inline Square& operator+=(Square& s, SquareDelta d) { return s = s + d; }
inline Square& operator-=(Square& s, SquareDelta d) { return s = s - d; }
// A bare index difference, which does not identify a direction: h1 - a1 is 7, the same number as
// DELTA_NW.
inline SquareDelta operator-(Square s1, Square s2) { return SquareDelta(int(s1) - int(s2)); }

inline SquareDelta operator-(SquareDelta d) { return SquareDelta(-int(d)); }
inline SquareDelta operator+(SquareDelta a, SquareDelta b) { return SquareDelta(int(a) + int(b)); }
inline SquareDelta operator*(int i, SquareDelta d) { return SquareDelta(i * int(d)); }

// The file must be 0 to 7, since FILE_NONE (8) would spill into the rank bits.
inline Square make_square(File f, Rank r) { return Square(int(f) | (int(r) << 3)); }
inline File square_file(Square s) { return File(int(s) & 7); }
inline Rank square_rank(Square s) { return Rank(int(s) >> 3); }
// 56 covers the three rank bits, so e2 (12) becomes e7 (52) and a second flip restores it.
inline Square flip_square(Square s) { return Square(int(s) ^ 56); }
inline Square flop_square(Square s) { return Square(int(s) ^ 7); }
// Colour 0 leaves the square alone and colour 1 flips its rank, so code written from White's side
// serves both: Black's e7 has relative rank RANK_2.
inline Square relative_square(Color c, Square s) { return Square(int(s) ^ (int(c) * 56)); }
inline Rank relative_rank(Color c, Square s) { return square_rank(relative_square(c, s)); }
// a1 sums to 0, so dark squares get colour 0 and light squares colour 1.
inline Color square_color(Square s) { return Color((int(square_file(s)) + int(square_rank(s))) & 1); }

inline int file_distance(File f1, File f2) { return std::abs(int(f1) - int(f2)); }
inline int rank_distance(Rank r1, Rank r2) { return std::abs(int(r1) - int(r2)); }
inline int file_distance(Square s1, Square s2) { return file_distance(square_file(s1), square_file(s2)); }
inline int rank_distance(Square s1, Square s2) { return rank_distance(square_rank(s1), square_rank(s2)); }
// The larger of the two distances is the number of king steps on an empty board: a1 to c2 is 2.
inline int square_distance(Square s1, Square s2) {
  int f = file_distance(s1, s2), r = rank_distance(s1, s2);
  return f > r ? f : r;
}

// The character is not checked; move_from_string tests its text for 'a' to 'h' and '1' to '8'
// before it converts.
inline File file_from_char(char c) { return File(c - 'a'); }
inline char file_to_char(File f) { return char('a' + int(f)); }
inline Rank rank_from_char(char c) { return Rank(c - '1'); }
inline char rank_to_char(Rank r) { return char('1' + int(r)); }

inline bool file_is_ok(File f) { return f >= FILE_A && f <= FILE_H; }
inline bool rank_is_ok(Rank r) { return r >= RANK_1 && r <= RANK_8; }
// This tests only the ends of the numbering, so a step that wrapped from h1 to a2 still passes. A
// walk along a rank must also compare ranks, as move_from_string does.
inline bool square_is_ok(Square s) { return s >= SQ_A1 && s <= SQ_H8; }

// The string needs at least two characters; later ones are ignored.
inline Square square_from_string(const std::string& str) {
  return make_square(file_from_char(str[0]), rank_from_char(str[1]));
}

inline std::string square_to_string(Square s) {
  std::string str;
  str += file_to_char(square_file(s));
  str += rank_to_char(square_rank(s));
  return str;
}

#endif
