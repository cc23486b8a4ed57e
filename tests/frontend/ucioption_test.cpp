// The option table: printing, defaults, the rules of setoption, buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ucioption.h"
#include "platform/system.h"
#include "tests/frontend/expected_options.h"

namespace {

// Exercises the option table through its text interface: values go in by name with
// set_option_value or push_button, and come back as text, number or flag, or as the printed option
// list. The table is global, so the tests depend on SetUp resetting it, and those that try many
// values reset it again between cases. Messages go to standard output, which the two helpers
// capture and return for comparison.
class OptionTable : public ::testing::Test {
protected:
  // Every test starts from the defaults.
  void SetUp() override { init_uci_options(); }

  static std::string printed() {
    testing::internal::CaptureStdout();
    print_uci_options();
    return testing::internal::GetCapturedStdout();
  }

  // Returns what the assignment printed, which is empty unless the name is unknown; the assignment
  // itself stays in effect for later checks.
  static std::string message_of(const std::string& name, const std::string& value) {
    testing::internal::CaptureStdout();
    set_option_value(name, value);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(OptionTable, PrintsAllOptionsInOrderEachAfterANewline) {
  std::string expected;
  // The expected lines depend on the processor count because the defaults of some options, such as
  // Threads, are derived from it.
  for (const std::string& line : expected_option_lines(cpu_count()))
    expected += "\n" + line;
  // Newlines come before the lines, so the last one needs its own terminator.
  expected += "\n";
  EXPECT_EQ(printed(), expected);
}

TEST_F(OptionTable, PrintsDefaultsNotCurrentValues) {
  set_option_value(OptionHash, "64");
  set_option_value(OptionPonder, "false");
  std::string out = printed();
  // The newline in the searched text pins the end of the line, so a longer maximum starting with
  // 8192 would not match.
  EXPECT_NE(out.find("option name Hash type spin default 32 min 4 max 8192\n"), std::string::npos);
  EXPECT_NE(out.find("option name Ponder type check default true\n"), std::string::npos);
}

TEST_F(OptionTable, DefaultsReadBackAsEveryType) {
  EXPECT_EQ(get_option_value_int(OptionHash), 32);
  EXPECT_EQ(get_option_value_int(OptionCheckExtensionNonPV), 1);
  EXPECT_EQ(get_option_value_int(OptionThreads), cpu_count());
  // With 8 processors the default is 5, with 7 or fewer it is 4.
  EXPECT_EQ(get_option_value_int(OptionMinimumSplitDepth), cpu_count() > 7 ? 5 : 4);
  EXPECT_TRUE(get_option_value_bool(OptionOwnBook));
  EXPECT_FALSE(get_option_value_bool(OptionUCIChess960));
  EXPECT_EQ(get_option_value_string(OptionBookFile), "book.bin");
  // Flags are held as "1" and "0", although they are printed and set as true and false.
  EXPECT_EQ(get_option_value_string(OptionPonder), "1");
  EXPECT_EQ(get_option_value_string(OptionUseSearchLog), "0");
  EXPECT_FALSE(button_was_pressed(OptionClearHash));
}

TEST_F(OptionTable, MissingOptionsReadAsZeroFalseAndEmpty) {
  // Hash holds 32 and Ponder is true, so 0 and false here also show that a name in the wrong case
  // does not find the real option.
  EXPECT_EQ(get_option_value_int("hash"), 0);
  EXPECT_FALSE(get_option_value_bool("ponder"));
  EXPECT_EQ(get_option_value_string("Nonexistent"), "");
  EXPECT_FALSE(button_was_pressed("No Button"));
}

// One assignment made on a fresh table; when the value is refused, stored is the option's default.
struct SetCase {
  const char* name;
  const char* value;
  const char* stored;  // current value text afterwards
};

TEST_F(OptionTable, SetOptionValueRules) {
  const SetCase cases[] = {
    { OptionHash, "9000", "32" },  // above the range: ignored
    { OptionHash, "4", "4" },      // the bound itself is accepted
    { OptionHash, "3", "32" },     // below the range
    { OptionHash, "8192", "8192" },
    { OptionHash, "64MB", "64MB" },                // leading number 64, text kept as given
    { OptionHash, "  16", "  16" },                // leading blanks skipped for the range test
    { OptionHash, "99999999999999999999", "32" },  // far too large: no overflow into range
    { OptionHash, "-4", "32" },
    { OptionMultiPV, "abc", "1" },       // no number reads as 0, below 1
    { OptionRandomness, "abc", "abc" },  // ... and 0 is inside Randomness' range
    { OptionRandomness, "+7", "+7" },
    { OptionPonder, "false", "0" },
    { OptionPonder, "False", "1" },  // not a flag: ignored
    { OptionPonder, "2", "1" },
    { OptionUCIChess960, "true", "1" },
    { OptionUCIChess960, "1", "1" },
    { OptionBookFile, "my book.bin", "my book.bin" },
    { OptionBookFile, "true", "1" },  // flag words are turned into 1/0 for every type
    { OptionBookFile, "false", "0" },
    { OptionBookFile, "", "" },
    { OptionSearchLogFilename, "TRUE", "TRUE" },
    { OptionClearHash, "xyz", "xyz" },  // buttons store anything
  };
  // Without a reset for each case, a refused value would leave the previous case's text behind:
  // "3" after "4" would read back as "4", not "32".
  for (const SetCase& c : cases) {
    init_uci_options();
    // A refused value is dropped silently, so the output is empty for accepted and ignored values
    // alike.
    EXPECT_EQ(message_of(c.name, c.value), "") << c.name << " = " << c.value;
    EXPECT_EQ(get_option_value_string(c.name), c.stored) << c.name << " = " << c.value;
  }
}

// Conversion happens when the value is read, whatever the option's type: the leading number counts
// and the rest is ignored, so "12 monkeys" in a file name option reads as 12.
TEST_F(OptionTable, NumbersAreReadWithStreamExtraction) {
  set_option_value(OptionHash, "64MB");
  EXPECT_EQ(get_option_value_int(OptionHash), 64);
  set_option_value(OptionBookFile, "12 monkeys");
  EXPECT_EQ(get_option_value_int(OptionBookFile), 12);
  EXPECT_FALSE(get_option_value_bool(OptionSearchLogFilename));  // "SearchLog.txt" is no number
}

TEST_F(OptionTable, UnknownNamesAreReportedAndMatchedExactly) {
  const char* names[] = { "hash", "Foo", "Clear  Hash", " Hash", "Hash ", "", "ownbook" };
  // The message repeats the name unchanged, including stray blanks or nothing at all.
  for (const char* name : names)
    EXPECT_EQ(message_of(name, "1"), "No such option: " + std::string(name) + "\n") << name;
  EXPECT_EQ(get_option_value_int(OptionHash), 32);
  EXPECT_TRUE(get_option_value_bool(OptionOwnBook));
}

TEST_F(OptionTable, ButtonsLatchUntilRead) {
  push_button(OptionClearHash);
  // Reading the text does not release the button; only button_was_pressed does, which is why the
  // second call below returns false.
  EXPECT_EQ(get_option_value_string(OptionClearHash), "1");
  EXPECT_FALSE(button_was_pressed(OptionNewGame));  // buttons are independent
  EXPECT_TRUE(button_was_pressed(OptionClearHash));
  EXPECT_FALSE(button_was_pressed(OptionClearHash));
  EXPECT_EQ(get_option_value_string(OptionClearHash), "0");

  // A press is a latch and not a count: two presses are used up by a single read.
  push_button(OptionNewGame);
  push_button(OptionNewGame);
  EXPECT_TRUE(button_was_pressed(OptionNewGame));
  EXPECT_FALSE(button_was_pressed(OptionNewGame));

  // Pressing a value option sets it like "true".
  push_button(OptionBookFile);
  EXPECT_EQ(get_option_value_string(OptionBookFile), "1");

  testing::internal::CaptureStdout();
  push_button("Nonexistent Button");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No such option: Nonexistent Button\n");
}

// Resetting also drops a press that nobody has read yet.
TEST_F(OptionTable, ReinitialisingRestoresDefaults) {
  set_option_value(OptionHash, "128");
  push_button(OptionClearHash);
  init_uci_options();
  EXPECT_EQ(get_option_value_int(OptionHash), 32);
  EXPECT_FALSE(button_was_pressed(OptionClearHash));
}

}  // namespace
