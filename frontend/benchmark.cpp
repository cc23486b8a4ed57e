// The benchmark: its built-in positions, the parsing of its arguments, the searches
// or perft counts and their totals.
#include "frontend/benchmark.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "core/types.h"
#include "frontend/uci.h"
#include "frontend/ucioption.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/perft.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

namespace {

const char* const BenchmarkPositions[] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r4rk1/1b2qppp/p1n1p3/1p6/1b1PN3/3BRN2/PP3PPP/R2Q2K1 b - - 7 16",
  "4r1k1/ppq3pp/3b4/2pP4/2Q1p3/4B1P1/PP5P/R5K1 b - - 0 20",
  "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
  "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
  "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
  "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
  "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
  "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
  "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
  "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
  "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
  "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
  "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
  "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b  - 3 22",
  "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};

const int BenchmarkPositionCount = int(sizeof(BenchmarkPositions) / sizeof(BenchmarkPositions[0]));

// Reads an integer field; text that is not a number reads as 0.
int to_int(const std::string& s) {
  std::istringstream is(s);
  int v = 0;
  if (!(is >> v))
    v = 0;
  return v;
}

}  // namespace

const char* const SignatureBenchCommand = "16 1 12 default depth ";

void benchmark(const std::string& commandLine, bool totalsToStdout) {
  // The fields are read as words and again as numbers for the range tests.
  std::istringstream csStr(commandLine);
  std::string ttSize, threads, limitValue, fileName, limitType, timFile;

  csStr >> ttSize;
  int val = to_int(ttSize);
  const int hashMb = val;
  if (val < 4 || val > 1024) {
    std::cerr << "The hash table size must be between 4 and 1024" << std::endl;
    exit_with_failure();
  }

  csStr >> threads;
  val = to_int(threads);
  if (val < 1 || val > MAX_THREADS) {
    std::cerr << "The number of threads must be between 1 and " << MAX_THREADS << std::endl;
    exit_with_failure();
  }

  // As "setoption" sets them: the table is sized and the threads are set here.
  change_option(OptionHash, ttSize);
  change_option(OptionThreads, threads);
  change_option(OptionOwnBook, "false");
  change_option(OptionUseSearchLog, "true");
  change_option(OptionSearchLogFilename, "bench.txt");

  csStr >> limitValue >> fileName >> limitType >> timFile;
  val = to_int(limitValue);

  int secsPerPos = 0, maxDepth = 0, maxNodes = 0;
  bool perftMode = false;
  if (limitType == "time") {
    // Milliseconds per position, kept within the clock's range.
    int64_t ms = int64_t(val) * 1000;
    secsPerPos = int(ms > INT_MAX ? INT_MAX : ms < INT_MIN ? INT_MIN : ms);
  } else if (limitType == "depth")
    maxDepth = val;
  else if (limitType == "perft") {
    // Deeper counts recurse past the ply limit and run out of stack.
    if (!perft_depth_ok(val)) {
      std::cerr << "The perft depth must be between " << PerftMinDepth << " and " << PerftMaxDepth
                << std::endl;
      exit_with_failure();
    }
    maxDepth = val;
    perftMode = true;
  } else
    maxNodes = val;

  std::vector<std::string> positions;
  if (fileName == "default")
    positions.assign(BenchmarkPositions, BenchmarkPositions + BenchmarkPositionCount);
  else {
    std::ifstream fenFile(fileName.c_str());
    if (!fenFile.is_open()) {
      std::cerr << "Unable to open positions file " << printable(fileName) << std::endl;
      exit_with_failure();
    }
    std::string fen;
    while (std::getline(fenFile, fen))
      if (!fen.empty())
        positions.push_back(fen);
    fenFile.close();
  }

  std::ofstream timingFile;
  if (!timFile.empty()) {
    timingFile.open(timFile.c_str(), std::ios::out | std::ios::app);
    if (!timingFile.is_open()) {
      std::cerr << "Unable to open timing file " << printable(timFile) << std::endl;
      exit_with_failure();
    }
  }

  // A smaller table than asked for would not give the benchmark's figures.
  if (!TT.has_requested_size())
    exit_after_allocation_failure(uint64_t(hashMb), "MB", "transposition table");

  int startTime = monotonic_time_ms();
  int64_t totalNodes = 0;
  SearchLimits limits;
  // Run from a script or with no terminal, standard input is often at its end at
  // once: only a "quit" line stops the benchmark.
  limits.quitOnEndOfInput = false;
  limits.depth = maxDepth;
  limits.nodes = maxNodes;
  limits.moveTime = secsPerPos;
  const int n = int(positions.size());

  for (int i = 0; i < n; i++) {
    Position pos(positions[i]);

    std::cerr << "\nBench position: " << i + 1 << '/' << n << std::endl << std::endl;

    if (perftMode)
      totalNodes += perft(pos, Depth(maxDepth * int(OnePly)));
    else {
      limits.options = read_search_options();  // as "go" does, once per search
      if (!think(pos, limits))
        break;  // "quit" arrived: skip the rest, still report
      totalNodes += int64_t(nodes_searched());
    }
  }

  int cnt = elapsed_ms(startTime, monotonic_time_ms());
  // With no measurable time there is no meaningful speed; report 0 as the search does.
  int64_t nps = cnt > 0 ? int64_t(double(totalNodes) / (cnt * 0.001)) : 0;

  std::ostream& totals = totalsToStdout ? std::cout : std::cerr;
  totals << "==============================="
         << "\nTotal time (ms) : " << cnt << "\nNodes searched  : " << totalNodes
         << "\nNodes/second    : " << nps << std::endl;
  // On standard error a blank line closes the block; on standard output the speed
  // stays the last line.
  if (!totalsToStdout)
    totals << std::endl;

  if (timingFile.is_open()) {
    timingFile << cnt << std::endl << std::endl;
    timingFile.close();
  }
}
