// The command loop driven line by line: position, setoption, go limits, perft and
// the debugging commands.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "core/types.h"
#include "frontend/uci.h"
#include "frontend/ucioption.h"
#include "frontend/version.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"
#include "tests/frontend/expected_options.h"
#include "tests/test_support.h"

namespace {

// The text ends after the en passant field. Expected positions in this file have no move counters,
// even where the command supplies "0 1".
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Helpers are static because they keep nothing in the fixture; they work on the engine's global
// state.
class CommandLoop : public ::testing::Test {
protected:
  // Runs once for the whole suite and before the first SetUp, which already needs a working
  // command handler.
  static void SetUpTestSuite() { test_support::start_engine(); }

  void SetUp() override {
    init_uci_options();
    run("position startpos");
  }

  // Handles one line and returns what it printed; *more gets the loop's verdict.
  static std::string run(const std::string& line, bool* more = nullptr) {
    // Only one stdout capture can be active at a time in GoogleTest, so run must not be called
    // while a test holds its own capture.
    testing::internal::CaptureStdout();
    bool result = execute_uci_command(line);
    std::string out = testing::internal::GetCapturedStdout();
    if (more)
      *more = result;
    return out;
  }

  static std::string fen() { return root_position().to_fen(); }

  // compare limits the length to what s has, so a string shorter than the prefix simply compares
  // unequal.
  static bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
  }
};

struct PositionCase {
  const char* before;  // command run first
  const char* command;
  const char* fen;  // root position afterwards
  bool complains;   // an "info string" line is expected
};

