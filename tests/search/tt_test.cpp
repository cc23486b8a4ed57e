// Transposition table: sizing, storing and the replacement rule, mate-score
// conversion, fill estimate, and principal variations written into and read
// back out of the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/prefetch.h"
#include "movegen/movegen.h"
#include "platform/memory.h"
#include "position/position.h"
#include "search/tt.h"
#include "tests/test_support.h"

namespace {

class TTTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::start_engine(); }
  void SetUp() override { tt.set_size(4); }

  TranspositionTable tt;
};

// All keys with the same low half share one cluster; the high half tells them apart.
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Key key_of(uint32_t high, uint32_t low = 12345) { return (Key(high) << 32) | low; }

Move mv(const char* from, const char* to) {
  return make_move(square_from_string(from), square_from_string(to));
}

TEST_F(TTTest, SizeIsLargestPowerOfTwoThatFitsAndResizeEmpties) {
  const struct {
    size_t mb;
    size_t clusters;
  } cases[] = { { 4, 65536 }, { 5, 65536 }, { 7, 65536 }, { 8, 131072 }, { 32, 524288 } };
  for (const auto& c : cases) {
    TranspositionTable t;
    t.set_size(c.mb);
    EXPECT_EQ(t.cluster_count(), c.clusters) << c.mb << " MB";
  }

  tt.store(key_of(7), Value(100), VALUE_TYPE_EXACT, Depth(8), mv("e2", "e4"));
  tt.set_size(5);  // same cluster count: contents kept
  ASSERT_NE(tt.retrieve(key_of(7)), nullptr);
  EXPECT_EQ(tt.retrieve(key_of(7))->move(), mv("e2", "e4"));
  tt.set_size(8);  // new size: empty
  EXPECT_EQ(tt.retrieve(key_of(7)), nullptr);
  tt.store(key_of(7), Value(100), VALUE_TYPE_EXACT, Depth(8), mv("e2", "e4"));
  tt.clear();
  EXPECT_EQ(tt.retrieve(key_of(7)), nullptr);
}

// With the free memory and the address space reported through the platform's
// seams, a table that would not fit leaves the largest one that does, down to the
// smallest "Hash" allows, and none when not even that fits. Room is kept for the
// rest: a sixteenth of the free memory, 64 MB, or a quarter where that is less
// (which is what lets 4 MB in with a few MB free); what the caller reserves for
// the threads' caches on top; under an address-space limit 4 MB.
TEST_F(TTTest, TakesTheLargestTableTheFreeMemoryHolds) {
  const uint64_t MB = uint64_t(1) << 20;
  const uint64_t Unknown = UINT64_MAX;
  const struct {
    uint64_t freeBytes, spaceBytes, reserve;
    size_t askedMb, gotMb;
  } cases[] = {
    { 3072 * MB, Unknown, 0, 8192, 2048 },  // 4096 MB would leave less than 192 MB
    { 1080 * MB, Unknown, 0, 1024, 512 },   // a sixteenth, 67.5 MB: 1024 would leave 56
    { 300 * MB, Unknown, 0, 256, 128 },     // 64 MB kept: 256 would leave 44
    { 320 * MB, Unknown, 0, 256, 256 },     // 256 and 64 MB exactly
    { 320 * MB - 1, Unknown, 0, 256, 128 },
    { 80 * MB, Unknown, 0, 32, 32 },  // a quarter: 20 MB kept
    { 60 * MB, Unknown, 0, 32, 32 },  // below 64 MB free
    { 40 * MB, Unknown, 0, 32, 16 },
    { 10 * MB, Unknown, 0, 32, 4 },  // halved down to the smallest
    { 5592405, Unknown, 0, 32, 4 },  // 4 MB and a quarter of the free memory, exactly
    { 5592404, Unknown, 0, 32, 0 },  // a byte less
    { 5592404, Unknown, 0, 1, 1 },   // below the smallest, only the size asked for
    { 0, Unknown, 0, 4, 0 },
    { 10 * MB, Unknown, 4 * MB, 32, 0 },  // the caches' reserve takes what 4 MB needed
    { 40 * MB, Unknown, 4 * MB, 32, 16 },
    { Unknown, 36 * MB, 0, 64, 32 },  // address space: 32 MB and 4 MB to spare
    { Unknown, 36 * MB - 1, 0, 64, 16 },
    { Unknown, 36 * MB, 1, 64, 16 },  // and the reserve counts there too
    { Unknown, 8 * MB - 1, 0, 64, 0 },
    { 3072 * MB, 100 * MB, 0, 1024, 64 },  // the tighter of the two decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freeBytes << " bytes free, " << c.spaceBytes << " of address space, "
                                    << c.reserve << " reserved, " << c.askedMb << " MB asked");
    report_free_memory(c.freeBytes);
    report_free_address_space(c.spaceBytes);
    TranspositionTable t;
    bool met = t.set_size(c.askedMb, 1, c.reserve);
    clear_free_memory_report();
    clear_address_space_report();
    EXPECT_EQ(t.size_mb(), c.gotMb);
    EXPECT_EQ(met, c.gotMb == c.askedMb);
    EXPECT_EQ(t.retrieve(key_of(1)), nullptr);
    t.store(key_of(1), Value(5), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE);
    EXPECT_EQ(t.retrieve(key_of(1)) != nullptr, c.gotMb > 0);  // a table that works
  }
}

