/*
 * Turns the plant run's outcomes into verify rows and counts. As a PlantTask, PlantVerify skips
 * the read of any module whose backup is absent (a NoBackup verdict), and otherwise judges the
 * module's image against the backup through JudgeModule. When a device finishes, its rows are
 * built by DeviceRows and parked in pending_ under the device's index; they are handed to onRows
 * in list order once every earlier device has been handed. backupSlots_ is computed once, from the
 * backup names, when the object is built. pending_, nextToHand_ and counts_ change only in
 * DeviceDone, which the run never calls twice at once.
 */
#include "plant/plant_verify.h"

#include "logix/comparison.h"
#include "plant/backup_file_name.h"
#include "util/format.h"

namespace krn {

namespace {

void Unreadable(const std::string& described, const BackupRead& backup, ModuleOutcome& outcome) {
  // A row with this verdict is counted as unreadable by CountModule, never as same or differing.
  outcome.verdict = static_cast<int>(VerifyVerdict::BackupUnreadable);
  const ReadFindings& findings = backup.findings;
  if (findings.empty()) {
    // A backup that failed without findings gets the reader's reason, or a generic line when the
    // reader gave none.
    outcome.text = backup.reason.empty() ? described + " could not be read" : backup.reason;
    return;
  }
  outcome.text = FindingLine(described, findings.front());
  // The first finding is the text, so details hold at most 19 more; with 25 findings, findings 1
  // to 19 are listed, then "5 more findings are not shown".
  for (std::size_t i = 1; i < findings.size() && i < kMaxFindingsShown; ++i)
    outcome.details.push_back(FindingLine(described, findings[i]));
  if (findings.size() > kMaxFindingsShown)
    outcome.details.push_back(std::to_string(findings.size() - kMaxFindingsShown) +
                              " more findings are not shown");
}

// A module's row from what the run and the task made of it.
VerifyRow ModuleRow(const ModuleOutcome& m) {
  // The Failed verdict here is only a default, since the switch below sets the verdict for each
  // status.
  VerifyRow row{m.module.path, VerifyVerdict::Failed, m.text, m.details};
  switch (m.status) {
    case ModuleStatus::Stopped: row.verdict = VerifyVerdict::Stopped; break;
    case ModuleStatus::Failed: row.verdict = VerifyVerdict::Failed; break;
    // The int was set by BeforeRead or JudgeModule from a VerifyVerdict, so casting it back
    // restores that verdict.
    case ModuleStatus::Done: row.verdict = static_cast<VerifyVerdict>(m.verdict); break;
  }
  return row;
}

void CountModule(VerifyVerdict verdict, VerifyCounts& counts) {
  // Every module row counts as a module, failed and stopped ones included; missing and device rows
  // do not.
  ++counts.modules;
  switch (verdict) {
    case VerifyVerdict::Same: ++counts.same; break;
    case VerifyVerdict::Differs:
    // A module with no backup counts as drift, next to one that differs.
    case VerifyVerdict::NoBackup: ++counts.differ; break;
    // Failed, Stopped and BackupUnreadable land here.
    default: ++counts.unreadable; break;
  }
}

}  // namespace

bool IsReadFailure(VerifyVerdict verdict) {
  switch (verdict) {
    case VerifyVerdict::BackupUnreadable:
    case VerifyVerdict::Failed:
    case VerifyVerdict::Stopped:
    case VerifyVerdict::Unreachable: return true;
    default: return false;
  }
}

void JudgeModule(const ConfigImage& fromModule, const BackupRead& backup, const std::string& name,
                 const std::string& described, const ModuleVariant& variant,
                 ModuleOutcome& outcome) {
  // A backup the reader had to guess or cut is no baseline to compare with.
  if (!backup.image || !backup.findings.empty()) return Unreadable(described, backup, outcome);
  // Compared with the backup first and the module second.
  const ConfigComparison comparison = CompareConfigurations(*backup.image, fromModule, variant);
  if (comparison.Same()) {
    outcome.verdict = static_cast<int>(VerifyVerdict::Same);
    // The module's Cfg Id as eight lowercase hex digits, so 0x1A2B reads "Cfg Id: 00001a2b".
    outcome.text = Format("Cfg Id: %08x", static_cast<unsigned>(fromModule.CfgId));
    return;
  }
  outcome.verdict = static_cast<int>(VerifyVerdict::Differs);
  outcome.text = name;
  for (const ConfigDifference& d : comparison.differences)
    outcome.details.push_back(DifferenceLine(d));
  // The Cfg Id line always comes last, after the difference lines.
  outcome.details.push_back(CfgIdLine(comparison));
}

std::map<std::string, std::set<int>> BackupSlots(const std::vector<std::string>& names,
                                                 const ModuleVariant& variant) {
  std::map<std::string, std::set<int>> slots;
  for (const std::string& name : names)
    if (const auto parsed = ParseBackupFileName(name, variant))
      slots[parsed->stem].insert(parsed->slot);
  return slots;
}

std::vector<VerifyRow> DeviceRows(const PlantDevice& device, const DeviceOutcome& outcome,
                                  const std::set<int>& backedUp, const ModuleVariant& variant,
                                  VerifyCounts& counts) {
  switch (outcome.status) {
    case DeviceStatus::Unreachable:
      ++counts.unreadable;
      // A device without modules counts once as unreadable and adds nothing to counts.modules.
      return {{PlantDevicePath(device), VerifyVerdict::Unreachable, outcome.error, {}}};
    case DeviceStatus::Stopped:
      ++counts.unreadable;
      return {{PlantDevicePath(device), VerifyVerdict::Stopped, {}, {}}};
    case DeviceStatus::Done: break;
  }
  std::vector<VerifyRow> rows;
  for (const ModuleOutcome& m : outcome.modules) {
    rows.push_back(ModuleRow(m));
    CountModule(rows.back().verdict, counts);
  }
  // A backup whose module is gone is drift too (a slot whose probe failed
  // is not known to be empty), and so is a slot the line names without a
  // module.
  for (const int slot : MissingSlots(device, outcome, backedUp)) {
    ++counts.differ;
    rows.push_back({PlantModulePath(device, slot),
                    VerifyVerdict::Missing,
                    backedUp.count(slot) > 0 ? BackupFileName(device, slot, variant) : "",
                    {}});
  }
  // Reached only when there are no module rows and no missing slots.
  if (rows.empty()) rows.push_back({PlantDevicePath(device), VerifyVerdict::NoModule, {}, {}});
  return rows;
}

PlantVerify::PlantVerify(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
                         const BackupSource& backups)
    : devices_(devices),
      variant_(variant),
      backups_(backups),
      backupSlots_(BackupSlots(backups.Names(), variant)) {}

std::string PlantVerify::BackupName(const PlantModule& module) const {
  return BackupFileName(devices_[module.device], module.slot, variant_);
}

bool PlantVerify::BeforeRead(ModuleOutcome& outcome) {
  const std::string name = BackupName(outcome.module);
  if (backups_.Has(name)) return true;
  outcome.status = ModuleStatus::Done;
  outcome.verdict = static_cast<int>(VerifyVerdict::NoBackup);
  outcome.text = name;
  return false;
}

void PlantVerify::AfterRead(const ConfigImage& image, ModuleOutcome& outcome) {
  const std::string name = BackupName(outcome.module);
  JudgeModule(image, backups_.Read(name), name, backups_.Describe(name), variant_, outcome);
}

void PlantVerify::DeviceDone(const DeviceOutcome& outcome) {
  const PlantDevice& device = devices_[outcome.index];
  // A device with no backups gets an empty set, so only the slots named in its line can turn up
  // missing.
  const auto slots = backupSlots_.find(DeviceFileStem(device));
  pending_[outcome.index] =
      DeviceRows(device, outcome, slots != backupSlots_.end() ? slots->second : std::set<int>{},
                 variant_, counts_);
  // If devices 0, 1 and 2 finish in the order 2, 0, 1, then 2 waits, 0 is handed alone, and 1 then
  // hands 1 and 2 together.
  while (!pending_.empty() && pending_.begin()->first == nextToHand_) {
    Hand(pending_.begin()->second);
    pending_.erase(pending_.begin());
    ++nextToHand_;
  }
}

void PlantVerify::FlushRest() {
  // After a stop, a device that never started never reaches DeviceDone, so the rows queued behind
  // it are handed here in index order.
  for (const auto& [index, rows] : pending_) Hand(rows);
  pending_.clear();
}

void PlantVerify::Hand(const std::vector<VerifyRow>& rows) {
  if (onRows) onRows(rows);
}

}  // namespace krn
