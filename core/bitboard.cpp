// The square-set tables: files, ranks, passed-pawn and attack spans, the magic
// lookups of the sliding pieces, and the bitboard display.
#include "core/bitboard.h"

#include <cstdlib>
#include <iostream>

// Builds the tables that let square-set questions be answered by a lookup instead of a board walk.
// Files, ranks and the sliding multipliers are constants; the rest is filled by init_bitboards,
// which does slow ray and step walks once so that later reads are cheap. For a sliding piece, the
// occupied squares are cut down to the square's mask, turned into a small index and looked up in
// that square's slice of one shared attack array. The tables are plain globals without locking, so
// the fill must finish before other code reads them.
const Bitboard SquaresByColorBB[2] = { BlackSquaresBB, WhiteSquaresBB };
const Bitboard FileBB[8] = { FileABB, FileBBB, FileCBB, FileDBB, FileEBB, FileFBB, FileGBB, FileHBB };
// clang-format off
const Bitboard NeighboringFilesBB[8] = {
  FileBBB, FileABB | FileCBB, FileBBB | FileDBB, FileCBB | FileEBB,
  FileDBB | FileFBB, FileEBB | FileGBB, FileFBB | FileHBB, FileGBB
};
// The edge files have one neighbour only, so their entries hold two files instead of three and
// nothing wraps from h to a.
const Bitboard ThisAndNeighboringFilesBB[8] = {
  FileABB | FileBBB, FileABB | FileBBB | FileCBB, FileBBB | FileCBB | FileDBB,
  FileCBB | FileDBB | FileEBB, FileDBB | FileEBB | FileFBB, FileEBB | FileFBB | FileGBB,
  FileFBB | FileGBB | FileHBB, FileGBB | FileHBB
};
// clang-format on
const Bitboard RankBB[8] = { Rank1BB, Rank2BB, Rank3BB, Rank4BB, Rank5BB, Rank6BB, Rank7BB, Rank8BB };
// The second row runs backwards, so a rank is counted from that side's own edge: index 1 gives
// rank 2 for WHITE and rank 7 for BLACK.
const Bitboard RelativeRankBB[2][8] = {
  { Rank1BB, Rank2BB, Rank3BB, Rank4BB, Rank5BB, Rank6BB, Rank7BB, Rank8BB },
  { Rank8BB, Rank7BB, Rank6BB, Rank5BB, Rank4BB, Rank3BB, Rank2BB, Rank1BB }
};
// clang-format off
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
// clang-format on

// Index shifts: 64 (or 32) minus the number of relevant squares, so each square's
// slice of the attack table has exactly 2^n slots.
#if defined(IS_64BIT)

// clang-format off
const int RShift[64] = {
  52, 53, 53, 53, 53, 53, 53, 52, 53, 54, 54, 54, 54, 54, 54, 53,
  53, 54, 54, 54, 54, 54, 54, 53, 53, 54, 54, 54, 54, 54, 54, 53,
  53, 54, 54, 54, 54, 54, 54, 53, 53, 54, 54, 54, 54, 54, 54, 53,
  53, 54, 54, 54, 54, 54, 54, 53, 52, 53, 53, 53, 53, 53, 53, 52
};

// A corner bishop has 6 relevant squares, hence 64 - 6 = 58 and 64 slots; a centre bishop has 9,
// hence 55 and 512 slots.
const int BShift[64] = {
  58, 59, 59, 59, 59, 59, 59, 58, 59, 59, 59, 59, 59, 59, 59, 59,
  59, 59, 57, 57, 57, 57, 59, 59, 59, 59, 57, 55, 55, 57, 59, 59,
  59, 59, 57, 55, 55, 57, 59, 59, 59, 59, 57, 57, 57, 57, 59, 59,
  59, 59, 59, 59, 59, 59, 59, 59, 58, 59, 59, 59, 59, 59, 59, 58
};
// clang-format on

