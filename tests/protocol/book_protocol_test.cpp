// The opening book as a GUI meets it: which "go" commands it answers, pondering on a
// book move, changing "Book File" and "OwnBook", castling text in both variants, book
// files that go wrong during a session, and a real PolyGlot book when one is installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frontend/book.h"
#include "position/position.h"
#include "tests/frontend/book_writer.h"
#include "tests/protocol/harness.h"
#include "tests/test_support.h"

using bookfile::entry;
using bookfile::StartKey;
using harness::Engine;
using harness::until_bestmove;

namespace {

// Drives an engine process over its text protocol and checks which replies come from the opening
// book and which from a search. The tests write small book files into a temporary directory, name
// them to the engine by option, send a position and a "go" command, and read up to "bestmove". A
// book reply is a lone "bestmove" line, while a search prints "info depth" lines first. Each test
// starts its own engine, but options persist from one case to the next within a test, so the order
// of cases matters.
const char* const GnuChessBook = "/usr/share/games/gnuchess/book.bin";

const std::string CastleFen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
// The rooks stand on b and g, so the castling field names their files.
const std::string Chess960Fen = "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1";

bool searched(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.rfind("info depth ", 0) == 0)
      return true;
  return false;
}

class BookProtocol : public ::testing::Test {
protected:
  // The tests also build positions and book keys in their own process, which needs this setup
  // apart from the engine that SetUp launches.
  static void SetUpTestSuite() { test_support::start_engine(); }

  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // A fatal failure inside a helper only returns from that helper; the wrapper makes SetUp stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(harness::start(engine_));
  }

  void send(const std::string& line) { ASSERT_TRUE(engine_.send(line)); }

  // Writes a book and points "Book File" at it.
  void use_book(const std::string& path, const std::vector<bookfile::Entry>& entries) {
    // The file is complete before the option is sent, so the engine cannot meet a half-written
    // book.
    bookfile::write(path, bookfile::bytes(entries));
    send("setoption name Book File value " + path);
  }

  // Declared before path_, whose initialiser calls it, and destroyed after engine_.
  bookfile::TempDir dir_;
  std::string path_ = dir_.file("book.bin");
  Engine engine_;
};

TEST_F(BookProtocol, OnlySearchesUnderTheClockAskTheBook) {
  use_book(path_, { entry(StartKey, "b1a3", 1) });
  const struct {
    const char* before;
    const char* go;
    bool fromBook;
  } cases[] = {
    { "", "go wtime 60000 btime 60000", true },
    { "", "go wtime 60000 btime 60000 winc 2000 binc 2000 movestogo 30", true },
    { "", "go wtime 300 btime 300", true },
    { "", "go depth 3", false },
    { "", "go movetime 200", false },
    { "", "go nodes 3000", false },
    { "", "go infinite", false },
    // A mate limit with a clock still plays in time, and so from the book too;
    // without a clock it searches for the mate until "stop".
    { "", "go mate 3 wtime 60000 btime 60000", true },
    { "", "go mate 3", false },
    { "setoption name OwnBook value false", "go wtime 3000 btime 3000", false },
    { "setoption name OwnBook value true", "go wtime 60000 btime 60000", true },
    // A position the book does not hold.
    { "position startpos moves e2e4", "go wtime 3000 btime 3000", false },
  };
  for (const auto& c : cases) {
    send("position startpos");
    if (*c.before)
      send(c.before);
    send(c.go);
    std::vector<std::string> lines;
    if (std::string(c.go) == "go infinite" || std::string(c.go) == "go mate 3") {
      lines = engine_.collect_for(100);
      send("stop");
    }
    for (const std::string& l : until_bestmove(engine_))
      lines.push_back(l);
    if (c.fromBook)
      EXPECT_EQ(lines, std::vector<std::string>{ "bestmove b1a3" }) << c.go;
    else
      EXPECT_TRUE(searched(lines)) << c.before << " / " << c.go << "\n" << harness::join(lines);
    bool ok = false;
    engine_.sync(&ok);
    ASSERT_TRUE(ok) << c.go;
  }
}

TEST_F(BookProtocol, PonderedBookMoveWaitsForTheInterface) {
  use_book(path_, { entry(StartKey, "g1f3", 1) });
  for (const char* release : { "ponderhit", "stop" }) {
    send("position startpos");
    send("go ponder wtime 60000 btime 60000");
    // While pondering, the move must be held back even though the book has it ready: 300 ms of
    // silence, then the release.
    std::vector<std::string> early = engine_.collect_for(300);
    EXPECT_TRUE(early.empty()) << release << ": " << harness::join(early);
    send(release);
    EXPECT_EQ(until_bestmove(engine_), std::vector<std::string>{ "bestmove g1f3" }) << release;
  }
}

TEST_F(BookProtocol, CastlingIsWrittenForTheVariantOfTheGame) {
  // Each is the first search after the variant was chosen.
  const struct {
    const char* variant;
    std::string fen;
    // King takes rook, as the book stores castling: e1h1 is the king on e1 with the rook on h1,
    // answered as e1g1 in ordinary chess.
    const char* stored;
    const char* answer;
  } cases[] = {
    { "false", CastleFen, "e1h1", "bestmove e1g1" },
    { "true", Chess960Fen, "e1b1", "bestmove e1b1" },
    // A rook off its corner is written king takes rook also in ordinary chess.
    { "false", Chess960Fen, "e1b1", "bestmove e1b1" },
    { "true", CastleFen, "e1a1", "bestmove e1a1" },
  };
  for (const auto& c : cases) {
    use_book(path_, { entry(book_key(Position(c.fen)), c.stored, 1) });
    send(std::string("setoption name UCI_Chess960 value ") + c.variant);
    send("position fen " + c.fen);
    send("go wtime 60000 btime 60000");
    EXPECT_EQ(until_bestmove(engine_), std::vector<std::string>{ c.answer }) << c.fen;
  }
}