// A change of size counts the old table's memory as free, since it goes first;
// when no size above the old one fits, the old table stays, contents and all.
// Smaller sizes are not taken in its place, and there is never no table.
TEST_F(TTTest, AResizeThatCannotBeMetKeepsATable) {
  const uint64_t MB = uint64_t(1) << 20;
  const struct {
    uint64_t freeMb;
    size_t askedMb, gotMb;
    bool kept;
  } cases[] = {
    { 0, 64, 32, true },    // 32 MB held: 64 does not fit, 32 is the old one
    { 20, 64, 32, true },   // 52 MB counted: 64 does not fit either
    { 60, 64, 64, false },  // 92 MB counted: 64 fits, 23 kept
    { 0, 16, 16, false },   // smaller: it fits in what the old one frees
    { 0, 4, 4, false },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freeMb << " MB free, " << c.askedMb << " MB asked");
    TranspositionTable t;
    ASSERT_TRUE(t.set_size(32));
    t.store(key_of(3), Value(5), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE);
    report_free_memory(c.freeMb * MB);
    bool met = t.set_size(c.askedMb);
    clear_free_memory_report();
    EXPECT_EQ(met, c.gotMb == c.askedMb);
    EXPECT_EQ(t.size_mb(), c.gotMb);
    EXPECT_EQ(t.retrieve(key_of(3)) != nullptr, c.kept);
  }
}

TEST_F(TTTest, ClustersAreCacheLines) {
  EXPECT_EQ(sizeof(TTCluster), 64u);
  for (uint32_t low : { 0u, 1u, 777u, 65535u }) {
    tt.store(key_of(9, low), Value(1), VALUE_TYPE_LOWER, Depth(2), MOVE_NONE);
    const TTEntry* e = tt.retrieve(key_of(9, low));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 64, 0u);  // first slot of its cluster
  }
}

TEST_F(TTTest, UnsizedTableHasNothingAndIgnoresStores) {
  TranspositionTable t;
  t.prefetch(key_of(1));
  t.store(key_of(1), Value(5), VALUE_TYPE_EXACT, Depth(4), mv("e2", "e4"));
  EXPECT_EQ(t.retrieve(key_of(1)), nullptr);
  EXPECT_EQ(t.full(), 0);
}

