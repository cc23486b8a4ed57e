// Making and taking back moves with incremental updates, and the attack, pin,
// check and legality queries built on the board.
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/prefetch.h"
#include "position/position.h"

// Moves are made on the board in place, while keys, score, rights and checkers go into a StateInfo
// record that the caller supplies and that is chained to the one before. A caller builds a
// CheckInfo for the current position, asks move_is_check about a pseudo-legal move and passes both
// results to do_move, so they must be worked out before the board changes. undo_move reverses the
// board by hand and gets the rest back by stepping to the previous record, so moves must be taken
// back in reverse order. The legality and check tests leave the board untouched and try a move on
// a copy of the occupancy where lines may open.
CheckInfo::CheckInfo(const Position& pos) {
  Color us = pos.side_to_move();
  Color them = opposite_color(us);

  ksq = pos.king_square(them);
  dcCandidates = pos.discovered_check_candidates(us);

  checkSq[NO_PIECE_TYPE] = EmptyBoardBB;
  // Attacks are looked up backwards from the king with a pawn of its own colour. With a black king
  // on e8 a black pawn there would hit d7 and f7, which are the squares from which a white pawn
  // attacks e8.
  checkSq[PAWN] = pos.attacks_from<PAWN>(ksq, them);
  checkSq[KNIGHT] = pos.attacks_from<KNIGHT>(ksq);
  checkSq[BISHOP] = pos.attacks_from<BISHOP>(ksq);
  checkSq[ROOK] = pos.attacks_from<ROOK>(ksq);
  checkSq[QUEEN] = checkSq[BISHOP] | checkSq[ROOK];
  // A king never gives direct check, and the entries that belong to no piece are emptied too, so
  // that indexing with a piece type never reads an unset value.
  checkSq[KING] = EmptyBoardBB;
  checkSq[7] = EmptyBoardBB;
}

// ---------------------------------------------------------------------------
// Attack queries

Bitboard Position::attackers_to(Square s) const {
  // Works backwards from s: white pawns are found with the attack pattern of a black pawn on s,
  // and the reverse. The result mixes both colours, so callers mask it with the side they want.
  return (StepAttackBB[BP][s] & pieces(PAWN, WHITE)) | (StepAttackBB[WP][s] & pieces(PAWN, BLACK)) |
         (StepAttackBB[WN][s] & pieces(KNIGHT)) | (StepAttackBB[WK][s] & pieces(KING)) |
         (rook_attacks_bb(s, occupied_squares()) & pieces(ROOK, QUEEN)) |
         (bishop_attacks_bb(s, occupied_squares()) & pieces(BISHOP, QUEEN));
}

Bitboard Position::attacks_from(Piece p, Square s) const {
  switch (p) {
    case WP:
    case BP: return StepAttackBB[p][s];
    case WN:
    case BN: return StepAttackBB[WN][s];
    case WB:
    case BB: return bishop_attacks_bb(s, occupied_squares());
    case WR:
    case BR: return rook_attacks_bb(s, occupied_squares());
    case WQ:
    case BQ: return queen_attacks_bb(s, occupied_squares());
    case WK:
    case BK: return StepAttackBB[WK][s];
    default: return EmptyBoardBB;
  }
}

// Pieces of colour c that stand alone between a slider and a king: with FindPinned
// the sliders are the opponent's aimed at c's king (pins), otherwise c's own aimed
// at the opponent's king (discovered-check candidates).
template <bool FindPinned>
Bitboard Position::hidden_checkers(Color c) const {
  Color kingColor = FindPinned ? c : opposite_color(c);
  Color sliderColor = FindPinned ? opposite_color(c) : c;
  Square ksq = king_square(kingColor);

  Bitboard pinners = (pieces(ROOK, QUEEN, sliderColor) & RookPseudoAttacks[ksq]) |
                     (pieces(BISHOP, QUEEN, sliderColor) & BishopPseudoAttacks[ksq]);
  // A checking slider has no piece between itself and the king, so it pins nothing. Dropping it
  // here saves a pass of the loop and does not change the result.
  if (FindPinned)
    pinners &= ~st->checkersBB;

  Bitboard result = EmptyBoardBB;
  while (pinners) {
    Square s = pop_1st_bit(&pinners);
    Bitboard b = squares_between(s, ksq) & occupied_squares();
    // b & (b - 1) removes the lowest bit, so it is zero only when a single piece stands between.
    // With a white rook on e1, a white knight on e4 and the black king on e8, b holds just e4 and
    // the knight is a candidate; a further piece on e6 makes two bits and neither counts.
    if (b && !(b & (b - 1)) && (b & pieces_of_color(c)))
      result |= b;
  }
  return result;
}

