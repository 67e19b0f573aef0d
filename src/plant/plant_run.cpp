#include "plant/plant_run.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "config/null_ui.h"
#include "link/enip/link_codes.h"
#include "link/enip_dtl.h"
#include "link/forwarding_dtl.h"
#include "link/module_comparison.h"
#include "link/module_path.h"
#include "link/modulelink.h"

namespace krn {

namespace {

const std::string kEnetDriver(ModulePath::kEnetDriver);
constexpr uint32_t kEnetDriverId = 0;  // its place in ModulePath::kDrivers
// The status of a request that was not sent because the run was stopped;
// below the CIP range like every transport code.
constexpr uint32_t kPlantStopped = 0x0180;
constexpr const char* kStoppedText = "Stopped before the request was sent";
constexpr int kStopPollMs = 20;

// Texts of the module link may hold line breaks (a CIP status and its
// meaning); a plant's reports give each module one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!line.empty() && i + 1 < text.size()) line += "; ";
    } else {
      line += text[i];
    }
  }
  return line;
}

bool StopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load();
}

// The device's one connection, shared by the slot probe and each module's
// link: the Dtl the run opened for the device, with its closing left to the
// run (so a module link that closes does not close the connection under the
// next module), and every request refused once the run is stopped.
class DeviceDtl : public ForwardingDtl {
 public:
  DeviceDtl(Dtl& inner, const std::atomic<bool>* stop, int& requests)
      : ForwardingDtl(inner), stop_(stop), requests_(requests) {}

  void StopLibrary() override {}
  uint32_t CloseDriver(uint32_t, uint32_t) override { return 0; }
  std::string ErrorText(uint32_t code) override {
    return code == kPlantStopped ? kStoppedText : ForwardingDtl::ErrorText(code);
  }
  DtlReply CipMessageSend(const DtlTargetRecord& target, uint8_t service,
                          const std::vector<uint8_t>& path, const uint8_t* data,
                          std::size_t dataSize, uint8_t* reply, std::size_t replyCapacity,
                          uint32_t timeoutMs) override {
    if (StopRequested(stop_)) return DtlReply{kPlantStopped, 0, 0};
    ++requests_;
    return ForwardingDtl::CipMessageSend(target, service, path, data, dataSize, reply,
                                         replyCapacity, timeoutMs);
  }

 private:
  const std::atomic<bool>* stop_;
  int& requests_;
};

class PlantRun {
 public:
  PlantRun(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
           const ChannelFactory& channels, PlantTask& task, const PlantOptions& options)
      : devices_(devices), variant_(variant), channels_(channels), task_(task), options_(options) {
    progress_.total = devices.size();
  }

