// Basic integer types, limits and enum arithmetic shared by the core headers.
#ifndef VARNIC_CORE_BASE_H
#define VARNIC_CORE_BASE_H

#include <cstdint>

typedef uint64_t Key;
typedef uint64_t Bitboard;

// For a hash table whose slot is the key's low bits: a key that no lookup in slot
// `slot` can carry (its lowest bit differs), so a slot never written is never a hit.
inline Key never_looked_up_key(unsigned slot) { return Key(slot ^ 1u); }

// Arithmetic on the small enumerations stays plain integer arithmetic.
#define ENABLE_BASE_OPERATORS(T)                                  \
  inline T operator+(T a, int b) { return T(int(a) + b); }        \
  inline T operator-(T a, int b) { return T(int(a) - b); }        \
  inline T operator+(T a, T b) { return T(int(a) + int(b)); }     \
  inline T& operator+=(T& a, int b) { return a = T(int(a) + b); } \
  inline T& operator-=(T& a, int b) { return a = T(int(a) - b); } \
  inline T& operator++(T& a) { return a = T(int(a) + 1); }        \
  inline T& operator--(T& a) { return a = T(int(a) - 1); }        \
  inline T operator++(T& a, int) {                                \
    T r = a;                                                      \
    a = T(int(a) + 1);                                            \
    return r;                                                     \
  }                                                               \
  inline T operator--(T& a, int) {                                \
    T r = a;                                                      \
    a = T(int(a) - 1);                                            \
    return r;                                                     \
  }

#define ENABLE_FULL_OPERATORS(T)                                     \
  ENABLE_BASE_OPERATORS(T)                                           \
  inline int operator-(T a, T b) { return int(a) - int(b); }         \
  inline T operator-(T a) { return T(-int(a)); }                     \
  inline T operator*(int a, T b) { return T(a * int(b)); }           \
  inline T operator*(T a, int b) { return T(int(a) * b); }           \
  inline T operator/(T a, int b) { return T(int(a) / b); }           \
  inline T& operator*=(T& a, int b) { return a = T(int(a) * b); }    \
  inline T& operator/=(T& a, int b) { return a = T(int(a) / b); }    \
  inline T& operator+=(T& a, T b) { return a = T(int(a) + int(b)); } \
  inline T& operator-=(T& a, T b) { return a = T(int(a) - int(b)); }

// Engine-wide limits.
const int PLY_MAX = 100;
const int PLY_MAX_PLUS_2 = 102;
// The last ply searched: a node there is a draw, and iterations past it do not split.
const int PLY_LAST = PLY_MAX - 1;
const int KILLER_MAX = 2;
const int MaxGameLength = 220;
// The most search threads "Threads" allows; by default the engine takes the
// processors it may use, but no more than MAX_DEFAULT_THREADS of them.
const int MAX_THREADS = 64;
const int MAX_DEFAULT_THREADS = 8;
const int ACTIVE_SPLIT_POINTS_MAX = 8;

#endif
