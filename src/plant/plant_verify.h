// The plant verify's decisions: each module read from a device against its
// backup, each device's rows (its modules in slot order, then the slots that
// went missing), the counts the summary gives, and the devices' rows in list
// order. The command line only prints the rows.
//
// Never a state that was not observed: a device that did not answer, a
// module that could not be read and a backup that could not be read are
// each "could not be read", never "same" nor "missing"; a slot is missing
// only when it was seen to hold no module of the kind (MissingSlots).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/image.h"
#include "config/module_variant.h"
#include "plant/device_list.h"
#include "plant/plant_run.h"
#include "plant/verify_backups.h"

namespace krn {

enum class VerifyVerdict {
  Same,              // text: "Cfg Id: <8 hex digits>" of the module
  Differs,           // text: the backup's name; details: the comparison's lines
  NoBackup,          // text: the name the backup would have
  BackupUnreadable,  // text: why (the first finding); details: further findings
  Missing,           // a slot seen without a module of the kind; text: its backup's name, if any
  Failed,            // the module could not be read; text: why
  Stopped,           // the module or the device was stopped before it was done
  Unreachable,       // the device did not answer; text: why
  NoModule,          // the device answered and holds no module of the kind
};

struct VerifyRow {
  std::string path;  // the module's path, or the device's ("ENET\<address>")
  VerifyVerdict verdict = VerifyVerdict::Failed;
  std::string text;
  std::vector<std::string> details;
};

// The rows --quiet still shows: what could not be read.
bool IsReadFailure(VerifyVerdict verdict);

struct VerifyCounts {
  std::size_t same = 0;
  std::size_t differ = 0;  // differs, no backup, or missing
  std::size_t unreadable = 0;
  std::size_t modules = 0;  // modules found (failed and stopped ones among them)
};

// A backup damaged in many places gives thousands of findings: the first
// ones tell.
inline constexpr std::size_t kMaxFindingsShown = 20;

// A module's verdict against its backup `name` (fills in `outcome`'s
// verdict, text and details): unreadable when the backup could not be read
// or had to be guessed, else same or differs by the comparison.
void JudgeModule(const ConfigImage& fromModule, const BackupRead& backup, const std::string& name,
                 const std::string& described, const ModuleVariant& variant,
                 ModuleOutcome& outcome);

// The slots of every backup by the device part of its name (other names skipped).
std::map<std::string, std::set<int>> BackupSlots(const std::vector<std::string>& names,
                                                 const ModuleVariant& variant);

// The rows of one finished device: unreachable or stopped as one row, else
// each module in slot order, then its missing slots (a named slot seen empty,
// or a slot with a backup that no longer holds a module of the kind), or one
// "no module" row when there is nothing else to say; each row is added to
// `counts`. `backedUp`: the slots of the device's backups.
std::vector<VerifyRow> DeviceRows(const PlantDevice& device, const DeviceOutcome& outcome,
                                  const std::set<int>& backedUp, const ModuleVariant& variant,
                                  VerifyCounts& counts);

// The verify as a plant task: modules without a backup are not read, the
// others are judged against it; each device's rows are handed on in list
// order as soon as every device before it is done.
class PlantVerify : public PlantTask {
 public:
  PlantVerify(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
              const BackupSource& backups);

  bool BeforeRead(ModuleOutcome& outcome) override;
  void AfterRead(const ConfigImage& image, ModuleOutcome& outcome) override;
  void DeviceDone(const DeviceOutcome& outcome) override;

  // Hands on the devices a stop left waiting behind one that never started.
  void FlushRest();

  const VerifyCounts& counts() const { return counts_; }

  // A device's rows, in list order (serialised).
  std::function<void(const std::vector<VerifyRow>& rows)> onRows;

 private:
  std::string BackupName(const PlantModule& module) const;
  void Hand(const std::vector<VerifyRow>& rows);

  const std::vector<PlantDevice>& devices_;
  const ModuleVariant& variant_;
  const BackupSource& backups_;
  std::map<std::string, std::set<int>> backupSlots_;
  std::map<std::size_t, std::vector<VerifyRow>> pending_;
  std::size_t nextToHand_ = 0;
  VerifyCounts counts_;
};

}  // namespace krn
