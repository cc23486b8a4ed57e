// What a search reports: the "info" lines the interface reads while the engine
// thinks, the status line, "bestmove", and the search log (a human-readable record
// of each search, written when the "Use Search Log" option asks for it).
#ifndef VARNIC_SEARCH_REPORT_H
#define VARNIC_SEARCH_REPORT_H

#include <cstdint>
#include <fstream>
#include <string>

#include "core/types.h"

class Position;
class RootMoveList;
class TimePlan;

// The log of one search; a log that could not be opened or written skips the
// notation work: its stream stays failed and the writes are dropped, so the search
// never notices.
struct SearchLog {
  bool active = false;
  std::ofstream file;
};

// Nodes per second of the active threads after elapsed milliseconds (0 at first).
int64_t nodes_per_second(int elapsed);

// "info nodes ... nps ... time ... hashfull ...": where the search stands at time t.
void send_status_line(int t, int64_t nps);

// The first scores of the root moves stand for iteration 1. The moves are written
// for the variant chess960 names (the root position's, as in every line below).
void send_first_iteration(const TimePlan& time, const RootMoveList& rml, bool chess960);

// "info depth N" at the start of iteration N.
void send_iteration_start(int iteration);

// "info currmove": the root move now searched, once the search has run a second.
void send_current_move(const TimePlan& time, Move move, int moveNumber, bool chess960);

// The line of a new best root move or a root fail high, with one variation: the
// score is a lower bound at beta or above, an upper bound at alpha or below. The
// search log gets the line too.
void send_pv_info(const TimePlan& time, SearchLog& log, const Position& pos, const Move pv[], int iteration,
                  Value alpha, Value beta, Value value);

// The lines of several variations: the best count of the sorted root moves, those up
// to lastSearched at this iteration's depth, the others at the previous one.
void send_multipv_info(const TimePlan& time, const Position& pos, const RootMoveList& rml, int count,
                       int lastSearched, int iteration);

// "bestmove", with "ponder" when there is a ponder move.
void send_best_move(Move bestMove, Move ponderMove, bool chess960);

// The search log, appended to fileName: opened at the start of a search with what
// it was asked, closed at its end. Without an open log the log calls do nothing.
void open_search_log(SearchLog& log, const std::string& fileName, const Position& pos, bool infinite,
                     bool ponder, int myTime, int myIncrement, int movesToGo);
void close_search_log(SearchLog& log);

// The end of the search in the log: the debugging counters, nodes and speed, the
// best and the ponder move.
void log_search_end(SearchLog& log, Position& pos, int64_t nodes, int64_t nps, Move bestMove,
                    Move ponderMove);

#endif
