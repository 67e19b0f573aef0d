// The dashboard's generation: the history gathered, each page written into
// the new folder or, when what it is made from has not changed, taken from
// the last one. Each page's key (a hash of everything it shows) is kept in
// the site's list of keys, so the next generation knows what it can keep.
#include "plant/dashboard.h"

#include <map>
#include <memory>
#include <set>

#include "config/configfile.h"
#include "config/image.h"
#include "logix/comparison.h"
#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "plant/dashboard_data.h"
#include "plant/dashboard_html.h"
#include "plant/dashboard_site.h"
#include "plant/history_store.h"
#include "util/format.h"

namespace krn {

namespace {

// Changes whenever a page's layout changes, so no page of an older layout
// is kept.
constexpr const char* kLayout = "dashboard layout 1";
// Holds one "hash name" line for every page of a generation.
constexpr const char* kKeysName = "dashboard-keys.txt";
// The largest old key file that is read back.
constexpr std::size_t kMaxKeysSize = 64u << 20;

// Returns nullopt when the blob cannot be read or its text has a format error.
std::optional<ConfigImage> Parse(const HistoryStore& store, const std::string& blob,
                                 const ModuleVariant& variant) {
  const auto text = store.BlobText(blob);
  ConfigImage image;
  if (!text || ReadConfigFile(*text, image, variant).formatError) return std::nullopt;
  return image;
}

// Gives one line per difference, with the Cfg Id line last.
std::vector<std::string> Comparison(const ConfigImage& a, const ConfigImage& b,
                                    const ModuleVariant& variant) {
  const ConfigComparison c = CompareConfigurations(a, b, variant);
  std::vector<std::string> lines;
  for (const ConfigDifference& d : c.differences) lines.push_back(DifferenceLine(d));
  lines.push_back(CfgIdLine(c));
  return lines;
}

// Writes the pages of one dashboard generation through a DashboardSite and counts kept and written
// pages in the outcome. Page is called for each page and Finish once at the end, because Finish
// writes the list of keys those calls built.
class Generation {
 public:
  Generation(DashboardSite& site, DashboardOutcome& outcome) : site_(site), outcome_(outcome) {
    // Each old line is "hash name", split at the first space, so names may contain spaces; lines
    // without a space are ignored.
    if (const auto text = site_.OldText(kKeysName, kMaxKeysSize)) {
      for (std::size_t at = 0; at < text->size();) {
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        const auto space = line.find(' ');
        if (space != std::string::npos) oldKeys_[line.substr(space + 1)] = line.substr(0, space);
      }
    }
  }

  // The page `name` made from what `key` sums up: kept from the last
  // generation when its key is the same, else written from `make()`.
  template <typename Make>
  bool Page(const std::string& name, const std::string& key, Make make, std::string& error) {
    // A file shared by versions (a module set back to an earlier
    // configuration, two modules configured alike) is one page.
    if (!done_.insert(name).second) return true;
    // The layout string is part of every hash, so changing kLayout makes every old key differ.
    const std::string hash = HistoryStore::TextId(std::string(kLayout) + "\n" + key);
    // Kept pages are listed too, so the next generation can keep them again.
    keys_ += hash + " " + name + "\n";
    const auto old = oldKeys_.find(name);
    // A page is kept only when its hash matches and the site could reuse the old file; otherwise
    // it is written.
    if (old != oldKeys_.end() && old->second == hash && site_.Reuse(name)) {
      ++outcome_.pagesKept;
      return true;
    }
    // make is called only here, so the work of building a page that is kept is skipped.
    if (!site_.Write(name, make(), error)) return false;
    ++outcome_.pagesWritten;
    return true;
  }

  // Must come after the last Page call, because it writes the keys collected so far as the new key
  // file.
  bool Finish(std::string& error) { return site_.Write(kKeysName, keys_, error); }

