// Material cache: phase, imbalance, default scale factors, space weight and the
// specialised endgame functions of each material configuration.
#ifndef VARNIC_EVAL_MATERIAL_H
#define VARNIC_EVAL_MATERIAL_H

#include <cstdint>
#include <new>

#include "core/types.h"
#include "eval/endgame.h"

class Position;

// True when the board holds only kings and pawns.
bool is_pure_pawn_eg(const Position& pos);

// True when each side has exactly one non-pawn piece and the two are both minor
// pieces, both rooks or both queens.
bool is_single_same_piece_eg(const Position& pos);

// One cache entry. The endgame function pointers are not owned.
class MaterialInfo {
  friend class MaterialInfoTable;

public:
  Score material_value() const { return make_score(value, value); }
  int space_weight() const { return spaceWeight; }
  Phase game_phase() const { return gamePhase; }
  // Extra pawns count for more with fewer pieces: White's bonus (negative for Black).
  int endgame_bonus() const { return endgameBonus; }
  bool specialized_eval_exists() const { return evaluationFunction != nullptr; }
  Value evaluate(const Position& pos) const { return evaluationFunction->apply(pos); }
  inline ScaleFactor scale_factor(const Position& pos, Color c) const;
  void clear();

  // Read-only views of the stored selection, for diagnostics and tests.
  ScaleFactor default_scale_factor(Color c) const { return ScaleFactor(factor[c]); }
  const EndgameEvaluationFunctionBase* evaluation_function() const { return evaluationFunction; }
  const EndgameScalingFunctionBase* scaling_function(Color c) const { return scalingFunction[c]; }

private:
  Key key;
  int16_t value;
  uint8_t factor[2];
  int8_t endgameBonus;
  EndgameEvaluationFunctionBase* evaluationFunction;
  EndgameScalingFunctionBase* scalingFunction[2];
  int spaceWeight;
  Phase gamePhase;
};

// A specialised scaling function has the first say; "no opinion" falls back to the default.
inline ScaleFactor MaterialInfo::scale_factor(const Position& pos, Color c) const {
  if (scalingFunction[c]) {
    ScaleFactor sf = scalingFunction[c]->apply(pos);
    if (sf != SCALE_FACTOR_NONE)
      return sf;
  }
  return ScaleFactor(factor[c]);
}

// One table per search thread; each has its own endgame registry.
class MaterialInfoTable {
public:
  // Ends the process when the entries cannot be had.
  explicit MaterialInfoTable(unsigned numOfEntries);
  // Without the entries when they cannot be had (see allocated).
  MaterialInfoTable(unsigned numOfEntries, const std::nothrow_t&);
  ~MaterialInfoTable();
  MaterialInfoTable(const MaterialInfoTable&) = delete;
  MaterialInfoTable& operator=(const MaterialInfoTable&) = delete;
  bool allocated() const { return entries != nullptr && funcs != nullptr; }

  // The entry for pos's material, computed on a miss; valid until the next call.
  MaterialInfo* get_material_info(const Position& pos);
  // The same for pos's material key, with the hit answered inline.
  MaterialInfo* get_material_info(const Position& pos, Key materialKey) {
    MaterialInfo* mi = &entries[unsigned(materialKey) & (size - 1)];
    return mi->key == materialKey ? mi : compute_entry(pos, materialKey, mi);
  }

  // 0 (endgame) .. 128 (middle game) from the non-pawn material of both sides.
  static Phase game_phase(const Position& pos);

private:
  MaterialInfo* compute_entry(const Position& pos, Key key, MaterialInfo* mi);

  unsigned size;
  MaterialInfo* entries;
  EndgameFunctions* funcs;
};

#endif
