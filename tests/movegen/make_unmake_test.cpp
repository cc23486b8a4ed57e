// Random legal games (seeded): after every legal move of every position on the way,
// each incrementally kept field equals its recomputation, and taking the move back
// restores every field.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>

#include "tests/movegen/movegen_support.h"

using namespace movegen_test;

namespace {

// Everything a caller can observe of a position.
struct Snapshot {
  std::array<Piece, 64> board;
  std::array<Bitboard, 16> bitboards;
  std::array<std::vector<Square>, 16> lists;  // sorted: the rows keep no order
  Color sideToMove;
  Key key, pawnKey, materialKey;
  Score value;
  Value npm[2];
  Bitboard checkers;
  bool castle[4];
  Square ep;
  int rule50, gamePly;
  PieceType captured;
  std::string fen;

  explicit Snapshot(const Position& pos) {
    for (Square s = SQ_A1; s <= SQ_H8; s++)
      board[s] = pos.piece_on(s);
    for (Color c = WHITE; c <= BLACK; c++) {
      bitboards[c * 8] = pos.pieces_of_color(c);
      for (PieceType pt = PAWN; pt <= KING; pt++) {
        bitboards[c * 8 + pt] = pos.pieces(pt, c);
        std::vector<Square>& l = lists[c * 8 + pt];
        l.clear();
        int n = pos.piece_count(c, pt);
        for (int i = 0; i < n; i++)
          l.push_back(pos.piece_list(c, pt, i));
        std::sort(l.begin(), l.end());
        // Generation scans a row up to its first SQ_NONE.
        l.push_back(n < 16 ? pos.piece_list(c, pt, n) : SQ_NONE);
      }
      castle[c * 2] = pos.can_castle_kingside(c);
      castle[c * 2 + 1] = pos.can_castle_queenside(c);
      npm[c] = pos.non_pawn_material(c);
    }
    bitboards[7] = pos.occupied_squares();
    bitboards[15] = pos.pieces(PAWN) | pos.pieces(KNIGHT) | pos.pieces(BISHOP) | pos.pieces(ROOK) |
                    pos.pieces(QUEEN) | pos.pieces(KING);
    sideToMove = pos.side_to_move();
    key = pos.get_key();
    pawnKey = pos.get_pawn_key();
    materialKey = pos.get_material_key();
    value = pos.value();
    checkers = pos.checkers();
    ep = pos.ep_square();
    rule50 = pos.rule_50_counter();
    gamePly = pos.game_ply();
    captured = pos.captured_piece();
    fen = pos.to_fen();
  }

  bool operator==(const Snapshot& o) const {
    return board == o.board && bitboards == o.bitboards && lists == o.lists && sideToMove == o.sideToMove &&
           key == o.key && pawnKey == o.pawnKey && materialKey == o.materialKey && value == o.value &&
           npm[0] == o.npm[0] && npm[1] == o.npm[1] && checkers == o.checkers &&
           std::equal(castle, castle + 4, o.castle) && ep == o.ep && rule50 == o.rule50 &&
           gamePly == o.gamePly && captured == o.captured && fen == o.fen;
  }
};

// Every incremental field against its recomputation: from the position's own
// compute functions and from a fresh set-up of the position's FEN.
void expect_recomputed(const Position& pos, const std::string& where) {
  Color us = pos.side_to_move(), them = opposite_color(us);
  EXPECT_EQ(pos.get_key(), pos.compute_key()) << where;
  EXPECT_EQ(pos.get_pawn_key(), pos.compute_pawn_key()) << where;
  EXPECT_EQ(pos.get_material_key(), pos.compute_material_key()) << where;
  EXPECT_EQ(pos.value(), pos.compute_value()) << where;
  EXPECT_EQ(pos.non_pawn_material(WHITE), pos.compute_non_pawn_material(WHITE)) << where;
  EXPECT_EQ(pos.non_pawn_material(BLACK), pos.compute_non_pawn_material(BLACK)) << where;
  EXPECT_EQ(pos.checkers(), pos.attackers_to(pos.king_square(us)) & pos.pieces_of_color(them)) << where;
  EXPECT_TRUE(pos.is_consistent()) << where;

  Position fresh = position_from(pos.to_fen());
  EXPECT_EQ(pos.get_key(), fresh.get_key()) << where;
  EXPECT_EQ(pos.get_pawn_key(), fresh.get_pawn_key()) << where;
  EXPECT_EQ(pos.get_material_key(), fresh.get_material_key()) << where;
  EXPECT_EQ(pos.value(), fresh.value()) << where;
  EXPECT_EQ(pos.checkers(), fresh.checkers()) << where;
  EXPECT_EQ(pos.ep_square(), fresh.ep_square()) << where;
  for (Color c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(pos.non_pawn_material(c), fresh.non_pawn_material(c)) << where;
    EXPECT_EQ(pos.can_castle_kingside(c), fresh.can_castle_kingside(c)) << where;
    EXPECT_EQ(pos.can_castle_queenside(c), fresh.can_castle_queenside(c)) << where;
  }
}

// Chess960 starting position number n (0..959) in the usual numbering, with
// rook-file castling letters.
std::string chess960_fen(int n) {
  char rank[9] = "        ";
  auto place_nth_empty = [&](int k, char piece) {
    for (int f = 0; f < 8; f++)
      if (rank[f] == ' ' && k-- == 0) {
        rank[f] = piece;
        return;
      }
  };
  rank[(n % 4) * 2 + 1] = 'B';
  n /= 4;
  rank[(n % 4) * 2] = 'B';
  n /= 4;
  place_nth_empty(n % 6, 'Q');
  n /= 6;
  static const int knights[10][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 1, 2 },
                                      { 1, 3 }, { 1, 4 }, { 2, 3 }, { 2, 4 }, { 3, 4 } };
  place_nth_empty(knights[n][1], 'N');  // the later square first keeps the earlier index valid
  place_nth_empty(knights[n][0], 'N');
  place_nth_empty(0, 'R');
  place_nth_empty(0, 'K');
  place_nth_empty(0, 'R');

