// What strict clients, scripts and buggy GUIs see: option changes that take
// effect before "readyok", limits that hold from the first node, commands that
// arrive during a search, "go mate", and variations that stop at a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input.h"
#include "tests/protocol/harness.h"
#include "tests/protocol/uci_board.h"
#include "tests/test_support.h"

using harness::Engine;
using harness::SlackMs;
using harness::start;
using harness::until_bestmove;
using uci_board::field;

namespace {

class Conformance : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

typedef std::chrono::steady_clock Clock;

int ms_since(Clock::time_point t) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The 64-bit engine, and the 32-bit one when this build knows it.
std::vector<std::string> both_builds() {
  std::vector<std::string> binaries = { harness::engine_binary() };
  if (!harness::engine32_binary().empty())
    binaries.push_back(harness::engine32_binary());
  return binaries;
}

// A big "Hash" is allocated (or refused) when it is set: "readyok" comes after
// the table is ready, and the next search does not pay for it. A size the system
// cannot give is reported and the engine keeps playing, in both builds.
TEST_F(Conformance, HashIsReadyBeforeReadyokAndNeverKillsTheEngine) {
  for (const std::string& binary : both_builds()) {
    SCOPED_TRACE(binary);
    for (const char* mb : { "4096", "8192", "1024" }) {
      SCOPED_TRACE(mb);
      Engine e({}, binary);
      start(e);
      e.send(std::string("setoption name Hash value ") + mb);
      bool ok = false;
      // The whole table is brought into memory first: seconds for the largest.
      std::vector<std::string> reply = e.sync(&ok, 60000);
      ASSERT_TRUE(ok);
      // Either silence (the table is there) or one line saying what was had.
      ASSERT_LE(reply.size(), 1u) << harness::join(reply);
      if (!reply.empty()) {
        EXPECT_EQ(reply[0].rfind(std::string("info string cannot allocate ") + mb +
                                     " MB for the transposition table, using ",
                                 0),
                  0u)
            << reply[0];
      }
      // 8 GB never fit a 32-bit process: there the refusal is certain.
      if (binary == harness::engine32_binary() && std::string(mb) == "8192") {
        EXPECT_EQ(reply.size(), 1u);
      }
      // Asked again, the same answer: a size refused once is refused (and said)
      // again, not taken for the table it is not.
      e.send(std::string("setoption name Hash value ") + mb);
      EXPECT_EQ(e.sync(&ok, 10000), reply);
      ASSERT_TRUE(ok);

      Clock::time_point t0 = Clock::now();
      e.send("go movetime 100");
      std::vector<std::string> lines = until_bestmove(e, 10000);
      // The table was brought in before "readyok"; a search that allocated or
      // cleared the table itself took 5 s and more, so a busy machine gets room.
      EXPECT_LE(ms_since(t0), 2500) << "the search paid for the table";

      e.send("setoption name Clear Hash");
      EXPECT_TRUE(e.sync(&ok, 60000).empty());
      EXPECT_TRUE(ok);
      t0 = Clock::now();
      e.send("go movetime 100");
      until_bestmove(e, 10000);
      EXPECT_LE(ms_since(t0), 2500) << "the search paid for the clear";

      e.send("quit");
      EXPECT_EQ(e.wait_exit(), 0);
      EXPECT_EQ(e.error_output(), "");
    }
  }
}

// Resident memory of a process in kilobytes (-1 if it cannot be read).
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return -1;
}

long resident_mb(pid_t pid) {
  long kb = resident_kb(pid);
  return kb < 0 ? kb : kb / 1024;
}

