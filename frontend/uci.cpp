// The UCI command loop: each command's parsing and the work it starts.
#include "frontend/uci.h"

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "core/types.h"
#include "eval/evaluate.h"
#include "frontend/application.h"
#include "frontend/book.h"
#include "frontend/ucioption.h"
#include "frontend/version.h"
#include "movegen/movegen.h"
#include "platform/input.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/perft.h"
#include "search/search.h"

namespace {

// Constructed empty; the loop sets it to the start position before the first command.
Position RootPosition;

// A token quoted in a message.
std::string quoted(const std::string& token) { return "'" + printable(token) + "'"; }

// "position [startpos | fen <fen>] [moves <m1> ...]"
void set_position(std::istringstream& uip) {
  std::string token;
  if (!(uip >> token))
    return;

  if (token == "startpos")
    RootPosition.from_fen(StartPosition);
  else if (token == "fen") {
    std::string fen;
    while (uip >> token && token != "moves")
      fen += token + " ";

    // A rejected FEN changes nothing, and moves meant for it are not played.
    Position pos;
    if (!pos.from_fen(fen)) {
      std::cout << "info string invalid FEN in position command, position unchanged" << std::endl;
      return;
    }
    RootPosition = pos;
  }

  if (token != "moves" && !(uip >> token))
    return;
  if (token != "moves")
    return;

  // One record serves every move: detaching after each move copies it into the
  // position, so the next do_move never reads and writes the same record.
  StateInfo st;
  while (uip >> token) {
    Move m = move_from_string(RootPosition, token);
    if (m == MOVE_NONE || !move_is_legal(RootPosition, m)) {
      std::cout << "info string illegal move " << quoted(token)
                << " in position command, moves from there on ignored" << std::endl;
      break;
    }
    RootPosition.do_move(m, st);
    RootPosition.detach();
    // Keeps the key history within its MaxGameLength entries.
    if (RootPosition.rule_50_counter() == 0)
      RootPosition.reset_game_ply();
  }
}

// "setoption name <name words> [value <value words>]"
void set_option(std::istringstream& uip) {
  std::string token, name, value;
  if (!(uip >> token) || token != "name")
    return;

  if (uip >> token) {
    name = token;
    while (uip >> token && token != "value")
      name += " " + token;
  }
  if (token == "value" && uip >> token) {
    value = token;
    while (uip >> token)
      value += " " + token;
    change_option(name, value);
  } else
    change_option(name);
}

// Reads the next token as a number (read_leading_int). False, leaving n alone,
// when there is none or it does not start with a number.
bool read_number(std::istream& is, int& n) {
  std::string token;
  return is >> token && read_leading_int(token, n);
}

// "go [limits]": answers from the book when it may and can, else runs the search on
// the main thread. Always true: a "quit" during the search ends the input instead,
// and the loop ends when it meets that end.
bool go(std::istringstream& uip) {
  SearchLimits l;
  parse_go_limits(uip, RootPosition, l);
  l.options = read_search_options();

  // Only a search under the clock plays from the book.
  Move bookMove = MOVE_NONE;
  if (l.time_managed(RootPosition.side_to_move()) && get_option_value_bool(OptionOwnBook))
    bookMove = book_move(RootPosition);
  bool more = bookMove != MOVE_NONE ? play_without_search(l, bookMove) : think(RootPosition, l);
  // "quit" or the end of input ends the search at once and the input with it:
  // the commands sent before still run (a search among them ends at once) before
  // the loop meets the end of input itself.
  return more || input_ended();
}

// "perft <depth>": leaf count of the root position, with time and speed.
void perft(std::istringstream& uip) {
  int depth;
  if (!(uip >> depth))
    return;
  // The count recurses once per ply: beyond the search's ply limit it would only
  // run out of stack, and a negative depth doubled to half-plies can overflow.
  if (!perft_depth_ok(depth)) {
    std::cout << "info string perft depth " << depth << " refused: it must be between " << PerftMinDepth
              << " and " << PerftMaxDepth << std::endl;
    return;
  }

  Position pos(RootPosition);
  int t = monotonic_time_ms();
  int64_t n = ::perft(pos, Depth(depth) * int(OnePly));
  int elapsed = elapsed_ms(t, monotonic_time_ms());

  // Below one millisecond the speed is reckoned over one millisecond.
  double seconds = (elapsed > 0 ? elapsed : 1) * 0.001;
  std::cout << "\nNodes " << n << "\nTime (ms) " << elapsed << "\nNodes/second "
            << int64_t(double(n) / seconds) << std::endl;
}

void print_keys() {
  std::ostringstream s;
  s << std::hex << "key: " << RootPosition.get_key() << "\nmaterial key: " << RootPosition.get_material_key()
    << "\npawn key: " << RootPosition.get_pawn_key() << "\n";
  std::cout << s.str() << std::flush;
}

}  // namespace

