// The simulated chassis and module, driven through the bridge's message
// router with the same codec the client uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "config/image.h"
#include "link/enip/cip_message.h"
#include "link/enip/cip_path.h"
#include "link/enip/identity.h"
#include "link/enip/unconnected_send.h"
#include "sim/fault_plan.h"
#include "sim/heard_network.h"
#include "sim/sim_chassis.h"
#include "support/temp_dir.h"
#include "util/byte_order.h"

namespace krn::sim {
namespace {

using namespace krn::enip;
using Bytes = std::vector<uint8_t>;

// One exchange as the tests compare it. For an outcome other than Reply only kind is filled, so
// service, general and extended stay 0 and data stays empty.
struct Reply {
  CipOutcome::Kind kind = CipOutcome::Kind::Reply;
  uint8_t service = 0;
  uint8_t general = 0;
  uint16_t extended = 0;
  Bytes data;
};

// kHeardAttribute begins with the same two bytes as kConfigClass and adds two more segments;
// swapping its last byte for 0x07 gives the attribute refused in BadRoutesAndPathsGetCipErrors.
const Bytes kConfigClass = {0x20, 0xC6};
const Bytes kHeardAttribute = {0x20, 0xC6, 0x24, 0x01, 0x30, 0x02};
const Bytes kIdentity = {0x20, 0x01, 0x24, 0x01};

// Eight bytes, a then b as little-endian 32-bit words. A 0x38 chunk read takes them as offset and
// length, so Le32(6800, 100) asks past the end of a 6824-byte image.
Bytes Le32(uint32_t a, uint32_t b) {
  Bytes d(8);
  PutLe32(d.data(), a);
  PutLe32(d.data() + 4, b);
  return d;
}

// Each test gets a fresh chassis. Insert hands a module to it and keeps a raw pointer so tests can
// inspect FLASH and faults directly; the pointer stays valid while the fixture's chassis owns the
// module.
class ChassisTest : public testing::Test {
 protected:
  void Insert(ModuleSettings settings, int slot = 3) {
    auto m = std::make_unique<SimModule>(settings);
    // The pointer must be taken before the move empties `m`; a second Insert overwrites it with
    // the newer module.
    module = m.get();
    chassis.Insert(slot, std::move(m));
  }

  Reply Send(int slot, uint8_t service, const Bytes& path, const Bytes& data = {}) {
    // Requests take a client's route: a message router request wrapped in Unconnected_Send with a
    // one-hop backplane route to `slot`, handed to the bridge.
    const Bytes request = EncodeMrRequest(service, path, data);
    const PortHop hop = PortHop::Slot(kPortBackplane, static_cast<uint8_t>(slot));
    RouterOutcome out =
        chassis.BridgeRequest(EncodeUnconnectedSend(5000, request, EncodeRoute({&hop, 1})));
    Reply r;
    r.kind = out.kind;
    // Silent and Drop outcomes carry no message to decode.
    if (out.kind != CipOutcome::Kind::Reply) return r;
    auto mr = DecodeMrReply(out.message);
    EXPECT_TRUE(mr);
    if (!mr) return r;
    r.service = mr->service;
    r.general = mr->generalStatus;
    // Only the first extended status word is kept, enough for single codes such as 0x0312.
    r.extended = mr->extended.empty() ? 0 : mr->extended[0];
    r.data.assign(mr->data.begin(), mr->data.end());
    return r;
  }

  // Writes a whole image in 256-byte chunks inside an edit and ends it.
  Reply Download(const ImageBytes& image) {
    // The open and each chunk use EXPECT rather than ASSERT so the end-edit reply is still
    // returned. Checksum and pattern are judged at that end, which is why Download returns its
    // reply.
    EXPECT_EQ(Send(3, 0x32, kConfigClass).general, 0);
    for (std::size_t at = 0; at < kImageSize; at += 256) {
      // With kImageSize 6824 this is 26 full chunks and a last one of 6824 - 6656 = 168 bytes.
      const std::size_t n = std::min<std::size_t>(256, kImageSize - at);
      // A chunk write is a 4-byte little-endian offset followed by the data.
      Bytes data(4);
      PutLe32(data.data(), static_cast<uint32_t>(at));
      data.insert(data.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                  image.begin() + static_cast<std::ptrdiff_t>(at + n));
      EXPECT_EQ(Send(3, 0x37, kConfigClass, data).general, 0);
    }
    return Send(3, 0x36, kConfigClass);
  }

