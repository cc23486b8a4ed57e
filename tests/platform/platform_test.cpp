// The platform services: the clocks, threads, the processor count, the debug
// counters and standard input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "core/base.h"
#include "platform/cgroup.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/system.h"
#include "tests/pinning.h"

namespace {

// Both clocks: the wall-clock milliseconds and the monotonic microseconds.
TEST(SystemTime, CountsMillisecondsAndMicroseconds) {
  int t0 = get_system_time();
  int64_t u0 = monotonic_time_us();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int elapsed = get_system_time() - t0;
  int64_t elapsedUs = monotonic_time_us() - u0;
  EXPECT_GE(elapsed, 49);
  EXPECT_LT(elapsed, 5000);
  EXPECT_GE(elapsedUs, 49000);
  EXPECT_LT(elapsedUs, 5000000);
}

// A step of the system time moves get_system_time and no monotonic clock.
TEST(SystemTime, StepMovesOnlyTheSystemTime) {
  int t0 = get_system_time(), m0 = monotonic_time_ms();
  step_system_time(-3600000);
  int t1 = get_system_time(), m1 = monotonic_time_ms();
  step_system_time(3600000);
  EXPECT_LT(elapsed_ms(t0, t1), -3599000);
  EXPECT_GE(elapsed_ms(m0, m1), 0);
  EXPECT_LT(elapsed_ms(m0, m1), 1000);
  EXPECT_EQ(elapsed_ms(-5, 7), 12);
  EXPECT_EQ(elapsed_ms(2147483600, -2147483600), 96);  // across the wrap
}

// The scheduler's account of the calling thread: running time grows with work
// done, waiting time never falls, and a sleep adds to neither much. Where the
// kernel keeps the account the reading must succeed: without it the idle threads
// would never notice a processor shared with other work.
TEST(SystemTime, ThreadRunAndWait) {
  int64_t run0, wait0;
  if (access("/proc/thread-self/schedstat", R_OK) != 0)
    GTEST_SKIP() << "the system does not tell a thread's running and waiting times";
  ASSERT_TRUE(thread_run_and_wait_ns(run0, wait0));
  EXPECT_GE(run0, 0);
  EXPECT_GE(wait0, 0);
  volatile uint64_t sink = 0;
  int64_t t0 = monotonic_time_us();
  while (monotonic_time_us() - t0 < 30000)
    sink = sink + 1;
  int64_t run1, wait1;
  ASSERT_TRUE(thread_run_and_wait_ns(run1, wait1));
  EXPECT_GT(run1 - run0, 1000000);  // more than 1 ms of the 30 spent working
  EXPECT_LE(run1 - run0, 10000000000LL);
  EXPECT_GE(wait1, wait0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int64_t run2, wait2;
  ASSERT_TRUE(thread_run_and_wait_ns(run2, wait2));
  EXPECT_LT(run2 - run1, 20000000);  // asleep, not running
  EXPECT_GE(wait2, wait1);
}

// The kernel's line: time run, time waited, times run; what is not such a line
// is no reading, and leaves the figures as they were.
TEST(SystemTime, RunAndWaitLineParsing) {
  const struct {
    const char* text;
    bool ok;
    int64_t run, wait;
  } cases[] = {
    { "9876543210123 45678 901\n", true, 9876543210123, 45678 },
    { "0 0 0\n", true, 0, 0 },
    { "17 4", true, 17, 4 },
    { "17", false, -1, -1 },
    { "", false, -1, -1 },
    { "run 17 4", false, -1, -1 },
    { "-5 3 1\n", false, -1, -1 },
    { "5 -3 1\n", false, -1, -1 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t run = -1, wait = -1;
    EXPECT_EQ(parse_run_and_wait(c.text, run, wait), c.ok);
    EXPECT_EQ(run, c.run);
    EXPECT_EQ(wait, c.wait);
  }
}

// The processors of the affinity mask, not the online ones: pinned to one, two or
// three (as many as there are), the engine counts as many. The quota's part is
// read from fixtures in the cgroup tests; the machine's own quota can only lower
// the count here. The seam stands in for all of it.
TEST(CpuCount, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int mine = CPU_COUNT(&saved);
  EXPECT_EQ(affinity_cpu_count(), mine);
  EXPECT_GE(usable_cpu_count(), 1);
  EXPECT_LE(usable_cpu_count(), mine);
  EXPECT_EQ(cpu_count(), std::min(usable_cpu_count(), MAX_DEFAULT_THREADS));

  for (int pinned = 1; pinned <= std::min(mine, 3); pinned++) {
    SCOPED_TRACE(testing::Message() << "pinned to " << pinned);
    cpu_set_t some = test_support::first_processors(saved, pinned);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    int affinity = affinity_cpu_count(), usable = usable_cpu_count();
    int noQuota = usable_cpu_count_at("/nonexistent");
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(affinity, pinned);
    EXPECT_EQ(noQuota, pinned);
    EXPECT_GE(usable, 1);
    EXPECT_LE(usable, pinned);
  }

  const struct {
    int reported, usable, threadsDefault;
  } seam[] = {
    { 1, 1, 1 },
    { 3, 3, 3 },
    { 12, 12, MAX_DEFAULT_THREADS },
  };
  for (const auto& c : seam) {
    report_usable_cpus(c.reported);
    EXPECT_EQ(usable_cpu_count(), c.usable);
    EXPECT_EQ(cpu_count(), c.threadsDefault);
  }
  clear_usable_cpu_report();
  EXPECT_LE(usable_cpu_count(), mine);
}

TEST(DebugCounters, HitRateAndMean) {
  dbg_cnt0 = dbg_cnt1 = 0;
  dbg_show_hit_rate = dbg_show_mean = false;

  std::ostringstream empty;
  dbg_print_hit_rate(empty);  // no division by a zero count
  EXPECT_EQ(empty.str(), "Total 0 Hit 0 hit rate (%) 0\n");

  dbg_hit_on(true);
  dbg_hit_on(false);
  dbg_hit_on(true);
  dbg_hit_on_c(false, true);  // not counted
  dbg_hit_on_c(true, false);
  EXPECT_TRUE(dbg_show_hit_rate);
  EXPECT_FALSE(dbg_show_mean);
  std::ostringstream rate;
  dbg_print_hit_rate(rate);
  EXPECT_EQ(rate.str(), "Total 4 Hit 2 hit rate (%) 50\n");

  dbg_cnt0 = dbg_cnt1 = 0;
  dbg_before();
  dbg_before();
  dbg_after();
  std::ostringstream ba;
  dbg_print_hit_rate(ba);
  EXPECT_EQ(ba.str(), "Total 2 Hit 1 hit rate (%) 50\n");

  dbg_cnt0 = dbg_cnt1 = 0;
  dbg_mean_of(3);
  dbg_mean_of(4);
  dbg_mean_of(-10);
  EXPECT_TRUE(dbg_show_mean);
  std::ostringstream mean;
  dbg_print_mean(mean);
  EXPECT_EQ(mean.str(), "Total 3 Mean -1\n");

  dbg_cnt0 = dbg_cnt1 = 0;
  dbg_mean_of(1);
  dbg_mean_of(2);
  dbg_mean_of(2);
  std::ostringstream third;
  dbg_print_mean(third);
  EXPECT_EQ(third.str(), "Total 3 Mean 1.66667\n");
}

// Takes what is waiting on the descriptor the first time, as another process that
// shares a non-blocking standard input may between the poll and the read; then reads.
std::atomic<int> StolenReads{ 0 };
ssize_t read_after_another_took_it(int fd, void* buf, size_t n) {
  if (StolenReads++ == 0) {
    char sink[256];
    while (::read(fd, sink, sizeof sink) > 0) {
    }
  }
  return ::read(fd, buf, n);
}

// A non-blocking standard input said readable, and the read then found nothing (the
// bytes went elsewhere): the poll answers "nothing waiting" at once instead of
// waiting for more input, and later lines are read as usual. (Before the test of
// the end of input, which is final for the process.)
TEST(StandardInput, PollThatFindsTheBytesGoneDoesNotWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  int savedStdin = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  close(fds[0]);
  auto put = [&](const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), ssize_t(s.size())); };

  put("stop\n");
  StolenReads = 0;
  set_input_read_function(read_after_another_took_it);
  std::future<int> poll = std::async(std::launch::async, [] { return Bioskey(); });
  bool answered = poll.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!answered)
    put("isready\n");  // lets the waiting poll go
  EXPECT_TRUE(answered) << "the poll waited for input";
  EXPECT_EQ(poll.get(), answered ? 0 : 1);
  EXPECT_GE(StolenReads, 1);  // it did read, after the bytes were gone
  set_input_read_function(nullptr);

