// Position set-up: FEN in and out, printing, Zobrist keys, piece-square tables,
// recomputation of the derived state, the mirrored copy and consistency checks.
#include "position/position.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iostream>

#include "core/mersenne.h"
#include "movegen/san.h"

// Builds a chess position from FEN text, writes and prints it, mirrors it, and recomputes from
// scratch what a position keeps in its current state record. Text goes through parse_fen, which
// places pieces with put_piece, then builds the castling mask and the derived state;
// board_is_playable judges the finished board. Keys and values come from static tables shared by
// all positions, so init_zobrist and init_piece_square_tables must run before any position is set
// up. The same compute functions later serve is_consistent as the reference for the stored fields.
Key Position::zobrist[2][8][64];
Key Position::zobEp[64];
Key Position::zobCastle[16];
// The last index is a piece count, not a square: compute_material_key combines the entries from 0
// up to the number of pieces held.
Key Position::zobMaterial[2][8][16];
Key Position::zobSideToMove;
// Drawn in init_zobrist but left out of compute_key, so a key that includes it never equals the
// one is_consistent recomputes for st->key.
Key Position::zobExclusion;
// Indexed by piece code and square, with black entries negated, so a plain sum over the board is a
// score from White's side.
Score Position::PieceSquareTable[16][64];

namespace {

// Placement letters and the pieces they stand for.
const char FenPieceLetters[] = "KQRBNPkqrbnp";
// Runs parallel to FenPieceLetters: the offset of a letter there is the index here, so 'N' at
// offset 4 gives WN. Both must change together.
const Piece FenPieces[] = { WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP };

// Piece letters by piece code, white upper case, black lower case.
const char PieceLetters[] = " PNBRQK  pnbrqk";

// Piece-square values from White's side; every rank is symmetric, so only files a-d are
// stored, ranks 1 to 8 (index 0 = rank 1). Material value included.
// clang-format off
const int MgHalf[7][8][4] = {
  {},
  { // pawn
    {   0,   0,   0,   0 }, { 170, 192, 202, 212 }, { 170, 192, 207, 234 }, { 170, 192, 215, 256 },
    { 170, 192, 215, 234 }, { 170, 192, 207, 212 }, { 170, 192, 202, 212 }, {   0,   0,   0,   0 } },
  { // knight
    { 682, 710, 737, 750 }, { 724, 750, 778, 792 }, { 764, 792, 818, 830 }, { 792, 818, 844, 858 },
    { 806, 830, 858, 872 }, { 806, 830, 858, 872 }, { 764, 792, 818, 830 }, { 624, 750, 778, 792 } },
  { // bishop
    { 796, 796, 801, 806 }, { 819, 836, 832, 836 }, { 823, 832, 844, 840 }, { 828, 836, 840, 853 },
    { 828, 836, 840, 853 }, { 823, 832, 844, 840 }, { 819, 836, 832, 836 }, { 819, 819, 823, 828 } },
  { // rook
    { 1258, 1263, 1268, 1272 }, { 1258, 1263, 1268, 1272 }, { 1258, 1263, 1268, 1272 },
    { 1258, 1263, 1268, 1272 }, { 1258, 1263, 1268, 1272 }, { 1258, 1263, 1268, 1272 },
    { 1258, 1263, 1268, 1272 }, { 1258, 1263, 1268, 1272 } },
  { // queen
    { 2529, 2529, 2529, 2529 }, { 2529, 2529, 2529, 2529 }, { 2529, 2529, 2529, 2529 },
    { 2529, 2529, 2529, 2529 }, { 2529, 2529, 2529, 2529 }, { 2529, 2529, 2529, 2529 },
    { 2529, 2529, 2529, 2529 }, { 2529, 2529, 2529, 2529 } },
  { // king
    { 287, 311, 262, 214 }, { 262, 287, 238, 190 }, { 214, 238, 190, 142 }, { 190, 214, 167, 119 },
    { 167, 190, 142,  94 }, { 142, 167, 119,  69 }, { 119, 142,  94,  46 }, {  94, 119,  69,  21 } }
};

// Same layout as MgHalf, so half_table_value reads either. The king shows why there are two
// tables: on d4 it is worth 119 in MgHalf but 251 here, on b1 311 there but 77 here.
const int EgHalf[7][8][4] = {
  {},
  { // pawn
    {   0,   0,   0,   0 }, { 250, 250, 250, 250 }, { 250, 250, 250, 250 }, { 250, 250, 250, 250 },
    { 250, 250, 250, 250 }, { 250, 250, 250, 250 }, { 250, 250, 250, 250 }, {   0,   0,   0,   0 } },
  { // knight
    { 742, 767, 791, 804 }, { 767, 791, 816, 829 }, { 791, 816, 840, 851 }, { 804, 829, 851, 864 },
    { 804, 829, 851, 864 }, { 791, 816, 840, 851 }, { 767, 791, 816, 829 }, { 742, 767, 791, 804 } },
  { // bishop
    { 798, 815, 822, 831 }, { 815, 831, 839, 846 }, { 822, 839, 846, 853 }, { 831, 846, 853, 861 },
    { 831, 846, 853, 861 }, { 822, 839, 846, 853 }, { 815, 831, 839, 846 }, { 798, 815, 822, 831 } },
  { // rook
    { 1281, 1281, 1281, 1281 }, { 1281, 1281, 1281, 1281 }, { 1281, 1281, 1281, 1281 },
    { 1281, 1281, 1281, 1281 }, { 1281, 1281, 1281, 1281 }, { 1281, 1281, 1281, 1281 },
    { 1281, 1281, 1281, 1281 }, { 1281, 1281, 1281, 1281 } },
  { // queen
    { 2478, 2504, 2516, 2528 }, { 2504, 2528, 2540, 2552 }, { 2516, 2540, 2552, 2564 },
    { 2528, 2552, 2564, 2576 }, { 2528, 2552, 2564, 2576 }, { 2516, 2540, 2552, 2564 },
    { 2504, 2528, 2540, 2552 }, { 2478, 2504, 2516, 2528 } },
  { // king
    {  18,  77, 105, 135 }, {  77, 135, 165, 193 }, { 105, 165, 193, 222 }, { 135, 193, 222, 251 },
    { 135, 193, 222, 251 }, { 105, 165, 193, 222 }, {  77, 135, 165, 193 }, {  18,  77, 105, 135 } }
};
// clang-format on

int half_table_value(const int table[7][8][4], PieceType pt, Square s) {
  // Folds files e-h onto d-a: file g is 6 and reads column 7 - 6 = 1, the same entry as file b.
  int f = int(square_file(s));
  return table[pt][square_rank(s)][f < 4 ? f : 7 - f];
}

// Returns false so that the parser can report and give up in one statement. The index counts from
// 0 and equals the text's length when the text ended too early.
bool fen_error(size_t i) {
  std::cout << "Error in FEN at character " << i << std::endl;
  return false;
}

bool fen_rejected(const char* reason) {
  std::cout << "Error in FEN: " << reason << std::endl;
  return false;
}

}  // namespace

