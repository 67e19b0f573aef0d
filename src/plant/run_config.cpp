/*
 * Parses a run configuration's `key = value` text into a RunConfig, line by line. Each key is
 * dispatched through a table of setters that check the value, store it and return why not. Faults
 * do not stop the parse: each one becomes a finding with its file and line, so a single pass
 * reports them all. Once the lines are read, the required keys and the files the run needs are
 * checked. ReadRunConfig reads the file, bounded in size, and passes its folder on as the base for
 * relative paths.
 */
#include "plant/run_config.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "config/input_file.h"
#include "plant/history_text.h"
#include "util/number_text.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// The same limit appears in the jobs message, so the two must change together.
constexpr int kMaxJobs = 1024;
// A year of hours; a day of seconds for one alert command.
constexpr double kMaxHours = 8760;
constexpr double kMaxAlertSeconds = 86400;
// Far above any real configuration; a larger file is no configuration.
constexpr std::size_t kMaxConfigSize = 1u << 20;

// Only space and tab count as blanks; a trailing '\r' is removed on its own before trimming.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A non-negative decimal number ("24", "0.5"), at most `max`.
std::optional<double> ParseAmount(const std::string& text, double max) {
  if (text.empty()) return std::nullopt;
  // One point is allowed; a second falls through to the digit test and fails it.
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
  }
  // "5." and ".5" are refused, so a point needs a digit on each side.
  if (text.front() == '.' || text.back() == '.') return std::nullopt;
  // Only digits and one point are left, so strtod reads the whole text. A long run of digits can
  // overflow to infinity, which isfinite refuses, and "8761" hours fails the max test.
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value) || value > max) return std::nullopt;
  return value;
}

std::string Resolve(const std::string& baseDir, const std::string& value) {
  const fs::path p = platform::PathFromUtf8(value);
  // An absolute path, or a configuration with no folder, leaves the value exactly as written.
  if (p.is_absolute() || baseDir.empty()) return value;
  return platform::Utf8FromPath(platform::PathFromUtf8(baseDir) / p);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(platform::PathFromUtf8(path), ec);
}

// file and ssh remotes: a path, file://..., ssh://[user@]host[:port]/path
// or the short form user@host:path.
bool IsSshRemote(const std::string& url) {
  if (url.rfind("ssh://", 0) == 0) return true;
  const auto colon = url.find(':');
  const auto slash = url.find('/');
  // The short form "user@host:repo.git" qualifies: the '@' at 4 comes before the colon at 9, and
  // there is no slash. "C:/x" has no '@', and in "./a:b" the slash comes first, so neither does.
  return url.find("://") == std::string::npos && colon != std::string::npos && colon > 0 &&
         (slash == std::string::npos || colon < slash) && url.find('@') != std::string::npos &&
         url.find('@') < colon;
}

std::string RemoteFault(const std::string& url) {
  if (url.rfind("file://", 0) == 0) return url.size() > 7 ? "" : "names no folder";
  if (url.rfind("ssh://", 0) == 0) {
    const std::string rest = url.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size())
      return "needs a host and a path (ssh://user@host/path/plant.git)";
    return "";
  }
  // Any other scheme is refused; text without "://" passes here and is told apart from a folder
  // later.
  if (url.find("://") != std::string::npos)
    return "is neither a folder, file:// nor an ssh remote (ssh://user@host/path/plant.git)";
  return "";
}

}  // namespace

std::string RunConfigFinding::Text() const {
  // A line of 0 marks a fault of the whole file, such as a missing key.
  return line > 0 ? file + ":" + std::to_string(line) + ": " + text : file + ": " + text;
}

std::optional<std::vector<std::string>> SplitCommand(const std::string& text, std::string& error) {
  std::vector<std::string> args;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : text) {
    // A quote toggles quoting and starts a word without adding itself, so `a"b c"d` gives the
    // single argument "ab cd" and `""` gives an empty one.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
      continue;
    }
    // Blanks end a word only outside quotes; a run of blanks ends it once.
    if (!quoted && IsBlank(c)) {
      if (inWord) args.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    word += c;
    inWord = true;
  }
  if (quoted) {
    error = "has a double quote that is not closed";
    return std::nullopt;
  }
  if (inWord) args.push_back(word);
  // A first argument of `""` is empty, so it names no program either.
  if (args.empty() || args.front().empty()) {
    error = "names no program";
    return std::nullopt;
  }
  return args;
}

