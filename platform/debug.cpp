// The debug counters and their printing.
#include "platform/debug.h"

#include <iostream>

namespace {

// The percentage is cut to a whole number: 2 hits in 3 print 66. With nothing counted the divisor
// is 1, so the rate prints as 0.
void print_hit_rate(std::ostream& out) {
  uint64_t total = dbg_cnt0 ? dbg_cnt0 : 1;
  out << "Total " << dbg_cnt0 << " Hit " << dbg_cnt1 << " hit rate (%) " << (dbg_cnt1 * 100 / total)
      << std::endl;
}

void print_mean(std::ostream& out) {
  uint64_t total = dbg_cnt0 ? dbg_cnt0 : 1;
  // The sum is kept in two's complement, so read it back signed.
  out << "Total " << dbg_cnt0 << " Mean " << float(double(int64_t(dbg_cnt1)) / double(total)) << std::endl;
}

}  // namespace

// Hit rate and mean share these two counters, the second holding either hits or a sum, so feed
// only one kind in a run.
uint64_t dbg_cnt0 = 0;
uint64_t dbg_cnt1 = 0;
bool dbg_show_hit_rate = false;
bool dbg_show_mean = false;

void dbg_hit_on(bool b) {
  dbg_cnt0++;
  if (b)
    dbg_cnt1++;
  dbg_show_hit_rate = true;
}

// When c is false not even the total grows: the rate is that of b among the cases where c holds.
void dbg_hit_on_c(bool c, bool b) {
  if (c)
    dbg_hit_on(b);
}

void dbg_before() {
  dbg_cnt0++;
  dbg_show_hit_rate = true;
}

void dbg_after() {
  dbg_cnt1++;
  dbg_show_hit_rate = true;
}

// A negative v wraps modulo 2^64 and still sums correctly: -3 then 5 leaves 2, a mean of 1.
void dbg_mean_of(int v) {
  dbg_cnt0++;
  dbg_cnt1 += uint64_t(int64_t(v));
  dbg_show_mean = true;
}

void dbg_print_hit_rate() { print_hit_rate(std::cout); }
void dbg_print_hit_rate(std::ostream& out) { print_hit_rate(out); }
void dbg_print_mean() { print_mean(std::cout); }
void dbg_print_mean(std::ostream& out) { print_mean(out); }
