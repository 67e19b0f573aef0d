// The configuration commands of lookwell-cli and pacewell-cli, run as real
// programs on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "cli_fixture.h"
#include "config/configfile.h"
#include "config/heard_config.h"
#include "config/messages.h"
#include "config/racks.h"
#include "support/config_builder.h"
#include "support/recording_ui.h"

namespace krn {
namespace {

using test::FileText;
using test::WriteText;

// Formats v as eight lower-case hex digits and a newline, the way signature prints it: 255 gives
// "000000ff\n".
std::string Hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x\n", static_cast<unsigned>(v));
  return text;
}

using CliConfigTest = test::CliTest;

TEST_F(CliConfigTest, NewWritesTheEmptyConfigurationThatSignatureReads) {
  const auto run = Lookwell({"new", "-o", dir.Path("a.lkw")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileText(dir.Path("a.lkw")),
            "Number of Racks: 0 Name:  Options: 00000000 Cfg Id: 00000000\r\n");
  // Pacewell's signature reads the Lookwell file and prints ffffffff, while the file's Cfg Id
  // field holds 00000000.
  const auto sig = Pacewell({"signature", dir.Path("a.lkw")});
  EXPECT_EQ(sig.exitCode, 0);
  EXPECT_EQ(sig.out, "ffffffff\n");
  // A missing argument and an unknown command are usage errors with exit code 2, apart from the 1
  // that a failed command returns.
  EXPECT_EQ(Lookwell({"new"}).exitCode, 2);
  EXPECT_EQ(Lookwell({"frobnicate"}).exitCode, 2);
}

TEST_F(CliConfigTest, SignatureOfAFileReadInPartTellsWhatWasGuessedAndGoesOn) {
  const std::string sample = Save("s.lkw", test::SampleImage(MonitorVariant()));
  EXPECT_EQ(Lookwell({"signature", sample}).out, Hex8(test::SampleImage(MonitorVariant()).CfgId));

  const std::string text = test::FileText(sample);
  // Keeps the text up to the first "Analog Input Copy Table" line, so the file ends inside a rack.
  const std::string cut = text.substr(0, text.find("Analog Input Copy Table"));
  test::WriteText(dir.Path("cut.lkw"), cut);
  ConfigImage partial;
  // Reading the cut text in-process gives the partly read image, whose CfgId the program must
  // print as well.
  ReadConfigFile(cut, partial, MonitorVariant());
  auto run = Lookwell({"signature", dir.Path("cut.lkw")});
  EXPECT_EQ(run.exitCode, 0);
  // The finding names the file and the line where the text ran out, and signature still exits 0.
  EXPECT_EQ(run.err,
            std::string(msg::kFileFormatError) + "\n" + dir.Path("cut.lkw") +
                ":18: the file ends where the \"Analog Input Copy Table\" line of the rack "
                "at Rack Address: 128 was awaited; the rack is kept as far as it was "
                "read\n");
  EXPECT_EQ(run.out, Hex8(partial.CfgId));

  // A missing file gives exit code 1 and the not-found text.
  run = Lookwell({"signature", dir.Path("missing.lkw")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, dir.Path("missing.lkw") + " was not found.\n");
}

// A rack whose direction line the file never reached has no directions:
// going on with what was read, Auto-allocate and Export Tags ask for them
// instead of taking every slot for an input.
TEST_F(CliConfigTest, DirectionsTheFileDoesNotGiveAreUndefined) {
  const std::string sample = Save("s.lkw", test::SampleImage(MonitorVariant()));
  const std::string text = test::FileText(sample);
  // Cuts at the IOTypeArray line that follows "Byte Address: 250", so that rack stops before its
  // directions.
  const std::string cut = text.substr(0, text.find("IOTypeArray", text.find("Byte Address: 250")));
  test::WriteText(dir.Path("cut.lkw"), cut);
  const std::string finding = std::string(msg::kFileFormatError) + "\n" + dir.Path("cut.lkw") +
                              ":60: the file ends where the \"IOTypeArray:\" line of the rack at "
                              "Rack Address: 2000 was awaited; the rack is kept as far as it was "
                              "read, its slots without a direction (Undefined)\n";
  const std::vector<std::vector<std::string>> commands = {
      {"allocate", dir.Path("cut.lkw"), "-o", dir.Path("out.lkw"), "--force"},
      {"export-tags", dir.Path("cut.lkw"), "--slot", "3", "-o", dir.Path("out.csv"), "--force"},
  };
  // Both commands must stop the same way: the format finding, then kDirectionsMissing, with exit
  // code 1.
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const auto run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, finding + std::string(msg::kDirectionsMissing) + "\n");
  }
  // Neither refused command leaves its output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.lkw")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.csv")));
}

// The two-rack heard record that the builder accepts. Each refusal case below changes one field of
// it.
HeardConfig SampleHeard() {
  HeardConfig h;
  h.Status = 1;
  h.RackCount = 2;
  h.Racks[0].ByteAddress = 8;
  h.Racks[0].DLen = 6;
  h.Racks[0].SlotCodes = {0x31, 0x0F, 0, 0, 0, 0};
  h.Racks[0].SlotAnalog = {0x10, 0, 0, 0, 0, 0};
  h.Racks[1].ByteAddress = 100;
  h.Racks[1].DLen = 1;
  h.Racks[1].SlotCodes[0] = 1;
  return h;
}

TEST_F(CliConfigTest, FromHeardBuildsWhatAutoConfigurationBuilds) {
  WriteText(dir.Path("heard.bin"), test::HeardRecordBytes(SampleHeard()));
  const auto run = Pacewell({"from-heard", dir.Path("heard.bin"), "-o", dir.Path("auto.pcw")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ConfigImage expected;
  test::RecordingUi ui;
  // The expected file is the one BuildFromHeard makes in-process, so the command and the builder
  // must agree byte for byte.
  ASSERT_TRUE(BuildFromHeard(expected, SampleHeard(), ScannerVariant(), ui));
  EXPECT_EQ(FileText(dir.Path("auto.pcw")), ConfigFileText(expected));
}

TEST_F(CliConfigTest, FromHeardRefusesRecordsThatCannotBecomeAConfiguration) {
  // Rack 1 is moved to byte 10, close to rack 0 at byte 8. The overflow case puts rack 1 at byte
  // 250 with DLen 6.
  HeardConfig overlap = SampleHeard();
  overlap.Racks[1].ByteAddress = 10;
  HeardConfig overflow = SampleHeard();
  overflow.Racks[1].ByteAddress = 250;
  overflow.Racks[1].DLen = 6;
  HeardConfig none = SampleHeard();
  none.RackCount = 0;
  HeardConfig running = SampleHeard();
  running.Status = 0;
  HeardConfig tooMany = SampleHeard();
  tooMany.RackCount = 17;
  // The last case is a file of the wrong size, 100 bytes long, and its message names the file.
  const std::pair<std::string, std::string> cases[] = {
      {test::HeardRecordBytes(overlap), msg::CardFileOverlaps(80)},
      {test::HeardRecordBytes(overflow), msg::CardFileOverflows(2000)},
      {test::HeardRecordBytes(none), std::string(msg::kHeardNoRacks)},
      {test::HeardRecordBytes(running), std::string(msg::kHeardIncomplete)},
      {test::HeardRecordBytes(tooMany), msg::HeardTooManyRacks(17)},
      {std::string(100, '\1'), dir.Path("heard.bin") + " holds 100 bytes; a heard configuration "
                                                       "record has exactly 228."},
  };
  for (const auto& [bytes, message] : cases) {
    WriteText(dir.Path("heard.bin"), bytes);
    const auto run = Lookwell({"from-heard", dir.Path("heard.bin"), "-o", dir.Path("out.lkw")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, message + "\n");
    // No refusal may leave an output file.
    EXPECT_FALSE(Exists("out.lkw"));
  }
}

TEST_F(CliConfigTest, SetDirectionsStoresAsTheRackPropertiesDialog) {
  ConfigImage image = test::SampleImage(MonitorVariant());
  image.Racks[0].IOTypeArray[2] = 7;  // hand-edited: shown and stored as Undefined
  const std::string file = Save("s.lkw", image);
  // Slot 2 is given '.', yet the expected image stores kDirUndefined there: the hand-edited 7 is
  // written back as Undefined.
  auto run = Lookwell({"set-directions", file, "--rack", "0", "OI.U-.......", "--yes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  image.Racks[0].IOTypeArray[0] = kDirOutput;
  image.Racks[0].IOTypeArray[1] = kDirInput;
  image.Racks[0].IOTypeArray[2] = kDirUndefined;
  // The command recomputes the Cfg Id, so the expected image needs the same before the comparison.
  UpdateCfgId(image);
  EXPECT_EQ(Load(file), image);

  // A DIRS that starts with '-' follows "--"; -o leaves the input alone.
  const std::string before = FileText(file);
  // The adjacent literals join into "-iuu.-......", twelve characters starting with '-'. That is
  // why they follow "--".
  run = Lookwell({"set-directions", file, "--rack", "1", "-o", dir.Path("o.lkw"), "--",
                  "-i"
                  "uu.-......"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileText(file), before);
  // The lower-case 'i' in slot 1 is read as an input.
  EXPECT_EQ(Load(dir.Path("o.lkw")).Racks[1].IOTypeArray[1], kDirInput);
}

TEST_F(CliConfigTest, SetDirectionsRefusalsWriteNothing) {
  const std::string file = Save("s.lkw", test::SampleImage(MonitorVariant()));
  const std::string before = FileText(file);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // empty: not checked
  };
  // Eleven characters, an unknown 'X' or a missing --rack are usage errors with exit 2. A rack
  // past the last one, or a direction for an empty slot ("...I" reaches slot D), is a refusal with
  // exit 1.
  const Case cases[] = {
      {{"--rack", "0", "IOIOIOIOIOI"}, 2, ""},
      {{"--rack", "0", "IOIOIOIOIOIX"}, 2, ""},
      {{"IOIOIOIOIOIO"}, 2, ""},
      {{"--rack", "2", "............"},
       1,
       "Rack 2 does not exist: the configuration has 2 rack(s), numbered 0 to 1.\n"},
      {{"--rack", "0", "...I........"},
       1,
       "Slot D of rack 0 is empty; its direction cannot be "
       "changed.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"set-directions", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Lookwell(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << args.back();
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(FileText(file), before);
  }
  // Afterwards the folder holds only the input, so no refusal left a temporary or output file.
  EXPECT_EQ(dir.Listing(), "s.lkw;");
}

TEST_F(CliConfigTest, SetNameStoresAsTheModulePropertiesDialog) {
  ConfigImage image = test::SampleImage(ScannerVariant());
  // Options has its top and lowest bits set; --all-push-pull clears only the lowest, turning
  // 0x80000001 into 0x80000000.
  image.Options = 0x80000001u;
  const std::string file = Save("s.pcw", image);
  auto run = Pacewell({"set-name", file, "Line 8", "--all-push-pull", "-o", dir.Path("n.pcw")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ConfigImage named = Load(dir.Path("n.pcw"), ScannerVariant());
  EXPECT_EQ(ImageName(named), "Line 8");
  EXPECT_EQ(named.Options, 0x80000000u);
  EXPECT_EQ(Pacewell({"signature", dir.Path("n.pcw")}).out, Hex8(named.CfgId));

  // An empty name is accepted, and --one-push-pull sets the lowest bit again.
  ASSERT_EQ(Pacewell({"set-name", file, "", "--one-push-pull"}).exitCode, 0);
  named = Load(file, ScannerVariant());
  EXPECT_EQ(ImageName(named), "");
  EXPECT_EQ(named.Options, 0x80000001u);

  const std::string before = FileText(file);
  // "sixteen_chars___" is 16 characters, one over the limit.
  run = Pacewell({"set-name", file, "sixteen_chars___"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Please enter no more than 15 characters.\n");
  // The two push-pull options together are a usage error, and lookwell-cli rejects --one-push-pull
  // the same way.
  EXPECT_EQ(Pacewell({"set-name", file, "x", "--one-push-pull", "--all-push-pull"}).exitCode, 2);
  EXPECT_EQ(Lookwell({"set-name", file, "x", "--one-push-pull"}).exitCode, 2);
  EXPECT_EQ(FileText(file), before);
}

TEST_F(CliConfigTest, DeleteRackAsksBeforeAddressesAreCleared) {
  const ConfigImage image = test::SampleImage(MonitorVariant());
  const std::string file = Save("s.lkw", image);
  const std::string before = FileText(file);

  // Without --yes, deleting a rack with complete addresses puts kClearAddressesQuestion on stderr
  // and exits 1 without writing.
  auto run = Lookwell({"delete-rack", file, "0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(msg::kClearAddressesQuestion), std::string::npos);
  EXPECT_EQ(FileText(file), before);
  // The sample has racks 0 and 1 only, so rack 2 fails even with --yes.
  EXPECT_EQ(Lookwell({"delete-rack", file, "2", "--yes"}).exitCode, 1);
  run = Pacewell({"delete-rack", file, "0"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "delete-rack is not available in pacewell-cli: Pacewell has no Delete Rack "
            "command.\n");
  EXPECT_EQ(FileText(file), before);

  run = Lookwell({"delete-rack", file, "0", "--yes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ConfigImage expected = image;
  // The expected image is made with the library's own DeleteRack and UpdateCfgId.
  DeleteRack(expected, 0);
  UpdateCfgId(expected);
  EXPECT_EQ(Load(file), expected);

  // Without complete addresses nothing is asked.
  run = Lookwell({"delete-rack", file, "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The stored Cfg Id becomes 0xFFFFFFFF, the value signature printed for the empty configuration.
  EXPECT_EQ(Load(file).CfgId, 0xFFFFFFFFu);
}

TEST_F(CliConfigTest, FailedWritesAreReportedAndLeaveTheInput) {
  const std::string file = Save("s.lkw", test::SampleImage(MonitorVariant()));
  // A folder at the output name makes the write fail, and the reported text is the access-denied
  // one.
  std::filesystem::create_directory(dir.Path("folder.lkw"));
  const auto run = Lookwell({"set-name", file, "x", "-o", dir.Path("folder.lkw")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Access to " + dir.Path("folder.lkw") + " was denied.\n");
  // Only the folder and the input are left, with no partly written file beside them.
  EXPECT_EQ(dir.Listing(), "folder.lkw;s.lkw;");
}

}  // namespace
}  // namespace krn
