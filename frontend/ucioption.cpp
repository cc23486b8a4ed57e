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
#include "frontend/application.h"
#include "platform/system.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

enum OptionType { SPIN, COMBO, CHECK, STRING, BUTTON };

const char* const OptionTypeName[] = { "spin", "combo", "check", "string", "button" };

// The number of options made so far: the idx of the next one.
size_t option_count();

// Where an option goes besides the table: a field of a record the front end hands
// down at every search (the search's options, the evaluation's weights), or an act
// carried out the moment the option is changed (for what no search should pay).
// An option that others read by name (the book's, "Randomness") has neither.
struct Route {
  int SearchOptions::*number = nullptr;
  bool SearchOptions::*flag = nullptr;
  std::string SearchOptions::*text = nullptr;
  int (SearchOptions::*pair)[2] = nullptr;  // an extension amount: [0] non-PV, [1] PV nodes
  int pairIndex = 0;
  int EvalWeights::*weight = nullptr;
  bool EvalWeights::*weightFlag = nullptr;
  void (*act)() = nullptr;

  Route() {}
  Route(int SearchOptions::*f) : number(f) {}
  Route(bool SearchOptions::*f) : flag(f) {}
  Route(std::string SearchOptions::*f) : text(f) {}
  Route(int (SearchOptions::*f)[2], int index) : pair(f), pairIndex(index) {}
  Route(int EvalWeights::*f) : weight(f) {}
  Route(bool EvalWeights::*f) : weightFlag(f) {}
  Route(void (*a)()) : act(a) {}
};

