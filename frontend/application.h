// The start-up singleton: initialises every module once, in dependency order, and
// stops the search threads and frees the evaluation caches at process exit.
#ifndef VARNIC_FRONTEND_APPLICATION_H
#define VARNIC_FRONTEND_APPLICATION_H

#include <string>

class Application {
public:
  // Runs the start-up sequence on the first call; later calls do nothing.
  static void initialize();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

private:
  Application();
  ~Application();
};

// Gives the transposition table the size of "Hash" or, when that much memory cannot
// be had, the largest size that can be. Returns the line that tells the interface
// so ("" when the size was met).
std::string resize_table_to_hash_option();

// The table the engine starts with, as above; only when no table at all can be had
// does the process end. Returns the line for the command loop to print once the
// protocol has started ("" when the size was met).
std::string obtain_start_up_table();

// Sets the searching threads to "Threads". Returns the line that tells the
// interface when fewer can search ("" when all of them can).
std::string set_threads_to_option();

#endif
