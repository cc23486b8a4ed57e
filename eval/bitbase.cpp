// KPK bitbase: retrograde passes over every king-and-pawn-against-king position
// with the pawn on files A to D, then one bit per position (set = White wins).
#include "eval/bitbase.h"

#include <cstring>
#include <vector>

#include "core/bitboard.h"

uint8_t KPKBitbase[KPKBitbaseSize];

namespace {

const int IndexMax = 2 * 64 * 64 * 24;  // 196608

enum Result {
  RESULT_UNKNOWN = 0,
  RESULT_INVALID = 1,
  RESULT_WIN = 2,   // White to move, White wins
  RESULT_LOSS = 3,  // Black to move, Black loses
  RESULT_DRAW = 4
};

struct KPKPosition {
  void from_index(int index);
  int to_index() const { return compute_index(whiteKingSquare, blackKingSquare, pawnSquare, sideToMove); }
  bool is_legal() const;
  bool is_immediate_draw() const;
  bool is_immediate_win() const;
  Bitboard wk_attacks() const { return StepAttackBB[WK][whiteKingSquare]; }
  Bitboard bk_attacks() const { return StepAttackBB[BK][blackKingSquare]; }
  Bitboard pawn_attacks() const { return StepAttackBB[WP][pawnSquare]; }

  Square whiteKingSquare, blackKingSquare, pawnSquare;
  Color sideToMove;
};

// Working state of one generation; Unknowns lists the entries still unknown, in
// index order, so a pass visits only those.
uint8_t* Bitbase;
int UnknownCount;
std::vector<int>* Unknowns;

void KPKPosition::from_index(int index) {
  int p = index >> 13;
  sideToMove = Color(index & 1);
  blackKingSquare = Square((index >> 1) & 63);
  whiteKingSquare = Square((index >> 7) & 63);
  pawnSquare = Square((8 * (p / 4) + 8) | (p & 3));
}

bool KPKPosition::is_legal() const {
  if (whiteKingSquare == pawnSquare || whiteKingSquare == blackKingSquare || blackKingSquare == pawnSquare)
    return false;
  if (sideToMove == WHITE)
    return !bit_is_set(wk_attacks() | pawn_attacks(), blackKingSquare);
  return !bit_is_set(wk_attacks(), blackKingSquare);
}

bool KPKPosition::is_immediate_draw() const {
  if (sideToMove == BLACK) {
    Bitboard wka = wk_attacks();
    Bitboard bka = bk_attacks();
    // Stalemate: every step is covered (an unguarded pawn is a square to go to).
    if (!(bka & ~(wka | pawn_attacks())))
      return true;
    // The pawn falls.
    return bit_is_set(bka, pawnSquare) && !bit_is_set(wka, pawnSquare);
  }
  // The only White stalemate: the king shut in front of its own rook pawn.
  return whiteKingSquare == SQ_A8 && pawnSquare == SQ_A7 &&
         (blackKingSquare == SQ_C8 || blackKingSquare == SQ_C7);
}

bool KPKPosition::is_immediate_win() const {
  // White to move, the pawn promotes and the new queen cannot be taken.
  if (square_rank(pawnSquare) != RANK_7)
    return false;
  Square queeningSq = pawnSquare + DELTA_N;
  return square_distance(blackKingSquare, queeningSq) > 1 || bit_is_set(wk_attacks(), queeningSq);
}

void initialize() {
  UnknownCount = 0;
  KPKPosition pos;
  for (int i = 0; i < IndexMax; i++) {
    pos.from_index(i);
    if (!pos.is_legal())
      Bitbase[i] = RESULT_INVALID;
    else if (pos.is_immediate_draw())
      Bitbase[i] = RESULT_DRAW;
    else if (pos.sideToMove == WHITE && pos.is_immediate_win())
      Bitbase[i] = RESULT_WIN;
    else {
      Bitbase[i] = RESULT_UNKNOWN;
      Unknowns->push_back(i);
      UnknownCount++;
    }
  }
}

// The results of the reachable positions are gathered as one bit per kind; taking
// them all, rather than stopping at the first decisive one, gives the same answer.
inline unsigned seen(int index) { return 1u << Bitbase[index]; }

Result classify_wtm(const KPKPosition& pos) {
  unsigned found = 0;
  const int base = compute_index(SQ_A1, pos.blackKingSquare, pos.pawnSquare, BLACK);
  for (Bitboard b = pos.wk_attacks(); b;)
    found |= seen(base + 128 * int(pop_1st_bit(&b)));

  if (square_rank(pos.pawnSquare) < RANK_7) {
    Square s = pos.pawnSquare + DELTA_N;
    found |= seen(compute_index(pos.whiteKingSquare, pos.blackKingSquare, s, BLACK));
    if (square_rank(s) == RANK_3 && s != pos.whiteKingSquare && s != pos.blackKingSquare)
      found |= seen(compute_index(pos.whiteKingSquare, pos.blackKingSquare, s + DELTA_N, BLACK));
  }
  return (found & (1u << RESULT_LOSS))      ? RESULT_WIN
         : (found & (1u << RESULT_UNKNOWN)) ? RESULT_UNKNOWN
                                            : RESULT_DRAW;
}

Result classify_btm(const KPKPosition& pos) {
  unsigned found = 0;
  const int base = compute_index(pos.whiteKingSquare, SQ_A1, pos.pawnSquare, WHITE);
  for (Bitboard b = pos.bk_attacks(); b;)
    found |= seen(base + 2 * int(pop_1st_bit(&b)));
  return (found & (1u << RESULT_DRAW))      ? RESULT_DRAW
         : (found & (1u << RESULT_UNKNOWN)) ? RESULT_UNKNOWN
                                            : RESULT_LOSS;
}

// One pass in index order; results are stored at once so later entries see them.
bool next_iteration() {
  int previousUnknownCount = UnknownCount;
  KPKPosition pos;
  std::vector<int>& list = *Unknowns;
  size_t kept = 0;
  for (size_t k = 0; k < list.size(); k++) {
    int i = list[k];
    pos.from_index(i);
    Result r = pos.sideToMove == WHITE ? classify_wtm(pos) : classify_btm(pos);
    if (r != RESULT_UNKNOWN) {
      Bitbase[i] = uint8_t(r);
      UnknownCount--;
    } else
      list[kept++] = i;
  }
  list.resize(kept);
  return UnknownCount != previousUnknownCount;
}

// Whatever is still unknown is a draw: neither side can force anything.
void compress_result(uint8_t* bitbase) {
  std::memset(bitbase, 0, KPKBitbaseSize);
  for (int i = 0; i < IndexMax; i++)
    if (Bitbase[i] == RESULT_WIN || Bitbase[i] == RESULT_LOSS)
      bitbase[i / 8] |= uint8_t(1 << (i & 7));
}

}  // namespace

void init_bitbases() { generate_kpk_bitbase(KPKBitbase); }

void generate_kpk_bitbase(uint8_t* bitbase) {
  std::vector<uint8_t> work(IndexMax);
  std::vector<int> unknowns;
  unknowns.reserve(IndexMax);
  Bitbase = work.data();
  Unknowns = &unknowns;
  initialize();
  while (next_iteration()) {
  }
  compress_result(bitbase);
  Bitbase = nullptr;
  Unknowns = nullptr;
}
