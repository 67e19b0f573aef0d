// How the command-line companions take their input files and write their
// outputs: a file read only in part is never written back or sent unless
// --force says so, inputs are files of at most 16 MiB (or standard input),
// and outputs that are not files are written into, never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <future>

#include "config/configfile.h"
#include "config/messages.h"
#include "logix/tag_export.h"
#include "support/config_builder.h"
#include "support/file_text.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

class CliInputOutputTest : public ::testing::Test {
 protected:
  test::ProgramRun Lookwell(const std::vector<std::string>& args,
                            const std::string& stdinPath = test::kNullDevice) {
    return test::RunProgram("lookwell-cli", args, std::chrono::seconds(60), stdinPath);
  }
  std::string SampleText() { return ConfigFileText(test::SampleImage(MonitorVariant())); }

  test::TempDir dir;
};

// A file whose header does not parse used to load as the empty
// configuration, and set-name then rewrote the file without its racks.
TEST_F(CliInputOutputTest, CommandsThatWriteRefuseAFileReadOnlyInPart) {
  const std::string damaged = std::string(1, '\0') + SampleText();
  const std::string file = dir.Path("damaged.lkw");
  const std::string finding =
      file +
      ":1: the header line matches its pattern only up to column 1; the fields from "
      "there on are not read\n";
  const std::vector<std::vector<std::string>> commands = {
      {"set-name", file, "Line_8"},
      {"set-directions", file, "--rack", "0", "OOOOOOOOOOOO"},
      {"delete-rack", file, "0", "--yes"},
      {"allocate", file, "-o", dir.Path("out.lkw")},
      {"export-tags", file, "--slot", "3", "-o", dir.Path("out.csv")},
      {"download", file, "--path", "ENET\\127.0.0.1:1\\Backplane\\3", "--yes"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    test::WriteText(file, damaged);
    auto run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, finding + file +
                           " was not read as it is written (see above), so the command changed "
                           "nothing.\nCorrect the file, or add --force to go on with what was "
                           "read.\n");
    EXPECT_EQ(test::FileText(file), damaged);
    EXPECT_EQ(dir.Listing(), "damaged.lkw;");
  }

  // --force goes on with what was read, and says what that was.
  auto run = Lookwell({"set-name", file, "Line_8", "--force"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, finding);
  EXPECT_EQ(test::FileText(file),
            "Number of Racks: 0 Name: Line_8 Options: 00000000 Cfg Id: ffffffff\r\n");
}

// diff, verify and report only read: they have no --force to advise.
TEST_F(CliInputOutputTest, CommandsThatOnlyReadRefuseAFileReadOnlyInPartWithoutAdvisingForce) {
  const std::string file = dir.Path("damaged.lkw");
  test::WriteText(file, std::string(1, '\0') + SampleText());
  const std::string good = dir.Write("good.lkw", SampleText());
  const std::string finding =
      file +
      ":1: the header line matches its pattern only up to column 1; the fields from "
      "there on are not read\n";
  const std::pair<std::vector<std::string>, int> commands[] = {
      {{"diff", file, good}, 3},
      {{"verify", "--path", "ENET\\127.0.0.1:1\\Backplane\\3", file}, 3},
      {{"report", file, "-o", dir.Path("io.html")}, 1},
  };
  for (const auto& [args, exitCode] : commands) {
    SCOPED_TRACE(args[0]);
    const auto run = Lookwell(args);
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, finding + file +
                           " was not read as it is written (see above). Correct the "
                           "file.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("io.html")));
}

TEST_F(CliInputOutputTest, ShowAndSignatureTellTheFindingsAndGoOn) {
  const std::string file = dir.Path("odd.lkw");
  std::string text = SampleText();
  text.replace(text.find("Byte Address: 250"), 17, "Byte Address: 506");
  test::WriteText(file, text);
  ConfigImage read;
  ReadConfigFile(text, read, MonitorVariant());
  const std::string finding =
      file +
      ":58: in the \"Byte Address:\" line, ByteAddress is 506, outside 0 to "
      "255; its low-order bits, 250, are stored\n";

  auto run = Lookwell({"signature", file});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, finding);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x\n", static_cast<unsigned>(read.CfgId));
  EXPECT_EQ(run.out, hex);

  run = Lookwell({"show", file});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, finding);
  EXPECT_NE(run.out.find("Rack Address: 2000"), std::string::npos) << run.out;
}

