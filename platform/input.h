// Standard input: line reading, the non-blocking poll, and the lines a search
// keeps for the command loop.
#ifndef VARNIC_PLATFORM_INPUT_H
#define VARNIC_PLATFORM_INPUT_H

#include <sys/types.h>

#include <cstddef>
#include <string>

// Standard input is read only through these two functions (the command loop and the
// search's poll alike), so nothing waits in a buffer that the poll cannot see.
//
// read_input_line: the next line without its '\n' (a final line without one counts);
// false at end of input or on a read error. Blocks until a whole line has arrived.
bool read_input_line(std::string& line);

// 1 if read_input_line would return at once (a whole line, or the end of input, is
// waiting), else 0. Never blocks.
int Bioskey();

// The commands that mean something while a search runs, named by a line's first word.
enum InputCommand { CMD_OTHER, CMD_QUIT, CMD_STOP, CMD_PONDERHIT, CMD_ISREADY, CMD_END_OF_INPUT };

// Reads the next line (blocking, like read_input_line) and names its command, so the
// search acts on commands without reading protocol text itself. The search reads
// through this alone: a line it does not act on (CMD_OTHER) is kept, in order, for
// the command loop to carry out after the search (see next_command_line). A "quit"
// ends the input where it stands: nothing after it is read, the lines kept before
// it are still handed out, then the input reads as ended.
InputCommand read_input_command();

// True once the end of standard input has been read (or a "quit" during a search).
bool input_ended();

// The command loop's next line: the oldest line kept during a search if there is
// one, else the next line of standard input. False at end of input.
bool next_command_line(std::string& line);

// How standard input is read: read(2) unless a test puts another function in its
// place (nullptr puts read(2) back), to stand for whatever shares the descriptor.
typedef ssize_t (*InputReadFunction)(int fd, void* buf, size_t count);
void set_input_read_function(InputReadFunction f);

// The lines kept stay within these bounds; beyond them the oldest ones go, and an
// "info string" line says so once per overflow.
const size_t MaxKeptLines = 4096;
const size_t MaxKeptBytes = size_t(64) << 20;

#endif
