// Evaluation driver (first cut: the start-up entry points only).
#include "eval/evaluate.h"

Value evaluate(const Position&, EvalInfo& ei, int) {
  ei = EvalInfo();
  return VALUE_DRAW;
}

void init_eval(int) {}

void quit_eval() {}

void read_weights(Color) {}

bool is_pure_pawn_eg(const Position&) { return false; }

bool is_single_same_piece_eg(const Position&) { return false; }

Value scale_by_game_phase(const Score&, Phase, const ScaleFactor*) { return VALUE_DRAW; }

std::string eval_report(const Position&) { return std::string(); }
