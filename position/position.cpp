// Position set-up, FEN, keys and piece-square tables (first bodies).
#include "position/position.h"

Key Position::zobrist[2][8][64];
Key Position::zobEp[64];
Key Position::zobCastle[16];
Key Position::zobMaterial[2][8][16];
Key Position::zobSideToMove;
Key Position::zobExclusion;
Score Position::PieceSquareTable[16][64];

CheckInfo::CheckInfo(const Position&) : ksq(SQ_NONE), dcCandidates(0), checkSq() {}

Position::Position(const Position& pos) { *this = pos; }
Position& Position::operator=(const Position& pos) {
  if (this != &pos) {
    for (int i = 0; i < 64; i++) board[i] = pos.board[i];
  }
  st = &startState;
  return *this;
}
Position::Position(const std::string& fen) { from_fen(fen); }
bool Position::from_fen(const std::string&) { clear(); return true; }
std::string Position::to_fen() const { return std::string(); }
void Position::print(Move) const {}
void Position::flipped_copy(const Position&) { clear(); }
void Position::detach() {}
bool Position::is_ok(int* failedStep) const { if (failedStep) *failedStep = 0; return true; }
bool Position::is_consistent(int* failedStep) const { if (failedStep) *failedStep = 0; return true; }
void Position::init_zobrist() {}
void Position::init_piece_square_tables() {}
void Position::clear() { st = &startState; startState = StateInfo(); startState.epSquare = SQ_NONE; }
void Position::put_piece(Piece, Square) {}
void Position::build_castle_rights_mask() {}
void Position::compute_derived_state() {}
bool Position::parse_fen(const std::string&) { return true; }
bool Position::board_is_playable() const { return true; }
void Position::find_checkers() {}
Key Position::compute_key() const { return 0; }
Key Position::compute_pawn_key() const { return 0; }
Key Position::compute_material_key() const { return 0; }
Score Position::compute_value() const { return SCORE_ZERO; }
Value Position::compute_non_pawn_material(Color) const { return VALUE_DRAW; }
void Position::do_move(Move, StateInfo&) {}
void Position::do_move(Move, StateInfo&, const CheckInfo&, bool) {}
void Position::undo_move(Move) {}
void Position::do_null_move(StateInfo&) {}
void Position::undo_null_move() {}
Bitboard Position::attackers_to(Square) const { return 0; }
Bitboard Position::attacks_from(Piece, Square) const { return 0; }
Bitboard Position::pinned_pieces(Color) const { return 0; }
Bitboard Position::discovered_check_candidates(Color) const { return 0; }
bool Position::pl_move_is_legal(Move, Bitboard) const { return true; }
bool Position::pl_move_is_evasion(Move, Bitboard) const { return true; }
bool Position::move_is_check(Move) const { return false; }
bool Position::move_is_check(Move, const CheckInfo&) const { return false; }
bool Position::move_attacks_square(Move, Square) const { return false; }
bool Position::move_is_capture(Move) const { return false; }
bool Position::move_is_capture_or_promotion(Move) const { return false; }
bool Position::move_is_passed_pawn_push(Move) const { return false; }
bool Position::opposite_colored_bishops() const { return false; }
void Position::do_capture_move(Key&, PieceType, Color, Square, bool) {}
void Position::do_castle_move(Move) {}
void Position::undo_castle_move(Move) {}
