// Shared helpers of the position tests: start-up, a full snapshot of a position's
// state for before/after comparisons, and a legal move list.
#ifndef VARNIC_TESTS_POSITION_SUPPORT_H
#define VARNIC_TESTS_POSITION_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/test_support.h"

// Reaches the private state of a position (friend of Position).
struct PositionInspector {
  static const StateInfo& state(const Position& pos) { return *pos.st; }
  static const StateInfo* state_ptr(const Position& pos) { return pos.st; }
  static int game_ply(const Position& pos) { return pos.gamePly; }
  static int plies_from_null(const Position& pos) { return pos.st->pliesFromNull; }
  static File initial_k_file(const Position& pos) { return pos.initialKFile; }
  static File initial_kr_file(const Position& pos) { return pos.initialKRFile; }
  static File initial_qr_file(const Position& pos) { return pos.initialQRFile; }
  static int castle_rights(const Position& pos) { return pos.st->castleRights; }
  static Key history(const Position& pos, int i) { return pos.history[i]; }
  static void set_ep_square(Position& pos, Square s) { pos.st->epSquare = s; }

  // Everything a made and taken-back move must leave as it was. Piece lists are
  // compared as sets: taking back a capture appends the piece to its list.
  struct Snapshot {
    std::vector<int> board, counts, castleMask, index;
    std::vector<Bitboard> bbs;
    std::vector<std::vector<int>> lists;
    std::vector<Key> hist;
    int side, ply, kFile, krFile, qrFile;
    Key pawnKey, materialKey, key;
    int castleRights, rule50, pliesFromNull, epSquare, value, np0, np1, capture;
    Bitboard checkers;
    const StateInfo* st;
    const StateInfo* previous;

    bool operator==(const Snapshot& o) const {
      return board == o.board && counts == o.counts && castleMask == o.castleMask && bbs == o.bbs &&
             lists == o.lists && hist == o.hist && side == o.side && ply == o.ply && kFile == o.kFile &&
             krFile == o.krFile && qrFile == o.qrFile && pawnKey == o.pawnKey &&
             materialKey == o.materialKey && key == o.key && castleRights == o.castleRights &&
             rule50 == o.rule50 && pliesFromNull == o.pliesFromNull && epSquare == o.epSquare &&
             value == o.value && np0 == o.np0 && np1 == o.np1 && capture == o.capture &&
             checkers == o.checkers && st == o.st && previous == o.previous;
    }
  };

  static Snapshot snapshot(const Position& p) {
    Snapshot s;
    for (int i = 0; i < 64; i++) {
      s.board.push_back(p.board[i]);
      s.castleMask.push_back(p.castleRightsMask[i]);
    }
    for (int i = 0; i < 8; i++)
      s.bbs.push_back(p.byTypeBB[i]);
    s.bbs.push_back(p.byColorBB[0]);
    s.bbs.push_back(p.byColorBB[1]);
    for (int c = 0; c < 2; c++)
      for (int pt = 0; pt < 8; pt++) {
        s.counts.push_back(p.pieceCount[c][pt]);
        std::vector<int> row(p.pieceList[c][pt], p.pieceList[c][pt] + 16);
        std::sort(row.begin(), row.end());
        s.lists.push_back(row);
      }
    // index[] is only meaningful together with the list order; is_consistent checks it.
    for (int i = 0; i < p.gamePly && i < MaxGameLength; i++)
      s.hist.push_back(p.history[i]);
    s.side = p.sideToMove;
    s.ply = p.gamePly;
    s.kFile = p.initialKFile;
    s.krFile = p.initialKRFile;
    s.qrFile = p.initialQRFile;
    const StateInfo& st = *p.st;
    s.pawnKey = st.pawnKey;
    s.materialKey = st.materialKey;
    s.key = st.key;
    s.castleRights = st.castleRights;
    s.rule50 = st.rule50;
    s.pliesFromNull = st.pliesFromNull;
    s.epSquare = st.epSquare;
    s.value = st.value;
    s.np0 = st.npMaterial[0];
    s.np1 = st.npMaterial[1];
    s.capture = st.capture;
    s.checkers = st.checkersBB;
    s.st = p.st;
    s.previous = st.previous;
    return s;
  }
};

namespace position_test {

using test_support::EngineEnvironment;
using test_support::legal_moves;

// Sets pos from fen and reports (as a test failure) anything printed or a rejection.
inline ::testing::AssertionResult set_up(Position& pos, const std::string& fen) {
  ::testing::internal::CaptureStdout();
  bool ok = pos.from_fen(fen);
  std::string out = ::testing::internal::GetCapturedStdout();
  if (!ok || !out.empty())
    return ::testing::AssertionFailure() << "FEN \"" << fen << "\" rejected: " << out;
  int step = 0;
  if (!pos.is_consistent(&step))
    return ::testing::AssertionFailure() << "FEN \"" << fen << "\" inconsistent at step " << step;
  return ::testing::AssertionSuccess();
}

}  // namespace position_test

#endif
