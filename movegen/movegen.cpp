// Move generation by kind (captures, quiet moves, quiet checks, evasions), the
// full legal lists and the legality tests of single moves.
#include "movegen/movegen.h"

#include <cassert>

#include "core/bitboard.h"
#include "position/position.h"

namespace {

// Selects the variant of the pawn generator.
enum MoveType { CAPTURE = 0, NON_CAPTURE = 1, CHECK = 2, EVASION = 3 };

enum CastlingSide { KING_SIDE = 0, QUEEN_SIDE = 1 };

// Shifts a whole pawn set one step; the diagonal shifts drop pawns that would
// wrap around the board edge.
template <SquareDelta Delta>
inline Bitboard move_pawns(Bitboard p) {
  return Delta == DELTA_N    ? p << 8
         : Delta == DELTA_S  ? p >> 8
         : Delta == DELTA_NE ? (p << 9) & ~FileABB
         : Delta == DELTA_SE ? (p >> 7) & ~FileABB
         : Delta == DELTA_NW ? (p << 7) & ~FileHBB
         : Delta == DELTA_SW ? (p >> 9) & ~FileHBB
                             : p;
}

inline MoveStack* add(MoveStack* mlist, Move m) {
  (mlist++)->move = m;
  return mlist;
}

// Every set member of b as the destination of a move from `from`.
inline MoveStack* add_moves_from(MoveStack* mlist, Square from, Bitboard b) {
  while (b)
    (mlist++)->move = make_move(from, pop_1st_bit(&b));
  return mlist;
}

template <PieceType Pt>
inline Bitboard piece_attacks(const Position& pos, Square s) {
  return Pt == KNIGHT   ? StepAttackBB[WN][s]
         : Pt == BISHOP ? bishop_attacks_bb(s, pos.occupied_squares())
         : Pt == ROOK   ? rook_attacks_bb(s, pos.occupied_squares())
         : Pt == QUEEN  ? queen_attacks_bb(s, pos.occupied_squares())
                        : StepAttackBB[WK][s];
}

// Moves of every piece of one type onto target, pieces in piece-list order. With a
// Sparse target (the few squares that answer a check) a slider whose lines miss it
// is passed over without its attacks being looked up.
template <PieceType Pt, bool Sparse = false>
MoveStack* generate_piece_moves(const Position& pos, MoveStack* mlist, Color us, Bitboard target) {
  const Square* pl = pos.piece_list_begin(us, Pt);
  for (Square from = *pl; from != SQ_NONE; from = *++pl) {
    if (Sparse && Pt == BISHOP && !(BishopPseudoAttacks[from] & target))
      continue;
    if (Sparse && Pt == ROOK && !(RookPseudoAttacks[from] & target))
      continue;
    if (Sparse && Pt == QUEEN && !(QueenPseudoAttacks[from] & target))
      continue;
    mlist = add_moves_from(mlist, from, piece_attacks<Pt>(pos, from) & target);
  }
  return mlist;
}

template <>
MoveStack* generate_piece_moves<KING>(const Position& pos, MoveStack* mlist, Color us, Bitboard target) {
  Square from = pos.king_square(us);
  return add_moves_from(mlist, from, StepAttackBB[WK][from] & target);
}

// The promotions of one pawn move, in the order the move type asks for.
template <MoveType Type>
inline MoveStack* add_promotions(MoveStack* mlist, Square from, Square to) {
  if (Type == CAPTURE || Type == EVASION)
    mlist = add(mlist, make_promotion_move(from, to, QUEEN));
  if (Type == NON_CAPTURE || Type == EVASION) {
    mlist = add(mlist, make_promotion_move(from, to, ROOK));
    mlist = add(mlist, make_promotion_move(from, to, BISHOP));
  }
  if (Type != CAPTURE)
    mlist = add(mlist, make_promotion_move(from, to, KNIGHT));
  return mlist;
}

// Pawn captures in one direction: promotions first, then the others.
template <Color Us, MoveType Type, SquareDelta Delta>
MoveStack* generate_pawn_captures(MoveStack* mlist, Bitboard pawns, Bitboard enemy) {
  const Bitboard TRank8BB = (Us == WHITE ? Rank8BB : Rank1BB);

  Bitboard b1 = move_pawns<Delta>(pawns) & enemy;

  Bitboard b2 = b1 & TRank8BB;
  while (b2) {
    Square to = pop_1st_bit(&b2);
    mlist = add_promotions<Type>(mlist, to - Delta, to);
  }

  if (Type == CAPTURE || Type == EVASION) {
    b2 = b1 & ~TRank8BB;
    while (b2) {
      Square to = pop_1st_bit(&b2);
      mlist = add(mlist, make_move(to - Delta, to));
    }
  }
  return mlist;
}

template <Color Us, MoveType Type>
MoveStack* generate_pawn_moves(const Position& pos, MoveStack* mlist, Bitboard dcPawns = 0,
                               Square ksq = SQ_NONE, Bitboard target = ~Bitboard(0)) {
  const Color Them = (Us == WHITE ? BLACK : WHITE);
  const Bitboard TRank7BB = (Us == WHITE ? Rank7BB : Rank2BB);
  const Bitboard TRank3BB = (Us == WHITE ? Rank3BB : Rank6BB);
  const SquareDelta Up = (Us == WHITE ? DELTA_N : DELTA_S);
  const SquareDelta ToH = (Us == WHITE ? DELTA_NE : DELTA_SE);
  const SquareDelta ToA = (Us == WHITE ? DELTA_NW : DELTA_SW);

  Bitboard pawns = pos.pieces(PAWN, Us);
  Bitboard empty = pos.empty_squares();
  Bitboard enemy = pos.pieces_of_color(Them);
  if (Type == EVASION)
    enemy &= target;

  // 1. Captures, toward the h-file first.
  mlist = generate_pawn_captures<Us, Type, ToH>(mlist, pawns, enemy);
  mlist = generate_pawn_captures<Us, Type, ToA>(mlist, pawns, enemy);

  // 2. Promotions by a single step.
  Bitboard pawnsOn7 = pawns & TRank7BB;
  if (pawnsOn7) {
    Bitboard b = move_pawns<Up>(pawnsOn7) & empty;
    if (Type == EVASION)
      b &= target;
    if (Type == CHECK)
      b &= StepAttackBB[WN][ksq];
    while (b) {
      Square to = pop_1st_bit(&b);
      mlist = add_promotions<Type>(mlist, to - Up, to);
    }
  }

  // 3. Single steps, then double steps.
  if (Type != CAPTURE) {
    Bitboard b1 = move_pawns<Up>(pawns & ~TRank7BB) & empty;
    Bitboard b2 = move_pawns<Up>(b1 & TRank3BB) & empty;

    if (Type == EVASION) {
      b1 &= target;
      b2 &= target;
    }
    if (Type == CHECK) {
      // Steps onto squares from which the pawn attacks the king, and every step
      // of a pawn that uncovers a check by leaving its line.
      Bitboard checkSq = StepAttackBB[piece_of_color_and_type(Them, PAWN)][ksq];
      Bitboard dc1 = move_pawns<Up>(dcPawns);
      Bitboard dc2 = move_pawns<Up>(dc1);
      b1 &= checkSq | dc1;
      b2 &= checkSq | dc2;
    }
    while (b1) {
      Square to = pop_1st_bit(&b1);
      mlist = add(mlist, make_move(to - Up, to));
    }
    while (b2) {
      Square to = pop_1st_bit(&b2);
      mlist = add(mlist, make_move(to - Up - Up, to));
    }
  }

  // 4. En passant.
  if ((Type == CAPTURE || Type == EVASION) && pos.ep_square() != SQ_NONE) {
    Square epSq = pos.ep_square();
    // As an evasion it must take the checker or land between checker and king
    // (the second only happens in set-up positions that no game reaches).
    if (Type != EVASION || bit_is_set(target, epSq - Up) || bit_is_set(target, epSq)) {
      Bitboard b = pawns & StepAttackBB[piece_of_color_and_type(Them, PAWN)][epSq];
      while (b)
        mlist = add(mlist, make_ep_move(pop_1st_bit(&b), epSq));
    }
  }
  return mlist;
}

template <MoveType Type>
inline MoveStack* generate_pawn_moves(const Position& pos, MoveStack* mlist, Color us, Bitboard dcPawns = 0,
                                      Square ksq = SQ_NONE, Bitboard target = ~Bitboard(0)) {
  return us == WHITE ? generate_pawn_moves<WHITE, Type>(pos, mlist, dcPawns, ksq, target)
                     : generate_pawn_moves<BLACK, Type>(pos, mlist, dcPawns, ksq, target);
}

// Castling is the one kind of move emitted only when fully legal.
template <CastlingSide Side>
MoveStack* generate_castle_moves(const Position& pos, MoveStack* mlist, Color us) {
  if (Side == KING_SIDE ? !pos.can_castle_kingside(us) : !pos.can_castle_queenside(us))
    return mlist;

  Color them = opposite_color(us);
  Square ksq = pos.king_square(us);
  Square rsq = (Side == KING_SIDE ? pos.initial_kr_square(us) : pos.initial_qr_square(us));
  Square kto = relative_square(us, Side == KING_SIDE ? SQ_G1 : SQ_C1);
  Square rto = relative_square(us, Side == KING_SIDE ? SQ_F1 : SQ_D1);

  // A right without its rook on the start square (a careless FEN) gives no move.
  if (pos.piece_on(rsq) != piece_of_color_and_type(us, ROOK))
    return mlist;

  // Both paths include their end squares; occupancy first, it is the cheap test.
  Bitboard others = pos.occupied_squares() & ~SetMaskBB[ksq] & ~SetMaskBB[rsq];
  Bitboard kingPath = squares_between(ksq, kto) | SetMaskBB[ksq] | SetMaskBB[kto];
  Bitboard rookPath = squares_between(rsq, rto) | SetMaskBB[rsq] | SetMaskBB[rto];
  if ((kingPath | rookPath) & others)
    return mlist;

  Bitboard enemy = pos.pieces_of_color(them);
  for (Bitboard b = kingPath; b;)
    if (pos.attackers_to(pop_1st_bit(&b)) & enemy)
      return mlist;

  // A rook leaving b1 opens the first rank to an enemy rook or queen on a1.
  if (Side == QUEEN_SIDE && square_file(rsq) == FILE_B) {
    Piece p = pos.piece_on(relative_square(us, SQ_A1));
    if (p == piece_of_color_and_type(them, ROOK) || p == piece_of_color_and_type(them, QUEEN))
      return mlist;
  }

  return add(mlist, make_castle_move(ksq, rsq));
}

// Moves of the piece on from once it is known to be a discovered-check candidate.
MoveStack* generate_discovered_checks(const Position& pos, MoveStack* mlist, Square from, Square ksq) {
  Bitboard empty = pos.empty_squares();
  switch (pos.type_of_piece_on(from)) {
    case KNIGHT: return add_moves_from(mlist, from, StepAttackBB[WN][from] & empty);
    case BISHOP: return add_moves_from(mlist, from, bishop_attacks_bb(from, pos.occupied_squares()) & empty);
    case ROOK: return add_moves_from(mlist, from, rook_attacks_bb(from, pos.occupied_squares()) & empty);
    case KING: return add_moves_from(mlist, from, StepAttackBB[WK][from] & empty & ~QueenPseudoAttacks[ksq]);
    default: return mlist;
  }
}

// Quiet moves of one piece type onto the squares that check the king on ksq.
template <PieceType Pt>
MoveStack* generate_direct_checks(const Position& pos, MoveStack* mlist, Color us, Bitboard dc, Square ksq) {
  Bitboard empty = pos.empty_squares();
  Bitboard checkSqs = (Pt == KNIGHT   ? StepAttackBB[WN][ksq]
                       : Pt == BISHOP ? bishop_attacks_bb(ksq, pos.occupied_squares())
                       : Pt == ROOK   ? rook_attacks_bb(ksq, pos.occupied_squares())
                                      : queen_attacks_bb(ksq, pos.occupied_squares())) &
                      empty;
  if (!checkSqs)
    return mlist;

  const Square* pl = pos.piece_list_begin(us, Pt);
  for (Square from = *pl; from != SQ_NONE; from = *++pl) {
    if (bit_is_set(dc, from))
      continue;
    if (Pt == BISHOP && !(BishopPseudoAttacks[from] & checkSqs))
      continue;
    if (Pt == ROOK && !(RookPseudoAttacks[from] & checkSqs))
      continue;
    if (Pt == QUEEN && !(QueenPseudoAttacks[from] & checkSqs))
      continue;
    mlist = add_moves_from(mlist, from, piece_attacks<Pt>(pos, from) & checkSqs);
  }
  return mlist;
}

}  // namespace

