/*
 * Decides which alerts a plant run sends, and keeps the per-path memory that makes each alert go
 * out once per event. PlanAlerts walks the run's modules against a memory map, appends entries to
 * the plan and rewrites the told times in place. ParseAlertMemory and AlertMemoryText read and
 * write that memory as a tab-separated file; the file does not hold readLastRun.
 * ReadPathsOfManifest and ParseUtcTime turn a manifest's rows and UTC times into seconds since
 * 1970, the unit every stored time uses.
 */
#include "plant/alert_rules.h"

#include <chrono>
#include <cstdlib>

#include "plant/history_text.h"
#include "plant/plant_backup.h"
#include "util/number_text.h"

namespace krn {

namespace {

// Written as the file's first line; ParseAlertMemory skips it like any line that starts with '#'.
constexpr const char* kMemoryHeader =
    "# plant-run alerts: kind, site, path, last read, change told, failure told, stale told "
    "(seconds since 1970, UTC; 0: never)";

// True once at least `hours` have passed since `told`, and hours 0 turns it off. Example: hours
// 24, told 1000, now 87400 gives 86400 >= 86400, so it is due.
bool Due(int64_t told, int64_t now, double hours) {
  return hours > 0 && static_cast<double>(now - told) >= hours * 3600;
}

// Tells a state that goes on: when it begins, then after each remind-after.
bool Ongoing(int64_t& told, int64_t now, const AlertRules& rules) {
  // A told time of 0 means the state was never told, so it is told now. After that only a due
  // reminder tells it again, and each telling restarts the clock by setting told to now.
  if (told == 0 || Due(told, now, rules.remindAfterHours)) {
    told = now;
    return true;
  }
  return false;
}

// Empty fields are kept, so "a\t\tb" gives three fields and a line with no tab gives one;
// ParseAlertMemory relies on this field count.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.emplace_back(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

std::optional<int64_t> Seconds(const std::string& text) {
  // Accepts only 1 to 12 plain digits, so there is no sign, no space and no value large enough to
  // overflow int64_t.
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::strtoll(text.c_str(), nullptr, 10);
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts the days since the start of 1970, treating March as the first month so that a leap day
  // falls at a year's end. Example: year 1970, month 1, day 1 becomes y 1969, era 4, yoe 369, doy
  // 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

AlertPlan PlanAlerts(const std::vector<AlertModule>& modules,
                     const std::map<std::string, std::string>& runErrors,
                     std::map<std::string, AlertMemory>& memory, int64_t now,
                     const AlertRules& rules) {
  AlertPlan plan;
  for (const AlertModule& m : modules) {
    if (m.state == "stopped") continue;  // Ctrl+C: nothing was observed
    // Creates an empty entry for a path never seen before; the sweep at the end removes it again
    // if nothing was set.
    AlertMemory& mem = memory[m.path];
    // Saved before it is overwritten, because the failure test below needs to know whether the
    // previous run read this path.
    const bool readLastRun = mem.readLastRun;
    mem.readLastRun = m.Read();
    if (m.Read()) {
      const bool differs = m.release == "differs from release";
      if (m.state == "changed") {
        // A fresh change is always told. If the module now differs from its release, the differs
        // state starts now and its reminders count from this run; otherwise any earlier differs
        // state ends.
        mem.changeTold = differs ? now : 0;
        plan.change.push_back({m, now});
      } else if (differs) {
        // The content is the same but still differs from the release: told when the state starts,
        // then only at reminders.
        if (Ongoing(mem.changeTold, now, rules)) plan.change.push_back({m, now});
      } else {
        mem.changeTold = 0;
      }
      // A read ends any failure or stale state, so a later failure is told afresh.
      mem.lastRead = now;
      mem.failureTold = 0;
      mem.staleTold = 0;
      continue;
    }
    // A missing module is a change state kept in changeTold. It is told on the first run it is
    // missing and at reminders, with the time it was last read rather than now.
    if (m.state == "missing") {
      // The slot answered: nothing failed and nothing is stale.
      if (Ongoing(mem.changeTold, now, rules)) plan.change.push_back({m, mem.lastRead});
      mem.failureTold = 0;
      mem.staleTold = 0;
      continue;
    }
    // Not read: failed or unreachable.
    mem.changeTold = 0;
    // Only the step from read to not read is told at once. A path that was never read, or whose
    // failure was never told, stays silent, and a failure already told is repeated only at
    // reminders.
    if (readLastRun) {
      mem.failureTold = now;
      plan.failure.push_back({m, mem.lastRead});
    } else if (mem.failureTold != 0 && Due(mem.failureTold, now, rules.remindAfterHours)) {
      mem.failureTold = now;
      plan.failure.push_back({m, mem.lastRead});
    }
    // A known last read is needed, so a path never read is never stale. The test is strictly
    // longer than staleAfterHours, unlike the reminder test.
    const bool stale = mem.lastRead != 0 && rules.staleAfterHours > 0 &&
                       static_cast<double>(now - mem.lastRead) > rules.staleAfterHours * 3600;
    if (!stale)
      mem.staleTold = 0;
    else if (Ongoing(mem.staleTold, now, rules))
      plan.stale.push_back({m, mem.lastRead});
  }
  // The run's own failures, each a state of its own under "(what)".
  for (const char* what : {"push", "dashboard"}) {
    // Keys in parentheses stay apart from module paths, so each run failure has its own told time
    // in the same memory.
    AlertMemory& mem = memory[std::string("(") + what + ")"];
    const auto error = runErrors.find(what);
    if (error == runErrors.end()) {
      mem.failureTold = 0;
      continue;
    }
    // Told when it begins and then at reminders, with the run's text after the name, as in "push:
    // ...".
    if (Ongoing(mem.failureTold, now, rules)) plan.errors.push_back(what + (": " + error->second));
  }
  // Drops entries with nothing to remember, such as the run-failure entries created above when no
  // error occurred, so old paths do not pile up in the file.
  for (auto it = memory.begin(); it != memory.end();) {
    const AlertMemory& m = it->second;
    const bool empty = m.lastRead == 0 && !m.readLastRun && m.changeTold == 0 &&
                       m.failureTold == 0 && m.staleTold == 0;
    it = empty ? memory.erase(it) : std::next(it);
  }
  return plan;
}

AlertMemoryFile ParseAlertMemory(std::string_view text, const std::string& kind,
                                 const std::string& site) {
  AlertMemoryFile file;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == text.npos ? text.npos : end - at);
    at = end == text.npos ? text.size() : end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 7) continue;  // not ours to read: dropped
    if (f[0] != kind || f[1] != site) {
      // Lines of other kinds or sites go back unchanged when AlertMemoryText writes the file.
      file.others.emplace_back(line);
      continue;
    }
    const auto lastRead = Seconds(f[3]), change = Seconds(f[4]), failure = Seconds(f[5]),
               stale = Seconds(f[6]);
    // A line with any unreadable time is dropped, and a second line for the same path overwrites
    // the first.
    if (!lastRead || !change || !failure || !stale) continue;
    AlertMemory& m = file.mine[f[2]];
    m.lastRead = *lastRead;
    m.changeTold = *change;
    m.failureTold = *failure;
    m.staleTold = *stale;
  }
  return file;
}

