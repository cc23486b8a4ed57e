// The engine as a child process behind two pipes, for whole protocol exchanges.
#include "tests/protocol/harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

// Starts the engine with fork and exec, its three standard streams on pipes, and turns its output
// into lines a test can wait for. Two reader threads keep emptying standard output and standard
// error, so the engine cannot stall on a full pipe while the test is busy. They share the lines,
// the error text and the end flag with the test's thread under mutex_, and cond_ wakes a waiter on
// new output. Consuming calls only move cursor_ forward; the lines stay stored for transcript().
// wait_exit reaps the process and joins the readers, after which the output is complete.
typedef std::chrono::steady_clock Clock;

Clock::time_point deadline_after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Rounds down to whole milliseconds and never goes negative: a negative timeout would make poll
// wait without limit.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// A test process must survive writing to an engine that has died.
void ignore_sigpipe() {
  static bool done = false;
  if (!done) {
    std::signal(SIGPIPE, SIG_IGN);
    done = true;
  }
}

// Resetting to -1 makes a second close harmless, so close_stdin may be called by the test, by
// wait_exit and again by the destructor.
void close_fd(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// Reads fd until the end, handing each chunk to consume.
void drain(int fd, const std::function<void(const char*, size_t)>& consume) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
      consume(buf, size_t(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

// Exit codes stay as they are and signals are moved above 128, as shells do: SIGKILL (9) gives
// 137.
int decode_status(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string engine_binary() {
#ifdef VARNIC_BINARY
  return VARNIC_BINARY;
#else
  return "./varnic";
#endif
}

std::string engine32_binary() {
#ifdef VARNIC32_BINARY
  return VARNIC32_BINARY;
#else
  return "";
#endif
}

// The prefix is captured by copy, so the predicate may outlive the argument. A line shorter than
// the prefix does not match, and an empty prefix matches every line.
LinePredicate starts_with(const std::string& prefix) {
  return [prefix](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; };
}

LinePredicate equals(const std::string& text) {
  return [text](const std::string& line) { return line == text; };
}

LinePredicate contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

Engine::Engine(const std::vector<std::string>& args, const std::string& binary, bool nonBlockingInput) {
  ignore_sigpipe();

  int in[2], out[2], err[2];
  // Close-on-exec keeps these descriptors out of other engines started meanwhile; a stray copy of
  // a write end would hold back the end of file. dup2 clears the flag on the child's standard
  // streams. Any failure here leaves pid_ at -1, so started() is false.
  if (::pipe2(in, O_CLOEXEC) != 0)
    return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return;
  }

  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<std::string> argvStrings;
  argvStrings.push_back(binary);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvStrings, which must not change from here until the exec.
  for (std::string& s : argvStrings)
    argv.push_back(&s[0]);
  argv.push_back(nullptr);
  const char execFailed[] = "harness: cannot execute the engine\n";

  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    // Affects only the engine's end: the two ends of a pipe have separate status flags.
    if (nonBlockingInput)
      ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // An ignored signal stays ignored across exec, so the engine would otherwise inherit the
    // harness's SIG_IGN for SIGPIPE.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &sa, nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. The fork has succeeded by then, so started() is still true;
    // the failure shows as exit status 127 and as this text in error_output().
    ssize_t ignored = ::write(STDERR_FILENO, execFailed, sizeof execFailed - 1);
    (void)ignored;
    ::_exit(127);
  }

  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The descriptors must be in place before the reader threads start, since those use them at
  // once.
  stdinFd_ = in[1];
  stdoutFd_ = out[0];
  stderrFd_ = err[0];
  if (pid < 0) {
    close_fd(stdinFd_), close_fd(stdoutFd_), close_fd(stderrFd_);
    return;
  }
  pid_ = pid;
  ::fcntl(stdinFd_, F_SETFL, ::fcntl(stdinFd_, F_GETFL) | O_NONBLOCK);
  stdoutReader_ = std::thread(&Engine::read_stdout, this);
  stderrReader_ = std::thread(&Engine::read_stderr, this);
}

// The order matters: the readers return only at the end of their pipes, so a running engine is
// killed before the joins, and the descriptors are closed only when no thread reads them.
Engine::~Engine() {
  close_stdin();
  if (pid_ > 0 && !reaped_)
    kill_and_reap();
  if (stdoutReader_.joinable())
    stdoutReader_.join();
  if (stderrReader_.joinable())
    stderrReader_.join();
  close_fd(stdoutFd_);
  close_fd(stderrFd_);
}

void Engine::read_stdout() {
  drain(stdoutFd_, [this](const char* data, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    partial_.append(data, n);
    size_t start = 0, nl;
    // Chunks break anywhere: "uci" followed by "ok\nread" stores the line "uciok" and leaves
    // "read" in partial_ for the next chunk.
    while ((nl = partial_.find('\n', start)) != std::string::npos) {
      lines_.push_back(partial_.substr(start, nl - start));
      start = nl + 1;
    }
    partial_.erase(0, start);
    cond_.notify_all();
  });
  std::lock_guard<std::mutex> lock(mutex_);
  // A last line without '\n' still counts. It is stored under the same lock that sets
  // stdoutEnded_, so a waiter that sees the end also sees this line.
  if (!partial_.empty())
    lines_.push_back(partial_);
  partial_.clear();
  stdoutEnded_ = true;
  cond_.notify_all();
}

void Engine::read_stderr() {
  drain(stderrFd_, [this](const char* data, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    stderrText_.append(data, n);
  });
}

bool Engine::send(const std::string& line, int timeoutMs) { return send_raw(line + "\n", timeoutMs); }

// The pipe is non-blocking, so a full one gives EAGAIN and poll waits for room within the time
// left. On false, part of the bytes may already have been delivered.
bool Engine::send_raw(const std::string& bytes, int timeoutMs) {
  if (stdinFd_ < 0)
    return false;
  Clock::time_point deadline = deadline_after(timeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(stdinFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int left = ms_left(deadline);
      if (left == 0)
        return false;
      struct pollfd p = { stdinFd_, POLLOUT, 0 };
      ::poll(&p, 1, left);
      continue;
    }
    return false;  // EPIPE: the engine has gone
  }
  return true;
}

void Engine::close_stdin() { close_fd(stdinFd_); }

// The predicate runs with mutex_ held, so it must not call Engine methods that lock it. Without a
// match cursor_ stays put, and the lines looked at remain unconsumed.
std::optional<std::string> Engine::wait_for(const LinePredicate& match, int timeoutMs) {
  Clock::time_point deadline = deadline_after(timeoutMs);
  std::unique_lock<std::mutex> lock(mutex_);
  size_t scan = cursor_;
  for (;;) {
    for (; scan < lines_.size(); scan++)
      if (match(lines_[scan])) {
        cursor_ = scan + 1;
        return lines_[scan];
      }
    // With the output ended, or no process at all, no further line can come, so waiting out the
    // timeout would be pointless.
    if (stdoutEnded_ || pid_ <= 0)
      return std::nullopt;
    // If lines arrived just as the time ran out, scan is behind lines_.size() and they get one
    // more look before giving up.
    if (cond_.wait_until(lock, deadline) == std::cv_status::timeout && scan == lines_.size())
      return std::nullopt;
  }
}

std::optional<std::string> Engine::wait_for_prefix(const std::string& prefix, int timeoutMs) {
  return wait_for(starts_with(prefix), timeoutMs);
}

std::vector<std::string> Engine::collect_until(const LinePredicate& match, int timeoutMs, bool* found) {
  size_t first;
  {
    // The lock is released again before wait_for, which takes the same non-recursive mutex itself.
    std::lock_guard<std::mutex> lock(mutex_);
    first = cursor_;
  }
  std::optional<std::string> hit = wait_for(match, timeoutMs);
  if (found)
    *found = hit.has_value();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hit)
    cursor_ = lines_.size();  // what arrived counts as read
  return std::vector<std::string>(lines_.begin() + first, lines_.begin() + cursor_);
}

std::vector<std::string> Engine::collect_for(int quietMs) {
  // Sleeps without the lock, so the reader can go on storing lines. Unconsumed lines from before
  // the call are returned too.
  std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
  return take_available();
}

std::vector<std::string> Engine::take_available() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> result(lines_.begin() + cursor_, lines_.end());
  cursor_ = lines_.size();
  return result;
}