MoveStack* generate_captures(const Position& pos, MoveStack* mlist) {
  Color us = pos.side_to_move();
  Bitboard target = pos.pieces_of_color(opposite_color(us));

  mlist = generate_piece_moves<QUEEN>(pos, mlist, us, target);
  mlist = generate_piece_moves<ROOK>(pos, mlist, us, target);
  mlist = generate_piece_moves<BISHOP>(pos, mlist, us, target);
  mlist = generate_piece_moves<KNIGHT>(pos, mlist, us, target);
  mlist = generate_pawn_moves<CAPTURE>(pos, mlist, us);
  return generate_piece_moves<KING>(pos, mlist, us, target);
}

MoveStack* generate_noncaptures(const Position& pos, MoveStack* mlist) {
  Color us = pos.side_to_move();
  Bitboard target = pos.empty_squares();

  mlist = generate_pawn_moves<NON_CAPTURE>(pos, mlist, us);
  mlist = generate_piece_moves<KNIGHT>(pos, mlist, us, target);
  mlist = generate_piece_moves<BISHOP>(pos, mlist, us, target);
  mlist = generate_piece_moves<ROOK>(pos, mlist, us, target);
  mlist = generate_piece_moves<QUEEN>(pos, mlist, us, target);
  mlist = generate_piece_moves<KING>(pos, mlist, us, target);
  mlist = generate_castle_moves<KING_SIDE>(pos, mlist, us);
  return generate_castle_moves<QUEEN_SIDE>(pos, mlist, us);
}

