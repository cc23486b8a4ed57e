// What the engine asks of the operating system besides input: the clock, the
// processor count, how the scheduler treats a thread, and the way out after an
// unrecoverable error.
#ifndef VARNIC_PLATFORM_SYSTEM_H
#define VARNIC_PLATFORM_SYSTEM_H

#include <cstdint>
#include <string>

// Wall-clock milliseconds; wraps, so only differences of two readings mean anything.
// The system time can step (a date change, a time server's correction): it dates
// things, it measures nothing.
int get_system_time();

// Milliseconds of the monotonic clock, which no change of the system time moves:
// every duration the engine keeps (the search's clock, the benchmark's, perft's)
// is the difference of two readings. Wraps like get_system_time; take differences
// with elapsed_ms.
int monotonic_time_ms();
inline int elapsed_ms(int from, int to) { return int(uint32_t(to) - uint32_t(from)); }

// Microseconds of a monotonic clock; only differences of two readings mean anything.
int64_t monotonic_time_us();

// For tests: steps the system time this process sees by deltaMs, as a time server
// or a date change would, without touching the machine's clock. get_system_time
// follows the step; the monotonic clocks do not.
void step_system_time(int64_t deltaMs);

// How long the calling thread has run, and how long it has waited for a processor
// while ready to run, in nanoseconds as the scheduler counts them (differences of
// two readings only). False, with nothing set, where the system does not say.
bool thread_run_and_wait_ns(int64_t& runNs, int64_t& waitNs);

// The two first numbers of the kernel's line for a thread's scheduling (time run and
// time waited on the run queue, in nanoseconds, then the number of times it ran):
// false, with nothing set, unless the text starts with two numbers, neither negative.
bool parse_run_and_wait(const char* text, int64_t& runNs, int64_t& waitNs);

// The processors of the calling thread's affinity mask (where the system has one,
// else the online ones); at least 1. One system call: cheap enough for every search.
int affinity_cpu_count();

// The processors the engine may use: those of its affinity mask (where the system
// has one, else the online ones), fewer where a cgroup's CPU quota allows fewer.
// At least 1. Reads the cgroup files: the thread manager asks when the threads are
// set, not at every search.
int usable_cpu_count();

// The same with the cgroup files read below root (see platform/cgroup.h); the
// affinity mask is the calling thread's. The seam below does not apply to it.
int usable_cpu_count_at(const std::string& root);

// For tests: usable_cpu_count (and so cpu_count) reports n until
// clear_usable_cpu_report, whatever the machine has.
void report_usable_cpus(int n);
void clear_usable_cpu_report();

// usable_cpu_count(), at most MAX_DEFAULT_THREADS: the default of "Threads".
int cpu_count();

// The address space the stack of a thread started now takes (the system's default
// for new threads, 8 MB as stacks are usually limited).
uint64_t thread_stack_bytes();

// Ends the process at once with exit status 1 (after an unrecoverable error whose
// message the caller has already printed).
[[noreturn]] void exit_with_failure();

// Memory the engine cannot run without could not be had: prints
// "Failed to allocate <amount> <unit> for <what>." to standard error and ends the
// process through exit_with_failure.
[[noreturn]] void exit_after_allocation_failure(uint64_t amount, const char* unit, const char* what);

#endif
