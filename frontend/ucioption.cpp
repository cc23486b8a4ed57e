// The option table: the options with their defaults and ranges, "setoption",
// and the records of values the front end hands down.
#include "frontend/ucioption.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "eval/evaluate.h"
#include "platform/system.h"
#include "search/search.h"

namespace {

enum OptionType { SPIN, COMBO, CHECK, STRING, BUTTON };

const char* const OptionTypeName[] = { "spin", "combo", "check", "string", "button" };

// The number of options made so far: the idx of the next one.
size_t option_count();

struct Option {
  std::string name, defaultValue, currentValue;
  OptionType type;
  size_t idx;
  int minValue, maxValue;
  std::vector<std::string> comboValues;

  Option() : type(STRING), idx(0), minValue(0), maxValue(0) {}

  Option(bool def, OptionType t)
    : defaultValue(def ? "1" : "0"), currentValue(def ? "1" : "0"), type(t),
      idx(option_count()), minValue(0), maxValue(0) {}

  Option(int def, int minv, int maxv)
    : defaultValue(std::to_string(def)), currentValue(std::to_string(def)), type(SPIN),
      idx(option_count()), minValue(minv), maxValue(maxv) {}

  Option(const char* def, OptionType t)
    : defaultValue(def), currentValue(def), type(t), idx(option_count()), minValue(0),
      maxValue(0) {}

  bool operator<(const Option& o) const { return idx < o.idx; }
};

typedef std::map<std::string, Option> OptionsMap;

// Ordered by name; the printed order comes from idx.
OptionsMap options;

size_t option_count() { return options.size(); }

// Each option is built only after the previous one is in the table, so idx counts up.
void add(const std::string& name, const Option& o) { options[name] = o; }

void load_defaults() {
  options.clear();
  add(OptionUseSearchLog, Option(false, CHECK));
  add(OptionSearchLogFilename, Option("SearchLog.txt", STRING));
  add(OptionBookFile, Option("book.bin", STRING));
  add(OptionMobilityMidgame, Option(100, 0, 200));
  add(OptionMobilityEndgame, Option(100, 0, 200));
  add(OptionPawnStructureMidgame, Option(100, 0, 200));
  add(OptionPawnStructureEndgame, Option(100, 0, 200));
  add(OptionPassedPawnsMidgame, Option(100, 0, 200));
  add(OptionPassedPawnsEndgame, Option(100, 0, 200));
  add(OptionSpace, Option(100, 0, 200));
  add(OptionAggressiveness, Option(100, 0, 200));
  add(OptionCowardice, Option(100, 0, 200));
  add(OptionCheckExtensionPV, Option(2, 0, 2));
  add(OptionCheckExtensionNonPV, Option(1, 0, 2));
  add(OptionSingleEvasionExtensionPV, Option(2, 0, 2));
  add(OptionSingleEvasionExtensionNonPV, Option(2, 0, 2));
  add(OptionMateThreatExtensionPV, Option(0, 0, 2));
  add(OptionMateThreatExtensionNonPV, Option(0, 0, 2));
  add(OptionPawnPushTo7thExtensionPV, Option(1, 0, 2));
  add(OptionPawnPushTo7thExtensionNonPV, Option(1, 0, 2));
  add(OptionPassedPawnExtensionPV, Option(1, 0, 2));
  add(OptionPassedPawnExtensionNonPV, Option(0, 0, 2));
  add(OptionPawnEndgameExtensionPV, Option(2, 0, 2));
  add(OptionPawnEndgameExtensionNonPV, Option(2, 0, 2));
  add(OptionRandomness, Option(0, 0, 10));
  add(OptionMinimumSplitDepth, Option(4, 4, 7));
  add(OptionMaxThreadsPerSplitPoint, Option(8, 4, 8));
  add(OptionThreads, Option(1, 1, 8));
  add(OptionHash, Option(32, 4, 8192));
  add(OptionClearHash, Option(false, BUTTON));
  add(OptionNewGame, Option(false, BUTTON));
  add(OptionPonder, Option(true, CHECK));
  add(OptionOwnBook, Option(true, CHECK));
  add(OptionMultiPV, Option(1, 1, 500));
  add(OptionUCIChess960, Option(false, CHECK));
  add(OptionUCIAnalyseMode, Option(false, CHECK));
  add(OptionZugzwangDetection, Option(false, CHECK));

  for (auto& entry : options)
    entry.second.name = entry.first;
}

void set_default(const std::string& name, int value) {
  Option& o = options[name];
  o.defaultValue = o.currentValue = std::to_string(value);
}

// Stream extraction from the current value, starting from a default-initialised value.
template <typename T>
T get_option_value(const std::string& optionName) {
  T ret = T();
  OptionsMap::const_iterator it = options.find(optionName);
  if (it == options.end())
    return ret;
  std::istringstream ss(it->second.currentValue);
  ss >> ret;
  return ret;
}

// Leading blanks, an optional sign, then decimal digits; no number reads as 0.
// Saturates instead of overflowing, so huge numbers fall out of every range.
long long leading_integer(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    i++;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    negative = (s[i++] == '-');
  long long v = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); i++)
    v = std::min<long long>(v * 10 + (s[i] - '0'), (long long)INT_MAX + 1);
  return negative ? -v : v;
}

} // namespace

