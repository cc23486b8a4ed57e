// Search values and bound types, the two-halved evaluation score, mate values
// and the piece values.
#ifndef VARNIC_CORE_VALUE_H
#define VARNIC_CORE_VALUE_H

#include <string>

#include "core/base.h"

enum ValueType {
  VALUE_TYPE_NONE = 0,
  VALUE_TYPE_UPPER = 1,
  VALUE_TYPE_LOWER = 2,
  VALUE_TYPE_EXACT = 3,
  VALUE_TYPE_EVAL = 4,
  VALUE_TYPE_EV_UP = 5,
  VALUE_TYPE_EV_LO = 6,
  VALUE_TYPE_NULL = 8,
  VALUE_TYPE_NS_LO = 10
};

// VALUE_INFINITE lies just above any mate score, and VALUE_NONE lies beyond it, so neither
// collides with a real result.
enum Value : int {
  VALUE_DRAW = 0,
  VALUE_KNOWN_WIN = 15000,
  VALUE_MATE = 30000,
  VALUE_INFINITE = 30001,
  VALUE_NONE = 30002,
  VALUE_ENSURE_SIGNED = -VALUE_NONE
};

ENABLE_FULL_OPERATORS(Value)

// Middle-game and end-game halves packed as mg * 65536 + eg; every int is a valid Score.
enum Score : int {
  SCORE_ZERO = 0,
  SCORE_ENSURE_32_BITS_SIGNED_LOW = -65536,
  SCORE_ENSURE_32_BITS_SIGNED_HIGH = 65536
};

// A negative eg borrows one from the upper half: make_score(1, -1) is 65535.
inline Score make_score(int mg, int eg) { return Score(int(unsigned(mg) * 65536u + unsigned(eg))); }
// Adding 32768 before the shift returns that borrow: (65535 + 32768) >> 16 is 1, where a plain
// shift would give 0.
inline Value mg_value(Score s) { return Value((int(s) + 32768) >> 16); }
// The cast through int16_t restores the sign, so 0xFFFF reads as -1.
inline Value eg_value(Score s) { return Value(int(int16_t(uint16_t(unsigned(s) & 0xFFFFu)))); }

// Packed arithmetic goes through unsigned so a borrow between the halves never overflows.
inline Score operator+(Score a, Score b) { return Score(int(unsigned(a) + unsigned(b))); }
inline Score operator-(Score a, Score b) { return Score(int(unsigned(a) - unsigned(b))); }
inline Score operator-(Score a) { return Score(int(0u - unsigned(a))); }
inline Score& operator+=(Score& a, Score b) { return a = a + b; }
inline Score& operator-=(Score& a, Score b) { return a = a - b; }
// One multiplication scales both halves, provided the end-game product still fits in 16 signed
// bits.
inline Score operator*(int i, Score s) { return Score(int(unsigned(i) * unsigned(s))); }
inline Score operator*(Score s, int i) { return Score(int(unsigned(i) * unsigned(s))); }
// Has to unpack first, as dividing the packed int would push the middle-game remainder into the
// end-game half: (3, 0) / 2 would read back as (2, -32768) instead of (1, 0).
inline Score operator/(Score s, int i) { return make_score(mg_value(s) / i, eg_value(s) / i); }

const Value PawnValueMidgame = Value(198);
const Value PawnValueEndgame = Value(258);
const Value KnightValueMidgame = Value(817);
const Value KnightValueEndgame = Value(846);
const Value BishopValueMidgame = Value(836);
const Value BishopValueEndgame = Value(857);
const Value RookValueMidgame = Value(1270);
const Value RookValueEndgame = Value(1278);
const Value QueenValueMidgame = Value(2521);
const Value QueenValueEndgame = Value(2558);

// Indexed by piece code 0..16: piece types, white and black codes give the same values.
extern const Value PieceValueMidgame[17];
extern const Value PieceValueEndgame[17];

const Score TempoValue = Score(48 * 65536 + 22);

// Counting plies off the mate value makes a quicker mate score higher: 29997 at ply 3 against
// 29995 at ply 5. value_mated_in mirrors this, so the losing side prefers the longer defence.
inline Value value_mate_in(int ply) { return Value(VALUE_MATE - ply); }
inline Value value_mated_in(int ply) { return Value(-VALUE_MATE + ply); }

int value_to_centipawns(Value v);
Value value_from_centipawns(int cp);
std::string value_to_string(Value v);

#endif
