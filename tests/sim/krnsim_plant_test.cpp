// krnsim as a plant: many chassis on consecutive loopback addresses, each
// with modules, configuration and FLASH of its own, a heard network drawn
// from the seed, answers delayed by --latency, and chassis that never
// answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/image.h"
#include "config/image_checksum.h"
#include "link/enip/link_codes.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"
#include "support/process_runner.h"
#include "support/raw_link.h"
#include "support/temp_dir.h"
#include "util/byte_order.h"

namespace krn::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The path of a slot of chassis `n` (from 1) of a plant that starts at
// 127.0.<third>.1.
std::string PlantPath(int third, const KrnsimProcess& sim, int n, int slot) {
  return "ENET\\127.0." + std::to_string(third) + "." + std::to_string(n) + ":" +
         std::to_string(sim.Port()) + "\\Backplane\\" + std::to_string(slot);
}

// The whole FLASH of the module, in 27 chunk reads; empty on a failure.
Bytes ReadFlash(RawLink& link) {
  Bytes flash;
  for (uint32_t at = 0; at < kImageSize; at += 256) {
    Bytes request(8), reply;
    PutLe32(request.data(), at);
    PutLe32(request.data() + 4, static_cast<uint32_t>(std::min<std::size_t>(256, kImageSize - at)));
    if (link.Send(0x38, kConfigObjectPath, request, reply).status != 0) return {};
    flash.insert(flash.end(), reply.begin(), reply.end());
  }
  return flash;
}

// Start edits, the chunks, end edits: what Download Config sends.
void WriteFlash(RawLink& link, const ImageBytes& image) {
  Bytes reply;
  ASSERT_EQ(link.Send(0x32, kConfigObjectPath, {}, reply).status, 0u);
  for (uint32_t at = 0; at < kImageSize; at += 256) {
    Bytes data(4);
    PutLe32(data.data(), at);
    data.insert(data.end(), image.begin() + at,
                image.begin() + std::min<std::size_t>(at + 256, kImageSize));
    ASSERT_EQ(link.Send(0x37, kConfigObjectPath, data, reply).status, 0u);
  }
  const DtlReply end = link.Send(0x36, kConfigObjectPath, {}, reply);
  ASSERT_EQ(end.status, 0u) << link.Text(end.status);
}

struct Identity {
  uint16_t productCode = 0;
  uint32_t serial = 0;
};

Identity ReadIdentity(RawLink& link) {
  Bytes reply;
  const DtlReply r = link.Send(0x01, kIdentityObjectPath, {}, reply);
  EXPECT_EQ(r.status, 0u) << link.Text(r.status);
  if (reply.size() < 12) return {};
  return {GetLe16(reply.data() + 4), GetLe32(reply.data() + 10)};
}

TEST(KrnsimPlant, EachChassisHasItsOwnModulesAndAConfigurationDrawnFromTheSeed) {
  std::vector<Bytes> flashes;
  {
    KrnsimProcess sim({"--chassis", "3", "--variant", "both", "--seed", "7"}, "127.0.3.1");
    ASSERT_TRUE(sim.Start()) << sim.error();
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      RawLink monitor(PlantPath(3, sim, n, 3));
      RawLink scanner(PlantPath(3, sim, n, 4));
      const Identity m = ReadIdentity(monitor);
      const Identity s = ReadIdentity(scanner);
      EXPECT_EQ(m.productCode, MonitorVariant().productCode);
      EXPECT_EQ(s.productCode, ScannerVariant().productCode);
      // Serial numbers tell every module of the plant apart.
      EXPECT_EQ(m.serial, 0x00735003u + 0x100u * static_cast<uint32_t>(n - 1));
      EXPECT_EQ(s.serial, m.serial + 1);

      // A plant in service: each module holds a whole configuration, built
      // from the network its chassis hears.
      const Bytes flash = ReadFlash(monitor);
      ASSERT_EQ(flash.size(), kImageSize);
      EXPECT_EQ(ImageWordSum(flash.data()), 0u);
      const ConfigImage image = DecodeImage(flash.data());
      EXPECT_EQ(image.CheckPattern, MonitorVariant().checkPattern);
      EXPECT_EQ(ImageName(image), "Chassis" + std::to_string(n));
      EXPECT_GE(image.NumRacks, 1u);
      EXPECT_EQ(DecodeImage(ReadFlash(scanner).data()).CheckPattern, ScannerVariant().checkPattern);
      flashes.push_back(flash);
    }
  }
  EXPECT_NE(flashes[0], flashes[1]);
  EXPECT_NE(flashes[1], flashes[2]);

  // The same seed builds the same plant; another seed another one.
  KrnsimProcess same({"--chassis", "3", "--seed", "7"}, "127.0.3.1");
  ASSERT_TRUE(same.Start()) << same.error();
  RawLink again(PlantPath(3, same, 2, 3));
  EXPECT_EQ(ReadFlash(again), flashes[1]);
  KrnsimProcess other({"--chassis", "3", "--seed", "8"}, "127.0.3.1");
  ASSERT_TRUE(other.Start()) << other.error();
  bool differs = false;
  for (int n = 1; n <= 3; ++n) {
    RawLink link(PlantPath(3, other, n, 3));
    differs = differs || ReadFlash(link) != flashes[static_cast<std::size_t>(n - 1)];
  }
  EXPECT_TRUE(differs);
}