MoveStack* generate_non_capture_checks(const Position& pos, MoveStack* mlist) {
  Color us = pos.side_to_move();
  Square ksq = pos.king_square(opposite_color(us));
  Bitboard dc = pos.discovered_check_candidates(us);

  // Discovered checks by pieces; pawns come with the pawn moves below.
  Bitboard b = dc;
  while (b)
    mlist = generate_discovered_checks(pos, mlist, pop_1st_bit(&b), ksq);

  Bitboard dcPawns = dc & pos.pieces(PAWN, us) & ~file_bb(ksq);
  mlist = generate_pawn_moves<CHECK>(pos, mlist, us, dcPawns, ksq);

  mlist = generate_direct_checks<KNIGHT>(pos, mlist, us, dc, ksq);
  mlist = generate_direct_checks<BISHOP>(pos, mlist, us, dc, ksq);
  mlist = generate_direct_checks<ROOK>(pos, mlist, us, dc, ksq);
  return generate_direct_checks<QUEEN>(pos, mlist, us, dc, ksq);
}

MoveStack* generate_evasions(const Position& pos, MoveStack* mlist) {
  assert(pos.is_check());
  Color us = pos.side_to_move();
  Square ksq = pos.king_square(us);
  Bitboard checkers = pos.checkers();
  Bitboard sliderAttacks = 0;
  Square checksq = SQ_NONE;
  int checkersCnt = 0;

  // Squares on a checking slider's line, also behind the king, are no refuge.
  Bitboard b = checkers;
  do {
    checksq = pop_1st_bit(&b);
    checkersCnt++;
    switch (pos.type_of_piece_on(checksq)) {
      case BISHOP: sliderAttacks |= BishopPseudoAttacks[checksq]; break;
      case ROOK: sliderAttacks |= RookPseudoAttacks[checksq]; break;
      case QUEEN:
        if (direction_is_straight(checksq, ksq))
          sliderAttacks |= RookPseudoAttacks[checksq] | bishop_attacks_bb(checksq, pos.occupied_squares());
        else
          sliderAttacks |= BishopPseudoAttacks[checksq] | rook_attacks_bb(checksq, pos.occupied_squares());
        break;
      default: break;
    }
  } while (b);

  mlist = add_moves_from(mlist, ksq, StepAttackBB[WK][ksq] & ~pos.pieces_of_color(us) & ~sliderAttacks);

  if (checkersCnt > 1)
    return mlist;

  Bitboard target = squares_between(checksq, ksq) | checkers;
  mlist = generate_pawn_moves<EVASION>(pos, mlist, us, 0, SQ_NONE, target);
  mlist = generate_piece_moves<KNIGHT>(pos, mlist, us, target);
  mlist = generate_piece_moves<BISHOP, true>(pos, mlist, us, target);
  mlist = generate_piece_moves<ROOK, true>(pos, mlist, us, target);
  return generate_piece_moves<QUEEN, true>(pos, mlist, us, target);
}

