// The KPK bitbase against a solver of its own: plain square arithmetic, real moves
// (double steps, promotion to queen or rook, stalemate), iterated to the fixed point.
#include "eval/bitbase.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "tests/test_support.h"

namespace {

// --- The independent solver -------------------------------------------------------
// Squares are 0..63 with file = s % 8 and rank = s / 8; nothing of the engine is used.

bool adjacent(int a, int b) { return a != b && std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1; }

// Squares next to s.
int neighbours(int s, int out[8]) {
  int n = 0;
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++) {
      int f = s % 8 + df, r = s / 8 + dr;
      if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8)
        out[n++] = 8 * r + f;
    }
  return n;
}

bool pawn_attacks(int p, int s) { return s / 8 == p / 8 + 1 && std::abs(s % 8 - p % 8) == 1; }

// Does a queen (or rook) on q attack s, with the white king wk the only blocker?
bool slider_attacks(int q, int s, int wk, bool diagonals) {
  int df = s % 8 - q % 8, dr = s / 8 - q / 8;
  if (q == s || !(df == 0 || dr == 0 || (diagonals && std::abs(df) == std::abs(dr))))
    return false;
  int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int t = q + 8 * sr + sf; t != s; t += 8 * sr + sf)
    if (t == wk)
      return false;
  return true;
}

// White has just promoted on q, Black to move: a piece that cannot be taken, with
// Black not stalemated, wins (every such king-and-queen or king-and-rook position
// against a king is won).
bool promotion_wins(int wk, int bk, int q, bool queen) {
  if (adjacent(bk, q) && !adjacent(wk, q))
    return false;  // taken
  int sq[8];
  int n = neighbours(bk, sq);
  for (int i = 0; i < n; i++)
    if (sq[i] != q && !adjacent(sq[i], wk) && !slider_attacks(q, sq[i], wk, queen))
      return true;                          // Black can move and the piece is safe
  return slider_attacks(q, bk, wk, queen);  // mate, else stalemate
}

class Solver {
public:
  Solver() : won(2 * 64 * 64 * 64, 0) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int wk = 0; wk < 64; wk++)
        for (int bk = 0; bk < 64; bk++)
          for (int p = 8; p < 56; p++)
            for (int stm = 0; stm < 2; stm++)
              if (legal(wk, bk, p, stm) && !won[at(wk, bk, p, stm)] &&
                  (stm == 0 ? white_wins(wk, bk, p) : black_loses(wk, bk, p))) {
                won[at(wk, bk, p, stm)] = 1;
                changed = true;
              }
    }
  }

  static bool legal(int wk, int bk, int p, int stm) {
    if (wk == bk || wk == p || bk == p || adjacent(wk, bk))
      return false;
    return stm == 1 || !pawn_attacks(p, bk);
  }

  // White wins, stm 0 White and 1 Black to move; the position must be legal.
  bool wins(int wk, int bk, int p, int stm) const { return won[at(wk, bk, p, stm)] != 0; }

private:
  static int at(int wk, int bk, int p, int stm) { return ((wk * 64 + bk) * 64 + p) * 2 + stm; }

  bool white_wins(int wk, int bk, int p) const {
    int sq[8];
    int n = neighbours(wk, sq);
    for (int i = 0; i < n; i++)
      if (sq[i] != p && !adjacent(sq[i], bk) && won[at(sq[i], bk, p, 1)])
        return true;
    int front = p + 8;
    if (front == wk || front == bk)
      return false;
    if (front >= 56)
      return promotion_wins(wk, bk, front, true) || promotion_wins(wk, bk, front, false);
    if (won[at(wk, bk, front, 1)])
      return true;
    return p / 8 == 1 && front + 8 != wk && front + 8 != bk && won[at(wk, bk, front + 8, 1)];
  }

  bool black_loses(int wk, int bk, int p) const {
    int sq[8];
    int n = neighbours(bk, sq);
    bool canMove = false;
    for (int i = 0; i < n; i++) {
      int s = sq[i];
      if (adjacent(s, wk) || pawn_attacks(p, s))
        continue;
      if (s == p)
        return false;  // the pawn falls: a draw
      canMove = true;
      if (!won[at(wk, s, p, 0)])
        return false;
    }
    return canMove || pawn_attacks(p, bk);  // no move: mate or stalemate
  }

  std::vector<uint8_t> won;
};