Position::Position(const Position& pos) { *this = pos; }

// The block copy brings over pos's st pointer, which may lead to a record inside pos or elsewhere.
// The lines after it replace that pointer, so the copy does not depend on how long pos or its
// records live.
Position& Position::operator=(const Position& pos) {
  if (this == &pos)
    return *this;
  // Flat object of fixed arrays: one block copy, then the copy owns its current record.
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&pos), sizeof(Position));
  // Must follow the block copy, which has just filled startState with pos's own startState; the
  // current record may be a different one. With previous cleared, the copy has no link to the
  // moves played before it.
  startState = *pos.st;
  startState.previous = nullptr;
  st = &startState;
  return *this;
}

// Gives no sign of a rejected text: the object then holds the start position. Callers that need to
// know use from_fen and its result.
Position::Position(const std::string& fen) { from_fen(fen); }

// Moves the current record into the object, so the record st pointed to may go away afterwards.
// The chain of earlier records is cut here, so moves made before this call can no longer be
// followed back through previous. The board itself is untouched.
void Position::detach() {
  startState = *st;
  st = &startState;
  st->previous = nullptr;
}

// Leaves an empty board with White to move and the standard castling files. It does not touch
// castleRightsMask, and the keys in the record are merely zero, so build_castle_rights_mask and
// compute_derived_state must run once the pieces are placed.
void Position::clear() {
  st = &startState;
  chess960 = false;
  std::memset(static_cast<void*>(&startState), 0, sizeof(StateInfo));
  // These fields have a "none" value of their own, so they are set after the memset that would
  // overwrite them.
  startState.epSquare = SQ_NONE;
  startState.capture = NO_PIECE_TYPE;
  startState.previous = nullptr;

  std::memset(byColorBB, 0, sizeof(byColorBB));
  std::memset(byTypeBB, 0, sizeof(byTypeBB));
  std::memset(pieceCount, 0, sizeof(pieceCount));
  std::memset(index, 0, sizeof(index));
  for (int s = 0; s < 64; s++)
    board[s] = EMPTY;
  // Unused list entries must hold SQ_NONE, not zero; step 12 of is_consistent checks every slot
  // beyond the count.
  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++)
      for (int i = 0; i < 16; i++)
        pieceList[c][pt][i] = SQ_NONE;

  sideToMove = WHITE;
  gamePly = 0;
  initialKFile = FILE_E;
  initialKRFile = FILE_H;
  initialQRFile = FILE_A;
}

