// Runs one alert command of a plant run: no shell, the details in its
// environment (KRN735_EVENT, KRN735_RUN, KRN735_HISTORY, KRN735_COUNT,
// KRN735_SUMMARY) and in a JSON file inside a private temporary folder that
// is removed when the command has ended; ended with what it started at its
// time-out. A command that fails never fails the run: the outcome is a line
// for the run's log.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace krn {

struct AlertCall {
  std::string event;  // change, failure, stale
  std::string run;    // the run's commit id
  std::string history;
  int count = 0;  // the modules concerned
  std::string summaryJson;
};

// "on-change: /usr/local/bin/notify exited with 0", "... was ended at its
// time-out of 30 s", "... could not be started: ...".
std::string RunAlertCommand(const std::string& key, const std::vector<std::string>& command,
                            const AlertCall& call, std::chrono::milliseconds timeout);

}  // namespace krn
