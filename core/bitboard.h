// Square sets (bit n = square n) and the board-geometry tables built on them.
#ifndef VARNIC_CORE_BITBOARD_H
#define VARNIC_CORE_BITBOARD_H

#include <cstdint>

// Processors with a fast bit-gather instruction index the sliding tables by the
// blockers gathered out of the mask (native 64-bit form only). Older AMD processors
// run that instruction in microcode, slower than the multiply, so they keep it.
#if defined(IS_64BIT) && defined(__BMI2__) && !defined(__znver1) && !defined(__znver2) && !defined(__bdver4)
#define VARNIC_GATHER_INDEX 1
#include <immintrin.h>
#endif

#include "core/base.h"
#include "core/color.h"
#include "core/direction.h"
#include "core/piece.h"
#include "core/square.h"

// The hardware population count is used only when the compiler targets a processor
// that has it (the native build); the portable builds keep the software forms,
// which give the same counts.
#if defined(__POPCNT__)
const bool CpuHasPOPCNT = true;
#else
const bool CpuHasPOPCNT = false;
#endif

const Bitboard EmptyBoardBB = 0;

const Bitboard WhiteSquaresBB = 0x55AA55AA55AA55AAULL;
const Bitboard BlackSquaresBB = 0xAA55AA55AA55AA55ULL;

const Bitboard FileABB = 0x0101010101010101ULL;
const Bitboard FileBBB = FileABB << 1;
const Bitboard FileCBB = FileABB << 2;
const Bitboard FileDBB = FileABB << 3;
const Bitboard FileEBB = FileABB << 4;
const Bitboard FileFBB = FileABB << 5;
const Bitboard FileGBB = FileABB << 6;
const Bitboard FileHBB = FileABB << 7;

const Bitboard Rank1BB = 0xFFULL;
const Bitboard Rank2BB = Rank1BB << 8;
const Bitboard Rank3BB = Rank1BB << 16;
const Bitboard Rank4BB = Rank1BB << 24;
const Bitboard Rank5BB = Rank1BB << 32;
const Bitboard Rank6BB = Rank1BB << 40;
const Bitboard Rank7BB = Rank1BB << 48;
const Bitboard Rank8BB = Rank1BB << 56;

// Constant tables.
extern const Bitboard SquaresByColorBB[2];
extern const Bitboard FileBB[8];
extern const Bitboard NeighboringFilesBB[8];
extern const Bitboard ThisAndNeighboringFilesBB[8];
extern const Bitboard RankBB[8];
extern const Bitboard RelativeRankBB[2][8];
extern const Bitboard InFrontBB[2][8];

extern const int RShift[64];
extern const int BShift[64];
extern const uint64_t RMult[64];
extern const uint64_t BMult[64];

extern const int BitTable[64];
extern const int8_t MsbTable[256];

// Tables filled once by init_bitboards.
extern Bitboard SetMaskBB[65];
extern Bitboard ClearMaskBB[65];

extern Bitboard StepAttackBB[16][64];
extern Bitboard RayBB[64][8];
extern Bitboard BetweenBB[64][64];

extern Bitboard PassedPawnMask[2][64];
extern Bitboard OutpostMask[2][64];

extern Bitboard RMask[64];
extern int RAttackIndex[64];
extern Bitboard RAttacks[102400];

extern Bitboard BMask[64];
extern int BAttackIndex[64];
extern Bitboard BAttacks[5248];

// The four per-square entries of a sliding lookup side by side, so one lookup
// reads one small record instead of four tables. Copied from the tables above.
struct SlidingMagic {
  Bitboard mask;
  uint64_t mult;
  const Bitboard* attacks;  // the square's first table slot
  int shift;
};

#if defined(VARNIC_GATHER_INDEX)
// The same attack sets in gathered-index order; the magic records point here.
extern Bitboard RAttacksGathered[102400];
extern Bitboard BAttacksGathered[5248];
#endif

extern SlidingMagic RookMagic[64];
extern SlidingMagic BishopMagic[64];

