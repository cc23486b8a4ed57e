// The search's clock against a step of the system time (a time server's correction,
// a date change): the step is made through the platform's seam, so the machine's
// clock is never touched. A search must end when its own time is up, neither at
// once (a step forward) nor only at "stop" (a step back).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/system.h"
#include "position/position.h"
#include "search/search.h"
#include "tests/search/search_fixture.h"

namespace {

class ClockStepTest : public InProcessSearch {};

struct StepCase {
  const char* what;
  int moveTime, clock;  // "go movetime" or "go wtime/btime"
  int64_t stepMs;       // made 50 ms into the search
  int atLeastMs;        // a search that ends sooner ended at the step
};

const StepCase StepCases[] = {
  { "movetime, clock set back an hour", 400, 0, -3600000, 0 },
  { "movetime, clock set forward an hour", 400, 0, 3600000, 250 },
  { "movetime, clock set back a day", 400, 0, -86400000, 0 },
  { "clock-managed, clock set back an hour", 0, 10000, -3600000, 0 },
};

TEST_F(ClockStepTest, SearchTimeIgnoresSystemTimeSteps) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";
  for (const StepCase& c : StepCases) {
    SCOPED_TRACE(c.what);
    Position pos(fen);
    SearchLimits limits;
    limits.moveTime = c.moveTime;
    limits.time[WHITE] = limits.time[BLACK] = c.clock;
    prepare(limits);

    std::atomic<bool> done(false);
    std::atomic<bool> stopSent(false);
    // Steps the system time once the search runs, and sends "stop" should the
    // search still run long after its time: a fault fails the test, never hangs it.
    std::thread stepper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      step_system_time(c.stepMs);
      for (int waited = 0; !done && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!done) {
        stopSent = true;
        feed("stop");
      }
    });

    testing::internal::CaptureStdout();
    auto t0 = std::chrono::steady_clock::now();
    think(pos, limits);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    done = true;
    std::string out = testing::internal::GetCapturedStdout();
    stepper.join();
    step_system_time(-c.stepMs);

    EXPECT_FALSE(stopSent) << "the search ran until stop (" << ms << " ms)";
    EXPECT_LT(ms, 3000);
    EXPECT_GE(ms, c.atLeastMs);
    EXPECT_NE(out.find("bestmove "), std::string::npos);
  }
}

}  // namespace
