// MT19937 in its reference form (32-bit words, 624-word state).
#include "core/mersenne.h"

namespace {

// Turns a seed into a stream of 32-bit words held in one shared state. Seeding fills mt and leaves
// mti at N, so the next draw first regenerates the whole block. Each draw then tempers and hands
// out one word until mti reaches N again.
const int N = 624;
const int M = 397;
const uint32_t MATRIX_A = 0x9908B0DFu;
const uint32_t UPPER_MASK = 0x80000000u;
const uint32_t LOWER_MASK = 0x7FFFFFFFu;

uint32_t mt[N];
int mti = N + 1;  // never seeded

}  // namespace

void init_genrand(uint32_t s) {
  mt[0] = s;
  for (mti = 1; mti < N; mti++)
    mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

// keyLength must be at least 1, as initKey[0] is read at once. A key shorter than the state is
// reused from its start.
void init_by_array(const uint32_t initKey[], int keyLength) {
  init_genrand(19650218u);
  int i = 1, j = 0;
  for (int k = (N > keyLength ? N : keyLength); k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + initKey[j] + uint32_t(j);
    i++;
    j++;
    if (i >= N) {
      // The last word is copied to slot 0 so that mt[i - 1] carries the chain on when i restarts
      // at 1.
      mt[0] = mt[N - 1];
      i = 1;
    }
    if (j >= keyLength)
      j = 0;
  }
  for (int k = N - 1; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
    i++;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;  // assures a non-zero initial state
}

void init_mersenne() {
  const uint32_t key[4] = { 0x123, 0x234, 0x345, 0x456 };
  init_by_array(key, 4);
}

uint32_t genrand_int32() {
  static const uint32_t mag01[2] = { 0u, MATRIX_A };
  uint32_t y;

  if (mti >= N) {
    // Drawing without a seed falls back to a fixed one instead of reading an all-zero state.
    if (mti == N + 1)
      init_genrand(5489u);

    int kk;
    for (kk = 0; kk < N - M; kk++) {
      y = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    // From kk = 227 on, the word M places ahead wraps round to one already renewed in this pass,
    // starting with mt[0].
    for (; kk < N - 1; kk++) {
      y = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      mt[kk] = mt[kk + (M - N)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    y = (mt[N - 1] & UPPER_MASK) | (mt[0] & LOWER_MASK);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
    mti = 0;
  }

  y = mt[mti++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= (y >> 18);
  return y;
}

uint64_t genrand_int64() {
  // Drawn in its own statement because the operands of | may be evaluated in either order.
  uint64_t hi = genrand_int32();
  return (hi << 32) | genrand_int32();
}
