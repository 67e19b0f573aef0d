#include "plant/alert_command.h"

#include <filesystem>

#include "config/atomic_file.h"
#include "util/format.h"
#include "util/platform/child_process.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace fs = std::filesystem;

std::string RunAlertCommand(const std::string& key, const std::vector<std::string>& command,
                            const AlertCall& call, std::chrono::milliseconds timeout) {
  const std::string head = key + ": " + command.front();
  std::string error;
  const std::string folder = platform::MakePrivateFolder("krn735-alert-", error);
  if (folder.empty()) return head + " was not run: " + error;
  const std::string summary =
      platform::Utf8FromPath(platform::PathFromUtf8(folder) / "summary.json");
  std::string line;
  if (const FileStatus status = WriteRegularFileAtomically(summary, call.summaryJson);
      !status.ok()) {
    line = head + " was not run: " + FileErrorText(status, summary);
  } else {
    const platform::ChildOutcome outcome =
        platform::RunChild(command,
                           {{"KRN735_EVENT", call.event},
                            {"KRN735_RUN", call.run},
                            {"KRN735_HISTORY", call.history},
                            {"KRN735_COUNT", std::to_string(call.count)},
                            {"KRN735_SUMMARY", summary}},
                           timeout);
    if (!outcome.started)
      line = head + " could not be started: " + outcome.error;
    else if (outcome.timedOut)
      line = head + Format(" was ended at its time-out of %g s",
                           std::chrono::duration<double>(timeout).count());
    else if (outcome.signal != 0)
      line = head + " was ended by signal " + std::to_string(outcome.signal);
    else
      line = head + " exited with " + std::to_string(outcome.exitCode);
  }
  std::error_code ec;
  fs::remove_all(platform::PathFromUtf8(folder), ec);
  return line;
}

}  // namespace krn
