// The split points' move loops: below the root, the moves of the node's picker
// shared by its threads under the split point's lock; at the root, the root moves
// of one pass, with what the pass learns of them.
#include "search/split.h"

#include <algorithm>
#include <cassert>

#include "position/position.h"
#include "search/movepick.h"
#include "search/node.h"
#include "search/report.h"
#include "search/rules.h"
#include "search/tt.h"

bool split_node(const Position& pos, SearchStack ss[], int ply, Value* alpha, Value beta, Value* bestValue,
                Depth depth, bool mateThreat, int* moves, MovePicker* mp, int threadID, bool pvNode,
                Move excludedMove) {
  return TM.split(pos, ss, ply, alpha, beta, bestValue, depth, mateThreat, moves, mp, threadID, pvNode,
                  pvNode ? sp_search_pv : sp_search, excludedMove);
}

void record_root_move(RootMoveList& rml, int i, Value value, const Move pv[]) {
  rml.set_move_score(i, value);
  rml.set_move_pv(i, pv);
}

void keep_root_move(const Position& pos, RootMoveList& rml, int i, Value value, Move pv[]) {
  TT.extract_pv(pos, pv, PLY_MAX);
  record_root_move(rml, i, value, pv);
}

void settle_root_move(RootMoveList& rml, int i, int64_t nodes, int64_t ourCutOffs, int64_t theirCutOffs,
                      bool best, Value value, const Move pv[]) {
  rml.set_beta_counters(i, ourCutOffs, theirCutOffs);
  rml.set_move_nodes(i, nodes);
  if (best)
    record_root_move(rml, i, value, pv);
  else
    rml.set_move_score(i, -VALUE_INFINITE);
}

int search_root_moves_together(Position& pos, SearchStack ss[], RootPass& pass, int first, Value& alpha,
                               Value beta, Depth depth) {
  pass.failHigh = -1;
  pass.unreported = false;
  pass.bestMoveChanges = 0;
  SearchControl& control = context_of(0).Control;
  control.Time.FirstRootMove = false;
  Value bestValue = alpha;
  int next = first;
  if (!TM.split(pos, ss, 0, &alpha, beta, &bestValue, depth, false, &next, nullptr, 0, true, sp_search_root,
                MOVE_NONE, &pass))
    return -1;
  TM.thread(0).rootSplits++;
  control.Time.BestMoveChangesByIteration[control.Shared.Iteration] += pass.bestMoveChanges;
  return pass.failHigh;
}

namespace {

// A new best move of the pass not yet reported, taken out of it (under the root
// split point's lock while it runs); false if there is none.
bool take_unreported_move(RootPass& pass, Value& value, Move pv[]) {
  if (!pass.unreported)
    return false;
  pass.unreported = false;
  value = pass.unreportedValue;
  std::copy(pass.unreportedPv, pass.unreportedPv + PLY_MAX_PLUS_2, pv);
  return true;
}

// Thread 0 tells the interface (and the search log) of a new best move, with no
// lock held.
void send_root_move(const Position& pos, Value value, const Move pv[]) {
  SearchControl& control = context_of(0).Control;
  send_pv_info(control.Time, control.Log, pos, pv, control.Shared.Iteration, -VALUE_INFINITE, VALUE_INFINITE,
               value);
}

// A thread leaves a split point: its moves ran out or a cut-off was found. No
// thread may join from now on; closed while this thread still counts in cpus,
// since once the count is 0 the master may reuse the slot for a new split point.
// Called with the split point's lock held, which it lets go.
void leave_split_point(SplitPoint* sp, int threadID) {
  sp->joinable.store(false, std::memory_order_relaxed);
  sp->slaves[threadID] = 0;
  sp->cpus--;
  sp->lock.unlock();
}

}  // namespace

void report_new_best_move(const Position& pos, RootPass& pass) {
  Value value;
  Move pv[PLY_MAX_PLUS_2];
  if (take_unreported_move(pass, value, pv))
    send_root_move(pos, value, pv);
}

namespace {

// The move loop of a split point, run by its master and each slave on an own copy
// of the position. The picker, the move count and the shared result are touched
// only under the split point's lock; alpha and the best value are the shared ones.
template <bool PvNode>
void sp_search_moves(SplitPoint* sp, int threadID, SearchStack ss[]) {
  assert(threadID >= 0 && threadID < TM.active_threads());
  assert(TM.active_threads() > 1);

  Position pos(*sp->pos);
  CheckInfo ci(pos);
  StateInfo st;
  const int ply = sp->ply;
  const Value beta = sp->beta;
  const bool isCheck = pos.is_check();
  const SearchRules& rules = context_of(threadID).Rules;
  Value value = -VALUE_INFINITE;
  Move move;

  sp->lock.lock();

  while ((PvNode ? sp->alpha : sp->bestValue) < beta && !TM.thread_should_stop(threadID) &&
         (move = sp->mp->get_next_move()) != MOVE_NONE) {
    if (move == sp->excludedMove)
      continue;  // still under the lock

    int moveCount = ++sp->moves;
    sp->lock.unlock();

    assert(move_is_ok(move));

    // No single evasion here: a node in check with one evasion has no moves left to share.
    const MoveFacts f = examine_move(rules, pos, move, ci, PvNode, false, sp->mateThreat);
    Depth newDepth = Depth(sp->depth - OnePly + f.ext);
    ss[ply].currentMove = move;

    // Pruning as at any non-PV node; the node's table move was searched before the split.
    Value futilityValue;
    if (!PvNode && prune_quiet_move(pos, ss[ply], move, MOVE_NONE, f, isCheck, sp->depth, newDepth, moveCount,
                                    sp->bestValue, beta, futilityValue, threadID)) {
      sp->lock.lock();
      if (futilityValue > sp->bestValue)
        sp->bestValue = futilityValue;
      continue;
    }

    // No minimum depth as at the nodes (3 plies): a split point is at least the
    // minimum split depth (4 plies or more) deep.
    Depth r = late_move_reduction<PvNode>(f, move, ss[ply], sp->depth, Depth(0), moveCount);
    if (PvNode)
      value = search_move<PV_NODE, true>(pos, ss, ply, move, f, st, ci, false, sp->alpha, beta, newDepth, r,
                                         threadID);
    else
      value = search_move<NON_PV_NODE, true>(pos, ss, ply, move, f, st, ci, false, Value(beta - 1), beta,
                                             newDepth, r, threadID);

    sp->lock.lock();

    // A stopped thread's value is not a result.
    if (value > sp->bestValue && !TM.thread_should_stop(threadID)) {
      sp->bestValue = value;
      if (PvNode ? value > sp->alpha : value >= beta) {
        if (value >= beta)
          sp->stopRequest = true;
        if (PvNode)
          sp->alpha = value;
        sp_update_pv(sp->parentSstack, ss, ply);
      }
    }
  }

  leave_split_point(sp, threadID);
}

}  // namespace