std::string AlertMemoryText(const AlertMemoryFile& file, const std::string& kind,
                            const std::string& site) {
  // The lines of other kinds and sites come first, then this kind and site's entries in path
  // order, since the map is sorted.
  std::string text = std::string(kMemoryHeader) + "\n";
  for (const std::string& line : file.others) text += line + "\n";
  for (const auto& [path, m] : file.mine)
    text += kind + "\t" + site + "\t" + path + "\t" + std::to_string(m.lastRead) + "\t" +
            std::to_string(m.changeTold) + "\t" + std::to_string(m.failureTold) + "\t" +
            std::to_string(m.staleTold) + "\n";
  return text;
}

std::map<std::string, int64_t> ReadPathsOfManifest(std::string_view manifestText) {
  std::map<std::string, int64_t> read;
  std::size_t at = 0;
  bool header = true;
  // The first line is the column header and is skipped. A CR before each newline is removed, so
  // files with CRLF endings read the same.
  while (at < manifestText.size()) {
    const std::size_t end = manifestText.find('\n', at);
    std::string_view line =
        manifestText.substr(at, end == manifestText.npos ? manifestText.npos : end - at);
    at = end == manifestText.npos ? manifestText.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      header = false;
      continue;
    }
    // path,product name,serial number,Cfg Id,result,time
    const std::vector<std::string> f = CsvFields(line);
    // Rows that do not split into exactly six CSV fields are left out.
    if (f.size() != 6) continue;
    // A device that answered without a module of the kind was read too,
    // though no module of it was.
    if (f[4] == "no module") read[f[0]] = 0;
    if (f[4] != "ok") continue;
    // An "ok" row whose time does not parse is left out, and a later row for the same path
    // overwrites an earlier one.
    if (const auto time = ParseUtcTime(f[5])) read[f[0]] = *time;
  }
  return read;
}

std::optional<int64_t> ParseUtcTime(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  unsigned y, mo, d, h, mi, s;
  // Each field has its own upper bound. Month and day must not be 0, and a second of 60 is
  // accepted.
  if (!ParseUnsigned(text.substr(0, 4), 9999, y) || !ParseUnsigned(text.substr(5, 2), 12, mo) ||
      !ParseUnsigned(text.substr(8, 2), 31, d) || !ParseUnsigned(text.substr(11, 2), 23, h) ||
      !ParseUnsigned(text.substr(14, 2), 59, mi) || !ParseUnsigned(text.substr(17, 2), 60, s) ||
      mo == 0 || d == 0)
    return std::nullopt;
  // Example: 12:00:30 on the first day of 1970 gives 0*86400 + 43200 + 0 + 30 = 43230.
  return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string UtcTimeOf(int64_t seconds) {
  // Wraps the seconds in a system_clock time point for UtcTimeText.
  return UtcTimeText(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

}  // namespace krn
