// The memory limit and processor quota of control groups, read from fixture
// directories laid out as the kernel documents its files (no cgroup is created):
// both hierarchies, nested groups, a container's view and a host's, and the
// free memory that comes of them.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cgroup.h"
#include "platform/memory.h"
#include "platform/system.h"
#include "tests/pinning.h"

namespace {

namespace fs = std::filesystem;

// Sizes here are binary: 536870912 in a fixture file is 512 * MB in the expected columns.
const uint64_t MB = uint64_t(1) << 20;
// The answer for "no limit known". It is the largest uint64_t, so taking the smaller of it and a
// real figure yields the real figure.
const uint64_t None = UINT64_MAX;

// A mountinfo line without optional fields: the separating dash comes straight after the mount
// options. The fourth field is the group shown at the mount point, here the root of the hierarchy.
const char* V2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// A host with both hierarchies: version 2 mounted apart, without the memory and cpu
// controllers, which version 1 holds.
const char* HybridMounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// 2^63 - 4096, the largest signed 64-bit number rounded down to a 4096-byte page, which version 1
// shows when no limit is set. It has to be read as no limit: the case without limits expects None,
// not this number less the usage.
const char* V1Unlimited = "9223372036854771712\n";
// As systemd mounts them: optional fields (peer groups) before the separator.
const char* V2SharedMount =
    "30 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:4 master:1 - cgroup2 cgroup2 rw,nsdelegate\n";
// There is no cpu hierarchy and no version 2 mount in this table, so the cases using it expect 0
// processors even though their cgroup file has a "0::/" line.
const char* V1SharedMounts =
    "36 27 0:32 / /sys/fs/cgroup ro,nosuid shared:9 - tmpfs tmpfs ro,mode=755\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,nosuid shared:18 - cgroup cgroup rw,memory\n";
// A memory.stat in the kernel's order, the file pages in the middle.
std::string v2_stat(uint64_t inactiveFile) {
  // Names that contain one another stand close together: inactive_anon and active_file come before
  // inactive_file. A reader that matched only part of a name would pick up a wrong number. The
  // argument is in bytes.
  return "anon 31457280\nfile 471859200\nkernel_stack 65536\nactive_anon 0\ninactive_anon 31457280\n"
         "active_file 0\ninactive_file " +
         std::to_string(inactiveFile) + "\nunevictable 0\n";
}
// Kept at namespace scope because Cases stores its c_str() pointer. It stands above Cases since
// objects of one source file are initialised in order; below it, the table would take the pointer
// from a string not yet built.
const std::string V2MostlyCache = v2_stat(450 * MB);

// One fixture tree and the three answers expected from it. The fields are filled by position in
// Cases, so a new field or another order means changing every row.
struct CgroupCase {
  const char* what;
  const char* cgroup;     // proc/self/cgroup (null: no such file)
  const char* mountinfo;  // proc/self/mountinfo
  // Path and contents of each group file. Paths have no leading slash, because joining an absolute
  // path to the fixture root would discard the root and name the real system file.
  std::vector<std::pair<const char*, const char*>> files;
  // In kB, as the kernel writes it: 16 << 20 is 16 GB, and 1 << 20 is 1024 * MB.
  uint64_t memAvailableKb;  // proc/meminfo (0: no such file)
  // Bytes left under the tightest limit, with inactive file cache counted as free: limit 512 MB,
  // charged 480 and cache 450 give 512 - (480 - 450) = 482 MB. Use never goes below zero (100
  // charged with 450 of cache leaves all 512), nor does room (120 used of 100 gives 0). None when
  // no group sets a limit.
  uint64_t room;            // cgroup_memory_room
  // Quota divided by period, rounded up, 0 for no quota: 250000 / 100000 is 2.5 and gives 3. With
  // nested groups the smallest counts, so 1.5 on the inner and 4 on the outer give 2.
  int processors;           // cgroup_cpu_limit
  // The smaller of the room and MemAvailable: a room of 8192 MB on a host with 1024 MB available
  // gives 1024 MB. With neither known it is None.
  uint64_t freeMemory;      // free_memory_at
};

// clang-format off
const CgroupCase Cases[] = {
  { "version 2, a container's own group as the root", "0::/\n", V2Mount,
    { { "sys/fs/cgroup/memory.max", "536870912\n" },
      { "sys/fs/cgroup/memory.current", "104857600\n" },
      { "sys/fs/cgroup/cpu.max", "250000 100000\n" } },
    16 << 20, 412 * MB, 3, 412 * MB },
  { "version 2, host memory below the group's room", "0::/\n", V2Mount,
    { { "sys/fs/cgroup/memory.max", "8589934592\n" },
      { "sys/fs/cgroup/memory.current", "0\n" } },
    1 << 20, 8192 * MB, 0, 1024 * MB },
  { "version 2, a limit on a group above the process's", "0::/user.slice/u.slice/s.scope\n", V2Mount,
    { { "sys/fs/cgroup/user.slice/u.slice/s.scope/memory.max", "max\n" },
      { "sys/fs/cgroup/user.slice/u.slice/s.scope/memory.current", "1000\n" },
      { "sys/fs/cgroup/user.slice/u.slice/s.scope/cpu.max", "max 100000\n" },
      { "sys/fs/cgroup/user.slice/u.slice/memory.max", "2147483648\n" },
      { "sys/fs/cgroup/user.slice/u.slice/memory.current", "1073741824\n" },
      { "sys/fs/cgroup/user.slice/u.slice/cpu.max", "150000 100000\n" },
      { "sys/fs/cgroup/user.slice/memory.max", "max\n" },
      { "sys/fs/cgroup/user.slice/cpu.max", "400000 100000\n" } },
    16 << 20, 1024 * MB, 2, 1024 * MB },
  { "version 2, usage over the limit", "0::/\n", V2Mount,
    { { "sys/fs/cgroup/memory.max", "104857600\n" },
      { "sys/fs/cgroup/memory.current", "125829120\n" } },
    16 << 20, 0, 0, 0 },
  { "version 2 without limits", "0::/\n", V2Mount,
    { { "sys/fs/cgroup/memory.max", "max\n" },
      { "sys/fs/cgroup/memory.current", "5000\n" },
      { "sys/fs/cgroup/cpu.max", "max 100000\n" } },
    4 << 20, None, 0, 4096 * MB },
  { "version 1 where version 2 has no memory controller",
    "4:memory:/jobs/abc\n1:cpu,cpuacct:/jobs/abc\n0::/\n", HybridMounts,
    { { "sys/fs/cgroup/memory/jobs/abc/memory.limit_in_bytes", "268435456\n" },
      { "sys/fs/cgroup/memory/jobs/abc/memory.usage_in_bytes", "67108864\n" },
      { "sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", V1Unlimited },
      { "sys/fs/cgroup/memory/memory.limit_in_bytes", V1Unlimited },
      { "sys/fs/cgroup/cpu,cpuacct/jobs/abc/cpu.cfs_quota_us", "50000\n" },
      { "sys/fs/cgroup/cpu,cpuacct/jobs/abc/cpu.cfs_period_us", "100000\n" } },
    16 << 20, 192 * MB, 1, 192 * MB },
  { "version 1 without limits", "4:memory:/jobs/abc\n1:cpu,cpuacct:/jobs/abc\n0::/\n", HybridMounts,
    { { "sys/fs/cgroup/memory/jobs/abc/memory.limit_in_bytes", V1Unlimited },
      { "sys/fs/cgroup/memory/jobs/abc/memory.usage_in_bytes", "67108864\n" },
      { "sys/fs/cgroup/cpu,cpuacct/jobs/abc/cpu.cfs_quota_us", "-1\n" },
      { "sys/fs/cgroup/cpu,cpuacct/jobs/abc/cpu.cfs_period_us", "100000\n" } },
    2 << 20, None, 0, 2048 * MB },
  { "version 1 in a container that sees only its own group mounted", "9:memory:/docker/0123\n",
    "40 36 0:36 /docker/0123 /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
    { { "sys/fs/cgroup/memory/memory.limit_in_bytes", "1073741824\n" },
      { "sys/fs/cgroup/memory/memory.usage_in_bytes", "0\n" } },
    16 << 20, 1024 * MB, 0, 1024 * MB },
  { "version 2 holds memory: version 1 is not read", "4:memory:/a\n0::/b\n",
    "30 25 0:26 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
    { { "sys/fs/cgroup/unified/b/memory.max", "209715200\n" },
      { "sys/fs/cgroup/unified/b/memory.current", "104857600\n" },
      { "sys/fs/cgroup/memory/a/memory.limit_in_bytes", "1048576\n" } },
    16 << 20, 100 * MB, 0, 100 * MB },
  { "a mount point with a blank in its name", "0::/\n",
    "30 25 0:26 / /sys/fs/cgroup\\040x rw - cgroup2 cgroup2 rw\n",
    { { "sys/fs/cgroup x/memory.max", "104857600\n" },
      { "sys/fs/cgroup x/memory.current", "0\n" } },
    16 << 20, 100 * MB, 0, 100 * MB },
  // A container of 512 MB with 480 MB charged, 450 of them page cache: room, not use.
  { "version 2, mostly page cache", "0::/\n", V2SharedMount,
    { { "sys/fs/cgroup/memory.max", "536870912\n" },
      { "sys/fs/cgroup/memory.current", "503316480\n" },
      { "sys/fs/cgroup/memory.stat", V2MostlyCache.c_str() } },
    16 << 20, 482 * MB, 0, 482 * MB },
  { "version 2, more cache counted than charged", "0::/\n", V2SharedMount,
    { { "sys/fs/cgroup/memory.max", "536870912\n" },
      { "sys/fs/cgroup/memory.current", "104857600\n" },
      { "sys/fs/cgroup/memory.stat", V2MostlyCache.c_str() } },
    16 << 20, 512 * MB, 0, 512 * MB },
  { "version 1, the inactive cache of the group and its children", "5:memory:/ci/job\n0::/\n",
    V1SharedMounts,
    { { "sys/fs/cgroup/memory/ci/job/memory.limit_in_bytes", "536870912\n" },
      { "sys/fs/cgroup/memory/ci/job/memory.usage_in_bytes", "503316480\n" },
      { "sys/fs/cgroup/memory/ci/job/memory.stat",
        "cache 471859200\nrss 31457280\ninactive_file 1048576\ntotal_cache 471859200\n"
        "total_rss 31457280\ntotal_inactive_file 419430400\ntotal_active_file 52428800\n" },
      { "sys/fs/cgroup/memory/ci/memory.limit_in_bytes", V1Unlimited } },
    16 << 20, 432 * MB, 0, 432 * MB },
  { "version 1 of an older kernel: the whole cache", "5:memory:/ci/job\n0::/\n", V1SharedMounts,
    { { "sys/fs/cgroup/memory/ci/job/memory.limit_in_bytes", "536870912\n" },
      { "sys/fs/cgroup/memory/ci/job/memory.usage_in_bytes", "503316480\n" },
      { "sys/fs/cgroup/memory/ci/job/memory.stat", "cache 471859200\nrss 31457280\n" } },
    16 << 20, 482 * MB, 0, 482 * MB },
  { "no cgroup files, no meminfo", nullptr, nullptr, {}, 0, None, 0, None },
};
// clang-format on

void write_file(const fs::path& path, const std::string& text) {
  // An output stream does not create directories. Calling this for a directory that exists already
  // is harmless, so several files can share one group.
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of the statement, so the text is on file before
  // the code under test reads it.
  std::ofstream(path) << text;
}

TEST(Cgroup, LimitsAndFreeMemoryFromTheKernelFiles) {
  for (const CgroupCase& c : Cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop because mkdtemp writes the chosen name over the X's; a second call
    // needs a fresh template.
    char dirTemplate[] = "/tmp/varnic-cgroup-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path root(dirTemplate);
    // A null pointer leaves the file out, which is how the last case gets a tree with nothing in
    // it. Building a string from null would be undefined.
    if (c.cgroup)
      write_file(root / "proc/self/cgroup", c.cgroup);
    if (c.mountinfo)
      write_file(root / "proc/self/mountinfo", c.mountinfo);
    for (const auto& f : c.files)
      write_file(root / f.first, f.second);
    // MemFree is a mere 100 kB, so an answer taken from it instead of MemAvailable fails the check
    // on free memory.
    if (c.memAvailableKb)
      write_file(root / "proc/meminfo", "MemTotal:       32000000 kB\nMemFree:          100 kB\n"
                                        "MemAvailable:   " +
                                            std::to_string(c.memAvailableKb) + " kB\n");

    EXPECT_EQ(cgroup_memory_room(root.string()), c.room);
    EXPECT_EQ(cgroup_cpu_limit(root.string()), c.processors);
    EXPECT_EQ(free_memory_at(root.string()), c.freeMemory);
    // The checks above are EXPECTs, which carry on after a mismatch, so the tree is removed in
    // that case too.
    fs::remove_all(root);
  }
}

// The processors the engine may use: the affinity mask (this thread pinned to one,
// two or three of its processors, as many as it has), lowered by a quota read from
// a fixture root, never raised by one.
TEST(CpuCount, QuotaAgainstTheAffinityMask) {
  const struct {
    const char* what;
    const char* cgroup;
    const char* mountinfo;
    const char* file;
    const char* text;
    // Processors the quota amounts to, rounded up; 0 when there is none.
    int quota;
  } quotas[] = {
    { "no quota", "0::/\n", V2Mount, "sys/fs/cgroup/cpu.max", "max 100000\n", 0 },
    { "version 2, one processor", "0::/\n", V2SharedMount, "sys/fs/cgroup/cpu.max", "100000 100000\n", 1 },
    { "version 2, one and a half", "0::/\n", V2Mount, "sys/fs/cgroup/cpu.max", "150000 100000\n", 2 },
    { "version 1, two and a half", "1:cpu,cpuacct:/job\n0::/\n", HybridMounts,
      "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n", 3 },
  };
  cpu_set_t saved;
  // Pid 0 means the calling thread, and so does it in the calls below.
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int mine = CPU_COUNT(&saved);
  for (const auto& q : quotas) {
    SCOPED_TRACE(q.what);
    char dirTemplate[] = "/tmp/varnic-cgroup-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path root(dirTemplate);
    write_file(root / "proc/self/cgroup", q.cgroup);
    write_file(root / "proc/self/mountinfo", q.mountinfo);
    write_file(root / q.file, q.text);
    // Version 1 keeps the period in a file of its own: 250000 / 100000 is 2.5, so 3. The version 2
    // cases get the file as well, but their group does not lie on that path.
    write_file(root / "sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n");
    // On a machine with one or two processors the larger masks are left out, as they could not be
    // set up.
    for (int pinned = 1; pinned <= std::min(mine, 3); pinned++) {
      SCOPED_TRACE(testing::Message() << "pinned to " << pinned);
      // Taken from the saved mask, not the current one, so the processors chosen are ones this
      // thread was allowed at the start.
      cpu_set_t some = test_support::first_processors(saved, pinned);
      ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
      int count = usable_cpu_count_at(root.string());
      // The mask is restored before the result is checked, so a wrong count does not leave the
      // thread pinned for later tests.
      ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
      // The smaller of the two: quota 2 with 3 pinned gives 2, quota 2 with 1 pinned gives 1, and
      // no quota gives the pinned count.
      EXPECT_EQ(count, q.quota > 0 && q.quota < pinned ? q.quota : pinned);
    }
    fs::remove_all(root);
  }
}

// Under an address-space limit the room left is the limit less what is mapped:
// with the soft limit set a gigabyte above this process's size, about a gigabyte
// (less what the reading itself maps); without a limit, no figure.
TEST(FreeMemory, AddressSpaceUnderALimit) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  if (saved.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(free_address_space(), UINT64_MAX);
  }
  // The first number in statm is the whole mapped size in pages; it stays 0 if the file cannot be
  // read, which the next check catches.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  const uint64_t mapped = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
  // A soft limit may not exceed the hard one, so setrlimit would fail here. An infinite hard limit
  // is tested first because it is no size to compare with.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < mapped + 1024 * MB)
    GTEST_SKIP() << "the hard limit leaves no room for the test";
  // Copied so that the hard limit stays as it was: a process without privileges that lowers it
  // cannot raise it again.
  rlimit limit = saved;
  limit.rlim_cur = rlim_t(mapped + 1024 * MB);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  // All readings are taken under the limit and checked after it is lifted, so the test framework
  // does not have to build failure messages in the tightened address space.
  uint64_t space = free_address_space();
  // Set while a real limit is in force, to show that a reported figure wins over the measured one.
  report_free_address_space(5);
  uint64_t reported = free_address_space();
  clear_address_space_report();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_LE(space, 1024 * MB);
  // Allows 24 MB for whatever gets mapped between reading statm and measuring the space.
  EXPECT_GE(space, 1000 * MB);
  EXPECT_EQ(reported, 5u);
}

// The running system reads without a failure, and the seam replaces it.
TEST(FreeMemory, SystemReadingAndTheSeam) {
  uint64_t system = free_memory();
  EXPECT_GT(system, 0u);
  // Just the presence of a figure is compared, since the amount of free memory can change between
  // the two calls.
  EXPECT_EQ(system == UINT64_MAX, free_memory_at("") == UINT64_MAX);
  report_free_memory(3 * 1024 * MB);
  EXPECT_EQ(free_memory(), 3 * 1024 * MB);
  // Zero is a figure like any other and does not mean "nothing reported"; going back to the
  // system's reading takes the separate clearing call.
  report_free_memory(0);
  EXPECT_EQ(free_memory(), 0u);
  clear_free_memory_report();
  // The last report was 0, so a positive answer shows that the system is being read again.
  EXPECT_GT(free_memory(), 0u);
}

}  // namespace
