// The root moves of a search: each legal move of the root with what the last
// iterations learnt about it (score, variation, nodes, cut-offs), kept sorted.
#ifndef VARNIC_SEARCH_ROOTMOVES_H
#define VARNIC_SEARCH_ROOTMOVES_H

#include <cstdint>

#include "core/types.h"

class Position;

const int MaxRootMoves = 500;

// One root move with what the last searches learnt about it.
struct RootMove {
  Move move;
  Value score;
  int64_t nodes, cumulativeNodes, ourBeta, theirBeta;
  Move pv[PLY_MAX_PLUS_2];

  // Lower score, or equal score and no more cut-offs of the opponent.
  bool operator<(const RootMove& m) const {
    return score != m.score ? score < m.score : theirBeta <= m.theirBeta;
  }
};

class RootMoveList {
public:
  // The legal moves of pos (only those of searchMoves when one of them is legal),
  // each scored by a quiescence search, best first.
  void init(Position& pos, const Move searchMoves[]);

  int move_count() const { return count; }
  Move get_move(int i) const { return moves[i].move; }
  Value get_move_score(int i) const { return moves[i].score; }
  void set_move_score(int i, Value v) { moves[i].score = v; }
  const Move* get_move_pv(int i) const { return moves[i].pv; }
  int64_t get_move_cumulative_nodes(int i) const { return moves[i].cumulativeNodes; }
  void set_move_nodes(int i, int64_t n) {
    moves[i].nodes = n;
    moves[i].cumulativeNodes += n;
  }
  void set_beta_counters(int i, int64_t our, int64_t their) {
    moves[i].ourBeta = our;
    moves[i].theirBeta = their;
  }
  void set_move_pv(int i, const Move pv[]) {
    int j;
    for (j = 0; j < PLY_MAX_PLUS_2 - 1 && pv[j] != MOVE_NONE; j++)
      moves[i].pv[j] = pv[j];
    moves[i].pv[j] = MOVE_NONE;
  }
  void sort() { sort_multipv(count - 1); }
  // Sorts the first n + 1 moves (a stable insertion sort).
  void sort_multipv(int n) {
    for (int i = 1; i <= n; i++) {
      RootMove rm = moves[i];
      int j;
      for (j = i; j > 0 && moves[j - 1] < rm; j--)
        moves[j] = moves[j - 1];
      moves[j] = rm;
    }
  }

private:
  RootMove moves[MaxRootMoves];
  int count;
};

#endif