std::string printable(const std::string& text) {
  const size_t MaxShown = 64;
  std::string s = text.substr(0, MaxShown);
  for (char& c : s)
    if (c < 0x20 || c > 0x7e)
      c = '?';
  return text.size() > MaxShown ? s + "..." : s;
}

bool execute_uci_command(const std::string& line) {
  std::istringstream uip(line);
  std::string token;
  if (!(uip >> token))
    return true;

  if (token == "quit")
    return false;

  if (token == "go")
    return go(uip);

  if (token == "uci") {
    std::cout << "id name " << engine_name() << "\nid author " << engine_authors() << "\n";
    print_uci_options();
    std::cout << "uciok" << std::endl;
  } else if (token == "ucinewgame")
    change_option(OptionNewGame);
  else if (token == "isready")
    std::cout << "readyok" << std::endl;
  else if (token == "position")
    set_position(uip);
  else if (token == "setoption")
    set_option(uip);
  else if (token == "d")
    RootPosition.print(MOVE_NONE);
  else if (token == "flip") {
    Position pos(RootPosition);
    RootPosition.flipped_copy(pos);
  } else if (token == "eval") {
    // In the variant "UCI_Chess960" names, as the next search would see it.
    Position pos(RootPosition);
    pos.set_chess960(get_option_value_bool(OptionUCIChess960));
    std::cout << eval_report(pos) << std::flush;
  } else if (token == "key")
    print_keys();
  else if (token == "perft")
    perft(uip);
  else if (token == "stop" || token == "ponderhit" || token == "debug" || token == "register") {
    // Protocol commands with nothing to do outside a search (no debug output,
    // no registration): a GUI that sends them gets no complaint.
  } else
    std::cout << "Unknown command: " << printable(token) << std::endl;

  return true;
}

void uci_main_loop() {
  RootPosition.from_fen(StartPosition);
  // A table smaller than "Hash" is told once the interface speaks the protocol:
  // after its "uci" is answered, or before the first other command it sends.
  std::string startUpNotice = obtain_start_up_table();
  std::string threadsNotice = set_threads_to_option();
  if (!threadsNotice.empty())
    startUpNotice += (startUpNotice.empty() ? "" : "\n") + threadsNotice;

  std::string line;
  // End of input (or a read error) counts as "quit".
  for (bool more = true; more && next_command_line(line);) {
    std::istringstream first(line);
    std::string token;
    bool command = bool(first >> token), handshake = command && token == "uci";
    if (!startUpNotice.empty() && command && !handshake) {
      std::cout << startUpNotice << std::endl;
      startUpNotice.clear();
    }
    more = execute_uci_command(line);
    if (!startUpNotice.empty() && handshake) {
      std::cout << startUpNotice << std::endl;
      startUpNotice.clear();
    }
  }
}

const Position& root_position() { return RootPosition; }

void start_new_game() {
  Position::init_piece_square_tables(get_option_value_int(OptionRandomness));
  RootPosition.from_fen(StartPosition);
}

void parse_go_limits(std::istream& is, const Position& pos, SearchLimits& l) {
  std::string token;
  while (is >> token) {
    int* target = nullptr;
    if (token == "infinite")
      l.infinite = true;
    else if (token == "ponder")
      l.ponder = true;
    else if (token == "wtime")
      target = &l.time[WHITE];
    else if (token == "btime")
      target = &l.time[BLACK];
    else if (token == "winc")
      target = &l.inc[WHITE];
    else if (token == "binc")
      target = &l.inc[BLACK];
    else if (token == "movestogo")
      target = &l.movesToGo;
    else if (token == "depth")
      target = &l.depth;
    else if (token == "nodes")
      target = &l.nodes;
    else if (token == "movetime")
      target = &l.moveTime;
    else if (token == "mate")
      target = &l.mate;
    else if (token == "searchmoves") {
      // Only legal moves go in, so the search never meets a move of another position.
      int n = 0;
      while (is >> token) {
        Move m = move_from_string(pos, token);
        if (m == MOVE_NONE || !move_is_legal(pos, m))
          std::cout << "info string searchmoves: illegal move " << quoted(token) << " ignored" << std::endl;
        else if (n < SearchLimits::MaxSearchMoves - 1)
          l.searchMoves[n++] = m;
      }
      l.searchMoves[n] = MOVE_NONE;
    }
    if (target && !read_number(is, *target))
      break;
  }
}
