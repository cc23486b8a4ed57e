// The staged move picker: table moves, captures by exchange value, killers, quiet
// moves by history, the losing captures; evasions and the quiescence stages apart.
#include "search/movepick.h"

#include <cassert>
#include <climits>

#include "core/bitboard.h"
#include "position/position.h"
#include "search/history.h"
#include "search/searchstack.h"

namespace {

// The gains of a picker given none.
const Gains NoGains;

const unsigned char MainSearchPhaseTable[] = { PH_TT_MOVES,    PH_GOOD_CAPTURES, PH_KILLERS,
                                               PH_NONCAPTURES, PH_BAD_CAPTURES,  PH_STOP };
const unsigned char EvasionsPhaseTable[] = { PH_TT_MOVES, PH_EVASIONS, PH_STOP };
const unsigned char QsearchWithChecksPhaseTable[] = { PH_TT_MOVES, PH_QCAPTURES, PH_QCHECKS, PH_STOP };
const unsigned char QsearchWithoutChecksPhaseTable[] = { PH_TT_MOVES, PH_QCAPTURES, PH_STOP };

// Stable descending sort: an entry moves left only past strictly smaller scores.
// The entry before first must not score below any in the range (a sentinel or an
// entry already handed out), so the scan needs no bound test.
void insertion_sort(MoveStack* first, MoveStack* last) {
  assert((first - 1)->score > 0);
  for (MoveStack* cur = first + 1; cur < last; cur++) {
    MoveStack value = *cur;
    MoveStack* d = cur;
    while ((d - 1)->score < value.score) {
      *d = *(d - 1);
      d--;
    }
    *d = value;
  }
}

// Moves the positively scored entries of [first, last) to the front and
// returns the end of them; last must have room for a sentinel.
MoveStack* partition_positive(MoveStack* first, MoveStack* last) {
  MoveStack* d = last;
  MoveStack* p = first - 1;
  d->score = -1;  // stops the front cursor at the end
  do {
    while ((++p)->score > 0) {
    }
    if (p != d) {
      while (--d != p && d->score <= 0) {
      }
      MoveStack tmp = *p;
      *p = *d;
      *d = tmp;
    }
  } while (p != d);
  return p;
}

// Whether m belongs to the quiet list generate_noncaptures makes (under-promotions
// included, queen promotions not): only such moves are tried as killers, so a
// killer is never handed out a second time with the captures.
bool is_noncapture_kind(const Position& pos, Move m) {
  return move_is_promotion(m) ? move_promotion_piece(m) != QUEEN : !pos.move_is_capture(m);
}

}  // namespace

MovePicker::MovePicker(const Position& p, Move ttm, Depth d, const History& h, const SearchStack* ss,
                       Value beta, const Gains* g)
    : pos(p), H(h), gains(g ? *g : NoGains), badCaptureThreshold(0), phase(PH_STOP), evasionCount(0) {
  bool inCheck = p.is_check();

  moves[0].score = INT_MAX;  // bounds the quiet-move sort

  ttMoves[0].move = ttm;
  lastBadCapture = badCaptures;
  pinned = p.pinned_pieces(p.side_to_move());
  suspects = p.legality_suspects(pinned);

  if (ss && !inCheck) {
    ttMoves[1].move = ss->mateKiller == ttm ? MOVE_NONE : ss->mateKiller;
    killers[0].move = ss->killers[0];
    killers[1].move = ss->killers[1];
  } else
    ttMoves[1].move = killers[0].move = killers[1].move = MOVE_NONE;

  if (inCheck)
    phasePtr = EvasionsPhaseTable;
  else if (d > DEPTH_ZERO) {
    phasePtr = MainSearchPhaseTable;
    // Far below beta near the leaves, slightly losing captures are still worth trying early.
    if (ss && ss->eval < beta - PawnValueMidgame && d < 3 * OnePly)
      badCaptureThreshold = -int(PawnValueMidgame);
  } else if (d == DEPTH_ZERO)
    phasePtr = QsearchWithChecksPhaseTable;
  else {
    phasePtr = QsearchWithoutChecksPhaseTable;
    if (ttm != MOVE_NONE && !p.move_is_capture_or_promotion(ttm))
      ttMoves[0].move = MOVE_NONE;
  }

  // Without a table move or mate killer the first stage has nothing to offer.
  if (ttMoves[0].move == MOVE_NONE && ttMoves[1].move == MOVE_NONE)
    phasePtr++;
  go_next_phase();
}

void MovePicker::go_next_phase() {
  curMove = list();
  phase = *phasePtr++;

  switch (phase) {
    case PH_TT_MOVES:
      curMove = ttMoves;
      lastMove = ttMoves + 2;
      return;

    case PH_GOOD_CAPTURES:
    case PH_QCAPTURES:
      lastMove = generate_captures(pos, list());
      score_captures();
      return;

    case PH_KILLERS:
      curMove = killers;
      lastMove = killers + 2;
      return;

    case PH_NONCAPTURES:
      lastMove = generate_noncaptures(pos, list());
      score_noncaptures();
      lastGoodNonCapture = partition_positive(list(), lastMove);
      insertion_sort(list(), lastGoodNonCapture);
      return;

    case PH_BAD_CAPTURES:
      curMove = badCaptures;
      lastMove = lastBadCapture;
      return;

    case PH_EVASIONS:
      assert(pos.is_check());
      lastMove = generate_evasions(pos, list());
      evasionCount = int(lastMove - list());
      if (evasionCount > 1)
        score_evasions();
      else
        list()[0].score = 0;
      return;

    case PH_QCHECKS: lastMove = generate_non_capture_checks(pos, list()); return;

    case PH_STOP: lastMove = curMove; return;

    default: assert(false); return;
  }
}