TEST_F(CliInputOutputTest, ByteOrderMarkAndAnyLineBreakReadCleanly) {
  const std::string file = dir.Path("bom.lkw");
  std::string text = "\xEF\xBB\xBF" + SampleText();
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    text.replace(at, 2, "\n\r");
  test::WriteText(file, text);
  auto run = Lookwell({"set-name", file, "Line_8"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ConfigImage expected = test::SampleImage(MonitorVariant(), "Line_8");
  EXPECT_EQ(test::FileText(file), ConfigFileText(expected));
}

// Anything but a file of at most 16 MiB is refused at once; "-" reads
// standard input, up to the same limit.
#ifdef _WIN32
constexpr const char* kDevice = "NUL";
#else
constexpr const char* kDevice = "/dev/zero";
#endif

TEST_F(CliInputOutputTest, InputsAreFilesOfAtMostSixteenMebibytesOrStandardInput) {
  std::filesystem::create_directory(dir.Path("folder"));
  {
    std::ofstream big(dir.Path("big.lkw"), std::ios::binary);
    big << SampleText();
  }
  std::filesystem::resize_file(dir.Path("big.lkw"), (16u << 20) + 1);
  // One line without end: a reader that stops at the configuration's end
  // would never reach the limit.
  std::ofstream(dir.Path("zeros.bin"), std::ios::binary).close();
  std::filesystem::resize_file(dir.Path("zeros.bin"), (16u << 20) + 1);
  const std::string notAFile =
      " is not a file (it is a device, a pipe or a socket); only files can be opened.";
  std::vector<std::pair<std::string, std::string>> refused = {
      {kDevice, kDevice + notAFile},
      {dir.Path("folder"), "Access to " + dir.Path("folder") + " was denied."},
      {dir.Path("big.lkw"),
       dir.Path("big.lkw") + " is larger than 16 MiB and cannot be a file of this program."},
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  refused.emplace_back(dir.Path("fifo"), dir.Path("fifo") + notAFile);
#endif
  for (const auto& [path, text] : refused) {
    for (const char* command : {"show", "signature"}) {
      SCOPED_TRACE(std::string(command) + " " + path);
      const auto run = Lookwell({command, path});
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, text + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
  // The heard record of from-heard is an input too.
  auto run = Lookwell({"from-heard", kDevice, "-o", dir.Path("x.lkw")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is not a file"), std::string::npos) << run.err;

  test::WriteText(dir.Path("s.lkw"), SampleText());
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x\n",
                static_cast<unsigned>(test::SampleImage(MonitorVariant()).CfgId));
  run = Lookwell({"signature", "-"}, dir.Path("s.lkw"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, hex);
  // A filter: from standard input to standard output, byte for byte.
  run = Lookwell({"set-name", "-", "Line_8"}, dir.Path("s.lkw"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.rawOut, ConfigFileText(test::SampleImage(MonitorVariant(), "Line_8")));

  std::vector<std::string> endless = {dir.Path("zeros.bin")};
#ifndef _WIN32
  endless.push_back("/dev/zero");  // no end at all: the limit must stop the read
#endif
  for (const std::string& input : endless) {
    SCOPED_TRACE(input);
    run = Lookwell({"signature", "-"}, input);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "(standard input) is larger than 16 MiB and cannot be a file of this "
              "program.\n");
  }
}

#ifndef _WIN32
bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Reads what a command writes into a FIFO; empty when nothing came within
// five seconds.
std::future<std::string> ReadFifo(const std::string& path) {
  return std::async(std::launch::async, [path] {
    std::string got;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return got;
    bool writerSeen = false;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
        writerSeen = true;
      } else if (n == 0 && writerSeen) {
        break;  // the writer closed its end
      } else if (n == 0) {
        ::usleep(10000);  // no writer yet
      }
    }
    ::close(fd);
    return got;
  });
}

TEST_F(CliInputOutputTest, OutputsThatAreNotFilesAreWrittenIntoNotReplaced) {
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), dir.Path("link").c_str()), 0);
  ConfigImage empty;
  ClearImage(empty, MonitorVariant());
  for (const std::string& target : {fifo, dir.Path("link")}) {
    SCOPED_TRACE(target);
    auto reader = ReadFifo(fifo);
    const auto run = Lookwell({"new", "-o", target});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(reader.get(), ConfigFileText(empty));
    EXPECT_TRUE(IsFifo(fifo));
  }
  EXPECT_EQ(dir.Listing(), "fifo;link;");
}
#else
// NUL takes the output; no file named NUL, nor a temporary, is left behind.
TEST_F(CliInputOutputTest, OutputsThatAreNotFilesAreWrittenIntoNotReplaced) {
  test::WriteText(dir.Path("s.lkw"), SampleText());
  const auto run = Lookwell({"set-name", dir.Path("s.lkw"), "Line_8", "-o", "NUL"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.Listing(), "s.lkw;");
  EXPECT_EQ(test::FileText(dir.Path("s.lkw")), SampleText());
}
#endif

TEST_F(CliInputOutputTest, DashWritesTheTextOutputsToStandardOutput) {
  const std::string file = dir.Path("s.lkw");
  test::WriteText(file, SampleText());
  auto run = Lookwell({"set-name", file, "Line_8", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.rawOut, ConfigFileText(test::SampleImage(MonitorVariant(), "Line_8")));
  EXPECT_EQ(test::FileText(file), SampleText());

  run = Lookwell({"export-tags", file, "--slot", "3", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.rawOut, TagExportText(test::SampleImage(MonitorVariant()), MonitorVariant(),
                                      TagExportOptions{.moduleSlot = 3}));

  run = Lookwell({"new", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.rawOut, "Number of Racks: 0 Name:  Options: 00000000 Cfg Id: 00000000\r\n");
  EXPECT_EQ(dir.Listing(), "s.lkw;");
}

}  // namespace
}  // namespace krn