std::vector<std::string> Engine::sync(bool* ok, int timeoutMs) {
  bool found = false;
  std::vector<std::string> lines;
  if (send("isready", timeoutMs))
    lines = collect_until(equals("readyok"), timeoutMs, &found);
  // The last line collected is then "readyok" itself.
  if (found)
    lines.pop_back();
  if (ok)
    *ok = found;
  return lines;
}

// SIGKILL cannot be caught, so the blocking waitpid comes to an end. status_ is left to the
// caller.
void Engine::kill_and_reap() {
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

int Engine::wait_exit(int timeoutMs) {
  if (pid_ <= 0)
    return -1;
  // Once reaped, the pid may belong to another process, so it is neither waited for nor killed
  // again; a repeated call returns the stored status_.
  if (!reaped_) {
    Clock::time_point deadline = deadline_after(timeoutMs);
    for (;;) {
      int status = 0;
      // Polls without blocking so that the deadline can be checked. Standard input is still open
      // here: an engine that ends only on "quit" or end of input must be given one of them first,
      // or it runs into the timeout.
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        status_ = decode_status(status);
        break;
      }
      if (r < 0 && errno != EINTR) {
        reaped_ = true;
        status_ = -1;
        break;
      }
      if (ms_left(deadline) == 0) {
        kill_and_reap();
        status_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The process is gone, so both pipes reach their end once drained.
  if (stdoutReader_.joinable())
    stdoutReader_.join();
  if (stderrReader_.joinable())
    stderrReader_.join();
  close_stdin();
  return status_;
}

std::vector<std::string> Engine::remaining_output() { return take_available(); }

std::vector<std::string> Engine::transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string Engine::error_output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stderrText_;
}

bool Engine::output_ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stdoutEnded_;
}

RunResult run(const std::vector<std::string>& args, const std::string& input, int timeoutMs,
              const std::string& binary) {
  RunResult result;
  Engine engine(args, binary);
  if (!engine.started())
    return result;
  // The result is ignored because an engine may rightly exit without reading its input. The
  // timeout applies to the writing and to the exit separately.
  engine.send_raw(input, timeoutMs);
  engine.close_stdin();
  result.status = engine.wait_exit(timeoutMs);
  // Read after wait_exit has joined the readers, so nothing is still on its way.
  result.output = engine.transcript();
  result.errors = engine.error_output();
  return result;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines)
    s += l + "\n";
  return s;
}

// A failed ASSERT returns from this function only; the calling test goes on unless it checks
// HasFatalFailure().
void start(Engine& e) {
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.wait_for([](const std::string&) { return true; }));  // banner
}

std::vector<std::string> until_bestmove(Engine& e, int timeoutMs) {
  bool found = false;
  std::vector<std::string> lines = e.collect_until(starts_with("bestmove"), timeoutMs, &found);
  // EXPECT rather than ASSERT, which needs a function returning void; on failure the lines
  // collected so far are printed and returned.
  EXPECT_TRUE(found) << join(lines);
  return lines;
}

}  // namespace harness
