#include "core/bitboard.h"

const Bitboard SquaresByColorBB[2] = { BlackSquaresBB, WhiteSquaresBB };
const Bitboard FileBB[8] = { FileABB, FileBBB, FileCBB, FileDBB, FileEBB, FileFBB, FileGBB, FileHBB };
const Bitboard NeighboringFilesBB[8] = {
  FileBBB, FileABB | FileCBB, FileBBB | FileDBB, FileCBB | FileEBB,
  FileDBB | FileFBB, FileEBB | FileGBB, FileFBB | FileHBB, FileGBB
};
const Bitboard ThisAndNeighboringFilesBB[8] = {
  FileABB | FileBBB, FileABB | FileBBB | FileCBB, FileBBB | FileCBB | FileDBB,
  FileCBB | FileDBB | FileEBB, FileDBB | FileEBB | FileFBB, FileEBB | FileFBB | FileGBB,
  FileFBB | FileGBB | FileHBB, FileGBB | FileHBB
};
const Bitboard RankBB[8] = { Rank1BB, Rank2BB, Rank3BB, Rank4BB, Rank5BB, Rank6BB, Rank7BB, Rank8BB };
const Bitboard RelativeRankBB[2][8] = {
  { Rank1BB, Rank2BB, Rank3BB, Rank4BB, Rank5BB, Rank6BB, Rank7BB, Rank8BB },
  { Rank8BB, Rank7BB, Rank6BB, Rank5BB, Rank4BB, Rank3BB, Rank2BB, Rank1BB }
};
const Bitboard InFrontBB[2][8] = {
  { Rank2BB | Rank3BB | Rank4BB | Rank5BB | Rank6BB | Rank7BB | Rank8BB,
    Rank3BB | Rank4BB | Rank5BB | Rank6BB | Rank7BB | Rank8BB,
    Rank4BB | Rank5BB | Rank6BB | Rank7BB | Rank8BB,
    Rank5BB | Rank6BB | Rank7BB | Rank8BB,
    Rank6BB | Rank7BB | Rank8BB,
    Rank7BB | Rank8BB,
    Rank8BB,
    EmptyBoardBB },
  { EmptyBoardBB,
    Rank1BB,
    Rank2BB | Rank1BB,
    Rank3BB | Rank2BB | Rank1BB,
    Rank4BB | Rank3BB | Rank2BB | Rank1BB,
    Rank5BB | Rank4BB | Rank3BB | Rank2BB | Rank1BB,
    Rank6BB | Rank5BB | Rank4BB | Rank3BB | Rank2BB | Rank1BB,
    Rank7BB | Rank6BB | Rank5BB | Rank4BB | Rank3BB | Rank2BB | Rank1BB }
};

// Placeholders until the multiplier tables land.
const int RShift[64] = {};
const int BShift[64] = {};
const uint64_t RMult[64] = {};
const uint64_t BMult[64] = {};
const int BitTable[64] = {};
const int8_t MsbTable[256] = {};

Bitboard SetMaskBB[65];
Bitboard ClearMaskBB[65];
Bitboard StepAttackBB[16][64];
Bitboard RayBB[64][8];
Bitboard BetweenBB[64][64];
Bitboard PassedPawnMask[2][64];
Bitboard OutpostMask[2][64];
Bitboard RMask[64];
int RAttackIndex[64];
Bitboard RAttacks[102400];
Bitboard BMask[64];
int BAttackIndex[64];
Bitboard BAttacks[5248];
Bitboard BishopPseudoAttacks[64];
Bitboard RookPseudoAttacks[64];
Bitboard QueenPseudoAttacks[64];
uint8_t BitCount8Bit[256];

void init_bitboards() {}

void print_bitboard(Bitboard) {}