extern Bitboard BishopPseudoAttacks[64];
extern Bitboard RookPseudoAttacks[64];
extern Bitboard QueenPseudoAttacks[64];

extern uint8_t BitCount8Bit[256];

// Fills every run-time table above; needs init_direction_table first.
void init_bitboards();

// Debugging aid: the set drawn as a board on standard output.
void print_bitboard(Bitboard b);

// Square-set helpers. The pointer and the reference forms do the same.

inline Bitboard bit_is_set(Bitboard b, Square s) { return b & SetMaskBB[s]; }

inline void set_bit(Bitboard* b, Square s) { *b |= SetMaskBB[s]; }
inline void set_bit(Bitboard& b, Square s) { b |= SetMaskBB[s]; }
inline void clear_bit(Bitboard* b, Square s) { *b &= ClearMaskBB[s]; }
inline void clear_bit(Bitboard& b, Square s) { b &= ClearMaskBB[s]; }

inline Bitboard make_move_bb(Square from, Square to) { return SetMaskBB[from] | SetMaskBB[to]; }
inline void do_move_bb(Bitboard* b, Bitboard move_bb) { *b ^= move_bb; }
inline void do_move_bb(Bitboard& b, Bitboard move_bb) { b ^= move_bb; }

inline Bitboard rank_bb(Rank r) { return RankBB[r]; }
inline Bitboard rank_bb(Square s) { return RankBB[square_rank(s)]; }
inline Bitboard file_bb(File f) { return FileBB[f]; }
inline Bitboard file_bb(Square s) { return FileBB[square_file(s)]; }

inline Bitboard neighboring_files_bb(File f) { return NeighboringFilesBB[f]; }
inline Bitboard neighboring_files_bb(Square s) { return NeighboringFilesBB[square_file(s)]; }
inline Bitboard this_and_neighboring_files_bb(File f) { return ThisAndNeighboringFilesBB[f]; }
inline Bitboard this_and_neighboring_files_bb(Square s) { return ThisAndNeighboringFilesBB[square_file(s)]; }

inline Bitboard relative_rank_bb(Color c, Rank r) { return RelativeRankBB[c][r]; }

inline Bitboard in_front_bb(Color c, Rank r) { return InFrontBB[c][r]; }
inline Bitboard in_front_bb(Color c, Square s) { return InFrontBB[c][square_rank(s)]; }
inline Bitboard behind_bb(Color c, Rank r) { return InFrontBB[opposite_color(c)][r]; }
inline Bitboard behind_bb(Color c, Square s) { return InFrontBB[opposite_color(c)][square_rank(s)]; }

inline Bitboard ray_bb(Square s, SignedDirection d) { return RayBB[s][d]; }
inline Bitboard squares_between(Square s1, Square s2) { return BetweenBB[s1][s2]; }

inline Bitboard squares_in_front_of(Color c, Square s) { return in_front_bb(c, s) & file_bb(s); }
inline Bitboard squares_behind(Color c, Square s) { return in_front_bb(opposite_color(c), s) & file_bb(s); }

inline Bitboard passed_pawn_mask(Color c, Square s) { return PassedPawnMask[c][s]; }
inline Bitboard outpost_mask(Color c, Square s) { return OutpostMask[c][s]; }

// Sliding attacks: one masked multiply, one shift, one table read. The 32-bit form
// multiplies the two halves separately so no 64-bit product is needed.
#if defined(VARNIC_GATHER_INDEX)

inline Bitboard sliding_attacks_bb(const SlidingMagic& m, Bitboard blockers) {
  return m.attacks[_pext_u64(blockers, m.mask)];
}

#elif defined(IS_64BIT)

inline Bitboard sliding_attacks_bb(const SlidingMagic& m, Bitboard blockers) {
  return m.attacks[((blockers & m.mask) * m.mult) >> m.shift];
}

#else

