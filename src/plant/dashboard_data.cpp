/*
 * Builds the dashboard's data from a HistoryStore in one pass over its commits, oldest first,
 * keeping the current blob of every repository path so each change knows the blob it replaced.
 * Module-file changes become module versions and run entries, release-file changes become run
 * entries only, and manifest blobs are collected per site path with the run that wrote them.
 * Modules whose last version has no blob are then dropped. Each remaining module gets its state
 * from the newest manifest of its kind, its last read time from older manifests when needed, its
 * release row from the head commit, and a natural sort order. ReadCurrentFiles relies on the state
 * and release rows GatherDashboard sets, so it must run after it.
 */
#include "plant/dashboard_data.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "config/configfile.h"
#include "config/image.h"
#include "plant/history_log.h"

namespace krn {

namespace {

// One written version of a manifest, kept so that older manifests can be read when the newest one
// did not read a module.
struct ManifestRun {
  std::size_t run = 0;  // index into the runs, oldest first
  std::string blob;
};

// The fifth and sixth fields of a manifest row: the read's result and its time.
struct ManifestRow {
  std::string result;
  std::string time;
};
using ManifestRows = std::unordered_map<std::string, ManifestRow>;

// The first line is always skipped as the header, whatever it holds. Rows with fewer than six
// fields are ignored, and a later row with the same first field replaces an earlier one.
ManifestRows ParseManifest(const std::string& text) {
  ManifestRows rows;
  bool header = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // Without a final newline, end is text.size() and at goes one past it, which ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header || line.empty()) {
      header = false;
      continue;
    }
    const std::vector<std::string> fields = CsvFields(line);
    if (fields.size() >= 6) rows[fields[0]] = {fields[4], fields[5]};
  }
  return rows;
}

// "ENET\host\Backplane\3" -> "ENET\host": the row of a device that did not
// answer stands for each of its modules.
std::string DevicePath(const std::string& modulePath) {
  const auto at = modulePath.find("\\Backplane\\");
  return at == std::string::npos ? modulePath : modulePath.substr(0, at);
}

// A manifest's result as the module's state.
std::string StateOfResult(const std::string& result) {
  // A prefix match, so "failed: timeout" gives "failed". Any other result that is not "ok" counts
  // as "not read".
  for (const char* word : {"unreachable", "failed", "stopped"})
    if (result.rfind(word, 0) == 0) return word;
  if (result == "no module") return "missing";
  return "not read";
}

// Names and addresses sort with their numbers as numbers: 127.0.5.2 before
// 127.0.5.10.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one side runs out, the side with less left is the smaller: "a" sorts before "a1". "007"
  // and "7" rank equal both ways.
  return a.size() - i < b.size() - j;
}

// "site/name" -> site and name; false for a deeper path or a folder that is
// no site's.
bool SplitPath(const std::string& path, std::string& site, std::string& name) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) {
    site.clear();
    name = path;
    return true;
  }
  // Only one level below the root is a site's file.
  if (path.find('/', slash + 1) != std::string::npos) return false;
  site = path.substr(0, slash);
  name = path.substr(slash + 1);
  // A top-level path has site "" and is always accepted; a folder is accepted only when
  // SiteNameFault finds nothing wrong with its name.
  return SiteNameFault(site).empty();
}

// The monitor parser is tried before the scanner parser; nullptr means the name is neither kind of
// backup.
const ModuleVariant* VariantOfFile(const std::string& name) {
  for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()})
    if (ParseBackupFileName(name, *v)) return v;
  return nullptr;
}

}  // namespace

// Built once on first call. The overview counts and its filter list states in this order.
const std::vector<std::string>& DashboardStates() {
  static const std::vector<std::string> states = {"changed", "new",     "missing",  "unreachable",
                                                  "failed",  "stopped", "not read", "same"};
  return states;
}

const std::vector<std::string>& DashboardReleaseStates() {
  static const std::vector<std::string> states = {"differs from release", "not released",
                                                  "as released"};
  return states;
}