const uint64_t RMult[64] = {
  0x0A8002C000108020ULL, 0x4440200140003000ULL, 0x8080200010011880ULL, 0x0380180080141000ULL,
  0x0200080200200410ULL, 0x0100080100020400ULL, 0x020046000298010CULL, 0x020000904C002201ULL,
  0x0000802080004000ULL, 0x0004401003200040ULL, 0x0002001080420020ULL, 0x0200808010000800ULL,
  0x0012000804120020ULL, 0x0008808002000400ULL, 0x0205001402000100ULL, 0x110200020C910444ULL,
  0x0840018000512080ULL, 0x0010004040002000ULL, 0x00B0022000240800ULL, 0x0020808010000800ULL,
  0x0001010010040800ULL, 0x4000808004000200ULL, 0x1008040010010208ULL, 0x9008020020408104ULL,
  0x0900826480044000ULL, 0x1801200240100040ULL, 0x0410080020002400ULL, 0x0020210900100100ULL,
  0x0008004900110034ULL, 0x0000020080800400ULL, 0x00D0010080800200ULL, 0x80121042000904A4ULL,
  0x016024400D800482ULL, 0x0800802002804000ULL, 0x0600104101002000ULL, 0x208A00200A001040ULL,
  0x0020040080800800ULL, 0x0000800200800400ULL, 0x420201080400107AULL, 0x0800040062000081ULL,
  0x2240800100410020ULL, 0x8432010040860020ULL, 0x0910860042120020ULL, 0x0045001000090020ULL,
  0x0490040801010010ULL, 0x0022000400028080ULL, 0x4810020001008080ULL, 0x80832108408A0014ULL,
  0x4000220442910200ULL, 0x00C0100040200040ULL, 0x4801100020058880ULL, 0x0022080010008480ULL,
  0x4A0A001005200A00ULL, 0x0004000200800480ULL, 0x0030800100020080ULL, 0x0900066494010200ULL,
  0x1000822010420902ULL, 0x0401041840008021ULL, 0x0302040910402082ULL, 0x10A1008854E07001ULL,
  0x0004880011050035ULL, 0x8041000400020801ULL, 0x0002000100880402ULL, 0x00000C81004E2402ULL
};

// Each multiplier belongs to its square's mask and shift. Two blocker sets may share a slot only
// if they give the same attacks, and the fill does not test this, so none of the three can be
// changed alone.
const uint64_t BMult[64] = {
  0x0440049104032280ULL, 0x1021023C82008040ULL, 0x0404040082000048ULL, 0x48C4440084048090ULL,
  0xA004042001010000ULL, 0x0002301008140002ULL, 0x2100480210900001ULL, 0x0001008090080208ULL,
  0x0014904408080041ULL, 0x0000020808090050ULL, 0x0115040144010010ULL, 0x004402209200A020ULL,
  0x0490084840000051ULL, 0x0110082444200040ULL, 0x10710403680A1009ULL, 0x0000425202101200ULL,
  0x1440022004018200ULL, 0x0211312024010440ULL, 0x0A8404C248018100ULL, 0x1448200404021040ULL,
  0xA104000A10220000ULL, 0x040303A200422200ULL, 0x0004000121011000ULL, 0x0049000084110108ULL,
  0x2008080620027000ULL, 0x4202200802083E00ULL, 0x01004806010A0C00ULL, 0xC424080100220140ULL,
  0x0309001105004009ULL, 0x0008102282008400ULL, 0x400112000C022100ULL, 0x02041080004C4400ULL,
  0x40D4442420202002ULL, 0x8B00A80405600480ULL, 0x0322008209100430ULL, 0x090C202020480080ULL,
  0x2C00410040040040ULL, 0x9002008100860058ULL, 0x2041820200140100ULL, 0x0004012840002404ULL,
  0x000C0C2114001802ULL, 0x0924110410800202ULL, 0x0060084410001A00ULL, 0x0000052015080800ULL,
  0x81030E2A0A002400ULL, 0x000450A091000200ULL, 0x00CA18022404A280ULL, 0x0018180102200040ULL,
  0x4002080402884240ULL, 0x0120308210300A40ULL, 0x00230203EA08028AULL, 0x0800088042020108ULL,
  0x0004112252440801ULL, 0x8400429082008000ULL, 0x0140042480860100ULL, 0x0230010A00860110ULL,
  0x0841004802482200ULL, 0x0010008200822020ULL, 0x0880480C20841000ULL, 0x0001000200840402ULL,
  0x0280000540050100ULL, 0x0801080461040100ULL, 0x0000400421820200ULL, 0x012EA86501060200ULL
};