// Appends the square to the piece's list and records its slot in index, so list and index stay
// inverse to each other. With one white knight present, a second on g1 gets index 1, lands in
// pieceList[WHITE][KNIGHT][1], and the count becomes 2. The square must be empty and the list must
// have room. Keys and values are not updated; compute_derived_state does that for the whole board.
void Position::put_piece(Piece p, Square s) {
  Color c = color_of_piece(p);
  PieceType pt = type_of_piece(p);

  board[s] = p;
  index[s] = pieceCount[c][pt];
  pieceList[c][pt][index[s]] = s;
  set_bit(byTypeBB[pt], s);
  set_bit(byColorBB[c], s);
  set_bit(byTypeBB[0], s);
  pieceCount[c][pt]++;
}

// A false result means the previous position is gone as well: the object then holds the start
// position, not what it held before the call.
bool Position::from_fen(const std::string& fen) {
  if (parse_fen(fen) && board_is_playable())
    return true;

  // Never leave a half-built board behind: later commands read it without checks.
  parse_fen(StartPosition);
  return false;
}

// Reads the text into the board; false (after the message) on a syntax error.
bool Position::parse_fen(const std::string& fen) {
  clear();
  const size_t n = fen.size();
  size_t i = 0;

  // 1. Placement, rank 8 down to rank 1
  int file = 0, rank = 7;
  // This field ends at the first space. Digits advance the file, a slash moves down a rank, and a
  // piece letter fills one square; squares not named stay empty from clear.
  for (;; i++) {
    if (i >= n)
      return fen_error(i);
    char c = fen[i];
    if (c == ' ')
      break;
    if (c >= '0' && c <= '9') {
      file += c - '0';
      // Reaching 8 is a full rank, beyond it is an error: "p7" ends at 8 and passes, while "p8"
      // makes 9 and fails.
      if (file > 8)
        return fen_error(i);
      continue;
    }
    if (c == '/') {
      if (rank == 0)
        return fen_error(i);
      rank--;
      file = 0;
      continue;
    }
    const char* p = std::strchr(FenPieceLetters, c);
    // strchr also finds the string's terminating zero, so a zero byte inside the text would give
    // offset 12, one past the end of FenPieces. Hence the separate test, made again for the
    // castling letters.
    if (c == '\0' || !p || file >= 8)
      return fen_error(i);
    Piece piece = FenPieces[p - FenPieceLetters];
    Color pc = color_of_piece(piece);
    // A side never has more than 16 pieces; the piece lists have room for no more.
    int total = 0;
    for (int pt = PAWN; pt <= KING; pt++)
      total += pieceCount[pc][pt];
    if (total >= 16)
      return fen_error(i);
    put_piece(piece, make_square(File(file), Rank(rank)));
    file++;
  }

  // 2. Side to move
  i++;
  if (i >= n || (fen[i] != 'w' && fen[i] != 'b'))
    return fen_error(i);
  sideToMove = fen[i] == 'w' ? WHITE : BLACK;
  i++;
  if (i >= n || fen[i] != ' ')
    return fen_error(i);
  i++;

  // 3. Castling rights: KQkq, or X-FEN / Shredder rook-file letters
  for (;;) {
    if (i >= n)
      return fen_error(i);
    char c = fen[i];
    if (c == '-') {
      i++;
      break;
    }
    if (c == '\0' || !std::strchr("KQkqabcdefghABCDEFGH", c))
      break;

    Color col = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    Piece king = piece_of_color_and_type(col, KING);
    Piece rook = piece_of_color_and_type(col, ROOK);
    char uc = char(c - (col == BLACK ? 'a' - 'A' : 0));

    if (uc == 'K' || uc == 'Q') {
      bool kingSide = uc == 'K';
      File rookFile = kingSide ? initialKRFile : initialQRFile;
      // With king and rook on the files currently expected, the letter needs no search. Otherwise
      // the king is looked for on files b to g, since a castling king has a rook on either side.
      // With a king on f1 and its only rook on g1, 'K' sets the king file to f and the king-side
      // rook file to g. If the search finds nothing, the files stay as they are and the right is
      // dropped further down.
      if (board[relative_square(col, make_square(initialKFile, RANK_1))] != king ||
          board[relative_square(col, make_square(rookFile, RANK_1))] != rook) {
        // X-FEN: the letter names the outermost rook on that side of the king.
        for (File f = FILE_B; f <= FILE_G; ++f)
          if (board[relative_square(col, make_square(f, RANK_1))] == king) {
            File kf = f;
            if (kingSide) {
              // Scans from the edge towards the king and stops at the first rook, which is
              // therefore the outermost one.
              for (File rf = FILE_H; rf > kf; --rf)
                if (board[relative_square(col, make_square(rf, RANK_1))] == rook) {
                  initialKFile = kf;
                  initialKRFile = rf;
                  break;
                }
            } else {
              for (File rf = FILE_A; rf < kf; ++rf)
                if (board[relative_square(col, make_square(rf, RANK_1))] == rook) {
                  initialKFile = kf;
                  initialQRFile = rf;
                  break;
                }
            }
            break;
          }
      }
      if (kingSide)
        allow_oo(col);
      else
        allow_ooo(col);
    } else {
      // A rook-file letter needs the king on b..g of its first rank.
      File kf = FILE_NONE;
      for (File f = FILE_G; f >= FILE_B; --f)
        if (board[relative_square(col, make_square(f, RANK_1))] == king) {
          kf = f;
          break;
        }
      if (kf == FILE_NONE)
        return fen_error(i);
      initialKFile = kf;
      // 'H' minus 'A' is 7, the h-file. A letter naming the king's own file takes the king-side
      // branch and is dropped below, because a king-side rook must stand beyond the king.
      File rf = File(uc - 'A');
      if (rf < kf) {
        allow_ooo(col);
        initialQRFile = rf;
      } else {
        allow_oo(col);
        initialKRFile = rf;
      }
    }
    i++;
  }

  // A right whose king or rook is not where castling expects it is dropped: castling
  // would otherwise move a piece that is not there.
  for (Color c = WHITE; c <= BLACK; c++) {
    // Both sides share one set of files, so the last letter read decides them. A side whose king
    // stands on another file loses its rights here.
    Square ksq = relative_square(c, make_square(initialKFile, RANK_1));
    bool kingHome = board[ksq] == piece_of_color_and_type(c, KING);
    Piece rook = piece_of_color_and_type(c, ROOK);
    // Shifting by the colour turns White's right into Black's, so the castling constants must keep
    // the two colours' bits adjacent.
    if (!kingHome || initialKRFile <= initialKFile || board[initial_kr_square(c)] != rook)
      st->castleRights &= ~(WHITE_OO << c);
    if (!kingHome || initialQRFile >= initialKFile || board[initial_qr_square(c)] != rook)
      st->castleRights &= ~(WHITE_OOO << c);
  }

  // 4. En passant: kept only when it could really be captured on
  while (i < n && fen[i] == ' ')
    i++;
  // Example: after a double step to e4 the text says e3 with Black to move. For Black that is the
  // sixth rank, e3 and e2 must be empty, e4 must hold a white pawn, and a black pawn must stand on
  // d4 or f4. Otherwise the square stays SQ_NONE, and the key equals that of the same position
  // without the field. Text after this field is ignored.
  if (i + 1 < n && fen[i] >= 'a' && fen[i] <= 'h' && (fen[i + 1] == '3' || fen[i + 1] == '6')) {
    Square sq = make_square(file_from_char(fen[i]), rank_from_char(fen[i + 1]));
    Color us = sideToMove, them = opposite_color(us);
    // The pawn that just made the double step stands in front of the square, the
    // square it came from and the square itself are empty.
    if (relative_rank(us, sq) == RANK_6 && board[sq] == EMPTY && board[sq + pawn_push(us)] == EMPTY &&
        board[sq - pawn_push(us)] == piece_of_color_and_type(them, PAWN) &&
        (StepAttackBB[piece_of_color_and_type(them, PAWN)][sq] & pieces(PAWN, us)))
      st->epSquare = sq;
  }

  // Both steps need the final files, rights, side to move and en passant square, so they come
  // last.
  build_castle_rights_mask();
  compute_derived_state();
  return true;
}

