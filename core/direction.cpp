// The direction tables: which line, if any, joins two squares.
#include "core/direction.h"

// clang-format off
const SquareDelta directionToDelta[8] = {
  DELTA_E, DELTA_W, DELTA_N, DELTA_S, DELTA_NE, DELTA_SW, DELTA_NW, DELTA_SE
};
// clang-format on

uint8_t DirectionTable[64][64];
uint8_t SignedDirectionTable[64][64];

namespace {

// Walks from s1 one step at a time; every step must go to a neighbouring square,
// which rules out wrapping across the a/h edge.
bool reaches(Square s1, Square s2, SignedDirection d) {
  int delta = directionToDelta[d];
  int s = int(s1);
  for (;;) {
    int t = s + delta;
    if (t < 0 || t > 63 || square_distance(Square(s), Square(t)) != 1)
      return false;
    if (t == int(s2))
      return true;
    s = t;
  }
}

}  // namespace

void init_direction_table() {
  for (Square s1 = SQ_A1; s1 <= SQ_H8; s1++)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; s2++) {
      DirectionTable[s1][s2] = uint8_t(DIR_NONE);
      SignedDirectionTable[s1][s2] = uint8_t(SIGNED_DIR_NONE);
      if (s1 == s2)
        continue;
      for (SignedDirection d = SIGNED_DIR_E; d != SIGNED_DIR_NONE; d++)
        if (reaches(s1, s2, d)) {
          SignedDirectionTable[s1][s2] = uint8_t(d);
          DirectionTable[s1][s2] = uint8_t(int(d) >> 1);
          break;
        }
    }
}
