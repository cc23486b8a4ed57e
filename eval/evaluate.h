// Static evaluation: the driver, the user weights and the per-thread caches.
#ifndef VARNIC_EVAL_EVALUATE_H
#define VARNIC_EVAL_EVALUATE_H

#include <string>

#include "core/types.h"

class Position;
class MaterialInfo;
class PawnInfo;

// Everything the evaluation learns on the way, kept for the search (futility
// margins, mate threats) and for the terms that build on each other.
struct EvalInfo {
  Score value;                       // running evaluation, White minus Black
  MaterialInfo* mi;
  PawnInfo* pi;
  Bitboard attackedBy[2][8];         // [c][0] is the union of all of c's attacks
  Bitboard kingZone[2];              // [c] the zone around the enemy king c aims at
  int kingAttackersCount[2];
  int kingAttackersWeight[2];
  int kingAdjacentZoneAttacksCount[2];
  Move mateThreat[2];
  Score mobility;                    // White's mobility minus Black's
  Value futilityMargin[2];           // king-danger penalty charged to c's king

  Bitboard attacked_by(Color c) const { return attackedBy[c][0]; }
  Bitboard attacked_by(Color c, PieceType pt) const { return attackedBy[c][pt]; }
};

// However lopsided the material, a static value stays below the mate range (mates
// within PLY_MAX moves, VALUE_MATE - 200 and up), where it would read as a forced mate.
const Value EvaluationLimit = Value(VALUE_MATE - 2 * PLY_MAX - 1);
inline Value clamp_evaluation(Value v) {
  return v > EvaluationLimit ? EvaluationLimit : v < -EvaluationLimit ? -EvaluationLimit : v;
}

// Static evaluation from the side to move's point of view, using the caches of
// thread threadID (created by init_eval). A position the thread evaluated lately
// under the same weights is answered from its cache, which fills only the value's
// companions the search reads: the two futility margins.
Value evaluate(const Position& pos, EvalInfo& ei, int threadID);

// The evaluation counts square sets with the processor's population-count
// instruction where the processor has one (chosen at start-up), else in software;
// both give the same values. use_hardware_count switches the form (tests compare
// them); true only where hardware_count_available.
bool hardware_count_available();
void use_hardware_count(bool on);

// Creates the pawn and material caches of threads 0 .. threads-1 and destroys
// the others; existing caches keep their contents.
void init_eval(int threads);

// Destroys every cache (program exit).
void quit_eval();

// The weights the user sets, in percent of the engine's own (100 keeps a weight as
// it is); the front end fills them from its options.
struct EvalWeights {
  int mobilityMidgame = 100, mobilityEndgame = 100;
  int pawnStructureMidgame = 100, pawnStructureEndgame = 100;
  int passedPawnsMidgame = 100, passedPawnsEndgame = 100;
  int space = 100;
  int aggressiveness = 100;  // the enemy king's safety
  int cowardice = 100;       // our own king's safety
  bool analyseMode = false;  // no side of our own: both kings are weighed alike
};

// Recomputes the weights from the user's; us is the side to move at the root. Until
// the first call every weight is zero.
void read_weights(Color us, const EvalWeights& weights);

// Blends the two halves of v by the game phase, scaling the endgame half by the
// factor of the side it favours, and rounds to the evaluation grain (toward
// minus infinity). The result is from White's point of view.
Value scale_by_game_phase(const Score& v, Phase ph, const ScaleFactor sf[2]);

// The "eval" command's three lines (incremental mg/eg and the full evaluation of
// thread 0), each ending in a newline.
std::string eval_report(const Position& pos);

#endif
