// The module commands of lookwell-cli and pacewell-cli against a real krnsim:
// files in, files out, exit status, and questions without a terminal.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "config/messages.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"

namespace krn::test {
namespace {

using CliLinkTest = CliTest;

// For each variant the sample image goes down to slot 3 of a simulator running in that variant's
// mode, and then comes back up. The uploaded file must equal the input file as text, which catches
// any change in layout. It must also load to the sample image, which catches a file that looks
// alike but reads differently.
TEST_F(CliLinkTest, DownloadThenUploadGivesBackTheSameFile) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(variant->programName);
    KrnsimProcess sim({"--variant", variant->IsMonitor() ? "monitor" : "scanner"});
    ASSERT_TRUE(sim.Start()) << sim.error();
    const std::string in = Save("in." + variant->fileExtension, SampleImage(*variant));
    const std::string out = dir.Path("out." + variant->fileExtension);

    const ProgramRun down = Run(*variant, {"download", "--path", sim.Path(3), in, "--yes"});
    EXPECT_EQ(down.exitCode, 0) << down.err;
    const ProgramRun up = Run(*variant, {"upload", "--path", sim.Path(3), "-o", out});
    EXPECT_EQ(up.exitCode, 0) << up.err;
    EXPECT_EQ(FileText(out), FileText(in));
    EXPECT_EQ(Load(out, *variant), SampleImage(*variant));
  }
}

// A yes option written before the command name must answer the clear-module question just as a
// trailing --yes does. The long form is tried with download and the short form with autoconfig.
// Success, with no "pass --yes" advice in err, shows the question was never left open.
TEST_F(CliLinkTest, TheGlobalYesAnswersTheQuestionBeforeTheModuleIsCleared) {
  KrnsimProcess sim;
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string in = Save("g.lkw", SampleImage(MonitorVariant()));
  const std::vector<std::vector<std::string>> commands = {
      {"--yes", "download", "--path", sim.Path(3), in},
      {"-y", "autoconfig", "--path", sim.Path(3), "-o", dir.Path("heard.lkw")},
  };
  for (const auto& args : commands) {
    // args[1] is the command, because args[0] is the global option.
    SCOPED_TRACE(args[1]);
    const ProgramRun run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("pass --yes"), std::string::npos) << run.err;
  }
}

// With no --yes and no terminal, download must print the clear-module question together with
// advice that names --yes, and exit 1. The simulator's flash file must not be created.
TEST_F(CliLinkTest, DownloadWithoutYesAndWithoutATerminalSendsNothing) {
  KrnsimProcess sim({"--flash", dir.Path("flash.bin")});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string in = Save("q.lkw", SampleImage(MonitorVariant()));
  const ProgramRun run = Lookwell({"download", "--path", sim.Path(3), in});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(msg::ClearModuleQuestion(MonitorVariant())), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists("flash.bin"));  // the module never stored anything
}

