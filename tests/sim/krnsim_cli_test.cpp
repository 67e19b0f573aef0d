// The krnsim program itself: its options, its files and FLASH kept across
// runs, driven through EnipDtl over loopback.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>

#include "config/image.h"
#include "config/image_checksum.h"
#include "link/enip/socket_wait.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"
#include "support/process_runner.h"
#include "support/raw_link.h"
#include "support/temp_dir.h"
#include "util/byte_order.h"

namespace krn {
namespace {

using test::Bytes;
using Link = test::RawLink;
namespace fs = std::filesystem;

// The object path used by every configuration request in this file.
const Bytes kConfigPath = test::kConfigObjectPath;

// Options and files that must be refused: krnsim ends, before it listens,
// with a status other than 0 and a message that names the fault.
TEST(Krnsim, RefusesBadOptionsAndFilesWithAMessage) {
  test::TempDir dir;
  const std::string shortHeard = dir.Write("short.bin", std::string(100, '\0'));
  const std::string badNetwork = dir.Write("bad.txt", "cardfile 0 8\ncardfile 9 64\n");
  const std::string badFlash = dir.Write("flash.bin", "xyz");
#ifdef _WIN32
  // Both NUL and a FIFO exist without being regular files; opening a FIFO for reading with no
  // writer would block, and that case must not hang.
  const std::string notAFile = "NUL";
#else
  const std::string notAFile = dir.Path("fifo");
  ::mkfifo(notAFile.c_str(), 0600);
#endif
  // Each case gives the extra options and a piece of text that krnsim's output must contain.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--fail", "0x37:1"}, "is not SERVICE:N:GENERAL[:EXTENDED]"},
      {{"--silent", "0x37:0"}, "is not a request number"},
      {{"--heard", shortHeard}, "holds 100 bytes; a heard record has 228"},
      {{"--network", badNetwork}, "line 2: unknown slot \"64\""},
      {{"--flash", badFlash}, "is not a 6824-byte configuration image"},
      {{"--slot", "17"}, "--slot"},
      {{"--variant", "other"}, "--variant"},
      {{"--flash", notAFile}, "is not a file"},  // and is not waited for
      {{"--idle-timeout", "-1"}, "--idle-timeout"},
      {{"--idle-timeout", "86401"}, "--idle-timeout"},
      {{"--flash", ""}, "--flash needs a file name"},
      {{"--flash-dir", ""}, "--flash-dir needs a folder"},
  };
  for (const auto& [options, message] : cases) {
    // Port 0 avoids a fixed port; the run is refused before it listens in any case.
    std::vector<std::string> args = {"--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    // The ten-second limit ends a run that hangs, as on the FIFO.
    const test::ProgramRun run = test::RunProgram("krnsim", args, std::chrono::seconds(10));
    // The message is searched in stdout and stderr together, so either stream will do.
    const std::string output = run.out + run.err;
    EXPECT_NE(run.exitCode, 0) << options[0];
    EXPECT_NE(output.find(message), std::string::npos) << options[0] << ": " << output;
  }
}

// One chassis on an IPv6 address or on a host name (each once crashed krnsim).
TEST(Krnsim, ListensOnIpv6AndOnAHostName) {
  // A bracketed IPv6 literal and a name to resolve, each as the host of a one-chassis krnsim.
  for (const std::string host : {"[::1]", "localhost"}) {
    test::KrnsimProcess sim({}, host);
    ASSERT_TRUE(sim.Start()) << host << ": " << sim.error();
    Link link(sim.Path(3));
    Bytes reply;
    // Status 0 on the identity request shows that the address really accepted the connection.
    EXPECT_EQ(link.Send(0x01, {0x02, 0x20, 0x01, 0x24, 0x01}, {}, reply).status, 0u)
        << host << " " << sim.Address();
  }
}

// A --listen host that is no address and does not resolve is a usage error
// that names it.
TEST(Krnsim, RefusesAListenHostThatIsNoAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc.invalid:47083", "cannot resolve \"abc.invalid\""},
      {"300.1.1.1:5", "\"300.1.1.1\" is not an IP address"},
      {"1.2.3:5", "\"1.2.3\" is not an IP address"},
      {"[::1:5", "is not an IP address"},
  };
  for (const auto& [listen, message] : cases) {
    const test::ProgramRun run =
        test::RunProgram("krnsim", {"--listen", listen}, std::chrono::seconds(20));
    // A host that cannot be used must end krnsim with exactly status 2, and its message must
    // appear on stderr.
    EXPECT_EQ(run.exitCode, 2) << listen;
    EXPECT_NE(run.err.find(message), std::string::npos) << listen << ": " << run.err;
  }
}

