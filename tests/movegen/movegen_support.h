// Shared helpers of the move generation tests: start-up, perft suite files,
// move-list utilities.
#ifndef VARNIC_TESTS_MOVEGEN_SUPPORT_H
#define VARNIC_TESTS_MOVEGEN_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/test_support.h"

namespace movegen_test {

// Sanitizer builds run several times slower; expensive tests take a smaller slice.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

using test_support::EngineEnvironment;
using test_support::legal_moves;

// One position of a perft suite: "id", "epd" and "perft <depth> <count>" lines.
struct PerftCase {
  std::string id;
  std::string fen;
  std::vector<std::pair<int, int64_t>> counts;  // (plies, leaves), increasing plies
};

inline std::vector<PerftCase> read_perft_suite(const std::string& path) {
  std::vector<PerftCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word))
      continue;
    if (word == "id") {
      cases.push_back(PerftCase());
      ls >> cases.back().id;
    } else if (word == "epd" && !cases.empty()) {
      std::getline(ls >> std::ws, cases.back().fen);
    } else if (word == "perft" && !cases.empty()) {
      int d;
      int64_t n;
      if (ls >> d >> n)
        cases.back().counts.push_back(std::make_pair(d, n));
    }
  }
  return cases;
}

inline std::string data_path(const std::string& name) { return std::string(VARNIC_TEST_DATA) + "/" + name; }

// The FEN reader wants a character after the castling field; the suites end there
// or at the en-passant field.
inline Position position_from(const std::string& fen) { return Position(fen + " 0 1"); }

inline std::vector<Move> to_vector(const MoveStack* first, const MoveStack* last) {
  std::vector<Move> v;
  for (const MoveStack* p = first; p != last; p++)
    v.push_back(p->move);
  return v;
}

inline std::vector<Move> sorted(std::vector<Move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

inline std::vector<Move> pseudo_legal_moves(const Position& pos) {
  MoveStack mlist[MAX_MOVES];
  return to_vector(mlist, generate_moves(pos, mlist, true));
}

inline std::string moves_to_string(const std::vector<Move>& v) {
  std::string s;
  for (Move m : v)
    s += move_to_string(m, false) + " ";
  return s;
}

}  // namespace movegen_test

#endif