struct Option {
  std::string name, defaultValue, currentValue;
  OptionType type;
  size_t idx;
  int minValue, maxValue;
  std::vector<std::string> comboValues;
  Route route;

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

// Stream extraction from the current value, starting from a default-initialised value.
template <typename T>
T value_of(const Option& o) {
  T ret = T();
  std::istringstream ss(o.currentValue);
  ss >> ret;
  return ret;
}

template <typename T>
T get_option_value(const std::string& optionName) {
  OptionsMap::const_iterator it = options.find(optionName);
  return it == options.end() ? T() : value_of<T>(it->second);
}

// Each option whose route is a field of these records writes its value there.
void carry(const Option& o, EvalWeights& w) {
  const Route& r = o.route;
  if (r.weight)
    w.*r.weight = value_of<int>(o);
  if (r.weightFlag)
    w.*r.weightFlag = value_of<bool>(o);
}

void carry(const Option& o, SearchOptions& s) {
  const Route& r = o.route;
  if (r.number)
    s.*r.number = value_of<int>(o);
  if (r.flag)
    s.*r.flag = value_of<bool>(o);
  if (r.text)
    s.*r.text = o.currentValue;
  if (r.pair)
    (s.*r.pair)[r.pairIndex] = value_of<int>(o);
  carry(o, s.weights);
}

// Each option is built only after the previous one is in the table, so idx counts up.
void add(const std::string& name, const Option& o, const Route& r = Route()) {
  options[name] = o;
  options[name].route = r;
}

// The acts of the options that change the engine at once: "readyok" after a
// "setoption" means the change is done, and no search pays for it.

// The table takes the size of "Hash", or the largest it can get, and says so.
void resize_table() {
  std::string notice = resize_table_to_hash_option();
  if (!notice.empty())
    std::cout << notice << std::endl;
}

// The searching threads and their evaluation caches follow "Threads".
void set_threads() { set_search_threads(get_option_value<int>(OptionThreads)); }

// A press empties the table and is released at once.
void clear_table() {
  if (button_was_pressed(OptionClearHash))
    TT.clear(cpu_count());
}

const int NonPV = 0, PV = 1;

void load_defaults() {
  options.clear();
  add(OptionUseSearchLog, Option(false, CHECK), &SearchOptions::useSearchLog);
  add(OptionSearchLogFilename, Option("SearchLog.txt", STRING), &SearchOptions::searchLogFilename);
  add(OptionBookFile, Option("book.bin", STRING));
  add(OptionMobilityMidgame, Option(100, 0, 200), &EvalWeights::mobilityMidgame);
  add(OptionMobilityEndgame, Option(100, 0, 200), &EvalWeights::mobilityEndgame);
  add(OptionPawnStructureMidgame, Option(100, 0, 200), &EvalWeights::pawnStructureMidgame);
  add(OptionPawnStructureEndgame, Option(100, 0, 200), &EvalWeights::pawnStructureEndgame);
  add(OptionPassedPawnsMidgame, Option(100, 0, 200), &EvalWeights::passedPawnsMidgame);
  add(OptionPassedPawnsEndgame, Option(100, 0, 200), &EvalWeights::passedPawnsEndgame);
  add(OptionSpace, Option(100, 0, 200), &EvalWeights::space);
  add(OptionAggressiveness, Option(100, 0, 200), &EvalWeights::aggressiveness);
  add(OptionCowardice, Option(100, 0, 200), &EvalWeights::cowardice);
  add(OptionCheckExtensionPV, Option(2, 0, 2), Route(&SearchOptions::checkExtension, PV));
  add(OptionCheckExtensionNonPV, Option(1, 0, 2), Route(&SearchOptions::checkExtension, NonPV));
  add(OptionSingleEvasionExtensionPV, Option(2, 0, 2),
      Route(&SearchOptions::singleEvasionExtension, PV));
  add(OptionSingleEvasionExtensionNonPV, Option(2, 0, 2),
      Route(&SearchOptions::singleEvasionExtension, NonPV));
  add(OptionMateThreatExtensionPV, Option(0, 0, 2), Route(&SearchOptions::mateThreatExtension, PV));
  add(OptionMateThreatExtensionNonPV, Option(0, 0, 2),
      Route(&SearchOptions::mateThreatExtension, NonPV));
  add(OptionPawnPushTo7thExtensionPV, Option(1, 0, 2),
      Route(&SearchOptions::pawnPushTo7thExtension, PV));
  add(OptionPawnPushTo7thExtensionNonPV, Option(1, 0, 2),
      Route(&SearchOptions::pawnPushTo7thExtension, NonPV));
  add(OptionPassedPawnExtensionPV, Option(1, 0, 2), Route(&SearchOptions::passedPawnExtension, PV));
  add(OptionPassedPawnExtensionNonPV, Option(0, 0, 2),
      Route(&SearchOptions::passedPawnExtension, NonPV));
  add(OptionPawnEndgameExtensionPV, Option(2, 0, 2), Route(&SearchOptions::pawnEndgameExtension, PV));
  add(OptionPawnEndgameExtensionNonPV, Option(2, 0, 2),
      Route(&SearchOptions::pawnEndgameExtension, NonPV));
  add(OptionRandomness, Option(0, 0, 10));
  add(OptionMinimumSplitDepth, Option(4, 4, 7), &SearchOptions::minimumSplitDepth);
  add(OptionMaxThreadsPerSplitPoint, Option(8, 4, 8), &SearchOptions::maxThreadsPerSplitPoint);
  add(OptionThreads, Option(1, 1, MAX_THREADS), set_threads);
  add(OptionHash, Option(32, 4, 8192), resize_table);
  add(OptionClearHash, Option(false, BUTTON), clear_table);
  add(OptionNewGame, Option(false, BUTTON));
  add(OptionPonder, Option(true, CHECK), &SearchOptions::ponder);
  add(OptionOwnBook, Option(true, CHECK));
  add(OptionMultiPV, Option(1, 1, 500), &SearchOptions::multiPV);
  add(OptionUCIChess960, Option(false, CHECK), &SearchOptions::chess960);
  add(OptionUCIAnalyseMode, Option(false, CHECK), &EvalWeights::analyseMode);
  add(OptionZugzwangDetection, Option(false, CHECK), &SearchOptions::zugzwangDetection);

  for (auto& entry : options)
    entry.second.name = entry.first;
}

void set_default(const std::string& name, int value) {
  Option& o = options[name];
  o.defaultValue = o.currentValue = std::to_string(value);
}

} // namespace

bool read_leading_int(const std::string& text, int& n) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = (text[i++] == '-');
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
    return false;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++)
    v = std::min<long long>(v * 10 + (text[i] - '0'), (long long)INT_MAX + 1);
  v = negative ? -v : v;
  n = int(std::max<long long>(std::min<long long>(v, INT_MAX), INT_MIN));
  return true;
}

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
    int n = 0;  // no number reads as 0
    read_leading_int(v, n);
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

void change_option(const std::string& optionName, const std::string& newValue) {
  set_option_value(optionName, newValue);
  OptionsMap::const_iterator it = options.find(optionName);
  if (it != options.end() && it->second.route.act)
    it->second.route.act();
}

void change_option(const std::string& buttonName) { change_option(buttonName, "true"); }

EvalWeights read_eval_weights() {
  EvalWeights w;
  for (const auto& entry : options)
    carry(entry.second, w);
  return w;
}

SearchOptions read_search_options() {
  SearchOptions o;
  button_was_pressed(OptionNewGame);  // "ucinewgame" has done its work
  for (const auto& entry : options)
    carry(entry.second, o);
  return o;
}
