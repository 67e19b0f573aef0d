// A plant run, a backup and a verify over a small plant behind the channel
// factory: a simulated chassis of the test's own (the demonstration monitor
// in slot 3, configured with the sample configuration, a scanner in slot 4)
// and a device that never answers. Each
// device gets one connection; an unanswering device is unreachable, never a
// device without modules; a backup file is written only whole and never
// through a link.
#include "plant/plant_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "config/configfile.h"
#include "config/image_checksum.h"
#include "plant/plant_backup.h"
#include "plant/plant_verify.h"
#include "sim/embedded_chassis.h"
#include "support/config_builder.h"
#include "support/file_text.h"
#include "support/own_sim_chassis.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "util/format.h"

namespace krn {
namespace {

// Hosts are told apart by this address alone: only it reaches the in-process chassis, and every
// other host goes to the silent device.
constexpr const char* kSimHost = "10.0.0.1";

// Two devices: the simulated chassis and the device that never answers. Building the Plant writes
// a sample monitor image into the monitor slot's flash after sealing its checksum. A later read of
// slot 3 therefore returns an image whose checksum holds, which the backup test relies on when it
// reads the saved file back without findings.
struct Plant {
  Plant() {
    ImageBytes image = EncodeImage(test::SampleImage(MonitorVariant()));
    SealImageChecksum(image.data());
    chassis.Shared().chassis.Module(sim::kEmbeddedMonitorSlot)->SetFlash(image);
  }
  test::OwnSimChassis chassis;
  // Takes the connection, then never answers.
  test::ScriptedDevice silent{[](const test::Bytes&, int) {
    return test::DeviceAction{{}, false, true};
  }};

