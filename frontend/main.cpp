// Program entry: UCI mode without arguments, the benchmark with "bench".
#include <cstdio>
#include <iostream>
#include <string>

#include "frontend/application.h"
#include "frontend/misc.h"
#include "frontend/uci.h"

int main(int argc, char* argv[]) {
  // No buffering, so every reply reaches the interface at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::cout.rdbuf()->pubsetbuf(nullptr, 0);
  std::cin.rdbuf()->pubsetbuf(nullptr, 0);

  Application::initialize();

  if (argc < 2) {
    std::cout << engine_name() << " by " << engine_authors() << std::endl;
    uci_main_loop();
    return 0;
  }
  (void)argv;
  return 0;
}
