// Mapping, bringing in and handing back large blocks; the free-memory query.
#include "platform/memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/cgroup.h"

namespace {

const size_t HugePageSize = size_t(2) << 20;
const size_t SmallPageSize = 4096;
// From this size on bringing pages in is shared among threads: below it, starting
// them costs more than it saves.
const size_t ParallelPopulateBytes = size_t(64) << 20;

void* map_anonymous(size_t bytes) {
  void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mem == MAP_FAILED ? nullptr : mem;
}

// One large page more than asked for, the unaligned head and tail given back.
void* map_aligned(size_t bytes) {
  if (bytes > SIZE_MAX - HugePageSize)
    return nullptr;
  void* raw = map_anonymous(bytes + HugePageSize);
  if (!raw)
    return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + HugePageSize - 1) & ~uintptr_t(HugePageSize - 1);
  if (aligned > start)
    ::munmap(raw, aligned - start);
  if (aligned + bytes < start + bytes + HugePageSize)
    ::munmap(reinterpret_cast<void*>(aligned + bytes), start + HugePageSize - aligned);
  return reinterpret_cast<void*>(aligned);
}

// Brings [mem, mem + bytes) in, zeroed, as the system gives it. The system does it
// in one call where it can (no write of ours, so nothing for a memory checker to
// track); otherwise one write per page.
bool populate_range(char* mem, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  if (::madvise(mem, bytes, MADV_POPULATE_WRITE) == 0)
    return true;
  if (errno != EINVAL)
    return false;  // out of memory
#endif
  for (size_t i = 0; i < bytes; i += SmallPageSize)
    reinterpret_cast<volatile char*>(mem)[i] = 0;
  return true;
}

// MemAvailable of the meminfo file below root, UINT64_MAX when it does not say.
uint64_t mem_available(const std::string& root) {
  std::FILE* f = std::fopen((root + "/proc/meminfo").c_str(), "r");
  if (!f)
    return UINT64_MAX;
  char line[256];
  unsigned long long kb = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f))
    found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
  std::fclose(f);
  return found ? uint64_t(kb) << 10 : UINT64_MAX;
}

std::atomic<bool> Reporting{ false };
std::atomic<uint64_t> Reported{ 0 };
std::atomic<bool> ReportingSpace{ false };
std::atomic<uint64_t> ReportedSpace{ 0 };

// Bytes of address space the process has mapped: the first number of statm, in pages.
bool mapped_bytes(uint64_t& bytes) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f)
    return false;
  unsigned long long pages = 0;
  bool read = std::fscanf(f, "%llu", &pages) == 1;
  std::fclose(f);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!read || pageSize <= 0)
    return false;
  bytes = uint64_t(pages) * uint64_t(pageSize);
  return true;
}

}  // namespace

void* map_pages(size_t bytes) {
  if (bytes == 0)
    return nullptr;
  if (bytes < HugePageSize || bytes % HugePageSize)
    return map_anonymous(bytes);
  // The aligned mapping needs a large page more of address space, which a 32-bit
  // process may not have in one piece although the block itself fits: then the
  // exact size, before the caller settles for less.
  void* mem = map_aligned(bytes);
  if (!mem)
    mem = map_anonymous(bytes);
#if defined(MADV_HUGEPAGE)
  if (mem)
    ::madvise(mem, bytes, MADV_HUGEPAGE);  // only advice: small pages work too
#endif
  return mem;
}

void unmap_pages(void* mem, size_t bytes) {
  if (mem)
    ::munmap(mem, bytes);
}

bool populate_pages(void* mem, size_t bytes, int threads) {
  size_t pages = (bytes + HugePageSize - 1) / HugePageSize;
  // A 32-bit address space has no room to spare: the helpers' stacks, mapped
  // while a table is, would stay (threads' stacks are kept for reuse) in the hole
  // a table leaves and split it, so that the next table of the same size no
  // longer fits. One thread does all of it there.
  const bool wideAddressSpace = sizeof(void*) >= 8;
  size_t n = bytes < ParallelPopulateBytes || !wideAddressSpace
                 ? 1
                 : std::min<size_t>(size_t(std::max(threads, 1)), pages);
  size_t per = n ? (pages + n - 1) / n * HugePageSize : 0;

  // Each thread takes a run of whole large pages.
  std::atomic<bool> ok(true);
  auto work = [&](size_t part) {
    size_t from = part * per, to = std::min(bytes, from + per);
    if (from < to && !populate_range(static_cast<char*>(mem) + from, to - from))
      ok = false;
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < n; part++) {
    try {
      helpers.emplace_back(work, part);
    } catch (const std::system_error&) {
      work(part);  // no thread to be had: this one does that part too
    }
  }
  work(0);
  for (std::thread& t : helpers)
    t.join();
  return ok;
}

bool discard_pages(void* mem, size_t bytes, int threads) {
  if (::madvise(mem, bytes, MADV_DONTNEED) != 0)
    return false;
  // Should bringing them in fail, the rest come zeroed at their first touch.
  populate_pages(mem, bytes, threads);
  return true;
}

uint64_t free_memory_at(const std::string& root) {
  return std::min(mem_available(root), cgroup_memory_room(root));
}

uint64_t free_memory() {
  if (Reporting.load())
    return Reported.load();
  return free_memory_at("");
}

void report_free_memory(uint64_t bytes) {
  Reported = bytes;
  Reporting = true;
}

void clear_free_memory_report() { Reporting = false; }

uint64_t free_address_space() {
  if (ReportingSpace.load())
    return ReportedSpace.load();
  struct rlimit limit;
  uint64_t mapped;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !mapped_bytes(mapped))
    return UINT64_MAX;
  uint64_t cap = uint64_t(limit.rlim_cur);
  return cap > mapped ? cap - mapped : 0;
}

void report_free_address_space(uint64_t bytes) {
  ReportedSpace = bytes;
  ReportingSpace = true;
}

void clear_address_space_report() { ReportingSpace = false; }
