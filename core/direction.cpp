#include "core/direction.h"

const SquareDelta directionToDelta[8] = {
  DELTA_E, DELTA_W, DELTA_N, DELTA_S, DELTA_NE, DELTA_SW, DELTA_NW, DELTA_SE
};

uint8_t DirectionTable[64][64];
uint8_t SignedDirectionTable[64][64];

void init_direction_table() {}
