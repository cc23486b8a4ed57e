// Program entry: UCI mode without arguments, the benchmark with "bench".
#include <cstdio>
#include <iostream>
#include <string>

#include "frontend/application.h"
#include "frontend/benchmark.h"
#include "frontend/uci.h"
#include "frontend/version.h"

int main(int argc, char* argv[]) {
  // No buffering on either side: every reply reaches the interface at once, and the
  // search's input poll sees exactly what has arrived.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::cout.rdbuf()->pubsetbuf(nullptr, 0);
  std::cin.rdbuf()->pubsetbuf(nullptr, 0);

  // Before the arguments are looked at, so the benchmark runs on a ready engine.
  Application::initialize();

  if (argc < 2) {
    std::cout << engine_name() << " by " << engine_authors() << std::endl;
    uci_main_loop();
    return 0;
  }

  // "bench" alone is the signature benchmark, with its totals on standard output
  // as the last lines, where testing frameworks look for the node count and speed.
  if (std::string(argv[1]) == "bench" && argc == 2) {
    benchmark(SignatureBenchCommand, true);
    return 0;
  }

  if (std::string(argv[1]) != "bench" || argc < 4 || argc > 8) {
    std::cout << "Usage: varnic bench <hash size> <threads> "
              << "[time = 60s] [fen positions file = default] "
              << "[time, depth, perft or node limited = time] "
              << "[timing file name = none]" << std::endl;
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
