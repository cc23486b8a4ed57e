// The board state every other module reads: pieces, side to move, castling and
// en-passant rights, hash keys and the incrementally kept material and score.
#ifndef VARNIC_POSITION_POSITION_H
#define VARNIC_POSITION_POSITION_H

#include <string>

#include "core/bitboard.h"
#include "core/types.h"

class Position;

// FEN of the initial position.
const char* const StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Castling flags held in an int; the flags of colour c are WHITE_OO << c and WHITE_OOO << c.
enum CastleRights {
  NO_CASTLES = 0,
  WHITE_OO = 1,
  BLACK_OO = 2,
  WHITE_OOO = 4,
  BLACK_OOO = 8,
  ALL_CASTLES = 15
};

// What cannot be restored from the board when a move is taken back; one record per
// move made, chained backwards. The fields up to npMaterial are copied forward by
// do_move in one block; key, capture and checkersBB are always recomputed.
struct StateInfo {
  Key pawnKey;
  Key materialKey;
  int castleRights;
  int rule50;
  int pliesFromNull;
  Square epSquare;
  Score value;
  Value npMaterial[2];
  Key key;
  PieceType capture;
  Bitboard checkersBB;
  StateInfo* previous;
};

// What the side to move needs to decide quickly whether its moves give check.
struct CheckInfo {
  explicit CheckInfo(const Position& pos);

  Square ksq;             // the opponent's king
  Bitboard dcCandidates;  // our pieces that uncover a check when they leave their line
  Bitboard checkSq[8];    // per piece type, squares from which that piece of ours attacks ksq
};

class Position {
  // Test code reaches the private state through this (defined only in tests).
  friend struct PositionInspector;

public:
  // No initialisation: from_fen or flipped_copy must set the object up before use.
  Position() {}
  // A copy owns its current record and has no history chain.
  Position(const Position& pos);
  Position& operator=(const Position& pos);
  explicit Position(const std::string& fen);

  // Sets the position up from FEN (X-FEN rook letters for Chess960). Returns false
  // when the text is rejected; the position is then the start position, so later
  // commands always work on a sound board.
  bool from_fen(const std::string& fen);
  std::string to_fen() const;
  // Board, FEN and key on standard output; first the move when m is not MOVE_NONE.
  void print(Move m = MOVE_NONE) const;
  // This position becomes pos with colours exchanged and the board mirrored.
  void flipped_copy(const Position& pos);
  // Makes the position independent of the records of the moves played into it.
  void detach();
  void reset_game_ply() { gamePly = 0; }
  // Whether the game is Chess960 (FEN cannot tell; whoever plays the game says so,
  // the search from its options). Copies and flipped copies keep it.
  bool is_chess960() const { return chess960; }
  void set_chess960(bool on) { chess960 = on; }

  // Cheap consistency check; failedStep (if given) gets the failing step or 0.
  bool is_ok(int* failedStep = nullptr) const;
  // Full check: every incremental field against its recomputation, every board
  // representation against the others. For tests and debugging only (slow).
  bool is_consistent(int* failedStep = nullptr) const;

  static void init_zobrist();
  // randomness (the "Randomness" option, 0 to 10): every entry moves by the same
  // random offset in -randomness .. randomness-1 in both halves; 0 keeps the tables.
  static void init_piece_square_tables(int randomness);

  // Board
  Piece piece_on(Square s) const { return board[s]; }
  PieceType type_of_piece_on(Square s) const { return type_of_piece(board[s]); }
  Color color_of_piece_on(Square s) const { return color_of_piece(board[s]); }
  bool square_is_empty(Square s) const { return board[s] == EMPTY; }
  bool square_is_occupied(Square s) const { return board[s] != EMPTY; }
  Value midgame_value_of_piece_on(Square s) const { return PieceValueMidgame[board[s]]; }
  Value endgame_value_of_piece_on(Square s) const { return PieceValueEndgame[board[s]]; }
  Color side_to_move() const { return sideToMove; }

  // Square sets
  Bitboard occupied_squares() const { return byTypeBB[0]; }
  Bitboard empty_squares() const { return ~byTypeBB[0]; }
  Bitboard pieces_of_color(Color c) const { return byColorBB[c]; }
  Bitboard pieces(PieceType pt) const { return byTypeBB[pt]; }
  Bitboard pieces(PieceType pt, Color c) const { return byTypeBB[pt] & byColorBB[c]; }
  Bitboard pieces(PieceType pt1, PieceType pt2) const { return byTypeBB[pt1] | byTypeBB[pt2]; }
  Bitboard pieces(PieceType pt1, PieceType pt2, Color c) const {
    return (byTypeBB[pt1] | byTypeBB[pt2]) & byColorBB[c];
  }

