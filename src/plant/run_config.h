// A run configuration: one plant or line that `plant-run CONFIG` backs up
// into its history, compares, alerts on, shows on a dashboard and pushes to
// a central copy. Plain `key = value` lines; a line whose first non-blank
// character is '#' is a comment (a '#' inside a value is part of it).
//
//   kind = monitor                       (required: monitor or scanner)
//   devices = /etc/krn735/line4-devices.txt   (required)
//   history = /var/lib/krn735/line4      (required)
//   site = line4        jobs = 16        stale-after = 24 (hours)
//   remind-after = 0 (hours, 0: never)   alert-timeout = 30 (seconds)
//   on-change / on-failure / on-stale = a command (no shell)
//   dashboard = SITE    push = REMOTE    push-key = SSH KEY FILE
//
// Relative paths are taken from the configuration file's folder. Every
// fault (an unknown key, a key given twice, a missing required key, a value
// that cannot be used) is a finding with the file's name and line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace krn {

struct RunConfig {
  std::string path;  // the configuration file, as given
  std::string kind;  // "monitor" or "scanner"
  int kindLine = 0;
  std::string devices;
  std::string history;
  std::string site;
  int jobs = 16;
  std::vector<std::string> onChange;  // argument lists; empty: no command
  std::vector<std::string> onFailure;
  std::vector<std::string> onStale;
  double staleAfterHours = 24;
  double remindAfterHours = 0;
  double alertTimeoutSeconds = 30;
  std::string dashboard;
  std::string push;
  std::string pushKey;
};

// "FILE:LINE: text", or "FILE: text" for what has no line (a missing key).
struct RunConfigFinding {
  std::string file;
  int line = 0;
  std::string text;
  std::string Text() const;
};

// Reads the text of the configuration `file` (its folder is `baseDir` for
// relative paths). The findings are empty when the configuration can be
// run. Files named in it are checked as far as they can be before the run
// (the device list and an SSH key must be regular files).
RunConfig ParseRunConfig(const std::string& text, const std::string& file,
                         const std::string& baseDir, std::vector<RunConfigFinding>& findings);
// The same from the file itself; a file that cannot be read is a finding.
RunConfig ReadRunConfig(const std::string& path, std::vector<RunConfigFinding>& findings);

// A command of the configuration as its argument list: split at blanks,
// double quotes grouping ("C:\Program Files\notify.exe" change); no other
// character is special. nullopt with `error` for an unclosed quote or an
// empty command.
std::optional<std::vector<std::string>> SplitCommand(const std::string& text, std::string& error);

}  // namespace krn
