// Material cache (first cut: allocation only).
#include "eval/material.h"

void MaterialInfo::clear() {
  key = 0;
  value = 0;
  factor[WHITE] = factor[BLACK] = uint8_t(SCALE_FACTOR_NORMAL);
  evaluationFunction = nullptr;
  scalingFunction[WHITE] = scalingFunction[BLACK] = nullptr;
  spaceWeight = 0;
  gamePhase = PHASE_MIDGAME;
}

MaterialInfoTable::MaterialInfoTable(unsigned numOfEntries)
    : size(numOfEntries), entries(new MaterialInfo[numOfEntries]), funcs(new EndgameFunctions) {
  for (unsigned i = 0; i < size; i++)
    entries[i].clear();
}

MaterialInfoTable::~MaterialInfoTable() {
  delete funcs;
  delete[] entries;
}

MaterialInfo* MaterialInfoTable::get_material_info(const Position&) { return &entries[0]; }

Phase MaterialInfoTable::game_phase(const Position&) { return PHASE_MIDGAME; }