  std::string white(rank), black(rank);
  for (char& ch : black)
    ch = char(std::tolower(ch));
  std::string castling;
  for (int f = 7; f >= 0; f--)
    if (rank[f] == 'R') {  // king-side rook letter first
      castling += char('A' + f);
    }
  std::string lower = castling;
  for (char& ch : lower)
    ch = char(std::tolower(ch));
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + lower + " -";
}

// How many moves of each special kind went through the checks.
struct Coverage {
  int castles = 0, enPassants = 0, promotions = 0, checks = 0;
};

// Plays random legal games from fen; at every ply makes and takes back every legal
// move (and a null move) with full checks. Returns the plies played.
int play_random_games(const std::string& fen, std::mt19937& rng, int games, int maxPlies, Coverage& cov) {
  int plies = 0;
  for (int g = 0; g < games; g++) {
    Position pos = position_from(fen);
    std::deque<StateInfo> played;  // records of the game's moves stay put
    for (int ply = 0; ply < maxPlies; ply++) {
      std::vector<Move> moves = legal_moves(pos);
      if (moves.empty())
        break;
      Snapshot before(pos);
      CheckInfo ci(pos);
      for (Move m : moves) {
        std::string where = pos.to_fen() + " after " + move_to_string(m, false) +
                            (move_is_castle(m) ? " (castle)" : "");
        bool givesCheck = pos.move_is_check(m, ci);
        cov.castles += move_is_castle(m);
        cov.enPassants += move_is_ep(m);
        cov.promotions += move_is_promotion(m);
        cov.checks += givesCheck;
        StateInfo st;
        pos.do_move(m, st, ci, givesCheck);
        EXPECT_EQ(givesCheck, pos.is_check()) << where;
        EXPECT_EQ(pos.side_to_move(), opposite_color(before.sideToMove)) << where;
        // The mover's king is never left attacked by a legal move.
        EXPECT_FALSE(pos.attackers_to(pos.king_square(before.sideToMove)) &
                     pos.pieces_of_color(pos.side_to_move()))
            << where;
        expect_recomputed(pos, where);
        Key keyAfter = pos.get_key();
        pos.undo_move(m);
        EXPECT_TRUE(Snapshot(pos) == before) << "undo of " << where;

        // The short form of do_move builds its own check information.
        pos.do_move(m, st);
        EXPECT_EQ(pos.get_key(), keyAfter) << where;
        EXPECT_EQ(pos.checkers(), pos.attackers_to(pos.king_square(pos.side_to_move())) &
                                      pos.pieces_of_color(before.sideToMove))
            << where;
        pos.undo_move(m);
        if (::testing::Test::HasFailure())
          return plies;
      }
      if (!pos.is_check()) {
        StateInfo backup;
        pos.do_null_move(backup);
        EXPECT_EQ(pos.get_key(), pos.compute_key()) << "null move in " << before.fen;
        EXPECT_EQ(pos.ep_square(), SQ_NONE);
        pos.undo_null_move();
        EXPECT_TRUE(Snapshot(pos) == before) << "undo of null move in " << before.fen;
      }
      Move m = moves[rng() % moves.size()];
      played.emplace_back();
      pos.do_move(m, played.back());
      plies++;
      // The key history holds a game's plies since the last irreversible move.
      if (pos.rule_50_counter() == 0)
        pos.reset_game_ply();
    }
  }
  return plies;
}

TEST(MakeUnmake, RandomGamesKeepEveryFieldExact) {
  std::mt19937 rng(20240611);
  const int scale = SanitizedBuild ? 4 : 1;
  const std::vector<std::string> starts = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
    "4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6",
  };
  int plies = 0;
  Coverage cov;
  for (const std::string& fen : starts) {
    plies += play_random_games(fen, rng, 6 / scale + 1, 150, cov);
    ASSERT_FALSE(HasFailure()) << "start " << fen;
  }
  EXPECT_GT(plies, 3000 / scale);
  EXPECT_GT(cov.castles, 20);
  EXPECT_GT(cov.enPassants, 3);
  EXPECT_GT(cov.promotions, 20);
  EXPECT_GT(cov.checks, 100);
}

TEST(MakeUnmake, RandomChess960Games) {
  std::mt19937 rng(960);
  const int scale = SanitizedBuild ? 4 : 1;
  int plies = 0;
  Coverage cov;
  // 518 is the standard set-up in this numbering; the others are spread over the range.
  for (int n : { 518, 0, 959, 1, 105, 230, 333, 444, 600, 711, 802, 901 }) {
    std::string fen = chess960_fen(n);
    plies += play_random_games(fen, rng, 4 / scale, 150, cov);
    ASSERT_FALSE(HasFailure()) << "start " << fen;
  }
  EXPECT_GT(plies, 2000 / scale);
  EXPECT_GT(cov.castles, 20);
}

TEST(MakeUnmake, Chess960NumberingGivesKnownSetUps) {
  EXPECT_EQ(chess960_fen(518), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -");
  EXPECT_EQ(chess960_fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf -");
}

}  // namespace
