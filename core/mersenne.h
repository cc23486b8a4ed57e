// The engine's pseudo-random generator (MT19937). Main thread only: it has no lock.
#ifndef VARNIC_CORE_MERSENNE_H
#define VARNIC_CORE_MERSENNE_H

#include <cstdint>

// Seeds with the fixed key, so every run draws the same Zobrist keys.
void init_mersenne();

// The generator's reference seeding routines.
void init_genrand(uint32_t s);
void init_by_array(const uint32_t initKey[], int keyLength);

uint32_t genrand_int32();
// The first draw is the high half.
uint64_t genrand_int64();

#endif