  // The factory's lambda captures this, so the Plant must outlive the factory and any run that
  // uses it.
  ChannelFactory Channels() {
    ChannelFactory channels;
    channels.enet = [this](const enip::HostPort& at) -> std::unique_ptr<enip::Channel> {
      // Each connection gets a new channel over the same shared chassis state, so the flash set in
      // the constructor is what every connection sees.
      if (at.host == kSimHost) return std::make_unique<sim::InProcessChannel>(chassis.Shared());
      return silent.Channels().enet(at);
    };
    return channels;
  }
};

// A failed parse is only a non-fatal expectation; whatever devices were parsed are still returned.
std::vector<PlantDevice> Devices(const std::string& text) {
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  EXPECT_TRUE(ParseDeviceList(text, devices, errors));
  return devices;
}

// Two jobs at once and a 200 ms probe timeout keep the silent device from holding a test up for
// long.
PlantOptions Quick() {
  PlantOptions options;
  options.jobs = 2;
  options.probeTimeoutMs = 200;
  return options;
}

// Keeps what the run hands over, by device.
class Recording : public PlantTask {
 public:
  // With two jobs, reads of different devices may call this at the same time, hence the lock.
  // Setting the text lets the test check that what the task writes into the outcome reaches
  // DeviceDone.
  void AfterRead(const ConfigImage& image, ModuleOutcome& outcome) override {
    std::lock_guard<std::mutex> lock(mutex);
    cfgIds.push_back(image.CfgId);
    outcome.text = "read";
  }
  // The list is sorted by index after each push, so done[i] is the i-th device of the list
  // whatever order the jobs finish in.
  void DeviceDone(const DeviceOutcome& outcome) override {
    std::lock_guard<std::mutex> lock(mutex);
    done.push_back(outcome);
    std::sort(done.begin(), done.end(),
              [](const DeviceOutcome& a, const DeviceOutcome& b) { return a.index < b.index; });
  }
  std::mutex mutex;
  std::vector<uint32_t> cfgIds;
  std::vector<DeviceOutcome> done;
};

TEST(PlantRunTest, EachDeviceIsProbedAndReadOverOneConnection) {
  Plant plant;
  const auto devices = Devices(std::string(kSimHost) + "\n10.0.0.2\n");
  Recording task;
  std::vector<PlantProgress> progress;
  PlantOptions options = Quick();
  options.progress = [&](const PlantProgress& p) { progress.push_back(p); };
  RunPlant(devices, MonitorVariant(), plant.Channels(), task, options);

  ASSERT_EQ(task.done.size(), 2u);
  const DeviceOutcome& sim = task.done[0];
  EXPECT_EQ(sim.status, DeviceStatus::Done);
  ASSERT_EQ(sim.modules.size(), 1u);
  EXPECT_EQ(sim.modules[0].module.path, "ENET\\10.0.0.1\\Backplane\\3");
  EXPECT_EQ(sim.modules[0].status, ModuleStatus::Done);
  EXPECT_EQ(sim.modules[0].text, "read");
  ASSERT_EQ(task.cfgIds.size(), 1u);
  // The outcome's Cfg Id equals the one AfterRead saw, so both come from the same read image.
  EXPECT_EQ(sim.modules[0].cfgId, task.cfgIds[0]);
  // The bridge and the scanner are modules of other kinds.
  EXPECT_EQ(sim.otherSlots, (std::vector<int>{0, sim::kEmbeddedScannerSlot}));
  // Every probe and read of the device shares a single connection, though it takes more requests
  // than there are browsed slots.
  EXPECT_EQ(sim.connections, 1);
  EXPECT_GT(sim.requests, kBrowseLastSlot + 1);

  const DeviceOutcome& silent = task.done[1];
  EXPECT_EQ(silent.status, DeviceStatus::Unreachable);
  EXPECT_NE(silent.error.find("10.0.0.2"), std::string::npos) << silent.error;
  EXPECT_TRUE(silent.modules.empty());

  // Progress is reported once per finished device; the last report counts the unreachable device
  // as the one failure.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.back().done, 2u);
  EXPECT_EQ(progress.back().total, 2u);
  EXPECT_EQ(progress.back().failures, 1u);
}

// The slots are named as 5,4,3, yet absentSlots comes back in ascending order.
TEST(PlantRunTest, ALineThatNamesSlotsHasOnlyThoseAsked) {
  Plant plant;
  Recording task;
  RunPlant(Devices(std::string(kSimHost) + " 5,4,3\n"), MonitorVariant(), plant.Channels(), task,
           Quick());
  ASSERT_EQ(task.done.size(), 1u);
  const DeviceOutcome& d = task.done[0];
  ASSERT_EQ(d.modules.size(), 1u);
  EXPECT_EQ(d.modules[0].module.slot, 3);
  // The scanner is no module of the kind; slot 5 is empty.
  EXPECT_EQ(d.absentSlots, (std::vector<int>{4, 5}));
  // With no backups given, MissingSlots still reports the named slots that held no module of the
  // kind.
  EXPECT_EQ(MissingSlots(Devices(std::string(kSimHost) + " 3,4,5\n")[0], d, {}),
            (std::set<int>{4, 5}));
}

// Backs the plant up into `dir`; the backup's counts.
BackupCounts Backup(Plant& plant, const std::vector<PlantDevice>& devices, const std::string& dir,
                    std::string* manifest = nullptr) {
  // The backup is the task that RunPlant drives. Its manifest and counts are read only after the
  // run has returned.
  PlantBackup backup(devices, MonitorVariant(), dir);
  RunPlant(devices, MonitorVariant(), plant.Channels(), backup, Quick());
  if (manifest) *manifest = backup.ManifestText();
  return backup.counts();
}

// devicesDone counts the unreachable device too: 2 done, 1 of them unreachable. Backup files are
// named host-slotN.lkw.
TEST(PlantBackupTest, EachModuleIsSavedWholeAndTheManifestTellsEveryDevice) {
  Plant plant;
  test::TempDir dir;
  const auto devices = Devices(std::string(kSimHost) + "\n10.0.0.2:2222\n");
  std::string manifest;
  const BackupCounts counts = Backup(plant, devices, dir.Path(), &manifest);
  EXPECT_EQ(counts.modulesSaved, 1u);
  EXPECT_EQ(counts.devicesUnreachable, 1u);
  EXPECT_EQ(counts.devicesDone, 2u);
  EXPECT_EQ(dir.Listing(), "10.0.0.1-slot3.lkw;");

  ConfigImage saved;
  // Reading the saved file back with no format error and no findings shows that it was written
  // whole.
  const ReadResult read =
      ReadConfigFile(test::FileText(dir.Path("10.0.0.1-slot3.lkw")), saved, MonitorVariant());
  EXPECT_FALSE(read.formatError);
  EXPECT_TRUE(read.findings.empty());

  std::vector<std::string> rows;
  // The header, one row for the module and one for the unreachable device make three CRLF-ended
  // rows.
  for (std::size_t at = 0; at < manifest.size();) {
    const std::size_t end = manifest.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    rows.push_back(manifest.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "path,product name,serial number,Cfg Id,result,time");
  EXPECT_EQ(rows[1].rfind("ENET\\10.0.0.1\\Backplane\\3,", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find(Format(",%08x,ok,", static_cast<unsigned>(saved.CfgId))),
            std::string::npos)
      << rows[1];
  // The unreachable device's row carries its host with port and no backplane, and leaves the
  // identity cells empty.
  EXPECT_EQ(rows[2].rfind("ENET\\10.0.0.2:2222,,,,unreachable: ", 0), 0u) << rows[2];
}

// A link already sits at the backup's name and points at another file. The module must fail and
// the target must keep its text. Where links cannot be made, the test is skipped.
TEST(PlantBackupTest, ALinkAtABackupsNameIsNeverWrittenThrough) {
  Plant plant;
  test::TempDir dir;
  const std::string target = dir.Write("elsewhere.txt", "keep me");
  std::error_code ec;
  std::filesystem::create_symlink(platform::PathFromUtf8(target),
                                  platform::PathFromUtf8(dir.Path("10.0.0.1-slot3.lkw")), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  std::string manifest;
  const BackupCounts counts = Backup(plant, Devices(kSimHost), dir.Path(), &manifest);
  EXPECT_EQ(counts.modulesSaved, 0u);
  EXPECT_EQ(counts.modulesFailed, 1u);
  EXPECT_NE(manifest.find("failed: 10.0.0.1-slot3.lkw is a link"), std::string::npos) << manifest;
  EXPECT_EQ(test::FileText(target), "keep me");
}

// Each case restores the file as saved before its change, so no case sees another's change. The
// folder and verify are built anew on every pass.
TEST(PlantVerifyRunTest, TheBackupFolderDecidesEachModulesVerdict) {
  Plant plant;
  test::TempDir dir;
  const auto devices = Devices(kSimHost);
  ASSERT_EQ(Backup(plant, devices, dir.Path()).modulesSaved, 1u);
  const std::string backup = dir.Path("10.0.0.1-slot3.lkw");
  const std::string asSaved = test::FileText(backup);

  using V = VerifyVerdict;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    V verdict;
  };
  const Case cases[] = {
      {"as saved", [] {}, V::Same},
      {"another configuration",
       [&] {
         // A configuration built by the builder reads without fault but is not the chassis's, so
         // the verdict is Differs rather than unreadable.
         test::WriteText(
             backup,
             ConfigFileText(
                 test::ConfigBuilder(MonitorVariant()).Rack(2, {test::kDI16, test::kDI8}).Build()));
       },
       V::Differs},
      {"not a configuration", [&] { test::WriteText(backup, "not a configuration\r\n"); },
       V::BackupUnreadable},
      {"removed", [&] { std::filesystem::remove(platform::PathFromUtf8(backup)); }, V::NoBackup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteText(backup, asSaved);
    c.prepare();
    const FolderBackups folder(dir.Path(), MonitorVariant());
    PlantVerify verify(devices, MonitorVariant(), folder);
    std::vector<VerifyRow> rows;
    // Each call replaces rows, so only the rows handed last are checked.
    verify.onRows = [&](const std::vector<VerifyRow>& r) { rows = r; };
    RunPlant(devices, MonitorVariant(), plant.Channels(), verify, Quick());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "ENET\\10.0.0.1\\Backplane\\3");
    EXPECT_EQ(rows[0].verdict, c.verdict) << rows[0].text;
  }
}

}  // namespace
}  // namespace krn
