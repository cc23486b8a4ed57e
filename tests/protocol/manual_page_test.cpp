// The manual page (docs/varnic.6) against the engine itself: every option the
// engine lists for "uci" has an entry with its type, range and default, and no
// entry names an option the engine lacks; the benchmark's field ranges are the ones
// its messages give; the page names this version; and it renders without a warning.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol/harness.h"
#include "tests/protocol/regex.h"

namespace {

const std::string PagePath = std::string(VARNIC_SOURCE_DIR) + "/docs/varnic.6";

// Options whose default depends on the processors the engine may use: the page
// describes it in words ("default: ...") instead of a value.
const std::set<std::string> MachineDependentDefaults = { "Threads", "Minimum Split Depth" };

struct OptionEntry {
  std::string type, defaultValue;
  bool hasDefault = false, defaultInWords = false, hasRange = false;
  int min = 0, max = 0;
};

std::string read_page() {
  std::ifstream in(PagePath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of one section, from ".SH name" to the next ".SH".
std::vector<std::string> section(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0)
      inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

std::string unescape(std::string s) {
  for (size_t p; (p = s.find("\\-")) != std::string::npos;)
    s.replace(p, 2, "-");
  return s;
}

// The entries of the OPTIONS section: .BR "Name" " (type[, min\(enmax][, default X])"
// with "default: words" for a default that depends on the machine. Names that
// appear twice are returned in duplicates.
std::map<std::string, OptionEntry> page_options(const std::string& page,
                                                std::vector<std::string>& duplicates) {
  const std::regex entry(
      "^\\.BR \"([^\"]+)\" \" \\(([a-z]+)(, (-?[0-9]+)\\\\\\(en(-?[0-9]+))?(, default(:?) (.*))?\\)\"$");
  std::map<std::string, OptionEntry> options;
  for (const std::string& line : section(page, "OPTIONS")) {
    std::smatch m;
    if (!std::regex_match(line, m, entry))
      continue;
    OptionEntry e;
    e.type = m[2];
    e.hasRange = m[3].matched;
    if (e.hasRange) {
      e.min = std::stoi(m[4]);
      e.max = std::stoi(m[5]);
    }
    e.hasDefault = m[6].matched;
    e.defaultInWords = m[7].length() > 0;
    e.defaultValue = unescape(m[8]);
    const std::string name = unescape(m[1]);
    if (options.count(name))
      duplicates.push_back(name);
    options[name] = e;
  }
  return options;
}

// The engine's own list: "option name N type T [default D] [min A max B]".
std::map<std::string, OptionEntry> engine_options() {
  harness::RunResult r = harness::run({}, "uci\nquit\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::regex line("^option name (.+) type ([a-z]+)( default (.*?))?( min (-?[0-9]+) max (-?[0-9]+))?$");
  std::map<std::string, OptionEntry> options;
  for (const std::string& l : r.output) {
    std::smatch m;
    if (!std::regex_match(l, m, line))
      continue;
    OptionEntry e;
    e.type = m[2];
    e.hasDefault = m[3].matched;
    e.defaultValue = m[4];
    e.hasRange = m[5].matched;
    if (e.hasRange) {
      e.min = std::stoi(m[6]);
      e.max = std::stoi(m[7]);
    }
    options[m[1]] = e;
  }
  return options;
}

TEST(ManualPage, ListsEveryOptionOfTheEngineAsTheEngineDefinesIt) {
  const std::string page = read_page();
  ASSERT_FALSE(page.empty()) << "cannot read " << PagePath;
  std::vector<std::string> duplicates;
  const std::map<std::string, OptionEntry> documented = page_options(page, duplicates);
  const std::map<std::string, OptionEntry> engine = engine_options();
  ASSERT_GT(engine.size(), 30u);
  EXPECT_TRUE(duplicates.empty()) << "listed twice: " << harness::join(duplicates);

  for (const auto& [name, e] : engine) {
    SCOPED_TRACE(name);
    auto it = documented.find(name);
    if (it == documented.end()) {
      ADD_FAILURE() << "option missing from the page";
      continue;
    }
    const OptionEntry& d = it->second;
    EXPECT_EQ(d.type, e.type);
    EXPECT_EQ(d.hasRange, e.hasRange);
    EXPECT_EQ(d.min, e.min);
    EXPECT_EQ(d.max, e.max);
    EXPECT_EQ(d.hasDefault, e.hasDefault);
    if (MachineDependentDefaults.count(name))
      EXPECT_TRUE(d.defaultInWords) << "a default that depends on the machine, told in words";
    else {
      EXPECT_FALSE(d.defaultInWords);
      EXPECT_EQ(d.defaultValue, e.defaultValue);
    }
  }
  for (const auto& [name, d] : documented)
    EXPECT_TRUE(engine.count(name)) << "the page lists \"" << name << "\", which the engine lacks";
}

// "bench" tells its bounds in its error messages; the page's field entries
// (".I hash" and a line with "min\(enmax") must give the same.
TEST(ManualPage, GivesTheBenchmarksFieldRanges) {
  const std::string page = read_page();
  ASSERT_FALSE(page.empty()) << "cannot read " << PagePath;
  const struct {
    std::string pageText;  // the page's text that the range must follow
    std::vector<std::string> args;
  } cases[] = {
    { ".I hash\n", { "bench", "2", "1" } },
    { ".I threads\n", { "bench", "16", "0" } },
    { "to\n.I limit\nplies (", { "bench", "16", "1", "-1", "default", "perft" } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(harness::join(c.args));
    harness::RunResult r = harness::run(c.args, "");
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.errors, m, std::regex("between (-?[0-9]+) and (-?[0-9]+)\n")))
        << r.errors;
    const std::string range = std::string(m[1]) + "\\(en" + std::string(m[2]);
    size_t at = page.find(c.pageText);
    ASSERT_NE(at, std::string::npos) << c.pageText;
    const std::string after = page.substr(at + c.pageText.size(), 120);
    std::smatch p;
    ASSERT_TRUE(std::regex_search(after, p, std::regex("-?[0-9]+\\\\\\(en-?[0-9]+"))) << after;
    EXPECT_EQ(p.str(), range) << after;
  }
}

TEST(ManualPage, HasTheUsualSectionsAndNamesThisVersion) {
  const std::string page = read_page();
  ASSERT_FALSE(page.empty()) << "cannot read " << PagePath;
  EXPECT_NE(page.find("\n.TH VARNIC 6 "), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex("\n\\.TH VARNIC 6 \"[^\"]+\" \"([^\"]+)\"")));
  EXPECT_EQ(m.str(1), "Varnic " VARNIC_VERSION);
  for (const char* name :
       { "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES" })
    EXPECT_FALSE(section(page, name).empty()) << name;
}

// Runs a shell command; returns its exit status and fills output with what it
// wrote (standard error is merged by the command itself where wanted).
int shell(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As "man -l" shows it, with every warning switched on, and as lintian checks a
// packaged page. Only where groff is installed.
TEST(ManualPage, RendersWithoutWarnings) {
  std::string out;
  if (shell("command -v groff", out) != 0)
    GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(shell("groff -ww -man -Tutf8 '" + PagePath + "' 2>&1 >/dev/null", out), 0) << out;
  EXPECT_EQ(out, "");
  if (shell("command -v man", out) == 0) {
    EXPECT_EQ(shell("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" +
                        PagePath + "' 2>&1 >/dev/null",
                    out),
              0)
        << out;
    EXPECT_EQ(out, "");
  }
}

}  // namespace
