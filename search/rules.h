// The search's tables (reductions, futility margins, move counts) and the per-node
// and per-move rules shared by the root, the node searches and split points.
#ifndef VARNIC_SEARCH_RULES_H
#define VARNIC_SEARCH_RULES_H

#include <cstdint>

#include "core/types.h"

class Gains;
class Position;
class TTEntry;
struct SearchStack;

// Mate scores: value_mate_in / value_mated_in come with the core value type.
inline bool value_is_mate(Value v) { return v >= value_mate_in(PLY_MAX) || v <= value_mated_in(PLY_MAX); }

// The settings of the per-move rules in one search: a part of its options, each
// field filled from the option its row in the front end's table names.
struct SearchRules {
  // Extension amounts in half-plies, [0] at non-PV nodes and [1] at PV nodes.
  Depth CheckExtension[2] = { Depth(0), Depth(0) };
  Depth SingleEvasionExtension[2] = { Depth(0), Depth(0) };
  Depth MateThreatExtension[2] = { Depth(0), Depth(0) };
  Depth PawnPushTo7thExtension[2] = { Depth(0), Depth(0) };
  Depth PassedPawnExtension[2] = { Depth(0), Depth(0) };
  Depth PawnEndgameExtension[2] = { Depth(0), Depth(0) };
  // "Zugzwang detection": null-move bounds are not trusted by searches without null move.
  bool ZugDetection = false;
};

// Fills the reduction, futility and move-count tables below; called once at start-up.
void init_search();

extern int8_t PVReductionMatrix[64][64];
extern int8_t NonPVReductionMatrix[64][64];
extern int FutilityMarginsMatrix[16][64];
extern int FutilityMoveCountArray[32];

// From seven plies on there is no futility pruning (twice VALUE_INFINITE).
inline Value futility_margin(Depth d, int mn) {
  return d < 7 * OnePly ? Value(FutilityMarginsMatrix[d < 0 ? 0 : int(d)][mn < 63 ? mn : 63])
                        : Value(2 * VALUE_INFINITE);
}

inline int futility_move_count(Depth d) { return d < 16 * OnePly ? FutilityMoveCountArray[d] : 512; }

inline Depth pv_reduction(Depth d, int mn) {
  return Depth(PVReductionMatrix[d / 2 < 63 ? int(d) / 2 : 63][mn < 63 ? mn : 63]);
}

inline Depth nonpv_reduction(Depth d, int mn) {
  return Depth(NonPVReductionMatrix[d / 2 < 63 ? int(d) / 2 : 63][mn < 63 ? mn : 63]);
}

inline Value razor_margin(Depth d) { return Value(0x200 + 0x10 * int(d)); }

// Whether a table entry may end a node searched to depth with the given beta.
bool ok_to_use_TT(const TTEntry* tte, Depth depth, Value beta, int ply, bool allowNullmove,
                  const SearchRules& rules);

// The table's bound when it is tighter than the static evaluation in its direction.
Value refine_eval(const TTEntry* tte, Value defaultEval, int ply);

// Learns how much the static evaluation changed after the parent's quiet move m
// (into the searching thread's gains).
void update_gains(const Position& pos, Move m, Value before, Value after, Gains& gains);

// The side to move has a piece other than pawns (null move is unsafe without).
bool ok_to_do_nullmove(const Position& pos);

// Extension of move m (before it is made), at most one ply; dangerous tells the
// caller not to prune or reduce the move.
Depth extension(const Position& pos, Move m, bool pvNode, bool captureOrPromotion, bool moveIsCheck,
                bool singleEvasion, bool mateThreat, bool* dangerous, const SearchRules& rules);

// False when quiet move m may answer the recorded threat (so it must not be pruned).
bool ok_to_prune(const Position& pos, Move m, Move threat);

// Whether threat move m2 was made possible by the opponent's previous move m1.
bool connected_moves(const Position& pos, Move m1, Move m2);

bool move_is_killer(Move m, const SearchStack& ss);

// The record's current move followed by the child's variation becomes the
// variation of ply.
void update_pv(SearchStack ss[], int ply);

// The same at a split point, written into both the master's and the slave's record.
void sp_update_pv(SearchStack* pss, SearchStack* ss, int ply);

// History after a cut-off by quiet move: success for it, failure for the quiet moves
// tried before it (the first moveCount - 1 of movesSearched).
void update_history(const Position& pos, Move move, Depth depth, const Move movesSearched[], int moveCount);

void update_killers(Move m, SearchStack& ss);

#endif