// Whether the board can be searched: anything less would let move generation or
// evaluation read outside their tables or capture a king.
bool Position::board_is_playable() const {
  // Both king counts are checked before the test for check below, which asks for a king's square.
  for (Color c = WHITE; c <= BLACK; c++) {
    if (pieceCount[c][KING] != 1)
      return fen_rejected(c == WHITE ? "white must have exactly one king"
                                     : "black must have exactly one king");
    // Counts the pawns plus every piece beyond the starting set, each of which must have cost a
    // pawn. Six pawns and three queens make 6 + 2 = 8 and pass; a third knight makes 9 and is
    // refused.
    int extra = pieceCount[c][PAWN];
    extra += std::max(0, pieceCount[c][KNIGHT] - 2) + std::max(0, pieceCount[c][BISHOP] - 2);
    extra += std::max(0, pieceCount[c][ROOK] - 2) + std::max(0, pieceCount[c][QUEEN] - 1);
    if (extra > 8)
      return fen_rejected("more pieces than pawns could have promoted to");
  }
  if (pieces(PAWN) & (Rank1BB | Rank8BB))
    return fen_rejected("pawn on the first or last rank");
  Color them = opposite_color(sideToMove);
  // Such a board would let the side to move capture the king.
  if (attackers_to(king_square(them)) & pieces_of_color(sideToMove))
    return fen_rejected("the side not to move is in check");
  return true;
}