  // Piece lists
  int piece_count(Color c, PieceType pt) const { return pieceCount[c][pt]; }
  Square piece_list(Color c, PieceType pt, int i) const { return pieceList[c][pt][i]; }
  const Square* piece_list_begin(Color c, PieceType pt) const { return pieceList[c][pt]; }
  Square king_square(Color c) const { return pieceList[c][KING][0]; }

  // Rights
  Square ep_square() const { return st->epSquare; }
  bool can_castle_kingside(Color c) const { return (st->castleRights & (WHITE_OO << c)) != 0; }
  bool can_castle_queenside(Color c) const { return (st->castleRights & (WHITE_OOO << c)) != 0; }
  bool can_castle(Color c) const { return can_castle_kingside(c) || can_castle_queenside(c); }
  Square initial_kr_square(Color c) const { return relative_square(c, make_square(initialKRFile, RANK_1)); }
  Square initial_qr_square(Color c) const { return relative_square(c, make_square(initialQRFile, RANK_1)); }

  // Checks
  Bitboard checkers() const { return st->checkersBB; }
  bool is_check() const { return st->checkersBB != EmptyBoardBB; }
  PieceType captured_piece() const { return st->capture; }

  // Keys and incremental scores
  Key get_key() const { return st->key; }
  Key get_pawn_key() const { return st->pawnKey; }
  Key get_material_key() const { return st->materialKey; }
  Key get_exclusion_key() const { return st->key ^ zobExclusion; }
  Score value() const { return st->value; }
  Value non_pawn_material(Color c) const { return st->npMaterial[c]; }
  static Score pst_delta(Piece piece, Square from, Square to) {
    return PieceSquareTable[piece][to] - PieceSquareTable[piece][from];
  }
  int rule_50_counter() const { return st->rule50; }
  // Plies since the last reset of the key history (see do_move for the guard at its end).
  int game_ply() const { return gamePly; }

  // Moves: every StateInfo passed in belongs to the caller and must outlive the move.
  void do_move(Move m, StateInfo& newSt);
  void do_move(Move m, StateInfo& newSt, const CheckInfo& ci, bool moveIsCheck);
  void undo_move(Move m);
  void do_null_move(StateInfo& backupSt);
  void undo_null_move();

  // Attacks
  Bitboard attackers_to(Square s) const;
  Bitboard attacks_from(Piece p, Square s) const;
  template <PieceType Pt>
  Bitboard attacks_from(Square s) const;
  template <PieceType Pt>
  Bitboard attacks_from(Square s, Color c) const;
  Bitboard pinned_pieces(Color c) const;
  Bitboard discovered_check_candidates(Color c) const;

  // Legality and checks of pseudo-legal moves
  bool pl_move_is_legal(Move m, Bitboard pinned) const;
  // The movers whose moves pl_move_is_legal may refuse, en passant apart: the king
  // and the pinned pieces. Any other pseudo-legal move is legal as generated.
  Bitboard legality_suspects(Bitboard pinned) const { return pinned | SetMaskBB[king_square(sideToMove)]; }
  bool pl_move_is_evasion(Move m, Bitboard pinned) const;
  bool move_is_check(Move m) const;
  bool move_is_check(Move m, const CheckInfo& ci) const;
  bool move_attacks_square(Move m, Square s) const;

  // Move classification
  bool move_is_capture(Move m) const;
  bool move_is_capture_or_promotion(Move m) const;
  bool move_is_passed_pawn_push(Move m) const;

  // Pawn and piece queries
  bool pawn_is_passed(Color c, Square s) const {
    return !(pieces(PAWN, opposite_color(c)) & passed_pawn_mask(c, s));
  }
  static bool pawn_is_passed(Bitboard theirPawns, Color c, Square s) {
    return !(theirPawns & passed_pawn_mask(c, s));
  }
  bool opposite_colored_bishops() const;
  bool has_pawn_on_7th(Color c) const {
    return (pieces(PAWN, c) & relative_rank_bb(c, RANK_7)) != EmptyBoardBB;
  }

  // Exchange evaluation, draw, mate and mate threat (position_see.cpp)
  int see(Square from, Square to) const;
  int see(Move m) const;
  int see(Square to) const;
  int see_sign(Move m) const;
  bool is_draw() const;
  // Earlier occurrences of this position since the last irreversible move (the
  // recorded game history included): 2 means a threefold repetition.
  int repetitions() const;
  bool is_mate() const;
  bool has_mate_threat(Color c);

