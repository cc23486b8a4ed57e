// Pawn cache: structure score, passed pawns, half-open files, storm values and
// king shelters, computed once per pawn configuration.
#include "eval/pawns.h"

#include <cstring>
#include <new>

#include "core/bitboard.h"
#include "platform/system.h"
#include "position/position.h"

namespace {

#define S(mg, eg) make_score(mg, eg)

// clang-format off
const Score IsolatedPawnPenalty[8] = {
  S(22, 27), S(32, 32), S(36, 32), S(36, 32), S(36, 32), S(36, 32), S(32, 32), S(22, 27)
};
const Score DoubledPawnPenalty[8] = {
  S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)
};
const Score BackwardPawnPenalty[8] = {
  S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28)
};
// clang-format on
const Score ChainBonus[8] = {
  S(11, 0), S(13, 0), S(13, 0), S(14, 0), S(14, 0), S(13, 0), S(13, 0), S(11, 0)
};
// By relative rank.
// clang-format off
const Score CandidateBonus[8] = {
  S(0, 0), S(6, 13), S(6, 13), S(14, 29), S(34, 68), S(83, 166), S(0, 0), S(0, 0)
};
// clang-format on

#undef S

const int StormLeverBonus[8] = { -8, -8, -13, 0, 0, -13, -8, -8 };
const int16_t KStormOpenFileBonus[8] = { 31, 31, 18, 0, 0, 0, 0, 0 };
const int16_t QStormOpenFileBonus[8] = { 0, 0, 0, 0, 0, 26, 42, 26 };

// By relative square, rank 1 first.
// clang-format off
const int KStormTable[64] = {
  0, 0, 0,   0,   0,   0,   0,   0,
  0, 0, 0, -10, -19, -28, -33, -33,
  0, 0, 0, -10, -15, -19, -24, -24,
  0, 0, 0,   0,   1,   1,   1,   1,
  0, 0, 0,   0,   1,  10,  19,  19,
  0, 0, 0,   0,   1,  19,  31,  27,
  0, 0, 0,   0,   0,  22,  31,  22,
  0, 0, 0,   0,   0,   0,   0,   0
};
const int QStormTable[64] = {
    0,   0,   0,   0,  0, 0, 0, 0,
  -22, -22, -22, -14, -6, 0, 0, 0,
   -6, -10, -10, -10, -6, 0, 0, 0,
    4,  12,  16,  12,  4, 0, 0, 0,
   16,  23,  23,  16,  0, 0, 0, 0,
   23,  31,  31,  23,  0, 0, 0, 0,
   23,  31,  31,  23,  0, 0, 0, 0,
    0,   0,   0,   0,  0, 0, 0, 0
};
// clang-format on

const Bitboard QueenSideLeverFiles = FileABB | FileBBB | FileCBB;
const Bitboard KingSideLeverFiles = FileFBB | FileGBB | FileHBB;

// Levers against enemy pawns ahead on the neighbouring files of the attacked wing;
// an enemy pawn without a neighbour counts double, on the edge file fourfold.
inline int lever_bonus(Color us, Square s, Bitboard theirPawns, Bitboard wingFiles, int factor,
                       File edgeFile) {
  int bonus = 0;
  Bitboard levers = theirPawns & outpost_mask(us, s) & wingFiles;
  while (levers) {
    Square s2 = pop_1st_bit(&levers);
    int v = StormLeverBonus[square_file(s)] - factor * square_distance(s, s2);
    if (!(theirPawns & neighboring_files_bb(s2) & rank_bb(s2)))
      v *= (square_file(s2) == edgeFile ? 4 : 2);
    bonus += v;
  }
  return bonus;
}

}  // namespace

void PawnInfo::clear() {
  key = 0;
  passedPawns = EmptyBoardBB;
  pawnAttacks[WHITE] = pawnAttacks[BLACK] = EmptyBoardBB;
  value = SCORE_ZERO;
  ksStormValue[WHITE] = ksStormValue[BLACK] = 0;
  qsStormValue[WHITE] = qsStormValue[BLACK] = 0;
  halfOpenFiles[WHITE] = halfOpenFiles[BLACK] = 0;
  kingSquares[WHITE] = kingSquares[BLACK] = SQ_NONE;
  kingShelters[WHITE] = kingShelters[BLACK] = 0;
}

PawnInfoTable::PawnInfoTable(unsigned numOfEntries) : PawnInfoTable(numOfEntries, std::nothrow) {
  if (!entries)
    exit_after_allocation_failure(uint64_t(size) * sizeof(PawnInfo), "bytes", "pawn hash table");
}

PawnInfoTable::PawnInfoTable(unsigned numOfEntries, const std::nothrow_t&) {
  // The index masks the key's low bits, so the size is a power of two; at least two
  // slots are needed for the never-written marker (never_looked_up_key).
  size = 2;
  while (size * 2 != 0 && size * 2 <= numOfEntries)
    size *= 2;
  entries = new (std::nothrow) PawnInfo[size];
  if (!entries)
    return;
  for (unsigned i = 0; i < size; i++) {
    entries[i].clear();
    entries[i].key = never_looked_up_key(i);
  }
}

PawnInfoTable::~PawnInfoTable() { delete[] entries; }

PawnInfo* PawnInfoTable::get_pawn_info(const Position& pos) { return get_pawn_info(pos, pos.get_pawn_key()); }