Bitboard Position::pinned_pieces(Color c) const { return hidden_checkers<true>(c); }

Bitboard Position::discovered_check_candidates(Color c) const { return hidden_checkers<false>(c); }

bool Position::move_attacks_square(Move m, Square s) const {
  Square from = move_from(m), to = move_to(m);
  Piece piece = piece_on(from);

  if (bit_is_set(attacks_from(piece, to), s))
    return true;

  // A slider behind the moving piece that now sees s through the vacated square.
  Color us = color_of_piece(piece);
  Bitboard occ = occupied_squares();
  clear_bit(occ, from);
  set_bit(occ, to);
  Bitboard xray = (bishop_attacks_bb(s, occ) & pieces(BISHOP, QUEEN, us)) |
                  (rook_attacks_bb(s, occ) & pieces(ROOK, QUEEN, us));
  // Sliders that already see s on the current board are removed, so only a line opened by the move
  // counts. This also removes the mover itself, whose bit is still on from in the piece sets.
  return (xray & ~attacks_from<QUEEN>(s)) != EmptyBoardBB;
}

// ---------------------------------------------------------------------------
// Legality of pseudo-legal moves

bool Position::pl_move_is_legal(Move m, Bitboard pinned) const {
  // The generator emits castling only when it is fully legal.
  if (move_is_castle(m))
    return true;

  Color us = side_to_move(), them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  Square ksq = king_square(us);

  if (move_is_ep(m)) {
    // Both pawns leave their rank at once: test the lines through the king afresh.
    Square capsq = make_square(square_file(to), square_rank(from));
    // The pin set misses this case because two pieces stand between slider and king. With a white
    // king on a5, white pawn on b5, black pawn on c5 and black rook on h5, b5xc6 empties both b5
    // and c5 and exposes the king along the rank.
    Bitboard b = occupied_squares();
    clear_bit(b, from);
    clear_bit(b, capsq);
    set_bit(b, to);
    return !(rook_attacks_bb(ksq, b) & pieces(ROOK, QUEEN, them)) &&
           !(bishop_attacks_bb(ksq, b) & pieces(BISHOP, QUEEN, them));
  }

  // The king is still on the board at from and hides the squares behind it from a checking slider.
  // That matters only when in check, and pl_move_is_evasion refuses those steps before calling
  // here.
  if (from == ksq)
    return !(attackers_to(to) & pieces_of_color(them));

  // A pinned piece may still move along its pin line. With the king on e1, our rook on e3 and an
  // enemy rook on e8, e3-e5 keeps the direction to the king and is legal, while e3-c3 changes it
  // and is not.
  return !pinned || !bit_is_set(pinned, from) ||
         direction_between_squares(from, ksq) == direction_between_squares(to, ksq);
}

bool Position::pl_move_is_evasion(Move m, Bitboard pinned) const {
  assert(is_check());

  Color us = side_to_move();
  Square from = move_from(m), to = move_to(m);
  Square ksq = king_square(us);
  Bitboard checkers = st->checkersBB;

  if (move_is_castle(m))
    return true;

  if (from != ksq) {
    // En passant skips the target test because the captured pawn is not on to. If a black pawn
    // that just reached d5 checks a king on e4, e5xd6 removes the checker though d6 is neither the
    // checker's square nor between; pl_move_is_legal then tests the lines.
    if (!move_is_ep(m)) {
      // Only a single check can be blocked or captured.
      if (checkers & (checkers - 1))
        return false;
      Square checksq = first_1(checkers);
      if (!bit_is_set(squares_between(checksq, ksq) | checkers, to))
        return false;
    }
  } else {
    // The king may not step along a checking line away from the slider.
    Bitboard sliderAttacks = EmptyBoardBB;
    Bitboard b = checkers;
    while (b) {
      Square s = pop_1st_bit(&b);
      switch (type_of_piece_on(s)) {
        // Empty-board attacks run through the king, so the square behind it on the checking line
        // is covered as well.
        case ROOK: sliderAttacks |= RookPseudoAttacks[s]; break;
        case BISHOP: sliderAttacks |= BishopPseudoAttacks[s]; break;
        case QUEEN:
          // Only the checking line may ignore blockers; the queen's other lines need the real
          // occupancy. With a queen on d8 checking a king on e7 and a piece on d7, the king may go
          // to d6, which empty-board rook attacks would wrongly refuse.
          if (direction_is_straight(s, ksq))
            sliderAttacks |= RookPseudoAttacks[s] | bishop_attacks_bb(s, occupied_squares());
          else
            sliderAttacks |= BishopPseudoAttacks[s] | rook_attacks_bb(s, occupied_squares());
          break;
        default: break;
      }
    }
    if (bit_is_set(sliderAttacks, to))
      return false;
  }
  return pl_move_is_legal(m, pinned);
}

