// Static evaluation: the driver, the user weights and the per-thread caches.
#ifndef VARNIC_EVAL_EVALUATE_H
#define VARNIC_EVAL_EVALUATE_H

#include <string>

#include "core/types.h"

class Position;
class MaterialInfo;
class MaterialInfoTable;
class PawnInfo;
class PawnInfoTable;
struct EvalCacheEntry;

// Everything the evaluation learns on the way, kept for the search (futility
// margins, mate threats) and for the terms that build on each other.
struct EvalInfo {
  Score value;  // running evaluation, White minus Black
  MaterialInfo* mi;
  PawnInfo* pi;
  Bitboard attackedBy[2][8];  // [c][0] is the union of all of c's attacks
  Bitboard kingZone[2];       // [c] the zone around the enemy king c aims at
  int kingAttackersCount[2];
  int kingAttackersWeight[2];
  int kingAdjacentZoneAttacksCount[2];
  Move mateThreat[2];
  Score mobility;           // White's mobility minus Black's
  Value futilityMargin[2];  // king-danger penalty charged to c's king

  Bitboard attacked_by(Color c) const { return attackedBy[c][0]; }
  Bitboard attacked_by(Color c, PieceType pt) const { return attackedBy[c][pt]; }
};

// However lopsided the material, a static value stays below the mate range (mates
// within PLY_MAX moves, VALUE_MATE - 200 and up), where it would read as a forced mate.
const Value EvaluationLimit = Value(VALUE_MATE - 2 * PLY_MAX - 1);
inline Value clamp_evaluation(Value v) {
  return v > EvaluationLimit ? EvaluationLimit : v < -EvaluationLimit ? -EvaluationLimit : v;
}

// The caches one evaluating thread works with: material, pawn structure and its
// last evaluations. The owner creates them before the first evaluation; they are
// not shared, so no thread waits for another's.
struct EvalCaches {
  EvalCaches() = default;
  ~EvalCaches() { release(); }
  EvalCaches(const EvalCaches&) = delete;
  EvalCaches& operator=(const EvalCaches&) = delete;

  // Creates what does not exist yet; existing caches keep their contents. False
  // when memory for one of them cannot be had (those made are kept: see ready).
  bool create();
  // Destroys them all.
  void release();
  bool ready() const { return material && pawns && evaluations; }

  MaterialInfoTable* material = nullptr;
  PawnInfoTable* pawns = nullptr;
  EvalCacheEntry* evaluations = nullptr;
  // The weights the kept evaluations were made under (see read_weights).
  unsigned weightsRead = 0;
};

// The memory one thread's set of caches takes, about: what a thread asked for
// still needs besides the transposition table.
uint64_t eval_caches_bytes();

// For tests: the next n creations of a set of caches succeed and those after
// fail, as when memory runs out; a negative n lifts the limit.
void refuse_eval_caches_after(int n);

// Static evaluation from the side to move's point of view, using the given
// caches (created). A position evaluated lately under the same weights is
// answered from the caches, which fill only the value's companions the search
// reads: the two futility margins.
Value evaluate(const Position& pos, EvalInfo& ei, EvalCaches& caches);

// The evaluation counts square sets with the processor's population-count
// instruction where the processor has one (chosen at start-up), else in software;
// both give the same values. use_hardware_count switches the form (tests compare
// them); true only where hardware_count_available.
bool hardware_count_available();
void use_hardware_count(bool on);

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
// the first call every weight is zero. Evaluations kept in any caches from before
// are not used again.
void read_weights(Color us, const EvalWeights& weights);

// Blends the two halves of v by the game phase, scaling the endgame half by the
// factor of the side it favours, and rounds to the evaluation grain (toward
// minus infinity). The result is from White's point of view.
Value scale_by_game_phase(const Score& v, Phase ph, const ScaleFactor sf[2]);

// The "eval" command's three lines (incremental mg/eg and the full evaluation),
// each ending in a newline.
std::string eval_report(const Position& pos);

#endif
