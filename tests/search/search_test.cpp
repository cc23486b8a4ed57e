// The search run in-process through think(): mates found at fixed depth and proved
// by an independent brute-force solver, node counts that repeat exactly, roots
// without legal moves, searchmoves, and no heap allocation while searching.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/search/search_fixture.h"
#include "tests/test_support.h"

// Counts heap allocations of this test program (the engine's libraries included).
namespace {
std::atomic<long> AllocationCount(0);

// Out of line: a replaced operator new seen together with free() inlined from a
// replaced delete reads to the compiler as a mismatched pair, which here it is not.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

// Every unaligned form is replaced, so each allocation meets its own deallocation.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  AllocationCount++;
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n) {
  if (void* p = operator new(n, std::nothrow))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

struct SearchResult {
  std::vector<std::string> lines;
  uint64_t nodes = 0;
  bool returned = false;  // think's result
  std::string bestmove;   // the move text after "bestmove "
  std::string ponder;
  std::string lastScore;  // "cp 12" or "mate 2" of the last "info depth ... score" line
  int bestmoveLines = 0;
  long allocations = 0;   // heap allocations made by think
  int lastIteration = 0;  // the last "info depth N" line
};

class SearchTest : public InProcessSearch {
protected:
  // A fresh, repeatable search.
  static SearchResult run(const std::string& fen, int depth, const Move* searchMoves = nullptr,
                          bool infinite = false, int clock = 0) {
    Position pos(fen);
    SearchLimits limits;
    limits.infinite = infinite;
    limits.time[WHITE] = limits.time[BLACK] = clock;
    limits.depth = depth;
    // As "go" fills it: at most the record's length, which a list may fill without end mark.
    for (int i = 0; searchMoves && i < SearchLimits::MaxSearchMoves && searchMoves[i] != MOVE_NONE; i++)
      limits.searchMoves[i] = searchMoves[i];
    prepare(limits);

    SearchResult r;
    testing::internal::CaptureStdout();
    long before = AllocationCount;
    r.returned = think(pos, limits);
    r.allocations = AllocationCount - before;
    r.nodes = nodes_searched();
    std::istringstream out(testing::internal::GetCapturedStdout());
    for (std::string l; std::getline(out, l);) {
      r.lines.push_back(l);
      if (l.rfind("bestmove ", 0) == 0) {
        r.bestmoveLines++;
        std::istringstream ls(l.substr(9));
        std::string p;
        ls >> r.bestmove >> p >> r.ponder;
      }
      if (l.rfind("info depth ", 0) == 0 && l.find(' ', 11) == std::string::npos)
        r.lastIteration = std::stoi(l.substr(11));
      size_t s = l.find(" score ");
      if (l.rfind("info depth ", 0) == 0 && s != std::string::npos) {
        std::istringstream ls(l.substr(s + 7));
        std::string kind, n;
        ls >> kind >> n;
        r.lastScore = kind + " " + n;
      }
    }
    return r;
  }
};

using test_support::legal_moves;

// True when the side to move forces mate within n of its moves (plain minimax).
bool forces_mate(Position& pos, int n) {
  if (n <= 0)
    return false;
  for (Move m : legal_moves(pos)) {
    StateInfo st;
    pos.do_move(m, st);
    bool mates = pos.is_mate();
    if (!mates && n > 1) {
      std::vector<Move> replies = legal_moves(pos);
      mates = !replies.empty();
      for (size_t i = 0; mates && i < replies.size(); i++) {
        StateInfo st2;
        pos.do_move(replies[i], st2);
        mates = forces_mate(pos, n - 1);
        pos.undo_move(replies[i]);
      }
    }
    pos.undo_move(m);
    if (mates)
      return true;
  }
  return false;
}

struct MateCase {
  const char* fen;
  int n;  // mate in n moves for the side to move
};

const MateCase MateCases[] = {
  { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1 },
  { "7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 2 },
  { "2k5/8/3K4/8/8/8/8/7R w - - 0 1", 2 },
  { "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3 },
};

// The reported mate distance is exact: the solver finds no shorter mate, and the
// engine's move still forces mate in n - 1 against every reply.
TEST_F(SearchTest, FindsMateAtFixedDepth) {
  for (const MateCase& c : MateCases) {
    SCOPED_TRACE(c.fen);
    SearchResult r = run(c.fen, 2 * c.n + 2);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.lastScore, "mate " + std::to_string(c.n));

    Position pos(c.fen);
    EXPECT_FALSE(forces_mate(pos, c.n - 1));
    Move best = test_support::find_move(pos, r.bestmove);
    ASSERT_NE(best, MOVE_NONE) << r.bestmove;
    StateInfo st;
    pos.do_move(best, st);
    if (c.n == 1)
      EXPECT_TRUE(pos.is_mate());
    else
      for (Move reply : legal_moves(pos)) {
        StateInfo st2;
        pos.do_move(reply, st2);
        EXPECT_TRUE(forces_mate(pos, c.n - 1)) << move_to_string(reply, false);
        pos.undo_move(reply);
      }
  }
}

TEST_F(SearchTest, ReportsBeingMatedAsNegativeMate) {
  SearchResult r = run("k7/8/1K6/8/8/8/8/2R5 b - - 0 1", 8);
  EXPECT_EQ(r.lastScore, "mate -2");
  EXPECT_EQ(r.bestmove, "a8b8");  // the only legal move
}

// Same position and depth, same tree: node counts and every line but the clock repeat.
TEST_F(SearchTest, NodeCountsRepeatExactly) {
  const char* fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  // The depth, score, node count and moves of every "info depth" line, and the
  // best move: the status and "currmove" lines come with the clock, not the tree.
  auto tree_lines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> v;
    for (std::string l : lines) {
      if (l.rfind("info depth ", 0) != 0 && l.rfind("bestmove ", 0) != 0)
        continue;
      for (const char* key : { " time ", " nps " }) {
        size_t p = l.find(key);
        if (p != std::string::npos) {
          size_t e = l.find(' ', p + std::string(key).size());
          l.erase(p, e == std::string::npos ? std::string::npos : e - p);
        }
      }
      v.push_back(l);
    }
    return v;
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    SearchResult a = run(fen, 8);
    SearchResult b = run(fen, 8);
    EXPECT_GT(a.nodes, 1000u);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(tree_lines(a.lines), tree_lines(b.lines));
    EXPECT_EQ(a.bestmoveLines, 1);
  }
}

// With the clock managing the time, a single legal move and a mate seen in two
// iterations in a row end the search at iteration 6, long before the time is up.
TEST_F(SearchTest, ClockSearchStopsEarlyWhenTheAnswerIsClear) {
  const char* fens[] = {
    "k7/8/8/8/8/1r6/8/K7 w - - 0 1",      // only Ka2
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",  // mate in one
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    SearchResult r = run(fen, 0, nullptr, false, 600000);
    EXPECT_EQ(r.lastIteration, 6);
    EXPECT_EQ(r.bestmoveLines, 1);
  }
}

// Checkmated and stalemated roots: one "bestmove (none)", think returns normally.
TEST_F(SearchTest, RootWithoutLegalMoves) {
  const char* fens[] = {
    "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",  // checkmate
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",     // stalemate
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    SearchResult r = run(fen, 5);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.bestmoveLines, 1);
    EXPECT_EQ(r.bestmove, "(none)");
    EXPECT_EQ(r.lines.size(), 1u);

    // An infinite search waits for "stop" before it answers.
    feed("isready");
    feed("stop");
    r = run(fen, 0, nullptr, true);
    EXPECT_TRUE(r.returned);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "readyok");
    EXPECT_EQ(r.lines[1], "bestmove (none)");
  }
}