// ---------------------------------------------------------------------------
// Checks

bool Position::move_is_check(Move m) const { return move_is_check(m, CheckInfo(*this)); }

// Expects a pseudo-legal move of the side to move and a ci built from this same position; a ci
// from before an earlier move would give wrong answers.
bool Position::move_is_check(Move m, const CheckInfo& ci) const {
  Color us = side_to_move();
  Square from = move_from(m), to = move_to(m);
  Square ksq = ci.ksq;
  PieceType pt = type_of_piece_on(from);

  // Direct check
  if (bit_is_set(ci.checkSq[pt], to))
    return true;

  // Discovered check: a pawn or king may stay on the line it blocks
  if (ci.dcCandidates && bit_is_set(ci.dcCandidates, from)) {
    // A knight cannot stay on the line, and a slider able to move along it would already be
    // attacking the king. So any candidate other than a pawn or king uncovers the check wherever
    // it goes.
    if (pt != PAWN && pt != KING)
      return true;
    if (direction_between_squares(from, ksq) != direction_between_squares(to, ksq))
      return true;
  }

  if (!move_is_special(m))
    return false;

  if (move_is_promotion(m)) {
    // The pawn's old square must be empty, since the new piece may look back through it: after
    // e7-e8 a queen checks a king on e5 only because e7 has been vacated.
    Bitboard occ = occupied_squares();
    clear_bit(occ, from);
    switch (move_promotion_piece(m)) {
      case KNIGHT: return bit_is_set(StepAttackBB[WN][to], ksq) != 0;
      case BISHOP: return bit_is_set(bishop_attacks_bb(to, occ), ksq) != 0;
      case ROOK: return bit_is_set(rook_attacks_bb(to, occ), ksq) != 0;
      case QUEEN: return bit_is_set(queen_attacks_bb(to, occ), ksq) != 0;
      default: return false;
    }
  }

  if (move_is_ep(m)) {
    // The captured pawn also leaves the board and may open a line to their king. It is not one of
    // our pieces, so dcCandidates does not cover it and the lines are tested afresh.
    Square capsq = make_square(square_file(to), square_rank(from));
    Bitboard b = occupied_squares();
    clear_bit(b, from);
    clear_bit(b, capsq);
    set_bit(b, to);
    return (rook_attacks_bb(ksq, b) & pieces(ROOK, QUEEN, us)) ||
           (bishop_attacks_bb(ksq, b) & pieces(BISHOP, QUEEN, us));
  }

  if (move_is_castle(m)) {
    // A castling move is stored as king takes own rook, so to is the rook's starting square.
    // Comparing the two squares gives the side for either colour, since both lie on one rank: e1 <
    // h1 leads to g1 and f1, and e8 < h8 to g8 and f8.
    Square kfrom = from, rfrom = to;
    bool kingSide = kfrom < rfrom;
    Square kto = relative_square(us, kingSide ? SQ_G1 : SQ_C1);
    Square rto = relative_square(us, kingSide ? SQ_F1 : SQ_D1);
    Bitboard b = occupied_squares();
    clear_bit(b, kfrom);
    clear_bit(b, rfrom);
    set_bit(b, kto);
    set_bit(b, rto);
    return bit_is_set(rook_attacks_bb(rto, b), ksq) != 0;
  }

  return false;
}

// ---------------------------------------------------------------------------
// Move classification and small queries

bool Position::move_is_capture(Move m) const {
  // The target of a castling move holds our own rook, so the occupancy test below would call it a
  // capture.
  if (move_is_castle(m))
    return false;
  return move_is_ep(m) || square_is_occupied(move_to(m));
}