inline Bitboard sliding_attacks_bb(const SlidingMagic& m, Bitboard blockers) {
  Bitboard b = blockers & m.mask;
  uint32_t i = uint32_t(b) * uint32_t(m.mult) ^ uint32_t(b >> 32) * uint32_t(m.mult >> 32);
  return m.attacks[i >> m.shift];
}

#endif

inline Bitboard rook_attacks_bb(Square s, Bitboard blockers) {
  return sliding_attacks_bb(RookMagic[s], blockers);
}

inline Bitboard bishop_attacks_bb(Square s, Bitboard blockers) {
  return sliding_attacks_bb(BishopMagic[s], blockers);
}

inline Bitboard queen_attacks_bb(Square s, Bitboard blockers) {
  return rook_attacks_bb(s, blockers) | bishop_attacks_bb(s, blockers);
}

// Bit scans; the set must not be empty.
#if defined(IS_64BIT)

inline Square first_1(Bitboard b) { return Square(__builtin_ctzll(b)); }

inline Square pop_1st_bit(Bitboard* b) {
  Square s = Square(__builtin_ctzll(*b));
  *b &= *b - 1;
  return s;
}

#else

// Folds the 64-bit "lowest bit and below" mask to 32 bits and hashes it into BitTable.
inline Square first_1(Bitboard b) {
  b ^= (b - 1);
  uint32_t fold = uint32_t(b) ^ uint32_t(b >> 32);
  return Square(BitTable[(fold * 0x783A9B23u) >> 26]);
}

inline Square pop_1st_bit(Bitboard* b) {
  uint32_t lo = uint32_t(*b), hi = uint32_t(*b >> 32);
  int idx;
  if (lo) {
    idx = int(((lo ^ (lo - 1)) * 0x783A9B23u) >> 26);
    lo &= lo - 1;
  } else {
    idx = int((((0u - hi) ^ hi) * 0x783A9B23u) >> 26);
    hi &= hi - 1;
  }
  *b = (Bitboard(hi) << 32) | lo;
  return Square(BitTable[idx]);
}

#endif

inline Square pop_1st_bit(Bitboard& b) { return pop_1st_bit(&b); }

// Number of significant bits of x: 0 for 0, else index of the highest set bit + 1.
inline int bitScanReverse32(uint32_t x) {
  int r = 0;
  if (x > 0xFFFF) {
    x >>= 16;
    r = 16;
  }
  if (x > 0xFF) {
    x >>= 8;
    r += 8;
  }
  return r + MsbTable[x];
}

// Population counts (SWAR, no table, no branch). count_1s_max_15 is exact only
// for sets of at most 15 members.
template <bool HasPopCnt>
inline int count_1s(Bitboard b) {
  if (HasPopCnt)
    return __builtin_popcountll(b);
#if defined(IS_64BIT)
  b -= (b >> 1) & 0x5555555555555555ULL;
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return int((b * 0x0101010101010101ULL) >> 56);
#else
  uint32_t v = uint32_t(b), w = uint32_t(b >> 32);
  v -= (v >> 1) & 0x55555555u;
  w -= (w >> 1) & 0x55555555u;
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  v = ((v + (v >> 4)) & 0x0F0F0F0Fu) + ((w + (w >> 4)) & 0x0F0F0F0Fu);
  return int((v * 0x01010101u) >> 24);
#endif
}

template <bool HasPopCnt>
inline int count_1s_max_15(Bitboard b) {
  if (HasPopCnt)
    return __builtin_popcountll(b);
#if defined(IS_64BIT)
  b -= (b >> 1) & 0x5555555555555555ULL;
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  return int((b * 0x1111111111111111ULL) >> 60);
#else
  uint32_t v = uint32_t(b), w = uint32_t(b >> 32);
  v -= (v >> 1) & 0x55555555u;
  w -= (w >> 1) & 0x55555555u;
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  v += w;
  return int((v * 0x11111111u) >> 28);
#endif
}

inline int count_1s(Bitboard b) { return count_1s<CpuHasPOPCNT>(b); }
inline int count_1s_max_15(Bitboard b) { return count_1s_max_15<CpuHasPOPCNT>(b); }

#endif
