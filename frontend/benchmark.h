// The fixed benchmark started with "bench": searches (or perft counts) over a
// list of positions, with node, time and speed totals on standard error.
#ifndef VARNIC_FRONTEND_BENCHMARK_H
#define VARNIC_FRONTEND_BENCHMARK_H

#include <string>

// commandLine holds six blank-separated fields: hash size (MB), threads, limit
// value, positions file or "default", limit type ("time", "depth", "perft" or
// anything else for nodes) and timing file (may be missing). Argument and file
// errors print one line to standard error and end the process with status 1.
// The totals go to standard error, or to standard output with totalsToStdout.
void benchmark(const std::string& commandLine, bool totalsToStdout = false);

// The fields of the signature benchmark (one thread, 16 MB, depth 12 on the
// built-in positions), run by "bench" without arguments: its node count is the
// engine's bench signature.
extern const char* const SignatureBenchCommand;

#endif
