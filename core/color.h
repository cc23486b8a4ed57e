// The two colours and their arithmetic.
#ifndef VARNIC_CORE_COLOR_H
#define VARNIC_CORE_COLOR_H

// Numbers the two sides 0 and 1 so colours can index tables.
enum Color { WHITE = 0, BLACK = 1, COLOR_NONE = 2 };

inline Color& operator++(Color& c) { return c = Color(int(c) + 1); }
inline Color operator++(Color& c, int) {
  Color r = c;
  c = Color(int(c) + 1);
  return r;
}

// Flips bit 0; COLOR_NONE would become 3, no colour.
inline Color opposite_color(Color c) { return Color(int(c) ^ 1); }
inline bool color_is_ok(Color c) { return c == WHITE || c == BLACK; }

#endif