TEST_F(CommandLoop, PositionCommand) {
  const PositionCase cases[] = {
    { "", "position startpos", StartFen.c_str(), false },
    { "", "position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -",
      false },
    { "", "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "4k3/8/8/8/8/8/8/4K2R w K -", false },
    { "", "position fen 4k3/8/8/8/8/8/8/4K2R w K - moves e1g1", "4k3/8/8/8/8/8/8/5RK1 b - -", false },
    { "", "position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - moves e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ -",
      false },
    { "", "position fen 8/P7/8/8/8/8/8/k6K w - - moves a7a8n", "N7/8/8/8/8/8/8/k6K b - -", false },
    // Moves on the position already set, and tokens the command does not know.
    { "position startpos moves e2e4", "position moves e7e5",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", false },
    { "position startpos moves e2e4", "position foo moves e7e5",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", false },
    { "position startpos moves e2e4", "position startpos e2e4", StartFen.c_str(), false },
    { "position startpos moves e2e4", "position", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
      false },
    // A move that is not legal stops the list; the moves before it stand.
    { "", "position startpos moves e2e4 e2e4 d7d5", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
      true },
    { "", "position startpos moves e2e5", StartFen.c_str(), true },
    { "", "position startpos moves e7e5", StartFen.c_str(), true },  // not the side to move
    { "", "position startpos moves e1g1", StartFen.c_str(), true },  // castling through pieces
    { "", "position startpos moves a1a1", StartFen.c_str(), true },
    { "", "position startpos moves e2e4 xyz e7e5", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
      true },
    { "", "position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1e2 e8e7 e2e3 e7e7", "8/4k3/8/8/8/4K3/8/8 b - -",
      true },
    { "", "position fen 4k3/4r3/8/8/8/8/8/4K3 w - - moves e1f1 e7e2 e1e2", "4k3/8/8/8/8/8/4r3/5K2 w - -",
      true },
    // An unusable FEN leaves the position as it was, and its moves are not played.
    { "position startpos moves e2e4", "position fen garbage moves e7e5",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", true },
    { "", "position fen", StartFen.c_str(), true },
    { "", "position fen 8/8/8/8/8/8/8/8 w - -", StartFen.c_str(), true },
  };
  for (const PositionCase& c : cases) {
    run("position startpos");
    if (*c.before)
      run(c.before);
    std::string out = run(c.command);
    EXPECT_EQ(fen(), c.fen) << c.command;
    EXPECT_EQ(out.find("info string ") != std::string::npos, c.complains) << c.command << "\n" << out;
    EXPECT_TRUE(root_position().is_ok()) << c.command;
  }
}

// The counter tells how many moves were made since the last irreversible one. Three knight moves
// give 3. After g1f3 g8f6 it is 2, and the pawn move e2e4 takes it to 0.
TEST_F(CommandLoop, IrreversibleMovesResetTheGamePly) {
  run("position startpos moves g1f3 g8f6 f3g1");
  EXPECT_EQ(root_position().game_ply(), 3);
  run("position startpos moves g1f3 g8f6 e2e4");
  EXPECT_EQ(root_position().game_ply(), 0);
  // The capture f6e4 leaves it at 0, and the quiet f3g5 then counts as 1.
  run("position startpos moves g1f3 g8f6 e2e4 f6e4");
  EXPECT_EQ(root_position().game_ply(), 0);
  run("position startpos moves g1f3 g8f6 e2e4 f6e4 f3g5");
  EXPECT_EQ(root_position().game_ply(), 1);
}

TEST_F(CommandLoop, LongListOfReversibleMoves) {
  // Longer than the key history: the position must stay sound.
  std::string line = "position startpos moves";
  // Four moves bring both knights home again, so 150 rounds make 600 plies and must end on the
  // initial position with White to move.
  for (int i = 0; i < 150; i++)
    line += " g1f3 g8f6 f3g1 f6g8";
  EXPECT_EQ(run(line), "");
  EXPECT_EQ(fen(), StartFen);
  EXPECT_TRUE(root_position().is_consistent());
}

struct OptionCase {
  const char* command;
  const char* option;
  const char* value;  // current value afterwards
  const char* output;
};

// Names and values are rebuilt from tokens with single spaces between them, so tabs and double
// blanks vanish. With no text after "value", or no "value" at all, the option is set as if
// pressed, which is why Book File becomes "1". Without the word "name" the line is dropped
// silently, but "name" followed by nothing reports an empty option name.
TEST_F(CommandLoop, SetoptionCommand) {
  const OptionCase cases[] = {
    { "setoption name Hash value 64", OptionHash, "64", "" },
    { "setoption name Hash value 9000", OptionHash, "32", "" },
    { "setoption name Hash value 64MB", OptionHash, "64MB", "" },
    // The table is cleared at once, which releases the button.
    { "setoption name Clear Hash", OptionClearHash, "0", "" },
    { "setoption name Clear Hash value", OptionClearHash, "0", "" },
    { "setoption name Book File value my book.bin", OptionBookFile, "my book.bin", "" },
    { "setoption  name\tBook   File value  my\t\tbook.bin  ", OptionBookFile, "my book.bin", "" },
    { "setoption name Book File value", OptionBookFile, "1", "" },
    { "setoption name Book File value true", OptionBookFile, "1", "" },
    { "setoption name Ponder value false", OptionPonder, "0", "" },
    { "setoption name Ponder value False", OptionPonder, "1", "" },
    { "setoption name UCI_Chess960 value true", OptionUCIChess960, "1", "" },
    { "setoption name Foo value 1", OptionHash, "32", "No such option: Foo\n" },
    { "setoption name hash value 64", OptionHash, "32", "No such option: hash\n" },
    { "setoption name Clear", OptionClearHash, "0", "No such option: Clear\n" },
    { "setoption name", OptionHash, "32", "No such option: \n" },
    { "setoption Hash value 64", OptionHash, "32", "" },
    { "setoption", OptionHash, "32", "" },
    { "setoption value 64", OptionHash, "32", "" },
  };
  for (const OptionCase& c : cases) {
    // A refused value has to leave the default, so the defaults must be in place before each row.
    init_uci_options();
    EXPECT_EQ(run(c.command), c.output) << c.command;
    EXPECT_EQ(get_option_value_string(c.option), c.value) << c.command;
  }
}

// "Hash" and "Clear Hash" act on the table when they are set, before any search.
TEST_F(CommandLoop, HashOptionsActOnTheTableAtOnce) {
  const Key key = 0x123456789abcdef1ULL;
  struct Case {
    const char* command;
    size_t clusters;  // afterwards
    bool kept;        // the stored entry survives
  };
  const Case cases[] = {
    { "setoption name Hash value 16", 262144, false },
    { "setoption name Hash value 17", 262144, true },    // same cluster count
    { "setoption name Hash value 9000", 262144, true },  // out of range: ignored
    { "setoption name Hash value 4", 65536, false },
    { "setoption name Clear Hash", 65536, false },
    { "setoption name Clear Hash value x", 65536, true },  // not a press
    { "setoption name Ponder value false", 65536, true },
  };
  run("setoption name Hash value 32");
  for (const Case& c : cases) {
    TT.store(key, Value(7), VALUE_TYPE_EXACT, Depth(6), MOVE_NONE);
    ASSERT_NE(TT.retrieve(key), nullptr);
    EXPECT_EQ(run(c.command), "") << c.command;
    EXPECT_EQ(TT.cluster_count(), c.clusters) << c.command;
    EXPECT_EQ(TT.retrieve(key) != nullptr, c.kept) << c.command;
    EXPECT_FALSE(get_option_value_bool(OptionClearHash)) << c.command;  // never left pressed
  }
  run("setoption name Hash value 32");
}

// "Threads" sets the searching threads when it is set; a search takes them as they are.
TEST_F(CommandLoop, ThreadsFollowTheOptionAtOnce) {
  const std::string before = get_option_value_string(OptionThreads);
  const struct {
    const char* command;
    int threads;
  } cases[] = {
    { "setoption name Threads value 3", 3 },
    { "setoption name Threads value 65", 3 },  // out of range: ignored
    { "setoption name Threads value 12", 12 },
    { "setoption name Threads value 1", 1 },
    { "setoption name Threads value 64", 64 },
    { "setoption name Threads value 2", 2 },
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command), "") << c.command;
    EXPECT_EQ(TM.active_threads(), c.threads) << c.command;
    // Every active thread has a running thread behind it, asleep until a search.
    for (int i = 1; i < c.threads; i++)
      EXPECT_TRUE(TM.helper_started(i)) << c.command << ", thread " << i;
  }
  run("setoption name Threads value " + before);
}

TEST_F(CommandLoop, GoLimits) {
  struct Case {
    const char* args;
    int wtime, btime, winc, binc, movesToGo, depth, nodes, moveTime;
    bool infinite, ponder;
  };
  const Case cases[] = {
    { "depth 5", 0, 0, 0, 0, 0, 5, 0, 0, false, false },
    { "wtime 1000 btime 2000 winc 10 binc 20 movestogo 5", 1000, 2000, 10, 20, 5, 0, 0, 0, false, false },
    { "infinite", 0, 0, 0, 0, 0, 0, 0, 0, true, false },
    { "ponder wtime 5 btime 6", 5, 6, 0, 0, 0, 0, 0, 0, false, true },
    { "nodes 5000 movetime 1000", 0, 0, 0, 0, 0, 0, 5000, 1000, false, false },
    { "", 0, 0, 0, 0, 0, 0, 0, 0, false, false },
    { "foo depth 3 bar", 0, 0, 0, 0, 0, 3, 0, 0, false, false },
    { "wtime -100 btime +200", -100, 200, 0, 0, 0, 0, 0, 0, false, false },
    // A number that does not parse ends the line: later limits are not read.
    { "depth abc infinite", 0, 0, 0, 0, 0, 0, 0, 0, false, false },
    // One past the range of an int saturates, and the line is read on.
    { "wtime 99999999999999999999 depth 4", INT_MAX, 0, 0, 0, 0, 4, 0, 0, false, false },
    { "wtime 99999999999 btime 60000", INT_MAX, 60000, 0, 0, 0, 0, 0, 0, false, false },
    { "movetime 2147483648 infinite", 0, 0, 0, 0, 0, 0, 0, INT_MAX, true, false },
    { "btime -99999999999 winc 5", 0, INT_MIN, 5, 0, 0, 0, 0, 0, false, false },
    { "nodes 9223372036854775808000 movestogo 3", 0, 0, 0, 0, 3, 0, INT_MAX, 0, false, false },
    { "wtime 1000ms btime 2000", 1000, 2000, 0, 0, 0, 0, 0, 0, false, false },
    { "depth 4 nodes", 0, 0, 0, 0, 0, 4, 0, 0, false, false },
    { "movetime 2147483647", 0, 0, 0, 0, 0, 0, 0, 2147483647, false, false },
  };
  for (const Case& c : cases) {
    SearchLimits l;
    std::istringstream is(c.args);
    parse_go_limits(is, root_position(), l);
    EXPECT_EQ(l.time[WHITE], c.wtime) << c.args;
    EXPECT_EQ(l.time[BLACK], c.btime) << c.args;
    EXPECT_EQ(l.inc[WHITE], c.winc) << c.args;
    EXPECT_EQ(l.inc[BLACK], c.binc) << c.args;
    EXPECT_EQ(l.movesToGo, c.movesToGo) << c.args;
    EXPECT_EQ(l.depth, c.depth) << c.args;
    EXPECT_EQ(l.nodes, c.nodes) << c.args;
    EXPECT_EQ(l.moveTime, c.moveTime) << c.args;
    EXPECT_EQ(l.infinite, c.infinite) << c.args;
    EXPECT_EQ(l.ponder, c.ponder) << c.args;
    EXPECT_EQ(l.searchMoves[0], MOVE_NONE) << c.args;
  }
}

// Moves are judged against the root position and are not played, so each must be legal for White
// at the start. e7e5 belongs to Black and zz is no move; both are reported and skipped without
// ending the list. The repeated e2e4 is kept, which makes three entries and a terminator.
TEST_F(CommandLoop, SearchmovesKeepsOnlyLegalMoves) {
  SearchLimits l;
  std::istringstream is("depth 3 searchmoves e2e4 e7e5 zz d2d4 e2e4");
  testing::internal::CaptureStdout();
  parse_go_limits(is, root_position(), l);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(l.depth, 3);
  EXPECT_EQ(l.searchMoves[0], make_move(SQ_E2, SQ_E4));
  EXPECT_EQ(l.searchMoves[1], make_move(SQ_D2, SQ_D4));
  EXPECT_EQ(l.searchMoves[2], make_move(SQ_E2, SQ_E4));
  EXPECT_EQ(l.searchMoves[3], MOVE_NONE);
  EXPECT_NE(out.find("info string searchmoves: illegal move 'e7e5'"), std::string::npos) << out;
  EXPECT_NE(out.find("info string searchmoves: illegal move 'zz'"), std::string::npos) << out;

  // More moves than the list holds: it is cut, and stays terminated.
  std::string many = "searchmoves";
  // Both knight moves stay legal however often they repeat, because none is made on the board.
  for (int i = 0; i < 700; i++)
    many += i % 2 ? " g1f3" : " b1c3";
  SearchLimits full;
  std::istringstream is2(many);
  parse_go_limits(is2, root_position(), full);
  for (int i = 0; i < SearchLimits::MaxSearchMoves - 1; i++)
    ASSERT_NE(full.searchMoves[i], MOVE_NONE) << i;
  // The last slot is reserved for the terminator, so at most MaxSearchMoves - 1 moves fit.
  EXPECT_EQ(full.searchMoves[SearchLimits::MaxSearchMoves - 1], MOVE_NONE);
}

TEST_F(CommandLoop, UciAndIsready) {
  // The author line ends in a newline and each option line begins with one, so the output has an
  // empty line between them.
  std::string expected = "id name " + engine_name() + "\nid author " + engine_authors() + "\n";
  for (const std::string& line : expected_option_lines(cpu_count()))
    expected += "\n" + line;
  expected += "\nuciok\n";
  EXPECT_EQ(run("uci"), expected);
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_EQ(run("  isready  "), "readyok\n");
  // A carriage return at the end counts as blank, so input with Windows line ends works.
  EXPECT_EQ(run("isready\r"), "readyok\n");
}

TEST_F(CommandLoop, UnknownCommandsEmptyLinesAndQuit) {
  // Only the first word comes back, at most 64 bytes of it, anything but printable
  // text as '?'.
  const struct {
    std::string line, shown;
  } unknown[] = {
    { "Quit", "Quit" },
    { "UCI", "UCI" },
    { "  foo  bar ", "foo" },
    { "isready2", "isready2" },
    { "go2", "go2" },
    { "stop2", "stop2" },
    { "Debug on", "Debug" },
    { "\x01\x02\xff", "???" },
    { std::string("a\0b c", 5), "a?b" },
    { "caf\xc3\xa9 au lait", "caf??" },
    { "\x1b[2Jx", "?[2Jx" },
    { std::string(64, 'z'), std::string(64, 'z') },
    { std::string(65, 'z') + " more", std::string(64, 'z') + "..." },
  };
  for (const auto& c : unknown) {
    bool more = false;
    EXPECT_EQ(run(c.line, &more), "Unknown command: " + c.shown + "\n") << c.line;
    EXPECT_TRUE(more) << c.line;
  }

  // Protocol commands with nothing to do outside a search are accepted silently.
  for (const char* line : { "", "   ", "\t\t", " \t \r", "stop", "ponderhit", "debug on", "debug off",
                            "debug", "register later", "register name x code 1", " stop ", "ponderhit\r" }) {
    bool more = false;
    EXPECT_EQ(run(line, &more), "") << "[" << line << "]";
    EXPECT_TRUE(more);
  }
  for (const char* line : { "quit", "  quit", "quit now" }) {
    bool more = true;
    EXPECT_EQ(run(line, &more), "");
    EXPECT_FALSE(more) << line;
  }
}

// White has 20 moves at the start. The prefix ends before the time, which differs between runs.
TEST_F(CommandLoop, Perft) {
  std::string out = run("perft 1");
  EXPECT_TRUE(starts_with(out, "\nNodes 20\nTime (ms) ")) << out;
  EXPECT_NE(out.find("\nNodes/second "), std::string::npos) << out;

  run("position startpos moves e2e4");
  out = run("perft 2");
  EXPECT_TRUE(starts_with(out, "\nNodes 600\n")) << out;
  EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");  // counted on a copy

  for (const char* line : { "perft", "perft x", "perft 99999999999" })
    EXPECT_EQ(run(line), "") << line;
  // A depth of 101 parses but is refused with a message, unlike the missing or unreadable depths
  // above, which print nothing.
  EXPECT_NE(run("perft 101").find("info string "), std::string::npos);
}

TEST_F(CommandLoop, KeyPrintsHexAndLeavesDecimal) {
  std::ostringstream expected;
  expected << std::hex << "key: " << root_position().get_key()
           << "\nmaterial key: " << root_position().get_material_key()
           << "\npawn key: " << root_position().get_pawn_key() << "\n";
  EXPECT_EQ(run("key"), expected.str());
  EXPECT_TRUE(starts_with(run("perft 1"), "\nNodes 20\n"));
}

TEST_F(CommandLoop, FlipAndNewGame) {
  Key startKey = root_position().get_key();
  run("flip");
  EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  run("flip");
  EXPECT_EQ(fen(), StartFen);
  EXPECT_EQ(root_position().get_key(), startKey);

  run("position startpos moves e2e4");
  run("flip");
  EXPECT_EQ(fen(), "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

  // "ucinewgame" and a press of "New Game" both start a new game at once, and the
  // button is released again.
  for (const char* command : { "ucinewgame", "setoption name New Game" }) {
    SCOPED_TRACE(command);
    run("position startpos moves e2e4");
    EXPECT_EQ(run(command), "");
    EXPECT_EQ(fen(), StartFen);
    EXPECT_FALSE(button_was_pressed(OptionNewGame));
  }
}

// A new game, by "ucinewgame" or a press of "New Game", draws the piece-square tables
// again under "Randomness": the incremental scores of a few lopsided positions change
// with each draw (all of them staying equal by chance is far below one in a million),
// and with "Randomness" 0 they are the engine's own tables again.
TEST_F(CommandLoop, NewGameDrawsThePieceSquareTablesAgain) {
  const char* const fens[] = { "4k3/8/8/8/8/8/8/RNBQKBNR w KQ - 0 1", "rnbqkbnr/8/8/8/8/8/8/4K3 b kq - 0 1",
                               "4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1",
                               "4k3/8/8/3NB3/3RQ3/8/8/4K3 w - - 0 1" };
  auto incremental = [&]() {
    std::string all;
    for (const char* f : fens) {
      run(std::string("position fen ") + f);
      std::istringstream lines(run("eval"));
      std::string mg, eg;
      std::getline(lines, mg);
      std::getline(lines, eg);
      all += mg + " " + eg + "\n";
    }
    return all;
  };
  const std::string own = incremental();
  run("setoption name Randomness value 10");
  for (const char* command : { "ucinewgame", "setoption name New Game" }) {
    const std::string before = incremental();
    run(command);
    EXPECT_NE(incremental(), before) << command;
  }
  run("setoption name Randomness value 0");
  run("ucinewgame");
  EXPECT_EQ(incremental(), own);
}

TEST_F(CommandLoop, DisplayAndEval) {
  run("position startpos moves e2e4");
  std::string board = run("d");
  EXPECT_NE(board.find("Fen is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"), std::string::npos)
      << board;

  std::string eval = run("eval");
  std::istringstream lines(eval);
  std::string l1, l2, l3, rest;
  std::getline(lines, l1);
  std::getline(lines, l2);
  std::getline(lines, l3);
  EXPECT_TRUE(starts_with(l1, "Incremental mg: ")) << eval;
  EXPECT_TRUE(starts_with(l2, "Incremental eg: ")) << eval;
  EXPECT_TRUE(starts_with(l3, "Full eval: ")) << eval;
  EXPECT_FALSE(std::getline(lines, rest));
}

}  // namespace
