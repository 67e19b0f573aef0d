#include "util/platform/child_process.h"

namespace krn::platform {

// The Windows programs have no plant history, so nothing runs commands.
ChildOutcome RunChild(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      std::chrono::milliseconds timeout) {
  (void)argv;
  (void)environment;
  (void)timeout;
  ChildOutcome outcome;
  outcome.error = "commands are not run by the Windows programs";
  return outcome;
}

std::string MakePrivateFolder(const std::string& prefix, std::string& error) {
  (void)prefix;
  error = "no private temporary folder in the Windows programs";
  return {};
}

}  // namespace krn::platform
