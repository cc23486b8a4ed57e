// Endgame scale factors and the game phase.
#ifndef VARNIC_CORE_SCALE_H
#define VARNIC_CORE_SCALE_H

#include "core/value.h"

// Scales values in 64ths: a factor of 64 keeps a value and 128 doubles it.
enum ScaleFactor : int {
  SCALE_FACTOR_ZERO = 0,
  SCALE_FACTOR_NORMAL = 64,
  SCALE_FACTOR_MAX = 128,
  SCALE_FACTOR_NONE = 255
};

enum Phase : int { PHASE_ENDGAME = 0, PHASE_MIDGAME = 128 };

// The division truncates toward zero: 5 and -5 at factor 32 give 2 and -2.
inline Value apply_scale_factor(Value v, ScaleFactor f) { return Value(int(v) * int(f) / 64); }

#endif
