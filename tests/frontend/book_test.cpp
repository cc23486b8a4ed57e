// The opening book: book keys, the lower-bound search over the file, the weighted
// pick, the match of stored moves against the legal moves, and files that are short,
// cut, missing, directories or changed under the engine. Every book is written here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/types.h"
#include "frontend/book.h"
#include "frontend/ucioption.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "tests/frontend/book_writer.h"
#include "tests/test_support.h"

using bookfile::entry;
using bookfile::Entry;
using bookfile::StartKey;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class BookTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }

  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    init_uci_options();
  }

  void TearDown() override {
    book_.close();
    OpeningBook.close();
  }

  // Writes the book and opens it.
  void open_book(const std::vector<Entry>& entries, const std::string& tail = "") {
    bookfile::write(path_, bookfile::bytes(entries, tail));
    book_.open(path_);
    ASSERT_EQ(book_.file_name(), path_);
  }

  // How often each move text came out of n probes ("(none)" for no move).
  std::map<std::string, int> picks(const Position& pos, int n) {
    std::map<std::string, int> seen;
    for (int i = 0; i < n; i++)
      seen[move_to_string(book_.get_move(pos), false)]++;
    return seen;
  }

  static std::set<std::string> keys_of(const std::map<std::string, int>& m) {
    std::set<std::string> s;
    for (const auto& kv : m)
      s.insert(kv.first);
    return s;
  }

  bookfile::TempDir dir_;
  std::string path_ = dir_.file("test.bin");
  Book book_;
};

// Plays moves given in coordinate text from the start position.
struct Game {
  explicit Game(const std::string& moves) : pos(StartFen) {
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
      Move m = move_from_string(pos, text);
      states.emplace_back();
      pos.do_move(m, states.back());
    }
  }
  Position pos;
  std::deque<StateInfo> states;
};

