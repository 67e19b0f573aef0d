/*
 * Turns each device's outcome from a plant backup run into module states, printed lines and one
 * history commit. Load reads the head commit's backup files for the site (file name to blob id,
 * plus the known slots of each device stem) and its release rows. PrepareFolder makes the site's
 * work tree folder, which ModuleLines later reads each module's freshly written file back from, so
 * it must run before DeviceDone. DeviceDone may be called in any device order and holds each
 * device's lines until every earlier device is done. Commit writes the manifest and attributes,
 * adds the changed blobs and commits them with the summary and comparison details.
 */
#include "plant/history_backup.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "config/atomic_file.h"
#include "config/configfile.h"
#include "config/file_status.h"
#include "config/input_file.h"
#include "logix/comparison.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// Indents comparison lines both in the printed lines and in the commit message's details.
constexpr const char* kIndent = "    ";
// Far above what the largest configuration's file takes; the file the run
// has just written is read back within it.
constexpr std::size_t kMaxBackupFileSize = 1u << 18;

std::string ModuleName(const ModuleVariant& variant) {
  return "KRN735-" + variant.modeWord + " module";
}

// A configuration that ReadConfigFile reports as a format error gives nothing, and callers then
// treat the module as failed.
std::optional<ConfigImage> Parse(const std::string& text, const ModuleVariant& variant) {
  ConfigImage image;
  if (ReadConfigFile(text, image, variant).formatError) return std::nullopt;
  return image;
}

}  // namespace

HistoryBackup::HistoryBackup(HistoryStore& store, const std::vector<PlantDevice>& devices,
                             const ModuleVariant& variant, std::string site)
    : store_(store), devices_(devices), variant_(variant), site_(std::move(site)) {
  counts_.devices = devices.size();
}

bool HistoryBackup::Load(std::string& error) {
  head_ = store_.Head();
  // An empty history has no head: every module read is then new and every one is not released.
  if (!head_) return true;
  for (const auto& [name, blob] : store_.Files(*head_, site_)) {
    const auto parsed = ParseBackupFileName(name, variant_);
    // Files that are not this variant's backup names are skipped, so other files in the site
    // folder are neither compared nor reported.
    if (!parsed) continue;
    headFiles_[name] = blob;
    known_[parsed->stem].insert(parsed->slot);
  }
  const std::string releasePath = SitePath(site_, kReleaseFileName);
  // A missing release file leaves no rows, so every module is "not released"; only a file that is
  // present but cannot be parsed stops Load.
  if (const auto text = store_.FileText(*head_, releasePath)) {
    std::string why;
    if (!ParseReleaseFile(*text, released_, why)) {
      error = releasePath + " in the history " + store_.dir() + " cannot be read: " + why;
      return false;
    }
  }
  return true;
}

bool HistoryBackup::PrepareFolder(std::string& folder, std::string& error) {
  fs::path path = platform::PathFromUtf8(store_.dir());
  if (!site_.empty()) {
    path /= platform::PathFromUtf8(site_);
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // symlink_status is used, so a link to a folder is refused as well and nothing is written
    // through it.
    if (fs::exists(status) && !fs::is_directory(status)) {
      error = "The site folder " + platform::Utf8FromPath(path) +
              " is not a folder (a link or a file); nothing is written through it";
      return false;
    }
    fs::create_directory(path, ec);
    if (!fs::is_directory(fs::symlink_status(path, ec))) {
      error = "The site folder " + platform::Utf8FromPath(path) + " cannot be made" +
              (ec ? ": " + ec.message() : std::string());
      return false;
    }
  }
  folder = platform::Utf8FromPath(path);
  folder_ = folder;
  HistoryStore::ClearStaleTemporaries(folder);
  return true;
}

// Rows are keyed by module path; a matching CfgId is "as released", while a different or absent
// CfgId counts as a difference. For example, released 0x1234 and read 0x1235 gives "differs from
// release".
std::string HistoryBackup::ReleaseState(const std::string& path, std::optional<uint32_t> cfgId) {
  const auto row = released_.find(path);
  if (row == released_.end()) return "not released";
  if (cfgId && *cfgId == row->second.cfgId) return "as released";
  ++counts_.differFromRelease;
  return "differs from release";
}

