// Large blocks of memory from the system (the transposition table's): pages mapped
// whole, brought in before use, handed back; and how much memory is free to take.
#ifndef VARNIC_PLATFORM_MEMORY_H
#define VARNIC_PLATFORM_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string>

// Pages for `bytes`, zeroed, not yet touched; null when they cannot be had. A block
// of whole large pages starts on a large-page boundary and asks for large pages
// (every access then hits the address translation cache); where the address space
// has no room for the aligned mapping, the block is mapped at its exact size.
void* map_pages(size_t bytes);

// Returns a block of map_pages to the system.
void unmap_pages(void* mem, size_t bytes);

// Brings every page of [mem, mem + bytes) into memory, the work shared among up to
// `threads` threads when the block is large. False when the memory cannot be had
// after all (the pages brought in so far stay until unmapped).
bool populate_pages(void* mem, size_t bytes, int threads);

// Gives the pages of [mem, mem + bytes) back to the system, so they come zeroed,
// and brings them in again: an empty block without a pass of writes. False if the
// system would not, with the block unchanged.
bool discard_pages(void* mem, size_t bytes, int threads);

// Memory the engine may still take without the system (or the container it runs in)
// reclaiming it by force: the smaller of the system's MemAvailable and the room
// under the memory cgroup's limit. UINT64_MAX when neither is known.
uint64_t free_memory();

// The same, read from the files below root instead of the running system's (a
// directory laid out like one; see platform/cgroup.h). The seam below does not
// apply to it.
uint64_t free_memory_at(const std::string& root);

// For tests: free_memory reports `bytes` until clear_free_memory_report.
void report_free_memory(uint64_t bytes);
void clear_free_memory_report();

// Address space the process may still map under its limit (ulimit -v): the limit
// less what is mapped now. UINT64_MAX without a limit or when it cannot be told.
uint64_t free_address_space();

// For tests: free_address_space reports `bytes` until clear_address_space_report.
void report_free_address_space(uint64_t bytes);
void clear_address_space_report();

#endif
