// Pawn cache: everything of the evaluation that depends only on the pawns.
#ifndef VARNIC_EVAL_PAWNS_H
#define VARNIC_EVAL_PAWNS_H

#include <cstdint>
#include <new>

#include "core/prefetch.h"
#include "core/types.h"

class Position;

// One cache entry.
class PawnInfo {
  friend class PawnInfoTable;

public:
  void clear();

  Score pawns_value() const { return value; }
  Bitboard passed_pawns() const { return passedPawns; }
  Bitboard pawn_attacks(Color c) const { return pawnAttacks[c]; }
  int kingside_storm_value(Color c) const { return ksStormValue[c]; }
  int queenside_storm_value(Color c) const { return qsStormValue[c]; }
  bool file_is_half_open(Color c, File f) const { return (halfOpenFiles[c] >> int(f)) & 1; }
  bool has_open_file_to_left(Color c, File f) const {
    return (halfOpenFiles[c] & ((1u << int(f)) - 1u)) != 0;
  }
  bool has_open_file_to_right(Color c, File f) const {
    return (halfOpenFiles[c] & ~((1u << (int(f) + 1)) - 1u)) != 0;
  }
  // Shelter of c's king on ksq; cached for the last king square asked about.
  int get_king_shelter(const Position& pos, Color c, Square ksq) {
    return kingSquares[c] == ksq ? kingShelters[c] : updateShelter(pos, c, ksq);
  }

private:
  int updateShelter(const Position& pos, Color c, Square ksq);

  Key key;
  Bitboard passedPawns;
  Bitboard pawnAttacks[2];
  Score value;
  int16_t ksStormValue[2];
  int16_t qsStormValue[2];
  uint8_t halfOpenFiles[2];
  Square kingSquares[2];
  uint8_t kingShelters[2];
};

// One table per search thread.
class PawnInfoTable {
public:
  // Ends the process when the entries cannot be had.
  explicit PawnInfoTable(unsigned numOfEntries);
  // Without the entries when they cannot be had (see allocated).
  PawnInfoTable(unsigned numOfEntries, const std::nothrow_t&);
  ~PawnInfoTable();
  PawnInfoTable(const PawnInfoTable&) = delete;
  PawnInfoTable& operator=(const PawnInfoTable&) = delete;
  bool allocated() const { return entries != nullptr; }

  // The entry for pos's pawns, computed on a miss; valid until the next call.
  PawnInfo* get_pawn_info(const Position& pos);
  // The same for pos's pawn key, with the hit answered inline.
  PawnInfo* get_pawn_info(const Position& pos, Key pawnKey) {
    PawnInfo* pi = &entries[unsigned(pawnKey) & (size - 1)];
    return pi->key == pawnKey ? pi : compute_entry(pos, pawnKey, pi);
  }
  // Cache hint for the entry of a pawn key, so its line arrives while other work goes on.
  void prefetch(Key pawnKey) const {
    ::prefetch(reinterpret_cast<const char*>(&entries[unsigned(pawnKey) & (size - 1)]));
  }

private:
  static PawnInfo* compute_entry(const Position& pos, Key key, PawnInfo* pi);
  template <Color Us>
  static Score evaluate_pawns(const Position& pos, Bitboard ourPawns, Bitboard theirPawns, PawnInfo* pi);

  unsigned size;
  PawnInfo* entries;
};

#endif