// MVV/LVA: the most valuable victim first, the cheapest attacker among equals.
void MovePicker::score_captures() {
  MoveStack* last = lastMove;  // a local end: each score store would reload the member
  for (MoveStack* cur = list(); cur != last; cur++) {
    Move m = cur->move;
    if (move_is_promotion(m))
      cur->score = int(QueenValueMidgame);
    else
      cur->score = int(pos.midgame_value_of_piece_on(move_to(m))) - int(pos.type_of_piece_on(move_from(m)));
  }
}

void MovePicker::score_noncaptures() {
  Color them = opposite_color(pos.side_to_move());
  Bitboard ourPawns = pos.pieces(PAWN, pos.side_to_move());

  MoveStack* last = lastMove;  // a local end: each score store would reload the member
  for (MoveStack* cur = list(); cur != last; cur++) {
    Move m = cur->move;
    Square to = move_to(m);
    Piece piece = pos.piece_on(move_from(m));
    int hs = H.move_ordering_score(piece, to);

    // Any move with a good history goes before every move without one.
    if (hs > 0)
      hs += 10000;
    if (ourPawns & outpost_mask(them, to))
      hs += 20 * int(gains.gain(piece, to));
    cur->score = hs;
  }
}

// Losing evasions last, captures first, quiet evasions by history in between.
void MovePicker::score_evasions() {
  for (MoveStack* cur = list(); cur != lastMove; cur++) {
    Move m = cur->move;
    int seeValue = int(pos.see_sign(m));
    if (seeValue < 0)
      cur->score = seeValue - HistoryMax;
    else if (pos.move_is_capture(m))
      cur->score = int(pos.midgame_value_of_piece_on(move_to(m))) - int(pos.type_of_piece_on(move_from(m))) +
                   HistoryMax;
    else
      cur->score = H.move_ordering_score(pos.piece_on(move_from(m)), move_to(m));
  }
}

// The pseudo-legal move m leaves the king safe.
inline bool MovePicker::is_legal(Move m) const {
  return !needs_legality_call(m) || pos.pl_move_is_legal(m, pinned);
}

// Takes the best scored entry of [cur, last) out of the list, ties to the earlier one.
MoveStack MovePicker::pick_best(MoveStack* cur, MoveStack* last) {
  MoveStack best = *cur;
  for (MoveStack* p = cur + 1; p < last; p++)
    if (p->score > best.score) {
      MoveStack tmp = *p;
      *p = best;
      best = tmp;
    }
  return best;
}

Move MovePicker::next_move() {
  Move move;

  while (true) {
    while (curMove != lastMove) {
      switch (phase) {
        case PH_TT_MOVES:
          move = curMove->move;
          // A table move not returned here must not be held against the
          // generated lists: drop it from the exclusions.
          if (move != MOVE_NONE && move_is_legal(pos, move, pinned)) {
            curMove++;
            return move;
          }
          (curMove++)->move = MOVE_NONE;
          break;

        case PH_GOOD_CAPTURES:
          move = pick_best(curMove++, lastMove).move;
          if (move != ttMoves[0].move && move != ttMoves[1].move && is_legal(move)) {
            int seeValue = int(pos.see_sign(move));
            if (seeValue >= badCaptureThreshold)
              return move;
            // Losing capture: keep it for the last stage. It comes from one capture
            // list, so the deferred list cannot overflow.
            assert(lastBadCapture < badCaptures + MAX_MOVES);
            lastBadCapture->move = move;
            lastBadCapture->score = seeValue;
            lastBadCapture++;
          }
          break;

        case PH_KILLERS:
          move = curMove->move;
          if (move != MOVE_NONE && move != ttMoves[0].move && move != ttMoves[1].move &&
              (curMove == killers || move != killers[0].move) && is_noncapture_kind(pos, move) &&
              move_is_legal(pos, move, pinned)) {
            curMove++;
            return move;
          }
          (curMove++)->move = MOVE_NONE;
          break;

        case PH_NONCAPTURES:
          // The non-positive tail is sorted only if the node gets that far.
          if (curMove == lastGoodNonCapture)
            insertion_sort(lastGoodNonCapture, lastMove);
          move = (curMove++)->move;
          if (move != ttMoves[0].move && move != ttMoves[1].move && move != killers[0].move &&
              move != killers[1].move && is_legal(move))
            return move;
          break;

        case PH_BAD_CAPTURES: return pick_best(curMove++, lastMove).move;

        case PH_EVASIONS:
        case PH_QCAPTURES:
          move = pick_best(curMove++, lastMove).move;
          if (move != ttMoves[0].move && move != ttMoves[1].move && is_legal(move))
            return move;
          break;

        case PH_QCHECKS:
          move = (curMove++)->move;
          if (move != ttMoves[0].move && move != ttMoves[1].move && is_legal(move))
            return move;
          break;

        default: assert(false); return MOVE_NONE;
      }
    }
    if (phase == PH_STOP)
      return MOVE_NONE;
    go_next_phase();
  }
}

int MovePicker::number_of_evasions() const { return evasionCount; }