namespace {

// The pseudo-legal list of the position, as generate_moves builds it.
inline MoveStack* generate_pseudo_legal(const Position& pos, MoveStack* mlist) {
  if (pos.is_check())
    return generate_evasions(pos, mlist);
  return generate_noncaptures(pos, generate_captures(pos, mlist));
}

}  // namespace

MoveStack* generate_moves(const Position& pos, MoveStack* mlist, bool pseudoLegal) {
  Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
  MoveStack* last = generate_pseudo_legal(pos, mlist);
  if (pseudoLegal)
    return last;

  // Remove illegal moves: the last move takes the place of each, and is tested next.
  // Only the king, pinned pieces and pawns that can take en passant can make an
  // illegal move; the others skip the test (pl_move_is_legal accepts them).
  Color us = pos.side_to_move();
  Bitboard suspects = pos.legality_suspects(pinned);
  if (pos.ep_square() != SQ_NONE)
    suspects |= StepAttackBB[piece_of_color_and_type(opposite_color(us), PAWN)][pos.ep_square()];
  for (MoveStack* cur = mlist; cur != last;) {
    Move m = cur->move;
    if (mover_is_in(suspects, m) && !pos.pl_move_is_legal(m, pinned))
      cur->move = (--last)->move;
    else
      cur++;
  }
  return last;
}

