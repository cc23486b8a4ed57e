// The 32-bit and the 64-bit engine compute bit scans, counts and slider attacks
// differently; their "perft" counts and "key" output must still be identical.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol/harness.h"

namespace {

struct CrossCase {
  const char* position;  // argument of the "position" command
  int plies;
  long long leaves;
};

const CrossCase Cases[] = {
  { "startpos", 4, 197281 },
  { "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4", 3, 38236 },
  { "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862 },
  { "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238 },
  { "fen r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 3, 9467 },
  { "fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -", 3, 12189 },
  { "fen 8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3", 3, 711 },
};

// The lines of "key" and the count line of "perft", for every case in turn.
std::vector<std::string> keys_and_counts(const std::string& binary) {
  std::string input;
  for (const CrossCase& c : Cases)
    input += std::string("position ") + c.position + "\nkey\nperft " + std::to_string(c.plies) + "\n";
  input += "quit\n";
  harness::RunResult r = harness::run({}, input, 120000, binary);
  EXPECT_EQ(r.status, 0) << binary << "\n" << r.errors;
  std::vector<std::string> lines;
  for (const std::string& l : r.output)
    if (l.rfind("key: ", 0) == 0 || l.rfind("material key: ", 0) == 0 || l.rfind("pawn key: ", 0) == 0 ||
        (l.rfind("Nodes ", 0) == 0))
      lines.push_back(l);
  return lines;
}

TEST(CrossBuild, PerftAndKeysAgree) {
  std::vector<std::string> out64 = keys_and_counts(harness::engine_binary());
  ASSERT_EQ(out64.size(), 4 * (sizeof(Cases) / sizeof(Cases[0]))) << harness::join(out64);
  for (size_t i = 0; i < sizeof(Cases) / sizeof(Cases[0]); i++)
    EXPECT_EQ(out64[4 * i + 3], "Nodes " + std::to_string(Cases[i].leaves)) << Cases[i].position;

  std::string bin32 = harness::engine32_binary();
  if (bin32.empty())
    GTEST_SKIP() << "no 32-bit engine configured (VARNIC32_BINARY)";
  std::vector<std::string> out32 = keys_and_counts(bin32);
  EXPECT_EQ(harness::join(out32), harness::join(out64));
}

}  // namespace