#else

// clang-format off
const int RShift[64] = {
  20, 21, 21, 21, 21, 21, 21, 20, 21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21, 21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21, 21, 22, 22, 22, 22, 22, 22, 21,
  21, 22, 22, 22, 22, 22, 22, 21, 20, 21, 21, 21, 21, 21, 21, 20
};

// The index here is a 32-bit value, so a corner bishop with 6 relevant squares shifts by 32 - 6 =
// 26.
const int BShift[64] = {
  26, 27, 27, 27, 27, 27, 27, 26, 27, 27, 27, 27, 27, 27, 27, 27,
  27, 27, 25, 25, 25, 25, 27, 27, 27, 27, 25, 23, 23, 25, 27, 27,
  27, 27, 25, 23, 23, 25, 27, 27, 27, 27, 25, 25, 25, 25, 27, 27,
  27, 27, 27, 27, 27, 27, 27, 27, 26, 27, 27, 27, 27, 27, 27, 26
};
// clang-format on

// High word and low word are two separate 32-bit multipliers for the two halves of the occupancy.
const uint64_t RMult[64] = {
  0xD7445CDEC88002C0ULL, 0xD0A505C1F2001722ULL, 0xE065D1C896002182ULL, 0x9A8C41E75A000892ULL,
  0x002152641200033AULL, 0x241210048200010AULL, 0x0801000200801083ULL, 0x0100824020400123ULL,
  0x1040040000048080ULL, 0x0C42118000100840ULL, 0x0100564000050020ULL, 0x02040808A0641010ULL,
  0x50092088A000800CULL, 0xC82401A000C08002ULL, 0x2482080401810001ULL, 0x404210A802001023ULL,
  0x4000800200080410ULL, 0x40040800412008D0ULL, 0x2C00268000380020ULL, 0x0044200840002042ULL,
  0x0400410070021048ULL, 0x2400D18888080202ULL, 0x000810C204180402ULL, 0x0248021100080C01ULL,
  0xCF488E054A872386ULL, 0x925DE3BE894B0B8AULL, 0xB6C2AA10ED5A0946ULL, 0x0010010000000821ULL,
  0x4104180200110011ULL, 0x0100388200220401ULL, 0x1E01110808000204ULL, 0x521516441A08CBA6ULL,
  0x1100204089090480ULL, 0x0080C00005008060ULL, 0x50200C0100042012ULL, 0x0104080000010010ULL,
  0x0202002100004A14ULL, 0x9480020104001084ULL, 0x4081000100008002ULL, 0x80800C8008100051ULL,
  0x4000202108801020ULL, 0x2000402400094310ULL, 0x0210040002100081ULL, 0x01808038C0080010ULL,
  0xC800240400802112ULL, 0x0E00400290040043ULL, 0x020200288280410EULL, 0x000040C086000091ULL,
  0x2020404004048040ULL, 0x0868808000220841ULL, 0xEC804A001F25A7F2ULL, 0x4214008000668068ULL,
  0x020400800132C008ULL, 0x1004008009008146ULL, 0x8002050000000401ULL, 0x0140004004861181ULL,
  0x27065D96BC5A3342ULL, 0x8E1095464FD60021ULL, 0x4D0B86E6349BC11EULL, 0x639613B6D439C12EULL,
  0x31A11C52DFFF16BEULL, 0x00850492A0080802ULL, 0x0514694AA4789882ULL, 0x5D485E33365C3AFDULL
};