  void Run() {
    const std::size_t jobs = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(options_.jobs, 1)), devices_.size());
    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (std::size_t i = 0; i < jobs; ++i) workers.emplace_back([this] { Work(); });
    for (std::thread& w : workers) w.join();
  }

 private:
  void Work() {
    for (;;) {
      if (StopRequested(options_.stop)) return;
      const std::size_t index = next_.fetch_add(1);
      if (index >= devices_.size()) return;
      Finish(RunDevice(index));
    }
  }

  // Waits between identity attempts, cut short by a stop.
  void Sleep(int milliseconds) const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); now < until && !StopRequested(options_.stop);
         now = Clock::now()) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(std::chrono::milliseconds(kStopPollMs), until - now));
    }
  }

  DeviceOutcome RunDevice(std::size_t index) {
    const PlantDevice& device = devices_[index];
    DeviceOutcome outcome;
    outcome.index = index;
    EnipDtl dtl(channels_);
    {
      ChassisBrowser browser(std::make_unique<DeviceDtl>(dtl, options_.stop, outcome.requests),
                             channels_);
      const BackplaneAnswer backplane =
          device.slots.empty()
              ? browser.ProbeBackplane(kEnetDriver, device.address, options_.probeTimeoutMs)
              : ProbeNamedSlots(browser, device, outcome);
      if (StopRequested(options_.stop) || !backplane.error.empty()) outcome.absentSlots.clear();
      if (StopRequested(options_.stop)) {
        outcome.status = DeviceStatus::Stopped;
      } else if (!backplane.error.empty()) {
        outcome.status = DeviceStatus::Unreachable;
        outcome.error = OneLine(backplane.error);
      } else {
        outcome.status = DeviceStatus::Done;
        TakeSlots(device, index, backplane, outcome);
      }
    }
    DeviceDtl shared(dtl, options_.stop, outcome.requests);
    for (ModuleOutcome& module : outcome.modules)
      if (!module.module.probeFailed) ReadModule(shared, module);
    dtl.CloseDriver(kEnetDriverId, options_.probeTimeoutMs);
    outcome.connections = dtl.Stats().connects;
    outcome.finished = std::chrono::system_clock::now();
    return outcome;
  }

  // The identity of each slot the line names, answered as a probe of the
  // whole backplane is; a named slot seen without a module of the kind goes
  // to `absentSlots`. The first transport failure ends it, as it ends a probe.
  BackplaneAnswer ProbeNamedSlots(ChassisBrowser& browser, const PlantDevice& device,
                                  DeviceOutcome& outcome) const {
    BackplaneAnswer answer;
    for (const int slot : device.slots) {
      SlotAnswer s = browser.ProbeSlot(kEnetDriver, device.address, slot, options_.probeTimeoutMs);
      switch (s.kind) {
        case SlotAnswer::Kind::Module:
          if (!IsModuleOfKind(s.module.identity, variant_)) outcome.absentSlots.push_back(slot);
          answer.modules.push_back(std::move(s.module));
          break;
        case SlotAnswer::Kind::Empty: outcome.absentSlots.push_back(slot); break;
        case SlotAnswer::Kind::Failed:
          answer.failedSlots.push_back({slot, std::move(s.error)});
          break;
        case SlotAnswer::Kind::NoAnswer: answer.error = std::move(s.error); return answer;
      }
    }
    return answer;
  }

  // The modules of the kind, and the slots whose probe failed (a module of
  // the kind may sit there: never taken for an empty slot), in slot order.
  void TakeSlots(const PlantDevice& device, std::size_t index, const BackplaneAnswer& backplane,
                 DeviceOutcome& outcome) const {
    for (const BrowsedModule& m : backplane.modules) {
      if (IsModuleOfKind(m.identity, variant_)) {
        ModuleOutcome module;
        module.module = {index, m.slot, PlantModulePath(device, m.slot), m.identity};
        outcome.modules.push_back(std::move(module));
      } else {
        outcome.otherSlots.push_back(m.slot);
      }
    }
    for (const SlotFailure& f : backplane.failedSlots) {
      ModuleOutcome module;
      module.module = {index, f.slot, PlantModulePath(device, f.slot), {}, true};
      module.status = ModuleStatus::Failed;
      module.text = "slot probe: " + OneLine(f.text);
      module.finished = std::chrono::system_clock::now();
      outcome.modules.push_back(std::move(module));
    }
    std::stable_sort(outcome.modules.begin(), outcome.modules.end(),
                     [](const ModuleOutcome& a, const ModuleOutcome& b) {
                       return a.module.slot < b.module.slot;
                     });
  }

  void ReadModule(DeviceDtl& shared, ModuleOutcome& outcome) {
    outcome.finished = std::chrono::system_clock::now();
    if (StopRequested(options_.stop)) {
      outcome.status = ModuleStatus::Stopped;
      return;
    }
    if (!task_.BeforeRead(outcome)) return;
    // Nobody at the screen: the last text is kept as the reason of a failure.
    NullUi ui(MsgResult::Cancel, outcome.module.path);
    ConfigImage image;
    ModuleReadOutcome read;
    {
      ModuleLink link(shared, variant_, ui, [this](int ms) { Sleep(ms); });
      read = ReadModuleForComparison(link, ui, image);
    }
    outcome.finished = std::chrono::system_clock::now();
    if (read == ModuleReadOutcome::Read) {
      outcome.status = ModuleStatus::Done;
      outcome.cfgId = image.CfgId;
      task_.AfterRead(image, outcome);
    } else if (StopRequested(options_.stop)) {
      outcome.status = ModuleStatus::Stopped;
    } else {
      outcome.status = ModuleStatus::Failed;
      outcome.text =
          ui.LastText().empty() ? "The module could not be read" : OneLine(ui.LastText());
    }
  }

  void Finish(DeviceOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++progress_.done;
    if (outcome.status == DeviceStatus::Unreachable) ++progress_.failures;
    for (const ModuleOutcome& m : outcome.modules)
      if (m.status == ModuleStatus::Failed) ++progress_.failures;
    task_.DeviceDone(outcome);
    if (options_.progress) options_.progress(progress_);
  }

  const std::vector<PlantDevice>& devices_;
  const ModuleVariant& variant_;
  const ChannelFactory& channels_;
  PlantTask& task_;
  const PlantOptions& options_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  PlantProgress progress_;
};

}  // namespace

bool IsModuleOfKind(const BrowsedIdentity& identity, const ModuleVariant& variant) {
  return identity.vendorId == variant.vendorId && identity.productCode == variant.productCode;
}

void RunPlant(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
              const ChannelFactory& channels, PlantTask& task, const PlantOptions& options) {
  PlantRun(devices, variant, channels, task, options).Run();
}

std::set<int> MissingSlots(const PlantDevice& device, const DeviceOutcome& outcome,
                           const std::set<int>& known) {
  std::set<int> missing;
  if (!device.slots.empty()) {
    missing.insert(outcome.absentSlots.begin(), outcome.absentSlots.end());
    return missing;
  }
  std::set<int> found;
  for (const ModuleOutcome& m : outcome.modules) found.insert(m.module.slot);
  for (const int slot : known)
    if (!found.count(slot)) missing.insert(slot);
  return missing;
}

}  // namespace krn
