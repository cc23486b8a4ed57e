// Static exchange evaluation, draw detection, mate and one-move mate threats.
#include <algorithm>
#include <cassert>

#include "movegen/movegen.h"
#include "position/position.h"

namespace {

// Exchange values by piece code (and so by piece type for the white codes). The king
// is worth ten queens so that a king capture which would be answered is never chosen.
const int KingSeeValue = 25210;
// clang-format off
const int seeValues[18] = {
  0, 198, 817, 836, 1270, 2521, KingSeeValue, 0,
  0, 198, 817, 836, 1270, 2521, KingSeeValue, 0,
  0, 0
};
// clang-format on

}  // namespace

int Position::see(Move m) const {
  assert(move_is_ok(m));
  return see(move_from(m), move_to(m));
}

// Starts with the least valuable attacker of the side that does not own the piece on to.
int Position::see(Square to) const {
  assert(square_is_ok(to));
  // With nothing on the square there is no side to capture from and nothing to win.
  if (square_is_empty(to))
    return 0;
  return see(SQ_NONE, to);
}

int Position::see_sign(Move m) const {
  assert(move_is_ok(m));
  Square from = move_from(m);
  Square to = move_to(m);

  // Taking something at least as valuable as the mover can only gain: skip the exchange.
  if (type_of_piece_on(from) != KING && midgame_value_of_piece_on(to) >= midgame_value_of_piece_on(from))
    return 1;

  return see(from, to);
}

namespace {

// Every piece of either colour attacking to when the pieces on occ are the board.
inline Bitboard exchange_attackers(const Position& pos, Square to, Bitboard occ) {
  return (rook_attacks_bb(to, occ) & pos.pieces(ROOK, QUEEN)) |
         (bishop_attacks_bb(to, occ) & pos.pieces(BISHOP, QUEEN)) |
         (StepAttackBB[WN][to] & pos.pieces(KNIGHT)) | (StepAttackBB[WK][to] & pos.pieces(KING)) |
         (StepAttackBB[WP][to] & pos.pieces(PAWN, BLACK)) | (StepAttackBB[BP][to] & pos.pieces(PAWN, WHITE));
}

// The exchange after a first capture that can be answered: occ is the board after
// it, attackers the pieces still bearing on to, firstValue what it took, lastValue
// the piece now standing on to, c the side to answer. Out of line, so the quick
// answers before it run without this part's stack frame.
__attribute__((noinline)) int swap_off(const Position& pos, Square to, Bitboard occ, Bitboard attackers,
                                       int lastValue, int firstValue, Color c) {
  Bitboard stmAttackers, b;
  // One entry per capture in the sequence (at most one per piece on the board), plus the
  // closing king entry.
  int swapList[66];
  int n = 1;
  swapList[0] = firstValue;
  stmAttackers = attackers & pos.pieces_of_color(c);

  do {
    // The least valuable attacker of the side to capture takes next.
    PieceType pt;
    for (pt = PAWN; !(stmAttackers & pos.pieces(pt)); pt++)
      assert(pt < KING);

    b = stmAttackers & pos.pieces(pt);
    occ ^= (b & (0 - b));

    // Sliders behind the piece that just left the line join in. Only the line it
    // stood on can open: a diagonal for pawns and bishops, a rank or file for
    // rooks, either for queens and kings, none for knights.
    if (pt == PAWN || pt == BISHOP || pt >= QUEEN)
      attackers |= bishop_attacks_bb(to, occ) & pos.pieces(BISHOP, QUEEN);
    if (pt >= ROOK)
      attackers |= rook_attacks_bb(to, occ) & pos.pieces(ROOK, QUEEN);
    attackers &= occ;

    assert(n < 65);
    swapList[n] = lastValue - swapList[n - 1];
    n++;

    lastValue = seeValues[pt];
    c = opposite_color(c);
    stmAttackers = attackers & pos.pieces_of_color(c);

    // A king that captures into an attacked square would be taken: close the list so the
    // side making that capture never chooses it.
    if (pt == KING && stmAttackers) {
      swapList[n++] = KingSeeValue;
      break;
    }
  } while (stmAttackers);

  // Either side may stop capturing when going on would lose more.
  while (--n)
    swapList[n - 1] = std::min(swapList[n - 1], -swapList[n]);

  return swapList[0];
}

// The exchange on to begun by the piece on from (a real square here).
int exchange(const Position& pos, Square from, Square to) {
  Color us = pos.color_of_piece_on(from);
  Color them = opposite_color(us);
  Piece piece = pos.piece_on(from);
  Piece capture = pos.piece_on(to);
  Bitboard occ = pos.occupied_squares();

  // A king capture cannot be answered.
  if (type_of_piece(piece) == KING)
    return seeValues[capture];

  // En passant: the captured pawn is not on the target square. Only the side to move
  // can capture en passant.
  if (type_of_piece(piece) == PAWN && to == pos.ep_square() && color_of_piece(piece) == pos.side_to_move()) {
    Square capQq = (pos.side_to_move() == WHITE ? to - DELTA_N : to + DELTA_N);
    assert(capture == EMPTY);
    assert(pos.type_of_piece_on(capQq) == PAWN);
    clear_bit(&occ, capQq);
    capture = pos.piece_on(capQq);
  }

  clear_bit(&occ, from);
  Bitboard attackers = exchange_attackers(pos, to, occ);

  // Nothing defends the square: the capture wins its piece outright.
  if (!(attackers & pos.pieces_of_color(them)))
    return seeValues[capture];

  return swap_off(pos, to, occ, attackers & occ, seeValues[piece], seeValues[capture], them);
}

}  // namespace

