#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ucioption.h"
#include "platform/system.h"
#include "tests/frontend/expected_options.h"

namespace {

class OptionTable : public ::testing::Test {
protected:
  // Every test starts from the defaults.
  void SetUp() override { init_uci_options(); }

  static std::string printed() {
    testing::internal::CaptureStdout();
    print_uci_options();
    return testing::internal::GetCapturedStdout();
  }

  static std::string message_of(const std::string& name, const std::string& value) {
    testing::internal::CaptureStdout();
    set_option_value(name, value);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(OptionTable, PrintsAllOptionsInOrderEachAfterANewline) {
  std::string expected;
  for (const std::string& line : expected_option_lines(cpu_count()))
    expected += "\n" + line;
  expected += "\n";
  EXPECT_EQ(printed(), expected);
}

TEST_F(OptionTable, PrintsDefaultsNotCurrentValues) {
  set_option_value("Hash", "64");
  set_option_value("Ponder", "false");
  std::string out = printed();
  EXPECT_NE(out.find("option name Hash type spin default 32 min 4 max 8192\n"), std::string::npos);
  EXPECT_NE(out.find("option name Ponder type check default true\n"), std::string::npos);
}

TEST_F(OptionTable, DefaultsReadBackAsEveryType) {
  EXPECT_EQ(get_option_value_int("Hash"), 32);
  EXPECT_EQ(get_option_value_int("Check Extension (non-PV nodes)"), 1);
  EXPECT_EQ(get_option_value_int("Threads"), cpu_count());
  EXPECT_EQ(get_option_value_int("Minimum Split Depth"), cpu_count() > 7 ? 7 : 4);
  EXPECT_TRUE(get_option_value_bool("OwnBook"));
  EXPECT_FALSE(get_option_value_bool("UCI_Chess960"));
  EXPECT_EQ(get_option_value_string("Book File"), "book.bin");
  EXPECT_EQ(get_option_value_string("Ponder"), "1");
  EXPECT_EQ(get_option_value_string("Use Search Log"), "0");
  EXPECT_FALSE(button_was_pressed("Clear Hash"));
}

TEST_F(OptionTable, MissingOptionsReadAsZeroFalseAndEmpty) {
  EXPECT_EQ(get_option_value_int("hash"), 0);
  EXPECT_FALSE(get_option_value_bool("ponder"));
  EXPECT_EQ(get_option_value_string("Nonexistent"), "");
  EXPECT_FALSE(button_was_pressed("No Button"));
}

struct SetCase {
  const char* name;
  const char* value;
  const char* stored;  // current value text afterwards
};

TEST_F(OptionTable, SetOptionValueRules) {
  const SetCase cases[] = {
    { "Hash", "9000", "32" },              // above the range: ignored
    { "Hash", "4", "4" },                  // the bound itself is accepted
    { "Hash", "3", "32" },                 // below the range
    { "Hash", "8192", "8192" },
    { "Hash", "64MB", "64MB" },            // leading number 64, text kept as given
    { "Hash", "  16", "  16" },            // leading blanks skipped for the range test
    { "Hash", "99999999999999999999", "32" },  // far too large: no overflow into range
    { "Hash", "-4", "32" },
    { "MultiPV", "abc", "1" },             // no number reads as 0, below 1
    { "Randomness", "abc", "abc" },        // ... and 0 is inside Randomness' range
    { "Randomness", "+7", "+7" },
    { "Ponder", "false", "0" },
    { "Ponder", "False", "1" },            // not a flag: ignored
    { "Ponder", "2", "1" },
    { "UCI_Chess960", "true", "1" },
    { "UCI_Chess960", "1", "1" },
    { "Book File", "my book.bin", "my book.bin" },
    { "Book File", "true", "1" },          // flag words are turned into 1/0 for every type
    { "Book File", "false", "0" },
    { "Book File", "", "" },
    { "Search Log Filename", "TRUE", "TRUE" },
    { "Clear Hash", "xyz", "xyz" },        // buttons store anything
  };
  for (const SetCase& c : cases) {
    init_uci_options();
    EXPECT_EQ(message_of(c.name, c.value), "") << c.name << " = " << c.value;
    EXPECT_EQ(get_option_value_string(c.name), c.stored) << c.name << " = " << c.value;
  }
}

TEST_F(OptionTable, NumbersAreReadWithStreamExtraction) {
  set_option_value("Hash", "64MB");
  EXPECT_EQ(get_option_value_int("Hash"), 64);
  set_option_value("Book File", "12 monkeys");
  EXPECT_EQ(get_option_value_int("Book File"), 12);
  EXPECT_FALSE(get_option_value_bool("Search Log Filename"));  // "SearchLog.txt" is no number
}

TEST_F(OptionTable, UnknownNamesAreReportedAndMatchedExactly) {
  const char* names[] = { "hash", "Foo", "Clear  Hash", " Hash", "Hash ", "", "ownbook" };
  for (const char* name : names)
    EXPECT_EQ(message_of(name, "1"), "No such option: " + std::string(name) + "\n") << name;
  EXPECT_EQ(get_option_value_int("Hash"), 32);
  EXPECT_TRUE(get_option_value_bool("OwnBook"));
}

TEST_F(OptionTable, ButtonsLatchUntilRead) {
  push_button("Clear Hash");
  EXPECT_EQ(get_option_value_string("Clear Hash"), "1");
  EXPECT_FALSE(button_was_pressed("New Game"));  // buttons are independent
  EXPECT_TRUE(button_was_pressed("Clear Hash"));
  EXPECT_FALSE(button_was_pressed("Clear Hash"));
  EXPECT_EQ(get_option_value_string("Clear Hash"), "0");

  push_button("New Game");
  push_button("New Game");
  EXPECT_TRUE(button_was_pressed("New Game"));
  EXPECT_FALSE(button_was_pressed("New Game"));

  // Pressing a value option sets it like "true".
  push_button("Book File");
  EXPECT_EQ(get_option_value_string("Book File"), "1");

  testing::internal::CaptureStdout();
  push_button("Nonexistent Button");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No such option: Nonexistent Button\n");
}

TEST_F(OptionTable, ReinitialisingRestoresDefaults) {
  set_option_value("Hash", "128");
  push_button("Clear Hash");
  init_uci_options();
  EXPECT_EQ(get_option_value_int("Hash"), 32);
  EXPECT_FALSE(button_was_pressed("Clear Hash"));
}

} // namespace
