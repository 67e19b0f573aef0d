// Reading a plant history back: one line per run, the versions of one
// module with each one's comparison with the version before, a module's file
// as of a run, and its comparison between two runs. Works on a bare
// repository as on a work tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/module_variant.h"
#include "plant/history_store.h"

namespace krn {

struct HistoryRun {
  std::string id;
  int64_t time = 0;
  std::string who;
  std::string summary;
};

// The runs (and releases, forgets) that touched the site's folder (the whole
// history without a site), newest first, from `since` (seconds since 1970)
// on; with `changesOnly`, only those that changed more than the manifests.
bool ListRuns(const HistoryStore& store, const std::string& site, std::optional<int64_t> since,
              bool changesOnly, std::vector<HistoryRun>& runs, std::string& error);

struct ModuleVersion {
  std::string id;
  int64_t time = 0;
  std::string who;
  std::string why;                      // the run's reason, or its summary when none was given
  std::optional<uint32_t> cfgId;        // nullopt when the file was removed (forget)
  bool first = false;                   // no version before it
  std::vector<std::string> comparison;  // with the version before
};

// Each version of the file `path` (in the repository), newest first.
bool ListVersions(const HistoryStore& store, const ModuleVariant& variant, const std::string& path,
                  std::optional<int64_t> since, std::vector<ModuleVersion>& versions,
                  std::string& error);

// The comparison of the module's file at `from` with it at `to`: the
// comparison lines (Cfg Id line last); `same` when nothing differs. False
// with `error` when either has no such file.
bool CompareVersions(const HistoryStore& store, const ModuleVariant& variant,
                     const std::string& path, const std::string& from, const std::string& to,
                     std::vector<std::string>& lines, bool& same, std::string& error);

// The reason a commit's message gives (its second paragraph when that is one
// line), empty when it gives none.
std::string CommitWhy(const std::string& message);
std::string CommitSummary(const std::string& message);

// "2026-12-12" -> its first second (UTC); nullopt for any other text.
std::optional<int64_t> ParseDay(const std::string& text);

}  // namespace krn