void init_uci_options() {
  load_defaults();

  int cpus = cpu_count();
  set_default(OptionThreads, cpus);
  if (cpus > 7)
    set_default(OptionMinimumSplitDepth, 5);
}

void print_uci_options() {
  std::vector<Option> list;
  for (const auto& entry : options)
    list.push_back(entry.second);
  std::sort(list.begin(), list.end());

  std::ostringstream out;
  for (const Option& o : list) {
    out << "\noption name " << o.name << " type " << OptionTypeName[o.type];
    switch (o.type) {
      case CHECK:
        out << " default " << (o.defaultValue == "1" ? "true" : "false");
        break;
      case SPIN:
        out << " default " << o.defaultValue << " min " << o.minValue << " max " << o.maxValue;
        break;
      case COMBO:
        out << " default " << o.defaultValue;
        for (const std::string& v : o.comboValues)
          out << " var " << v;
        break;
      case STRING:
        out << " default " << o.defaultValue;
        break;
      case BUTTON:
        break;
    }
  }
  out << '\n';
  std::cout << out.str() << std::flush;
}

int get_option_value_int(const std::string& optionName) {
  return get_option_value<int>(optionName);
}

bool get_option_value_bool(const std::string& optionName) {
  return get_option_value<bool>(optionName);
}

std::string get_option_value_string(const std::string& optionName) {
  OptionsMap::const_iterator it = options.find(optionName);
  return it == options.end() ? std::string() : it->second.currentValue;
}

void set_option_value(const std::string& optionName, const std::string& newValue) {
  std::string v = newValue;
  if (v == "true")
    v = "1";
  else if (v == "false")
    v = "0";

  OptionsMap::iterator it = options.find(optionName);
  if (it == options.end()) {
    std::cout << "No such option: " << optionName << std::endl;
    return;
  }
  Option& o = it->second;

  if (o.type == CHECK && v != "0" && v != "1")
    return;

  if (o.type == SPIN) {
    long long n = leading_integer(v);
    if (n < o.minValue || n > o.maxValue)
      return;
  }

  o.currentValue = v;
}

void push_button(const std::string& buttonName) { set_option_value(buttonName, "true"); }

bool button_was_pressed(const std::string& buttonName) {
  if (!get_option_value_bool(buttonName))
    return false;
  set_option_value(buttonName, "false");
  return true;
}

EvalWeights read_eval_weights() {
  EvalWeights w;
  w.mobilityMidgame = get_option_value_int(OptionMobilityMidgame);
  w.mobilityEndgame = get_option_value_int(OptionMobilityEndgame);
  w.pawnStructureMidgame = get_option_value_int(OptionPawnStructureMidgame);
  w.pawnStructureEndgame = get_option_value_int(OptionPawnStructureEndgame);
  w.passedPawnsMidgame = get_option_value_int(OptionPassedPawnsMidgame);
  w.passedPawnsEndgame = get_option_value_int(OptionPassedPawnsEndgame);
  w.space = get_option_value_int(OptionSpace);
  w.aggressiveness = get_option_value_int(OptionAggressiveness);
  w.cowardice = get_option_value_int(OptionCowardice);
  w.analyseMode = get_option_value_bool(OptionUCIAnalyseMode);
  return w;
}

SearchOptions read_search_options() {
  SearchOptions o;
  button_was_pressed(OptionNewGame);  // "ucinewgame" has done its work
  o.hashMb = std::max(get_option_value_int(OptionHash), 1);
  o.clearHash = button_was_pressed(OptionClearHash);

  const struct {
    int* amount;  // [0] non-PV nodes, [1] PV nodes
    const char *nonPV, *pv;
  } extensions[] = {
    { o.checkExtension, OptionCheckExtensionNonPV, OptionCheckExtensionPV },
    { o.singleEvasionExtension, OptionSingleEvasionExtensionNonPV, OptionSingleEvasionExtensionPV },
    { o.pawnPushTo7thExtension, OptionPawnPushTo7thExtensionNonPV, OptionPawnPushTo7thExtensionPV },
    { o.passedPawnExtension, OptionPassedPawnExtensionNonPV, OptionPassedPawnExtensionPV },
    { o.pawnEndgameExtension, OptionPawnEndgameExtensionNonPV, OptionPawnEndgameExtensionPV },
    { o.mateThreatExtension, OptionMateThreatExtensionNonPV, OptionMateThreatExtensionPV },
  };
  for (const auto& e : extensions) {
    e.amount[0] = get_option_value_int(e.nonPV);
    e.amount[1] = get_option_value_int(e.pv);
  }

  o.minimumSplitDepth = get_option_value_int(OptionMinimumSplitDepth);
  o.maxThreadsPerSplitPoint = get_option_value_int(OptionMaxThreadsPerSplitPoint);
  o.threads = get_option_value_int(OptionThreads);
  o.multiPV = get_option_value_int(OptionMultiPV);
  o.ponder = get_option_value_bool(OptionPonder);
  o.chess960 = get_option_value_bool(OptionUCIChess960);
  o.zugzwangDetection = get_option_value_bool(OptionZugzwangDetection);
  o.useSearchLog = get_option_value_bool(OptionUseSearchLog);
  o.searchLogFilename = get_option_value_string(OptionSearchLogFilename);
  o.weights = read_eval_weights();
  return o;
}