RunConfig ParseRunConfig(const std::string& text, const std::string& file,
                         const std::string& baseDir, std::vector<RunConfigFinding>& findings) {
  RunConfig config;
  config.path = file;
  std::map<std::string, int> seen;  // key -> line
  // Faults are collected and the parse goes on, so one pass reports every bad line.
  auto fault = [&](int line, const std::string& what) { findings.push_back({file, line, what}); };

  using Setter = std::function<std::string(const std::string& value)>;  // "" or why not
  auto command = [](std::vector<std::string>& target) -> Setter {
    // The target is replaced only when the command splits.
    return [&target](const std::string& value) {
      std::string error;
      const auto args = SplitCommand(value, error);
      if (!args) return "the command " + error;
      target = *args;
      return std::string();
    };
  };
  auto amount = [](double& target, double max, const char* unit) -> Setter {
    return [&target, max, unit](const std::string& value) {
      const auto v = ParseAmount(value, max);
      if (!v)
        return std::string("takes a number of ") + unit + " from 0 to " +
               std::to_string(static_cast<long>(max)) + ", not \"" + value + "\"";
      target = *v;
      return std::string();
    };
  };
  // Path values never fail; they are only resolved against the configuration's folder.
  auto path = [&baseDir](std::string& target) -> Setter {
    return [&target, &baseDir](const std::string& value) {
      target = Resolve(baseDir, value);
      return std::string();
    };
  };
  const std::map<std::string, Setter> keys = {
      {"kind",
       [&config](const std::string& v) {
         if (v != "monitor" && v != "scanner") return "is monitor or scanner, not \"" + v + "\"";
         config.kind = v;
         return std::string();
       }},
      {"devices", path(config.devices)},
      {"history", path(config.history)},
      {"site",
       [&config](const std::string& v) {
         const std::string why = SiteNameFault(v);
         if (!why.empty()) return why;
         config.site = v;
         return std::string();
       }},
      {"jobs",
       [&config](const std::string& v) {
         const auto n = ParseUnsigned(v, kMaxJobs);
         // Zero is refused here, because at least one device must run at a time.
         if (!n || *n < 1)
           return "takes a number of devices at once from 1 to 1024, not \"" + v + "\"";
         config.jobs = static_cast<int>(*n);
         return std::string();
       }},
      {"on-change", command(config.onChange)},
      {"on-failure", command(config.onFailure)},
      {"on-stale", command(config.onStale)},
      {"stale-after", amount(config.staleAfterHours, kMaxHours, "hours")},
      {"remind-after", amount(config.remindAfterHours, kMaxHours, "hours")},
      {"alert-timeout", amount(config.alertTimeoutSeconds, kMaxAlertSeconds, "seconds")},
      {"dashboard", path(config.dashboard)},
      {"push",
       [&config, &baseDir](const std::string& v) {
         const std::string why = RemoteFault(v);
         if (!why.empty()) return "\"" + v + "\" " + why;
         // A plain folder is taken from the configuration's folder too.
         config.push =
             v.find("://") == std::string::npos && !IsSshRemote(v) ? Resolve(baseDir, v) : v;
         return std::string();
       }},
      {"push-key", path(config.pushKey)},
  };

  int number = 0;
  std::size_t at = 0;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) at = 3;  // a byte order mark some editors write
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // The last line needs no newline.
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++number;
    // Files with CRLF line ends read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // The first '=' splits, so a value may itself contain '='.
    const auto eq = trimmed.find('=');
    if (eq == std::string::npos) {
      fault(number, "\"" + trimmed + "\" is no setting (key = value)");
      continue;
    }
    const std::string key = Trim(trimmed.substr(0, eq));
    const std::string value = Trim(trimmed.substr(eq + 1));
    const auto setter = keys.find(key);
    // An unknown key is never recorded in seen, so it cannot be reported as given twice.
    if (setter == keys.end()) {
      fault(number, "unknown key \"" + key + "\"");
      continue;
    }
    // The first occurrence wins, and later ones are reported and ignored.
    if (const auto before = seen.find(key); before != seen.end()) {
      fault(number, key + " is given twice (line " + std::to_string(before->second) + ")");
      continue;
    }
    // Recorded before the value is checked, so a key with an empty or bad value is reported for
    // that, never as missing too.
    seen[key] = number;
    bool control = false;
    for (const char c : value)
      control = control || (static_cast<unsigned char>(c) < 0x20 && c != '\t');
    if (value.empty()) {
      fault(number, key + " has no value");
      continue;
    }
    if (control) {
      fault(number, key + " has a control character in its value");
      continue;
    }
    // A setter's reason is prefixed with the key, as in "jobs takes a number…".
    if (const std::string why = setter->second(value); !why.empty()) fault(number, key + " " + why);
  }
  for (const char* required : {"kind", "devices", "history"})
    if (!seen.count(required))
      fault(0, std::string(required) + " is missing (kind, devices and history are required)");
  if (seen.count("kind")) config.kindLine = seen["kind"];

  // What the run needs of the files it names, before anything runs.
  if (seen.count("devices") && !config.devices.empty() && !IsRegularFile(config.devices))
    fault(seen["devices"], "devices: the device list " + config.devices + " is not a file");
  if (seen.count("push-key")) {
    // A key is pointless without an ssh push, so the key file is checked only for one.
    if (config.push.empty() || !IsSshRemote(config.push))
      fault(seen["push-key"], "push-key is for an ssh remote, and push names none");
    else if (!IsRegularFile(config.pushKey))
      fault(seen["push-key"], "push-key: the key " + config.pushKey + " is not a file");
  }
  if (!config.history.empty() && !config.dashboard.empty() &&
      platform::PathFromUtf8(config.dashboard).lexically_normal() ==
          platform::PathFromUtf8(config.history).lexically_normal())
    fault(seen["dashboard"], "dashboard names the history's own folder");
  return config;
}

RunConfig ReadRunConfig(const std::string& path, std::vector<RunConfigFinding>& findings) {
  std::string text;
  // One byte more than the limit is asked for, so a file over it shows up as longer than
  // kMaxConfigSize.
  const FileStatus status = ReadFileHead(path, text, kMaxConfigSize + 1);
  if (!status.ok()) {
    findings.push_back({path, 0, "cannot be read: " + FileErrorText(status, path)});
    RunConfig config;
    config.path = path;
    return config;
  }
  if (text.size() > kMaxConfigSize) {
    findings.push_back({path, 0, "is too large for a run configuration"});
    RunConfig config;
    config.path = path;
    return config;
  }
  // A bare file name has an empty parent, and Resolve then keeps relative values as written.
  const std::string baseDir = platform::Utf8FromPath(platform::PathFromUtf8(path).parent_path());
  return ParseRunConfig(text, path, baseDir, findings);
}

}  // namespace krn
