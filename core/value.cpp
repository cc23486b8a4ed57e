// The piece values of both game halves, and values as text.
#include "core/value.h"

#include <cstdlib>
#include <sstream>

// clang-format off
const Value PieceValueMidgame[17] = {
  Value(0), PawnValueMidgame, KnightValueMidgame, BishopValueMidgame, RookValueMidgame, QueenValueMidgame,
  Value(0), Value(0), Value(0),
  PawnValueMidgame, KnightValueMidgame, BishopValueMidgame, RookValueMidgame, QueenValueMidgame,
  Value(0), Value(0), Value(0)
};

const Value PieceValueEndgame[17] = {
  Value(0), PawnValueEndgame, KnightValueEndgame, BishopValueEndgame, RookValueEndgame, QueenValueEndgame,
  Value(0), Value(0), Value(0),
  PawnValueEndgame, KnightValueEndgame, BishopValueEndgame, RookValueEndgame, QueenValueEndgame,
  Value(0), Value(0), Value(0)
};
// clang-format on

int value_to_centipawns(Value v) { return int(v) * 100 / int(PawnValueMidgame); }

// Counts 256 units to a pawn rather than PawnValueMidgame: 50 centipawns give 128. Any fraction is
// dropped.
Value value_from_centipawns(int cp) { return Value(cp * 256 / 100); }

std::string value_to_string(Value v) {
  std::ostringstream s;
  // Values within 200 of VALUE_MATE are mate distances in plies; smaller ones print as centipawns.
  if (std::abs(int(v)) < int(VALUE_MATE) - 200)
    s << "cp " << value_to_centipawns(v);
  else {
    // Plies become moves, and the + 1 rounds the winner's odd count up: 29997 is 3 plies, n = 4,
    // "mate 2". For the losing side -29996 gives n = -4, "mate -2".
    int n = v > 0 ? int(VALUE_MATE) - int(v) + 1 : -(int(VALUE_MATE) + int(v));
    s << "mate " << n / 2;
  }
  return s.str();
}