const uint64_t BMult[64] = {
  0x54142844C6A22981ULL, 0x710358A6EA25C19EULL, 0x704F746D63A4A8DCULL, 0xBFED1A0B80F838C5ULL,
  0x0800000080060210ULL, 0x9200020100290202ULL, 0x24264DBCFF473FDEULL, 0x1092C0310A9899C4ULL,
  0x0804840000061224ULL, 0xA4114C4C175F8235ULL, 0x0082016080000484ULL, 0xD99DDDC1B57E2C34ULL,
  0x5DA543B1EC17960AULL, 0x21A002004121812CULL, 0x103845FCEC4073BDULL, 0xF8A67F5948D10531ULL,
  0x4C0858AF8F8B35BEULL, 0xF05B0E5DAF480162ULL, 0x020C014000021001ULL, 0x8200200011042408ULL,
  0x0108000000004005ULL, 0xCFA6052838290616ULL, 0x040184010C250001ULL, 0xFC0216CA7975786BULL,
  0xBAE05733D4FFF1EBULL, 0xB431243F21B0BC52ULL, 0x8418102020402C00ULL, 0x0104000400045200ULL,
  0x01014041020100C4ULL, 0x0A004210004A4110ULL, 0x09191192D1A08395ULL, 0xFF943FC9ED107531ULL,
  0xFB0F59299DE884D4ULL, 0xD720DD5E40BBBF0BULL, 0x000828414B082524ULL, 0x0208040808021104ULL,
  0x0440310000080204ULL, 0x74ADF4710CED1019ULL, 0x15AA0B2E33851857ULL, 0xB8FC7E87B4CFF49BULL,
  0x10000C0140908828ULL, 0xD28EA00F9431C248ULL, 0x0900080430065402ULL, 0x0820970100CC180AULL,
  0x12280C0280040103ULL, 0x0209005008011001ULL, 0x39B87DAAE072AC94ULL, 0xB85A9A05C2C84FB7ULL,
  0x131100103000A511ULL, 0x501000004009D142ULL, 0xC216031008000104ULL, 0x70A61411B72967C7ULL,
  0x31240B768571F558ULL, 0xA544449BC3ECC492ULL, 0xB947521D20973DD0ULL, 0x92DE0EF7EC251EF3ULL,
  0x00B5109559EF340CULL, 0x54C2285BA169287CULL, 0x1BD7647B2767B3D2ULL, 0x0205040418120D00ULL,
  0x1202060004000514ULL, 0x0810A4200101840EULL, 0x03E249CC552F4804ULL, 0xC486B20E4E7EBCE1ULL
};

#endif

// Square by folded-product index of the 32-bit bit scan.
// clang-format off
const int BitTable[64] = {
  63, 30, 3, 32, 25, 41, 22, 33, 15, 50, 42, 13, 11, 53, 19, 34,
  61, 29, 2, 51, 21, 43, 45, 10, 18, 47, 1, 54, 9, 57, 0, 35,
  62, 31, 40, 4, 49, 5, 52, 26, 60, 6, 23, 44, 46, 27, 56, 16,
  7, 39, 48, 24, 59, 14, 12, 55, 38, 28, 58, 20, 37, 17, 36, 8
};

// Entry x is the number of significant bits in byte x, one more than the index of its highest bit,
// which leaves 0 free to mean an empty byte. For 0x1234, bitScanReverse32 shifts down to 0x12,
// reads 5 here and adds 8, giving 13.
const int8_t MsbTable[256] = {
  0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
  6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
  7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
  7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8
};
// clang-format on