  static ImageBytes ValidImage(uint32_t checkPattern) {
    // Builds a minimal image that ends an edit without error: 2 in the first word, the check
    // pattern at byte 12, one nonzero byte at 100, and at byte 6820 a word that zeroes the 32-bit
    // little-endian sum of all words.
    ImageBytes b{};
    PutLe32(b.data(), 2);
    PutLe32(b.data() + 12, checkPattern);
    b[100] = 0x5A;
    uint32_t sum = 0;
    // The checksum word is still 0 here, so storing 0 - sum makes the total 0 modulo 2^32. The sum
    // is pattern + 0x5C (2 plus 0x5A), so the stored word is 0 - (pattern + 0x5C).
    for (std::size_t i = 0; i < kImageSize; i += 4) sum += GetLe32(b.data() + i);
    PutLe32(b.data() + 6820, 0u - sum);
    return b;
  }

  SimChassis chassis;
  SimModule* module = nullptr;
};

TEST_F(ChassisTest, IdentityOfModuleAndBridgeAndEmptySlots) {
  ModuleSettings s;
  s.kind = ModuleKind::Scanner;
  Insert(s, 4);
  // The scanner at slot 4 leaves slot 3 empty for the loop below; the reply service 0x81 is the
  // request service with its high bit set.
  Reply r = Send(4, 0x01, kIdentity);
  ASSERT_EQ(r.general, 0);
  EXPECT_EQ(r.service, 0x81);
  auto id = DecodeIdentityAttributes(r.data);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->vendorId, 1733);
  EXPECT_EQ(id->productCode, 1020);
  EXPECT_EQ(id->productName, "CLX-KRN735-MAS");

  // Slot 0 is the bridge itself.
  r = Send(0, 0x01, kIdentity);
  ASSERT_EQ(r.general, 0);
  EXPECT_EQ(DecodeIdentityAttributes(r.data)->productName, "KRNSIM Ethernet Bridge");

  // An empty slot and a slot beyond the chassis: the router's routing error.
  for (int slot : {3, 200}) {
    // An empty slot and a slot beyond the chassis get the same answer to the bridge's
    // Unconnected_Send (0x52), replied as 0xD2.
    r = Send(slot, 0x01, kIdentity);
    EXPECT_EQ(r.service, 0xD2);
    EXPECT_EQ(r.general, 0x01);
    EXPECT_EQ(r.extended, 0x0312);
  }
}

TEST_F(ChassisTest, BadRoutesAndPathsGetCipErrors) {
  Insert({});
  // Hand-built Unconnected_Send data goes straight to the bridge, bypassing EncodeUnconnectedSend,
  // so sizes and routes can be made inconsistent.
  auto routed = [&](const Bytes& data) {
    const Bytes req = EncodeMrRequest(0x52, Bytes{0x20, 0x06, 0x24, 0x01}, data);
    return DecodeMrReply(chassis.BridgeRequest(req).message);
  };
  // Unconnected_Send data that lies about its sizes or routes elsewhere.
  struct Case {
    Bytes data;
    uint16_t extended;
  };
  // The first two cases claim more bytes than follow and share 0x0205. The last two carry a
  // one-word route the bridge cannot follow, each with its own extended code.
  for (const Case& c : {Case{{0x05, 0x9D, 0x40, 0x00, 0x01}, 0x0205},  // size beyond data
                        Case{{0x05, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x09, 0}, 0x0205},  // route words
                        Case{{0x05, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x01, 0, 0x03, 0x03}, 0x0311},
                        Case{{0x05, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x01, 0, 0x41, 0x03}, 0x0315}}) {
    auto r = routed(c.data);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->service, 0xD2);
    EXPECT_EQ(r->generalStatus, 1);
    EXPECT_EQ(r->extended.at(0), c.extended) << testing::PrintToString(c.data);
  }
  // Past a valid route the module judges the inner path. An unknown class, an unparsable segment
  // where the instance belongs, a service the class lacks and an attribute it lacks each get their
  // own general status.
  EXPECT_EQ(Send(3, 0x01, {0x20, 0x99, 0x24, 0x01}).general, kCipPathDestinationUnknown);
  Reply r = Send(3, 0x01, {0x20, 0x01, 0x91, 0x01});
  EXPECT_EQ(r.general, kCipPathSegmentError);
  EXPECT_EQ(r.extended, 2);
  EXPECT_EQ(Send(3, 0x4C, kConfigClass).general, kCipServiceNotSupported);
  EXPECT_EQ(Send(3, 0x0E, {0x20, 0xC6, 0x24, 0x01, 0x30, 0x07}).general, kCipAttributeNotSupported);
}

