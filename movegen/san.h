// Standard algebraic notation (SAN) of moves and variations, and the
// human-readable variation lines of the search log.
#ifndef VARNIC_MOVEGEN_SAN_H
#define VARNIC_MOVEGEN_SAN_H

#include <cstdint>
#include <string>

#include "core/types.h"

class Position;

// SAN of m in pos ("Nbd2", "exd8=Q+", "O-O", "(none)", "(null)"). pos is changed
// while the check mark is found and restored before returning. A move that is not
// legal in pos is never played: it gets no check mark, and a move of a piece other
// than the king shows its whole origin square.
std::string move_to_san(Position& pos, Move m);

// The moves of line (ended by MOVE_NONE) in SAN, each followed by one space, played
// on a copy of pos. With breakLines, a line that would pass column 80 is broken and
// the next one indented by startColumn blanks. The text stops after a move that
// cannot be played on the board it belongs to.
std::string line_to_san(const Position& pos, const Move line[], int startColumn, bool breakLines);

// One search-log line: depth, bound, score in pawns or moves to mate, time, nodes
// and the variation in SAN, in fixed columns.
std::string pretty_pv(const Position& pos, int time, int depth, uint64_t nodes, Value score, ValueType type,
                      const Move pv[]);

#endif
