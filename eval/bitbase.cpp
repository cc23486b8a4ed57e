// KPK bitbase (generation comes with the king-and-pawn endgame knowledge).
#include "eval/bitbase.h"

#include <cstring>

uint8_t KPKBitbase[KPKBitbaseSize];

void init_bitbases() { generate_kpk_bitbase(KPKBitbase); }

// Until the retrograde generation lands every position reads as a draw.
void generate_kpk_bitbase(uint8_t* bitbase) { std::memset(bitbase, 0, KPKBitbaseSize); }
