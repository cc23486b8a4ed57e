#include "frontend/ucioption.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "frontend/misc.h"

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
  add("Use Search Log", Option(false, CHECK));
  add("Search Log Filename", Option("SearchLog.txt", STRING));
  add("Book File", Option("book.bin", STRING));
  add("Mobility (Middle Game)", Option(100, 0, 200));
  add("Mobility (Endgame)", Option(100, 0, 200));
  add("Pawn Structure (Middle Game)", Option(100, 0, 200));
  add("Pawn Structure (Endgame)", Option(100, 0, 200));
  add("Passed Pawns (Middle Game)", Option(100, 0, 200));
  add("Passed Pawns (Endgame)", Option(100, 0, 200));
  add("Space", Option(100, 0, 200));
  add("Aggressiveness", Option(100, 0, 200));
  add("Cowardice", Option(100, 0, 200));
  add("Check Extension (PV nodes)", Option(2, 0, 2));
  add("Check Extension (non-PV nodes)", Option(1, 0, 2));
  add("Single Evasion Extension (PV nodes)", Option(2, 0, 2));
  add("Single Evasion Extension (non-PV nodes)", Option(2, 0, 2));
  add("Mate Threat Extension (PV nodes)", Option(0, 0, 2));
  add("Mate Threat Extension (non-PV nodes)", Option(0, 0, 2));
  add("Pawn Push to 7th Extension (PV nodes)", Option(1, 0, 2));
  add("Pawn Push to 7th Extension (non-PV nodes)", Option(1, 0, 2));
  add("Passed Pawn Extension (PV nodes)", Option(1, 0, 2));
  add("Passed Pawn Extension (non-PV nodes)", Option(0, 0, 2));
  add("Pawn Endgame Extension (PV nodes)", Option(2, 0, 2));
  add("Pawn Endgame Extension (non-PV nodes)", Option(2, 0, 2));
  add("Randomness", Option(0, 0, 10));
  add("Minimum Split Depth", Option(4, 4, 7));
  add("Maximum Number of Threads per Split Point", Option(5, 4, 8));
  add("Threads", Option(1, 1, 8));
  add("Hash", Option(32, 4, 8192));
  add("Clear Hash", Option(false, BUTTON));
  add("New Game", Option(false, BUTTON));
  add("Ponder", Option(true, CHECK));
  add("OwnBook", Option(true, CHECK));
  add("MultiPV", Option(1, 1, 500));
  add("UCI_Chess960", Option(false, CHECK));
  add("UCI_AnalyseMode", Option(false, CHECK));
  add("Zugzwang detection", Option(false, CHECK));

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
  set_default("Threads", cpus);
  if (cpus > 7)
    set_default("Minimum Split Depth", 7);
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
