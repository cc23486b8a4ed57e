// Standard input: line reading, the non-blocking poll during a search, and the
// lines the search keeps for the command loop.
#include "platform/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

// Standard input. Bytes read but not yet handed out wait in Pending, so the poll
// must look there before asking the system.
std::string Pending;
size_t Scanned = 0;  // Pending[0, Scanned) holds no '\n'
bool InputEnded = false;
bool Discarding = false;  // dropping the tail of an overlong line

// A line this long is cut: the engine keeps its memory bounded whatever arrives.
const size_t MaxLineLength = size_t(8) << 20;

InputReadFunction ReadInput = ::read;

// One read() into Pending. Returns false at end of input or on an error, and
// without ending the input when a non-blocking standard input has nothing yet
// and the caller must not wait (wait false).
bool read_some(bool wait = true) {
  char buf[65536];
  for (;;) {
    ssize_t n = ReadInput(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      Pending.append(buf, size_t(n));
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // A non-blocking descriptor (the caller's choice: it is shared with whoever
    // started us, so its flags stay as they are) says "nothing yet", not "the end".
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait)
        return false;
      struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR)
        continue;
    }
    InputEnded = true;
    return false;
  }
}

// Drops the rest of a cut overlong line once its '\n' has arrived.
void drop_discarded_tail() {
  if (!Discarding)
    return;
  size_t nl = Pending.find('\n');
  if (nl == std::string::npos)
    Pending.clear();
  else {
    Pending.erase(0, nl + 1);
    Discarding = false;
  }
  Scanned = 0;
}

// True if take_line would succeed.
bool line_waiting() {
  drop_discarded_tail();
  if (Discarding)
    return InputEnded;
  if (Pending.find('\n', Scanned) != std::string::npos || Pending.size() >= MaxLineLength)
    return true;
  Scanned = Pending.size();
  return InputEnded;
}

// Moves a complete line (or the cut head of an overlong one, or the last bytes
// before the end of input) from Pending into line. False if none is there yet.
bool take_line(std::string& line) {
  if (!line_waiting())
    return false;
  if (Discarding || (InputEnded && Pending.empty()))
    return false;

  size_t nl = Pending.find('\n', Scanned);
  if (nl != std::string::npos && nl <= MaxLineLength) {
    line.assign(Pending, 0, nl);
    Pending.erase(0, nl + 1);
  } else if (Pending.size() >= MaxLineLength) {
    line.assign(Pending, 0, MaxLineLength);
    Pending.erase(0, MaxLineLength);
    Discarding = true;
  } else {
    // End of input after a last line without its '\n'.
    line.swap(Pending);
    Pending.clear();
  }
  Scanned = 0;
  return true;
}

}  // namespace

void set_input_read_function(InputReadFunction f) { ReadInput = f ? f : ::read; }

bool read_input_line(std::string& line) {
  for (;;) {
    if (take_line(line))
      return true;
    if (InputEnded)
      return false;
    read_some();
  }
}

namespace {

bool stdin_readable() {
  fd_set readfds;
  FD_ZERO(&readfds);
  FD_SET(STDIN_FILENO, &readfds);
  struct timeval timeout = { 0, 0 };
  return select(16, &readfds, nullptr, nullptr, &timeout) > 0 && FD_ISSET(STDIN_FILENO, &readfds);
}

}  // namespace

namespace {

// Lines read during a search that the search does not act on, oldest first.
std::deque<std::string> Kept;
size_t KeptBytes = 0;
bool KeptOverflowReported = false;

void keep_line(const std::string& line) {
  Kept.push_back(line);
  KeptBytes += line.size();
  size_t dropped = 0;
  while (Kept.size() > MaxKeptLines || KeptBytes > MaxKeptBytes) {
    KeptBytes -= Kept.front().size();
    Kept.pop_front();
    dropped++;
  }
  if (dropped && !KeptOverflowReported) {
    std::cout << "info string more than " << MaxKeptLines
              << " commands arrived during the search; the oldest are dropped" << std::endl;
    KeptOverflowReported = true;
  }
}

}  // namespace

bool input_ended() { return InputEnded; }

namespace {

// A "quit" read by the search ends the input there: what follows it is never read.
void close_input() {
  InputEnded = true;
  Pending.clear();
  Scanned = 0;
  Discarding = false;
}

}  // namespace

bool next_command_line(std::string& line) {
  if (Kept.empty()) {
    KeptOverflowReported = false;
    return read_input_line(line);
  }
  line.swap(Kept.front());
  KeptBytes -= line.size();
  Kept.pop_front();
  return true;
}

InputCommand read_input_command() {
  // Reused, so reading a command during a search does not allocate.
  static std::string line;
  line.reserve(256);
  if (!read_input_line(line))
    return CMD_END_OF_INPUT;

  const char* s = line.c_str();
  while (*s == ' ' || *s == '\t')
    s++;
  size_t n = 0;
  while (s[n] && s[n] != ' ' && s[n] != '\t' && s[n] != '\r')
    n++;

  if (n == 4 && !std::strncmp(s, "quit", 4)) {
    close_input();
    return CMD_QUIT;
  }
  if (n == 4 && !std::strncmp(s, "stop", 4))
    return CMD_STOP;
  if (n == 9 && !std::strncmp(s, "ponderhit", 9))
    return CMD_PONDERHIT;
  if (n == 7 && !std::strncmp(s, "isready", 7))
    return CMD_ISREADY;
  if (n > 0)
    keep_line(line);  // an empty line means nothing: not worth a place
  return CMD_OTHER;
}

int Bioskey() {
  // While the system says readable, a read returns at once (with data, or with the
  // end of input); half a line is kept for later and does not count as input.
  while (!line_waiting()) {
    if (!stdin_readable())
      return 0;
    if (!read_some(false) && !InputEnded)
      return 0;  // readable, yet nothing to read after all
  }
  return 1;
}
