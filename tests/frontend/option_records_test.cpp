// The records the front end hands down: every option lands in its own field (the
// values differ from each other and from the defaults, so a swapped or forgotten
// field shows), and the buttons are released.
#include <gtest/gtest.h>

#include <string>

#include "eval/evaluate.h"
#include "frontend/ucioption.h"
#include "search/search.h"

namespace {

// Options are set as text through set_option_value, gathered by read_eval_weights or
// read_search_options into a record, and the record's fields are compared with the numbers that
// went in. The option table is state shared by the whole process, so the fixture puts the defaults
// back both before and after each test; otherwise an altered weight would leak into whatever runs
// next.
class OptionRecords : public ::testing::Test {
protected:
  void SetUp() override { init_uci_options(); }
  void TearDown() override { init_uci_options(); }
};

TEST_F(OptionRecords, EvalWeightsCarryTheTenOptions) {
  // The order here must match got[] below, since the index alone ties an option to its field.
  const char* const names[] = { OptionMobilityMidgame,
                                OptionMobilityEndgame,
                                OptionPawnStructureMidgame,
                                OptionPawnStructureEndgame,
                                OptionPassedPawnsMidgame,
                                OptionPassedPawnsEndgame,
                                OptionSpace,
                                OptionAggressiveness,
                                OptionCowardice };
  // Gives 101 to the first name and 109 to the last, so a mismatch tells which field received
  // which option: space, at index 6, must read 107.
  for (int i = 0; i < 9; i++)
    set_option_value(names[i], std::to_string(101 + i));
  set_option_value(OptionUCIAnalyseMode, "true");

  EvalWeights w = read_eval_weights();
  const int got[] = { w.mobilityMidgame,
                      w.mobilityEndgame,
                      w.pawnStructureMidgame,
                      w.pawnStructureEndgame,
                      w.passedPawnsMidgame,
                      w.passedPawnsEndgame,
                      w.space,
                      w.aggressiveness,
                      w.cowardice };
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(got[i], 101 + i) << names[i];
  EXPECT_TRUE(w.analyseMode);

  // The defaults are the engine's own weights, as a default record has them.
  init_uci_options();
  // The first record is read from the freshly reset options, while plain holds only what its own
  // default initialisation gives.
  EvalWeights d = read_eval_weights(), plain;
  EXPECT_EQ(d.mobilityMidgame, plain.mobilityMidgame);
  EXPECT_EQ(d.cowardice, plain.cowardice);
  EXPECT_EQ(d.analyseMode, plain.analyseMode);
}

TEST_F(OptionRecords, SearchOptionsCarryTheTable) {
  // Each pair differs, so PV and non-PV cannot be swapped unseen.
  set_option_value(OptionCheckExtensionNonPV, "2");
  set_option_value(OptionCheckExtensionPV, "0");
  set_option_value(OptionSingleEvasionExtensionNonPV, "0");
  set_option_value(OptionSingleEvasionExtensionPV, "1");
  set_option_value(OptionMateThreatExtensionNonPV, "1");
  set_option_value(OptionMateThreatExtensionPV, "2");
  set_option_value(OptionPawnPushTo7thExtensionNonPV, "1");
  set_option_value(OptionPawnPushTo7thExtensionPV, "0");
  set_option_value(OptionPassedPawnExtensionNonPV, "0");
  set_option_value(OptionPassedPawnExtensionPV, "2");
  set_option_value(OptionPawnEndgameExtensionNonPV, "2");
  set_option_value(OptionPawnEndgameExtensionPV, "1");
  set_option_value(OptionMinimumSplitDepth, "5");
  set_option_value(OptionMaxThreadsPerSplitPoint, "6");
  set_option_value(OptionMultiPV, "7");
  // Ponder is true by default, so only false can show that the field was carried over;
  // UCI_Chess960 and the search log flag start as false and are set to true for the same reason.
  set_option_value(OptionPonder, "false");
  set_option_value(OptionUCIChess960, "true");
  set_option_value(OptionZugzwangDetection, "true");
  set_option_value(OptionUseSearchLog, "true");
  set_option_value(OptionSearchLogFilename, "my search.log");
  // One evaluation weight is enough to show that read_search_options fills the nested weights
  // record too.
  set_option_value(OptionMobilityEndgame, "150");

  SearchOptions o = read_search_options();
  // Rows follow the order of got[], and columns are non-PV then PV: the first row, { 2, 0 }, is
  // the check extension set to "2" and "0" above.
  const int expected[6][2] = { { 2, 0 }, { 0, 1 }, { 1, 2 }, { 1, 0 }, { 0, 2 }, { 2, 1 } };
  const SearchRules& r = o.rules;
  const Depth* got[6] = { r.CheckExtension,         r.SingleEvasionExtension, r.MateThreatExtension,
                          r.PawnPushTo7thExtension, r.PassedPawnExtension,    r.PawnEndgameExtension };
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(got[i][0], expected[i][0]) << "extension " << i << ", non-PV";
    EXPECT_EQ(got[i][1], expected[i][1]) << "extension " << i << ", PV";
  }
  EXPECT_EQ(o.minimumSplitDepth, 5);
  EXPECT_EQ(o.maxThreadsPerSplitPoint, 6);
  EXPECT_EQ(o.multiPV, 7);
  EXPECT_FALSE(o.ponder);
  EXPECT_TRUE(o.chess960);
  EXPECT_TRUE(o.rules.ZugDetection);
  EXPECT_TRUE(o.useSearchLog);
  EXPECT_EQ(o.searchLogFilename, "my search.log");
  EXPECT_EQ(o.weights.mobilityEndgame, 150);
}

}  // namespace
