// Debug counters: a development aid, printed by the search when fed.
#ifndef VARNIC_PLATFORM_DEBUG_H
#define VARNIC_PLATFORM_DEBUG_H

#include <cstdint>
#include <ostream>

extern uint64_t dbg_cnt0, dbg_cnt1;
extern bool dbg_show_hit_rate, dbg_show_mean;

void dbg_hit_on(bool b);
void dbg_hit_on_c(bool c, bool b);
void dbg_before();
void dbg_after();
void dbg_mean_of(int v);
void dbg_print_hit_rate();
void dbg_print_hit_rate(std::ostream& out);
void dbg_print_mean();
void dbg_print_mean(std::ostream& out);

#endif