bool Position::move_is_capture_or_promotion(Move m) const {
  if (move_is_castle(m))
    return false;
  return move_is_ep(m) || move_is_promotion(m) || square_is_occupied(move_to(m));
}

// The test looks from the target square, and a pawn capture that lands on a passed square counts
// as well as a push.
bool Position::move_is_passed_pawn_push(Move m) const {
  Color us = side_to_move();
  return piece_on(move_from(m)) == piece_of_color_and_type(us, PAWN) && pawn_is_passed(us, move_to(m));
}

bool Position::opposite_colored_bishops() const {
  return pieceCount[WHITE][BISHOP] == 1 && pieceCount[BLACK][BISHOP] == 1 &&
         square_color(pieceList[WHITE][BISHOP][0]) != square_color(pieceList[BLACK][BISHOP][0]);
}

// ---------------------------------------------------------------------------
// Making and taking back moves

// Takes the piece on s off its list: the last piece of the list fills its slot,
// so the list stays packed and ends with SQ_NONE.
inline void Position::remove_from_piece_list(Color c, PieceType pt, Square s) {
  // index[s] must still be valid on entry. Removing d1 from the list a1, d1, h1 drops the count to
  // 2, gives h1 slot 1 and sets slot 2 to SQ_NONE. If s is itself the last entry it is first
  // written onto itself and then cleared.
  int lastIndex = --pieceCount[c][pt];
  Square lastSq = pieceList[c][pt][lastIndex];
  index[lastSq] = index[s];
  pieceList[c][pt][index[lastSq]] = lastSq;
  pieceList[c][pt][lastIndex] = SQ_NONE;
}

void Position::do_move(Move m, StateInfo& newSt) {
  CheckInfo ci(*this);
  do_move(m, newSt, ci, move_is_check(m, ci));
}