TEST_F(ChassisTest, DownloadReachesFlashOnlyWhenChecksumAndPatternHold) {
  Insert({});
  // Failed downloads below leave the previous image. Their extended status equals the offset of
  // the field that failed: 6820 for the checksum word, 12 for the check pattern.
  const ImageBytes good = ValidImage(MonitorVariant().checkPattern);
  EXPECT_EQ(Download(good).general, 0);
  EXPECT_EQ(module->flash(), good);

  ImageBytes badSum = good;
  // Flipping one bit at byte 200 breaks only the word sum.
  badSum[200] ^= 1;
  Reply r = Download(badSum);
  EXPECT_EQ(r.general, kCipInvalidAttributeValue);
  EXPECT_EQ(r.extended, 6820);
  EXPECT_EQ(module->flash(), good);

  // The sum holds, but the module inserted with default settings accepts only the monitor's
  // pattern.
  r = Download(ValidImage(ScannerVariant().checkPattern));
  EXPECT_EQ(r.general, kCipInvalidAttributeValue);
  EXPECT_EQ(r.extended, 12);
  EXPECT_EQ(module->flash(), good);

  // Reading back in chunks gives FLASH.
  Bytes back;
  for (uint32_t at = 0; at < kImageSize; at += 256) {
    // The last read asks for 168 bytes, so the chunks add up to exactly kImageSize.
    r = Send(3, 0x38, kConfigClass, Le32(at, std::min<uint32_t>(256, uint32_t(kImageSize) - at)));
    ASSERT_EQ(r.general, 0);
    back.insert(back.end(), r.data.begin(), r.data.end());
  }
  EXPECT_EQ(back, Bytes(good.begin(), good.end()));

  // 0x35 zeroes FLASH with no edit open.
  EXPECT_EQ(Send(3, 0x35, kConfigClass).general, 0);
  EXPECT_EQ(module->flash(), ImageBytes{});
}

