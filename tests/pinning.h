// Pinning the test process to a few of its processors, for the tests of what the
// engine makes of its affinity mask.
#ifndef VARNIC_TESTS_PINNING_H
#define VARNIC_TESTS_PINNING_H

#include <sched.h>

namespace test_support {

// The first n processors of the mask (fewer when it has fewer).
inline cpu_set_t first_processors(const cpu_set_t& mask, int n) {
  cpu_set_t some;
  CPU_ZERO(&some);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; cpu++)
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &some);
      taken++;
    }
  return some;
}

}  // namespace test_support

#endif
