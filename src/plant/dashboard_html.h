// The dashboard's pages as HTML text: self-contained (inline CSS, one small
// inline script on the overview, nothing fetched), every text that came from
// a module, a device list or a commit escaped, usable at desktop and at phone
// width. Where each page lives in the site, so pages can link each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plant/dashboard_data.h"

namespace krn {

// Site-relative names: "index.html", "modules/site-north/<file>.html",
// "modules/site-north/<file>.io-<blob>.html", "runs/<commit>.html",
// "files/<blob>.lkw". Names from the history are kept to letters, digits,
// '.', '-' and '_' (anything else as "~xx").
inline constexpr const char* kOverviewPage = "index.html";
std::string ModuleFolder(const std::string& site);
std::string ModulePageName(const DashboardModule& m);
std::string IoListPageName(const DashboardModule& m, const std::string& blob);
std::string RunPageName(const std::string& commit);
std::string VersionFileName(const std::string& blob, const ModuleVariant& variant);

// "2026-12-12T23:18:22Z".
std::string DashboardTime(int64_t seconds);

std::string OverviewHtml(const DashboardData& data);

// A version as its page shows it: Cfg Id (nullopt when the file holds no
// whole configuration) and the comparison lines with the version before.
struct VersionFacts {
  std::optional<uint32_t> cfgId;
  std::vector<std::string> lines;
};
// `versions` in the module's order (oldest first).
std::string ModuleHtml(const DashboardModule& m, const std::vector<VersionFacts>& versions);

// What a run changed, one entry per file.
struct RunEntry {
  std::string title;  // a module path, or "Release of site north"
  std::string link;   // the module's page (site-relative), empty when none
  std::string state;  // new, changed, forgotten, release
  std::vector<std::string> lines;
};
std::string RunHtml(const DashboardRun& run, const std::vector<RunEntry>& entries);

}  // namespace krn