 private:
  DashboardSite& site_;
  DashboardOutcome& outcome_;
  std::map<std::string, std::string> oldKeys_;  // page -> hash
  std::string keys_;
  // Names already handled in this generation. A repeat returns true at once, so the first key
  // given for a name is the one recorded.
  std::set<std::string> done_;
};

// What a module's page shows. Not when it was last read: that changes with
// every run and is the overview's, so a page is written again only when
// the module changed.
std::string ModuleKey(const DashboardModule& m) {
  // Every field ends with a newline so that neighbouring values cannot run together in the key; a
  // missing Cfg Id is written as "-".
  std::string key = m.site + "\n" + m.file + "\n" + m.path + "\n" + m.name + "\n" +
                    (m.cfgId ? std::to_string(*m.cfgId) : "-") + "\n" + m.state + "\n" + m.detail +
                    "\n" + m.release + "\n";
  if (m.released)
    key += "released " + std::to_string(m.released->cfgId) + "\n" + m.released->who + "\n" +
           m.released->time + "\n" + m.released->why + "\n";
  for (const DashboardVersion& v : m.versions)
    key += v.commit + " " + v.blob.value_or("-") + " " + v.before.value_or("-") + "\n" + v.who +
           "\n" + v.why + "\n";
  return key;
}

std::vector<VersionFacts> VersionsOf(const HistoryStore& store, const DashboardModule& m) {
  // One entry per version, in the same order; a version whose blob cannot be parsed keeps default
  // facts.
  std::vector<VersionFacts> facts(m.versions.size());
  std::optional<ConfigImage> previous;
  for (std::size_t i = 0; i < m.versions.size(); ++i) {
    const DashboardVersion& v = m.versions[i];
    std::optional<ConfigImage> image =
        v.blob ? Parse(store, *v.blob, *m.variant) : std::optional<ConfigImage>();
    if (image) facts[i].cfgId = image->CfgId;
    // The version before is the previous entry unless a forget came between.
    if (image && v.before) {
      // When the previous entry's blob is this version's before, its image already parsed is
      // reused instead of parsing again. If that blob failed to parse, previous is nullopt and no
      // lines are made.
      const auto before = i > 0 && m.versions[i - 1].blob == v.before
                              ? previous
                              : Parse(store, *v.before, *m.variant);
      if (before) facts[i].lines = Comparison(*before, *image, *m.variant);
    }
    // Moved even when nullopt, so a failed parse is never mistaken for the image of a later
    // version's before.
    previous = std::move(image);
  }
  return facts;
}

std::string IoListHtml(const HistoryStore& store, const DashboardModule& m, int64_t time) {
  const auto image = Parse(store, m.blob(), *m.variant);
  // Without a parsed configuration, the page says so instead of failing the generation.
  if (!image)
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>I/O list"
           "</title></head><body><p>" +
           HtmlEscape(m.file) +
           " holds no whole configuration: no I/O list can be made of it.</p></body></html>\n";
  IoReportOptions options;
  options.fileName = m.file;
  options.date = DashboardTime(time);
  // The slot is known only when the file is named the way BackupFileName writes names.
  const auto slot = ParseBackupFileName(m.file, *m.variant);
  if (slot) options.moduleSlot = static_cast<unsigned>(slot->slot);
  return IoReportHtml(BuildIoReport(*image, *m.variant, options));
}

// What a run changed, for its page.
std::vector<RunEntry> RunEntries(const HistoryStore& store, const DashboardRun& run,
                                 const std::map<std::string, const DashboardModule*>& modules) {
  std::vector<RunEntry> entries;
  for (std::size_t i = 0; i < run.changes.size(); ++i) {
    const HistoryStore::Change& c = run.changes[i];
    const std::optional<std::string>& before = run.before[i];
    // The repository path is "site/name"; with no slash, the site is empty and the whole path is
    // the name.
    const auto slash = c.path.find('/');
    const std::string site = slash == std::string::npos ? "" : c.path.substr(0, slash);
    const std::string name = slash == std::string::npos ? c.path : c.path.substr(slash + 1);
    RunEntry e;
    if (name == kReleaseFileName) {
      e.title = site.empty() ? "The release" : "The release of site " + site;
      e.state = "release";
      // Release rows are compared by path. A new row, or a row with a changed Cfg Id or time, is
      // listed as released; a row found only in the old file is listed as taken back.
      std::map<std::string, ReleaseRow> was, now;
      std::string why;
      // An unreadable blob is read as empty text.
      if (before) ParseReleaseFile(store.BlobText(*before).value_or(""), was, why);
      if (c.blob) ParseReleaseFile(store.BlobText(*c.blob).value_or(""), now, why);
      for (const auto& [path, row] : now) {
        const auto old = was.find(path);
        if (old == was.end() || old->second.cfgId != row.cfgId || old->second.time != row.time)
          e.lines.push_back(path + ": released, Cfg Id: " + Format("%08x", unsigned{row.cfgId}));
      }
      for (const auto& [path, row] : was)
        if (!now.count(path)) e.lines.push_back(path + ": release taken back");
      entries.push_back(std::move(e));
      continue;
    }
    const ModuleVariant* variant = nullptr;
    // Picks whichever variant's names accept the file; when several do, the last one checked wins.
    for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()})
      if (ParseBackupFileName(name, *v)) variant = v;
    // Files that are backups of neither variant, such as a manifest, get no entry.
    if (variant == nullptr) continue;
    e.title = PathOfBackupName(name, *variant).value_or(name);
    // Links only to a module that is still in the gathered data.
    if (const auto m = modules.find(c.path); m != modules.end()) {
      e.link = ModulePageName(*m->second);
    }
    // No blob means the file was removed; no before means the file is new.
    if (!c.blob) {
      e.state = "forgotten";
    } else if (!before) {
      e.state = "new";
    } else {
      e.state = "changed";
      const auto a = Parse(store, *before, *variant);
      const auto b = Parse(store, *c.blob, *variant);
      if (a && b) e.lines = Comparison(*a, *b, *variant);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

DashboardOutcome WriteDashboard(const std::string& historyDir, const std::string& siteLink) {
  DashboardOutcome outcome;
  std::string error;
  const std::unique_ptr<HistoryStore> store = HistoryStore::OpenForReading(historyDir, error);
  if (!store) {
    outcome.error = error + "; the dashboard was not changed";
    return outcome;
  }
  DashboardData data;
  if (!GatherDashboard(*store, data, error)) {
    outcome.error = error + "; the dashboard was not changed";
    return outcome;
  }
  ReadCurrentFiles(*store, data);
  DashboardSite site;
  // Prepare's error is passed on without the suffix that the other failures get.
  if (!site.Prepare(siteLink, error)) {
    outcome.error = error;
    return outcome;
  }
  Generation pages(site, outcome);
  std::map<std::string, const DashboardModule*> byRepositoryPath;
  // Keyed by the same "site/file" paths that run changes use, so run pages can link to modules.
  for (const DashboardModule& m : data.modules) byRepositoryPath[SitePath(m.site, m.file)] = &m;

  bool ok = true;
  for (const DashboardModule& m : data.modules) {
    // The ok && chains stop further page writes once one write fails, and the breaks leave the
    // loops.
    if (!ok) break;
    for (const DashboardVersion& v : m.versions) {
      if (!v.blob) continue;
      const std::string& blob = *v.blob;
      // Each version's raw file is a page keyed by its blob id, so a blob shared by several
      // versions becomes one page.
      ok = ok && pages.Page(
                     VersionFileName(blob, *m.variant), blob,
                     [&] { return store->BlobText(blob).value_or(""); }, error);
    }
    const int64_t since = m.lastChanged;
    // The I/O list depends only on the file and when it last changed, so it is written again only
    // after a change.
    ok = ok && pages.Page(
                   IoListPageName(m, m.blob()), m.file + "\n" + std::to_string(since),
                   [&] { return IoListHtml(*store, m, since); }, error);
    ok = ok && pages.Page(
                   ModulePageName(m), ModuleKey(m),
                   [&] { return ModuleHtml(m, VersionsOf(*store, m)); }, error);
  }
  for (const DashboardRun& run : data.runs) {
    if (!ok) break;
    if (run.changes.empty()) continue;
    // The links to modules that are still in the plant are part of the key.
    std::string key = run.commit + "\n";
    for (const HistoryStore::Change& c : run.changes)
      if (byRepositoryPath.count(c.path)) key += c.path + "\n";
    // A plain assignment is enough here, because the loop breaks as soon as ok is false.
    ok = pages.Page(
        RunPageName(run.commit), key,
        [&] { return RunHtml(run, RunEntries(*store, run, byRepositoryPath)); }, error);
  }
  // The overview is keyed by the history's head, so each new head makes it be written again.
  // Finish and Switch run only after every page has succeeded.
  ok = ok &&
       pages.Page(
           kOverviewPage, "overview\n" + data.head, [&] { return OverviewHtml(data); }, error) &&
       pages.Finish(error) && site.Switch(error);
  if (!ok) {
    outcome.error = error + "; the dashboard was not changed";
    return outcome;
  }
  outcome.ok = true;
  // Counts the modules gathered, not the pages written.
  outcome.modules = static_cast<int>(data.modules.size());
  return outcome;
}

}  // namespace krn
