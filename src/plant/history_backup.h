// The history form of a plant backup: the run saves each module's file in
// the work tree as `backup --out` does (PlantBackup, into the site's folder),
// and this tells each module's state against its previous version (same,
// changed, new, missing) and against its release (as released, differs from
// release, not released), then records the run as one commit: the files
// read, the run's manifest, and a message that sums the run up and gives
// each change's comparison lines.
//
// A module that cannot be read keeps its last file (nothing is removed for
// a failed read), and one whose slot no longer holds a module of the kind is
// reported missing and keeps its file too, until `forget` removes it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/module_variant.h"
#include "plant/device_list.h"
#include "plant/history_store.h"
#include "plant/history_text.h"
#include "plant/plant_run.h"

namespace krn {

class HistoryBackup {
 public:
  HistoryBackup(HistoryStore& store, const std::vector<PlantDevice>& devices,
                const ModuleVariant& variant, std::string site);

  // What the last run left: the site's files of this kind and its release
  // rows. False with `error` set when they cannot be read.
  bool Load(std::string& error);
  // The work tree folder of the site, where the run's files go (made when
  // missing; false with `error` when it is not a real folder).
  bool PrepareFolder(std::string& folder, std::string& error);

  // A device is finished (serialised): its states, lines and changes.
  void DeviceDone(const DeviceOutcome& outcome);
  // Told of each device's lines in list order, as soon as every device
  // before it is done.
  std::function<void(const std::string& lines)> onLines;
  // The lines of the devices a stop left waiting behind one never started.
  void FlushRest();

  // Writes the manifest and `.gitattributes` into the work tree and commits
  // the run; `id` is the new commit. False with `error` set when the run
  // could not be recorded (its files stay in the work tree, and the next run
  // puts the work tree back to the last commit).
  bool Commit(const std::string& manifestText, const std::string& who, const std::string& why,
              std::string& id, std::string& error);

  const RunCounts& counts() const { return counts_; }
  // Each module (or device without a known module) as the run saw it, in
  // list order: its state (same, changed, new, missing, unreachable,
  // failed, stopped), its release state when it was read, and its
  // comparison lines (or why it could not be read).
  struct ModuleRecord {
    std::size_t device = 0;
    std::string path;
    std::string state;
    std::string release;
    std::vector<std::string> lines;
  };
  std::vector<ModuleRecord> Records() const;
  // Summary line, for the commit and the terminal.
  std::string Summary() const { return RunSummary(counts_); }

 private:
  std::string DeviceLines(const DeviceOutcome& d);
  std::string ModuleLines(const PlantDevice& device, const ModuleOutcome& m, std::string& details);
  std::string ReleaseState(const std::string& path, std::optional<uint32_t> cfgId);

  HistoryStore& store_;
  const std::vector<PlantDevice>& devices_;
  const ModuleVariant& variant_;
  std::string site_;
  std::string folder_;  // the work tree folder of the site
  std::optional<std::string> head_;
  std::map<std::string, std::string> headFiles_;  // file name -> blob, in the site's folder
  std::map<std::string, std::set<int>> known_;    // device stem -> slots with a file
  std::map<std::string, ReleaseRow> released_;
  std::vector<HistoryStore::Change> changes_;
  std::map<std::size_t, std::string> details_;  // the commit's lines of each device
  std::map<std::size_t, std::string> pending_;  // lines waiting for an earlier device
  std::size_t nextToPrint_ = 0;
  RunCounts counts_;
  std::vector<ModuleRecord> records_;
};

}  // namespace krn
