// Many devices at once: for each device of a plant's list, find the modules
// of one program's kind on its backplane (the slot probe of the chassis
// browser) and read each one's configuration exactly as Upload Config does
// (identity check, then the image reads), handing it to a task that backs it
// up or compares it.
//
// A device whose line names slots has only those slots asked (one identity
// request each), not all 17.
//
// Devices run in parallel, at most `jobs` at once, each in a worker of its
// own, so a device that does not answer costs its own time-outs, not
// everyone's. Each device has one TCP connection and one registered session
// at a time: its slot probes and its modules' requests go one after the
// other over it, and it is closed when the device is done. Nothing of a
// device is kept once the task has been told, so memory does not grow with
// the plant.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/image.h"
#include "config/module_variant.h"
#include "link/channel_factory.h"
#include "link/chassis_browse.h"
#include "plant/device_list.h"

namespace krn {

inline constexpr int kDefaultPlantJobs = 16;

struct PlantModule {
  std::size_t device = 0;  // index in the device list
  int slot = 0;
  std::string path;  // "ENET\<address>\Backplane\<slot>"
  BrowsedIdentity identity;
  // The slot's probe was answered with an error (SlotFailure): what sits
  // there is not known, `identity` is empty, and the outcome is Failed.
  bool probeFailed = false;
};

enum class ModuleStatus {
  Done,     // the task's verdict stands
  Failed,   // the module could not be read (or the task could not finish); `text` says why
  Stopped,  // the run was stopped before the module was done
};

struct ModuleOutcome {
  PlantModule module;
  ModuleStatus status = ModuleStatus::Failed;
  std::string text;               // why it failed (one line), or the task's own word
  std::optional<uint32_t> cfgId;  // of the configuration read from the module
  int verdict = 0;                // the task's own classification
  std::vector<std::string> details;
  std::chrono::system_clock::time_point finished;
};

enum class DeviceStatus {
  Done,         // probed; `modules` holds each module of the program's kind and each failed slot
  Unreachable,  // the device did not answer (or stopped answering during the probe)
  Stopped,      // the run was stopped while the device was probed
};

struct DeviceOutcome {
  std::size_t index = 0;  // in the device list
  DeviceStatus status = DeviceStatus::Unreachable;
  std::string error;            // why it is unreachable (one line)
  std::vector<int> otherSlots;  // slots holding modules of another kind
  // Slots the device's line names that were seen to hold no module of the
  // kind (the backplane's empty-slot answer, or another kind's identity).
  std::vector<int> absentSlots;
  std::vector<ModuleOutcome> modules;  // in slot order, failed slots among them
  int requests = 0;                    // CIP requests sent to the device
  int connections = 0;                 // TCP connections opened to it
  std::chrono::system_clock::time_point finished;
};

// The slots of a read device where a module of the kind was expected and
// none was seen: the slots its line names that held none, or, for a device
// whose slots were probed, the `known` slots (of an earlier backup) that no
// longer hold one. A slot that was not asked is never missing.
std::set<int> MissingSlots(const PlantDevice& device, const DeviceOutcome& outcome,
                           const std::set<int>& known);

// What is done with each module. The calls come from the workers; the plant
// run never makes two calls to DeviceDone at once, but BeforeRead and
// AfterRead of different devices may run at the same time.
class PlantTask {
 public:
  virtual ~PlantTask() = default;
  // Before the module is read. False when no read is needed, after
  // filling in `outcome` (status Done and the verdict).
  virtual bool BeforeRead(ModuleOutcome& outcome) {
    (void)outcome;
    return true;
  }
  // The module's configuration, read and its Cfg Id recomputed: fill in the
  // verdict (status is Done; set Failed with a text when the task fails).
  virtual void AfterRead(const ConfigImage& image, ModuleOutcome& outcome) = 0;
  // A device is finished, in whatever order the devices finish.
  virtual void DeviceDone(const DeviceOutcome& outcome) = 0;
};

struct PlantProgress {
  std::size_t done = 0;  // devices finished
  std::size_t total = 0;
  std::size_t failures = 0;  // devices unreachable and modules failed, so far
};

struct PlantOptions {
  int jobs = kDefaultPlantJobs;
  // The time-out of each slot probe; the module reads keep the module
  // link's.
  uint32_t probeTimeoutMs = kBrowseTimeoutMs;
  // Set (from a signal handler, say) to stop: no further request is sent,
  // no further device started; what is under way ends at its next request.
  const std::atomic<bool>* stop = nullptr;
  // Called after each device, never twice at once.
  std::function<void(const PlantProgress&)> progress;
};

// Runs `task` over every device; returns when every started device is done.
void RunPlant(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
              const ChannelFactory& channels, PlantTask& task, const PlantOptions& options);

// True for a module of the variant's kind: its vendor and product code.
// (A module of the kind in the wrong mode is read, and its identity check
// says so.)
bool IsModuleOfKind(const BrowsedIdentity& identity, const ModuleVariant& variant);

}  // namespace krn
