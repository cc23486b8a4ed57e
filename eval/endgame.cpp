// Endgame registry and the bodies of the specialised endgame functions.
#include "eval/endgame.h"

#include <cctype>

#include "position/position.h"

// Placeholder bodies: an evaluation function answers a draw, a scaling function
// has no opinion, so the default scale factor applies.
#define VARNIC_PLACEHOLDER_EVAL(E) \
  template <> Value EvaluationFunction<E>::apply(const Position&) const { return VALUE_DRAW; }
#define VARNIC_PLACEHOLDER_SCALE(E) \
  template <> ScaleFactor ScalingFunction<E>::apply(const Position&) const { return SCALE_FACTOR_NONE; }

VARNIC_PLACEHOLDER_EVAL(KBNK)
VARNIC_PLACEHOLDER_EVAL(KPK)
VARNIC_PLACEHOLDER_EVAL(KRKP)
VARNIC_PLACEHOLDER_EVAL(KRKB)
VARNIC_PLACEHOLDER_EVAL(KRKN)
VARNIC_PLACEHOLDER_EVAL(KQKR)
VARNIC_PLACEHOLDER_EVAL(KBBKN)
VARNIC_PLACEHOLDER_EVAL(KNNK)
VARNIC_PLACEHOLDER_SCALE(KBPsK)
VARNIC_PLACEHOLDER_SCALE(KQKRPs)
VARNIC_PLACEHOLDER_SCALE(KRPKR)
VARNIC_PLACEHOLDER_SCALE(KRPPKRP)
VARNIC_PLACEHOLDER_SCALE(KPsK)
VARNIC_PLACEHOLDER_SCALE(KBPKB)
VARNIC_PLACEHOLDER_SCALE(KBPPKB)
VARNIC_PLACEHOLDER_SCALE(KBPKN)
VARNIC_PLACEHOLDER_SCALE(KNPK)
VARNIC_PLACEHOLDER_SCALE(KPKP)

namespace {

// Drives a lone king to the edge and into a corner.
const int MateTable[64] = {
  100, 90, 80, 70, 70, 80, 90, 100,
   90, 70, 60, 50, 50, 60, 70,  90,
   80, 60, 40, 30, 30, 40, 60,  80,
   70, 50, 30, 20, 20, 30, 50,  70,
   70, 50, 30, 20, 20, 30, 50,  70,
   80, 60, 40, 30, 30, 40, 60,  80,
   90, 70, 60, 50, 50, 60, 70,  90,
  100, 90, 80, 70, 70, 80, 90, 100
};

// Brings the kings together, by their distance.
const int DistanceBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};

}  // namespace

// Mating material against a bare king: the material plus the push to the corner,
// and a known win when a queen, a rook or the bishop pair is there to mate.
template <> Value EvaluationFunction<KXK>::apply(const Position& pos) const {
  Square winnerKSq = pos.king_square(strongerSide);
  Square loserKSq = pos.king_square(weakerSide);
  int r = pos.non_pawn_material(strongerSide) + pos.piece_count(strongerSide, PAWN) * PawnValueEndgame
        + MateTable[loserKSq] + DistanceBonus[square_distance(winnerKSq, loserKSq)];
  if (pos.piece_count(strongerSide, QUEEN) || pos.piece_count(strongerSide, ROOK)
      || pos.piece_count(strongerSide, BISHOP) > 1)
    r += VALUE_KNOWN_WIN;
  return pos.side_to_move() == strongerSide ? Value(r) : Value(-r);
}

// A few minor pieces each and no pawns: nobody can force mate.
template <> Value EvaluationFunction<KmmKm>::apply(const Position&) const { return VALUE_DRAW; }

// Functions found by exact material. The specialised endgames register here.
EndgameFunctions::EndgameFunctions() {}

EndgameFunctions::~EndgameFunctions() {
  for (auto& e : maps.first)
    delete e.second;
  for (auto& e : maps.second)
    delete e.second;
}

// The material key of the code's piece counts, formed as Position forms it: for
// each colour and type, the material keys of the first n pieces XORed together.
// (A board set up from the code, all pieces on one rank, is not a position the
// FEN reader accepts: pawns on the last rank, kings side by side.)
Key EndgameFunctions::buildKey(const std::string& keyCode) {
  int count[2][8] = {};
  int side = -1;  // the first 'K' starts White's pieces, the second Black's
  for (char c : keyCode) {
    if (c == 'K') {
      side++;
      continue;
    }
    PieceType pt = piece_type_from_char(char(std::toupper((unsigned char)c)));
    if (side >= 0 && side <= 1 && pt >= PAWN && pt <= QUEEN)
      count[side][pt]++;
  }
  Key key = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int pt = PAWN; pt <= QUEEN; pt++)
      for (int n = 0; n <= count[c][pt] && n < 16; n++)
        key ^= Position::zobMaterial[c][pt][n];
  return key;
}

std::string EndgameFunctions::swapColors(const std::string& keyCode) {
  std::string::size_type idx = keyCode.find('K', 1);
  return keyCode.substr(idx) + keyCode.substr(0, idx);
}