TEST_F(ChassisTest, EditStateAndChunkBounds) {
  Insert({});
  // Offset 0 plus one data byte, a chunk that would be valid inside an edit.
  Bytes chunk = Le32(0, 0);
  chunk.resize(5);
  struct Case {
    uint8_t service;
    Bytes data;
    uint8_t general;
    uint16_t extended;
  };
  // Outside an edit: no writes and no end.
  for (const Case& c : {Case{0x37, chunk, kCipObjectStateConflict, 0},
                        Case{0x36, {}, kCipObjectStateConflict, 0}}) {
    Reply r = Send(3, c.service, kConfigClass, c.data);
    EXPECT_EQ(r.general, c.general);
  }
  ASSERT_EQ(Send(3, 0x32, kConfigClass).general, 0);
  // 257 data bytes is one more than a chunk may carry; `beyond` writes 10 bytes at 6820, where
  // only 4 remain.
  Bytes tooLong(4 + 257, 0);
  Bytes beyond(4 + 10, 0);
  PutLe32(beyond.data(), 6820);
  for (const Case& c :
       {Case{0x37, {0, 0, 0, 0}, kCipNotEnoughData, 0}, Case{0x37, tooLong, kCipTooMuchData, 0},
        Case{0x37, beyond, kCipInvalidAttributeValue, 0},
        Case{0x38, Le32(0, 0), kCipInvalidAttributeValue, 4},
        Case{0x38, Le32(0, 257), kCipInvalidAttributeValue, 4},
        Case{0x38, Le32(6800, 100), kCipInvalidAttributeValue, 0},
        Case{0x38, Le32(0xFFFFFFFF, 1), kCipInvalidAttributeValue, 0},
        Case{0x38, {0, 0, 0, 0}, kCipNotEnoughData, 0}, Case{0x32, {1}, kCipTooMuchData, 0}}) {
    // Read lengths of 0 and 257 carry extended 4, while reads running past the end carry 0. Offset
    // 0xFFFFFFFF with length 1 wraps to 0 in 32 bits and must still be refused.
    Reply r = Send(3, c.service, kConfigClass, c.data);
    EXPECT_EQ(r.general, c.general) << int(c.service) << " " << c.data.size();
    EXPECT_EQ(r.extended, c.extended) << int(c.service) << " " << c.data.size();
  }
  // Abandoning the edit leaves FLASH as it was and ends the edit.
  EXPECT_EQ(Send(3, 0x33, kConfigClass).general, 0);
  // The abandon closed the edit, so ending one is a state conflict again.
  EXPECT_EQ(Send(3, 0x36, kConfigClass).general, kCipObjectStateConflict);
}

TEST_F(ChassisTest, AutoScanCompletesAfterTheGivenHeardReads) {
  std::vector<HeardCardFile> network;
  std::string error;
  ASSERT_TRUE(ParseNetworkText("cardfile 8 16 A16 - 32 # two racks\n\ncardfile 40 8 dlen=3\n",
                               network, error))
      << error;
  ModuleSettings s;
  s.heard = EncodeHeardRecord(network);
  // With scanPolls 3 the third heard read after a scan starts reports completion.
  s.scanPolls = 3;
  Insert(s);
  // Bit 0 of the first byte is the scan-complete flag, and each call is itself one of the counted
  // reads.
  auto status = [&] { return Send(3, 0x0E, kHeardAttribute).data.at(0) & 1; };
  EXPECT_EQ(status(), 0);  // no scan yet
  ASSERT_EQ(Send(3, 0x34, kConfigClass).general, 0);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(status(), 0);
  // This is the third read since the scan started, so the flag is set and the record is filled.
  Reply r = Send(3, 0x0E, kHeardAttribute);
  ASSERT_EQ(r.data.size(), 228u);
  EXPECT_EQ(r.data[0] & 1, 1);
  EXPECT_EQ(r.data[2], 2);  // RackCount
  const Bytes rack0 = {8, 8, 0x33, 0xF0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(r.data.begin() + 4, r.data.begin() + 18), rack0);
  // Rack records are 14 bytes from byte 4, so the second starts at byte 18 with its address 40.
  EXPECT_EQ(r.data[18], 40);
  EXPECT_EQ(r.data[19], 3);
  EXPECT_EQ(status(), 1);  // stays complete

  // A new scan starts over.
  ASSERT_EQ(Send(3, 0x34, kConfigClass).general, 0);
  EXPECT_EQ(status(), 0);
}

TEST_F(ChassisTest, ScanThatNeverCompletes) {
  ModuleSettings s;
  // A scanPolls of 0 never completes, however many reads follow.
  s.scanPolls = 0;
  Insert(s);
  ASSERT_EQ(Send(3, 0x34, kConfigClass).general, 0);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(Send(3, 0x0E, kHeardAttribute).data.at(0) & 1, 0);
}