void sp_search(SplitPoint* sp, int threadID, SearchStack ss[]) { sp_search_moves<false>(sp, threadID, ss); }

void sp_search_pv(SplitPoint* sp, int threadID, SearchStack ss[]) { sp_search_moves<true>(sp, threadID, ss); }

void sp_search_root(SplitPoint* sp, int threadID, SearchStack ss[]) {
  assert(threadID >= 0 && threadID < TM.active_threads());

  RootPass& pass = *sp->rootPass;
  const SearchContext& context = context_of(threadID);
  const SharedSearchState& shared = context.Control.Shared;
  const SearchRules& rules = context.Rules;
  RootMoveList& rml = *pass.rml;
  Position pos(*sp->pos);
  CheckInfo ci(pos);
  StateInfo st;
  Thread& self = TM.thread(threadID);
  const Color us = pos.side_to_move();
  const Value beta = sp->beta;
  const Depth depth = sp->depth;
  const int count = rml.move_count();
  // Thread 0's copy of a new best move still to report: printed once the lock is let go.
  Value reportValue = VALUE_NONE;
  Move reportPv[PLY_MAX_PLUS_2];

  sp->lock.lock();

  while (sp->alpha < beta && !shared.AbortSearch && !TM.thread_should_stop(threadID)) {
    const bool report = threadID == 0 && take_unreported_move(pass, reportValue, reportPv);
    int i = sp->moves;
    while (i < count && pass.done[i])
      i++;
    if (i < count) {
      sp->moves = i + 1;
      if (i + 1 >= count)
        sp->joinable.store(false, std::memory_order_relaxed);
    }
    sp->lock.unlock();

    if (report)
      send_root_move(pos, reportValue, reportPv);
    if (i >= count) {
      sp->lock.lock();
      break;
    }

    const Move move = rml.get_move(i);
    if (threadID == 0)
      send_current_move(context_of(0).Control.Time, move, i + 1, pos.is_chess960());

    const uint64_t nodes = self.nodes.load(std::memory_order_relaxed);
    const uint64_t our = self.betaCutOffs[us].load(std::memory_order_relaxed);
    const uint64_t their = self.betaCutOffs[opposite_color(us)].load(std::memory_order_relaxed);

    ss[0].currentMove = move;
    const MoveFacts f = examine_move(rules, pos, move, ci, true, false, false);
    const Depth newDepth = depth + f.ext;
    const Depth r = late_move_reduction<true>(f, move, ss[0], depth, 3 * OnePly, i + 1);
    const Value value = search_move<ROOT, true>(pos, ss, 0, move, f, st, ci, false, sp->alpha, beta, newDepth,
                                                r, threadID);

    // A likely new best move: its variation, completed from the table, is made in
    // this thread's own record before the lock is taken (alpha only rises).
    const bool better = value > sp->alpha && !shared.AbortSearch && !TM.thread_should_stop(threadID);
    if (better) {
      update_pv(ss, 0);
      TT.extract_pv(pos, ss[0].pv, PLY_MAX);
    }

    sp->lock.lock();

    // A stopped move is not done: it is searched again.
    if (shared.AbortSearch || TM.thread_should_stop(threadID))
      break;

    // The nodes and cut-offs of this thread alone: the threads that helped below
    // it counted theirs in their own records.
    pass.done[i] = true;
    const bool best = better && value > sp->alpha;
    settle_root_move(rml, i, int64_t(self.nodes.load(std::memory_order_relaxed) - nodes),
                     int64_t(self.betaCutOffs[us].load(std::memory_order_relaxed) - our),
                     int64_t(self.betaCutOffs[opposite_color(us)].load(std::memory_order_relaxed) - their),
                     best, value, ss[0].pv);
    if (!best)
      continue;

    // A new best move: its variation also goes to the root's record.
    std::copy(ss[0].pv, ss[0].pv + PLY_MAX_PLUS_2, sp->parentSstack[0].pv);
    sp->bestValue = value;
    if (value >= beta) {
      pass.failHigh = i;
      pass.failHighValue = value;
      sp->stopRequest = true;
    } else {
      pass.unreported = true;
      pass.unreportedValue = value;
      std::copy(ss[0].pv, ss[0].pv + PLY_MAX_PLUS_2, pass.unreportedPv);
      pass.bestMoveChanges++;
      sp->alpha = value;
    }
  }

  leave_split_point(sp, threadID);
}
