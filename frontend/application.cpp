// The start-up singleton's sequence: every module initialised once, in order,
// and torn down at exit.
#include "frontend/application.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "core/bitboard.h"
#include "core/direction.h"
#include "core/mersenne.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "frontend/ucioption.h"
#include "platform/system.h"
#include "position/position.h"
#include "search/rules.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

// Each step relies on the ones before it: the tables on the directions, the
// Zobrist keys on the freshly seeded generator, the piece-square tables on the
// "Randomness" option.
Application::Application() {
  init_mersenne();
  init_direction_table();
  init_bitboards();
  init_uci_options();
  Position::init_zobrist();
  Position::init_piece_square_tables(get_option_value_int(OptionRandomness));
  init_bitbases();
  init_search();
  init_threads();

  // The keys are drawn; what the generator gives from here on (book choices)
  // depends on the time of start.
  int t = get_system_time() % 10000;
  for (int i = t < 0 ? -t : t; i > 0; i--)
    genrand_int32();
}

Application::~Application() { exit_threads(); }

void Application::initialize() {
  static Application instance;
  (void)instance;
}

namespace {

// The threads that bring a large table into memory: one per processor the engine
// may use, whatever "Threads" says, since it happens before any search. The
// system's page work for several gigabytes takes seconds on one thread.
int table_threads() { return cpu_count(); }

}  // namespace

std::string resize_table_to_hash_option() {
  size_t mb = size_t(std::max(get_option_value_int(OptionHash), 1));
  // The caches of the threads "Threads" asks for (of those there are) and that are
  // not made yet still need their memory: the table leaves it to them.
  int wanted = std::min(get_option_value_int(OptionThreads), search_threads_available());
  int more = std::max(wanted - search_threads(), 0);
  if (TT.set_size(mb, table_threads(), uint64_t(more) * eval_caches_bytes()))
    return "";
  std::ostringstream s;
  s << "info string cannot allocate " << mb << " MB for the transposition table, using " << TT.size_mb()
    << " MB";
  return s.str();
}

std::string obtain_start_up_table() {
  std::string notice = resize_table_to_hash_option();
  if (TT.cluster_count() == 0)
    exit_after_allocation_failure(uint64_t(std::max(get_option_value_int(OptionHash), 1)), "MB",
                                  "transposition table");
  return notice;
}

std::string set_threads_to_option() {
  int asked = get_option_value_int(OptionThreads);
  int got = set_search_threads(asked);
  if (got >= asked)
    return "";
  std::ostringstream s;
  s << "info string cannot run " << asked << " threads (no memory for their caches or no more "
    << "threads to be had), using " << got;
  return s.str();
}
