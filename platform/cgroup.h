// The limits a control group (a container, a service manager's slice) puts on the
// engine: its memory limit and its processor quota, read from the kernel's files
// of either hierarchy (version 2, else version 1).
#ifndef VARNIC_PLATFORM_CGROUP_H
#define VARNIC_PLATFORM_CGROUP_H

#include <cstdint>
#include <string>

// Every reading takes the root the files are found under: "" is the running
// system; a test gives a directory laid out like one (proc/self/cgroup,
// proc/self/mountinfo and the cgroup files below their mount points).

// Bytes the process's memory cgroups still allow: the least, over the process's
// group and every group above it that has a limit, of the limit less the usage
// (version 2 memory.max less memory.current; version 1 memory.limit_in_bytes less
// memory.usage_in_bytes, read only where version 2 has no memory controller), with
// the group's reclaimable file cache counted as room (memory.stat: inactive_file;
// version 1 total_inactive_file, else cache). UINT64_MAX where no limit is set or
// the files cannot be read.
uint64_t cgroup_memory_room(const std::string& root = "");

// Processors the cgroups' CPU quota allows, rounded up (version 2 cpu.max;
// version 1 cpu.cfs_quota_us over cpu.cfs_period_us where version 2 has no cpu
// controller), the least over the group and those above it. 0 where no quota is set.
int cgroup_cpu_limit(const std::string& root = "");

#endif