// Gives each square the rights that survive when castleRights is ANDed with its entry. All squares
// start with every right; with the standard files e1 loses both of White's, h1 only WHITE_OO and
// a1 only WHITE_OOO. XOR removes a bit only because it is still set, so applying the same right
// twice to one square would put it back.
void Position::build_castle_rights_mask() {
  for (int s = 0; s < 64; s++)
    castleRightsMask[s] = ALL_CASTLES;
  castleRightsMask[make_square(initialKFile, RANK_1)] ^= WHITE_OO | WHITE_OOO;
  castleRightsMask[make_square(initialKFile, RANK_8)] ^= BLACK_OO | BLACK_OOO;
  castleRightsMask[make_square(initialKRFile, RANK_1)] ^= WHITE_OO;
  castleRightsMask[make_square(initialKRFile, RANK_8)] ^= BLACK_OO;
  castleRightsMask[make_square(initialQRFile, RANK_1)] ^= WHITE_OOO;
  castleRightsMask[make_square(initialQRFile, RANK_8)] ^= BLACK_OOO;
}

// Needs pieces, side to move, castling rights and en passant square in place, because the key
// covers them all. Changing any of them afterwards calls for another run.
void Position::compute_derived_state() {
  find_checkers();
  st->key = compute_key();
  st->pawnKey = compute_pawn_key();
  st->materialKey = compute_material_key();
  st->value = compute_value();
  st->npMaterial[WHITE] = compute_non_pawn_material(WHITE);
  st->npMaterial[BLACK] = compute_non_pawn_material(BLACK);
}

// parse_fen gets here before board_is_playable has counted the kings, which is why a missing king
// has to be handled.
void Position::find_checkers() {
  // Without a king of the side to move there is nothing to check (rejected boards only).
  if (pieceCount[sideToMove][KING] == 0) {
    st->checkersBB = EmptyBoardBB;
    return;
  }
  st->checkersBB = attackers_to(king_square(sideToMove)) & pieces_of_color(opposite_color(sideToMove));
}

