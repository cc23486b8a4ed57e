// The search's protocol lines (info, status, bestmove) and its search log.
#include "search/report.h"

#include <algorithm>
#include <fstream>

#include "platform/debug.h"
#include "movegen/movegen.h"
#include "movegen/san.h"
#include "position/position.h"
#include "search/output_line.h"
#include "search/rootmoves.h"
#include "search/thread.h"
#include "search/time.h"
#include "search/tt.h"

namespace {

// The printed variation ends at the first position the rules make a draw (a
// threefold repetition, the game before the root counted, or the fifty-move
// rule): an interface replaying it would find moves after the game is over. The
// best move always stays; the search itself keeps the whole variation.
int printable_pv_length(const Position& root, const Move pv[]) {
  // The moves are played on a copy, so the caller's position stays as it was. None is taken back,
  // so each gets its own state record, which lives as long as the copy.
  StateInfo st[PLY_MAX_PLUS_2];
  Position p(root);
  int n = 0;
  while (n < PLY_MAX && pv[n] != MOVE_NONE) {
    p.do_move(pv[n], st[n]);
    n++;
    // The move is already counted here, so the one that completes the draw is still printed: if
    // the third move repeats the position, the result is 3. A mate on the hundredth reversible
    // half-move stands as a mate, not a draw.
    if (p.repetitions() >= 2 || (p.rule_50_counter() >= 100 && !p.is_mate()))
      break;
  }
  return n;
}

// The log shows the variation as far as the protocol line printed it.
void log_pretty_pv(std::ofstream& out, const Position& pos, int time, int depth, int64_t nodes, Value value,
                   ValueType type, const Move pv[]) {
  // Leaves before the variation is replayed, as a failed stream would drop the text anyway.
  if (!out)
    return;
  Move shown[PLY_MAX_PLUS_2];
  int n = printable_pv_length(pos, pv);
  std::copy(pv, pv + n, shown);
  // The copy needs its own end mark where the variation was cut. At most PLY_MAX moves are copied,
  // so the mark always fits.
  shown[n] = MOVE_NONE;
  out << pretty_pv(pos, time, depth, uint64_t(nodes), value, type, shown) << std::endl;
}

// The ponder move is written as it stands after the best move.
void log_best_and_ponder_moves(std::ofstream& out, Position& pos, Move bestMove, Move ponderMove) {
  if (!out)
    return;
  out << "\nBest move: " << move_to_san(pos, bestMove);
  StateInfo st;
  // Only a legal best move may be made. Otherwise the ponder move is written from the unchanged
  // position.
  bool played = bestMove != MOVE_NONE && move_is_legal(pos, bestMove);
  if (played)
    pos.do_move(bestMove, st);
  out << "\nPonder move: " << move_to_san(pos, ponderMove);
  // The caller's own position was changed, so the move must be taken back before returning.
  if (played)
    pos.undo_move(bestMove);
}

}  // namespace

int64_t nodes_per_second(int elapsed) {
  // Multiplying first keeps the fraction: 50 nodes in 20 ms give 50000 / 20 = 2500, while dividing
  // first would give 2000.
  return elapsed > 0 ? int64_t(TM.nodes_searched() * 1000 / uint64_t(elapsed)) : 0;
}

void send_status_line(int t, int64_t nps) {
  OutputLine()
      .str("info nodes ")
      .num(int64_t(TM.nodes_searched()))
      .str(" nps ")
      .num(nps)
      .str(" time ")
      .num(t)
      .str(" hashfull ")
      .num(TT.full(TM.table_stores()))
      .send();
}

// Two protocol lines share one buffer and one flush. Entry 0 is read unchecked, so the list must
// hold at least one move, with the best in front.
void send_first_iteration(const TimePlan& time, const RootMoveList& rml, bool chess960) {
  OutputLine()
      .str("info depth ")
      .num(1)
      .str("\ninfo depth ")
      .num(1)
      .str(" score ")
      .value(rml.get_move_score(0))
      .str(" time ")
      .num(time.elapsed())
      .str(" nodes ")
      .num(int64_t(TM.nodes_searched()))
      .str(" nps ")
      .num(nodes_per_second(time.elapsed()))
      .str(" pv ")
      .move(rml.get_move(0), chess960)
      .send();
}

void send_iteration_start(int iteration) { OutputLine().str("info depth ").num(iteration).send(); }

