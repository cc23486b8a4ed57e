// What a strict client checks in the engine's answers: a board that follows the
// "position" commands it sent, and the legality of "bestmove" and "pv" moves on it.
#ifndef VARNIC_TESTS_PROTOCOL_UCI_BOARD_H
#define VARNIC_TESTS_PROTOCOL_UCI_BOARD_H

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"

namespace uci_board {

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> v;
  for (std::string w; s >> w;)
    v.push_back(w);
  return v;
}

// The number after key in line (-1 when absent or not a number).
inline long long field(const std::string& line, const std::string& key) {
  std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key) {
      try {
        return std::stoll(w[i + 1]);
      } catch (...) {
        return -1;
      }
    }
  return -1;
}

// The moves after " pv " in an "info" line.
inline std::vector<std::string> pv_of(const std::string& line) {
  std::vector<std::string> w = words(line), pv;
  size_t i = 0;
  while (i < w.size() && w[i] != "pv")
    i++;
  for (i++; i < w.size(); i++)
    pv.push_back(w[i]);
  return pv;
}

class Board {
public:
  explicit Board(const std::string& fen = StartPosition) : pos_(fen) { history_.push_back(pos_.get_key()); }
  // A copy of a position owns its current record, so the other board's undo
  // records are not needed.
  Board(const Board& b) : pos_(b.pos_), history_(b.history_) {}
  Board& operator=(const Board& b) {
    pos_ = b.pos_;
    states_.clear();
    history_ = b.history_;
    return *this;
  }

  // The legal move with this text, in either castling form (king two squares or
  // king takes rook), or MOVE_NONE.
  Move find(const std::string& text) const {
    MoveStack list[MAX_MOVES];
    MoveStack* last = generate_moves(pos_, list);
    for (MoveStack* m = list; m != last; m++) {
      if (move_to_string(m->move, false) == text)
        return m->move;
      if (move_is_castle(m->move)) {
        Square from = move_from(m->move), to = move_to(m->move);
        std::string kingTakesRook = square_to_string(from) + square_to_string(to);
        if (text == kingTakesRook)
          return m->move;
      }
    }
    return MOVE_NONE;
  }
  bool legal(const std::string& text) const { return find(text) != MOVE_NONE; }
  bool has_moves() const {
    MoveStack list[MAX_MOVES];
    return generate_moves(pos_, list) != list;
  }
  // Plays a legal move; false (and nothing played) otherwise.
  bool play(const std::string& text) {
    Move m = find(text);
    if (m == MOVE_NONE)
      return false;
    states_.emplace_back();
    pos_.do_move(m, states_.back());
    if (pos_.rule_50_counter() == 0)
      history_.clear();
    history_.push_back(pos_.get_key());
    return true;
  }
  // Drawn by the fifty-move rule or by a repetition of a position since the last
  // irreversible move (counting the game before the root).
  bool drawn() const {
    if (pos_.rule_50_counter() >= 100)
      return true;
    int n = 0;  // the current position counted
    for (Key k : history_)
      n += k == pos_.get_key();
    return n >= 3;
  }
  const Position& position() const { return pos_; }
  std::vector<std::string> legal_moves() const {
    MoveStack list[MAX_MOVES];
    MoveStack* last = generate_moves(pos_, list);
    std::vector<std::string> v;
    for (MoveStack* m = list; m != last; m++)
      v.push_back(move_to_string(m->move, false));
    return v;
  }

private:
  Position pos_;
  std::deque<StateInfo> states_;
  std::vector<Key> history_;
};

}  // namespace uci_board

#endif
