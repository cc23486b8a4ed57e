// The clock, the processor count, the scheduler's view of a thread, and the
// failure exit.
#include "platform/system.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <sys/time.h>
#include <time.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "core/base.h"
#include "platform/cgroup.h"

namespace {

// The test's steps of the system time, added to every reading.
std::atomic<int64_t> SystemTimeStep{ 0 };

// The test's processor count, 0 when none is reported.
std::atomic<int> ReportedCpus{ 0 };

}  // namespace

int get_system_time() {
  struct timeval t;
  gettimeofday(&t, nullptr);
  long long ms = (long long)t.tv_sec * 1000 + t.tv_usec / 1000 + SystemTimeStep.load();
  return int(uint32_t(uint64_t(ms)));
}

void step_system_time(int64_t deltaMs) { SystemTimeStep += deltaMs; }

int monotonic_time_ms() { return int(uint32_t(uint64_t(monotonic_time_us() / 1000))); }

int64_t monotonic_time_us() {
  struct timespec t;
  if (clock_gettime(CLOCK_MONOTONIC, &t) != 0)
    return 0;
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool thread_run_and_wait_ns(int64_t& runNs, int64_t& waitNs) {
#ifdef __linux__
  // Three numbers: time run, time waited on the run queue, times run.
  int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char buf[128];
  ssize_t n = read(fd, buf, sizeof(buf) - 1);
  close(fd);
  if (n <= 0)
    return false;
  buf[n] = '\0';
  return parse_run_and_wait(buf, runNs, waitNs);
#else
  (void)runNs;
  (void)waitNs;
  return false;
#endif
}

bool parse_run_and_wait(const char* text, int64_t& runNs, int64_t& waitNs) {
  char* end = nullptr;
  long long run = std::strtoll(text, &end, 10);
  if (end == text)
    return false;
  const char* rest = end;
  long long wait = std::strtoll(rest, &end, 10);
  if (end == rest || run < 0 || wait < 0)
    return false;
  runNs = run;
  waitNs = wait;
  return true;
}

int affinity_cpu_count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
#ifdef __linux__
  // A tournament manager pins an engine to its processors: that does not show in
  // the online count.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
    n = CPU_COUNT(&set);
#endif
  return n < 1 ? 1 : int(std::min<long>(n, 1 << 20));
}

int usable_cpu_count_at(const std::string& root) {
  // A container may cap the engine's share of its processors too.
  int n = affinity_cpu_count();
  int quota = cgroup_cpu_limit(root);
  return quota > 0 && quota < n ? quota : n;
}

int usable_cpu_count() {
  int reported = ReportedCpus.load();
  return reported > 0 ? reported : usable_cpu_count_at("");
}

void report_usable_cpus(int n) { ReportedCpus = std::max(n, 1); }

void clear_usable_cpu_report() { ReportedCpus = 0; }

int cpu_count() { return std::min(usable_cpu_count(), int(MAX_DEFAULT_THREADS)); }

uint64_t thread_stack_bytes() {
  const uint64_t Usual = uint64_t(8) << 20;
#ifdef __GLIBC__
  pthread_attr_t attr;
  size_t bytes = 0;
  if (pthread_getattr_default_np(&attr) != 0)
    return Usual;
  bool known = pthread_attr_getstacksize(&attr, &bytes) == 0 && bytes > 0;
  pthread_attr_destroy(&attr);
  return known ? uint64_t(bytes) : Usual;
#else
  return Usual;
#endif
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
