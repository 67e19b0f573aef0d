// The JSON file an alert command is given (named in KRN735_SUMMARY):
//   {"event": "change", "run": "<commit id>", "time": "2026-12-12T23:18:22Z",
//    "modules": [{"path", "site", "state", "release", "lines", "last_read"}],
//    "errors": ["push: ..."]}
// Times are ISO 8601 UTC; "release" and "last_read" are null when there is
// none; every string is escaped as JSON wants it, and bytes that are not
// UTF-8 become U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plant/alert_rules.h"

namespace krn {

std::string JsonString(std::string_view text);

std::string AlertSummaryJson(const std::string& event, const std::string& run, int64_t time,
                             const std::string& site, const std::vector<AlertEntry>& modules,
                             const std::vector<std::string>& errors);

}  // namespace krn