TEST_F(TTTest, FieldsRoundTrip) {
  tt.new_search();
  tt.new_search();
  const struct {
    Value v;
    ValueType t;
    Depth d;
    Move m;
  } cases[] = {
    { Value(-29990), VALUE_TYPE_UPPER, Depth(-254), make_promotion_move(SQ_A7, SQ_B8, KNIGHT) },
    { VALUE_NONE, VALUE_TYPE_NS_LO, Depth(200), make_castle_move(SQ_E1, SQ_H1) },
    { Value(0), VALUE_TYPE_EV_UP, Depth(0), make_ep_move(SQ_E5, SQ_D6) },
  };
  uint32_t high = 0xFFFFFFFFu;
  for (const auto& c : cases) {
    tt.store(key_of(high), c.v, c.t, c.d, c.m);
    const TTEntry* e = tt.retrieve(key_of(high));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key(), high);
    EXPECT_EQ(e->value(), c.v);
    EXPECT_EQ(e->type(), c.t);
    EXPECT_EQ(e->depth(), c.d);
    EXPECT_EQ(e->move(), c.m);
    EXPECT_EQ(e->generation(), 2);
    high--;
  }
  // Same cluster, other position: not found.
  EXPECT_EQ(tt.retrieve(key_of(123)), nullptr);
}

TEST_F(TTTest, StoreKeepsMoveAndIgnoresEvalLowerBoundOfKnownPosition) {
  tt.store(key_of(1), Value(10), VALUE_TYPE_LOWER, Depth(4), MOVE_NONE);
  EXPECT_EQ(tt.retrieve(key_of(1))->move(), MOVE_NONE);

  tt.store(key_of(1), Value(20), VALUE_TYPE_LOWER, Depth(6), mv("g1", "f3"));
  tt.store(key_of(1), Value(30), VALUE_TYPE_UPPER, Depth(8), MOVE_NONE);
  const TTEntry* e = tt.retrieve(key_of(1));
  EXPECT_EQ(e->move(), mv("g1", "f3"));  // the best move survives
  EXPECT_EQ(e->value(), Value(30));
  EXPECT_EQ(e->depth(), Depth(8));

  tt.store(key_of(1), Value(99), VALUE_TYPE_EV_LO, Depth(0), mv("a2", "a3"));
  e = tt.retrieve(key_of(1));
  EXPECT_EQ(e->value(), Value(30));
  EXPECT_EQ(e->type(), VALUE_TYPE_UPPER);
  EXPECT_EQ(e->move(), mv("g1", "f3"));

  tt.store(key_of(2), Value(99), VALUE_TYPE_EV_LO, Depth(0), mv("a2", "a3"));
  ASSERT_NE(tt.retrieve(key_of(2)), nullptr);
  EXPECT_EQ(tt.retrieve(key_of(2))->type(), VALUE_TYPE_EV_LO);
}

// Fills one cluster with positions 1..5 at the given depths, in slot order.
void fill_cluster(TranspositionTable& t, const int depths[5]) {
  for (int i = 0; i < 5; i++)
    t.store(key_of(i + 1), Value(i), VALUE_TYPE_EXACT, Depth(depths[i]), mv("e2", "e4"));
}

// Which of positions 1..5 is no longer in the table (0 if none is missing).
int evicted(const TranspositionTable& t) {
  int gone = 0;
  for (int i = 1; i <= 5; i++)
    if (!t.retrieve(key_of(i)))
      gone = gone ? -1 : i;
  return gone;
}

