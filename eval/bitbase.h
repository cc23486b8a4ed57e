// King and pawn against king: which positions White wins, computed at start-up.
#ifndef VARNIC_EVAL_BITBASE_H
#define VARNIC_EVAL_BITBASE_H

#include <cstdint>

#include "core/types.h"

// One bit per position with the white pawn on files A to D; a set bit is a win.
const int KPKBitbaseSize = 24576;
extern uint8_t KPKBitbase[KPKBitbaseSize];

// Fills KPKBitbase; called once at start-up before any search.
void init_bitbases();

// Fills the KPKBitbaseSize bytes at bitbase.
void generate_kpk_bitbase(uint8_t* bitbase);

// Bit 0 the side to move, bits 1-6 the black king, 7-12 the white king, then the
// pawn (ranks 2-7, files A-D) as 4 * (rank - 1) + file.
inline int compute_index(Square wksq, Square bksq, Square psq, Color stm) {
  int p = 4 * (int(square_rank(psq)) - 1) + int(square_file(psq));
  return int(stm) + 2 * int(bksq) + 128 * int(wksq) + 8192 * p;
}

// Does White win with king wksq and pawn wpsq (files A to D) against the king bksq?
inline bool probe_kpk(Square wksq, Square wpsq, Square bksq, Color stm) {
  int index = compute_index(wksq, bksq, wpsq, stm);
  return (KPKBitbase[index / 8] >> (index & 7)) & 1;
}

#endif