// The table is in memory when "readyok" answers its "Hash", and so is what a search
// needs for the "Threads" set: the first search, of a fresh engine or on a fresh
// table, pays for none of it, in both builds.
TEST_F(Conformance, SetUpIsDoneBeforeReadyokNotInTheFirstSearch) {
  for (const std::string& binary : both_builds()) {
    SCOPED_TRACE(binary);
    {
      Engine e({}, binary);
      start(e);
      e.send("go depth 1");
      std::vector<std::string> lines = until_bestmove(e, 10000);
      int reported = -1;
      for (const std::string& l : lines)
        if (l.rfind("info depth 1 score", 0) == 0)
          reported = int(field(l, "time"));
      ASSERT_GE(reported, 0) << harness::join(lines);
      // Threads and caches made in the search took 8 to 60 ms and more.
      EXPECT_LE(reported, SlackMs / 2) << "the first search paid for setting up";
      e.send("quit");
      EXPECT_EQ(e.wait_exit(), 0);
    }
    // Without a clock: a first search that made what it needs (the evaluation
    // caches of seven more threads are some 7 MB) leaves more memory resident than
    // it found. A fresh engine, and "Threads" raised between two searches.
    const std::vector<std::vector<std::string>> setUps = {
      {}, { "setoption name Threads value 1", "go depth 1", "setoption name Threads value 8" }
    };
    for (const std::vector<std::string>& setUp : setUps) {
      SCOPED_TRACE(harness::join(setUp));
      Engine e({}, binary);
      start(e);
      for (const std::string& c : setUp) {
        e.send(c);
        if (c.rfind("go", 0) == 0)
          until_bestmove(e);
      }
      bool ok = false;
      e.sync(&ok);
      ASSERT_TRUE(ok);
      long before = resident_kb(e.pid());
      e.send("go depth 1");
      until_bestmove(e);
      e.sync(&ok);
      ASSERT_TRUE(ok);
      EXPECT_LE(resident_kb(e.pid()) - before, 2048) << "the first search made its set-up";
      e.send("quit");
      EXPECT_EQ(e.wait_exit(), 0);
    }
    {
      Engine e({}, binary);
      start(e);
      e.send("setoption name Hash value 1024");
      bool ok = false;
      std::vector<std::string> reply = e.sync(&ok, 60000);
      ASSERT_TRUE(ok);
      // The size had: all of it, or what the one line says.
      long had = 1024;
      if (!reply.empty()) {
        ASSERT_EQ(reply.size(), 1u) << harness::join(reply);
        had = std::atol(reply[0].substr(reply[0].rfind("using ") + 6).c_str());
      }
      EXPECT_GE(resident_mb(e.pid()), had) << "the table is not in memory yet";

      Clock::time_point t0 = Clock::now();
      e.send("go movetime 100");
      std::vector<std::string> lines = until_bestmove(e, 10000);
      EXPECT_LE(ms_since(t0), 100 + 2 * SlackMs) << harness::join(lines);
      e.send("quit");
      EXPECT_EQ(e.wait_exit(), 0);
      EXPECT_EQ(e.error_output(), "");
    }
  }
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines)
    n += l.rfind(prefix, 0) == 0;
  return n;
}

// Queens everywhere: the first scoring of the root moves alone ran into millions
// of nodes, and the limits were only looked at from the third iteration on.
const std::string ManyQueens = "2Q3rk/q1qqQ1br/n2Q2B1/2QQQ1q1/1b1Qqq2/1Q4qq/RB2q3/KR3Q2 w - - 0 1";

TEST_F(Conformance, LimitsHoldFromTheFirstNode) {
  struct Case {
    const char* go;
    long long maxNodes;  // the node count reported at the end may not pass this
    int maxMs;           // nor the time this
  };
  const Case cases[] = {
    { "go nodes 1000", 1000 + 1000, 60000 },  // one poll interval over at most
    { "go nodes 1", 1 + 1, 60000 },
    { "go wtime 1000 btime 1000", -1, 125 + SlackMs },
    { "go wtime 150 btime 150 winc 0 binc 0", -1, 150 },  // must not lose on time
    { "go wtime 2000 btime 2000 movestogo 1", -1, 1500 + SlackMs },
    { "go movetime 50", -1, 50 + SlackMs },
  };
  for (const char* threads : { "1", "8" }) {
    SCOPED_TRACE(std::string("Threads ") + threads);
    Engine e;
    start(e);
    e.send(std::string("setoption name Threads value ") + threads);
    e.send("position fen " + ManyQueens);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.go);
      Clock::time_point t0 = Clock::now();
      e.send(c.go);
      std::vector<std::string> lines = until_bestmove(e, 60000);
      int ms = ms_since(t0);
      // Eight threads on a busy machine take longer to wind down; a clock is a
      // clock all the same.
      bool clockIsTheLimit = c.maxMs == 150;
      EXPECT_LE(ms, c.maxMs + (std::string(threads) == "8" && !clockIsTheLimit ? 300 : 0));
      ASSERT_GE(lines.size(), 2u);
      const std::string& status = lines[lines.size() - 2];
      EXPECT_EQ(status.rfind("info nodes ", 0), 0u) << status;
      if (c.maxNodes >= 0) {
        EXPECT_LE(field(status, "nodes"), c.maxNodes) << status;
      }
      uci_board::Board board(ManyQueens);
      EXPECT_TRUE(board.legal(uci_board::words(lines.back())[1])) << lines.back();
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
  }
}