// ci must describe the position before the move, and moveIsCheck must be right: when it is false
// the new record gets no checkers without any test.
void Position::do_move(Move m, StateInfo& newSt, const CheckInfo& ci, bool moveIsCheck) {
  assert(is_ok());
  assert(m != MOVE_NONE && m != MOVE_NULL);

  Key key = st->key;

  // The eight-field block moves forward in one copy. A caller that reuses the
  // current record (and never takes the move back) keeps its chain as it was.
  if (&newSt != st) {
    std::memcpy(static_cast<void*>(&newSt), static_cast<const void*>(st), offsetof(StateInfo, key));
    newSt.previous = st;
    st = &newSt;
  }

  // Keys past the end of the history are not recorded; repetition tests skip them.
  if (gamePly < MaxGameLength)
    history[gamePly] = key;
  gamePly++;

  key ^= zobSideToMove;
  st->rule50++;
  st->pliesFromNull++;

  if (move_is_castle(m)) {
    // do_castle_move picks the key up from the record, so the side-to-move change made so far has
    // to be stored first.
    st->key = key;
    do_castle_move(m);
    return;
  }

  Color us = side_to_move(), them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  bool ep = move_is_ep(m);
  bool pm = move_is_promotion(m);
  Piece piece = piece_on(from);
  PieceType pt = type_of_piece(piece);
  PieceType capture = ep ? PAWN : type_of_piece_on(to);

  assert(color_of_piece_on(from) == us);
  assert(square_is_empty(to) || color_of_piece_on(to) == them);
  assert(capture != KING);

  // Must run before the mover arrives, because the captured piece's list slot is found through
  // index[to], which the mover overwrites below.
  if (capture)
    do_capture_move(key, capture, them, to, ep);

  key ^= zobrist[us][pt][from] ^ zobrist[us][pt][to];

  if (st->epSquare != SQ_NONE) {
    key ^= zobEp[st->epSquare];
    st->epSquare = SQ_NONE;
  }

  // Each mask holds the rights that survive a move touching that square; from covers a piece
  // leaving and to a piece captured there. With rights 10 and cm 14, 10 & 14 is still 10, so
  // nothing is lost and the key is left alone.
  int cm = castleRightsMask[from] & castleRightsMask[to];
  if (cm != ALL_CASTLES && (st->castleRights & cm) != st->castleRights) {
    key ^= zobCastle[st->castleRights];
    st->castleRights &= cm;
    key ^= zobCastle[st->castleRights];
  }

  // Only a hint: the key may still change by a new en-passant square or a promotion.
  prefetch_key(key);

  Bitboard moveBB = make_move_bb(from, to);
  do_move_bb(byColorBB[us], moveBB);
  do_move_bb(byTypeBB[pt], moveBB);
  do_move_bb(byTypeBB[0], moveBB);
  board[to] = piece;
  board[from] = EMPTY;
  index[to] = index[from];
  pieceList[us][pt][index[to]] = to;

  if (pt == PAWN) {
    st->rule50 = 0;
    st->pawnKey ^= zobrist[us][PAWN][from] ^ zobrist[us][PAWN][to];

    // A double step gives an en-passant square only when an enemy pawn can use it.
    if (std::abs(int(to) - int(from)) == 16) {
      Square epSq = Square((int(from) + int(to)) / 2);
      // One of our pawns on the skipped square would attack exactly the squares from which an
      // enemy pawn can capture there. After e2-e4 the square is e3 and black pawns are looked for
      // on d4 and f4.
      if (StepAttackBB[piece_of_color_and_type(us, PAWN)][epSq] & pieces(PAWN, them)) {
        st->epSquare = epSq;
        key ^= zobEp[epSq];
      }
    }
  }

  st->value += pst_delta(piece, from, to);
  st->capture = capture;

  if (pm) {
    PieceType prom = move_promotion_piece(m);
    Piece promPiece = piece_of_color_and_type(us, prom);
    Piece pawn = piece_of_color_and_type(us, PAWN);

    clear_bit(byTypeBB[PAWN], to);
    set_bit(byTypeBB[prom], to);
    board[to] = promPiece;

    // Counts are read before the lists change. With three pawns and one queen, promoting to a
    // queen toggles the entry for the third pawn and the entry for a second queen.
    st->materialKey ^= zobMaterial[us][PAWN][pieceCount[us][PAWN]] ^
                       zobMaterial[us][prom][pieceCount[us][prom] + 1];

    remove_from_piece_list(us, PAWN, to);

    index[to] = pieceCount[us][prom];
    pieceList[us][prom][index[to]] = to;
    pieceCount[us][prom]++;

    // The steps above already entered the mover as a pawn on to, in key, pawn key and score, so
    // that pawn is taken out again here.
    key ^= zobrist[us][PAWN][to] ^ zobrist[us][prom][to];
    st->pawnKey ^= zobrist[us][PAWN][to];
    st->value += PieceSquareTable[promPiece][to] - PieceSquareTable[pawn][to];
    st->npMaterial[us] += piece_value_midgame(prom);
  }

  st->key = key;

  st->checkersBB = EmptyBoardBB;
  if (moveIsCheck) {
    // En passant and promotion are not described by ci, which knows neither the removed pawn nor
    // the new piece, so the checkers are collected from the finished board.
    if (ep || pm)
      st->checkersBB = attackers_to(king_square(them)) & pieces_of_color(us);
    else {
      if (bit_is_set(ci.checkSq[pt], to))
        set_bit(st->checkersBB, to);

      if (ci.dcCandidates && bit_is_set(ci.dcCandidates, from)) {
        // A rook that blocked a rank or file would already give check itself, so it can only
        // uncover a diagonal; a bishop likewise only a rank or file. Other movers try both.
        if (pt != ROOK)
          st->checkersBB |= rook_attacks_bb(ci.ksq, occupied_squares()) & pieces(ROOK, QUEEN, us);
        if (pt != BISHOP)
          st->checkersBB |= bishop_attacks_bb(ci.ksq, occupied_squares()) & pieces(BISHOP, QUEEN, us);
      }
    }
  }

  sideToMove = them;
  // Scores are from White's side, and handing over the move shifts them by one full TempoValue.
  st->value += us == WHITE ? -TempoValue : TempoValue;

  assert(is_ok());
}