std::string HistoryBackup::ModuleLines(const PlantDevice& device, const ModuleOutcome& m,
                                       std::string& details) {
  const std::string& path = m.module.path;
  if (m.status == ModuleStatus::Stopped) {
    ++counts_.stopped;
    records_.push_back({m.module.device, path, "stopped", "", {}});
    return path + ": stopped\n";
  }
  if (m.status == ModuleStatus::Failed) {
    ++counts_.failed;
    records_.push_back({m.module.device, path, "failed", "", {m.text}});
    return path + ": failed: " + m.text + "\n";
  }
  const std::string name = BackupFileName(device, m.module.slot, variant_);
  const std::string file = platform::Utf8FromPath(platform::PathFromUtf8(folder_) / name);
  std::string text;
  // At most kMaxBackupFileSize bytes are read back; a read error, an oversized file or a format
  // error makes the module failed while its file stays in the work tree.
  const FileStatus read = ReadFileHead(file, text, kMaxBackupFileSize);
  const std::optional<ConfigImage> image =
      read.ok() && text.size() <= kMaxBackupFileSize ? Parse(text, variant_) : std::nullopt;
  if (!image) {
    ++counts_.failed;
    const std::string why =
        read.ok() ? file + " holds no whole configuration" : FileErrorText(read, file);
    records_.push_back({m.module.device, path, "failed", "", {why}});
    return path + ": failed: " + why + "\n";
  }
  const auto previous = headFiles_.find(name);
  std::string state;
  std::vector<std::string> comparison;
  // The text's id is compared with the head's blob, so an unchanged file is neither written to the
  // store nor added to the commit.
  if (previous != headFiles_.end() && previous->second == HistoryStore::TextId(text)) {
    ++counts_.same;
    state = "same";
  } else {
    std::string error;
    const std::string blob = store_.WriteText(text, error);
    if (blob.empty()) {
      ++counts_.failed;
      records_.push_back({m.module.device, path, "failed", "", {error}});
      return path + ": failed: " + error + "\n";
    }
    changes_.push_back({SitePath(site_, name), blob});
    // The earlier version is only needed for the comparison; if it cannot be read or parsed, the
    // change is still recorded with a note instead of differences.
    const auto before =
        previous == headFiles_.end() ? std::nullopt : store_.BlobText(previous->second);
    const auto beforeImage = before ? Parse(*before, variant_) : std::nullopt;
    if (previous == headFiles_.end()) {
      ++counts_.added;
      state = "new";
    } else {
      ++counts_.changed;
      state = "changed";
      if (beforeImage) {
        const ConfigComparison c = CompareConfigurations(*beforeImage, *image, variant_);
        for (const ConfigDifference& d : c.differences) comparison.push_back(DifferenceLine(d));
        comparison.push_back(CfgIdLine(c));
      } else {
        comparison.push_back("The previous version holds no whole configuration");
      }
    }
  }
  const std::string release = ReleaseState(path, image->CfgId);
  records_.push_back({m.module.device, path, state, release, comparison});
  // The printed lines give "path: state, release" and then the indented comparison; details
  // collect the same comparison under the path for the commit message.
  std::string lines = path + ": " + state + ", " + release + "\n";
  if (!comparison.empty()) {
    details += "\n" + path + "\n";
    for (const std::string& line : comparison) {
      lines += kIndent + line + "\n";
      details += kIndent + line + "\n";
    }
  }
  return lines;
}

