// Pawn cache (first cut: allocation only).
#include "eval/pawns.h"

void PawnInfo::clear() {
  key = 0;
  passedPawns = 0;
  pawnAttacks[WHITE] = pawnAttacks[BLACK] = 0;
  value = SCORE_ZERO;
  ksStormValue[WHITE] = ksStormValue[BLACK] = 0;
  qsStormValue[WHITE] = qsStormValue[BLACK] = 0;
  halfOpenFiles[WHITE] = halfOpenFiles[BLACK] = 0;
  kingSquares[WHITE] = kingSquares[BLACK] = SQ_NONE;
  kingShelters[WHITE] = kingShelters[BLACK] = 0;
}

PawnInfoTable::PawnInfoTable(unsigned numOfEntries)
    : size(numOfEntries), entries(new PawnInfo[numOfEntries]) {
  for (unsigned i = 0; i < size; i++)
    entries[i].clear();
}

PawnInfoTable::~PawnInfoTable() { delete[] entries; }

PawnInfo* PawnInfoTable::get_pawn_info(const Position&) { return &entries[0]; }

int PawnInfo::updateShelter(const Position&, Color c, Square ksq) {
  kingSquares[c] = ksq;
  kingShelters[c] = 0;
  return 0;
}
