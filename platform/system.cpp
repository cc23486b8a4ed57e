/*
 * Reads the clock through gettimeofday and the processor count through sysconf, and ends the
 * process with _Exit, which skips atexit handlers and static destructors, so the output streams
 * are flushed by hand first.
 */
#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <sys/time.h>
#include <unistd.h>

#include "core/base.h"

int get_system_time() {
  struct timeval t;
  gettimeofday(&t, nullptr);
  long long ms = (long long)t.tv_sec * 1000 + t.tv_usec / 1000;
  // Narrowing through uint32_t keeps the low 32 bits.
  return int(uint32_t(uint64_t(ms)));
}

int cpu_count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1)
    return 1;
  return n > 7 ? MAX_THREADS : int(n);
}

void exit_with_failure() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

void exit_after_allocation_failure(uint64_t amount, const char* unit, const char* what) {
  std::cerr << "Failed to allocate " << amount << " " << unit << " for " << what << "." << std::endl;
  exit_with_failure();
}