TEST_F(TTTest, ReplacementPrefersOldThenShallowThenEarliest) {
  const int depths[5] = { 10, 4, 4, 8, 6 };

  fill_cluster(tt, depths);
  tt.store(key_of(100), Value(0), VALUE_TYPE_EXACT, Depth(20), MOVE_NONE);
  EXPECT_EQ(evicted(tt), 2);  // slot 1: first of the shallowest
  // A replacing store keeps a MOVE_NONE as it is.
  EXPECT_EQ(tt.retrieve(key_of(100))->move(), MOVE_NONE);

  // Slot 3 from an earlier search goes first, whatever its depth.
  tt.clear();
  fill_cluster(tt, depths);
  tt.new_search();
  for (int i : { 0, 1, 2, 4 })
    tt.store(key_of(i + 1), Value(i), VALUE_TYPE_EXACT, Depth(depths[i]), MOVE_NONE);
  tt.store(key_of(100), Value(0), VALUE_TYPE_EXACT, Depth(1), MOVE_NONE);
  EXPECT_EQ(evicted(tt), 4);

  // All old: the shallowest old one; all equal: slot 0.
  tt.clear();
  fill_cluster(tt, depths);
  tt.new_search();
  tt.store(key_of(100), Value(0), VALUE_TYPE_EXACT, Depth(1), MOVE_NONE);
  EXPECT_EQ(evicted(tt), 2);
  tt.clear();
  const int flat[5] = { 6, 6, 6, 6, 6 };
  fill_cluster(tt, flat);
  tt.store(key_of(100), Value(0), VALUE_TYPE_EXACT, Depth(1), MOVE_NONE);
  EXPECT_EQ(evicted(tt), 1);
}

TEST_F(TTTest, FillEstimateCountsEvictions) {
  EXPECT_EQ(tt.full(), 0);
  // Five stores fill one cluster, every later one evicts.
  for (uint32_t i = 1; i <= 100005; i++)
    tt.store(key_of(i), Value(0), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE);
  EXPECT_EQ(tt.full(), 263);
  tt.new_search();
  EXPECT_EQ(tt.full(), 0);
  EXPECT_EQ(tt.current_generation(), 1);
}

// A writer with a count of its own (a search thread) counts its stores apart: the
// estimate adds them to the table's own when given, and a new search starts both
// from 0 (the table its own, the caller the writer's).
TEST_F(TTTest, FillEstimateAddsTheStoresOfEveryWriter) {
  TTStoreCount helperStores;
  auto store_range = [this](uint32_t from, uint32_t to, TTStoreCount* writer) {
    for (uint32_t i = from; i <= to; i++)
      if (writer)
        tt.store(key_of(i), Value(0), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE, *writer);
      else
        tt.store(key_of(i), Value(0), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE);
  };
  store_range(1, 40000, nullptr);
  std::thread helper([&] { store_range(40001, 100005, &helperStores); });
  helper.join();
  EXPECT_EQ(helperStores.n.load(), 60005u);
  EXPECT_EQ(tt.full(helperStores.n.load()), 263);
  EXPECT_LT(tt.full(), 263);  // the table's own stores alone
  tt.new_search();
  helperStores.n = 0;
  EXPECT_EQ(tt.full(helperStores.n.load()), 0);
}

// Move making hints for the cache line the engine's table probes for the same key,
// after every resize; another table leaves the hint alone.
TEST_F(TTTest, MoveMakingHintsAtTheEngineTablesClusters) {
  const size_t engineMb = TT.size_mb();
  for (size_t mb : { size_t(4), size_t(8) }) {
    SCOPED_TRACE(mb);
    ASSERT_TRUE(TT.set_size(mb));
    EXPECT_EQ(TT.cluster_count() - 1, size_t(PrefetchTarget.mask));
    for (uint32_t low : { 0u, 1u, 12345u, 0xFFFFFFFFu }) {
      Key k = key_of(77, low);
      TT.store(k, Value(1), VALUE_TYPE_EXACT, Depth(2), MOVE_NONE);
      const TTEntry* e = TT.retrieve(k);
      ASSERT_NE(nullptr, e);
      uintptr_t line = reinterpret_cast<uintptr_t>(e) & ~uintptr_t(63);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(PrefetchTarget.lines + size_t(low & PrefetchTarget.mask) * 64),
                line)
          << low;
    }
  }
  const char* lines = PrefetchTarget.lines;
  tt.set_size(8);
  EXPECT_EQ(lines, PrefetchTarget.lines);
  if (engineMb > 0)
    TT.set_size(engineMb);
}