TEST_F(BookTest, BookKeysOfKnownPositions) {
  // Keys as PolyGlot writes them into books made from these games.
  const struct {
    const char* moves;
    const char* fen;
    uint64_t key;
  } cases[] = {
    { "", StartFen.c_str(), 0x463B96181691FC9CULL },
    // The e3 square of the FEN does not count: no black pawn can take there.
    { "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL },
    { "e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL },
    { "e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
      0x662FAFB965DB29D4ULL },
    // f6 counts: the e5 pawn can take there.
    { "e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      0x22A48B5A8E47FF78ULL },
    { "e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
      0x652A607CA3F242C1ULL },
    // c3 counts for Black: the b4 pawn can take there.
    { "a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
      0x3C8123EA7B067637ULL },
    { "a2a4 b7b5 h2h4 b5b4 c2c4 b4c3", "rnbqkbnr/p1pppppp/8/8/P6P/2p5/1P1PPPP1/RNBQKBNR w KQkq - 0 4",
      0x93D32682782EDFAEULL },
    { "h2h4 h7h5 h1h3 a7a5", "rnbqkbnr/1pppppp1/8/p6p/7P/7R/PPPPPPP1/RNBQKBN1 w Qkq a6 0 3",
      0x7F4ED1EAC9F49E6BULL },
    { "h2h4 h7h5 h1h3 a7a5 a2a4 a8a6", "1nbqkbnr/1pppppp1/r7/p6p/P6P/7R/1PPPPPP1/RNBQKBN1 w Qk - 1 4",
      0x4B80B9F7DFBAEE7BULL },
  };
  for (const auto& c : cases) {
    Game g(c.moves);
    EXPECT_EQ(book_key(g.pos), c.key) << "after moves: " << c.moves;
    EXPECT_EQ(book_key(Position(c.fen)), c.key) << c.fen;
  }
}

TEST_F(BookTest, FindKeyGivesTheFirstEntryOfEachKey) {
  // Every key from 1 to n appears (k mod 3) + 1 times; probe each key and the gaps
  // around it, over book sizes that exercise every shape of the binary search.
  for (int n = 1; n <= 24; n++) {
    std::vector<Entry> entries;
    std::vector<int64_t> first(n + 1);
    for (int k = 1; k <= n; k++) {
      first[k] = int64_t(entries.size());
      for (int r = 0; r <= k % 3; r++)
        entries.push_back(entry(uint64_t(10 * k), "e2e4", 1));
    }
    open_book(entries);
    ASSERT_EQ(book_.size(), int64_t(entries.size()));
    for (int k = 1; k <= n; k++) {
      EXPECT_EQ(book_.find_key(uint64_t(10 * k)), first[k]) << "n " << n << " key " << 10 * k;
      EXPECT_EQ(book_.find_key(uint64_t(10 * k - 5)), book_.size()) << "n " << n;
    }
    EXPECT_EQ(book_.find_key(uint64_t(10 * n + 5)), book_.size()) << "n " << n;
  }
}

TEST_F(BookTest, KeysCompareUnsigned) {
  open_book({ entry(0x0000000000000001ULL, "e2e4", 1), entry(0x7FFFFFFFFFFFFFFFULL, "e2e4", 1),
              entry(0x8000000000000000ULL, "e2e4", 1), entry(0xFFFFFFFFFFFFFFFFULL, "e2e4", 1) });
  EXPECT_EQ(book_.find_key(0x0000000000000001ULL), 0);
  EXPECT_EQ(book_.find_key(0x7FFFFFFFFFFFFFFFULL), 1);
  EXPECT_EQ(book_.find_key(0x8000000000000000ULL), 2);
  EXPECT_EQ(book_.find_key(0xFFFFFFFFFFFFFFFFULL), 3);
  EXPECT_EQ(book_.find_key(0x9000000000000000ULL), 4);
}

TEST_F(BookTest, WeightedPickFollowsTheWeights) {
  // Neighbouring keys hold moves that are legal here too: the run must not leak.
  open_book({ entry(StartKey - 1, "b1c3", 500), entry(StartKey, "e2e4", 3), entry(StartKey, "d2d4", 1),
              entry(StartKey, "g1f3", 0), entry(StartKey, "c2c4", 2), entry(StartKey + 1, "b2b3", 500) });
  const int n = 6000;
  std::map<std::string, int> seen = picks(Position(StartFen), n);
  EXPECT_EQ(keys_of(seen), (std::set<std::string>{ "c2c4", "d2d4", "e2e4" }));
  // Expected 3000, 1000 and 2000; the bounds are many standard deviations wide.
  EXPECT_NEAR(seen["e2e4"], 3000, 300);
  EXPECT_NEAR(seen["d2d4"], 1000, 200);
  EXPECT_NEAR(seen["c2c4"], 2000, 250);
}

TEST_F(BookTest, RunsWithZeroWeightsOrOneEntry) {
  const struct {
    const char* what;
    std::vector<Entry> run;
    std::set<std::string> possible;
  } cases[] = {
    { "one entry", { entry(StartKey, "g1f3", 7) }, { "g1f3" } },
    { "weight 1 then 0", { entry(StartKey, "e2e4", 1), entry(StartKey, "d2d4", 0) }, { "e2e4" } },
    { "weights 0 then 1", { entry(StartKey, "d2d4", 0), entry(StartKey, "e2e4", 1) }, { "e2e4" } },
    { "0, 0, then 5 and 5",
      { entry(StartKey, "a2a3", 0), entry(StartKey, "h2h3", 0), entry(StartKey, "e2e4", 5),
        entry(StartKey, "d2d4", 5) },
      { "d2d4", "e2e4" } },
    { "all weights 0", { entry(StartKey, "e2e4", 0), entry(StartKey, "d2d4", 0) }, { "(none)" } },
    { "one zero-weight entry", { entry(StartKey, "e2e4", 0) }, { "(none)" } },
    { "an illegal move", { entry(StartKey, "e2e5", 9) }, { "(none)" } },
    { "the wrong side's move", { entry(StartKey, "e7e5", 9) }, { "(none)" } },
    { "key not in the book", { entry(StartKey + 7, "e2e4", 9) }, { "(none)" } },
  };
  for (const auto& c : cases) {
    open_book(c.run);
    EXPECT_EQ(keys_of(picks(Position(StartFen), 300)), c.possible) << c.what;
  }
}

TEST_F(BookTest, StoredMovesMatchTheEngineMoves) {
  const struct {
    const char* fen;
    bool chess960;
    const char* stored;
    const char* played;  // in the engine's move text; "(none)" for no book move
    bool castle;
  } cases[] = {
    // Castling is stored as the king taking its own rook.
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1h1", "e1g1", true },
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1a1", "e1c1", true },
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", false, "e8h8", "e8g8", true },
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", false, "e8a8", "e8c8", true },
    // The king-two-squares form is not how books store castling.
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1g1", "(none)", false },
    // Without the right, king takes rook is no move at all.
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1", false, "e1h1", "(none)", false },
    { "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1f1", "e1f1", false },
    // Chess960: king e1, rooks b1 and g1; both castlings are king takes rook.
    { "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "e1b1", "e1b1", true },
    { "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "e1g1", "e1g1", true },
    { "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "e1f1", "e1f1", false },
    // Promotions carry their piece, capturing or not.
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "e7e8q", "e7e8q", false },
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "e7e8n", "e7e8n", false },
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "e7d8r", "e7d8r", false },
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "e7d8b", "e7d8b", false },
    // A promotion stored without its piece names no single move.
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "e7e8", "(none)", false },
    { "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "a2a1q", "(none)", false },
    // En passant matches by its squares.
    { "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, "e5f6", "e5f6", false },
    { "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, "e5d6", "(none)", false },
  };
  for (const auto& c : cases) {
    Position pos(c.fen);
    pos.set_chess960(c.chess960);
    open_book({ entry(book_key(pos), c.stored, 1) });
    Move m = book_.get_move(pos);
    EXPECT_EQ(move_to_string(m, c.chess960), c.played) << c.fen << " stored " << c.stored;
    EXPECT_EQ(m != MOVE_NONE && move_is_castle(m), c.castle) << c.fen << " stored " << c.stored;
  }
}

// Fields 5 to 7 name no piece: not a promotion to some piece, and not an ordinary
// move either (a king move, or a pawn move to the last rank, with that field).
TEST_F(BookTest, PromotionFieldOutsideTheFourPiecesIsNoMove) {
  Position pos("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  for (const char* stored : { "e7e8", "e7d8", "e1f1", "e1f2" }) {
    for (int field = 5; field <= 7; field++) {
      Entry e = entry(book_key(pos), stored, 1);
      e.move = uint16_t(e.move | field << 12);
      open_book({ e });
      EXPECT_EQ(book_.get_move(pos), MOVE_NONE) << stored << " with promotion field " << field;
    }
  }
}

TEST_F(BookTest, TrailingPartialEntryIsNeverRead) {
  // The cut entry holds a heavy move for the same position; it must not be seen.
  std::string partial = bookfile::bytes({ entry(StartKey, "d2d4", 60000) }).substr(0, 15);
  for (size_t cut = 1; cut <= 15; cut++) {
    open_book({ entry(StartKey, "e2e4", 1) }, partial.substr(0, cut));
    EXPECT_EQ(book_.size(), 1) << cut << " trailing bytes";
    EXPECT_EQ(keys_of(picks(Position(StartFen), 50)), std::set<std::string>{ "e2e4" });
  }
  // A file of less than one entry is an empty book.
  bookfile::write(path_, partial);
  testing::internal::CaptureStderr();
  book_.open(path_);
  EXPECT_EQ(book_.size(), 0);
  EXPECT_EQ(book_.get_move(Position(StartFen)), MOVE_NONE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BookTest, FilesThatCannotServeLeaveTheBookClosed) {
  const std::string missing = dir_.file("missing.bin");
  const std::string empty = dir_.file("empty.bin");
  bookfile::write(empty, "");
  const struct {
    std::string name;
    bool open;
    std::string message;
  } cases[] = {
    { missing, false, "" },
    { empty, true, "" },
    { dir_.path(), false, "Failed to open book file " + dir_.path() + "\n" },
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    book_.open(c.name);
    Move m = book_.get_move(Position(StartFen));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    EXPECT_EQ(m, MOVE_NONE) << c.name;
    EXPECT_EQ(book_.file_name(), c.open ? c.name : "") << c.name;
  }
}

TEST_F(BookTest, FileCutWhileOpenGivesNoMoveAndIsReopenedLater) {
  std::vector<Entry> entries;
  for (int i = 0; i < 64; i++)
    entries.push_back(entry(StartKey - 64 + uint64_t(i), "a2a3", 1));
  entries.push_back(entry(StartKey, "e2e4", 1));
  bookfile::write(path_, bookfile::bytes(entries));
  set_option_value(OptionBookFile, path_);
  ASSERT_EQ(move_to_string(book_move(Position(StartFen)), false), "e2e4");

  // Cut in place: the open stream now reads past the end.
  ASSERT_EQ(truncate(path_.c_str(), 16 * 8), 0);
  testing::internal::CaptureStderr();
  Move m = book_move(Position(StartFen));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(m, MOVE_NONE);
  EXPECT_EQ(err.rfind("Failed to read book entry at index ", 0), 0u) << err;
  EXPECT_EQ(OpeningBook.file_name(), "");

  // The next probe opens the file afresh and sees what it holds now.
  bookfile::write(path_, bookfile::bytes({ entry(StartKey, "d2d4", 1) }));
  EXPECT_EQ(move_to_string(book_move(Position(StartFen)), false), "d2d4");
  EXPECT_EQ(OpeningBook.file_name(), path_);
}

TEST_F(BookTest, BookFileOptionChoosesTheFileAtTheNextProbe) {
  const std::string a = dir_.file("a.bin"), b = dir_.file("b.bin"), later = dir_.file("later.bin");
  bookfile::write(a, bookfile::bytes({ entry(StartKey, "e2e4", 1) }));
  bookfile::write(b, bookfile::bytes({ entry(StartKey, "g1f3", 1) }));
  const struct {
    std::string file;
    const char* move;
  } steps[] = {
    { a, "e2e4" },
    { b, "g1f3" },
    { later, "(none)" },
    { a, "e2e4" },
  };
  for (const auto& s : steps) {
    set_option_value(OptionBookFile, s.file);
    EXPECT_EQ(move_to_string(book_move(Position(StartFen)), false), s.move) << s.file;
  }
  // A file that could not be opened is tried again at every probe.
  set_option_value(OptionBookFile, later);
  EXPECT_EQ(book_move(Position(StartFen)), MOVE_NONE);
  bookfile::write(later, bookfile::bytes({ entry(StartKey, "c2c4", 1) }));
  EXPECT_EQ(move_to_string(book_move(Position(StartFen)), false), "c2c4");
}

}  // namespace
