// Runs a program without a shell and waits for it within a time-out: its
// standard input is the null device, its output goes to our standard error
// (the run's log), and on the time-out it is ended with everything it
// started (its process group: SIGTERM, then SIGKILL a moment later). On
// Windows no program is run (the plant tooling that uses it is not built
// there); the call says so.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace krn::platform {

struct ChildOutcome {
  bool started = false;
  std::string error;      // why it could not be started
  bool timedOut = false;  // ended by us at the time-out
  int exitCode = -1;      // when it exited by itself
  int signal = 0;         // the signal that ended it, when one did
};

// `argv[0]` is looked up in PATH when it has no '/'. `environment` is added
// to (or replaces in) the program's inherited environment.
ChildOutcome RunChild(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      std::chrono::milliseconds timeout);

// A new folder only the user may enter (0700), in the system's temporary
// folder; empty with `error` set when it cannot be made.
std::string MakePrivateFolder(const std::string& prefix, std::string& error);

}  // namespace krn::platform