TEST(TTValue, MateScoresRoundTripAndCountFromTheStoredPosition) {
  EXPECT_EQ(value_to_tt(Value(29990), 7), Value(29997));
  EXPECT_EQ(value_from_tt(Value(29997), 7), Value(29990));
  EXPECT_EQ(value_to_tt(Value(29899), 7), Value(29899));
  EXPECT_EQ(value_to_tt(Value(-29900), 7), Value(-29907));
  EXPECT_EQ(value_to_tt(Value(-29899), 7), Value(-29899));
  EXPECT_EQ(value_to_tt(Value(29900), 3), Value(29903));
  for (int ply = 0; ply <= PLY_MAX; ply += 7)
    for (int v = -VALUE_MATE; v <= VALUE_MATE; v += 37) {
      Value mateIn = Value(v);
      // Only values the search can produce at this ply: mates no shorter than ply.
      if (std::abs(v) > VALUE_MATE - ply)
        continue;
      EXPECT_EQ(value_from_tt(value_to_tt(mateIn, ply), ply), mateIn) << v << " at " << ply;
    }
}

// Several threads store and probe at once; run under ThreadSanitizer this shows
// the slots are free of data races, and every thread only ever sees whole moves
// of its own position or nothing.
TEST_F(TTTest, ConcurrentStoresAndProbes) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([this, t] {
      for (uint32_t i = 1; i < 20000; i++) {
        Key k = key_of(i % 97 + 1, i % 13);
        Move m = make_move(Square(i % 64), Square((i * 7 + t) % 64));
        tt.store(k, Value(int(i % 1000)), VALUE_TYPE_EXACT, Depth(int(i % 30)), m);
        const TTEntry* e = tt.retrieve(k);
        if (e) {
          EXPECT_LE(int(e->move()), 0x1FFFF);
        }
        tt.prefetch(k);
      }
    });
  for (auto& th : threads)
    th.join();
}

// Plays coordinate moves from the position, checking each is legal.
bool play(Position& pos, const std::vector<std::string>& line, std::vector<Move>& moves, StateInfo* st) {
  for (size_t i = 0; i < line.size(); i++) {
    Move m = move_from_string(pos, line[i]);
    if (!move_is_legal(pos, m))
      return false;
    moves.push_back(m);
    pos.do_move(m, st[i]);
  }
  return true;
}

TEST_F(TTTest, InsertedVariationIsExtractedAndCallerPositionUnchanged) {
  Position root(StartFen);
  Key rootKey = root.get_key();
  std::vector<Move> line;
  StateInfo st[16];
  Position scratch(root);
  ASSERT_TRUE(play(scratch, { "e2e4", "e7e5", "g1f3", "b8c6", "f1b5" }, line, st));

  Move pv[PLY_MAX_PLUS_2];
  for (size_t i = 0; i < line.size(); i++)
    pv[i] = line[i];
  pv[line.size()] = MOVE_NONE;
  tt.insert_pv(root, pv);
  EXPECT_EQ(root.get_key(), rootKey);

  // Placeholders: no value, no bound, minus 127 plies.
  const TTEntry* e = tt.retrieve(rootKey);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->move(), line[0]);
  EXPECT_EQ(e->value(), VALUE_NONE);
  EXPECT_EQ(e->type(), VALUE_TYPE_NONE);
  EXPECT_EQ(e->depth(), Depth(-254));

  // From an empty variation and from a partial one, the whole line comes back.
  for (int known : { 0, 2 }) {
    Move out[PLY_MAX_PLUS_2];
    for (int i = 0; i < known; i++)
      out[i] = line[i];
    out[known] = MOVE_NONE;
    tt.extract_pv(root, out, PLY_MAX);
    for (size_t i = 0; i < line.size(); i++)
      EXPECT_EQ(out[i], line[i]) << "ply " << i;
    EXPECT_EQ(out[line.size()], MOVE_NONE);
  }
  EXPECT_EQ(root.get_key(), rootKey);

  // An entry whose move already matches is left alone by a later insert.
  tt.store(rootKey, Value(55), VALUE_TYPE_EXACT, Depth(10), line[0]);
  tt.insert_pv(root, pv);
  EXPECT_EQ(tt.retrieve(rootKey)->value(), Value(55));
}

