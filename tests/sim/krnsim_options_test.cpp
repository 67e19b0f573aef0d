// krnsim's command line without starting it: each option lands where the
// plant takes it, and each refusal names its fault.
#include "sim/krnsim_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace krn::sim {
namespace {

// An empty exitCode means parsing went on; a set one is the status the program ends with, 0 for
// --help and nonzero for a refusal.
struct Parsed {
  std::optional<int> exitCode;
  KrnsimOptions options;
  std::string out, err;
};

Parsed Parse(std::vector<std::string> args) {
  // The program name is added first so that the options start at argv[1].
  args.insert(args.begin(), "krnsim");
  // argv points into the strings held by args, which stay alive until Parse returns.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  Parsed p;
  std::ostringstream out, err;
  p.exitCode = ParseKrnsimOptions(static_cast<int>(argv.size()), argv.data(), p.options, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(KrnsimOptions, NoOptionsIsOneMonitorInSlot3OnTheEtherNetIpPort) {
  const Parsed p = Parse({});
  ASSERT_FALSE(p.exitCode);
  PlantSettings plant;
  std::string error;
  // PlantSettingsFrom turns the parsed options into the plant, and it is the step that can still
  // refuse them.
  ASSERT_TRUE(PlantSettingsFrom(p.options, plant, error)) << error;
  EXPECT_EQ(plant.chassisCount, 1);
  EXPECT_EQ(plant.slot, 3);
  EXPECT_FALSE(plant.both);
  EXPECT_EQ(plant.module.kind, ModuleKind::Monitor);
  // The low byte follows the slot number: slot 3 gives 0x00735003 and slot 16 gives 0x00735010.
  EXPECT_EQ(plant.module.serialNumber, 0x00735003u);
  EXPECT_EQ(plant.module.heard, EncodeHeardRecord(DemoNetwork()));
  EXPECT_EQ(plant.server.host, "127.0.0.1");
  // 44818 is EtherNet/IP's registered TCP port.
  EXPECT_EQ(plant.server.port, 44818);
  EXPECT_EQ(plant.server.idleTimeout, std::chrono::seconds(120));
  EXPECT_FALSE(plant.seededNetworks);
  EXPECT_FALSE(plant.configured);
}

// Each option, given alone, and what the plant then is.
TEST(KrnsimOptions, EachOptionReachesThePlant) {
  test::TempDir dir;
  // Every byte is 0x07, so any decoding or change of the file's content would show.
  const std::string heardBytes(kHeardSize, '\x07');
  const std::string heard = dir.Write("heard.bin", heardBytes);
  const std::string network = dir.Write("net.txt", "cardfile 16 A16 8\n");
  using Check = std::function<void(const PlantSettings&)>;
  // Each case pairs the options with a check on the plant they produce.
  const std::pair<std::vector<std::string>, Check> cases[] = {
      {{"--variant", "scanner"},
       [](const PlantSettings& p) { EXPECT_EQ(p.module.kind, ModuleKind::Scanner); }},
      {{"--variant", "both"}, [](const PlantSettings& p) { EXPECT_TRUE(p.both); }},
      {{"--listen", "127.0.0.2:0"},
       [](const PlantSettings& p) {
         EXPECT_EQ(p.server.host, "127.0.0.2");
         EXPECT_EQ(p.server.port, 0);
       }},
      {{"--listen", "[::1]:2222"},
       [](const PlantSettings& p) {
         EXPECT_EQ(p.server.host, "::1");
         EXPECT_EQ(p.server.port, 2222);
       }},
      {{"--slot", "16"},
       [](const PlantSettings& p) {
         EXPECT_EQ(p.slot, 16);
         EXPECT_EQ(p.module.serialNumber, 0x00735010u);
       }},
      {{"--heard", heard},
       [&](const PlantSettings& p) {
         EXPECT_EQ(std::string(p.module.heard.begin(), p.module.heard.end()), heardBytes);
       }},
      {{"--network", network},
       [](const PlantSettings& p) {
         std::vector<HeardCardFile> cards;
         std::string error;
         // The same text is parsed directly, so the plant's heard record can be compared with its
         // encoding.
         ASSERT_TRUE(ParseNetworkText("cardfile 16 A16 8\n", cards, error));
         EXPECT_EQ(p.module.heard, EncodeHeardRecord(cards));
       }},
      {{"--flash", dir.Path("m.flash")},
       [&](const PlantSettings& p) {
         EXPECT_EQ(p.module.flashPath, dir.Path("m.flash"));
         EXPECT_EQ(p.flashFile, dir.Path("m.flash"));
       }},
      {{"--flash-dir", dir.Path("flash/of/plant")},
       [&](const PlantSettings& p) {
         EXPECT_EQ(p.flashDir, dir.Path("flash/of/plant"));
         // PlantSettingsFrom creates the folder, nested parents included.
         EXPECT_TRUE(std::filesystem::is_directory(dir.Path("flash/of/plant")));
       }},
      {{"--scan-polls", "0"}, [](const PlantSettings& p) { EXPECT_EQ(p.module.scanPolls, 0u); }},
      {{"--idle-timeout", "0"},
       [](const PlantSettings& p) { EXPECT_EQ(p.server.idleTimeout.count(), 0); }},
      {{"--fail", "0x37:5:0x09:12", "--silent", "0x01:1", "--drop", "0x38:3+"},
       [](const PlantSettings& p) {
         // The faults keep their command-line order: --fail, then --silent, then --drop.
         ASSERT_EQ(p.faults.size(), 3u);
         EXPECT_EQ(p.faults[0].kind, FaultKind::Fail);
         EXPECT_EQ(p.faults[1].kind, FaultKind::Silent);
         EXPECT_EQ(p.faults[2].kind, FaultKind::Drop);
       }},
      {{"--product-code", "77", "--product-name", "Other"},
       [](const PlantSettings& p) {
         EXPECT_EQ(p.module.productCode, 77);
         EXPECT_EQ(p.module.productName, "Other");
       }},
      {{"--chassis", "4", "--silent-chassis", "2,3", "--fault-chassis", "4"},
       [](const PlantSettings& p) {
         // More than one chassis switches on both the configured setup and the seeded networks.
         EXPECT_EQ(p.chassisCount, 4);
         EXPECT_TRUE(p.configured);
         EXPECT_TRUE(p.seededNetworks);
         EXPECT_EQ(p.silentChassis, (std::set<int>{2, 3}));
         EXPECT_EQ(p.faultChassis, (std::set<int>{4}));
       }},
      {{"--seed", "9"},
       [](const PlantSettings& p) {
         // A seed alone seeds the networks but leaves the chassis unconfigured.
         EXPECT_EQ(p.seed, 9u);
         EXPECT_TRUE(p.seededNetworks);
         EXPECT_FALSE(p.configured);
       }},
      // A network of the user's own is heard by every chassis.
      {{"--chassis", "2", "--network", network},
       [](const PlantSettings& p) { EXPECT_FALSE(p.seededNetworks); }},
      {{"--latency", "5"},
       [](const PlantSettings& p) { EXPECT_EQ(p.server.replyLatency.count(), 5); }},
  };
  for (const auto& [args, check] : cases) {
    // The first argument names the case in any failure message.
    SCOPED_TRACE(args[0]);
    const Parsed p = Parse(args);
    ASSERT_FALSE(p.exitCode) << p.err;
    PlantSettings plant;
    std::string error;
    ASSERT_TRUE(PlantSettingsFrom(p.options, plant, error)) << error;
    check(plant);
  }
}

TEST(KrnsimOptions, HelpEndsTheProgramWithStatus0) {
  const Parsed p = Parse({"--help"});
  EXPECT_EQ(p.exitCode, 0);
  // Help is written to the output stream and mentions the flash-dir option and the network-file
  // section.
  EXPECT_NE(p.out.find("--flash-dir"), std::string::npos);
  EXPECT_NE(p.out.find("Network file (--network)"), std::string::npos);
}

// Options the command line itself refuses: a usage status and a message
// that names the option.
TEST(KrnsimOptions, OptionsOutOfRangeAreRefusedBeforeAnythingStarts) {
  test::TempDir dir;
  // The refused values sit just beyond accepted ones: slot 0 and 17 against 16, idle timeout -1
  // and 86401 against 0, chassis 0 and 4097 against 4; --heard with --network and --flash with
  // --flash-dir cannot be combined.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--variant", "other"}, "--variant"},
      {{"--slot", "0"}, "--slot"},
      {{"--slot", "17"}, "--slot"},
      {{"--idle-timeout", "-1"}, "--idle-timeout"},
      {{"--idle-timeout", "86401"}, "--idle-timeout"},
      {{"--chassis", "0"}, "--chassis"},
      {{"--chassis", "4097"}, "--chassis"},
      {{"--latency", "10001"}, "--latency"},
      {{"--product-code", "65536"}, "--product-code"},
      {{"--heard", "a", "--network", "b"}, "--network"},
      {{"--flash", "a", "--flash-dir", "b"}, "--flash"},
      {{"--no-such-option"}, "--no-such-option"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0]);
    const Parsed p = Parse(args);
    // The exit code must be set and nonzero for every case.
    ASSERT_TRUE(p.exitCode);
    EXPECT_NE(*p.exitCode, 0);
    EXPECT_NE(p.err.find(message), std::string::npos) << p.err;
  }
}

// Options the plant refuses: the message krnsim shows after "krnsim: ".
TEST(KrnsimOptions, EachRefusalNamesItsFault) {
  test::TempDir dir;
  const std::string shortHeard = dir.Write("short.bin", std::string(100, '\0'));
  const std::string badNetwork = dir.Write("bad.txt", "cardfile 0 8\ncardfile 9 64\n");
  const std::string aFile = dir.Write("file", "x");
  // Each message is matched as a prefix, so any system error text after "cannot create ... : " may
  // vary.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--heard", dir.Path("none.bin")}, "cannot read heard record " + dir.Path("none.bin")},
      {{"--heard", shortHeard}, shortHeard + " holds 100 bytes; a heard record has 228"},
      {{"--network", dir.Path("none.txt")}, "cannot read network file " + dir.Path("none.txt")},
      {{"--network", badNetwork}, badNetwork + ": line 2: unknown slot \"64\""},
      {{"--flash", ""}, "--flash needs a file name"},
      {{"--flash-dir", ""}, "--flash-dir needs a folder"},
      {{"--flash-dir", aFile + "/sub"}, "cannot create --flash-dir " + aFile + "/sub: "},
      {{"--chassis", "3", "--silent-chassis", "4"}, "\"4\" is not a chassis number from 1 to 3"},
      {{"--fault-chassis", "x"}, "\"x\" is not a chassis number from 1 to 1"},
      {{"--fail", "0x37:1"}, "\"0x37:1\" is not SERVICE:N:GENERAL[:EXTENDED]"},
      {{"--silent", "0x37:0"}, "\"0\" is not a request number"},
      {{"--drop", "0x100:1"}, "\"0x100\" is not a service code"},
      {{"--listen", "127.0.0.1:65536"}, "--listen \"127.0.0.1:65536\" is not HOST:PORT"},
      {{"--listen", "300.1.1.1:5"}, "--listen: \"300.1.1.1\" is not an IP address"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0]);
    const Parsed p = Parse(args);
    // These options all pass the command line, and only PlantSettingsFrom refuses them.
    ASSERT_FALSE(p.exitCode) << p.err;
    PlantSettings plant;
    std::string error;
    EXPECT_FALSE(PlantSettingsFrom(p.options, plant, error));
    EXPECT_EQ(error.substr(0, message.size()), message);
  }
}

}  // namespace
}  // namespace krn::sim
