#include "frontend/application.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "frontend/misc.h"
#include "frontend/ucioption.h"

Application::Application() {
  init_uci_options();
}

Application::~Application() {
}

void Application::initialize() {
  static Application instance;
  (void)instance;
}

void Application::exit_with_failure() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}