// Updates the caller's local key through the reference, not st->key. board[to] is cleared only for
// en passant, where the pawn stands one rank behind to; otherwise the mover overwrites it.
void Position::do_capture_move(Key& key, PieceType capture, Color them, Square to, bool ep) {
  Square capsq = to;
  if (ep) {
    capsq = them == BLACK ? to - DELTA_N : to + DELTA_N;
    assert(piece_on(capsq) == piece_of_color_and_type(them, PAWN));
    board[capsq] = EMPTY;
  }

  clear_bit(byColorBB[them], capsq);
  clear_bit(byTypeBB[capture], capsq);
  clear_bit(byTypeBB[0], capsq);

  key ^= zobrist[them][capture][capsq];
  st->value -= PieceSquareTable[piece_of_color_and_type(them, capture)][capsq];

  if (capture == PAWN)
    st->pawnKey ^= zobrist[them][PAWN][capsq];
  else
    st->npMaterial[them] -= piece_value_midgame(capture);

  // The key entry is chosen by the count that includes the captured piece, so this must come
  // before the removal lowers it.
  st->materialKey ^= zobMaterial[them][capture][pieceCount[them][capture]];

  remove_from_piece_list(them, capture, capsq);

  st->rule50 = 0;
}

// Moves our king and castling rook between their squares, either way. Both
// pieces leave before either arrives: in Chess960 a target may be a source.
void Position::move_castling_pieces(Color us, Square kfrom, Square rfrom, Square kto, Square rto) {
  Piece king = piece_of_color_and_type(us, KING);
  Piece rook = piece_of_color_and_type(us, ROOK);

  clear_bit(byColorBB[us], kfrom);
  clear_bit(byColorBB[us], rfrom);
  clear_bit(byTypeBB[KING], kfrom);
  clear_bit(byTypeBB[ROOK], rfrom);
  clear_bit(byTypeBB[0], kfrom);
  clear_bit(byTypeBB[0], rfrom);
  set_bit(byColorBB[us], kto);
  set_bit(byColorBB[us], rto);
  set_bit(byTypeBB[KING], kto);
  set_bit(byTypeBB[ROOK], rto);
  set_bit(byTypeBB[0], kto);
  set_bit(byTypeBB[0], rto);

  board[rfrom] = board[kfrom] = EMPTY;
  board[kto] = king;
  board[rto] = rook;

  // Both slots are read before either is written. With the king on f1 and rook on g1 the two swap
  // squares, and writing index[kto] first would destroy the rook's slot.
  int kIndex = index[kfrom], rIndex = index[rfrom];
  pieceList[us][KING][kIndex] = kto;
  pieceList[us][ROOK][rIndex] = rto;
  index[kto] = kIndex;
  index[rto] = rIndex;
}

void Position::do_castle_move(Move m) {
  Color us = side_to_move(), them = opposite_color(us);
  Square kfrom = move_from(m), rfrom = move_to(m);
  bool kingSide = kfrom < rfrom;
  Square kto = relative_square(us, kingSide ? SQ_G1 : SQ_C1);
  Square rto = relative_square(us, kingSide ? SQ_F1 : SQ_D1);
  Piece king = piece_of_color_and_type(us, KING);
  Piece rook = piece_of_color_and_type(us, ROOK);

  assert(piece_on(kfrom) == king);
  assert(piece_on(rfrom) == rook);

  st->capture = NO_PIECE_TYPE;

  move_castling_pieces(us, kfrom, rfrom, kto, rto);

  st->value += pst_delta(king, kfrom, kto);
  st->value += pst_delta(rook, rfrom, rto);

  Key key = st->key;
  key ^= zobrist[us][KING][kfrom] ^ zobrist[us][KING][kto];
  key ^= zobrist[us][ROOK][rfrom] ^ zobrist[us][ROOK][rto];

  if (st->epSquare != SQ_NONE) {
    key ^= zobEp[st->epSquare];
    st->epSquare = SQ_NONE;
  }

  key ^= zobCastle[st->castleRights];
  st->castleRights &= castleRightsMask[kfrom];
  key ^= zobCastle[st->castleRights];

  st->key = key;
  prefetch_key(key);

  st->rule50 = 0;
  st->checkersBB = attackers_to(king_square(them)) & pieces_of_color(us);

  sideToMove = them;
  st->value += us == WHITE ? -TempoValue : TempoValue;

  assert(is_ok());
}

