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

VARNIC_PLACEHOLDER_EVAL(KXK)
VARNIC_PLACEHOLDER_EVAL(KBNK)
VARNIC_PLACEHOLDER_EVAL(KPK)
VARNIC_PLACEHOLDER_EVAL(KRKP)
VARNIC_PLACEHOLDER_EVAL(KRKB)
VARNIC_PLACEHOLDER_EVAL(KRKN)
VARNIC_PLACEHOLDER_EVAL(KQKR)
VARNIC_PLACEHOLDER_EVAL(KBBKN)
VARNIC_PLACEHOLDER_EVAL(KNNK)
VARNIC_PLACEHOLDER_EVAL(KmmKm)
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

// Functions found by exact material. The specialised endgames register here.
EndgameFunctions::EndgameFunctions() {}

EndgameFunctions::~EndgameFunctions() {
  for (auto& e : maps.first)
    delete e.second;
  for (auto& e : maps.second)
    delete e.second;
}

// Puts the pieces of the code on the eighth rank, white first, and reads the
// material key; only the piece counts matter, not the arrangement.
Key EndgameFunctions::buildKey(const std::string& keyCode) {
  std::string fen;
  bool upcase = false;
  for (char c : keyCode) {
    if (c == 'K')
      upcase = !upcase;
    fen += char(upcase ? std::toupper((unsigned char)c) : std::tolower((unsigned char)c));
  }
  fen += std::to_string(8 - int(keyCode.length()));
  fen += "/8/8/8/8/8/8/8 w -";
  return Position(fen).get_material_key();
}

std::string EndgameFunctions::swapColors(const std::string& keyCode) {
  std::string::size_type idx = keyCode.find('K', 1);
  return keyCode.substr(idx) + keyCode.substr(0, idx);
}
