// The UCI command loop.
#ifndef VARNIC_FRONTEND_UCI_H
#define VARNIC_FRONTEND_UCI_H

#include <iosfwd>
#include <string>

class Position;
struct SearchLimits;

// Reads the tokens after "go" into the limits (the options are left alone). A
// number past the range of an int saturates and the reading goes on; one that
// does not parse ends the reading. searchmoves keeps only the moves legal in pos.
void parse_go_limits(std::istream& tokens, const Position& pos, SearchLimits& limits);

// Sets the root position to the start position, then reads and handles commands
// until "quit" or the end of input.
void uci_main_loop();

// Handles one command line as the loop does; false means the loop should end
// ("quit"; a "quit" during a search ends the input instead, so that the commands
// sent before it still run). Also the way tests drive the loop.
bool execute_uci_command(const std::string& line);

// What "ucinewgame" (or a press of "New Game") does: the piece-square tables drawn
// again under "Randomness", the root position set to the start position.
void start_new_game();

// Input shown back in a message (a command, an option name, a move token, a file
// name): at most 64 bytes and "..." when there were more, each byte that is not
// printable text shown as '?', so one bad line can neither flood the interface
// nor put control characters on its screen.
std::string printable(const std::string& text);

// The position "position" sets up and "go", "d", "flip", "eval", "key", "perft" use.
const Position& root_position();

#endif
