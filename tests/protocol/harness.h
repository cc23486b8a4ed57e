// Runs the engine as a child process behind pipes, the way a chess GUI does: lines
// go to its standard input, its standard output arrives as lines. Every wait has a
// timeout and a hung engine is killed, so a fault fails the test instead of hanging it.
#ifndef VARNIC_TESTS_PROTOCOL_HARNESS_H
#define VARNIC_TESTS_PROTOCOL_HARNESS_H

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace harness {

// The 64-bit engine of this build (and the 32-bit one when configured, else "").
std::string engine_binary();
std::string engine32_binary();

// Default time limit of a wait, generous for sanitizer builds on a slow machine.
constexpr int DefaultTimeoutMs = 30000;

typedef std::function<bool(const std::string&)> LinePredicate;

// Predicates for the waits.
LinePredicate starts_with(const std::string& prefix);
LinePredicate equals(const std::string& text);
LinePredicate contains(const std::string& text);

class Engine {
public:
  // Starts binary with the given arguments (not including argv[0]); with
  // nonBlockingInput its standard input is a non-blocking pipe, as some scripts
  // and managers hand over.
  explicit Engine(const std::vector<std::string>& args = {}, const std::string& binary = engine_binary(),
                  bool nonBlockingInput = false);
  ~Engine();  // kills the engine if it still runs

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes text and a '\n' / exactly these bytes. False if the engine no longer
  // reads (closed pipe) or did not take the data within the timeout.
  bool send(const std::string& line, int timeoutMs = DefaultTimeoutMs);
  bool send_raw(const std::string& bytes, int timeoutMs = DefaultTimeoutMs);

  // Closes the engine's standard input: the end of input.
  void close_stdin();

  // Output lines are consumed in order. wait_for returns the first unconsumed line
  // that matches (consuming it and every line before it), or nothing on timeout or
  // when the output ended without a match.
  std::optional<std::string> wait_for(const LinePredicate& match, int timeoutMs = DefaultTimeoutMs);
  std::optional<std::string> wait_for_prefix(const std::string& prefix, int timeoutMs = DefaultTimeoutMs);

  // Consumes and returns the lines up to and including the first match. found tells
  // whether the match came (otherwise the lines are what arrived before the timeout
  // or the end of the output).
  std::vector<std::string> collect_until(const LinePredicate& match, int timeoutMs = DefaultTimeoutMs,
                                         bool* found = nullptr);

  // Consumes and returns the lines that arrive within quietMs (waits the full time).
  std::vector<std::string> collect_for(int quietMs);

  // Consumes and returns every line that has arrived so far, without waiting.
  std::vector<std::string> take_available();

  // Round trip: sends "isready" and returns the lines before "readyok" (empty and
  // ok == false if "readyok" did not come).
  std::vector<std::string> sync(bool* ok = nullptr, int timeoutMs = DefaultTimeoutMs);

  // Waits for the process to end. Returns its exit status, 128 + signal number if a
  // signal ended it, or -1 if it was still running at the timeout (it is then killed).
  int wait_exit(int timeoutMs = DefaultTimeoutMs);

  // After wait_exit (or once the output has ended): all the remaining output lines.
  std::vector<std::string> remaining_output();

  // Every output line received since the start, consumed or not.
  std::vector<std::string> transcript() const;

  // Everything written to standard error so far.
  std::string error_output() const;

  // True once the engine closed its standard output.
  bool output_ended() const;

private:
  void read_stdout();
  void read_stderr();
  void kill_and_reap();

  pid_t pid_ = -1;
  int stdinFd_ = -1, stdoutFd_ = -1, stderrFd_ = -1;
  bool reaped_ = false;
  int status_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> lines_;  // every complete output line
  size_t cursor_ = 0;               // first unconsumed line
  std::string partial_;             // output after the last '\n'
  bool stdoutEnded_ = false;
  std::string stderrText_;
  std::thread stdoutReader_, stderrReader_;
};

// Time allowed beyond a search's own limit in the timed checks: generous, and more
// in the sanitizer builds, which search several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SlackMs = 600;
#else
constexpr int SlackMs = 200;
#endif

// Checks that the engine started and consumes its banner line.
void start(Engine& e);

// The lines of one search up to its "bestmove", which must come within the timeout.
std::vector<std::string> until_bestmove(Engine& e, int timeoutMs = DefaultTimeoutMs);

// Runs the engine once: writes input (as is), closes standard input, waits for exit.
struct RunResult {
  int status = -1;                  // as Engine::wait_exit
  std::vector<std::string> output;  // every line of standard output
  std::string errors;               // standard error
};
RunResult run(const std::vector<std::string>& args, const std::string& input,
              int timeoutMs = DefaultTimeoutMs, const std::string& binary = engine_binary());

// Joins lines with '\n' for failure messages.
std::string join(const std::vector<std::string>& lines);

}  // namespace harness

#endif
