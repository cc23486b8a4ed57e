// Program entry: UCI mode without arguments, the benchmark with "bench", and the
// answers to --help and --version.
#include <cstdio>
#include <iostream>
#include <string>

#include "frontend/application.h"
#include "frontend/benchmark.h"
#include "frontend/uci.h"
#include "frontend/version.h"

namespace {

// Printed for --help on standard output, and on standard error for a command line
// the engine does not understand.
const char UsageText[] = "Usage: varnic\n"
                         "       varnic bench [<hash> <threads> [<limit> [<fens> [<type> [<timing>]]]]]\n"
                         "       varnic --help | -h\n"
                         "       varnic --version\n"
                         "\n"
                         "Without arguments Varnic plays chess over the UCI protocol on standard input and\n"
                         "output, the way chess GUIs and tournament managers run it (\"uci\" lists its\n"
                         "options, \"quit\" or the end of input ends it).\n"
                         "\n"
                         "bench runs the benchmark with a transposition table of <hash> MB and <threads>\n"
                         "threads: each position is searched for <limit> (default 60) seconds with <type>\n"
                         "time (the default), to <limit> plies with depth, for <limit> nodes with nodes,\n"
                         "or counted by perft to <limit> plies with perft. <fens> is default (the 16\n"
                         "built-in positions) or a file of FENs, one a line. The totals go to standard\n"
                         "error, and the elapsed time is appended to the file <timing> when one is named.\n"
                         "\"varnic bench\" alone is the signature benchmark, bench 16 1 12 default depth.\n"
                         "\n"
                         "--version prints the engine's name and version.\n"
                         "The options and the benchmark are described in the manual page: man varnic\n";

}  // namespace

int main(int argc, char* argv[]) {
  // No buffering on either side: every reply reaches the interface at once, and the
  // search's input poll sees exactly what has arrived.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::cout.rdbuf()->pubsetbuf(nullptr, 0);
  std::cin.rdbuf()->pubsetbuf(nullptr, 0);

  const std::string banner = engine_name() + " by " + engine_authors();
  const std::string first = argc > 1 ? argv[1] : "";

  // The questions about the program need no engine behind them.
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::cout << UsageText << std::flush;
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::cout << banner << std::endl;
    return 0;
  }

  // "bench" alone, or with the hash size, the threads and up to four more fields.
  const bool bench = first == "bench" && (argc == 2 || (argc >= 4 && argc <= 8));
  if (argc > 1 && !bench) {
    std::cerr << UsageText << std::flush;
    return 2;
  }

  // Before the benchmark looks at its fields, so it runs on a ready engine.
  Application::initialize();

  if (argc < 2) {
    std::cout << banner << std::endl;
    uci_main_loop();
    return 0;
  }

  // "bench" alone is the signature benchmark, with its totals on standard output
  // as the last lines, where testing frameworks look for the node count and speed.
  if (argc == 2) {
    benchmark(SignatureBenchCommand, true);
    return 0;
  }

  // Missing trailing fields take their defaults; an absent timing file leaves the
  // string ending in a blank.
  const char* defaults[] = { "", "", "60", "default", "time", "" };
  std::string commandLine;
  for (int i = 0; i < 6; i++) {
    if (i > 0)
      commandLine += " ";
    commandLine += (2 + i < argc) ? std::string(argv[2 + i]) : std::string(defaults[i]);
  }
  benchmark(commandLine);
  return 0;
}