const Solver& solver() {
  static const Solver s;
  return s;
}

// --- Tests ---------------------------------------------------------------------------

class KPKBitbaseTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

Square sq(const char* s) { return square_from_string(s); }

TEST_F(KPKBitbaseTest, IndexLayout) {
  struct Case {
    const char* wk;
    const char* bk;
    const char* p;
    Color stm;
    int index;
  } cases[] = {
    { "c1", "a8", "a2", WHITE, 368 },
    { "c1", "a8", "a2", BLACK, 369 },
    { "a1", "a1", "a2", WHITE, 0 },
    { "h8", "h8", "d7", BLACK, 196607 },
    { "a1", "b1", "b3", WHITE, 2 + 8192 * 5 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(compute_index(sq(c.wk), sq(c.bk), sq(c.p), c.stm), c.index) << c.wk << c.bk << c.p;
}

TEST_F(KPKBitbaseTest, KnownPositions) {
  // Mirrored to files A to D where needed: White king, pawn, black king, side, win.
  struct Case {
    const char* wk;
    const char* p;
    const char* bk;
    Color stm;
    bool win;
  } cases[] = {
    { "d6", "d5", "d8", WHITE, true },  // Ke6 Pe5 Ke8 mirrored: the opposition is White's
    { "d6", "d5", "d8", BLACK, true },
    { "c1", "a2", "a8", WHITE, false },  // rook pawn, the king in the corner
    { "c1", "a2", "a8", BLACK, false },
    { "d4", "d3", "d6", WHITE, false },  // Ke4 Pe3 Ke6 mirrored
    { "d4", "d3", "d6", BLACK, true },
    { "d1", "d2", "d8", WHITE, true },   // Ke1 Pe2 Ke8 mirrored
    { "a8", "a7", "c7", WHITE, false },  // White is stalemated
    { "b6", "c7", "a8", WHITE, true },   // c8=Q is stalemate, c8=R mates
    { "c6", "c7", "c8", BLACK, false },  // every step is covered: stalemate
    { "a1", "b2", "h8", WHITE, true },   // the pawn runs from its double step
    { "a1", "b4", "d5", BLACK, false },  // the pawn falls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wk) + c.p + c.bk + (c.stm == WHITE ? " w" : " b"));
    EXPECT_EQ(probe_kpk(sq(c.wk), sq(c.p), sq(c.bk), c.stm), c.win);
    EXPECT_EQ(solver().wins(sq(c.wk), sq(c.bk), sq(c.p), c.stm), c.win);
  }
}

// Every legal position: the table says what the solver says.
TEST_F(KPKBitbaseTest, AgreesWithTheSolverEverywhere) {
  const Solver& s = solver();
  int checked = 0, wrong = 0;
  std::string examples;
  for (int p = 8; p < 56; p++) {
    if (p % 8 > 3)
      continue;
    for (int wk = 0; wk < 64; wk++)
      for (int bk = 0; bk < 64; bk++)
        for (int stm = 0; stm < 2; stm++) {
          if (!Solver::legal(wk, bk, p, stm))
            continue;
          checked++;
          bool expected = s.wins(wk, bk, p, stm);
          if (probe_kpk(Square(wk), Square(p), Square(bk), Color(stm)) != expected && ++wrong <= 20)
            examples += "\n  K" + square_to_string(Square(wk)) + " P" + square_to_string(Square(p)) + " k" +
                        square_to_string(Square(bk)) + (stm ? " b" : " w") + (expected ? ": won" : ": drawn");
        }
  }
  EXPECT_EQ(wrong, 0) << "of " << checked << " positions, for example:" << examples;
  EXPECT_GT(checked, 150000);
}

// A second generation writes the same table.
TEST_F(KPKBitbaseTest, GenerationIsRepeatable) {
  std::vector<uint8_t> again(KPKBitbaseSize, 0xA5);
  generate_kpk_bitbase(again.data());
  EXPECT_EQ(std::vector<uint8_t>(KPKBitbase, KPKBitbase + KPKBitbaseSize), again);
}

}  // namespace
