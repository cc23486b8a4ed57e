// The table of UCI options: printed for "uci", changed by "setoption", read by name
// wherever a setting is needed. Values are kept as text and converted on every read.
#ifndef VARNIC_FRONTEND_UCIOPTION_H
#define VARNIC_FRONTEND_UCIOPTION_H

#include <string>

// Builds the 37 options with their defaults, then the machine-dependent defaults
// ("Threads" from the processor count, "Minimum Split Depth").
void init_uci_options();

// Writes the option list of the "uci" reply: each line preceded by a newline,
// one newline after the last, then a flush.
void print_uci_options();

// Readers: a missing option reads as 0, false or "".
int get_option_value_int(const std::string& optionName);
bool get_option_value_bool(const std::string& optionName);
std::string get_option_value_string(const std::string& optionName);

// "true"/"false" become "1"/"0"; unknown names print "No such option: "; out-of-range
// spins and non-flag checks are ignored silently.
void set_option_value(const std::string& optionName, const std::string& newValue);

// Buttons latch: push_button presses, button_was_pressed reports and releases.
void push_button(const std::string& buttonName);
bool button_was_pressed(const std::string& buttonName);

#endif