TEST_F(ChassisTest, FaultsCountRequestsOfTheirService) {
  Insert({});
  FaultRule rule;
  std::string error;
  // Each rule counts only requests of its own service. Fail hits the second 0x01 with 0x1F/0x1234,
  // Silent hits the second 0x0E and every later one, and Drop hits the first service 53 (0x35).
  ASSERT_TRUE(ParseFaultRule(FaultKind::Fail, "0x01:2:0x1F:0x1234", rule, error)) << error;
  module->faults().Add(rule);
  ASSERT_TRUE(ParseFaultRule(FaultKind::Silent, "0x0E:2+", rule, error)) << error;
  module->faults().Add(rule);
  ASSERT_TRUE(ParseFaultRule(FaultKind::Drop, "53:1", rule, error)) << error;
  module->faults().Add(rule);

  EXPECT_EQ(Send(3, 0x01, kIdentity).general, 0);
  Reply r = Send(3, 0x01, kIdentity);
  EXPECT_EQ(r.general, 0x1F);
  EXPECT_EQ(r.extended, 0x1234);
  EXPECT_EQ(Send(3, 0x01, kIdentity).general, 0);
  EXPECT_EQ(Send(3, 0x0E, kHeardAttribute).kind, CipOutcome::Kind::Reply);
  EXPECT_EQ(Send(3, 0x0E, kHeardAttribute).kind, CipOutcome::Kind::Silent);
  EXPECT_EQ(Send(3, 0x0E, kHeardAttribute).kind, CipOutcome::Kind::Silent);
  EXPECT_EQ(Send(3, 0x35, kConfigClass).kind, CipOutcome::Kind::Drop);
  EXPECT_EQ(Send(3, 0x35, kConfigClass).kind, CipOutcome::Kind::Reply);

  for (const auto& [kind, text] :
       {std::pair{FaultKind::Fail, "0x37:1"}, std::pair{FaultKind::Fail, "0x37:0:1"},
        std::pair{FaultKind::Silent, "0x100:1"}, std::pair{FaultKind::Drop, "1:x"},
        std::pair{FaultKind::Fail, "1:1:0"}}) {
    // Each text is refused: a Fail with no status, a count of 0, a service above 0xFF, a count
    // that is not a number, and a general status of 0.
    EXPECT_FALSE(ParseFaultRule(kind, text, rule, error)) << text;
  }
}