TEST_F(SearchTest, QuitWhileWaitingEndsTheSearch) {
  feed("quit");
  SearchResult r = run("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, nullptr, true);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(r.bestmove, "(none)");
}

TEST_F(SearchTest, SearchMovesRestrictTheRoot) {
  const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  Position pos(fen);
  Move only[3] = { test_support::find_move(pos, "a2a3"), test_support::find_move(pos, "h2h4"), MOVE_NONE };
  SearchResult r = run(fen, 6, only);
  EXPECT_TRUE(r.bestmove == "a2a3" || r.bestmove == "h2h4") << r.bestmove;
  for (const std::string& l : r.lines) {
    size_t p = l.find(" pv ");
    if (p != std::string::npos) {
      std::string first = l.substr(p + 4, 4);
      EXPECT_TRUE(first == "a2a3" || first == "h2h4") << l;
    }
  }

  // Moves of another position leave the choice among all legal moves.
  Move foreign[2] = { make_move(SQ_E7, SQ_E5), MOVE_NONE };
  r = run(fen, 3, foreign);
  EXPECT_NE(test_support::find_move(pos, r.bestmove), MOVE_NONE) << r.bestmove;

  // A full list without terminator is read no further than its 500 entries.
  Move many[500];
  for (int i = 0; i < 500; i++)
    many[i] = only[i % 2];
  r = run(fen, 3, many);
  EXPECT_TRUE(r.bestmove == "a2a3" || r.bestmove == "h2h4") << r.bestmove;
}

// The search itself allocates nothing: a deep search allocates exactly as often as
// a shallow one (the set-up before the search is the same for both).
TEST_F(SearchTest, SearchAllocatesNothing) {
  const std::string fen = "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16";
  run(fen, 2);  // table and caches exist from here on
  SearchResult shallow = run(fen, 2);
  SearchResult deep = run(fen, 9);
  EXPECT_GT(deep.nodes, 20 * shallow.nodes);
  EXPECT_EQ(deep.allocations, shallow.allocations);
}

// "Hash", "Threads" and "Clear Hash" act when they are changed, never at a search:
// with the three stored in the table alone (no act), a search keeps the table's
// size, its contents and the thread count as they were.
TEST_F(SearchTest, SearchTakesTableAndThreadsAsTheyAre) {
  const Key elsewhere = Position("8/8/8/4k3/8/8/8/4K2R w K - 0 1").get_key();
  TT.store(elsewhere, Value(0), VALUE_TYPE_EXACT, Depth(100 * int(OnePly)), MOVE_NONE);
  set_option_value(OptionHash, "64");
  set_option_value(OptionThreads, "2");
  push_button(OptionClearHash);

  Position pos(StartPosition);
  SearchLimits limits;
  limits.depth = 3;
  limits.options = read_search_options();
  testing::internal::CaptureStdout();
  think(pos, limits);
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_NE(out.find("bestmove "), std::string::npos);
  EXPECT_EQ(TT.size_mb(), 16u);
  EXPECT_EQ(TM.active_threads(), 1);
  EXPECT_NE(TT.retrieve(elsewhere), nullptr);
  button_was_pressed(OptionClearHash);
}

}  // namespace