// Writes the first four FEN fields only, without move counters; parse_fen accepts such a text.
std::string Position::to_fen() const {
  std::string fen;
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    Rank r = Rank(rank);
    int emptyCount = 0;
    for (File f = FILE_A; f <= FILE_H; ++f) {
      Square s = make_square(f, r);
      if (square_is_empty(s)) {
        emptyCount++;
        continue;
      }
      if (emptyCount) {
        fen += char('0' + emptyCount);
        emptyCount = 0;
      }
      fen += PieceLetters[board[s]];
    }
    // A run of empty squares reaching the h-file has no piece after it to write it out, so it is
    // written here. It is at most 8, hence a single digit.
    if (emptyCount)
      fen += char('0' + emptyCount);
    fen += r > RANK_1 ? '/' : ' ';
  }

  fen += sideToMove == WHITE ? "w " : "b ";

  // KQkq is used only with the standard files. Otherwise the rook's file is named, so a king on f1
  // with its rook on g1 gives 'G', and parse_fen finds that rook again without a search.
  if (st->castleRights == NO_CASTLES)
    fen += '-';
  else if (initialKFile == FILE_E && initialKRFile == FILE_H && initialQRFile == FILE_A) {
    if (can_castle_kingside(WHITE))
      fen += 'K';
    if (can_castle_queenside(WHITE))
      fen += 'Q';
    if (can_castle_kingside(BLACK))
      fen += 'k';
    if (can_castle_queenside(BLACK))
      fen += 'q';
  } else {
    if (can_castle_kingside(WHITE))
      fen += char('A' + initialKRFile);
    if (can_castle_queenside(WHITE))
      fen += char('A' + initialQRFile);
    if (can_castle_kingside(BLACK))
      fen += char('a' + initialKRFile);
    if (can_castle_queenside(BLACK))
      fen += char('a' + initialQRFile);
  }

  fen += ' ';
  fen += ep_square() == SQ_NONE ? std::string("-") : square_to_string(ep_square());
  return fen;
}

void Position::print(Move m) const {
  // A print already under way (another thread, or a re-entrant call) wins.
  static std::atomic<bool> RequestPending(false);
  // exchange sets the flag and returns its old value in one step, so of two simultaneous callers
  // only one sees false. The other returns without printing anything.
  if (RequestPending.exchange(true))
    return;

  std::cout << std::endl;
  if (m != MOVE_NONE) {
    std::string dd = color_of_piece_on(move_from(m)) == BLACK ? ".." : "";
    // The notation plays the move to find its check mark: on a copy, as print is const.
    Position p(*this);
    std::cout << "Move is: " << dd << move_to_san(p, m) << std::endl;
  }

  static const char Letters[] = " PNBRQK  PNBRQK .";
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    Rank r = Rank(rank);
    std::cout << "+---+---+---+---+---+---+---+---+" << std::endl;
    for (File f = FILE_A; f <= FILE_H; ++f) {
      Square s = make_square(f, r);
      Piece p = piece_on(s);
      char c = ' ', letter;
      // a1 has coordinate sum 0 and stays blank, b1 has sum 1 and gets a dot, so empty squares
      // show the board's colouring.
      if (p == EMPTY)
        letter = ((int(f) + int(r)) & 1) ? '.' : ' ';
      else {
        // Letters are upper case for both colours; Black is told apart by the frame, "=N=" against
        // " N ".
        letter = Letters[p];
        c = color_of_piece(p) == BLACK ? '=' : ' ';
      }
      std::cout << '|' << c << letter << c;
    }
    std::cout << '|' << std::endl;
  }
  std::cout << "+---+---+---+---+---+---+---+---+" << std::endl
            << "Fen is: " << to_fen() << std::endl
            << "Key is: " << st->key << std::endl;

  // Reopens printing. A return added above this line would silence every later call.
  RequestPending = false;
}

// All tables draw from one generator in a fixed order, so adding, removing or moving a draw
// changes every key drawn after it.
void Position::init_zobrist() {
  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++)
      for (int s = 0; s < 64; s++)
        zobrist[c][pt][s] = genrand_int64();

  for (int s = 0; s < 64; s++)
    zobEp[s] = genrand_int64();

  for (int i = 0; i < 16; i++)
    zobCastle[i] = genrand_int64();

  zobSideToMove = genrand_int64();

  for (int c = 0; c < 2; c++)
    for (int pt = 0; pt < 8; pt++) {
      // Zero for "no pieces" means a piece type that is absent leaves the material key unchanged.
      zobMaterial[c][pt][0] = 0;
      for (int n = 1; n < 16; n++)
        zobMaterial[c][pt][n] = genrand_int64();
    }

  // Kings never change the material key (their draws were still taken above).
  for (int n = 0; n < 16; n++)
    zobMaterial[WHITE][KING][n] = zobMaterial[BLACK][KING][n] = 0;

  zobExclusion = genrand_int64();
}

