// Directions between squares: which line (rank, file or diagonal) joins two squares.
#ifndef VARNIC_CORE_DIRECTION_H
#define VARNIC_CORE_DIRECTION_H

#include <cstdint>

#include "core/square.h"

enum Direction { DIR_E = 0, DIR_N = 1, DIR_NE = 2, DIR_NW = 3, DIR_NONE = 4 };

// A signed direction and its opposite are adjacent values; d >> 1 is the unsigned direction.
enum SignedDirection {
  SIGNED_DIR_E = 0,
  SIGNED_DIR_W = 1,
  SIGNED_DIR_N = 2,
  SIGNED_DIR_S = 3,
  SIGNED_DIR_NE = 4,
  SIGNED_DIR_SW = 5,
  SIGNED_DIR_NW = 6,
  SIGNED_DIR_SE = 7,
  SIGNED_DIR_NONE = 8
};

inline Direction& operator++(Direction& d) { return d = Direction(int(d) + 1); }
inline Direction operator++(Direction& d, int) {
  Direction r = d;
  d = Direction(int(d) + 1);
  return r;
}
inline SignedDirection& operator++(SignedDirection& d) { return d = SignedDirection(int(d) + 1); }
inline SignedDirection operator++(SignedDirection& d, int) {
  SignedDirection r = d;
  d = SignedDirection(int(d) + 1);
  return r;
}

// Square step of each signed direction, in enum order.
extern const SquareDelta directionToDelta[8];

extern uint8_t DirectionTable[64][64];
extern uint8_t SignedDirectionTable[64][64];

void init_direction_table();

inline Direction direction_between_squares(Square s1, Square s2) { return Direction(DirectionTable[s1][s2]); }

inline SignedDirection signed_direction_between_squares(Square s1, Square s2) {
  return SignedDirection(SignedDirectionTable[s1][s2]);
}

inline bool direction_is_straight(Square s1, Square s2) { return DirectionTable[s1][s2] <= DIR_N; }

#endif