TEST(HeardNetwork, TextErrorsNameTheLine) {
  std::vector<HeardCardFile> files;
  std::string error;
  for (const auto& [text, message] :
       {std::pair{"cardfile 0 8\nrack 1", "line 2: expected \"cardfile\""},
        std::pair{"cardfile 256", "line 1: the byte address"},
        std::pair{"cardfile 1 12", "line 1: unknown slot \"12\""},
        std::pair{"cardfile 1 8 8 8 8 8 8 8 8 8 8 8 8 8", "line 1: more than 12 slots"}}) {
    EXPECT_FALSE(ParseNetworkText(text, files, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(SimModuleFlash, KeptInItsFileAcrossRuns) {
  krn::test::TempDir dir;
  const std::string path = dir.Path("flash.bin");
  ModuleSettings s;
  s.flashPath = path;
  ImageBytes image{};
  image[7] = 0x77;
  {
    SimModule m(s);
    std::string error;
    // With no file yet, loading succeeds and FLASH stays all zeros.
    ASSERT_TRUE(m.LoadFlash(error)) << error;  // no file yet: empty FLASH
    EXPECT_EQ(m.flash(), ImageBytes{});
    // SetFlash changes only memory; the clear writes the file, a full kImageSize bytes.
    m.SetFlash(image);
    EXPECT_EQ(m.Request({0x35, kConfigClass, {}}).general, 0);  // clear stores
  }
  EXPECT_EQ(std::filesystem::file_size(path), kImageSize);
  {
    // "r+b" opens the file without truncating it, so the image overwrites all 6824 bytes for the
    // next load.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    SimModule m(s);
    std::string error;
    ASSERT_TRUE(m.LoadFlash(error)) << error;
    EXPECT_EQ(m.flash(), image);
  }
  // A file of the wrong length is refused, and the error names the expected size.
  std::filesystem::resize_file(path, 100);
  SimModule m(s);
  std::string error;
  EXPECT_FALSE(m.LoadFlash(error));
  EXPECT_NE(error.find("not a 6824-byte"), std::string::npos);
}

// FLASH goes through the project's safe writer: a link planted where a
// fixed temporary name used to be is never written through, and two
// simulators on one FLASH file never share a temporary.
TEST(SimModuleFlash, StoredThroughAUniqueTemporaryFile) {
  // The process id keeps concurrent runs apart, and remove_all clears anything left by an earlier
  // run.
  const auto dir =
      std::filesystem::temp_directory_path() / ("krnsim-flash-dir-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string flash = (dir / "flash.bin").string();
  const std::string victim = (dir / "victim.txt").string();
  std::ofstream(victim) << "keep me";
#ifdef _WIN32
  // No symbolic links without privileges: a leftover file stands in.
  std::ofstream(flash + ".tmp") << "keep me";
#else
  // A store must neither write through this link to the victim nor remove it.
  std::filesystem::create_symlink(victim, flash + ".tmp");
#endif

  ModuleSettings s;
  s.flashPath = flash;
  SimModule a(s);
  SimModule b(s);
  ImageBytes image{};
  image[9] = 0x99;
  a.SetFlash(image);
  ASSERT_EQ(a.Request({0x35, kConfigClass, {}}).general, 0) << a.storeError();
  std::string kept;
  std::getline(std::ifstream(victim), kept);
  EXPECT_TRUE(kept == "keep me") << "the link's target was written through";
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::is_symlink(flash + ".tmp"));
#endif
  EXPECT_EQ(std::filesystem::file_size(flash), kImageSize);

  std::atomic<int> failures{0};
  // Both modules store 40 times at once. A failed store or a leftover temporary would show in the
  // count or as an extra directory entry.
  auto storeMany = [&failures](SimModule& m) {
    for (int i = 0; i < 40; ++i)
      if (m.Request({0x35, kConfigClass, {}}).general != 0) ++failures;
  };
  std::thread other([&] { storeMany(b); });
  storeMany(a);
  other.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(std::filesystem::file_size(flash), kImageSize);
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 3u);  // FLASH, the victim and the planted link: no temporary left
  std::filesystem::remove_all(dir);
}

// FLASH that cannot be written keeps what it held, as the 0x10 answer says:
// neither a clear nor an ended edit changes the module.
TEST_F(ChassisTest, FlashThatCannotBeStoredKeepsItsConfiguration) {
  krn::test::TempDir dir;
  ModuleSettings s;
  // The parent folder doesn't exist, so creating the file fails regardless of permissions.
  s.flashPath = dir.Path("no-such-folder/flash.bin");  // a write fails, even for root
  Insert(s);
  const ImageBytes kept = ValidImage(MonitorVariant().checkPattern);
  module->SetFlash(kept);
  // The clear answers 0x10, FLASH in memory is unchanged and storeError keeps the reason.
  EXPECT_EQ(Send(3, 0x35, kConfigClass).general, 0x10);
  EXPECT_EQ(module->flash(), kept);
  EXPECT_NE(module->storeError(), "");
  ImageBytes other = kept;
  other[100] = 0x5B;
  // Raising byte 100 by one raises the word at 100 by one, so lowering the checksum by one keeps
  // the sum 0. The end of the edit still answers 0x10 because storing fails.
  PutLe32(other.data() + 6820, GetLe32(other.data() + 6820) - 1);  // the sum stays 0
  EXPECT_EQ(Download(other).general, 0x10);
  EXPECT_EQ(module->flash(), kept);
}

}  // namespace
}  // namespace krn::sim
