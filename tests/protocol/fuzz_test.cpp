// Seeded protocol fuzzing: random sessions of what buggy GUIs and scripts send
// (random and many-queen positions, every go limit, stop, ponderhit, isready and
// quit at random moments, every option set during searches, long backlogs), each
// checked for the properties a client relies on:
//   - no crash and nothing on standard error (no sanitizer report);
//   - exactly one legal "bestmove" per "go" ("(none)" only without a legal move),
//     and a legal ponder move after it;
//   - "readyok" within a second, searching or not;
//   - exit status 0 at "quit" or the end of input.
//
// A short run is part of the normal tests. For a long run, choose the time and
// the first seed (a failure prints the seed of its session and what was sent);
// VARNIC_FUZZ_THREADS=N runs every session with "Threads" N instead of random
// thread counts:
//   VARNIC_FUZZ_SECONDS=1800 VARNIC_FUZZ_SEED=7 build-asan/test_protocol --gtest_filter='ProtocolFuzz.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "position/position.h"
#include "tests/protocol/harness.h"
#include "tests/protocol/uci_board.h"
#include "tests/test_support.h"

using harness::Engine;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int ShortRunSeconds = 8;  // the sanitizer build is the one that finds the most
#else
const int ShortRunSeconds = 3;
#endif

const int ReadyokMs = 1000;
// A new or cleared table is brought into memory before the engine answers: a big
// one takes seconds.
const int TableReadyokMs = 60000;
const int BestmoveAfterStopMs = 15000;

typedef std::chrono::steady_clock Clock;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

const char* const Fens[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "2Q3rk/q1qqQ1br/n2Q2B1/2QQQ1q1/1b1Qqq2/1Q4qq/RB2q3/KR3Q2 w - - 0 1",
  "7k/8/8/8/8/8/Q1QQ4/KQQQ4 w - - 0 1",
  "k7/8/8/8/8/8/1QQQQQQQ/K7 b - - 0 1",
  "k7/q1qqqq2/8/8/8/8/8/7K b - - 0 1",
  "QQQQQQQQ/8/5k2/8/8/8/8/K6Q b - - 0 1",
  "k7/8/2K5/8/8/8/8/7R w - - 0 1",      // mate in two
  "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",  // mate in one
  "6rk/6pp/8/8/8/8/8/6RK b - - 0 1",
  "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",     // stalemate
  "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",  // mated
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
  "8/8/4k3/8/8/3K4/8/7r w - - 0 1",
  "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
  "8/P7/8/8/8/8/7p/k6K w - - 0 1",
};

const char* const Options[] = {
  "Use Search Log",
  "Mobility (Middle Game)",
  "Mobility (Endgame)",
  "Pawn Structure (Middle Game)",
  "Pawn Structure (Endgame)",
  "Passed Pawns (Middle Game)",
  "Passed Pawns (Endgame)",
  "Space",
  "Aggressiveness",
  "Cowardice",
  "Check Extension (PV nodes)",
  "Check Extension (non-PV nodes)",
  "Single Evasion Extension (PV nodes)",
  "Single Evasion Extension (non-PV nodes)",
  "Mate Threat Extension (PV nodes)",
  "Mate Threat Extension (non-PV nodes)",
  "Pawn Push to 7th Extension (PV nodes)",
  "Pawn Push to 7th Extension (non-PV nodes)",
  "Passed Pawn Extension (PV nodes)",
  "Passed Pawn Extension (non-PV nodes)",
  "Pawn Endgame Extension (PV nodes)",
  "Pawn Endgame Extension (non-PV nodes)",
  "Randomness",
  "Minimum Split Depth",
  "Maximum Number of Threads per Split Point",
  "Threads",
  "Hash",
  "Clear Hash",
  "New Game",
  "Ponder",
  "OwnBook",
  "MultiPV",
  "UCI_Chess960",
  "UCI_AnalyseMode",
  "Zugzwang detection",
};