Bitboard SetMaskBB[65];
// Has 65 entries, like SetMaskBB, so that SQ_NONE can be used as an index without a test.
Bitboard ClearMaskBB[65];
// Indexed by piece code, then square. The pawn rows hold capture squares only, not pushes.
Bitboard StepAttackBB[16][64];
// The second index follows the order of directionToDelta: E, W, N, S, NE, SW, NW, SE. The starting
// square is not part of its ray.
Bitboard RayBB[64][8];
// Both end squares are left out, so the set is empty for adjacent squares as well as for squares
// that share no line.
Bitboard BetweenBB[64][64];
// Squares ahead on the pawn's own and adjacent files. For a white pawn on e4 these are d5-d8,
// e5-e8 and f5-f8.
Bitboard PassedPawnMask[2][64];
// The passed-pawn span without the square's own file: for WHITE on e4, d5-d8 and f5-f8.
Bitboard OutpostMask[2][64];
// The squares whose occupancy can change a rook's attacks. The last square of each ray is left
// out, because a piece there has nothing behind it to hide.
Bitboard RMask[64];
int RAttackIndex[64];
// The size is the sum of all slices: 4 corners of 4096, 24 other edge squares of 2048 and 36 inner
// squares of 1024 make 102400.
Bitboard RAttacks[102400];
Bitboard BMask[64];
int BAttackIndex[64];
// The sum of the bishop slices: 4 of 64, 44 of 32, 12 of 128 and 4 of 512 make 5248.
Bitboard BAttacks[5248];
#if defined(VARNIC_GATHER_INDEX)
// Uses the same slice offsets and sizes as RAttacks; only the order inside each slice differs.
Bitboard RAttacksGathered[102400];
Bitboard BAttacksGathered[5248];
#endif
SlidingMagic RookMagic[64];
SlidingMagic BishopMagic[64];
// Attacks from each square on an empty board. Blockers can only remove squares from these sets, so
// a target outside them is ruled out without a full lookup.
Bitboard BishopPseudoAttacks[64];
Bitboard RookPseudoAttacks[64];
Bitboard QueenPseudoAttacks[64];
uint8_t BitCount8Bit[256];

namespace {

// (file step, rank step) pairs of the sliding pieces.
const int rookDeltas[4][2] = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
const int bishopDeltas[4][2] = { { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };

// Slow ray walk, used only to fill the tables. A zero step is not range-tested, so the
// relevant-square mask of a rook on an edge file keeps that file.
Bitboard sliding_attacks(int sq, Bitboard block, int dirs, const int deltas[][2], int fmin, int fmax,
                         int rmin, int rmax) {
  Bitboard result = 0;
  int rk = sq / 8, fl = sq % 8;
  for (int i = 0; i < dirs; i++) {
    int dx = deltas[i][0], dy = deltas[i][1];
    int f = fl + dx, r = rk + dy;
    // Take a rook on a1 with bounds 1 to 6. Going north, its file 0 would fail the file test, but
    // dx is 0 so that test is skipped and a2-a7 are kept. With b1-g1 that makes 12 squares,
    // matching the shift of 52.
    while ((dx == 0 || (f >= fmin && f <= fmax)) && (dy == 0 || (r >= rmin && r <= rmax))) {
      Bitboard sqBB = 1ULL << (f + r * 8);
      result |= sqBB;
      // The test comes after the square is added, so the first blocker on a ray counts as
      // attacked, whichever side owns it.
      if (block & sqBB)
        break;
      f += dx;
      r += dy;
    }
  }
  return result;
}

// Bit i of index says whether the i-th lowest square of mask is occupied.
Bitboard index_to_bitboard(int index, Bitboard mask) {
  Bitboard result = 0;
  for (int i = 0; mask; i++) {
    // Isolates the lowest set bit; mask is a local copy that loses this bit each round, so the
    // loop ends when it is empty. Index 5 (binary 101) with mask b1, c1, d1 gives b1 and d1.
    Bitboard lowest = mask & (0 - mask);
    if (index & (1 << i))
      result |= lowest;
    mask ^= lowest;
  }
  return result;
}

#if defined(IS_64BIT)
// The product wraps at 64 bits and the shift keeps its top n bits, so a shift of 52 gives 0 to
// 4095. The blockers must already be limited to the mask.
inline int magic_index(Bitboard b, uint64_t mult, int shift) { return int((b * mult) >> shift); }
#else
// The two 32-bit products are joined by XOR. This must stay the same calculation as in
// sliding_attacks_bb, or lookups would read slots filled for other blockers.
inline int magic_index(Bitboard b, uint64_t mult, int shift) {
  uint32_t i = uint32_t(b) * uint32_t(mult) ^ uint32_t(b >> 32) * uint32_t(mult >> 32);
  return int(i >> shift);
}
#endif

// Gives the squares consecutive slices of the attack array and fills each slice by trying every
// subset of the square's mask, storing the ray-walk result at the index a lookup will compute for
// that subset.
void init_sliding_attacks(Bitboard attacks[], int attackIndex[], Bitboard mask[], const int shift[],
                          const uint64_t mult[], const int deltas[][2]) {
  int offset = 0;
  for (int s = 0; s < 64; s++) {
    attackIndex[s] = offset;
    // With no blockers and bounds 1 to 6, the walk yields the relevant squares instead of the full
    // attacks.
    mask[s] = sliding_attacks(s, 0, 4, deltas, 1, 6, 1, 6);
    int n = count_1s(mask[s]);
    // Counting k through all n-bit values visits each blocker subset once, from the empty set at 0
    // to the whole mask.
    for (int k = 0; k < (1 << n); k++) {
      Bitboard b = index_to_bitboard(k, mask[s]);
      // The bounds widen to 0 to 7 here because the stored attacks must include the edge squares
      // that the mask leaves out.
      attacks[offset + magic_index(b, mult[s], shift[s])] = sliding_attacks(s, b, 4, deltas, 0, 7, 0, 7);
    }
    offset += 1 << n;
  }
}

}  // namespace

// Call once at start-up, after the direction tables are filled, since the between sets depend on
// them. The sliding steps near the end must keep their order: attack arrays, then lookup records,
// then the empty-board sets read through those records.
void init_bitboards() {
  // Single squares; clearing SQ_NONE leaves a set unchanged.
  SetMaskBB[SQ_NONE] = EmptyBoardBB;
  ClearMaskBB[SQ_NONE] = ~EmptyBoardBB;
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    SetMaskBB[s] = 1ULL << int(s);
    ClearMaskBB[s] = ~SetMaskBB[s];
  }
  for (Color c = WHITE; c <= BLACK; c++)
    for (Square s = SQ_A1; s <= SQ_H8; s++) {
      PassedPawnMask[c][s] = in_front_bb(c, s) & this_and_neighboring_files_bb(s);
      OutpostMask[c][s] = in_front_bb(c, s) & neighboring_files_bb(s);
    }
  for (int i = 0; i < 256; i++)
    BitCount8Bit[i] = uint8_t(count_1s(Bitboard(i)));

