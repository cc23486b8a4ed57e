// What the test programs share: the engine's start-up, evaluation caches for
// evaluations outside a search, the legal moves of a position, and finding a legal
// move by its coordinate text.
#ifndef VARNIC_TESTS_TEST_SUPPORT_H
#define VARNIC_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "frontend/application.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace test_support {

// The engine's whole start-up sequence; runs once however often it is called.
inline void start_engine() { Application::initialize(); }

// The tests' own evaluation caches (a search thread owns its own).
inline EvalCaches& eval_caches() {
  static EvalCaches caches;
  caches.create();
  return caches;
}

// Starts the engine before the first test of a program.
class EngineEnvironment : public ::testing::Environment {
public:
  void SetUp() override { start_engine(); }
};

inline std::vector<Move> legal_moves(const Position& pos) {
  MoveStack list[MAX_MOVES];
  MoveStack* last = generate_moves(pos, list, false);
  std::vector<Move> v;
  for (MoveStack* m = list; m != last; m++)
    v.push_back(m->move);
  return v;
}

// The legal move written as text ("e2e4", "e7e8q", "e1g1"), or MOVE_NONE.
inline Move find_move(const Position& pos, const std::string& text) {
  for (Move m : legal_moves(pos))
    if (move_to_string(m, false) == text)
      return m;
  return MOVE_NONE;
}

}  // namespace test_support

#endif
