// The UCI command loop.
#ifndef VARNIC_FRONTEND_UCI_H
#define VARNIC_FRONTEND_UCI_H

#include <string>

class Position;

// Sets the root position to the start position, then reads and handles commands
// until "quit" or the end of input.
void uci_main_loop();

// Handles one command line as the loop does; false means the loop should end
// ("quit", or "quit" arriving during a search). Also the way tests drive the loop.
bool execute_uci_command(const std::string& line);

// The position "position" sets up and "go", "d", "flip", "eval", "key", "perft" use.
const Position& root_position();

#endif