int Position::see(Square from, Square to) const {
  assert(square_is_ok(from) || from == SQ_NONE);
  assert(square_is_ok(to));
  assert(from != SQ_NONE || square_is_occupied(to));

  if (from == SQ_NONE) {
    // No first capturer given: take the least valuable one of the side that does not
    // own the piece on to, lowest square first.
    Color us = opposite_color(color_of_piece_on(to));
    Bitboard stmAttackers = exchange_attackers(*this, to, occupied_squares()) & pieces_of_color(us);
    if (!stmAttackers)
      return 0;
    Bitboard b;
    for (PieceType pt = PAWN; pt <= KING; pt++)
      if ((b = stmAttackers & pieces(pt)) != EmptyBoardBB) {
        from = first_1(b);
        break;
      }
  }

  return exchange(*this, from, to);
}

bool Position::is_draw() const {
  // At most one minor piece and no pawns: nobody can mate.
  if (!pieces(PAWN) && non_pawn_material(WHITE) + non_pawn_material(BLACK) <= BishopValueMidgame)
    return true;

  // Fifty-move rule; a mate delivered on the hundredth ply still counts as a mate.
  if (st->rule50 > 100 || (st->rule50 == 100 && !is_check()))
    return true;

  // One earlier occurrence within the reversible stretch is enough; keys beyond the end
  // of the history are not recorded and so not compared.
  int e = std::min(std::min(gamePly, st->rule50), st->pliesFromNull);
  for (int i = 4; i <= e; i += 2) {
    int ply = gamePly - i;
    if (ply < MaxGameLength && history[ply] == st->key)
      return true;
  }

  return false;
}

int Position::repetitions() const {
  int n = 0;
  int e = std::min(std::min(gamePly, st->rule50), st->pliesFromNull);
  for (int i = 4; i <= e; i += 2) {
    int ply = gamePly - i;
    if (ply < MaxGameLength && history[ply] == st->key)
      n++;
  }
  return n;
}

bool Position::is_mate() const {
  MoveStack moves[MAX_MOVES];
  return is_check() && generate_moves(*this, moves, false) == moves;
}

bool Position::has_mate_threat(Color c) {
  if (is_check())
    return false;

  StateInfo st1, st2;
  bool nullMove = (side_to_move() != c);
  if (nullMove)
    do_null_move(st1);

  // Quiet checks and captures (promotions included); a full-size list so no
  // position can overflow it.
  MoveStack mlist[MAX_MOVES];
  Bitboard pinned = pinned_pieces(c);
  MoveStack* last = generate_non_capture_checks(*this, mlist);
  last = generate_captures(*this, last);
  assert(last - mlist <= MAX_MOVES);

  bool result = false;
  for (MoveStack* cur = mlist; cur != last; cur++) {
    Move move = cur->move;
    if (!move_is_castle(move) && !pl_move_is_legal(move, pinned))
      continue;

    do_move(move, st2);
    if (is_mate())
      result = true;
    undo_move(move);
  }

  if (nullMove)
    undo_null_move();

  return result;
}
