// `verify` of lookwell-cli and pacewell-cli against a simulated module over
// loopback TCP: the same configuration after a download, the differences
// after the file changed, a module that cannot be read or does not answer,
// and what reaches the module: reads only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "config/document.h"
#include "config/image_checksum.h"
#include "link/modulelink.h"
#include "sim/sim_chassis.h"
#include "sim/sim_server.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"
#include "support/process_runner.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace krn::test {
namespace {

const char* Program(const ModuleVariant& variant) {
  return variant.IsMonitor() ? "lookwell-cli" : "pacewell-cli";
}

std::string Save(const ModuleVariant& variant, const ConfigImage& image, const std::string& path) {
  RecordingUi ui;
  ConfigDocument document(variant, ui);
  document.Image() = image;
  EXPECT_TRUE(document.SaveConfiguration(path));
  return path;
}

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", unsigned{value});
  return text;
}

// The sample configuration under a name without blanks, which a file keeps.
ConfigImage Sample(const ModuleVariant& variant) {
  ConfigImage image = SampleImage(variant);
  StoreModuleName(image, "Mill_2");
  UpdateCfgId(image);
  return image;
}

std::filesystem::file_time_type ModifiedAt(const std::string& path) {
  std::error_code ec;
  return std::filesystem::last_write_time(path, ec);
}

TEST(CliVerifyE2e, SameAfterADownloadAndEachDifferenceAfterTheFileChanged) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(variant->programName);
    TempDir dir;
    const std::string flash = dir.Path("flash.bin");
    KrnsimProcess sim(
        {"--variant", variant->IsMonitor() ? "monitor" : "scanner", "--flash", flash});
    ASSERT_TRUE(sim.Start()) << sim.error();
    const std::string file =
        Save(*variant, Sample(*variant), dir.Path("line." + variant->fileExtension));
    const std::string where = "KRN735-" + variant->modeWord;
    ASSERT_EQ(
        RunProgram(Program(*variant), {"download", "--path", sim.Path(3), file, "--yes"}).exitCode,
        0);
    const std::string downloaded = FileText(file);
    const std::string stored = FileText(flash);
    const std::string signature = Hex(Sample(*variant).CfgId);

    ProgramRun run = RunProgram(Program(*variant), {"verify", "--path", sim.Path(3), file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Same configuration, Cfg Id: " + signature + "\n");
    EXPECT_EQ(run.err, "");

    // The file changes; the module keeps what was downloaded.
    ASSERT_EQ(RunProgram(Program(*variant), {"set-name", file, "Mill_3"}).exitCode, 0);
    ConfigImage changed = Sample(*variant);
    StoreModuleName(changed, "Mill_3");
    const std::string edited = FileText(file);
    const auto editedAt = ModifiedAt(file);
    run = RunProgram(Program(*variant), {"verify", "--path", sim.Path(3), file});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, where + ": name: \"Mill_3\" -> \"Mill_2\"\nCfg Id: " +
                           Hex(UpdateCfgId(changed)) + " -> " + signature + "\n");
    run = RunProgram(Program(*variant), {"verify", "--quiet", "--path", sim.Path(3), file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out + run.err, "");

    // Verify changed neither the file nor the module's FLASH.
    EXPECT_EQ(FileText(file), edited);
    EXPECT_EQ(ModifiedAt(file), editedAt);
    EXPECT_NE(edited, downloaded);
    EXPECT_EQ(FileText(flash), stored);
  }
}

TEST(CliVerifyE2e, AModuleThatCannotBeReadEndsWithExit3AndItsReason) {
  TempDir dir;
  const ModuleVariant& variant = MonitorVariant();
  const std::string file = Save(variant, Sample(variant), dir.Path("line.lkw"));
  KrnsimProcess empty;  // its FLASH holds no configuration
  ASSERT_TRUE(empty.Start()) << empty.error();
  KrnsimProcess other({"--product-code", "999"});
  ASSERT_TRUE(other.Start()) << other.error();

  struct Case {
    const char* what;
    std::string path;
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {"nothing configured", empty.Path(3), file,
       "Compare with Module: Configuration is empty, Check Pattern Not Found\n"},
      {"another product", other.Path(3), file,
       "Sentry Module NOT Found at RSLinx Path '" + other.Path(3) + "'\n"},
      {"an empty slot", empty.Path(7), file, "General Status 01"},
      {"no file", empty.Path(3), dir.Path("none.lkw"), dir.Path("none.lkw") + " was not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool quiet : {false, true}) {
      std::vector<std::string> args = {"verify", "--path", c.path, c.file};
      if (quiet) args.push_back("--quiet");
      const ProgramRun run = RunProgram("lookwell-cli", args);
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_EQ(run.out, "");
      // --quiet keeps stdout empty; why it failed is still told.
      EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
      // A module that could not be read is named, whatever its status says.
      if (c.file == file) {
        EXPECT_NE(run.err.find("\n" + c.path +
                               ": the module could not be read, so nothing was compared.\n"),
                  std::string::npos)
            << run.err;
      }
    }
  }
}

