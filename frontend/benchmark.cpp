#include "frontend/benchmark.h"

void benchmark(const std::string&) {}
