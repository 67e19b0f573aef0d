// What the dashboard shows, gathered from a plant history in one walk of its
// runs, oldest first: every module file of every site (both kinds), its
// versions, its state in the last run of its kind in its site (from that
// run's manifest and whether the run changed its file), its state against
// the site's release, when it was last read; and every run with the files it
// changed. Only blob and commit ids are kept: a page's texts are read when
// the page is written, so a dashboard that keeps its pages reads little.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/module_variant.h"
#include "plant/history_store.h"
#include "plant/history_text.h"

namespace krn {

struct DashboardVersion {
  std::string commit;
  int64_t time = 0;
  std::string who;
  std::string why;                    // the run's reason, or its summary
  std::optional<std::string> blob;    // nullopt: removed by forget
  std::optional<std::string> before;  // the version before, when there was one
};

struct DashboardModule {
  std::string site;  // "" for the root of the history
  std::string file;  // the backup's name in the site's folder
  std::string path;  // the module path the name stands for
  const ModuleVariant* variant = nullptr;
  std::vector<DashboardVersion> versions;  // oldest first; the last one is current
  const std::string& blob() const { return *versions.back().blob; }

  // Against the previous version: same, changed, new; or what kept the
  // last run from reading it: missing, unreachable, failed, stopped, not read.
  std::string state;
  std::string detail;   // the manifest's result when it is not "ok"
  std::string release;  // as released, differs from release, not released; "" when not read
  std::optional<ReleaseRow> released;
  std::string lastRead;  // the manifest's time of its last "ok" row; "" when none says so
  int64_t lastChanged = 0;

  // From the current file, filled in when it is read.
  std::string name;
  std::optional<uint32_t> cfgId;
};

struct DashboardRun {
  std::string commit;
  int64_t time = 0;
  std::string who;
  std::string summary;
  std::string why;
  // The files it changed other than manifests: module files and release
  // files, as paths in the repository with their new blob.
  std::vector<HistoryStore::Change> changes;
  std::vector<std::optional<std::string>> before;  // each change's blob before the run
};

struct DashboardData {
  std::string head;
  std::vector<DashboardModule> modules;  // by site, then path
  std::vector<DashboardRun> runs;        // newest first
};

// The module's state words, in the order the overview counts them.
const std::vector<std::string>& DashboardStates();
const std::vector<std::string>& DashboardReleaseStates();

// Gathers everything but the current files' names and Cfg Ids. False with
// `error` set when the history cannot be read.
bool GatherDashboard(const HistoryStore& store, DashboardData& data, std::string& error);

// Reads each module's current file for its name and Cfg Id, and with it the
// release state of the modules the last run read.
void ReadCurrentFiles(const HistoryStore& store, DashboardData& data);

}  // namespace krn
