// The option list the engine must print for "uci", written out independently of the
// engine's own table so that a change of order, type, default or range shows.
#ifndef VARNIC_TESTS_FRONTEND_EXPECTED_OPTIONS_H
#define VARNIC_TESTS_FRONTEND_EXPECTED_OPTIONS_H

#include <string>
#include <vector>

// cpus: the processor count the engine sees, at most 8 (the default of "Threads").
inline std::vector<std::string> expected_option_lines(int cpus) {
  // Shared tail of the weight options that run from 0 to 200 with default 100. It starts with a
  // space because it is glued straight onto the name: "option name Space" + spin100 gives "option
  // name Space type spin default 100 min 0 max 200". Changing it changes the expected line of each
  // option that uses it. Two lines below depend on cpus instead: 4 gives Threads default 4 and
  // Minimum Split Depth default 4, while 8 gives 8 and 5. The cap of 8 is not applied here, so the
  // caller must pass a count already limited; 12 would yield a Threads default of 12.
  const std::string spin100 = " type spin default 100 min 0 max 200";
  return {
    "option name Use Search Log type check default false",
    "option name Search Log Filename type string default SearchLog.txt",
    "option name Book File type string default book.bin",
    "option name Mobility (Middle Game)" + spin100,
    "option name Mobility (Endgame)" + spin100,
    "option name Pawn Structure (Middle Game)" + spin100,
    "option name Pawn Structure (Endgame)" + spin100,
    "option name Passed Pawns (Middle Game)" + spin100,
    "option name Passed Pawns (Endgame)" + spin100,
    "option name Space" + spin100,
    "option name Aggressiveness" + spin100,
    "option name Cowardice" + spin100,
    "option name Check Extension (PV nodes) type spin default 2 min 0 max 2",
    "option name Check Extension (non-PV nodes) type spin default 1 min 0 max 2",
    "option name Single Evasion Extension (PV nodes) type spin default 2 min 0 max 2",
    "option name Single Evasion Extension (non-PV nodes) type spin default 2 min 0 max 2",
    "option name Mate Threat Extension (PV nodes) type spin default 0 min 0 max 2",
    "option name Mate Threat Extension (non-PV nodes) type spin default 0 min 0 max 2",
    "option name Pawn Push to 7th Extension (PV nodes) type spin default 1 min 0 max 2",
    "option name Pawn Push to 7th Extension (non-PV nodes) type spin default 1 min 0 max 2",
    "option name Passed Pawn Extension (PV nodes) type spin default 1 min 0 max 2",
    "option name Passed Pawn Extension (non-PV nodes) type spin default 0 min 0 max 2",
    "option name Pawn Endgame Extension (PV nodes) type spin default 2 min 0 max 2",
    "option name Pawn Endgame Extension (non-PV nodes) type spin default 2 min 0 max 2",
    "option name Randomness type spin default 0 min 0 max 10",
    "option name Minimum Split Depth type spin default " + std::string(cpus > 7 ? "5" : "4") + " min 4 max 7",
    "option name Maximum Number of Threads per Split Point type spin default 8 min 4 max 8",
    "option name Threads type spin default " + std::to_string(cpus) + " min 1 max 64",
    "option name Hash type spin default 32 min 4 max 8192",
    "option name Clear Hash type button",
    "option name New Game type button",
    "option name Ponder type check default true",
    "option name OwnBook type check default true",
    "option name MultiPV type spin default 1 min 1 max 500",
    "option name UCI_Chess960 type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name Zugzwang detection type check default false",
  };
}

#endif