// Each case must be refused for the data it lacks before any connection is tried. The path names a
// module that is not there, so a check made too late would show up as a "refused the connection"
// message instead.
TEST_F(CliLinkTest, DownloadRefusesIncompleteConfigurationsBeforeTheModule) {
  ConfigImage noAddress = SampleImage(MonitorVariant());
  noAddress.Racks[1].DigitalOutputTable()[1] = {};  // rack 1, slot B
  ConfigImage noDirection = SampleImage(MonitorVariant());
  noDirection.Racks[0].IOTypeArray[4] = kDirUndefined;  // rack 0, slot E
  // A value-initialized image has no racks, so it must trip the directions message rather than the
  // address one.
  ConfigImage empty{};
  const std::pair<ConfigImage, std::string> cases[] = {
      {empty, std::string(msg::kDirectionsMissing)},  // a saved empty file has no racks
      {noDirection, std::string(msg::kDirectionsMissing)},
      {noAddress, msg::AddressesMissing(MonitorVariant())},
  };
  for (const auto& [image, expected] : cases) {
    // The same r.lkw is rewritten on each pass, so every run reads only its own case.
    const std::string in = Save("r.lkw", image);
    // No module at that path: a refusal must come before any connection.
    const ProgramRun run =
        Lookwell({"download", "--path", "ENET\\127.0.0.1:1\\Backplane\\3", in, "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("refused the connection"), std::string::npos) << run.err;
  }
}

// Each line of the network file describes one card file, starting with its byte address. The
// checks below trace it. The first card file, at 16, holds two A16 cards, so its first analog slot
// is 16 long and ALen is 16 + 16 = 32. The second, at 40, starts with a 32-point card, 32 / 8 = 4
// bytes, then an 8-point card of 1 byte.
TEST_F(CliLinkTest, AutoconfigSavesTheHeardRacks) {
  const std::string network =
      dir.Write("net.txt", "# two card files\ncardfile 16 A16 A16 16 16 8 8\ncardfile 40 32 8\n");
  KrnsimProcess sim({"--variant", "scanner", "--slot", "4", "--network", network});
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string out = dir.Path("auto.pcw");
  // The simulator runs as a scanner at slot 4, so the path names slot 4, the scanner program is
  // run, and the output is loaded with ScannerVariant.
  const ProgramRun run = Pacewell({"autoconfig", "--path", sim.Path(4), "-o", out, "--yes"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const ConfigImage image = Load(out, ScannerVariant());
  ASSERT_EQ(image.NumRacks, 2u);
  EXPECT_EQ(ImageName(image), "Auto_Scan");
  EXPECT_EQ(image.Racks[0].ByteAddress, 16);
  EXPECT_EQ(image.Racks[0].ASlotLen[0], 16);
  EXPECT_EQ(image.Racks[0].ALen, 32);
  EXPECT_EQ(image.Racks[1].ByteAddress, 40);
  EXPECT_EQ(image.Racks[1].DSlotLen[0], 4);
  EXPECT_EQ(image.Racks[1].DSlotLen[1], 1);

  // Without --yes and a terminal the module is not cleared.
  const ProgramRun refused =
      Pacewell({"autoconfig", "--path", sim.Path(4), "-o", dir.Path("auto2.pcw")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_FALSE(Exists("auto2.pcw"));
}

// The module answers on slot 3, as the first run's module error shows. Neither its empty FLASH nor
// a path to slot 9 may leave none.lkw behind. The first case must also report the module's own
// error text.
TEST_F(CliLinkTest, FailedUploadWritesNoFile) {
  KrnsimProcess sim;  // a module whose FLASH holds no configuration
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string out = dir.Path("none.lkw");
  const ProgramRun run = Lookwell({"upload", "--path", sim.Path(3), "-o", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Read Module Configuration: Configuration is empty, Check Pattern Not "
                         "Found"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists("none.lkw"));

  const ProgramRun wrong = Lookwell({"upload", "--path", sim.Path(9), "-o", out});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_FALSE(Exists("none.lkw"));
}

// An empty path is not a cancelled dialog: it is refused as a usage error
// that says what is wrong, before anything is read or sent.
TEST_F(CliLinkTest, EmptyPathIsRefusedWithAClearMessage) {
  const std::string file = Save("empty-path.lkw", ConfigImage{});
  const std::string out = dir.Path("never.lkw");
  // A path of a single blank counts as empty too. Every case must exit 2, the usage-error status,
  // and must create no output, even for the two commands that were given one.
  const std::vector<std::vector<std::string>> commands = {
      {"upload", "--path", "", "-o", out},
      {"autoconfig", "--path", " ", "-o", out, "--yes"},
      {"download", "--path", "", file, "--yes"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const ProgramRun run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--path: the module path is empty"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Operation Canceled"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// 0x401 is printed as General Status 01, its low byte, and 0x0100 as Extended Status 0100. An
// extended status of 70000 is above 0xFFFF (65535), so that call is a usage error with exit 2.
TEST_F(CliLinkTest, ExplainStatusPrintsTheStatusText) {
  const ProgramRun run = Lookwell({"explain-status", "0x401", "0x0100"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "General Status 01\nExtended Status 0100\n\"Connection in Use or Duplicate Forward "
            "Open\"\n");
  EXPECT_EQ(Lookwell({"explain-status", "1", "70000"}).exitCode, 2);
}

}  // namespace
}  // namespace krn::test
