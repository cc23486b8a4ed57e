// The start-up singleton: initialises every module once, in dependency order, and
// stops the search threads and frees the evaluation caches at process exit.
#ifndef VARNIC_FRONTEND_APPLICATION_H
#define VARNIC_FRONTEND_APPLICATION_H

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

#endif