bool GatherDashboard(const HistoryStore& store, DashboardData& data, std::string& error) {
  // Clears the output first, so nothing from an earlier gather remains, even when this one fails
  // part way.
  data = {};
  std::vector<HistoryStore::CommitInfo> commits;
  if (!store.Walk(
          [&](const HistoryStore::CommitInfo& c) {
            commits.push_back(c);
            return true;
          },
          error))
    return false;
  // Reversed so that runs go oldest first, which is the order the ManifestRun::run indices and the
  // version lists assume.
  std::reverse(commits.begin(), commits.end());
  // The newest commit. It stays empty when the history has no commits.
  if (!commits.empty()) data.head = commits.back().id;

  std::unordered_map<std::string, std::size_t> moduleAt;      // repository path -> module
  std::unordered_map<std::string, std::string> current;       // repository path -> blob
  std::map<std::string, std::vector<ManifestRun>> manifests;  // "site/manifest-x.csv" -> runs
  std::vector<HistoryStore::Change> changes;
  std::vector<DashboardRun> runs;
  runs.reserve(commits.size());
  for (std::size_t r = 0; r < commits.size(); ++r) {
    const HistoryStore::CommitInfo& c = commits[r];
    // The changes vector is refilled for each commit, relative to that commit's parent.
    if (!store.ChangedFiles(c.id, c.parent, changes, error)) return false;
    DashboardRun run;
    run.commit = c.id;
    run.time = c.time;
    run.who = c.who;
    run.summary = CommitSummary(c.message);
    run.why = CommitWhy(c.message);
    for (HistoryStore::Change& change : changes) {
      std::string site, name;
      const auto was = current.find(change.path);
      std::optional<std::string> before;
      if (was != current.end()) before = was->second;
      // current is updated for every path, even ones skipped below, so the next change to any path
      // sees the right before.
      if (change.blob)
        current[change.path] = *change.blob;
      else if (was != current.end())
        current.erase(was);
      if (!SplitPath(change.path, site, name)) continue;
      if (name.rfind(kManifestPrefix, 0) == 0) {
        // A removed manifest is not recorded, and manifests never appear in a run's changes.
        if (change.blob) manifests[change.path].push_back({r, *change.blob});
        continue;
      }
      const ModuleVariant* variant = VariantOfFile(name);
      // Only module backups and release files are kept in a run's change list.
      if (variant == nullptr && name != kReleaseFileName) continue;
      run.changes.push_back(change);
      run.before.push_back(before);
      if (variant == nullptr) continue;
      // The new module's index is the size before the push, so moduleAt stays valid until the
      // modules are erased below.
      auto [it, added] = moduleAt.try_emplace(change.path, data.modules.size());
      if (added) {
        DashboardModule m;
        m.site = site;
        m.file = name;
        m.path = PathOfBackupName(name, *variant).value_or(name);
        m.variant = variant;
        data.modules.push_back(std::move(m));
      }
      DashboardVersion v;
      v.commit = c.id;
      v.time = c.time;
      v.who = c.who;
      // A run without a reason is described by its summary.
      v.why = run.why.empty() ? run.summary : run.why;
      v.blob = change.blob;
      v.before = before;
      data.modules[it->second].versions.push_back(std::move(v));
    }
    runs.push_back(std::move(run));
  }

  // A module that forget removed is no longer in the plant.
  std::erase_if(data.modules, [](const DashboardModule& m) { return !m.versions.back().blob; });

  // Each module's state in the last run of its kind in its site, and when a
  // run last read it; older manifests are read only for the modules the
  // last one did not read.
  std::map<std::string, std::vector<DashboardModule*>> byManifest;
  // Groups modules by their manifest, which is the site folder joined with the manifest name for
  // the module's kind.
  for (DashboardModule& m : data.modules)
    byManifest[SitePath(m.site, HistoryManifestName(*m.variant))].push_back(&m);
  for (auto& [manifestPath, modules] : byManifest) {
    const auto found = manifests.find(manifestPath);
    // A manifest that was never written leaves every module of that kind in that site not read.
    if (found == manifests.end()) {
      for (DashboardModule* m : modules) m->state = "not read";
      continue;
    }
    const std::vector<ManifestRun>& list = found->second;
    const std::string& lastRun = commits[list.back().run].id;
    const auto text = store.BlobText(list.back().blob);
    // An unreadable manifest gives no rows, so each of its modules ends up "not read".
    const ManifestRows rows = text ? ParseManifest(*text) : ManifestRows();
    std::vector<DashboardModule*> unresolved;
    for (DashboardModule* m : modules) {
      auto row = rows.find(m->path);
      // With no row of its own, a module takes its device's row, for example "ENET\host" for
      // "ENET\host\Backplane\3".
      if (row == rows.end()) row = rows.find(DevicePath(m->path));
      if (row == rows.end()) {
        m->state = "not read";
      } else if (row->second.result == "ok") {
        const DashboardVersion& v = m->versions.back();
        // The run that wrote the manifest is compared with the module's last version. If that
        // version came from an earlier run, the state is "same". If it came from this run and
        // replaced a blob, the state is "changed"; with no blob before, it is "new". A file that
        // is removed and added again counts as new, because removal erased its entry in current.
        m->state = v.commit != lastRun ? "same" : v.before ? "changed" : "new";
        m->lastRead = row->second.time;
        // An "ok" row already gives the last read time, so the module is not looked up in older
        // manifests.
        continue;
      } else {
        m->state = StateOfResult(row->second.result);
        m->detail = row->second.result;
      }
      // The state stays as set. Older manifests are searched only for a last read time, and only
      // by the module's own path, not its device's.
      unresolved.push_back(m);
    }
    // Skips the newest manifest and goes back one run at a time. The first older "ok" row found
    // gives the time, and the loop stops once every module has one.
    for (auto run = list.rbegin() + 1; run < list.rend() && !unresolved.empty(); ++run) {
      const auto older = store.BlobText(run->blob);
      if (!older) continue;
      const ManifestRows olderRows = ParseManifest(*older);
      std::erase_if(unresolved, [&](DashboardModule* m) {
        const auto row = olderRows.find(m->path);
        if (row == olderRows.end() || row->second.result != "ok") return false;
        m->lastRead = row->second.time;
        return true;
      });
    }
  }
  for (DashboardModule& m : data.modules) m.lastChanged = m.versions.back().time;

  // The release rows of each site, as its last run left them.
  std::map<std::string, std::map<std::string, ReleaseRow>> releases;
  for (DashboardModule& m : data.modules) {
    // Each site's release file is read once, at the head commit, when the first module of that
    // site is met. A file that fails to parse leaves the site with no release rows.
    auto [it, added] = releases.try_emplace(m.site);
    if (added && !data.head.empty()) {
      if (const auto text = store.FileText(data.head, SitePath(m.site, kReleaseFileName))) {
        std::string why;
        if (!ParseReleaseFile(*text, it->second, why)) it->second.clear();
      }
    }
    // Release rows are matched by module path.
    if (const auto row = it->second.find(m.path); row != it->second.end()) m.released = row->second;
  }

  // Sorts by site, then by path, both in natural order. The file name in plain order breaks ties.
  std::sort(data.modules.begin(), data.modules.end(),
            [](const DashboardModule& a, const DashboardModule& b) {
              if (a.site != b.site) return NaturalLess(a.site, b.site);
              if (a.path != b.path) return NaturalLess(a.path, b.path);
              return a.file < b.file;
            });
  // Moved in reverse, so the runs are stored newest first.
  data.runs.assign(std::make_move_iterator(runs.rbegin()), std::make_move_iterator(runs.rend()));
  return true;
}

// m.blob() reads the last version's blob, which GatherDashboard keeps only for modules whose last
// version has one.
void ReadCurrentFiles(const HistoryStore& store, DashboardData& data) {
  for (DashboardModule& m : data.modules) {
    ConfigImage image;
    const auto text = store.BlobText(m.blob());
    // Name and Cfg Id are filled only from a readable file with no format error; otherwise they
    // keep their empty defaults.
    if (text && !ReadConfigFile(*text, image, *m.variant).formatError) {
      m.name = ImageName(image);
      m.cfgId = image.CfgId;
    }
    // Only a module the last run read gets a release state. Any other module keeps "", which the
    // pages show as blank.
    const bool read = m.state == "same" || m.state == "changed" || m.state == "new";
    if (!read) continue;
    // If the released Cfg Id equals the file's Cfg Id, the module is "as released". A file with no
    // Cfg Id, or a different one, "differs from release".
    if (!m.released)
      m.release = "not released";
    else if (m.cfgId && *m.cfgId == m.released->cfgId)
      m.release = "as released";
    else
      m.release = "differs from release";
  }
}

}  // namespace krn
