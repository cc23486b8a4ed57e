// The option table: the options with their defaults and ranges, "setoption",
// and the records of values the front end hands down.
#include "frontend/ucioption.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "eval/evaluate.h"
#include "frontend/application.h"
#include "frontend/uci.h"
#include "platform/system.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

enum OptionType { SPIN, COMBO, CHECK, STRING, BUTTON };

// Indexed by OptionType, so the names must stay in the order of the enumerators.
const char* const OptionTypeName[] = { "spin", "combo", "check", "string", "button" };

struct Option;

// The number of options made so far: the idx of the next one.
size_t option_count();

// A value as the records take it: stream extraction from the text (a default value
// where none reads), a depth in half-plies from its number, a text as it is.
template <typename T>
T converted(const std::string& text) {
  T ret = T();
  std::istringstream ss(text);
  ss >> ret;
  return ret;
}

template <>
Depth converted<Depth>(const std::string& text) {
  return Depth(converted<int>(text));
}

template <>
std::string converted<std::string>(const std::string& text) {
  return text;
}

// The records inside the search's options that a row may name a field of; a field
// of any other record does not compile.
SearchOptions& part(SearchOptions& o, SearchOptions*) { return o; }
SearchRules& part(SearchOptions& o, SearchRules*) { return o.rules; }
EvalWeights& part(SearchOptions& o, EvalWeights*) { return o.weights; }

// Where an option goes besides the table, named in its row: a field of the record
// handed to every search (its options, with the rules' settings and the evaluation's
// weights inside; writing the row and the field is all it takes, whatever the
// field's type), an act carried out the moment the option is changed (for what no
// search should pay), or ReadByName for the few the front end reads by name where it
// needs them (the book's, "Randomness"). A row without one of the three does not
// compile: no route is there by default.
class Route {
public:
  template <class Record, typename T>
  Route(T Record::*field)
      : write([field](const std::string& v, SearchOptions& o) {
          part(o, static_cast<Record*>(nullptr)).*field = converted<T>(v);
        }) {}

  // One of a pair of fields, [0] at non-PV and [1] at PV nodes (the extensions).
  template <class Record, typename T>
  Route(T (Record::*pair)[2], int index)
      : write([pair, index](const std::string& v, SearchOptions& o) {
          (part(o, static_cast<Record*>(nullptr)).*pair)[index] = converted<T>(v);
        }) {}

  Route(void (*a)()) : act(a) {}

  static Route read_by_name() { return Route(); }

  void carry(const std::string& value, SearchOptions& o) const {
    if (write)
      write(value, o);
  }

  void (*act)() = nullptr;

private:
  Route() {}
  std::function<void(const std::string&, SearchOptions&)> write;
};

const Route ReadByName = Route::read_by_name();

struct Option {
  std::string name, defaultValue, currentValue;
  OptionType type;
  size_t idx;
  int minValue, maxValue;
  std::vector<std::string> comboValues;
  Route route = ReadByName;

  Option(bool def, OptionType t)
      : defaultValue(def ? "1" : "0"), currentValue(def ? "1" : "0"), type(t), idx(option_count()),
        minValue(0), maxValue(0) {}

  Option(int def, int minv, int maxv)
      : defaultValue(std::to_string(def)), currentValue(std::to_string(def)), type(SPIN), idx(option_count()),
        minValue(minv), maxValue(maxv) {}

  Option(const char* def, OptionType t)
      : defaultValue(def), currentValue(def), type(t), idx(option_count()), minValue(0), maxValue(0) {}

  // Sorting by idx brings back the order of creation, which the map's ordering by name loses.
  bool operator<(const Option& o) const { return idx < o.idx; }
};

typedef std::map<std::string, Option> OptionsMap;

// Ordered by name; the printed order comes from idx.
OptionsMap options;

size_t option_count() { return options.size(); }

template <typename T>
T get_option_value(const std::string& optionName) {
  OptionsMap::const_iterator it = options.find(optionName);
  return it == options.end() ? T() : converted<T>(it->second.currentValue);
}

// Each option is built only after the previous one is in the table, so idx counts up.
// The route is not optional: every row says where its value goes.
void add(const std::string& name, Option o, const Route& r) {
  o.name = name;
  o.route = r;
  options.insert({ name, o });
}

// The acts of the options that change the engine at once: "readyok" after a
// "setoption" means the change is done, and no search pays for it.

// The table takes the size of "Hash", or the largest it can get, and says so.
void resize_table() {
  std::string notice = resize_table_to_hash_option();
  if (!notice.empty())
    std::cout << notice << std::endl;
}

// The searching threads and their evaluation caches follow "Threads", or as many
// as can, and say so.
void set_threads() {
  std::string notice = set_threads_to_option();
  if (!notice.empty())
    std::cout << notice << std::endl;
}

// A press empties the table and is released at once.
void clear_table() {
  if (button_was_pressed(OptionClearHash))
    TT.clear(cpu_count());
}

// A press does what "ucinewgame" does (which presses it): the piece-square tables
// drawn again under "Randomness", the start position set up. Released at once.
void new_game() {
  if (button_was_pressed(OptionNewGame))
    start_new_game();
}

const int NonPV = 0, PV = 1;