// Adds optional noise to the tables; a negative amount counts as none. Scores stored in existing
// positions are not refreshed, so positions set up earlier no longer match compute_value once the
// tables change.
void Position::init_piece_square_tables(int randomness) {
  int r = randomness;
  if (r < 0)
    r = 0;

  for (Square s = SQ_A1; s <= SQ_H8; s++)
    for (Piece p = WP; p <= WK; ++p) {
      // Ranges from -r to r - 1: with r = 10 the remainder is 0 to 19 and d is -10 to 9. One draw
      // serves both halves of the score, so middlegame and endgame shift together.
      int d = r ? int(genrand_int32() % unsigned(2 * r)) - r : 0;
      PieceType pt = type_of_piece(p);
      PieceSquareTable[p][s] = make_score(half_table_value(MgHalf, pt, s) + d,
                                          half_table_value(EgHalf, pt, s) + d);
    }

  // Must follow the white loop, whose finished entries it negates. Black thus gets the same noise
  // as White, and the tables stay symmetric between the sides.
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    for (Piece p = BP; p <= BK; ++p)
      PieceSquareTable[p][s] = -PieceSquareTable[p - 8][flip_square(s)];
}

// The castling entry is combined even when no right is left, so an incremental update must take
// out the old entry and put in the new one, whatever the rights are.
Key Position::compute_key() const {
  Key result = 0;
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (square_is_occupied(s))
      result ^= zobrist[color_of_piece_on(s)][type_of_piece_on(s)][s];

  if (ep_square() != SQ_NONE)
    result ^= zobEp[ep_square()];
  result ^= zobCastle[st->castleRights];
  if (sideToMove == BLACK)
    result ^= zobSideToMove;
  return result;
}

// Uses the pawn entries of the main table and leaves out the side to move, so positions with the
// same pawns share this key; without pawns it is 0.
Key Position::compute_pawn_key() const {
  Key result = 0;
  for (Color c = WHITE; c <= BLACK; c++) {
    Bitboard b = pieces(PAWN, c);
    while (b)
      result ^= zobrist[c][PAWN][pop_1st_bit(&b)];
  }
  return result;
}

// Combines the entries for every count up to the present one: two knights give entry 1 XOR entry
// 2, so gaining a third changes the key by entry 3 alone. The bound of 16 matters for a board with
// 16 pieces of one type, which parse_fen lets through to here before board_is_playable refuses it.
Key Position::compute_material_key() const {
  Key result = 0;
  for (Color c = WHITE; c <= BLACK; c++)
    for (PieceType pt = PAWN; pt <= QUEEN; pt++)
      for (int n = 0; n <= pieceCount[c][pt] && n < 16; n++)
        result ^= zobMaterial[c][pt][n];
  return result;
}

Score Position::compute_value() const {
  Score result = SCORE_ZERO;
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (square_is_occupied(s))
      result += PieceSquareTable[piece_on(s)][s];
  // The bonus for having the move is added for White and subtracted for Black, so passing the turn
  // shifts the score by twice TempoValue / 2.
  result += sideToMove == WHITE ? TempoValue / 2 : -(TempoValue / 2);
  return result;
}

Value Position::compute_non_pawn_material(Color c) const {
  Value result = VALUE_DRAW;
  for (PieceType pt = KNIGHT; pt <= QUEEN; pt++)
    result += pieceCount[c][pt] * piece_value_midgame(pt);
  return result;
}

// Swaps the colours and mirrors the ranks while files stay the same: a white rook on a1 becomes a
// black one on a8. That is why the castling files are copied unchanged while the rights change
// sides.
void Position::flipped_copy(const Position& original) {
  // Flipping onto itself needs the original intact while the board is rebuilt.
  Position source(original);
  const Position& pos = source;

  clear();
  chess960 = pos.chess960;
  for (Square s = SQ_A1; s <= SQ_H8; s++)
    if (!pos.square_is_empty(s)) {
      Piece p = pos.piece_on(s);
      put_piece(piece_of_color_and_type(opposite_color(color_of_piece(p)), type_of_piece(p)), flip_square(s));
    }

  sideToMove = opposite_color(pos.side_to_move());

  if (pos.can_castle_kingside(WHITE))
    allow_oo(BLACK);
  if (pos.can_castle_queenside(WHITE))
    allow_ooo(BLACK);
  if (pos.can_castle_kingside(BLACK))
    allow_oo(WHITE);
  if (pos.can_castle_queenside(BLACK))
    allow_ooo(WHITE);

  initialKFile = pos.initialKFile;
  initialKRFile = pos.initialKRFile;
  initialQRFile = pos.initialQRFile;
  build_castle_rights_mask();

  if (pos.ep_square() != SQ_NONE)
    st->epSquare = flip_square(pos.ep_square());

  compute_derived_state();
}