// Each poll reads every line waiting: a burst of other commands does not hold up
// "isready", "stop" or "quit" by one poll interval per line. Lines may end in
// "\r\n" (a GUI on another system): the command word ends at the '\r'.
TEST_F(Conformance, BurstOfCommandsDoesNotDelayTheSearchCommands) {
  for (const std::string eol : { "\n", "\r\n" }) {
    std::string burst;
    for (int i = 0; i < 200; i++)
      burst += "setoption name MultiPV value " + std::to_string(1 + i % 3) + eol;
    for (const char* last : { "isready", "stop", "quit" }) {
      SCOPED_TRACE(std::string(last) + (eol.size() > 1 ? ", lines ending in \\r\\n" : ""));
      Engine e;
      start(e);
      e.send_raw("go infinite" + eol);
      EXPECT_EQ(count_prefix(e.collect_for(200), "bestmove"), 0u) << "the search did not wait";
      Clock::time_point t0 = Clock::now();
      e.send_raw(burst + last + eol);
      bool answered = std::string(last) == "isready"
                          ? e.wait_for(harness::equals("readyok"), 5000).has_value()
                          : e.wait_for(harness::starts_with("bestmove"), 5000).has_value();
      EXPECT_TRUE(answered);
      EXPECT_LE(ms_since(t0), 1000);
      if (std::string(last) != "quit") {
        e.send("quit");
        if (std::string(last) == "isready") {
          EXPECT_TRUE(e.wait_for(harness::starts_with("bestmove"), 5000));
        }
      }
      EXPECT_EQ(e.wait_exit(), 0);
    }
  }
}

