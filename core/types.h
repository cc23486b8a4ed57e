// Core value types of the engine: every other module is written in these.
#ifndef VARNIC_CORE_TYPES_H
#define VARNIC_CORE_TYPES_H

#include "core/base.h"
#include "core/color.h"
#include "core/square.h"
#include "core/piece.h"
#include "core/value.h"
#include "core/depth.h"
#include "core/scale.h"
#include "core/move.h"

#endif