  // Rays, walked in 0x88 coordinates so leaving the board is one test.
  const int steps0x88[8] = { 1, -1, 16, -16, 17, -17, 15, -15 };
  // The conversion to 0x88 form puts the file in the low three bits and the rank from bit 4 up.
  // Stepping east from h1 gives 7 + 1 = 8, which has bit 0x08 set and ends the ray; a step below
  // zero also sets the tested bits.
  for (int s = 0; s < 64; s++)
    for (int d = 0; d < 8; d++) {
      RayBB[s][d] = EmptyBoardBB;
      for (int x = (s & 7) + 16 * (s >> 3) + steps0x88[d]; !(x & 0x88); x += steps0x88[d])
        RayBB[s][d] |= 1ULL << ((x & 7) + 8 * (x >> 4));
    }

  // One-step attacks by piece code; the file test rejects steps that wrap round the edge.
  // clang-format off
  const int stepTable[16][8] = {
    { 0 },
    { 7, 9 },                                // WP
    { 17, 15, 10, 6, -6, -10, -15, -17 },    // WN
    { 9, 7, -7, -9 },                        // WB
    { 8, 1, -1, -8 },                        // WR
    { 9, 7, -7, -9, 8, 1, -1, -8 },          // WQ
    { 9, 7, -7, -9, 8, 1, -1, -8 },          // WK
    { 0 }, { 0 },
    { -7, -9 },                              // BP
    { 17, 15, 10, 6, -6, -10, -15, -17 },    // BN
    { 9, 7, -7, -9 },                        // BB
    { 8, 1, -1, -8 },                        // BR
    { 9, 7, -7, -9, 8, 1, -1, -8 },          // BQ
    { 9, 7, -7, -9, 8, 1, -1, -8 },          // BK
    { 0 }
  };
  // clang-format on
  for (int p = 0; p < 16; p++)
    for (int s = 0; s < 64; s++) {
      StepAttackBB[p][s] = EmptyBoardBB;
      if (p == 15)
        continue;
      // Short rows are padded with zeros, so a zero step marks the end of the list; the full rows
      // stop at k = 8.
      for (int k = 0; k < 8 && stepTable[p][k]; k++) {
        int t = s + stepTable[p][k];
        // A real step changes the file by at most 2, while a wrapped one changes it by 6 or 7. A
        // knight on g1 stepping +10 would land on a3, a file change of 6, and is dropped.
        if (t >= 0 && t <= 63 && std::abs((s & 7) - (t & 7)) <= 2)
          StepAttackBB[p][s] |= 1ULL << t;
      }
    }

