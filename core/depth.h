// Search depth, counted in half-plies.
#ifndef VARNIC_CORE_DEPTH_H
#define VARNIC_CORE_DEPTH_H

#include "core/base.h"

// Search depth in half-plies.
enum Depth : int { DEPTH_ZERO = 0, DEPTH_MAX = 200, DEPTH_ENSURE_SIGNED = -1 };

ENABLE_FULL_OPERATORS(Depth)

const Depth OnePly = Depth(2);

#endif