void Position::undo_move(Move m) {
  assert(m != MOVE_NONE && m != MOVE_NULL);

  // The side is switched back first, so that us below means the player who made m.
  sideToMove = opposite_color(sideToMove);
  gamePly--;

  if (move_is_castle(m)) {
    undo_castle_move(m);
    return;
  }

  Color us = side_to_move(), them = opposite_color(us);
  Square from = move_from(m), to = move_to(m);
  PieceType pt = type_of_piece_on(to);

  // The piece turns back into a pawn while still on to, so the common code below can move it home
  // as a pawn. board[to] needs no change here because it is emptied there.
  if (move_is_promotion(m)) {
    PieceType prom = move_promotion_piece(m);
    assert(pt == prom);

    clear_bit(byTypeBB[prom], to);
    set_bit(byTypeBB[PAWN], to);

    remove_from_piece_list(us, prom, to);

    index[to] = pieceCount[us][PAWN];
    pieceList[us][PAWN][index[to]] = to;
    pieceCount[us][PAWN]++;

    pt = PAWN;
  }

  Bitboard moveBB = make_move_bb(from, to);
  do_move_bb(byColorBB[us], moveBB);
  do_move_bb(byTypeBB[pt], moveBB);
  do_move_bb(byTypeBB[0], moveBB);
  board[from] = piece_of_color_and_type(us, pt);
  board[to] = EMPTY;
  index[from] = index[to];
  pieceList[us][pt][index[from]] = from;

  // The mover has to be gone from to first, since an ordinary capture puts its piece back on that
  // square and reuses its index entry. The piece joins the end of its list, so the list order can
  // differ from before the move.
  PieceType capture = st->capture;
  if (capture) {
    Square capsq = to;
    if (move_is_ep(m))
      capsq = them == BLACK ? to - DELTA_N : to + DELTA_N;

    set_bit(byColorBB[them], capsq);
    set_bit(byTypeBB[capture], capsq);
    set_bit(byTypeBB[0], capsq);
    board[capsq] = piece_of_color_and_type(them, capture);
    index[capsq] = pieceCount[them][capture];
    pieceList[them][capture][index[capsq]] = capsq;
    pieceCount[them][capture]++;
  }

  // Keys, score, rights, counters and checkers need no reverse arithmetic: the previous record
  // still holds them as they were.
  st = st->previous;

  assert(is_ok());
}

void Position::undo_castle_move(Move m) {
  Color us = side_to_move();
  Square kfrom = move_from(m), rfrom = move_to(m);
  bool kingSide = kfrom < rfrom;
  Square kto = relative_square(us, kingSide ? SQ_G1 : SQ_C1);
  Square rto = relative_square(us, kingSide ? SQ_F1 : SQ_D1);

  assert(piece_on(kto) == piece_of_color_and_type(us, KING));
  assert(piece_on(rto) == piece_of_color_and_type(us, ROOK));

  move_castling_pieces(us, kto, rto, kfrom, rfrom);

  st = st->previous;

  assert(is_ok());
}

// Unlike do_move, st keeps pointing at the same record and backupSt is linked in behind it. Only
// the five fields set below are valid in backupSt. The checkers stay empty, which is why the side
// to move may not be in check.
void Position::do_null_move(StateInfo& backupSt) {
  assert(is_ok());
  assert(!is_check());

  // The current record is changed in place; backupSt keeps what changes.
  backupSt.key = st->key;
  backupSt.epSquare = st->epSquare;
  backupSt.value = st->value;
  backupSt.previous = st->previous;
  backupSt.pliesFromNull = st->pliesFromNull;
  st->previous = &backupSt;

  if (gamePly < MaxGameLength)
    history[gamePly] = st->key;

  if (st->epSquare != SQ_NONE)
    st->key ^= zobEp[st->epSquare];
  st->key ^= zobSideToMove;
  prefetch_key(st->key);

  st->value += sideToMove == WHITE ? -TempoValue : TempoValue;
  sideToMove = opposite_color(sideToMove);
  st->epSquare = SQ_NONE;
  st->rule50++;
  st->pliesFromNull = 0;
  gamePly++;

  assert(is_ok());
}

// Moves made after the null move must already be taken back, so that st->previous is the backup
// record. rule50 was not saved and is simply counted down.
void Position::undo_null_move() {
  assert(is_ok());
  assert(!is_check());

  const StateInfo* backup = st->previous;
  st->key = backup->key;
  st->epSquare = backup->epSquare;
  st->value = backup->value;
  st->pliesFromNull = backup->pliesFromNull;
  st->previous = backup->previous;

  sideToMove = opposite_color(sideToMove);
  st->rule50--;
  gamePly--;

  assert(is_ok());
}