  // Squares strictly between two squares on a line.
  for (Square s1 = SQ_A1; s1 <= SQ_H8; s1++)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; s2++) {
      BetweenBB[s1][s2] = EmptyBoardBB;
      SignedDirection d = signed_direction_between_squares(s1, s2);
      if (d == SIGNED_DIR_NONE)
        continue;
      // Meeting s2 is the only way out, so d must really lead from s1 to s2. From a1 to d4 the
      // step is 9: b2 and c3 are added and d4 ends the loop.
      for (Square s = s1 + directionToDelta[d]; s != s2; s += directionToDelta[d])
        BetweenBB[s1][s2] |= 1ULL << int(s);
    }

  init_sliding_attacks(RAttacks, RAttackIndex, RMask, RShift, RMult, rookDeltas);
  init_sliding_attacks(BAttacks, BAttackIndex, BMask, BShift, BMult, bishopDeltas);
  for (int s = 0; s < 64; s++) {
    // Each record points into the shared array at the start of its square's slice, so a lookup
    // needs no separate offset.
    RookMagic[s] = { RMask[s], RMult[s], RAttacks + RAttackIndex[s], RShift[s] };
    BishopMagic[s] = { BMask[s], BMult[s], BAttacks + BAttackIndex[s], BShift[s] };
  }
#if defined(VARNIC_GATHER_INDEX)
  // Entry k of a square is the set of blockers whose gathered bits spell k.
  for (int s = 0; s < 64; s++) {
    // Reads the finished table through the multiply index and writes the same set at k, which
    // avoids a second ray walk. This relies on a bit gather numbering the mask's squares from
    // lowest to highest, as index_to_bitboard does.
    for (int k = 0; k < (1 << count_1s(RMask[s])); k++)
      RAttacksGathered[RAttackIndex[s] + k] =
          RAttacks[RAttackIndex[s] + magic_index(index_to_bitboard(k, RMask[s]), RMult[s], RShift[s])];
    for (int k = 0; k < (1 << count_1s(BMask[s])); k++)
      BAttacksGathered[BAttackIndex[s] + k] =
          BAttacks[BAttackIndex[s] + magic_index(index_to_bitboard(k, BMask[s]), BMult[s], BShift[s])];
    // The pointers must move to the gathered tables because sliding_attacks_bb in this build
    // indexes by gathered bits; it reads only the mask and the pointer.
    RookMagic[s].attacks = RAttacksGathered + RAttackIndex[s];
    BishopMagic[s].attacks = BAttacksGathered + BAttackIndex[s];
  }
#endif

  // Uses the normal lookups, so the records above must already be complete.
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    BishopPseudoAttacks[s] = bishop_attacks_bb(s, EmptyBoardBB);
    RookPseudoAttacks[s] = rook_attacks_bb(s, EmptyBoardBB);
    QueenPseudoAttacks[s] = BishopPseudoAttacks[s] | RookPseudoAttacks[s];
  }
}

void print_bitboard(Bitboard b) {
  // Ranks run from 7 down to 0 so that rank 8 is printed at the top, with file a on the left.
  for (int r = 7; r >= 0; r--) {
    std::cout << "+---+---+---+---+---+---+---+---+" << std::endl;
    for (int f = 0; f < 8; f++)
      std::cout << "| " << (bit_is_set(b, make_square(File(f), Rank(r))) ? 'X' : ' ') << ' ';
    std::cout << "|" << std::endl;
  }
  std::cout << "+---+---+---+---+---+---+---+---+" << std::endl;
}