TEST(KrnsimPlant, ASilentChassisAcceptsAndNeverAnswersWhileTheOthersDo) {
  KrnsimProcess sim({"--chassis", "3", "--silent-chassis", "1,3"}, "127.0.3.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  for (const int n : {1, 3}) {
    RawLink silent(PlantPath(3, sim, n, 3), 300);
    Bytes reply;
    const DtlReply r = silent.Send(0x01, kIdentityObjectPath, {}, reply);
    EXPECT_EQ(r.status, enip::kLinkTimeout) << silent.Text(r.status);
  }
  RawLink answering(PlantPath(3, sim, 2, 3));
  EXPECT_EQ(ReadIdentity(answering).productCode, MonitorVariant().productCode);
}

TEST(KrnsimPlant, LatencyDelaysEachAnswerAndEachConnectionWaitsOnlyForItsOwn) {
  constexpr auto kLatency = std::chrono::milliseconds(1000);
  KrnsimProcess sim({"--latency", "1000"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  RawLink first(sim.Path(3));
  RawLink second(sim.Path(3));
  Clock::duration took[2] = {};
  const auto start = Clock::now();
  std::thread other([&] {
    ReadIdentity(second);
    took[1] = Clock::now() - start;
  });
  ReadIdentity(first);
  took[0] = Clock::now() - start;
  other.join();
  const auto both = Clock::now() - start;
  EXPECT_GE(took[0], kLatency);
  EXPECT_GE(took[1], kLatency);
  // Served one after the other they would take twice the latency.
  EXPECT_LT(both, 2 * kLatency - std::chrono::milliseconds(100));
}

TEST(KrnsimPlant, FlashDirKeepsEachModuleOfEachChassisAcrossRuns) {
  TempDir dir;
  const std::string flashDir = dir.Path("flash");
  ImageBytes image =
      EncodeImage(ConfigBuilder(MonitorVariant()).Name("Kept").Rack(8, {kDI16}).Build());
  SealImageChecksum(image.data());
  Bytes configured;
  {
    KrnsimProcess sim({"--chassis", "2", "--variant", "both", "--flash-dir", flashDir},
                      "127.0.3.1");
    ASSERT_TRUE(sim.Start()) << sim.error();
    RawLink link(PlantPath(3, sim, 2, 3));
    WriteFlash(link, image);
    RawLink untouched(PlantPath(3, sim, 1, 3));
    configured = ReadFlash(untouched);
  }
  // Only what was stored has a file; the others keep their configuration.
  EXPECT_TRUE(fs::exists(flashDir + "/chassis2-slot3.flash"));
  EXPECT_FALSE(fs::exists(flashDir + "/chassis1-slot3.flash"));
  EXPECT_FALSE(fs::exists(flashDir + "/chassis2-slot4.flash"));

  KrnsimProcess again({"--chassis", "2", "--variant", "both", "--flash-dir", flashDir},
                      "127.0.3.1");
  ASSERT_TRUE(again.Start()) << again.error();
  RawLink stored(PlantPath(3, again, 2, 3));
  EXPECT_EQ(ReadFlash(stored), Bytes(image.begin(), image.end()));
  RawLink other(PlantPath(3, again, 1, 3));
  EXPECT_EQ(ReadFlash(other), configured);
}

TEST(KrnsimPlant, RefusesPlantOptionsThatCannotBeServed) {
  TempDir dir;
  const std::string flash = dir.Path("flash.bin");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--listen", "127.0.0.1:0", "--chassis", "0"}, "--chassis"},
      {{"--listen", "127.0.0.1:0", "--chassis", "3", "--silent-chassis", "2,4"},
       "\"4\" is not a chassis number from 1 to 3"},
      {{"--listen", "127.0.0.1:0", "--fault-chassis", "x"}, "\"x\" is not a chassis number"},
      {{"--listen", "127.0.0.1:0", "--chassis", "2", "--flash", flash},
       "--flash keeps the FLASH of one module; use --flash-dir"},
      {{"--listen", "127.0.0.1:0", "--variant", "both", "--slot", "16"}, "--slot must be 1 to 15"},
      {{"--listen", "127.0.0.1:0", "--latency", "20000"}, "--latency"},
      {{"--listen", "[::1]:0", "--chassis", "2"}, "needs an IPv4 --listen address"},
      {{"--listen", "255.255.255.254:0", "--chassis", "3"}, "needs an IPv4 --listen address"},
  };
  for (const auto& [args, message] : cases) {
    const ProgramRun run = RunProgram("krnsim", args, std::chrono::seconds(10));
    const std::string output = run.out + run.err;
    EXPECT_NE(run.exitCode, 0) << args[2];
    EXPECT_NE(output.find(message), std::string::npos) << args[2] << ": " << output;
  }
}

#ifndef _WIN32  // symbolic links need privileges on Windows
// A link at a module's FLASH file name would store that module's FLASH in a
// file outside the folder: krnsim refuses to start and leaves it alone.
TEST(KrnsimPlant, RefusesALinkAtAFlashFileName) {
  TempDir dir;
  ImageBytes image = EncodeImage(ConfigBuilder(MonitorVariant()).Rack(8, {kDI16}).Build());
  SealImageChecksum(image.data());
  const std::string victim =
      dir.Write("victim.bin", std::string(reinterpret_cast<const char*>(image.data()), kImageSize));
  fs::create_directories(dir.Path("flash"));
  fs::create_symlink(victim, dir.Path("flash/chassis2-slot3.flash"));
  const ProgramRun run = RunProgram(
      "krnsim", {"--listen", "127.0.3.1:0", "--chassis", "2", "--flash-dir", dir.Path("flash")},
      std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("chassis2-slot3.flash is a link"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.Path("flash/chassis2-slot3.flash")));
  EXPECT_EQ(fs::file_size(victim), kImageSize);
}
#endif

#ifndef _WIN32  // Windows sets no limit of open sockets
// A plant costs two descriptors a chassis and one a connection: at a hard
// limit of 1024, 200 chassis serve a backup of 64 at a time (when each
// chassis cost five and a thread, all but about 24 connections waited
// unanswered in the listen queue, with nothing said), and a plant the limit
// cannot hold is refused with the number of chassis it can.
TEST(KrnsimPlant, ServesWithinTheOpenFileLimitOrSaysHowManyChassisItCan) {
  KrnsimProcess sim({"--chassis", "200"}, "127.0.7.1");
  sim.LimitOpenFiles(1024);
  ASSERT_TRUE(sim.Start()) << sim.error();
  TempDir dir;
  std::string devices;
  for (int n = 1; n <= 200; ++n)
    devices += "127.0.7." + std::to_string(n) + ":" + std::to_string(sim.Port()) + "\n";
  const ProgramRun backup = RunProgram("lookwell-cli",
                                       {"backup", "--devices", dir.Write("devices.txt", devices),
                                        "--out", dir.Path("out"), "--jobs", "64"},
                                       std::chrono::seconds(60));
  EXPECT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_NE(backup.err.find("200 modules saved"), std::string::npos) << backup.err;

  const ProgramRun refused =
      RunProgram("/bin/sh",
                 {"-c", "ulimit -n 256 && exec \"$0\" \"$@\"", ProgramPath("krnsim"), "--listen",
                  "127.0.7.1:0", "--chassis", "100"},
                 std::chrono::seconds(10));
  EXPECT_EQ(refused.exitCode, 2);
  for (const char* part :
       {"--chassis 100 needs 364 open files", "may open 256", "enough for 64 chassis"})
    EXPECT_NE(refused.err.find(part), std::string::npos) << part << ": " << refused.err;
}
#endif

}  // namespace
}  // namespace krn::test