TEST_F(TTTest, ExtractStopsAtIllegalMovesAndRepetitions) {
  Position root(StartFen);
  StateInfo st[16];
  std::vector<Move> line;
  Position p(root);
  ASSERT_TRUE(play(p, { "e2e4", "e7e5" }, line, st));
  Move pv[PLY_MAX_PLUS_2] = { line[0], line[1], MOVE_NONE };
  tt.insert_pv(root, pv);
  // A stale move for the position after 1.e4 e5: the black queen cannot go there.
  tt.store(p.get_key(), Value(0), VALUE_TYPE_EXACT, Depth(4), mv("d8", "d1"));

  Move out[PLY_MAX_PLUS_2] = { MOVE_NONE };
  tt.extract_pv(root, out, PLY_MAX);
  EXPECT_EQ(out[0], line[0]);
  EXPECT_EQ(out[1], line[1]);
  EXPECT_EQ(out[2], MOVE_NONE);

  // Knights out and back: the table would cycle forever; the repetition stops it
  // once the start position comes back.
  tt.clear();
  Position q(root);
  std::vector<Move> cycle;
  ASSERT_TRUE(play(q, { "g1f3", "g8f6", "f3g1", "f6g8" }, cycle, st));
  Move cyc[PLY_MAX_PLUS_2] = { cycle[0], cycle[1], cycle[2], cycle[3], MOVE_NONE };
  tt.insert_pv(root, cyc);  // the fifth position is the root again: its entry holds g1f3
  Move got[PLY_MAX_PLUS_2] = { MOVE_NONE };
  tt.extract_pv(root, got, PLY_MAX);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(got[i], cycle[i]);
  EXPECT_EQ(got[4], MOVE_NONE);
}

// Random table contents along random games: whatever extract_pv returns can be played.
TEST_F(TTTest, ExtractedMovesAreAlwaysLegal) {
  uint32_t seed = 2024;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };

  for (int game = 0; game < 20; game++) {
    tt.clear();
    Position pos(StartFen);
    StateInfo st[64];
    for (int ply = 0; ply < 40; ply++) {
      MoveStack list[MAX_MOVES];
      MoveStack* last = generate_moves(pos, list);
      if (last == list)
        break;
      // Mostly the move played next, so the table holds long lines; otherwise
      // another legal move or any move value at all.
      Move played = list[rnd() % (last - list)].move;
      unsigned r = rnd() % 8;
      Move stored = r < 6 ? played : r == 6 ? list[rnd() % (last - list)].move : Move(rnd() & 0x1FFFF);
      tt.store(pos.get_key(), Value(0), VALUE_TYPE_EXACT, Depth(2), stored);
      pos.do_move(played, st[ply]);
    }
    Position root(StartFen);
    Move out[PLY_MAX_PLUS_2] = { MOVE_NONE };
    tt.extract_pv(root, out, PLY_MAX);
    Position check(root);
    StateInfo cst[PLY_MAX_PLUS_2];
    int n = 0;
    for (; out[n] != MOVE_NONE; n++) {
      ASSERT_LE(n, PLY_MAX);
      ASSERT_TRUE(move_is_legal(check, out[n])) << "ply " << n;
      check.do_move(out[n], cst[n]);
    }
    // A shorter limit cuts the variation there.
    Move cut[PLY_MAX_PLUS_2] = { MOVE_NONE };
    tt.extract_pv(root, cut, 3);
    int m = 0;
    while (cut[m] != MOVE_NONE)
      m++;
    EXPECT_EQ(m, n < 3 ? n : 3);
  }
}

}  // namespace
