// The engine as a GUI sees it: a child process behind pipes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/version.h"
#include "platform/system.h"
#include "tests/frontend/expected_options.h"
#include "tests/protocol/harness.h"

using harness::Engine;
using harness::RunResult;

namespace {

const std::string Banner = engine_name() + " by " + engine_authors();

// Counts whole-line matches, so a line with extra text before or after does not count.
size_t count_of(const std::vector<std::string>& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

TEST(UciProtocol, BannerUciReplyAndReadyok) {
  Engine engine;
  ASSERT_TRUE(engine.started());
  // The predicate accepts any line, so this takes whatever the engine prints first. Reading it
  // before "uci" is sent also keeps the banner out of the reply collected below.
  std::optional<std::string> first = engine.wait_for([](const std::string&) { return true; });
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, Banner);
#if defined(IS_64BIT)
  // Spells the name out instead of using engine_name(), which Banner is built from, so a wrong
  // name there cannot match itself. VARNIC_VERSION has to be a string literal for the pieces to
  // join.
  EXPECT_EQ(*first, "Varnic " VARNIC_VERSION " 64bit by " + engine_authors());
#endif

  ASSERT_TRUE(engine.send("uci"));
  bool found = false;
  std::vector<std::string> reply = engine.collect_until(harness::equals("uciok"), 30000, &found);
  ASSERT_TRUE(found) << harness::join(reply);

  // The reply is compared as one vector, so the order of the lines counts too, including the blank
  // line before the options and the closing uciok. The expected options depend on the processor
  // count of the machine running the test.
  std::vector<std::string> expected = { "id name " + engine_name(), "id author " + engine_authors(), "" };
  for (const std::string& line : expected_option_lines(cpu_count()))
    expected.push_back(line);
  expected.push_back("uciok");
  EXPECT_EQ(reply, expected);

  bool ok = false;
  // An empty result means nothing was printed between uciok and the answer to this sync; a stray
  // line after uciok would show up here.
  EXPECT_TRUE(engine.sync(&ok).empty());
  EXPECT_TRUE(ok);
  ASSERT_TRUE(engine.send("quit"));
  EXPECT_EQ(engine.wait_exit(), 0);
  EXPECT_TRUE(engine.remaining_output().empty());
  EXPECT_EQ(engine.error_output(), "");
}

TEST(UciProtocol, ShortSessionThroughAPipe) {
  RunResult r = harness::run({}, "uci\nisready\nquit\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  ASSERT_FALSE(r.output.empty());
  EXPECT_EQ(r.output.front(), Banner);
  EXPECT_EQ(count_of(r.output, "id name " + engine_name()), 1u);
  EXPECT_EQ(std::count_if(r.output.begin(), r.output.end(), harness::starts_with("option name ")), 37);
  EXPECT_EQ(count_of(r.output, "uciok"), 1u);
  EXPECT_EQ(r.output.back(), "readyok");
}

TEST(UciProtocol, RepliesOfTheSimpleCommands) {
  struct Case {
    const char* input;
    std::vector<std::string> reply;  // lines between the banner and the closing readyok
  };
  const Case cases[] = {
    // UCI commands with nothing to do outside a search: no complaint.
    { "stop\n", {} },
    { "ponderhit\n", {} },
    { "debug on\ndebug off\ndebug\n", {} },
    { "register later\nregister name Somebody code 1234\n", {} },
    { "stop now\nStop\n", { "Unknown command: Stop" } },
    { "  hello   world \n", { "Unknown command: hello" } },
    { "\n\n \t \n", {} },
    { "isready\n", { "readyok" } },
    { "ucinewgame\n", {} },
    { "position startpos moves e2e4\n", {} },
    { "setoption name Foo value 1\n", { "No such option: Foo" } },
    { "setoption name hash value 64\n", { "No such option: hash" } },
    { "setoption name Hash value 64\nsetoption name Hash value 9000\n", {} },
    { "setoption name Clear Hash\nsetoption name Ponder value false\n", {} },
    { "setoption name Book File value my book.bin\nsetoption name Book File value\n", {} },
    { "setoption\nsetoption Hash\nsetoption value 3\n", {} },
    { "perft\nperft x\n", {} },
  };
  for (const Case& c : cases) {
    RunResult r = harness::run({}, std::string(c.input) + "isready\nquit\n");
    EXPECT_EQ(r.status, 0) << c.input << r.errors;
    ASSERT_GE(r.output.size(), 2u) << c.input;
    std::vector<std::string> middle(r.output.begin() + 1, r.output.end() - 1);
    EXPECT_EQ(middle, c.reply) << c.input;
    EXPECT_EQ(r.output.back(), "readyok") << c.input;
  }
}

TEST(UciProtocol, PositionDisplayAndComplaints) {
  RunResult r = harness::run({}, "position startpos moves e2e4 e7e5 e1e3 g1f3\nd\n"
                                 "position fen not a fen moves e2e4\nd\nquit\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The board after e2e4 e7e5 only: e1e3 is illegal, and g1f3 after it is not played either, as
  // the knight still stands on g1. The second "d" must print the same line, because a bad FEN
  // leaves the old position in place. Each of the two bad commands gives one "info string" line.
  const std::string fen = "Fen is: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
  EXPECT_EQ(count_of(r.output, fen), 2u) << harness::join(r.output);
  EXPECT_EQ(std::count_if(r.output.begin(), r.output.end(), harness::starts_with("info string ")), 2)
      << harness::join(r.output);
}

TEST(UciProtocol, PerftAndKeyOutput) {
  RunResult r = harness::run({}, "perft 1\nkey\nperft 2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> out(r.output.begin() + 1, r.output.end());
  // Eleven lines once the banner is dropped: four for "perft 1" (blank, nodes, time, speed), three
  // for "key", and four for "perft 2", which puts its node count at index 8.
  ASSERT_EQ(out.size(), 11u) << harness::join(r.output);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "Nodes 20");
  EXPECT_TRUE(harness::starts_with("Time (ms) ")(out[2]));
  EXPECT_TRUE(harness::starts_with("Nodes/second ")(out[3]));
  EXPECT_TRUE(harness::starts_with("key: ")(out[4]));
  EXPECT_TRUE(harness::starts_with("material key: ")(out[5]));
  EXPECT_TRUE(harness::starts_with("pawn key: ")(out[6]));
  // The search starts at 5, just past "key: ", so the rest of the line must be lower-case hex
  // digits.
  EXPECT_EQ(out[4].find_first_not_of("0123456789abcdef", 5), std::string::npos) << out[4];
  EXPECT_EQ(out[8], "Nodes 400");  // decimal again after "key"
}

// Depths outside 0..100 are refused with one line: deeper counts run out of stack,
// and a huge or negative depth overflowed when doubled to half-plies.
TEST(UciProtocol, PerftRefusesDepthsOutsideItsRange) {
  const std::string refused = " refused: it must be between 0 and 100";
  const struct {
    const char* depth;
    std::vector<std::string> reply;
  } cases[] = {
    { "-2000000000", { "info string perft depth -2000000000" + refused } },
    { "1073741824", { "info string perft depth 1073741824" + refused } },
    { "2147483647", { "info string perft depth 2147483647" + refused } },
    { "-2147483648", { "info string perft depth -2147483648" + refused } },
    { "101", { "info string perft depth 101" + refused } },
    { "-1", { "info string perft depth -1" + refused } },
    { "0", { "", "Nodes 1" } },
  };
  for (const auto& c : cases) {
    RunResult r = harness::run({}, std::string("perft ") + c.depth + "\nisready\n");
    EXPECT_EQ(r.status, 0) << c.depth << r.errors;
    ASSERT_GE(r.output.size(), 2u) << c.depth;
    std::vector<std::string> reply(r.output.begin() + 1, r.output.end() - 1);
    if (reply.size() > c.reply.size())
      reply.resize(c.reply.size());  // the time and speed lines of a count
    EXPECT_EQ(reply, c.reply) << c.depth;
    EXPECT_EQ(r.output.back(), "readyok") << c.depth;
  }
}

// The deepest accepted count goes 100 plies down at once; it must not run out of
// stack (it would take ages to finish, so the engine is stopped after a while).
TEST(UciProtocol, DeepestPerftDoesNotOverflowTheStack) {
  Engine engine;
  ASSERT_TRUE(engine.send("perft 100"));
  // Running out of stack would end the process within the wait and give some other status than -1.
  EXPECT_EQ(engine.wait_exit(1000), -1) << engine.error_output();  // still counting
}

// Each command line with the stream its answer goes to and the exit status. --help
// and a command line the engine does not understand give the same usage text, on
// standard output and standard error; --version gives the banner line.
TEST(UciProtocol, CommandLineAnswersAndExitStatus) {
  RunResult help = harness::run({ "--help" }, "");
  ASSERT_EQ(help.status, 0) << help.errors;
  const std::string usage = harness::join(help.output);
  // Both modes, the benchmark's fields with the defaults the engine gives them, and
  // where the options are described.
  EXPECT_EQ(usage.rfind("Usage: varnic\n"
                        "       varnic bench [<hash> <threads> [<limit> [<fens> [<type> [<timing>]]]]]\n"
                        "       varnic --help | -h\n"
                        "       varnic --version\n\n",
                        0),
            0u)
      << usage;
  for (const char* part :
       { "UCI protocol", "(default 60) seconds", "<type>\ntime (the default)", "<fens> is default",
         "bench 16 1 12 default depth.", "manual page: man varnic\n" })
    EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;

  enum Stream { OUT, ERR };
  const struct {
    std::vector<std::string> args;
    std::string text;
    Stream stream;
    int status;
  } cases[] = {
    { { "--help" }, usage, OUT, 0 },
    { { "-h" }, usage, OUT, 0 },
    { { "--version" }, Banner + "\n", OUT, 0 },
    { { "foo" }, usage, ERR, 2 },
    { { "" }, usage, ERR, 2 },
    { { "uci" }, usage, ERR, 2 },
    { { "-v" }, usage, ERR, 2 },
    { { "--HELP" }, usage, ERR, 2 },
    { { "--help", "bench" }, usage, ERR, 2 },
    { { "--version", "1" }, usage, ERR, 2 },
    { { "Bench", "16", "1" }, usage, ERR, 2 },
    { { "bench", "16" }, usage, ERR, 2 },
    { { "bench", "16", "1", "12", "default", "depth", "", "extra" }, usage, ERR, 2 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(harness::join(c.args));
    RunResult r = harness::run(c.args, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(harness::join(r.output), c.stream == OUT ? c.text : "");
    EXPECT_EQ(r.errors, c.stream == ERR ? c.text : "");
  }
}

TEST(UciProtocol, EndOfInputEndsTheProgram) {
  RunResult silent = harness::run({}, "");
  EXPECT_EQ(silent.status, 0) << silent.errors;
  EXPECT_EQ(silent.output, std::vector<std::string>{ Banner });

  // A last line without its newline still counts.
  RunResult last = harness::run({}, "isready");
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.output, (std::vector<std::string>{ Banner, "readyok" }));

  // Nothing after "quit" is read.
  RunResult quit = harness::run({}, "quit\nisready\n");
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.output, std::vector<std::string>{ Banner });

  // Interactive: the engine waits for input, and ends when it closes.
  Engine engine;
  ASSERT_TRUE(engine.wait_for(harness::equals(Banner)));
  bool ok = false;
  engine.sync(&ok);
  EXPECT_TRUE(ok);
  // No "quit" is sent here, so the closed pipe alone has to end the engine, with status 0.
  engine.close_stdin();
  EXPECT_EQ(engine.wait_exit(), 0);
}

// Input no GUI should send. Each must leave the engine answering and end with status 0.
TEST(UciProtocol, SurvivesBadInput) {
  std::string bytes;
  for (int i = 255; i >= 0; i--)
    if (i != '\n')
      bytes += char(i);
  std::string longMoves = "position startpos moves";
  for (int i = 0; i < 2500; i++)
    longMoves += " g1f3 g8f6 f3g1 f6g8";
  std::string manySearchMoves = "go depth 1 searchmoves";
  for (int i = 0; i < 1000; i++)
    manySearchMoves += " e2e4 zz";

  const std::vector<std::string> inputs = {
    "\n\n\n\n",
    "\t\t\n   \n \t \r\n\r\n",
    std::string(1 << 20, 'a') + "\n",
    "position startpos moves " + std::string(1 << 20, 'e') + "\n",
    bytes + "\n" + bytes + bytes + "\n",
    std::string("\0\0\0\n", 4) + std::string("isready\0\n", 9) + std::string("\0", 1) + "uci\n",
    "position fen\nd\n",
    "position fen garbage\nd\neval\nkey\nperft 2\n",
    "position fen 8/8/8/8/8/8/8/8 w - -\nd\neval\nperft 2\n",
    "position fen K7/8/8/8/8/8/8/7k w KQkq e3\nd\neval\nperft 3\nflip\nd\n",
    "position fen 4k3/4Q3/8/8/8/8/8/4K3 w - -\nd\neval\nperft 2\n",
    "position fen P3k3/8/8/8/8/8/8/4K2p w - -\nd\neval\nperft 2\n",
    "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/K6k w - -\nd\nperft 1\n",
    "position fen 99999999999/8/8/8/8/8/8/8 w - -\nd\n",
    "position fen kkkkkkkk/KKKKKKKK/8/8/8/8/8/8 w - -\nd\n",
    "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1\nd\n",
    "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves\nd\n",
    "position fen 4k3/8/8/8/8/8/8/4K2R w KQkqABCDEFGHabcdefgh a9 -5 x\nd\nperft 2\n",
    longMoves + "\nd\nperft 2\n",
    "position startpos moves e2e4 e1e1 ????\nd\n",
    "go depth abc\n",
    "go wtime 99999999999999999999 btime -99999999999999999999\n",
    "go movetime\n",
    "go depth 1 searchmoves\n",
    "go depth 1 searchmoves zzzz a1a8\n",
    manySearchMoves + "\n",
    "setoption\nsetoption name\nsetoption name value\nsetoption name value value\n",
    "setoption name Hash value 99999999999999999999\nsetoption name Threads value -1\n",
    "setoption name Threads value 1\nsetoption name MultiPV value 0\n",
    "perft abc\nperft -1\nperft 0\nperft 99999999999\nperft 200\n",
    "stop\nponderhit\nquit now\n",
  };
  for (size_t i = 0; i < inputs.size(); i++) {
    RunResult r = harness::run({}, inputs[i] + "\nisready\n", 60000);
    std::string shown = inputs[i].substr(0, 80);
    EXPECT_EQ(r.status, 0) << "input #" << i << ": " << shown << "\n" << r.errors;
    if (shown.rfind("stop\nponderhit\nquit", 0) == 0)
      continue;  // the session ended at "quit now"
    // The final isready is answered: after everything else, or at once during a
    // search that the input started (its bestmove may then come last).
    ASSERT_FALSE(r.output.empty()) << "input #" << i;
    EXPECT_NE(std::find(r.output.begin(), r.output.end(), "readyok"), r.output.end())
        << "input #" << i << ": " << shown;
  }
}

// Junk comes back as one short line of printable text: a line of 20 MB (cut by
// the input at 8 MB, its tail dropped) and 64 KB of random bytes, NULs and control
// characters among them.
TEST(UciProtocol, JunkIsEchoedShortAndPrintable) {
  std::string random;
  uint32_t x = 12345;
  for (int i = 0; i < (1 << 16); i++) {
    x = x * 1103515245 + 12345;
    random += char(x >> 23);
  }
  const struct {
    std::string input;
    size_t maxLines;
  } cases[] = {
    { std::string(20 << 20, 'z') + "\n", 1 },
    { random + "\n", size_t(std::count(random.begin(), random.end(), '\n')) + 1 },
  };
  for (const auto& c : cases) {
    RunResult r = harness::run({}, c.input + "isready\nquit\n", 60000);
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.output.size(), 2u);
    EXPECT_EQ(r.output.back(), "readyok");
    for (size_t i = 1; i + 1 < r.output.size(); i++) {
      const std::string& l = r.output[i];
      EXPECT_EQ(l.rfind("Unknown command: ", 0), 0u) << l;
      EXPECT_LE(l.size(), std::string("Unknown command: ").size() + 64 + 3);
      for (char ch : l)
        ASSERT_TRUE(ch >= 0x20 && ch <= 0x7e) << int(ch) << " in " << l;
    }
    EXPECT_LE(r.output.size() - 2, c.maxLines);  // at most a line per line
  }
  // The long line's first word, shortened.
  RunResult r = harness::run({}, std::string(20 << 20, 'z') + "\nquit\n", 60000);
  ASSERT_EQ(r.output.size(), 2u);
  EXPECT_EQ(r.output[1], "Unknown command: " + std::string(64, 'z') + "...");
}

// Every message that quotes the user's input back quotes it short and printable:
// an option name of 2 MB with control bytes in it, move tokens, file names.
TEST(UciProtocol, QuotedInputIsShortAndPrintable) {
  std::string junk(2 << 20, 'n');  // one token: no blank, tab or line end in it
  for (size_t i = 0; i < junk.size(); i += 97)
    junk[i] = char(1 + i % 8);
  junk[5] = '\x7f';
  junk[6] = '\xe9';
  const std::string shown = "?nnnn??" + std::string(57, 'n') + "...";
  // A book that opens and cannot be read: a directory, its name long and with a
  // control byte.
  char base[] = "/tmp/varnic-book-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string bookDir = std::string(base) + "/\x01" + std::string(200, 'b');
  ASSERT_EQ(mkdir(bookDir.c_str(), 0700), 0);
  const std::string bookHead = std::string(base) + "/?";
  const std::string bookShown = bookHead + std::string(64 - bookHead.size(), 'b') + "...";
  const struct {
    std::string input;
    std::string line;
    bool onStandardError;
  } cases[] = {
    { "setoption name " + junk + " value 1\n", "No such option: " + shown, false },
    { "position startpos moves e2e4 " + junk + "\n",
      "info string illegal move '" + shown + "' in position command, moves from there on ignored", false },
    { "go depth 1 searchmoves " + junk + "\n",
      "info string searchmoves: illegal move '" + shown + "' ignored", false },
    { "setoption name Book File value " + bookDir + "\ngo wtime 1000 btime 1000\n",
      "Failed to open book file " + bookShown, true },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = harness::run({}, c.input + "isready\nquit\n", 60000);
    EXPECT_EQ(r.status, 0);
    if (c.onStandardError)
      EXPECT_NE(r.errors.find(c.line + "\n"), std::string::npos) << r.errors.substr(0, 300);
    else
      EXPECT_NE(std::find(r.output.begin(), r.output.end(), c.line), r.output.end())
          << harness::join(r.output).substr(0, 2000);
    for (const std::string& l : r.output)
      EXPECT_LE(l.size(), 200u);
    EXPECT_LE(r.errors.size(), 400u);
  }
  rmdir(bookDir.c_str());
  rmdir(base);
}

}  // namespace
