// The UCI command loop.
#ifndef VARNIC_FRONTEND_UCI_H
#define VARNIC_FRONTEND_UCI_H

#include <iosfwd>
#include <string>

#include "core/types.h"

class Position;

// The limits of a "go" command, in the form the search takes them: a limit that was
// not given is 0, time and inc are indexed by colour.
struct GoLimits {
  static const int MaxSearchMoves = 500;  // with the MOVE_NONE end mark

  bool infinite = false, ponder = false;
  int time[2] = { 0, 0 }, inc[2] = { 0, 0 };
  int movesToGo = 0, depth = 0, nodes = 0, moveTime = 0, mate = 0;
  Move searchMoves[MaxSearchMoves] = { MOVE_NONE };  // ends with MOVE_NONE; empty: all
};

// Reads the tokens after "go". A number that does not parse (or does not fit) ends
// the reading; searchmoves keeps only the moves legal in pos.
void parse_go_limits(std::istream& tokens, const Position& pos, GoLimits& limits);

// Sets the root position to the start position, then reads and handles commands
// until "quit" or the end of input.
void uci_main_loop();

// Handles one command line as the loop does; false means the loop should end
// ("quit", or "quit" arriving during a search). Also the way tests drive the loop.
bool execute_uci_command(const std::string& line);

// The position "position" sets up and "go", "d", "flip", "eval", "key", "perft" use.
const Position& root_position();

#endif
