// When a plant run tells someone: the run's modules against what the
// previous runs left (what was read last time, since when a module is not
// read, when a state was last told) give the alerts of this run, once per
// event:
//   change:  a module changed, began to differ from its release or went
//            missing;
//   failure: a module or device read in the previous run could not be read
//            (or the run's push or dashboard failed);
//   stale:   a module not read for longer than stale-after hours.
// A state that goes on (differs, missing, failing, stale) is told again only
// after remind-after hours (0: never); a state that ends is forgotten.
//
// What the history holds (what the previous run read, and when) comes from
// it; the rest is one small text file inside the repository's .git folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krn {

// A module (or a device without a known module) as the run saw it.
struct AlertModule {
  std::string path;
  std::string state;    // same, changed, new, missing, unreachable, failed, stopped
  std::string release;  // as released, differs from release, not released; "" when not read
  std::vector<std::string> lines;  // the comparison lines, or why it could not be read
  bool Read() const { return state == "same" || state == "changed" || state == "new"; }
};

// What earlier runs left of one module; times are seconds since 1970 (UTC),
// 0 for never.
struct AlertMemory {
  int64_t lastRead = 0;
  bool readLastRun = false;  // from the history: the previous run's manifest
  int64_t changeTold = 0;    // a change state going on, told then
  int64_t failureTold = 0;
  int64_t staleTold = 0;
};

struct AlertRules {
  double staleAfterHours = 24;  // 0: never stale
  double remindAfterHours = 0;  // 0: never told again
};

struct AlertEntry {
  AlertModule module;
  int64_t lastRead = 0;
};

struct AlertPlan {
  std::vector<AlertEntry> change;
  std::vector<AlertEntry> failure;
  std::vector<AlertEntry> stale;
  std::vector<std::string> errors;  // the run's own failures told (push, dashboard)
};

// The run's alerts. `memory` (by path) is updated to what the next run needs.
// `runErrors` are the run's own failures by what failed ("push",
// "dashboard") with their texts; each is a failure state of its own.
AlertPlan PlanAlerts(const std::vector<AlertModule>& modules,
                     const std::map<std::string, std::string>& runErrors,
                     std::map<std::string, AlertMemory>& memory, int64_t now,
                     const AlertRules& rules);

// The memory file: one line per kind, site and path, tab-separated, with a
// comment line first. Lines of other kinds and sites are kept as they are.
struct AlertMemoryFile {
  std::map<std::string, AlertMemory> mine;  // this kind and site, by path
  std::vector<std::string> others;          // the other lines, verbatim
};
AlertMemoryFile ParseAlertMemory(std::string_view text, const std::string& kind,
                                 const std::string& site);
std::string AlertMemoryText(const AlertMemoryFile& file, const std::string& kind,
                            const std::string& site);

// From a run manifest (the columns of manifest.csv): which paths were read
// ("ok") and when; a device that answered without a module of the kind
// ("no module") with the time 0. Rows that cannot be read are left out.
std::map<std::string, int64_t> ReadPathsOfManifest(std::string_view manifestText);

// "2026-12-12T23:18:22Z" -> seconds since 1970; nullopt for any other text.
std::optional<int64_t> ParseUtcTime(const std::string& text);
std::string UtcTimeOf(int64_t seconds);

}  // namespace krn
