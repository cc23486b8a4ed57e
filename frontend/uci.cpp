#include "frontend/uci.h"

#include <iostream>
#include <string>

#include "frontend/misc.h"

void uci_main_loop() {
  std::string line;
  while (read_input_line(line)) {
    if (line == "quit")
      break;
  }
}