PawnInfo* PawnInfoTable::compute_entry(const Position& pos, Key key, PawnInfo* pi) {
  pi->clear();
  pi->key = key;

  Bitboard whitePawns = pos.pieces(PAWN, WHITE);
  Bitboard blackPawns = pos.pieces(PAWN, BLACK);
  pi->pawnAttacks[WHITE] = ((whitePawns << 9) & ~FileABB) | ((whitePawns << 7) & ~FileHBB);
  pi->pawnAttacks[BLACK] = ((blackPawns >> 7) & ~FileABB) | ((blackPawns >> 9) & ~FileHBB);

  pi->value = evaluate_pawns<WHITE>(pos, whitePawns, blackPawns, pi) -
              evaluate_pawns<BLACK>(pos, blackPawns, whitePawns, pi);
  return pi;
}

template <Color Us>
Score PawnInfoTable::evaluate_pawns(const Position& pos, Bitboard ourPawns, Bitboard theirPawns,
                                    PawnInfo* pi) {
  const Piece OurPawn = piece_of_color_and_type(Us, PAWN);
  Score value = SCORE_ZERO;

  for (File f = FILE_A; f <= FILE_H; f++)
    if (!(ourPawns & file_bb(f))) {
      pi->halfOpenFiles[Us] |= uint8_t(1u << int(f));
      pi->ksStormValue[Us] += KStormOpenFileBonus[f];
      pi->qsStormValue[Us] += QStormOpenFileBonus[f];
    }

  const int pawnCount = pos.piece_count(Us, PAWN);
  for (int i = 0; i < pawnCount; i++) {
    Square s = pos.piece_list(Us, PAWN, i);
    File f = square_file(s);
    Rank r = square_rank(s);
    Square rs = relative_square(Us, s);
    Bitboard neighbours = ourPawns & neighboring_files_bb(f);
    // Our own rank and the one just behind it, by shifting so no rank leaves the board.
    Bitboard rankAndBehind = Us == WHITE ? (rank_bb(r) | (rank_bb(r) >> 8))
                                         : (rank_bb(r) | (rank_bb(r) << 8));

    bool passed = !(theirPawns & passed_pawn_mask(Us, s));
    bool isolated = !neighbours;
    bool doubled = (ourPawns & squares_behind(Us, s)) != EmptyBoardBB;
    bool chain = (neighbours & rankAndBehind) != EmptyBoardBB;
    bool backward = false;
    bool candidate = false;

    // Storm values: how much this pawn helps an attack on either wing.
    if (f <= FILE_E) {
      pi->ksStormValue[Us] += KStormTable[rs];
      int bonus = QStormTable[rs];
      if (f <= FILE_C)
        bonus += lever_bonus(Us, s, theirPawns, QueenSideLeverFiles, 4, FILE_A);
      pi->qsStormValue[Us] += bonus;
    } else {
      int bonus = KStormTable[rs];
      bonus += lever_bonus(Us, s, theirPawns, KingSideLeverFiles, 2, FILE_H);
      pi->ksStormValue[Us] += bonus;
      pi->qsStormValue[Us] += QStormTable[rs];
    }

    bool testCandidate = !passed;
    if (passed) {
      // Only the front pawn of a passed group counts as the passed pawn.
      if (!(ourPawns & squares_in_front_of(Us, s)))
        set_bit(&pi->passedPawns, s);
    } else if (!isolated && !chain && !(neighbours & behind_bb(Us, r))) {
      // Backward: its stop square cannot be supported by a neighbour before an
      // enemy pawn controls it.
      Bitboard b = StepAttackBB[OurPawn][s];
      if (!(b & theirPawns)) {
        Bitboard allPawns = ourPawns | theirPawns;
        while (b && !(b & allPawns))
          b = Us == WHITE ? b << 8 : b >> 8;
        backward = ((b | (Us == WHITE ? b << 8 : b >> 8)) & theirPawns) != EmptyBoardBB;
      }
    }

    if (testCandidate)
      candidate = !(theirPawns & file_bb(f)) &&
                  count_1s_max_15(neighbours & (behind_bb(Us, r) | rank_bb(r))) >=
                      count_1s_max_15(theirPawns & neighboring_files_bb(f) & in_front_bb(Us, r));

    bool openFile = !(theirPawns & file_bb(f));
    if (isolated) {
      value -= IsolatedPawnPenalty[f];
      if (openFile)
        value -= IsolatedPawnPenalty[f] / 2;
    }
    if (doubled)
      value -= DoubledPawnPenalty[f];
    if (backward) {
      value -= BackwardPawnPenalty[f];
      if (openFile)
        value -= BackwardPawnPenalty[f] / 2;
    }
    if (chain)
      value += ChainBonus[f];
    if (candidate)
      value += CandidateBonus[relative_rank(Us, s)];
  }
  return value;
}

int PawnInfo::updateShelter(const Position& pos, Color c, Square ksq) {
  const int Weights[3] = { 64, 32, 16 };
  Bitboard pawns = pos.pieces(PAWN, c) & this_and_neighboring_files_bb(ksq);
  int r = int(square_rank(ksq));
  unsigned shelter = 0;
  for (int i = 1; i <= 3; i++) {
    int rank = c == WHITE ? r + i : r - i;
    if (rank < 0 || rank > 7)  // a king far up the board has fewer ranks in front
      break;
    shelter += BitCount8Bit[(pawns >> (8 * rank)) & 0xFF] * Weights[i - 1];
  }
  kingSquares[c] = ksq;
  kingShelters[c] = uint8_t(shelter);
  return kingShelters[c];
}
