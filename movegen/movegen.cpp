#include "movegen/movegen.h"

MoveStack* generate_captures(const Position&, MoveStack* mlist) { return mlist; }
MoveStack* generate_noncaptures(const Position&, MoveStack* mlist) { return mlist; }
MoveStack* generate_non_capture_checks(const Position&, MoveStack* mlist) { return mlist; }
MoveStack* generate_evasions(const Position&, MoveStack* mlist) { return mlist; }
MoveStack* generate_moves(const Position&, MoveStack* mlist, bool) { return mlist; }
bool move_is_legal(const Position&, const Move) { return false; }
bool move_is_legal(const Position&, const Move, Bitboard) { return false; }