bool move_is_legal(const Position& pos, const Move m) {
  MoveStack mlist[MAX_MOVES];
  MoveStack* last = generate_pseudo_legal(pos, mlist);
  for (MoveStack* cur = mlist; cur != last; cur++)
    if (cur->move == m)
      return pos.pl_move_is_legal(m, pos.pinned_pieces(pos.side_to_move()));
  return false;
}

bool move_is_legal(const Position& pos, const Move m, Bitboard pinned) {
  assert(pinned == pos.pinned_pieces(pos.side_to_move()));

  // Rare kinds whose conditions are many: ask the full list.
  if (move_is_castle(m) || move_is_ep(m))
    return move_is_legal(pos, m);

  Color us = pos.side_to_move();
  Square from = move_from(m), to = move_to(m);
  Piece pc = pos.piece_on(from);

  if (pc == EMPTY || color_of_piece(pc) != us)
    return false;
  if (pos.color_of_piece_on(to) == us)
    return false;

  if (type_of_piece(pc) != PAWN) {
    if (move_is_promotion(m) || !bit_is_set(pos.attacks_from(pc, from), to))
      return false;
  } else {
    int diff = (us == WHITE ? to - from : from - to);
    if (diff <= 0)
      return false;
    // Only the four real promotion types; other codes would corrupt the board.
    bool lastRank = relative_rank(us, to) == RANK_8;
    PieceType prom = move_promotion_piece(m);
    if (lastRank ? (prom < KNIGHT || prom > QUEEN) : prom != NO_PIECE_TYPE)
      return false;

    switch (diff) {
      case 7:
      case 9:
        if (pos.color_of_piece_on(to) != opposite_color(us) || !bit_is_set(StepAttackBB[pc][from], to))
          return false;
        break;
      case 8:
        if (!pos.square_is_empty(to))
          return false;
        break;
      case 16:
        if (relative_rank(us, to) != RANK_4 || !pos.square_is_empty(to) ||
            !pos.square_is_empty(Square((int(from) + int(to)) / 2)))
          return false;
        break;
      default: return false;
    }
  }

  if (pos.is_check())
    return pos.pl_move_is_evasion(m, pinned);
  // Neither castling nor en passant here.
  return !mover_is_in(pos.legality_suspects(pinned), m) || pos.pl_move_is_legal(m, pinned);
}
