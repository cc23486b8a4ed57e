// Moves and variations written in standard algebraic notation, and the lines of
// the search log.
#include "movegen/san.h"

#include <cinttypes>
#include <cstdio>

#include "movegen/movegen.h"
#include "position/position.h"

namespace {

// Which part of the origin square a piece move must show to be unambiguous.
enum Ambiguity { AMBIGUITY_NONE = 0, AMBIGUITY_FILE = 1, AMBIGUITY_RANK = 2, AMBIGUITY_BOTH = 3 };

// The notation's own picker: hands out every legal move of a position once (the
// evasions when in check). Order does not matter for notation, so it needs no
// history and no search state.
class SanMovePicker {
public:
  explicit SanMovePicker(const Position& p) : pos(p), cur(moves), pinned(p.pinned_pieces(p.side_to_move())) {
    if (pos.is_check())
      last = generate_evasions(pos, moves);
    else
      last = generate_noncaptures(pos, generate_captures(pos, moves));
  }

  // The next legal move, MOVE_NONE when there are no more.
  Move get_next_move() {
    while (cur != last) {
      Move m = (cur++)->move;
      if (pos.pl_move_is_legal(m, pinned))
        return m;
    }
    return MOVE_NONE;
  }

private:
  const Position& pos;
  MoveStack moves[MAX_MOVES];
  MoveStack *cur, *last;
  Bitboard pinned;
};

Ambiguity move_ambiguity(const Position& pos, Move m) {
  Square from = move_from(m), to = move_to(m);
  Piece pc = pos.piece_on(from);
  if (type_of_piece(pc) == KING)
    return AMBIGUITY_NONE;

  // The legal moves of pieces like ours to the same square.
  Square origins[MAX_MOVES];
  int n = 0;
  bool found = false;
  SanMovePicker mp(pos);
  for (Move mv; (mv = mp.get_next_move()) != MOVE_NONE;)
    if (move_to(mv) == to && pos.piece_on(move_from(mv)) == pc) {
      origins[n++] = move_from(mv);
      found = found || mv == m;
    }

  // An illegal move (possibly mistaken for a legal one of another piece) shows all.
  if (!found)
    return AMBIGUITY_BOTH;
  if (n == 1)
    return AMBIGUITY_NONE;

  int sameFile = 0, sameRank = 0;
  for (int i = 0; i < n; i++) {
    sameFile += square_file(origins[i]) == square_file(from);
    sameRank += square_rank(origins[i]) == square_rank(from);
  }
  return sameFile == 1 ? AMBIGUITY_FILE : sameRank == 1 ? AMBIGUITY_RANK : AMBIGUITY_BOTH;
}

}  // namespace

std::string move_to_san(Position& pos, Move m) {
  if (m == MOVE_NONE)
    return "(none)";
  if (m == MOVE_NULL)
    return "(null)";

  Square from = move_from(m), to = move_to(m);
  PieceType pt = pos.type_of_piece_on(from);
  std::string san;

  if ((move_is_castle(m) && to < from) || (pt == KING && int(to) == int(from) - 2))
    san = "O-O-O";
  else if ((move_is_castle(m) && to > from) || (pt == KING && int(to) == int(from) + 2))
    san = "O-O";
  else {
    if (pt != PAWN) {
      san += piece_type_to_char(pt, true);
      switch (move_ambiguity(pos, m)) {
        case AMBIGUITY_NONE: break;
        case AMBIGUITY_FILE: san += file_to_char(square_file(from)); break;
        case AMBIGUITY_RANK: san += rank_to_char(square_rank(from)); break;
        case AMBIGUITY_BOTH: san += square_to_string(from); break;
      }
    }
    if (pos.move_is_capture(m)) {
      if (pt == PAWN)
        san += file_to_char(square_file(from));
      san += 'x';
    }
    san += square_to_string(to);
    if (move_is_promotion(m)) {
      san += '=';
      san += piece_type_to_char(move_promotion_piece(m), true);
    }
  }

  // Only a legal move is played: an arbitrary one could wreck the board.
  if (move_is_legal(pos, m)) {
    StateInfo st;
    pos.do_move(m, st);
    if (pos.is_check())
      san += pos.is_mate() ? "#" : "+";
    pos.undo_move(m);
  }
  return san;
}

std::string line_to_san(const Position& pos, const Move line[], int startColumn, bool breakLines) {
  Position p(pos);
  StateInfo st;
  std::string text;
  const int maxLength = 80 - startColumn;
  int length = 0;

  for (const Move* m = line; *m != MOVE_NONE; m++) {
    std::string san = move_to_san(p, *m);
    length += int(san.size()) + 1;
    if (breakLines && length > maxLength) {
      text += '\n';
      text.append(size_t(startColumn > 0 ? startColumn : 0), ' ');
      length = int(san.size()) + 1;
    }
    text += san;
    text += ' ';

    // The rest of the line belongs to a board this move cannot reach.
    if (*m == MOVE_NULL ? p.is_check() : !move_is_legal(p, *m))
      break;
    if (*m == MOVE_NULL)
      p.do_null_move(st);
    else
      p.do_move(*m, st);
    // One record suffices: the copy is never taken back.
    p.detach();
  }
  return text;
}

std::string pretty_pv(const Position& pos, int time, int depth, uint64_t nodes, Value score, ValueType type,
                      const Move pv[]) {
  char scoreText[32], timeText[32], line[128];

  if (score >= VALUE_MATE - 200)
    std::snprintf(scoreText, sizeof(scoreText), "#%d", (int(VALUE_INFINITE) - int(score)) / 2);
  else if (score <= -VALUE_MATE + 200)
    std::snprintf(scoreText, sizeof(scoreText), "-#%d", (int(score) + int(VALUE_MATE)) / 2);
  else {
    // Single precision on purpose, stored so both builds round the same way.
    volatile float pawns = float(int(score)) * (1.0f / 198.0f);
    std::snprintf(scoreText, sizeof(scoreText), "%s%.2f", score >= 0 ? "+" : "", double(pawns));
  }

  int hours = time / 3600000, minutes = (time % 3600000) / 60000, seconds = (time % 60000) / 1000;
  if (hours > 0)
    std::snprintf(timeText, sizeof(timeText), "%d:%02d:%02d", hours, minutes, seconds);
  else
    std::snprintf(timeText, sizeof(timeText), "%02d:%02d", minutes, seconds);

  char bound = type == VALUE_TYPE_LOWER ? '>' : type == VALUE_TYPE_UPPER ? '<' : ' ';
  int n = std::snprintf(line, sizeof(line), "%2d  %c%7s%8s ", depth, bound, scoreText, timeText);
  if (nodes < 1000000ULL)
    std::snprintf(line + n, sizeof(line) - size_t(n), "%8" PRIu64 " ", nodes);
  else if (nodes < 1000000000ULL)
    std::snprintf(line + n, sizeof(line) - size_t(n), "%7" PRIu64 "k ", nodes / 1000);
  else
    std::snprintf(line + n, sizeof(line) - size_t(n), "%7" PRIu64 "M ", nodes / 1000000);

  return line + line_to_san(pos, pv, 30, true);
}