std::string HistoryBackup::DeviceLines(const DeviceOutcome& d) {
  const PlantDevice& device = devices_[d.index];
  const std::string devicePath = PlantDevicePath(device);
  const auto known = known_.find(DeviceFileStem(device));
  // A device not read leaves its modules' last files as they are.
  if (d.status != DeviceStatus::Done) {
    const bool stopped = d.status == DeviceStatus::Stopped;
    const std::string word = stopped ? "stopped" : "unreachable: " + d.error;
    std::size_t& count = stopped ? counts_.stopped : counts_.unreachable;
    const std::string state = stopped ? "stopped" : "unreachable";
    const std::vector<std::string> why =
        stopped ? std::vector<std::string>{} : std::vector<std::string>{d.error};
    // A device with no earlier files gets one record under its device path; otherwise each known
    // slot is reported on its own, since those files are kept unchanged.
    if (known == known_.end()) {
      ++count;
      records_.push_back({d.index, devicePath, state, "", why});
      return devicePath + ": " + word + "\n";
    }
    std::string lines;
    for (const int slot : known->second) {
      ++count;
      records_.push_back({d.index, PlantModulePath(device, slot), state, "", why});
      lines += PlantModulePath(device, slot) + ": " + word + "\n";
    }
    return lines;
  }
  std::string lines, details;
  for (const ModuleOutcome& m : d.modules) lines += ModuleLines(device, m, details);
  // A line that names slots expects a module in each; the slots it does not
  // name were not asked, so nothing is said of them.
  for (const int slot :
       MissingSlots(device, d, known != known_.end() ? known->second : std::set<int>{})) {
    ++counts_.missing;
    records_.push_back({d.index,
                        PlantModulePath(device, slot),
                        "missing",
                        "",
                        {"no " + ModuleName(variant_) + " in the slot"}});
    lines +=
        PlantModulePath(device, slot) + ": missing: no " + ModuleName(variant_) + " in the slot\n";
  }
  if (!details.empty()) details_[d.index] = details;
  // A device with no module read and none missing still prints one line.
  if (lines.empty()) lines = devicePath + ": no " + ModuleName(variant_) + "\n";
  return lines;
}

void HistoryBackup::DeviceDone(const DeviceOutcome& outcome) {
  // For devices finishing in the order 2, 0, 1: the lines of 2 wait in pending_, 0 prints, then 1
  // and 2 print together.
  pending_[outcome.index] = DeviceLines(outcome);
  while (!pending_.empty() && pending_.begin()->first == nextToPrint_) {
    if (onLines) onLines(pending_.begin()->second);
    pending_.erase(pending_.begin());
    ++nextToPrint_;
  }
}

std::vector<HistoryBackup::ModuleRecord> HistoryBackup::Records() const {
  std::vector<ModuleRecord> records = records_;
  // A stable sort by device index puts devices in list order and keeps each device's modules in
  // the order they were recorded.
  std::stable_sort(
      records.begin(), records.end(),
      [](const ModuleRecord& a, const ModuleRecord& b) { return a.device < b.device; });
  return records;
}

void HistoryBackup::FlushRest() {
  // Prints whatever is left in index order, skipping over devices that never finished;
  // nextToPrint_ is not advanced afterwards.
  for (const auto& [index, lines] : pending_)
    if (onLines) onLines(lines);
  pending_.clear();
}

bool HistoryBackup::Commit(const std::string& manifestText, const std::string& who,
                           const std::string& why, std::string& id, std::string& error) {
  struct Extra {
    std::string path;  // in the repository
    std::string text;
  };
  // The manifest goes into the site's folder and the attributes file goes to the repository root.
  const Extra extras[] = {{SitePath(site_, HistoryManifestName(variant_)), manifestText},
                          {kAttributesFileName, HistoryAttributesText()}};
  std::vector<HistoryStore::Change> changes = changes_;
  for (const Extra& extra : extras) {
    const std::string file =
        platform::Utf8FromPath(platform::PathFromUtf8(store_.dir()) / extra.path);
    if (!WritableHistoryFile(file, error)) return false;
    if (const FileStatus status = WriteFileAtomically(file, extra.text); !status.ok()) {
      error = FileErrorText(status, file);
      return false;
    }
    const auto before = head_ ? store_.FileId(*head_, extra.path) : std::nullopt;
    // A file that is unchanged since the head is still written to the work tree, but it is not
    // added as a change.
    if (before && *before == HistoryStore::TextId(extra.text)) continue;
    const std::string blob = store_.WriteText(extra.text, error);
    if (blob.empty()) return false;
    changes.push_back({extra.path, blob});
  }
  // Message layout: the summary line, a blank line and `why` when it is given, then each device's
  // details in device index order.
  std::string message = Summary() + "\n";
  if (!why.empty()) message += "\n" + why + "\n";
  for (const auto& [index, details] : details_) message += details;
  return store_.Commit(changes, who, message, id, error);
}

}  // namespace krn
