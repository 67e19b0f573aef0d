#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "util/platform/child_process.h"

extern char** environ;

namespace krn::platform {

namespace {

// How long an ended program's group has between SIGTERM and SIGKILL, and
// how often a running one is looked at.
constexpr std::chrono::milliseconds kTermGrace{2000};
constexpr std::chrono::milliseconds kPoll{10};

bool Reap(pid_t pid, ChildOutcome& outcome) {
  int status = 0;
  pid_t rc;
  do {
    rc = ::waitpid(pid, &status, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc == 0) return false;
  if (rc < 0) {
    outcome.error = std::string("waiting for it failed: ") + std::strerror(errno);
    return true;
  }
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return true;
}

// Waits for the program until `deadline`; true when it ended.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, ChildOutcome& outcome) {
  for (;;) {
    if (Reap(pid, outcome)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

ChildOutcome RunChild(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      std::chrono::milliseconds timeout) {
  ChildOutcome outcome;
  if (argv.empty() || argv.front().empty()) {
    outcome.error = "no program named";
    return outcome;
  }
  // The inherited environment with ours over it.
  std::map<std::string, std::string> vars;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : environment) vars[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so the time-out ends whatever it started too; the
  // default signal dispositions, whatever ours are.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    outcome.error = std::strerror(rc);
    return outcome;
  }
  outcome.started = true;
  if (WaitUntil(pid, std::chrono::steady_clock::now() + timeout, outcome)) {
    // What it left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    return outcome;
  }
  outcome.timedOut = true;
  ::kill(-pid, SIGTERM);
  if (!WaitUntil(pid, std::chrono::steady_clock::now() + kTermGrace, outcome)) {
    ::kill(-pid, SIGKILL);
    WaitUntil(pid, std::chrono::steady_clock::time_point::max(), outcome);
  }
  ::kill(-pid, SIGKILL);
  return outcome;
}

std::string MakePrivateFolder(const std::string& prefix, std::string& error) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "a temporary folder cannot be made in " + base.string() + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}

}  // namespace krn::platform