  // Recomputation from scratch of the incremental state (set-up and checks).
  Key compute_key() const;
  Key compute_pawn_key() const;
  Key compute_material_key() const;
  Score compute_value() const;
  Value compute_non_pawn_material(Color c) const;

  // Static tables, filled at start-up (piece-square tables again at every new game).
  static Key zobrist[2][8][64];
  static Key zobEp[64];
  static Key zobCastle[16];
  static Key zobMaterial[2][8][16];
  static Key zobSideToMove;
  static Key zobExclusion;
  static Score PieceSquareTable[16][64];

private:
  // Set-up
  void clear();
  void put_piece(Piece p, Square s);
  void allow_oo(Color c) { st->castleRights |= (WHITE_OO << c); }
  void allow_ooo(Color c) { st->castleRights |= (WHITE_OOO << c); }
  void build_castle_rights_mask();
  void compute_derived_state();
  bool parse_fen(const std::string& fen);
  bool board_is_playable() const;
  void find_checkers();
  Score pst(Color c, PieceType pt, Square s) const {
    return PieceSquareTable[piece_of_color_and_type(c, pt)][s];
  }

  // Move making
  void do_capture_move(Key& key, PieceType capture, Color them, Square to, bool ep);
  void do_castle_move(Move m);
  void move_castling_pieces(Color us, Square kfrom, Square rfrom, Square kto, Square rto);
  void undo_castle_move(Move m);
  void remove_from_piece_list(Color c, PieceType pt, Square s);
  template <bool FindPinned>
  Bitboard hidden_checkers(Color c) const;

  // Board
  Piece board[64];
  Bitboard byTypeBB[8];
  Bitboard byColorBB[2];
  int pieceCount[2][8];
  Square pieceList[2][8][16];
  int index[64];

  // Game state
  Color sideToMove;
  int gamePly;
  bool chess960;
  // history[i] = key at game ply i. Keys of plies at or beyond MaxGameLength are not
  // recorded (gamePly keeps counting); readers must skip indices >= MaxGameLength.
  Key history[MaxGameLength];
  int castleRightsMask[64];
  File initialKFile;
  File initialKRFile;
  File initialQRFile;
  StateInfo startState;
  StateInfo* st;
};

template <>
inline Bitboard Position::attacks_from<PAWN>(Square s, Color c) const {
  return StepAttackBB[piece_of_color_and_type(c, PAWN)][s];
}

template <>
inline Bitboard Position::attacks_from<KNIGHT>(Square s) const {
  return StepAttackBB[WN][s];
}

template <>
inline Bitboard Position::attacks_from<BISHOP>(Square s) const {
  return bishop_attacks_bb(s, occupied_squares());
}

template <>
inline Bitboard Position::attacks_from<ROOK>(Square s) const {
  return rook_attacks_bb(s, occupied_squares());
}

template <>
inline Bitboard Position::attacks_from<QUEEN>(Square s) const {
  return queen_attacks_bb(s, occupied_squares());
}

template <>
inline Bitboard Position::attacks_from<KING>(Square s) const {
  return StepAttackBB[WK][s];
}

// Whether m's mover stands on a square of b. The 64-bit form shifts instead of
// reading the square's mask: these tests run for nearly every move handed out.
inline bool mover_is_in(Bitboard b, Move m) {
#if defined(IS_64BIT)
  return (b >> ((int(m) >> 6) & 63)) & 1;
#else
  return bit_is_set(b, move_from(m)) != 0;
#endif
}

// Inline: it runs twice at every make and unmake in the checked build.
inline bool Position::is_ok(int* failedStep) const {
  int dummy;
  int& step = failedStep ? *failedStep : dummy;
  step = 1;

  if (!color_is_ok(sideToMove))
    return false;

  // A missing king leaves SQ_NONE in the list; test the square before reading the board.
  step++;
  if (!square_is_ok(king_square(WHITE)) || piece_on(king_square(WHITE)) != WK)
    return false;

  step++;
  if (!square_is_ok(king_square(BLACK)) || piece_on(king_square(BLACK)) != BK)
    return false;

  step++;
  if (!file_is_ok(initialKRFile) || !file_is_ok(initialQRFile))
    return false;

  step += 5;
  if (ep_square() != SQ_NONE && relative_rank(sideToMove, ep_square()) != RANK_6)
    return false;

  step = 0;
  return true;
}

#endif