TEST_F(BookProtocol, BookFileTroubleNeverEndsTheGame) {
  const std::string later = dir_.file("later.bin"), other = dir_.file("other.bin");
  bookfile::write(other, bookfile::bytes({ entry(StartKey, "d2d4", 1) }));
  // Keys ascend from StartKey - 100 to StartKey - 1, so the start position's entry comes last, at
  // index 100. Cutting the file to 16 * 10 bytes leaves indexes 0 to 9 and removes that entry.
  std::vector<bookfile::Entry> big;
  for (int i = 0; i < 100; i++)
    big.push_back(entry(StartKey - 100 + uint64_t(i), "a2a3", 1));
  big.push_back(entry(StartKey, "c2c4", 1));

  // Each step builds on the one before: "the file appears" sends no option, so the engine must
  // look again at the path it already has.
  const struct {
    const char* what;
    std::function<void()> act;
    const char* answer;  // "" when the engine must search
    const char* error;   // the start of what standard error must gain, or ""
  } steps[] = {
    { "missing file", [&] { send("setoption name Book File value " + later); }, "", "" },
    { "the file appears", [&] { bookfile::write(later, bookfile::bytes({ entry(StartKey, "e2e4", 1) })); },
      "bestmove e2e4", "" },
    { "another file", [&] { send("setoption name Book File value " + other); }, "bestmove d2d4", "" },
    { "a directory", [&] { send("setoption name Book File value " + dir_.path()); }, "",
      "Failed to open book file " },
    { "still a directory", [] {}, "", "Failed to open book file " },
    { "a book again", [&] { use_book(path_, big); }, "bestmove c2c4", "" },
    { "cut while open", [&] { ASSERT_EQ(truncate(path_.c_str(), 16 * 10), 0); }, "",
      "Failed to read book entry at index " },
    { "rewritten", [&] { bookfile::write(path_, bookfile::bytes(big)); }, "bestmove c2c4", "" },
  };
  for (const auto& s : steps) {
    // Error output accumulates over the session; this offset limits each check to what its own
    // step added.
    size_t errBefore = engine_.error_output().size();
    s.act();
    send("position startpos");
    send("go wtime 3000 btime 3000");
    std::vector<std::string> lines = until_bestmove(engine_);
    if (*s.answer)
      EXPECT_EQ(lines, std::vector<std::string>{ s.answer }) << s.what;
    else
      EXPECT_TRUE(searched(lines)) << s.what << "\n" << harness::join(lines);
    bool ok = false;
    engine_.sync(&ok);
    ASSERT_TRUE(ok) << s.what;
    // Standard error has its own pipe and reader: readyok on standard output does not
    // mean the error line has been read yet, so give it a moment to arrive.
    std::string err = engine_.error_output().substr(errBefore);
    // Waits only when an error is expected, until a full line has arrived or about five seconds
    // have passed.
    for (int waited = 0; *s.error && err.find('\n') == std::string::npos && waited < 5000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      err = engine_.error_output().substr(errBefore);
    }
    if (*s.error)
      EXPECT_EQ(err.rfind(s.error, 0), 0u) << s.what << ": " << err;
    else
      EXPECT_EQ(err, "") << s.what;
  }
  send("quit");
  EXPECT_EQ(engine_.wait_exit(), 0);
}

TEST_F(BookProtocol, RealBookAnswersTheStartPosition) {
  std::ifstream f(GnuChessBook, std::ios::binary);
  if (!f)
    GTEST_SKIP() << GnuChessBook << " is not installed (Debian package gnuchess-book); skipped";

  // The book's moves for the start position, read entry by entry.
  std::set<std::string> moves;
  unsigned char b[16];
  // Scans the whole file without relying on its order; an incomplete last entry ends the loop.
  while (f.read(reinterpret_cast<char*>(b), 16)) {
    uint64_t key = 0;
    for (int i = 0; i < 8; i++)
      key = key << 8 | b[i];
    // From the lowest bit, three bits each: target file, target rank, origin file, origin rank.
    // For example 796 gives 4, 3, 4, 1, which reads e2e4. Higher bits, used for promotions, cannot
    // matter in the start position.
    unsigned m = unsigned(b[8]) << 8 | b[9];
    if (key == StartKey) {
      std::string text;
      text += char('a' + ((m >> 6) & 7));
      text += char('1' + ((m >> 9) & 7));
      text += char('a' + (m & 7));
      text += char('1' + ((m >> 3) & 7));
      moves.insert(text);
    }
  }
  ASSERT_FALSE(moves.empty());

  send(std::string("setoption name Book File value ") + GnuChessBook);
  // The book may hold several moves for this position, so each reply need only be one of them.
  for (int i = 0; i < 3; i++) {
    send("position startpos");
    send("go wtime 60000 btime 60000");
    std::vector<std::string> lines = until_bestmove(engine_);
    ASSERT_EQ(lines.size(), 1u) << harness::join(lines);
    std::string move = lines[0].substr(std::string("bestmove ").size());
    EXPECT_TRUE(moves.count(move)) << lines[0];
  }
}

}  // namespace