// step is set before each test, so a failing return leaves its number for the caller; success
// leaves 0. Passing null is allowed when only the verdict matters. The order matters too: kings
// are counted in step 13, before steps 19 and 20 look up their squares.
bool Position::is_consistent(int* failedStep) const {
  int dummy;
  int& step = failedStep ? *failedStep : dummy;

  if (!is_ok(&step))
    return false;

  // 10: the occupancy is the union of two disjoint colour sets
  step = 10;
  if ((byColorBB[WHITE] & byColorBB[BLACK]) || byTypeBB[0] != (byColorBB[WHITE] | byColorBB[BLACK]))
    return false;

  // 11: the board and the bitboards name the same pieces
  step = 11;
  for (Square s = SQ_A1; s <= SQ_H8; s++) {
    Piece p = board[s];
    if (p == EMPTY) {
      if (bit_is_set(byTypeBB[0], s))
        return false;
      continue;
    }
    PieceType pt = type_of_piece(p);
    Color c = color_of_piece(p);
    if (pt < PAWN || pt > KING || !color_is_ok(c) || !bit_is_set(pieces(pt, c), s))
      return false;
  }
  // The loop above shows that each occupied square has the bit of its own type; this one rules out
  // a second type's bit on it.
  for (PieceType pt = PAWN; pt <= KING; pt++)
    for (PieceType pt2 = PieceType(pt + 1); pt2 <= KING; pt2++)
      if (byTypeBB[pt] & byTypeBB[pt2])
        return false;
  // Slot 0 holds the occupancy and 1 to 6 the piece types, so 7 belongs to no piece and must stay
  // empty.
  if (byTypeBB[7])
    return false;

  // 12: counts, lists and indices agree; unused list entries are SQ_NONE
  step = 12;
  for (Color c = WHITE; c <= BLACK; c++)
    for (PieceType pt = PAWN; pt <= KING; pt++) {
      if (pieceCount[c][pt] != count_1s(pieces(pt, c)))
        return false;
      for (int i = 0; i < 16; i++) {
        Square s = pieceList[c][pt][i];
        // Slots below the count must name a square that holds this piece and points back to the
        // same slot through index; a swapped or repeated entry fails the last part.
        if (i >= pieceCount[c][pt]) {
          if (s != SQ_NONE)
            return false;
        } else if (!square_is_ok(s) || board[s] != piece_of_color_and_type(c, pt) || index[s] != i)
          return false;
      }
    }

  // 13: one king each
  step = 13;
  if (pieceCount[WHITE][KING] != 1 || pieceCount[BLACK][KING] != 1)
    return false;

  // 14-18: every incremental field equals its recomputation
  step = 14;
  // These comparisons catch an update that missed a field when a move was made or taken back, as
  // the recomputation looks only at the board and the basic state.
  if (st->key != compute_key())
    return false;
  step = 15;
  if (st->pawnKey != compute_pawn_key())
    return false;
  step = 16;
  if (st->materialKey != compute_material_key())
    return false;
  step = 17;
  if (st->value != compute_value())
    return false;
  step = 18;
  if (st->npMaterial[WHITE] != compute_non_pawn_material(WHITE) ||
      st->npMaterial[BLACK] != compute_non_pawn_material(BLACK))
    return false;

  // 19: checkers
  step = 19;
  if (st->checkersBB != (attackers_to(king_square(sideToMove)) & pieces_of_color(opposite_color(sideToMove))))
    return false;

  // 20: the side that just moved is not in check
  step = 20;
  if (attackers_to(king_square(opposite_color(sideToMove))) & pieces_of_color(sideToMove))
    return false;

  // 21: every castling right has its king and rook in place
  step = 21;
  for (Color c = WHITE; c <= BLACK; c++) {
    Square ksq = relative_square(c, make_square(initialKFile, RANK_1));
    if (can_castle(c) && piece_on(ksq) != piece_of_color_and_type(c, KING))
      return false;
    if (can_castle_kingside(c) && piece_on(initial_kr_square(c)) != piece_of_color_and_type(c, ROOK))
      return false;
    if (can_castle_queenside(c) && piece_on(initial_qr_square(c)) != piece_of_color_and_type(c, ROOK))
      return false;
  }

  // 22: an en-passant square has the pawn that just made the double step in front of it
  step = 22;
  if (ep_square() != SQ_NONE && piece_on(ep_square() - pawn_push(sideToMove)) !=
                                    piece_of_color_and_type(opposite_color(sideToMove), PAWN))
    return false;

  step = 0;
  return true;
}