TEST(Krnsim, FlashIsKeptAcrossRuns) {
  test::TempDir dir;
  const std::string flash = dir.Path("flash.bin");
  ImageBytes image = EncodeImage(test::ConfigBuilder(ScannerVariant())
                                     .Rack(0, {test::kDI8})
                                     .Rack(8, {test::kDO16})
                                     .Rack(16, {test::kAI})
                                     .Build());
  // The checksum is sealed before download, so the bytes read back below are the sealed ones.
  SealImageChecksum(image.data());

  {
    test::KrnsimProcess sim({"--variant", "scanner", "--flash", flash});
    ASSERT_TRUE(sim.Start()) << sim.error();
    Link link(sim.Path(3));
    Bytes reply;
    ASSERT_EQ(link.Send(0x32, kConfigPath, {}, reply).status, 0u);
    // Each write carries a 4-byte little-endian offset and then up to 256 image bytes; with the
    // 6824 bytes named in krnsim's flash message, that is 26 full chunks and a last chunk of 168
    // from offset 6656.
    for (uint32_t at = 0; at < kImageSize; at += 256) {
      Bytes data(4);
      PutLe32(data.data(), at);
      data.insert(data.end(), image.begin() + at,
                  image.begin() + std::min<std::size_t>(at + 256, kImageSize));
      ASSERT_EQ(link.Send(0x37, kConfigPath, data, reply).status, 0u);
    }
    const DtlReply end = link.Send(0x36, kConfigPath, {}, reply);
    // link.Text turns a failing status into readable text for the failure message.
    ASSERT_EQ(end.status, 0u) << link.Text(end.status);
  }
  ASSERT_EQ(fs::file_size(flash), kImageSize);

  test::KrnsimProcess again({"--variant", "scanner", "--flash", flash});
  ASSERT_TRUE(again.Start()) << again.error();
  Link link(again.Path(3));
  // The read request is two little-endian words: offset 0 and length 16.
  Bytes request(8), reply;
  PutLe32(request.data(), 0);
  PutLe32(request.data() + 4, 16);
  ASSERT_EQ(link.Send(0x38, kConfigPath, request, reply).status, 0u);
  // Matching bytes show that the second run loaded the flash file written by the first.
  EXPECT_EQ(reply, Bytes(image.begin(), image.begin() + 16));
}

TEST(Krnsim, IdleConnectionsAreClosedAfterTheIdleTimeOut) {
  test::KrnsimProcess sim({"--idle-timeout", "1"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  asio::error_code ec;
  socket.connect({asio::ip::address_v4::loopback(), sim.Port()}, ec);
  ASSERT_FALSE(ec) << ec.message();
  const auto start = std::chrono::steady_clock::now();
  // Waits up to ten seconds for the socket to become readable, which is also how a close by the
  // peer shows.
  ASSERT_EQ(enip::WaitForSocket(static_cast<enip::NativeSocket>(socket.native_handle()), false,
                                start + std::chrono::seconds(10)),
            enip::SocketWait::Ready);
  char byte = 0;
  // A zero-byte receive that ends with eof means the peer closed the connection.
  EXPECT_EQ(socket.receive(asio::buffer(&byte, 1), 0, ec), 0u);
  EXPECT_EQ(ec, asio::error::eof);  // closed by krnsim
  // 900 ms leaves some slack below the one-second timeout so timer jitter does not fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(Krnsim, NetworkFileIdentityAndSlotOptions) {
  test::TempDir dir;
  const std::string network =
      dir.Write("net.txt", "# two card files\ncardfile 4 32 A16\ncardfile 100 8 8 dlen=2\n");
  test::KrnsimProcess sim({"--slot", "12", "--network", network, "--scan-polls", "1",
                           "--product-code", "77", "--product-name", "OTHER-MODULE"});
  ASSERT_TRUE(sim.Start()) << sim.error();
  // --slot 12 moves the module, so the path has to name slot 12.
  Link link(sim.Path(12));
  Bytes reply;
  ASSERT_EQ(link.Send(0x01, {0x02, 0x20, 0x01, 0x24, 0x01}, {}, reply).status, 0u);
  // The product code is read as a little-endian word at offset 4, and the product name as the
  // bytes from offset 15 to the end.
  EXPECT_EQ(GetLe16(reply.data() + 4), 77);
  EXPECT_EQ(std::string(reply.begin() + 15, reply.end()), "OTHER-MODULE");

  ASSERT_EQ(link.Send(0x34, kConfigPath, {}, reply).status, 0u);
  ASSERT_EQ(link.Send(0x0E, {0x03, 0x20, 0xC6, 0x24, 0x01, 0x30, 0x02}, {}, reply).status, 0u);
  // 228 bytes is the heard-record size, the same figure krnsim's --heard message uses.
  ASSERT_EQ(reply.size(), 228u);
  const Bytes expected = {1,   0, 2,    0,                                    // done, 2 racks
                          4,   6, 0x3F, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0,   // rack at 4
                          100, 2, 0x11, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0};  // rack at 100
  // Only the first 32 bytes are compared, covering the header and the two racks from the network
  // file.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 32), expected);
}

}  // namespace
}  // namespace krn
