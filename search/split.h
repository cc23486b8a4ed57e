// Where the search shares a node's moves with other threads: when a node may
// split, the shared move loops the threads of a split point run (below the root
// and at the root), and the state of a root pass that the root's threads share.
#ifndef VARNIC_SEARCH_SPLIT_H
#define VARNIC_SEARCH_SPLIT_H

#include "core/types.h"
#include "search/control.h"
#include "search/rootmoves.h"
#include "search/searchstack.h"
#include "search/thread.h"

class MovePicker;
class Position;

// Whether a node may hand its remaining moves to idle threads now.
inline bool ok_to_split(const SharedSearchState& shared, Value bestValue, Value beta, Depth depth,
                        int threadID) {
  return TM.active_threads() > 1 && bestValue < beta && depth >= TM.minimum_split_depth() &&
         shared.Iteration <= PLY_LAST && TM.available_thread_exists(threadID) && !shared.AbortSearch &&
         !TM.thread_should_stop(threadID);
}

// Shares the remaining moves of a node below the root with idle threads (see
// ThreadsManager::split); true if they were searched that way, alpha (PV nodes)
// and bestValue then holding the result.
bool split_node(const Position& pos, SearchStack ss[], int ply, Value* alpha, Value beta, Value* bestValue,
                Depth depth, bool mateThreat, int* moves, MovePicker* mp, int threadID, bool pvNode,
                Move excludedMove = MOVE_NONE);

// The state of one pass over the root moves that the threads of the root's split
// point share, touched under that split point's lock (and by the main thread alone
// when no root split point is running): which moves are searched to the end in
// this pass, a move that failed high there and its value, a new best move not yet
// reported (its variation kept apart: a later fail high replaces the root's), and
// how often the best move changed.
struct RootPass {
  RootMoveList* rml;
  bool done[MaxRootMoves];
  int failHigh;
  Value failHighValue;
  bool unreported;
  Value unreportedValue;
  Move unreportedPv[PLY_MAX_PLUS_2];
  int bestMoveChanges;
};

// Whether the root moves from the index-th on may be shared now (only in one
// variation mode).
inline bool ok_to_split_root(const SharedSearchState& shared, int index, int multiPV, Depth depth) {
  return index > 0 && multiPV == 1 && depth >= TM.minimum_split_depth() && TM.active_threads() > 1 &&
         shared.Iteration <= PLY_LAST && TM.available_thread_exists(0);
}

// The root moves of pass.rml from the first on searched by thread 0 and the idle
// threads at once, each against the shared alpha. Returns the index of a move that
// failed high (the others then stopped and stay to do), or -1 when the moves ran
// out, the search was aborted, or no thread came (then nothing was searched).
int search_root_moves_together(Position& pos, SearchStack ss[], RootPass& pass, int first, Value& alpha,
                               Value beta, Depth depth);

// Thread 0 tells the interface of a new best move that another thread found, once
// the root split point has ended.
void report_new_best_move(const Position& pos, RootPass& pass);

// A root move's value with its variation into the list; keep_root_move completes
// the variation from the table first.
void record_root_move(RootMoveList& rml, int i, Value value, const Move pv[]);
void keep_root_move(const Position& pos, RootMoveList& rml, int i, Value value, Move pv[]);

// How a root move's search ends in the list, whichever root loop searched it: its
// nodes and cut-offs order the next iteration; a move that is not the best (or one
// of the variations shown) is scored out of the way, one that is keeps its value and
// its variation, already completed from the table.
void settle_root_move(RootMoveList& rml, int i, int64_t nodes, int64_t ourCutOffs, int64_t theirCutOffs,
                      bool best, Value value, const Move pv[]);

// The shared move loops of a split point below the root (non-PV and PV nodes) and
// at the root, run by the master and each of its slaves from their stack ss.
void sp_search(SplitPoint* sp, int threadID, SearchStack ss[]);
void sp_search_pv(SplitPoint* sp, int threadID, SearchStack ss[]);
void sp_search_root(SplitPoint* sp, int threadID, SearchStack ss[]);

#endif