// One random session against one engine, with its checks.
class Session {
public:
  Session(uint64_t seed, const std::string& binary)
      : rng_(seed), seed_(seed), e_({}, binary), threads_(env_int("VARNIC_FUZZ_THREADS", 0)) {}

  void run() {
    ASSERT_TRUE(e_.started());
    // The search log, when the fuzzing turns it on, goes nowhere.
    send("setoption name Search Log Filename value /dev/null");
    send("setoption name Hash value " + pick<std::string>({ "4", "8", "16" }));
    if (threads_ > 0)
      send("setoption name Threads value " + std::to_string(threads_));
    int actions = between(5, 30);
    for (int i = 0; i < actions && !ended_ && !::testing::Test::HasFailure(); i++)
      step();
    if (!ended_) {
      if (chance(50))
        send("quit");
      else
        e_.close_stdin();
    }
    int status = e_.wait_exit(60000);
    absorb(e_.remaining_output());
    EXPECT_EQ(status, 0) << context();
    EXPECT_EQ(e_.error_output(), "") << context();
    EXPECT_EQ(bestmoves_, gos_.size()) << context();
  }

private:
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <typename T>
  T pick(const std::vector<T>& v) {
    return v[size_t(between(0, int(v.size()) - 1))];
  }

  void send(const std::string& line) {
    sent_.push_back(line);
    if (linesSincePosition_ >= 0)
      linesSincePosition_++;
    if (!e_.send(line, 20000))
      ADD_FAILURE() << "the engine stopped reading" << context();
  }

  std::string context() const {
    std::ostringstream s;
    s << "\nsession seed " << seed_ << ", sent (last lines):\n";
    size_t from = sent_.size() > 40 ? sent_.size() - 40 : 0;
    for (size_t i = from; i < sent_.size(); i++)
      s << "  " << sent_[i].substr(0, 160) << "\n";
    return s.str();
  }