TEST(CliVerifyE2e, ASilentModuleEndsWithExit3WithinTheTimeOut) {
  TempDir dir;
  const ModuleVariant& variant = MonitorVariant();
  const std::string file = Save(variant, Sample(variant), dir.Path("line.lkw"));
  // The module answers its identity, then no read of its configuration.
  KrnsimProcess sim({"--silent", "0x38:1+"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram("lookwell-cli", {"verify", "--path", sim.Path(3), file});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Compare with Module: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("No reply"), std::string::npos) << run.err;
  // One read's time-out, with room for a loaded machine; never a hang.
  EXPECT_LT(elapsed, std::chrono::milliseconds(2 * kRequestTimeoutMs));
}

// A module in an in-process chassis that records every request it is sent,
// so that the test sees what `verify` puts on the wire.
class RecordingModule : public sim::SimModule {
 public:
  using sim::SimModule::SimModule;
  sim::CipOutcome Request(const enip::MrRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      services_.push_back(request.service);
    }
    return sim::SimModule::Request(request);
  }
  std::vector<uint8_t> services() {
    std::lock_guard<std::mutex> lock(mutex_);
    return services_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> services_;
};

TEST(CliVerifyE2e, VerifySendsOnlyTheIdentityCheckAndTheImageReads) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(variant->programName);
    TempDir dir;
    sim::ModuleSettings settings;
    settings.kind = variant->kind;
    auto owned = std::make_unique<RecordingModule>(settings);
    RecordingModule* module = owned.get();
    ImageBytes image = EncodeImage(Sample(*variant));
    SealImageChecksum(image.data());
    module->SetFlash(image);
    sim::SimChassis chassis;
    ASSERT_TRUE(chassis.Insert(3, std::move(owned)));
    sim::ServerSettings serverSettings;
    serverSettings.port = 0;
    sim::SimServer server(chassis, serverSettings);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    std::thread serving([&server] { server.Run(); });
    const std::string path = "ENET\\127.0.0.1:" + std::to_string(server.port()) + "\\Backplane\\3";

    ConfigImage changed = Sample(*variant);
    changed.Racks[1].IOTypeArray[0] = kDirUndefined;
    UpdateCfgId(changed);
    const std::string same = Save(*variant, Sample(*variant), dir.Path("same"));
    const std::string other = Save(*variant, changed, dir.Path("other"));
    const ProgramRun sameRun = RunProgram(Program(*variant), {"verify", "--path", path, same});
    const ProgramRun otherRun = RunProgram(Program(*variant), {"verify", "--path", path, other});
    server.Stop();
    serving.join();

    EXPECT_EQ(sameRun.exitCode, 0) << sameRun.err;
    EXPECT_EQ(otherRun.exitCode, 1) << otherRun.err;
    EXPECT_EQ(otherRun.out.substr(0, otherRun.out.find('\n')),
              "Rack Address: 2000, Slot A: direction: Undefined -> Output");
    // Per run: Get_Attributes_All of the Identity object, then 27 chunk
    // reads; no Start Edits, Clear, Write, End or Start Auto-Scan.
    std::vector<uint8_t> expected;
    for (int run = 0; run < 2; ++run) {
      expected.push_back(kServiceGetAttributesAll);
      expected.insert(expected.end(), kConfigChunkCount, kServiceReadChunk);
    }
    EXPECT_EQ(module->services(), expected);
    EXPECT_EQ(module->flash(), image);
  }
}

}  // namespace
}  // namespace krn::test
