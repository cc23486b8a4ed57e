// King and pawn against king: which positions White wins, computed at start-up.
#ifndef VARNIC_EVAL_BITBASE_H
#define VARNIC_EVAL_BITBASE_H

#include <cstdint>

// One bit per position with the white pawn on files A to D; a set bit is a win.
const int KPKBitbaseSize = 24576;
extern uint8_t KPKBitbase[KPKBitbaseSize];

// Fills KPKBitbase; called once at start-up before any search.
void init_bitbases();

// Fills the KPKBitbaseSize bytes at bitbase.
void generate_kpk_bitbase(uint8_t* bitbase);

#endif
