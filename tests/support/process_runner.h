// Runs the build's programs (lookwell-cli, pacewell-cli, krnsim) as a user
// would: the real binary, stdin from the null device (no terminal to answer
// a question), stdout and stderr captured through pipes.
//
//   ProgramRun run = RunProgram("lookwell-cli", {"signature", path});
//   EXPECT_EQ(run.exitCode, 0) << run.err;
//
// ChildProcess keeps a program running beside the test (krnsim) and ends it
// when the object goes. On Windows it is child_process_win32.h.
#pragma once

#include "support/child_pipes.h"

#ifdef _WIN32
#include "support/child_process_win32.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace krn::test {

// What a child reads on stdin unless a test gives it something.
inline constexpr const char* kNullDevice = "/dev/null";

// The path of a program: one of the build's by its name ("lookwell-cli"),
// any other by its path (or, for a tool such as pdftotext, its name on PATH).
inline std::string ProgramPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const std::string built = std::string(KRN_BIN_DIR) + "/" + program;
  return ::access(built.c_str(), X_OK) == 0 ? built : program;
}

// Waits until the pipes `fds` (-1: none) can be read without blocking, with
// data or at their end, or `timeout` passed; ready[i] tells which.
inline bool WaitReadable(const int (&fds)[2], bool (&ready)[2], std::chrono::milliseconds timeout) {
  pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
  const int n = ::poll(p, 2, static_cast<int>(timeout.count()));
  for (int i = 0; i < 2; ++i) ready[i] = n > 0 && p[i].fd >= 0 && p[i].revents != 0;
  return n > 0;
}

// Reads what a pipe holds: how many bytes, 0 at its end, -1 on an error.
inline long ReadPipe(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

class ChildProcess : public ChildPipes {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }

  // Starts `program` of the build with `args`, its stdin read from
  // `stdinPath`; false with error() set when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             Stderr stderrTo = Stderr::kCaptured, const std::string& stdinPath = kNullDevice) {
    Stop();
    CloseOut();
    CloseErr();
    const std::string binary = ProgramPath(program);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // Close-on-exec: the child keeps only its duplicated 1 and 2, so the
    // test sees the end of the output when the child ends.
    if (::pipe2(out, O_CLOEXEC) != 0) return Failed("pipe failed: " + ErrnoText());
    if (stderrTo == Stderr::kCaptured && ::pipe2(err, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return Failed("pipe failed: " + ErrnoText());
    }
    std::vector<std::string> words{binary};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (err[1] >= 0) posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const int rc = posix_spawnp(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (rc != 0) {
      pid_ = -1;
      CloseOut();
      CloseErr();
      return Failed("cannot start " + binary + ": " + std::strerror(rc));
    }
    return true;
  }

  // Waits for the end: the exit status, or 128 + the signal that ended it.
  int Wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // Ends it: SIGTERM, then SIGKILL when it has not ended within `grace`.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    Wait();
  }

  // Sends `signal` (SIGINT for a Ctrl+C) to the running program.
  bool Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

  bool Running() const { return pid_ > 0; }

 private:
  static std::string ErrnoText() { return std::strerror(errno); }

  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace krn::test
#endif

namespace krn::test {

struct ProgramRun {
  int exitCode = -1;  // 128 + N when signal N ended it
  std::string out;    // on Windows without the console's CRs, as lines to compare
  std::string err;
  std::string rawOut;  // stdout byte for byte
};

// One run of `program` to its end (RunProgram below).
inline ProgramRun RunProgramOnce(const std::string& program, const std::vector<std::string>& args,
                                 std::chrono::milliseconds limit = std::chrono::seconds(60),
                                 const std::string& stdinPath = kNullDevice) {
  ProgramRun run;
  ChildProcess child;
  if (!child.Start(program, args, ChildProcess::Stderr::kCaptured, stdinPath)) {
    run.err = child.error();
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (child.OutFd() >= 0 || child.ErrFd() >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      child.Stop(std::chrono::milliseconds(0));
      run.exitCode = child.Wait();
      run.err += "\n[" + program + " did not end within " + std::to_string(limit.count()) +
                 " ms and was killed]\n";
      return run;
    }
    const int fds[2] = {child.OutFd(), child.ErrFd()};
    bool ready[2] = {false, false};
    if (!WaitReadable(fds, ready, left)) continue;
    for (int i = 0; i < 2; ++i) {
      if (!ready[i]) continue;
      char buffer[4096];
      const long n = ReadPipe(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        i == 0 ? child.CloseOut() : child.CloseErr();
      }
    }
  }
  run.exitCode = child.Wait();
  run.rawOut = run.out;
#ifdef _WIN32
  // The programs write text in the console's form, CR LF; the tests
  // compare lines.
  run.out = WithoutCarriageReturns(run.out);
  run.err = WithoutCarriageReturns(run.err);
#endif
  return run;
}

// Runs `program` of the build to its end and returns what it wrote. A
// program still running after `limit` is killed, and `err` says so, so that
// a program waiting for an answer fails the test instead of hanging it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds limit = std::chrono::seconds(60),
                             const std::string& stdinPath = kNullDevice) {
#ifdef _WIN32
  // Wine may end a program before it ran (process_start_win32.h).
  for (int attempt = 1;; ++attempt) {
    ProgramRun run = RunProgramOnce(program, args, limit, stdinPath);
    if (attempt == kStartAttempts || !EndedBeforeItsProgramRan(run.exitCode, run.out, run.err))
      return run;
    NoteDllInitRetry(attempt);
  }
#else
  return RunProgramOnce(program, args, limit, stdinPath);
#endif
}

}  // namespace krn::test