// Other commands that arrive during a search are carried out, in order, after
// its "bestmove"; a huge backlog keeps its newest lines and says so once.
TEST_F(Conformance, CommandsDuringASearchRunAfterItsBestmove) {
  Engine e;
  start(e);
  e.send("go depth 30");
  e.send("position startpos moves e2e4");
  e.send("setoption name MultiPV value 2");
  e.send("d");
  e.send("eval");
  e.send("stop");
  std::vector<std::string> lines = until_bestmove(e);
  EXPECT_EQ(count_prefix(lines, "Fen is:"), 0u) << "ran before the search ended";
  bool ok = false;
  std::vector<std::string> after = e.sync(&ok);
  ASSERT_TRUE(ok);
  std::vector<std::string> fens, evals;
  for (const std::string& l : after) {
    if (l.rfind("Fen is: ", 0) == 0)
      fens.push_back(l);
    if (l.rfind("Full eval: ", 0) == 0)
      evals.push_back(l);
  }
  EXPECT_EQ(fens,
            std::vector<std::string>{ "Fen is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -" })
      << harness::join(after);
  EXPECT_EQ(evals.size(), 1u) << harness::join(after);
  // The option set during the search holds for the next one.
  e.send("go depth 3");
  lines = until_bestmove(e);
  EXPECT_GT(count_prefix(lines, "info multipv 2 "), 0u) << harness::join(lines);

  // A backlog past its bound: the oldest lines go, with one line saying so, in
  // every search that overflows.
  std::string flood;
  const int n = int(MaxKeptLines) + 1000;
  for (int i = 0; i < n; i++)
    flood += "u" + std::to_string(i) + "\n";
  for (int search = 1; search <= 2; search++) {
    SCOPED_TRACE("overflowing search " + std::to_string(search));
    e.send("go infinite");
    e.send_raw(flood);
    std::vector<std::string> during = e.sync(&ok, 10000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(count_prefix(during, "info string "), 1u) << harness::join(during);
    EXPECT_EQ(count_prefix(during, "Unknown command"), 0u);
    e.send("stop");
    until_bestmove(e);
    after = e.sync(&ok, 10000);
    ASSERT_TRUE(ok);
    ASSERT_EQ(after.size(), MaxKeptLines);
    EXPECT_EQ(after.front(), "Unknown command: u" + std::to_string(n - int(MaxKeptLines)));
    EXPECT_EQ(after.back(), "Unknown command: u" + std::to_string(n - 1));
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A script that pipes its commands: the end of input stops the search like
// "quit", but the commands sent before it still run, each search among them
// ending at once; an explicit "quit" ends everything at once.
TEST_F(Conformance, EndOfInputStillRunsTheCommandsBeforeIt) {
  harness::RunResult r = harness::run({},
                                      "go depth 30\neval\nposition startpos moves e2e4\ngo depth 30\nd\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_prefix(r.output, "bestmove "), 2u) << harness::join(r.output);
  EXPECT_EQ(count_prefix(r.output, "Full eval: "), 1u) << harness::join(r.output);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(),
                       "Fen is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"),
            1)
      << harness::join(r.output);

  // "quit" ends the search at once and nothing after it is read, but what came
  // before it still runs.
  r = harness::run({}, "go depth 30\neval\nquit\nd\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_prefix(r.output, "bestmove "), 1u) << harness::join(r.output);
  EXPECT_EQ(count_prefix(r.output, "Full eval: "), 1u) << harness::join(r.output);
  EXPECT_EQ(count_prefix(r.output, "Fen is: "), 0u) << harness::join(r.output);
}

// The output of a run without its banner and its "info" lines.
std::vector<std::string> answers(const harness::RunResult& r) {
  std::vector<std::string> v;
  for (size_t i = 1; i < r.output.size(); i++)
    if (r.output[i].rfind("info ", 0) != 0)
      v.push_back(r.output[i]);
  return v;
}

// Scripts written in one go run in the order they were written: during a search
// only "stop", "ponderhit", "isready" and "quit" act at once, the poll reads no
// further than the line that ends the search, and a "quit" during a search still
// lets the commands sent before it run.
TEST_F(Conformance, ScriptsWrittenInOneGoRunInOrder) {
  const std::string fen = "r1b1k2r/pp1nqppp/2p1pn2/3p4/1bPP4/2NBPN2/PP3PPP/R1BQK2R w KQkq - 0 1";
  {
    harness::RunResult r = harness::run({}, "position fen " + fen + "\ngo depth 9\neval\nd\nisready\nquit\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    // What "eval" and "d" print on that position after a short search (the
    // evaluation's weights are those of the last search).
    harness::RunResult ref = harness::run({}, "position fen " + fen + "\ngo depth 1\neval\nd\nquit\n");
    std::vector<std::string> expected = answers(ref);
    ASSERT_GT(expected.size(), 10u) << harness::join(ref.output);
    ASSERT_EQ(expected[0].rfind("bestmove ", 0), 0u) << expected[0];
    expected.erase(expected.begin());
    auto line_starting = [&](const std::string& prefix) {
      return std::find_if(expected.begin(), expected.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) != expected.end();
    };
    EXPECT_TRUE(line_starting("Full eval: ")) << harness::join(expected);
    EXPECT_TRUE(line_starting("Fen is: " + fen.substr(0, fen.size() - 4))) << harness::join(expected);
    std::vector<std::string> got = answers(r);
    ASSERT_EQ(got.size(), expected.size() + 2) << harness::join(r.output);
    EXPECT_EQ(got[0], "readyok");  // at once, during the search
    ASSERT_EQ(got[1].rfind("bestmove ", 0), 0u) << got[1];
    EXPECT_TRUE(uci_board::Board(fen).legal(uci_board::words(got[1])[1])) << got[1];
    EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), expected) << harness::join(r.output);
  }
  {
    std::string script;
    const int n = 50;
    for (int i = 0; i < n; i++)
      script += "position startpos moves e2e4\ngo infinite\nstop\n";
    harness::RunResult r = harness::run({}, script + "isready\nquit\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    std::vector<std::string> got = answers(r);
    ASSERT_EQ(got.size(), size_t(n) + 1) << harness::join(r.output);
    uci_board::Board afterE4;
    afterE4.play("e2e4");
    for (int i = 0; i < n; i++) {
      ASSERT_EQ(got[i].rfind("bestmove ", 0), 0u) << i << ": " << got[i];
      EXPECT_TRUE(afterE4.legal(uci_board::words(got[i])[1])) << got[i];
    }
    EXPECT_EQ(got.back(), "readyok");
  }
}

// "go mate N" ends once an iteration proves a mate in N moves or fewer; without
// one it goes on like a search without limits, and other limits still hold.
TEST_F(Conformance, GoMate) {
  const std::string mateInTwo = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  Engine e;
  start(e);
  e.send("position fen " + mateInTwo);
  for (const char* go : { "go mate 2", "go mate 5" }) {
    SCOPED_TRACE(go);
    e.send(go);
    std::vector<std::string> lines = until_bestmove(e, 10000);
    EXPECT_EQ(lines.back(), "bestmove c6b6 ponder a8b8");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "info depth 100"), 0);
    bool proved = false;
    for (const std::string& l : lines)
      proved |= l.find(" score mate 2 ") != std::string::npos;
    EXPECT_TRUE(proved) << harness::join(lines);
  }
  // No mate in one here: the search runs all its iterations.
  e.send("go mate 1");
  std::vector<std::string> lines = until_bestmove(e, 30000);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "info depth 100"), 1);
  EXPECT_EQ(lines.back(), "bestmove c6b6 ponder a8b8");

  // Without any mate it waits for "stop" (or its other limits).
  e.send("position startpos");
  e.send("go mate 3");
  lines = e.collect_for(300);
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0u);
  e.send("stop");
  until_bestmove(e);
  e.send("go mate 3 nodes 5000");
  lines = until_bestmove(e);
  EXPECT_LE(field(lines[lines.size() - 2], "nodes"), 5000 + 5000);
  Clock::time_point t0 = Clock::now();
  e.send("go mate 3 wtime 1000 btime 1000");
  until_bestmove(e);
  EXPECT_LE(ms_since(t0), 125 + SlackMs);
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Replays every printed variation on the game (its moves since the start
// position or FEN) and finds the first move played after the game was already
// drawn by threefold repetition or the fifty-move rule.
std::string move_after_draw(const std::string& fen, const std::vector<std::string>& game,
                            const std::string& infoLine) {
  uci_board::Board board(fen);
  for (const std::string& m : game)
    if (!board.play(m))
      return "bad game move " + m;
  std::vector<std::string> pv = uci_board::pv_of(infoLine);
  for (size_t i = 0; i < pv.size(); i++) {
    if (board.drawn())
      return pv[i];
    if (!board.play(pv[i]))
      return "illegal " + pv[i];
  }
  return "";
}

// A game of 99 reversible plies from fen without a threefold repetition: the
// next move, whatever it is, ends the game by the fifty-move rule.
std::vector<std::string> ninety_nine_quiet_plies(const std::string& fen) {
  uci_board::Board board(fen);
  std::vector<std::string> game;
  std::vector<Key> seen = { board.position().get_key() };
  auto times_seen = [&](Key k) { return size_t(std::count(seen.begin(), seen.end(), k)); };
  while (game.size() < 99) {
    // The quiet move to the position seen least often (at most once before).
    std::string best;
    size_t bestCount = 2;
    for (const std::string& m : board.legal_moves()) {
      Move mv = board.find(m);
      if (board.position().move_is_capture(mv) || board.position().type_of_piece_on(move_from(mv)) == PAWN)
        continue;
      uci_board::Board next(board);
      next.play(m);
      size_t n = times_seen(next.position().get_key());
      if (n < bestCount) {
        best = m;
        bestCount = n;
      }
    }
    if (best.empty())
      break;
    board.play(best);
    seen.push_back(board.position().get_key());
    game.push_back(best);
  }
  return game;
}

// Variations end where the rules end the game, counting the game before the
// search; the best move always stays. The table still knows how the game would
// go on (an earlier search met those positions before they became drawn), which
// is where the printed line used to find moves past the end.
TEST_F(Conformance, PrintedVariationEndsAtTheFirstDraw) {
  const std::string queenless = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::string rook = "8/8/4k3/8/8/3K4/8/7r w - - 0 1";
  std::vector<std::string> quiet = ninety_nine_quiet_plies(rook);
  ASSERT_EQ(quiet.size(), 99u);
  uci_board::Board last(rook);
  std::string quietMoves;
  for (const std::string& m : quiet) {
    last.play(m);
    quietMoves += (quietMoves.empty() ? "" : " ") + m;
  }
  struct Case {
    std::string before;  // a search that fills the table first
    std::string fen, moves;
    int multiPV;
  };
  const Case cases[] = {
    // Black, a queen down, repeats the start position a third time.
    { queenless, queenless, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", 1 },
    { queenless, queenless, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", 3 },
    // Black, a rook up, cannot help making the hundredth reversible ply.
    { last.position().to_fen(), rook, quietMoves, 1 },
    { "", StartPosition, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6", 1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen + " moves " + c.moves.substr(0, 60) + " multipv " + std::to_string(c.multiPV));
    Engine e;
    start(e);
    e.send("setoption name MultiPV value " + std::to_string(c.multiPV));
    if (!c.before.empty()) {
      e.send("position fen " + c.before);
      e.send("go depth 8");
      until_bestmove(e);
    }
    e.send("position fen " + c.fen + " moves " + c.moves);
    e.send("go depth 9");
    std::vector<std::string> lines = until_bestmove(e);
    std::vector<std::string> game = uci_board::words(c.moves);
    int variations = 0;
    for (const std::string& l : lines) {
      if (l.find(" pv ") == std::string::npos)
        continue;
      variations++;
      EXPECT_FALSE(uci_board::pv_of(l).empty()) << l;
      EXPECT_EQ(move_after_draw(c.fen, game, l), "") << l;
    }
    EXPECT_GT(variations, 0);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
  }
}

}  // namespace