void send_current_move(const TimePlan& time, Move move, int moveNumber, bool chess960) {
  // Below 1000 ms nothing is written, which keeps short searches from flooding the interface.
  if (time.elapsed() >= 1000)
    OutputLine().str("info currmove ").move(move, chess960).str(" currmovenumber ").num(moveNumber).send();
}

void send_pv_info(const TimePlan& time, SearchLog& log, const Position& pos, const Move pv[], int iteration,
                  Value alpha, Value beta, Value value) {
  // Time and nodes are read once, so the protocol line and the log entry show the same figures.
  int t = time.elapsed();
  int64_t nodes = int64_t(TM.nodes_searched());

  OutputLine l;
  l.str("info depth ").num(iteration).str(" score ").value(value);
  // With alpha 20 and beta 40, a value of 40 is marked as a lower bound, 20 as an upper bound, and
  // 30 gets no mark.
  if (value >= beta)
    l.str(" lowerbound");
  else if (value <= alpha)
    l.str(" upperbound");
  l.str(" time ").num(t).str(" nodes ").num(nodes).str(" nps ").num(nodes_per_second(time.elapsed()));
  // OutputLine drops text that no longer fits its buffer, so a very long variation is cut short
  // but the line still ends properly.
  l.str(" pv ").pv(pv, pos.is_chess960(), printable_pv_length(pos, pv));
  l.send();

  if (log.active) {
    // Tests the bounds in the same order as the printed line, so both describe the score alike.
    ValueType type = (value >= beta    ? VALUE_TYPE_LOWER
                      : value <= alpha ? VALUE_TYPE_UPPER
                                       : VALUE_TYPE_EXACT);
    log_pretty_pv(log.file, pos, t, iteration, nodes, value, type, pv);
  }
}

void send_multipv_info(const TimePlan& time, const Position& pos, const RootMoveList& rml, int count,
                       int lastSearched, int iteration) {
  // The count asked for may exceed the number of root moves. With iteration 8, lastSearched 1 and
  // four lines, the first two show depth 8 and the others depth 7.
  for (int j = 0; j < std::min(count, rml.move_count()); j++) {
    OutputLine()
        .str("info multipv ")
        .num(j + 1)
        .str(" score ")
        .value(rml.get_move_score(j))
        .str(" depth ")
        .num(j <= lastSearched ? iteration : iteration - 1)
        .str(" time ")
        .num(time.elapsed())
        .str(" nodes ")
        .num(int64_t(TM.nodes_searched()))
        .str(" nps ")
        .num(nodes_per_second(time.elapsed()))
        .str(" pv ")
        .pv(rml.get_move_pv(j), pos.is_chess960(), printable_pv_length(pos, rml.get_move_pv(j)))
        .send();
  }
}

void send_best_move(Move bestMove, Move ponderMove, bool chess960) {
  OutputLine l;
  l.str("bestmove ").move(bestMove, chess960);
  if (ponderMove != MOVE_NONE)
    l.str(" ponder ").move(ponderMove, chess960);
  l.send();
}

void open_search_log(SearchLog& log, const std::string& fileName, const Position& pos, bool infinite,
                     bool ponder, int myTime, int myIncrement, int movesToGo) {
  // Set even if opening fails: the flag says that a log was asked for, while the stream's own
  // state decides whether text is written.
  log.active = true;
  log.file.open(fileName.c_str(), std::ios::out | std::ios::app);
  log.file << "Searching: " << pos.to_fen() << std::endl
           << "infinite: " << infinite << " ponder: " << ponder << " time: " << myTime
           << " increment: " << myIncrement << " moves to go: " << movesToGo << std::endl;
}

void close_search_log(SearchLog& log) {
  if (!log.active)
    return;
  // Clearing the flag makes a second close do nothing, and the log can be opened again for the
  // next search.
  log.active = false;
  log.file.close();
}

// Must run before close_search_log, which clears the flag tested here. The position is changed
// while the ponder move is written, then restored.
void log_search_end(SearchLog& log, Position& pos, int64_t nodes, int64_t nps, Move bestMove,
                    Move ponderMove) {
  if (!log.active)
    return;
  if (dbg_show_hit_rate)
    dbg_print_hit_rate(log.file);
  if (dbg_show_mean)
    dbg_print_mean(log.file);

  log.file << "\nNodes: " << nodes << "\nNodes/second: " << nps;
  log_best_and_ponder_moves(log.file, pos, bestMove, ponderMove);
  log.file << std::endl;
}