  // Every output line passes here once: bestmoves are matched to their "go".
  void absorb(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      if (l.rfind("readyok", 0) == 0)
        readyoks_++;
      if (l.rfind("bestmove", 0) != 0)
        continue;
      if (bestmoves_ >= gos_.size()) {
        ADD_FAILURE() << "a bestmove without its go: " << l << context();
        bestmoves_++;
        continue;
      }
      check_bestmove(gos_[bestmoves_], l);
      bestmoves_++;
    }
  }

  void check_bestmove(const uci_board::Board& board, const std::string& line) {
    std::vector<std::string> w = uci_board::words(line);
    ASSERT_GE(w.size(), 2u) << line << context();
    if (w[1] == "(none)") {
      EXPECT_FALSE(board.has_moves()) << line << context();
      return;
    }
    EXPECT_TRUE(board.legal(w[1])) << line << " in " << board.position().to_fen() << context();
    if (w.size() >= 4 && board.legal(w[1])) {
      uci_board::Board after(board);
      after.play(w[1]);
      EXPECT_TRUE(after.legal(w[3])) << "ponder move: " << line << context();
    }
  }

  // Waits for a line (seeing every line on the way) up to timeoutMs.
  bool wait(const harness::LinePredicate& match, int timeoutMs) {
    bool found = false;
    absorb(e_.collect_until(match, timeoutMs, &found));
    return found;
  }

  // searching: sent while a search may still run, when the search itself answers
  // at once and the commands that came before wait until it has ended.
  void isready(bool searching) {
    size_t before = readyoks_;
    Clock::time_point t0 = Clock::now();
    send("isready");
    const int limit = tableWork_ ? TableReadyokMs : ReadyokMs;
    bool ok = wait(harness::equals("readyok"), limit + 10000);
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    EXPECT_TRUE(ok && readyoks_ > before) << "no readyok" << context();
    EXPECT_LE(ms, limit) << "readyok late" << context();
    if (!searching)
      tableWork_ = false;  // everything sent before has been done
  }

  std::string random_position_command() {
    std::string fen = Fens[between(0, int(sizeof(Fens) / sizeof(Fens[0])) - 1)];
    uci_board::Board b(fen);
    std::string cmd = chance(20) && fen == Fens[0] ? "position startpos" : "position fen " + fen;
    int plies = chance(50) ? between(1, 40) : 0;
    if (plies)
      cmd += " moves";
    for (int i = 0; i < plies; i++) {
      // Castling is left out: its text depends on UCI_Chess960, which the
      // fuzzing turns on and off.
      std::vector<std::string> moves;
      for (const std::string& m : b.legal_moves())
        if (!move_is_castle(b.find(m)))
          moves.push_back(m);
      if (moves.empty())
        break;
      std::string m = pick(moves);
      b.play(m);
      cmd += " " + m;
    }
    if (plies && chance(10))
      cmd += " e9e9 a1a2";  // the engine complains and keeps what came before
    board_ = b;
    return cmd;
  }

  std::string random_option_command() {
    std::string name = Options[between(0, int(sizeof(Options) / sizeof(Options[0])) - 1)];
    if (name == "Clear Hash" || name == "Hash")
      tableWork_ = true;
    if (name == "New Game")
      board_ = uci_board::Board();  // a press starts a new game, as "ucinewgame" does
    if (name == "Clear Hash" || name == "New Game")
      return "setoption name " + name;
    std::string value;
    if (name == "Hash")
      value = pick<std::string>({ "4", "16", "64", "1024", "3", "9000", "8192", "abc" });
    else if (name == "Threads")
      value = std::to_string(threads_ > 0 ? threads_ : between(0, 9));
    else if (name == "MultiPV")
      value = pick<std::string>({ "1", "2", "3", "500", "0" });
    else if (name == "Use Search Log" || name == "Ponder" || name == "OwnBook" || name == "UCI_Chess960" ||
             name == "UCI_AnalyseMode" || name == "Zugzwang detection")
      value = pick<std::string>({ "true", "false", "1", "0", "yes" });
    else
      value = std::to_string(between(-5, 220));
    return "setoption name " + name + " value " + value;
  }

  std::string random_go() {
    std::string go = "go";
    switch (between(0, 11)) {
      case 0: go += " depth " + std::to_string(between(1, 12)); break;
      case 1: go += " nodes " + std::to_string(pick<int>({ 1, 100, 1000, 20000, 200000 })); break;
      case 2: go += " movetime " + std::to_string(pick<int>({ 1, 10, 50, 300 })); break;
      case 3: {
        int t = pick<int>({ 1, 50, 300, 1000, 5000, 60000 });
        go += " wtime " + std::to_string(t) + " btime " + std::to_string(t);
        if (chance(50))
          go += " winc " + std::to_string(between(0, 200)) + " binc " + std::to_string(between(0, 200));
        if (chance(30))
          go += " movestogo " + std::to_string(between(1, 40));
        break;
      }
      case 4: go += " infinite"; break;
      case 5: go += " ponder wtime 1000 btime 1000"; break;
      case 6: go += " mate " + std::to_string(between(1, 4)); break;
      case 7: go += " mate 2 nodes 20000"; break;
      case 8: go += " depth 3 nodes 5000 movetime 200"; break;
      case 9: go += " wtime -5 btime 99999999999"; break;
      case 10: go += ""; break;
      default: {
        go += " depth " + std::to_string(between(1, 6)) + " searchmoves";
        std::vector<std::string> moves = board_.legal_moves();
        for (int i = between(0, 4); i > 0 && !moves.empty(); i--)
          go += " " + pick(moves);
        if (chance(30))
          go += " a1a1";
        break;
      }
    }
    return go;
  }

  // A search with random commands arriving while it runs; it is stopped in the
  // end if it has not answered by itself.
  void search() {
    gos_.push_back(board_);
    send(random_go());
    linesSincePosition_ = -1;
    int budgetMs = between(0, 600);
    Clock::time_point t0 = Clock::now();
    while (bestmoves_ < gos_.size() && !ended_) {
      int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
      if (spent >= budgetMs)
        break;
      switch (between(0, 12)) {
        case 0: isready(true); break;
        case 1: send(random_option_command()); break;
        case 2: send(pick<std::string>({ "eval", "d", "key", "debug on", "register later", "hello" })); break;
        case 3: send("ponderhit"); break;
        case 4: {
          // A burst of lines, now and then past the bound of what is kept.
          int n = chance(20) ? between(4000, 6000) : between(10, 300);
          // A position sent in this search must stay among the lines kept, or
          // the next search would not be on the position this session expects.
          if (linesSincePosition_ >= 0)
            n = std::max(0, std::min(n, 3000 - linesSincePosition_));
          std::string burst;
          for (int i = 0; i < n; i++)
            burst += (i % 2 ? "setoption name Ponder value true\n" : "setoption name Space value 100\n");
          sent_.push_back("(" + std::to_string(n) + " setoption lines)");
          if (linesSincePosition_ >= 0)
            linesSincePosition_ += n;
          if (!e_.send_raw(burst, 20000))
            ADD_FAILURE() << "the engine stopped reading" << context();
          break;
        }
        case 5:
          if (chance(15)) {
            send("quit");
            ended_ = true;
          }
          break;
        case 6: {
          // Takes effect after the search, in the order sent.
          std::string cmd = random_position_command();
          send(cmd);
          linesSincePosition_ = 0;
          break;
        }
        default: wait(harness::starts_with("bestmove"), between(1, 60)); break;
      }
    }
    if (ended_)
      return;
    if (bestmoves_ < gos_.size()) {
      send(chance(80) ? "stop" : "ponderhit");
      if (!wait(harness::starts_with("bestmove"), 2000)) {
        send("stop");
        EXPECT_TRUE(wait(harness::starts_with("bestmove"), BestmoveAfterStopMs))
            << "no bestmove after stop" << context();
      }
    }
    if (chance(30))
      send("stop");  // late: the search is over
  }

  void step() {
    switch (between(0, 9)) {
      case 0:
      case 1: send(random_position_command()); break;
      case 2: send(random_option_command()); break;
      case 3: isready(false); break;
      case 4:
        send("ucinewgame");
        board_ = uci_board::Board();
        break;
      case 5:
        send(pick<std::string>({ "perft 1", "perft 2", "perft -7", "perft 500", "eval", "d", "key", "stop",
                                 "ponderhit", "debug off", "", "  ", "go2", "\x01\xff" }));
        break;
      default: search(); break;
    }
  }

  std::mt19937_64 rng_;
  uint64_t seed_;
  Engine e_;
  uci_board::Board board_;
  std::vector<uci_board::Board> gos_;  // the position of every go sent
  size_t bestmoves_ = 0, readyoks_ = 0;
  bool ended_ = false;
  const int threads_;  // "Threads" of every session (0: random)
  // A table change sent may not be done yet: the start-up table and the first
  // "Hash" of the session to begin with.
  bool tableWork_ = true;
  int linesSincePosition_ = -1;  // lines sent in this search after a position (-1: none)
  std::vector<std::string> sent_;
};

class ProtocolFuzz : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
};

TEST_F(ProtocolFuzz, RandomSessions) {
  const int seconds = env_int("VARNIC_FUZZ_SECONDS", ShortRunSeconds);
  const uint64_t firstSeed = uint64_t(env_int("VARNIC_FUZZ_SEED", 1));
  for (const char* fen : Fens) {
    Position p;
    ASSERT_TRUE(p.from_fen(fen)) << fen;
  }
  std::vector<std::string> binaries = { harness::engine_binary() };
  if (!harness::engine32_binary().empty())
    binaries.push_back(harness::engine32_binary());

  Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  uint64_t seed = firstSeed;
  int sessions = 0;
  do {
    const std::string& binary = binaries[seed % binaries.size()];
    SCOPED_TRACE("seed " + std::to_string(seed) + " on " + binary);
    Session(seed, binary).run();
    seed++;
    sessions++;
  } while (Clock::now() < end && !HasFailure());
  std::cout << "fuzzed " << sessions << " sessions, seeds " << firstSeed << " to " << seed - 1 << std::endl;
}

}  // namespace
