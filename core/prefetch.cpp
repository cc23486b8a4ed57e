// The table move making hints for, and whether the processor has the prefetch
// instructions where the target alone does not promise them (the 32-bit form).
#include "core/prefetch.h"

KeyedLines PrefetchTarget = { nullptr, 0 };

#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
namespace {
bool detect_prefetch() {
  __builtin_cpu_init();  // may run before the library's own start-up detection
  return __builtin_cpu_supports("sse");
}
}  // namespace

const bool CpuHasPrefetch = detect_prefetch();
#endif
