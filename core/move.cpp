// Moves in the interface's coordinate text, which depends on the game variant
// (Chess960 or not) its caller names.
#include "core/move.h"

#include "core/types.h"

int move_to_chars(Move m, bool chess960, char out[MoveTextSize]) {
  const char* fixed = m == MOVE_NONE ? "(none)" : m == MOVE_NULL ? "0000" : nullptr;
  if (fixed) {
    int n = 0;
    while ((out[n] = fixed[n]) != '\0')
      n++;
    return n;
  }

  Square from = move_from(m), to = move_to(m);
  // The interface speaks king-two-squares castling in ordinary chess; a king that
  // does not start on the e-file (or a rook not in its corner) cannot be written so
  // without reading back as a different move.
  if (!chess960 && move_is_castle(m) && square_file(from) == FILE_E && square_rank(to) == square_rank(from)) {
    File rookFile = square_file(to);
    if (rookFile == FILE_H || rookFile == FILE_A)
      to = make_square(rookFile == FILE_H ? FILE_G : FILE_C, square_rank(from));
  }

  int n = 0;
  out[n++] = file_to_char(square_file(from));
  out[n++] = rank_to_char(square_rank(from));
  out[n++] = file_to_char(square_file(to));
  out[n++] = rank_to_char(square_rank(to));
  if (move_is_promotion(m))
    out[n++] = piece_type_to_char(move_promotion_piece(m), false);
  out[n] = '\0';
  return n;
}

std::string move_to_string(Move m, bool chess960) {
  char text[MoveTextSize];
  int n = move_to_chars(m, chess960, text);
  return std::string(text, size_t(n));
}
