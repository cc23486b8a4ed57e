// The table of UCI options: printed for "uci", changed by "setoption", read by name
// in the front end, which hands the values down (the piece-square tables'
// randomness, the evaluation weights, the search's options). Values are kept as
// text and converted on every read. Each option takes one route, written in its
// row: a field of the record handed to every search, an act at the moment it is
// changed ("Hash", "Threads", "Clear Hash", "New Game"), or a read by name.
// An option the search reads takes its row in the table and its field in
// SearchOptions (or in the rules' settings or the evaluation's weights inside it);
// the search reads the field. A name constant below is only needed where the
// option is also read or set by name.
#ifndef VARNIC_FRONTEND_UCIOPTION_H
#define VARNIC_FRONTEND_UCIOPTION_H

#include <string>

struct EvalWeights;
struct SearchOptions;

// The names of the options, in the order of the printed list. Readers and writers
// use these: a misspelt constant does not compile, while a misspelt text would read
// as 0 without a word.
const char OptionUseSearchLog[] = "Use Search Log";
const char OptionSearchLogFilename[] = "Search Log Filename";
const char OptionBookFile[] = "Book File";
const char OptionMobilityMidgame[] = "Mobility (Middle Game)";
const char OptionMobilityEndgame[] = "Mobility (Endgame)";
const char OptionPawnStructureMidgame[] = "Pawn Structure (Middle Game)";
const char OptionPawnStructureEndgame[] = "Pawn Structure (Endgame)";
const char OptionPassedPawnsMidgame[] = "Passed Pawns (Middle Game)";
const char OptionPassedPawnsEndgame[] = "Passed Pawns (Endgame)";
const char OptionSpace[] = "Space";
const char OptionAggressiveness[] = "Aggressiveness";
const char OptionCowardice[] = "Cowardice";
const char OptionCheckExtensionPV[] = "Check Extension (PV nodes)";
const char OptionCheckExtensionNonPV[] = "Check Extension (non-PV nodes)";
const char OptionSingleEvasionExtensionPV[] = "Single Evasion Extension (PV nodes)";
const char OptionSingleEvasionExtensionNonPV[] = "Single Evasion Extension (non-PV nodes)";
const char OptionMateThreatExtensionPV[] = "Mate Threat Extension (PV nodes)";
const char OptionMateThreatExtensionNonPV[] = "Mate Threat Extension (non-PV nodes)";
const char OptionPawnPushTo7thExtensionPV[] = "Pawn Push to 7th Extension (PV nodes)";
const char OptionPawnPushTo7thExtensionNonPV[] = "Pawn Push to 7th Extension (non-PV nodes)";
const char OptionPassedPawnExtensionPV[] = "Passed Pawn Extension (PV nodes)";
const char OptionPassedPawnExtensionNonPV[] = "Passed Pawn Extension (non-PV nodes)";
const char OptionPawnEndgameExtensionPV[] = "Pawn Endgame Extension (PV nodes)";
const char OptionPawnEndgameExtensionNonPV[] = "Pawn Endgame Extension (non-PV nodes)";
const char OptionRandomness[] = "Randomness";
const char OptionMinimumSplitDepth[] = "Minimum Split Depth";
const char OptionMaxThreadsPerSplitPoint[] = "Maximum Number of Threads per Split Point";
const char OptionThreads[] = "Threads";
const char OptionHash[] = "Hash";
const char OptionClearHash[] = "Clear Hash";
const char OptionNewGame[] = "New Game";
const char OptionPonder[] = "Ponder";
const char OptionOwnBook[] = "OwnBook";
const char OptionMultiPV[] = "MultiPV";
const char OptionUCIChess960[] = "UCI_Chess960";
const char OptionUCIAnalyseMode[] = "UCI_AnalyseMode";
const char OptionZugzwangDetection[] = "Zugzwang detection";

// Builds the options with their defaults, then the machine-dependent defaults
// ("Threads" from the processor count, "Minimum Split Depth").
void init_uci_options();

// Writes the option list of the "uci" reply: each line preceded by a newline,
// one newline after the last, then a flush.
void print_uci_options();

// The one reading of a number in the front end's input (spin values, the numbers
// of "go"): leading blanks, an optional sign, then decimal digits; text after the
// digits is ignored. A number past the range of an int saturates, so a huge one
// falls out of every option's range instead of overflowing into it. False, leaving
// n alone, when the text does not start with a number.
bool read_leading_int(const std::string& text, int& n);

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

// Changes an option as "setoption" does, and as everyone who changes one for the
// engine must: sets the value (or presses the button) and carries out the option's
// act, so the table is sized, the threads are set and a cleared table is empty
// on return.
void change_option(const std::string& optionName, const std::string& newValue);
void change_option(const std::string& buttonName);

// The weight options and "UCI_AnalyseMode", as the evaluation takes them.
EvalWeights read_eval_weights();

// Everything a search takes from the table, the rules' settings and the weights
// included.
SearchOptions read_search_options();

#endif
