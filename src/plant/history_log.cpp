/*
 * Reads a plant history back through a HistoryStore. Runs are listed by walking commits and
 * filtering them by time and by whether the site's folder changed. A module's versions are found
 * by recording each commit's blob for a path and keeping the commits whose blob differs from the
 * next older commit's. Two runs' files are compared by parsing both into configuration images.
 * Commit messages give a summary (their first line) and a reason (a one-line second paragraph),
 * and ParseDay turns a calendar day into Unix seconds for the since filters.
 */
#include "plant/history_log.h"

#include <chrono>

#include "config/configfile.h"
#include "logix/comparison.h"
#include "util/number_text.h"

namespace krn {

namespace {

// Returns nullopt both when the blob has no text and when the text has a format error, so callers
// treat either case as no image.
std::optional<ConfigImage> ImageAt(const HistoryStore& store, const ModuleVariant& variant,
                                   const std::string& blob) {
  const auto text = store.BlobText(blob);
  ConfigImage image;
  if (!text || ReadConfigFile(*text, image, variant).formatError) return std::nullopt;
  return image;
}

// The caller gets one line per difference with the Cfg Id line last; when asked, `same` reports
// whether the comparison found nothing different.
std::vector<std::string> ComparisonLines(const ConfigImage& a, const ConfigImage& b,
                                         const ModuleVariant& variant, bool* same = nullptr) {
  const ConfigComparison c = CompareConfigurations(a, b, variant);
  std::vector<std::string> lines;
  for (const ConfigDifference& d : c.differences) lines.push_back(DifferenceLine(d));
  lines.push_back(CfgIdLine(c));
  if (same != nullptr) *same = c.Same();
  return lines;
}

}  // namespace

std::string CommitSummary(const std::string& message) {
  return message.substr(0, message.find('\n'));
}

std::string CommitWhy(const std::string& message) {
  const auto start = message.find("\n\n");
  if (start == std::string::npos) return {};
  const std::string rest = message.substr(start + 2);
  const auto end = rest.find('\n');
  // Example: "Add pump\n\nNew valve" gives "New valve", but "Add pump\n\nNew valve\n  x" gives an
  // empty reason because a non-blank line follows.
  const std::string line = rest.substr(0, end);
  // A module's block has its path and at least one indented line below.
  if (end != std::string::npos && end + 1 < rest.size() && rest[end + 1] != '\n') return {};
  return line;
}

std::optional<int64_t> ParseDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = ParseUnsigned(text.substr(0, 4), 9999);
  const auto m = ParseUnsigned(text.substr(5, 2), 12);
  const auto d = ParseUnsigned(text.substr(8, 2), 31);
  // Month 0 and day 0 are refused here; a day past its month's end, such as February 30, is caught
  // by ok() below.
  if (!y || !m || !d || *m == 0 || *d == 0) return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(*y)),
                                        std::chrono::month(*m), std::chrono::day(*d)};
  if (!day.ok()) return std::nullopt;
  // sys_days counts days from 1970 in UTC, so the result is that day's midnight in seconds.
  return std::chrono::sys_days(day).time_since_epoch() / std::chrono::seconds(1);
}

bool ListRuns(const HistoryStore& store, const std::string& site, std::optional<int64_t> since,
              bool changesOnly, std::vector<HistoryRun>& runs, std::string& error) {
  runs.clear();
  return store.Walk(
      [&](const HistoryStore::CommitInfo& c) {
        // Returning true keeps the walk going, so a commit that is too old or does not touch the
        // site is skipped without ending the list.
        if (since && c.time < *since) return true;
        if (!site.empty() && !store.FolderDiffers(c.id, c.parent, site, false)) return true;
        if (changesOnly && !store.FolderDiffers(c.id, c.parent, site, true)) return true;
        runs.push_back({c.id, c.time, c.who, CommitSummary(c.message)});
        return true;
      },
      error);
}

bool ListVersions(const HistoryStore& store, const ModuleVariant& variant, const std::string& path,
                  std::optional<int64_t> since, std::vector<ModuleVersion>& versions,
                  std::string& error) {
  versions.clear();
  struct Seen {
    HistoryStore::CommitInfo commit;
    std::optional<std::string> blob;
  };
  std::vector<Seen> seen;
  if (!store.Walk(
          [&](const HistoryStore::CommitInfo& c) {
            seen.push_back({c, store.FileId(c.id, path)});
            return true;
          },
          error))
    return false;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& now = seen[i];
    const std::optional<std::string> before =
        i + 1 < seen.size() ? seen[i + 1].blob : std::optional<std::string>();
    // The walk runs newest first, so seen[i + 1] is the older commit; equal blobs, including
    // absence in both, mean the file did not change.
    if (now.blob == before) continue;
    // The since filter comes after the comparison, so the oldest version shown still compares with
    // a predecessor that is older than since.
    if (since && now.commit.time < *since) continue;
    ModuleVersion v;
    v.id = now.commit.id;
    v.time = now.commit.time;
    v.who = now.commit.who;
    v.why = CommitWhy(now.commit.message);
    if (v.why.empty()) v.why = CommitSummary(now.commit.message);
    v.first = !before;
    const auto image = now.blob ? ImageAt(store, variant, *now.blob) : std::nullopt;
    if (image) v.cfgId = image->CfgId;
    if (image && before) {
      if (const auto old = ImageAt(store, variant, *before))
        v.comparison = ComparisonLines(*old, *image, variant);
    }
    versions.push_back(std::move(v));
  }
  return true;
}

bool CompareVersions(const HistoryStore& store, const ModuleVariant& variant,
                     const std::string& path, const std::string& from, const std::string& to,
                     std::vector<std::string>& lines, bool& same, std::string& error) {
  std::optional<ConfigImage> images[2];
  const std::string* revs[2] = {&from, &to};
  for (int i = 0; i < 2; ++i) {
    const auto blob = store.FileId(*revs[i], path);
    if (!blob) {
      error = path + " has no version in run " + revs[i]->substr(0, 10);
      return false;
    }
    images[i] = ImageAt(store, variant, *blob);
    if (!images[i]) {
      error = path + " of run " + revs[i]->substr(0, 10) + " holds no whole configuration";
      return false;
    }
  }
  lines = ComparisonLines(*images[0], *images[1], variant, &same);
  return true;
}

}  // namespace krn
