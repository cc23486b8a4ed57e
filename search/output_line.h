// The search's own protocol output ("info", "bestmove", "readyok"): one line built
// in a fixed buffer and written with a flush, so reporting never allocates.
#ifndef VARNIC_SEARCH_OUTPUT_LINE_H
#define VARNIC_SEARCH_OUTPUT_LINE_H

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "core/types.h"

class OutputLine {
public:
  OutputLine() : n(0) {}
  OutputLine& str(const char* s) {
    while (*s && n < Size - 2)
      buf[n++] = *s++;
    return *this;
  }
  OutputLine& num(int64_t v) {
    char tmp[24];
    int k = 0;
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    do {
      tmp[k++] = char('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0)
      tmp[k++] = '-';
    while (k > 0 && n < Size - 2)
      buf[n++] = tmp[--k];
    return *this;
  }
  // The same text as move_to_string, without building a string.
  OutputLine& move(Move m, bool chess960) {
    char s[MoveTextSize];
    move_to_chars(m, chess960, s);
    return str(s);
  }
  // "cp " and centipawns, or "mate " and moves (negative when mated).
  OutputLine& value(Value v) {
    if (std::abs(int(v)) < int(VALUE_MATE) - 200)
      return str("cp ").num(value_to_centipawns(v));
    int plies = v > 0 ? int(VALUE_MATE) - int(v) + 1 : -(int(VALUE_MATE) + int(v));
    return str("mate ").num(plies / 2);
  }
  // Each move followed by one blank, at most maxLength (and PLY_MAX) of them.
  OutputLine& pv(const Move pv[], bool chess960, int maxLength = PLY_MAX) {
    for (int j = 0; j < PLY_MAX && j < maxLength && pv[j] != MOVE_NONE; j++)
      move(pv[j], chess960).str(" ");
    return *this;
  }
  void send() {
    buf[n++] = '\n';
    std::cout.write(buf, n);
    std::cout.flush();
    n = 0;
  }

private:
  static const int Size = 2048;
  char buf[Size];
  int n;
};

#endif