void load_defaults() {
  options.clear();
  add(OptionUseSearchLog, Option(false, CHECK), &SearchOptions::useSearchLog);
  add(OptionSearchLogFilename, Option("SearchLog.txt", STRING), &SearchOptions::searchLogFilename);
  add(OptionBookFile, Option("book.bin", STRING), ReadByName);
  add(OptionMobilityMidgame, Option(100, 0, 200), &EvalWeights::mobilityMidgame);
  add(OptionMobilityEndgame, Option(100, 0, 200), &EvalWeights::mobilityEndgame);
  add(OptionPawnStructureMidgame, Option(100, 0, 200), &EvalWeights::pawnStructureMidgame);
  add(OptionPawnStructureEndgame, Option(100, 0, 200), &EvalWeights::pawnStructureEndgame);
  add(OptionPassedPawnsMidgame, Option(100, 0, 200), &EvalWeights::passedPawnsMidgame);
  add(OptionPassedPawnsEndgame, Option(100, 0, 200), &EvalWeights::passedPawnsEndgame);
  add(OptionSpace, Option(100, 0, 200), &EvalWeights::space);
  add(OptionAggressiveness, Option(100, 0, 200), &EvalWeights::aggressiveness);
  add(OptionCowardice, Option(100, 0, 200), &EvalWeights::cowardice);
  add(OptionCheckExtensionPV, Option(2, 0, 2), Route(&SearchRules::CheckExtension, PV));
  add(OptionCheckExtensionNonPV, Option(1, 0, 2), Route(&SearchRules::CheckExtension, NonPV));
  add(OptionSingleEvasionExtensionPV, Option(2, 0, 2), Route(&SearchRules::SingleEvasionExtension, PV));
  add(OptionSingleEvasionExtensionNonPV, Option(2, 0, 2), Route(&SearchRules::SingleEvasionExtension, NonPV));
  add(OptionMateThreatExtensionPV, Option(0, 0, 2), Route(&SearchRules::MateThreatExtension, PV));
  add(OptionMateThreatExtensionNonPV, Option(0, 0, 2), Route(&SearchRules::MateThreatExtension, NonPV));
  add(OptionPawnPushTo7thExtensionPV, Option(1, 0, 2), Route(&SearchRules::PawnPushTo7thExtension, PV));
  add(OptionPawnPushTo7thExtensionNonPV, Option(1, 0, 2), Route(&SearchRules::PawnPushTo7thExtension, NonPV));
  add(OptionPassedPawnExtensionPV, Option(1, 0, 2), Route(&SearchRules::PassedPawnExtension, PV));
  add(OptionPassedPawnExtensionNonPV, Option(0, 0, 2), Route(&SearchRules::PassedPawnExtension, NonPV));
  add(OptionPawnEndgameExtensionPV, Option(2, 0, 2), Route(&SearchRules::PawnEndgameExtension, PV));
  add(OptionPawnEndgameExtensionNonPV, Option(2, 0, 2), Route(&SearchRules::PawnEndgameExtension, NonPV));
  add(OptionRandomness, Option(0, 0, 10), ReadByName);
  add(OptionMinimumSplitDepth, Option(4, 4, 7), &SearchOptions::minimumSplitDepth);
  add(OptionMaxThreadsPerSplitPoint, Option(8, 4, 8), &SearchOptions::maxThreadsPerSplitPoint);
  add(OptionThreads, Option(1, 1, MAX_THREADS), set_threads);
  add(OptionHash, Option(32, int(TranspositionTable::MinimumMb), 8192), resize_table);
  add(OptionClearHash, Option(false, BUTTON), clear_table);
  add(OptionNewGame, Option(false, BUTTON), new_game);
  add(OptionPonder, Option(true, CHECK), &SearchOptions::ponder);
  add(OptionOwnBook, Option(true, CHECK), ReadByName);
  add(OptionMultiPV, Option(1, 1, 500), &SearchOptions::multiPV);
  add(OptionUCIChess960, Option(false, CHECK), &SearchOptions::chess960);
  add(OptionUCIAnalyseMode, Option(false, CHECK), &EvalWeights::analyseMode);
  add(OptionZugzwangDetection, Option(false, CHECK), &SearchRules::ZugDetection);
}

void set_default(const std::string& name, int value) {
  Option& o = options.at(name);
  o.defaultValue = o.currentValue = std::to_string(value);
}

}  // namespace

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
  // Must precede the set_default calls, since it clears the table.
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
      case CHECK: out << " default " << (o.defaultValue == "1" ? "true" : "false"); break;
      case SPIN:
        out << " default " << o.defaultValue << " min " << o.minValue << " max " << o.maxValue;
        break;
      case COMBO:
        out << " default " << o.defaultValue;
        for (const std::string& v : o.comboValues)
          out << " var " << v;
        break;
      case STRING: out << " default " << o.defaultValue; break;
      case BUTTON: break;
    }
  }
  out << '\n';
  std::cout << out.str() << std::flush;
}

int get_option_value_int(const std::string& optionName) { return get_option_value<int>(optionName); }

bool get_option_value_bool(const std::string& optionName) { return get_option_value<bool>(optionName); }

// Returns the whole text instead of using stream extraction, which would cut a file name at its
// first blank.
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
    std::cout << "No such option: " << printable(optionName) << std::endl;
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

// The type is not checked: a CHECK option named here is switched on.
void push_button(const std::string& buttonName) { set_option_value(buttonName, "true"); }

// Reading consumes the press, so a second call returns false until the button is pushed again.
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

EvalWeights read_eval_weights() { return read_search_options().weights; }

SearchOptions read_search_options() {
  SearchOptions o;
  for (const auto& entry : options)
    entry.second.route.carry(entry.second.currentValue, o);
  return o;
}
