// The texts of a plant history that need no repository: line ends between
// the work tree (CR LF, byte for byte what `upload` saves) and the
// repository (LF, as `.gitattributes` tells git), the summary line of a
// run and the release file. A module's file is named in a site's folder as
// in any backup folder (backup_file_name.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/module_variant.h"
#include "plant/backup_file_name.h"

namespace krn {

inline constexpr const char* kReleaseFileName = "released.csv";
inline constexpr const char* kAttributesFileName = ".gitattributes";
inline constexpr const char* kManifestPrefix = "manifest-";

// "manifest-monitor.csv" or "manifest-scanner.csv": each companion keeps
// its own last-run record beside the other's.
std::string HistoryManifestName(const ModuleVariant& variant);

// The `.gitattributes` every history holds: backups and CSV files are text
// kept with CR LF in the work tree, and each kind of backup names the diff
// driver (`lookwell`, `pacewell`) whose textconv can be `show`.
std::string HistoryAttributesText();
std::string DiffDriverName(const ModuleVariant& variant);

// CR LF -> LF for the repository; LF -> CR LF for the work tree (a LF after
// a CR is left alone), as git does for a path marked `text eol=crlf`.
std::string RepositoryText(std::string_view workTreeText);
std::string WorkTreeText(std::string_view repositoryText);

// A site's name is one folder: letters, digits, '.', '-' and '_', not
// starting with '.'. Empty when it is fine, else why not.
std::string SiteNameFault(const std::string& site);
// "<site>/<name>", or the name alone without a site.
std::string SitePath(const std::string& site, const std::string& name);

// The counts of a run, in the order its summary line gives them.
struct RunCounts {
  std::size_t changed = 0;
  std::size_t added = 0;  // "new"
  std::size_t missing = 0;
  std::size_t unreachable = 0;
  std::size_t failed = 0;
  std::size_t stopped = 0;
  std::size_t same = 0;
  std::size_t devices = 0;
  std::size_t differFromRelease = 0;
};

// "backup: 2 changed, 1 new, 1 missing, 3 unreachable, 1 failed, 250 same
// (256 devices)", or "backup: no change, 3 unreachable (256 devices)" when no
// module changed, is new or went missing.
std::string RunSummary(const RunCounts& counts);

// One row of released.csv: path,Cfg Id,who,time,why (CR LF ended).
struct ReleaseRow {
  std::string path;
  uint32_t cfgId = 0;
  std::string who;
  std::string time;
  std::string why;
};
// The rows by path; false when a row cannot be read (`error` says which).
bool ParseReleaseFile(std::string_view text, std::map<std::string, ReleaseRow>& rows,
                      std::string& error);
std::string ReleaseFileText(const std::map<std::string, ReleaseRow>& rows);

// The fields of one CSV line (quotes as CsvField writes them).
std::vector<std::string> CsvFields(std::string_view line);

// A name or a reason given on the command line goes into a commit and a CSV
// row: one line, and no '<' or '>' in a name (git's rule). Empty when fine.
std::string WhoFault(const std::string& who);
std::string WhyFault(const std::string& why);

// A file of the work tree is replaced only when it is a regular file or
// missing: never through a link, never into a device or a FIFO. False with
// `error` set otherwise.
bool WritableHistoryFile(const std::string& path, std::string& error);

// The user running the program, for a commit's author.
std::string CurrentUserName();

}  // namespace krn