  std::string line;
  if (answered) {
    EXPECT_FALSE(input_ended());
    put("isready\n");
    EXPECT_EQ(Bioskey(), 1);
    ASSERT_TRUE(read_input_line(line));
    EXPECT_EQ(line, "isready");
  } else {
    ASSERT_TRUE(read_input_line(line));
  }
  EXPECT_EQ(Bioskey(), 0);

  close(fds[1]);
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
}

// The standard input functions, on a pipe put in place of descriptor 0. One test,
// because the end of input is final for the process.
TEST(StandardInput, LinesPollAndEndOfInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int savedStdin = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  close(fds[0]);
  auto put = [&](const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), ssize_t(s.size())); };

  std::string line;
  EXPECT_EQ(Bioskey(), 0);  // nothing yet

  put("go de");
  EXPECT_EQ(Bioskey(), 0);  // half a line does not count as waiting input
  put("pth 3\nisready\n");
  EXPECT_EQ(Bioskey(), 1);
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "go depth 3");
  EXPECT_EQ(Bioskey(), 1);  // the second line was read with the first, and is seen
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "isready");
  EXPECT_EQ(Bioskey(), 0);

  put(std::string("a\0b\r\n\n\t\n", 8));
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, std::string("a\0b\r", 4));  // bytes kept as they came
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "\t");

  // An endless line is cut at 8 MiB; the rest of it up to its newline is dropped.
  const size_t cut = size_t(8) << 20;
  std::thread writer([&] {
    std::string chunk(1 << 16, 'x');
    for (size_t sent = 0; sent < cut + (1 << 20); sent += chunk.size())
      put(chunk);
    put("tail\nnext\n");
  });
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line.size(), cut);
  EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "next");
  writer.join();

  put("last without newline");
  close(fds[1]);
  EXPECT_EQ(Bioskey(), 1);
  ASSERT_TRUE(read_input_line(line));
  EXPECT_EQ(line, "last without newline");
  EXPECT_EQ(Bioskey(), 1);  // the end of input is waiting too: the poll must see it
  EXPECT_FALSE(read_input_line(line));
  EXPECT_FALSE(read_input_line(line));

  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
}

}  // namespace
