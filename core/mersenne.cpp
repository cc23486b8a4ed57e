#include "core/mersenne.h"

void init_mersenne() {}
void init_genrand(uint32_t) {}
void init_by_array(const uint32_t[], int) {}
uint32_t genrand_int32() { return 0; }
uint64_t genrand_int64() { return 0; }
