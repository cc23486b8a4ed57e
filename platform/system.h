// What the engine asks of the operating system besides input: the clock, the
// processor count and the way out after an unrecoverable error.
#ifndef VARNIC_PLATFORM_SYSTEM_H
#define VARNIC_PLATFORM_SYSTEM_H

#include <cstdint>

// Wall-clock milliseconds; wraps, so only differences of two readings mean anything.
int get_system_time();

// Online processors, at least 1 and at most MAX_THREADS.
int cpu_count();

// Ends the process at once with exit status 1 (after an unrecoverable error whose
// message the caller has already printed).
[[noreturn]] void exit_with_failure();

// Memory the engine cannot run without could not be had: prints
// "Failed to allocate <amount> <unit> for <what>." to standard error and ends the
// process through exit_with_failure.
[[noreturn]] void exit_after_allocation_failure(uint64_t amount, const char* unit, const char* what);

#endif
