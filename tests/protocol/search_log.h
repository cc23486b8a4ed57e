// Reads a search log back and holds it against the protocol lines of the same
// searches: one block per search with its header, one variation line per "info
// depth ... pv" line (same depth, bound, score, time, nodes and moves), and the
// closing node count with the best and ponder moves in algebraic notation.
#ifndef VARNIC_TESTS_PROTOCOL_SEARCH_LOG_H
#define VARNIC_TESTS_PROTOCOL_SEARCH_LOG_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/san.h"
#include "position/position.h"
#include "tests/protocol/regex.h"
#include "tests/test_support.h"

namespace search_log {

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

inline std::vector<std::string> split(const std::string& text) {
  std::istringstream s(text);
  std::vector<std::string> v;
  for (std::string w; s >> w;)
    v.push_back(w);
  return v;
}

// What the protocol said about one search.
struct Reported {
  struct Pv {
    int depth;
    char bound;  // '>', '<' or ' '
    bool mate;
    int score;  // centipawns, or moves to mate (negative when mated)
    long long time, nodes;
    std::vector<std::string> moves;
  };
  std::vector<Pv> pvs;
  long long finalNodes = -1;
  std::string best, ponder;
};

// Splits protocol output into searches, each ended by its "bestmove" line.
inline std::vector<Reported> reported_searches(const std::vector<std::string>& output) {
  std::vector<Reported> searches(1);
  for (const std::string& l : output) {
    std::vector<std::string> w = split(l);
    Reported& r = searches.back();
    // Depth 1 is the scored root list, which the log does not show.
    if (l.rfind("info depth ", 0) == 0 && l.find(" pv ") != std::string::npos && w[2] != "1") {
      Reported::Pv pv{};
      for (size_t i = 0; i < w.size(); i++) {
        if (w[i] == "depth")
          pv.depth = std::atoi(w[i + 1].c_str());
        if (w[i] == "score") {
          pv.mate = w[i + 1] == "mate";
          pv.score = std::atoi(w[i + 2].c_str());
        }
        if (w[i] == "lowerbound")
          pv.bound = '>';
        if (w[i] == "upperbound")
          pv.bound = '<';
        if (w[i] == "time")
          pv.time = std::atoll(w[i + 1].c_str());
        if (w[i] == "nodes")
          pv.nodes = std::atoll(w[i + 1].c_str());
        if (w[i] == "pv") {
          pv.moves.assign(w.begin() + long(i) + 1, w.end());
          break;
        }
      }
      if (!pv.bound)
        pv.bound = ' ';
      r.pvs.push_back(pv);
    } else if (l.rfind("info nodes ", 0) == 0) {
      r.finalNodes = std::atoll(w[2].c_str());
    } else if (l.rfind("bestmove ", 0) == 0) {
      r.best = w[1];
      r.ponder = w.size() == 4 ? w[3] : "";
      searches.emplace_back();
    }
  }
  searches.pop_back();
  return searches;
}

inline std::string clock_text(long long ms) {
  char buf[32];
  long long h = ms / 3600000, m = (ms % 3600000) / 60000, s = (ms % 60000) / 1000;
  if (h > 0)
    std::snprintf(buf, sizeof(buf), "%lld:%02lld:%02lld", h, m, s);
  else
    std::snprintf(buf, sizeof(buf), "%02lld:%02lld", m, s);
  return buf;
}

inline std::string nodes_text(long long n) {
  char buf[32];
  if (n < 1000000)
    std::snprintf(buf, sizeof(buf), "%8lld ", n);
  else if (n < 1000000000)
    std::snprintf(buf, sizeof(buf), "%7lldk ", n / 1000);
  else
    std::snprintf(buf, sizeof(buf), "%7lldM ", n / 1000000);
  return buf;
}

// A board that follows moves given as protocol text.
class Board {
public:
  explicit Board(const std::string& fen) : pos(fen) {}
  // The engine's move for text, MOVE_NONE if no legal move reads so.
  Move find(const std::string& text) const { return test_support::find_move(pos, text); }
  void play(Move m) {
    states.emplace_back();
    pos.do_move(m, states.back());
  }
  Position pos;

private:
  std::deque<StateInfo> states;
};

// Checks the whole log against the searches; fens (when not empty) are the
// positions searched, in order, in the form the position writes them back.
inline void check_log(const std::vector<std::string>& log, const std::vector<Reported>& searches,
                      const std::vector<std::string>& fens = {}) {
  const std::regex header2(
      "infinite: [01] ponder: [01] time: -?[0-9]+ increment: -?[0-9]+ moves to go: -?[0-9]+");
  size_t i = 0;
  for (size_t s = 0; s < searches.size(); s++) {
    SCOPED_TRACE("search " + std::to_string(s + 1));
    const Reported& r = searches[s];
    ASSERT_LT(i + 1, log.size());
    ASSERT_EQ(0u, log[i].rfind("Searching: ", 0)) << log[i];
    std::string fen = log[i].substr(11);
    if (!fens.empty()) {
      EXPECT_EQ(fens[s], fen);
    }
    EXPECT_TRUE(std::regex_match(log[i + 1], header2)) << log[i + 1];
    i += 2;

    Board root(fen);
    for (const Reported::Pv& pv : r.pvs) {
      ASSERT_LT(i, log.size());
      std::string line = log[i++];
      // Continuation lines of a long variation start under its first move.
      while (i < log.size() && log[i].rfind(std::string(30, ' '), 0) == 0)
        line += "\n" + log[i++];
      ASSERT_GE(line.size(), 30u) << line;

      char head[16];
      std::snprintf(head, sizeof(head), "%2d  %c", pv.depth, pv.bound);
      EXPECT_EQ(head, line.substr(0, 5)) << line;
      std::string score = line.substr(5, 7);
      if (pv.mate) {
        std::string want = pv.score > 0 ? "#" + std::to_string(pv.score) : "-#" + std::to_string(-pv.score);
        EXPECT_EQ(std::string(7 - want.size(), ' ') + want, score) << line;
      } else {
        // Pawns with two decimals against truncated centipawns.
        double pawns = std::atof(score.c_str());
        EXPECT_NEAR(pawns * 100, double(pv.score), 1.01) << line;
        EXPECT_TRUE(std::regex_match(score, std::regex(" *[-+][0-9]+\\.[0-9][0-9]"))) << line;
      }
      std::string clock = clock_text(pv.time);
      EXPECT_EQ(std::string(8 - clock.size(), ' ') + clock + " ", line.substr(12, 9)) << line;
      EXPECT_EQ(nodes_text(pv.nodes), line.substr(21, 9)) << line;

      // The variation, played from the root.
      Board b(fen);
      std::vector<Move> moves;
      for (const std::string& t : pv.moves) {
        Move m = b.find(t);
        ASSERT_NE(MOVE_NONE, m) << t;
        moves.push_back(m);
        b.play(m);
      }
      moves.push_back(MOVE_NONE);
      EXPECT_EQ(line_to_san(root.pos, moves.data(), 30, true), line.substr(30)) << line;
    }

    ASSERT_LT(i + 4, log.size());
    EXPECT_EQ("", log[i]);
    EXPECT_EQ("Nodes: " + std::to_string(r.finalNodes), log[i + 1]);
    EXPECT_TRUE(std::regex_match(log[i + 2], std::regex("Nodes/second: [0-9]+"))) << log[i + 2];
    Move best = root.find(r.best);
    ASSERT_NE(MOVE_NONE, best) << r.best;
    EXPECT_EQ("Best move: " + move_to_san(root.pos, best), log[i + 3]);
    root.play(best);
    Move ponder = r.ponder.empty() ? MOVE_NONE : root.find(r.ponder);
    EXPECT_EQ("Ponder move: " + move_to_san(root.pos, ponder), log[i + 4]);
    i += 5;
  }
  EXPECT_EQ(i, log.size()) << "lines after the last search";
}

}  // namespace search_log

#endif
