/*
 * Converts file text between the work tree's CR LF and the repository's LF, checks site, author
 * and reason names, and builds or parses the history's texts: the run summary line, the
 * `.gitattributes` text and released.csv. Every function is stateless, so each caller can use any
 * one alone. ParseReleaseFile and ReleaseFileText read and write the same five-column layout, with
 * fields escaped by CsvField and split again by CsvFields.
 */
#include "plant/history_text.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "link/module_path.h"
#include "plant/device_list.h"
#include "plant/plant_backup.h"
#include "util/format.h"
#include "util/number_text.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

constexpr const char* kReleaseHeader = "path,Cfg Id,who,time,why";

// Exactly 8 hex digits, as the files write a Cfg Id.
std::optional<uint32_t> ParseCfgId(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  return ParseUnsigned("0x" + text, 0xFFFFFFFFu, true);
}

// Count(3, "unreachable") gives "3 unreachable".
std::string Count(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word;
}

}  // namespace

std::string HistoryManifestName(const ModuleVariant& variant) {
  return std::string(kManifestPrefix) + (variant.IsMonitor() ? "monitor" : "scanner") + ".csv";
}

// These are the driver names `diff=` uses in HistoryAttributesText, so the two must change
// together.
std::string DiffDriverName(const ModuleVariant& variant) {
  return variant.IsMonitor() ? "lookwell" : "pacewell";
}

std::string HistoryAttributesText() {
  return "# The backups and the CSV files are text kept with CR LF line ends; `git log -p`\n"
         "# shows a backup as `show` prints it once diff.lookwell.textconv and\n"
         "# diff.pacewell.textconv are set (\"lookwell-cli show\", \"pacewell-cli show\").\n"
         "*.lkw text eol=crlf diff=lookwell\n"
         "*.pcw text eol=crlf diff=pacewell\n"
         "*.csv text eol=crlf\n";
}

// Only a CR directly before an LF is dropped; "a\r\nb\r" becomes "a\nb\r", keeping the lone CR at
// the end.
std::string RepositoryText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// An LF gets a CR only when it does not already follow one, so "a\nb\r\n" becomes "a\r\nb\r\n" and
// CR LF text passes through unchanged.
std::string WorkTreeText(std::string_view text) {
  std::string out;
  // The extra size/32 is headroom for the inserted CRs.
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Returns the first fault found; the cast to unsigned char keeps isalnum defined for bytes above
// 127.
std::string SiteNameFault(const std::string& site) {
  if (site.empty()) return "a site's name cannot be empty";
  if (site.front() == '.') return "a site's name cannot start with '.'";
  for (const char c : site) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    if (!plain) return "a site's name holds only letters, digits, '.', '-' and '_'";
  }
  return {};
}

std::string SitePath(const std::string& site, const std::string& name) {
  return site.empty() ? name : site + "/" + name;
}

#include "link/module_path.h"
#include "plant/device_list.h"
#include "plant/plant_backup.h"
// "same" is listed only beside a change. With unreachable=3, devices=256 and nothing changed, the
// result is "backup: no change, 3 unreachable (256 devices)".
std::string RunSummary(const RunCounts& c) {
  std::vector<std::string> parts;
  const bool change = c.changed + c.added + c.missing > 0;
  if (!change) parts.push_back("no change");
  if (c.changed) parts.push_back(Count(c.changed, "changed"));
  if (c.added) parts.push_back(Count(c.added, "new"));
  if (c.missing) parts.push_back(Count(c.missing, "missing"));
  if (c.unreachable) parts.push_back(Count(c.unreachable, "unreachable"));
  if (c.failed) parts.push_back(Count(c.failed, "failed"));
  if (c.stopped) parts.push_back(Count(c.stopped, "stopped"));
  if (change && c.same) parts.push_back(Count(c.same, "same"));
  std::string text = "backup: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text + " (" + std::to_string(c.devices) + (c.devices == 1 ? " device)" : " devices)");
}

// Starts with one empty field, so an empty line gives one empty field. Unescaped quotes are
// dropped, and a doubled quote inside quotes gives one quote: `"a,""b""",c` splits into `a,"b"`
// and `c`.
std::vector<std::string> CsvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool ParseReleaseFile(std::string_view text, std::map<std::string, ReleaseRow>& rows,
                      std::string& error) {
  rows.clear();
  int number = 0;
  // `number` counts every line, blank ones too, so an error names the line as an editor shows it.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || number == 1) continue;  // the header
    const std::vector<std::string> f = CsvFields(line);
    // A row needs exactly five fields and an eight-digit hex Cfg Id.
    const auto cfgId = f.size() == 5 ? ParseCfgId(f[1]) : std::nullopt;
    if (!cfgId) {
      error = "line " + std::to_string(number) + " is not path,Cfg Id,who,time,why";
      return false;
    }
    // A repeated path keeps its last row. On failure, `rows` still holds the rows read before the
    // bad line.
    rows[f[0]] = ReleaseRow{f[0], *cfgId, f[2], f[3], f[4]};
  }
  return true;
}

// Rows come out sorted by path, as the map orders them; time is written as stored, without
// CsvField.
std::string ReleaseFileText(const std::map<std::string, ReleaseRow>& rows) {
  std::string text = std::string(kReleaseHeader) + "\r\n";
  for (const auto& [path, r] : rows)
    text += CsvField(r.path) + "," + Format("%08x", static_cast<unsigned>(r.cfgId)) + "," +
            CsvField(r.who) + "," + r.time + "," + CsvField(r.why) + "\r\n";
  return text;
}

std::string WhoFault(const std::string& who) {
  // Empty or only spaces and tabs counts as empty.
  if (who.find_first_not_of(" \t") == std::string::npos) return "a name cannot be empty";
  if (who.find_first_of("<>\r\n") != std::string::npos)
    return "a name is one line without '<' or '>'";
  return {};
}

std::string WhyFault(const std::string& why) {
  if (why.find_first_not_of(" \t") == std::string::npos) return "a reason cannot be empty";
  if (why.find_first_of("\r\n") != std::string::npos) return "a reason is one line";
  return {};
}

bool WritableHistoryFile(const std::string& path, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(platform::PathFromUtf8(path), ec);
  // symlink_status does not follow links, so a link is refused, not its target. A path whose
  // status cannot be read counts as missing.
  if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return true;
  error = path + " is not a regular file (a link, a folder or a device): it is not replaced";
  return false;
}

// Takes the first of USER, LOGNAME, USERNAME that passes WhoFault.
std::string CurrentUserName() {
  for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && WhoFault(value).empty()) return value;
  }
  return "unknown user";
}

}  // namespace krn
