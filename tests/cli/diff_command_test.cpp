// `diff` of lookwell-cli and pacewell-cli, run as real programs on real
// files: what it prints, its exit status, and that it changes no file.
#include <gtest/gtest.h>

#include "config/configfile.h"
#include "config/document.h"
#include "config/messages.h"
#include "logix/allocation.h"
#include "support/config_builder.h"
#include "support/file_text.h"
#include "support/process_runner.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

using namespace krn::test;

// Fixture for both diff tests; gtest builds a new one for each test, so each test's TempDir starts
// empty and its listing check sees only that test's files.
class CliCompareTest : public ::testing::Test {
 protected:
  ProgramRun Run(const ModuleVariant& v, const std::vector<std::string>& args) {
    // Chooses the program from the variant: monitor files go to lookwell-cli, any other variant to
    // pacewell-cli.
    return RunProgram(v.IsMonitor() ? "lookwell-cli" : "pacewell-cli", args);
  }

  // Two racks, every slot with a direction and an address, saved by the
  // program's own writer.
  std::string Base(const ModuleVariant& v, const std::string& name) {
    // The second rack, at 10, holds kEmpty, kDI16 and kDO32 in that order, beside the mixed rack.
    ConfigImage image =
        ConfigBuilder(v).Name("Line4").Rack(MixedRack()).Rack(10, {kEmpty, kDI16, kDO32}).Build();
    RecordingUi ui;
    // UpdateCfgId runs after allocation, so the signature covers the addressed image; saving
    // through ConfigDocument gives the file exactly as the program writes it.
    EXPECT_TRUE(AllocateLogixAddresses(image, v, ui));
    UpdateCfgId(image);
    ConfigDocument document(v, ui);
    document.Image() = image;
    const std::string path = dir.Path(name);
    EXPECT_TRUE(document.SaveConfiguration(path));
    return path;
  }

  std::string Signature(const ModuleVariant& v, const std::string& path) {
    ConfigImage image;
    EXPECT_FALSE(ReadConfigFile(FileText(path), image, v).formatError);
    // Nine bytes hold eight hex digits and the terminating null; %08x zero-pads, so an id of 0x1f
    // prints as 0000001f, the form diff prints.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned{image.CfgId});
    return text;
  }

  TempDir dir;
};

TEST_F(CliCompareTest, DiffPrintsEachDifferenceAndTheCfgIds) {
  const ModuleVariant& v = ScannerVariant();
  const std::string a = Base(v, "a.pcw");
  const std::string b = dir.Path("b.pcw");
  // b starts as a with the name Line5 and one P-P per scan, written through -o; the next step then
  // edits b in place.
  ASSERT_EQ(Run(v, {"set-name", a, "Line5", "--one-push-pull", "-o", b}).exitCode, 0);
  // The expected output below ties this string's U to rack address 80, Slot B, going from Input to
  // Undefined.
  ASSERT_EQ(Run(v, {"set-directions", b, "--rack", "1", ".U.........."}).exitCode, 0);
  const std::string textA = FileText(a), textB = FileText(b);

  ProgramRun run = Run(v, {"diff", a, b});
  // Exit 1 means the files differ; stdout lists each difference, then the Cfg Id pair.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out,
            "KRN735-Scanner: name: \"Line4\" -> \"Line5\"\n"
            "KRN735-Scanner: runtime option: All P-P per scan -> One P-P per scan\n"
            "Rack Address: 80, Slot B: direction: Input -> Undefined\n"
            "Cfg Id: " +
                Signature(v, a) + " -> " + Signature(v, b) + "\n");
  EXPECT_EQ(run.err, "");

  // Swapping the arguments swaps each arrow's sides.
  run = Run(v, {"diff", b, a});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "KRN735-Scanner: name: \"Line5\" -> \"Line4\"");

  run = Run(v, {"diff", a, a});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Same configuration, Cfg Id: " + Signature(v, a) + "\n");

  // Quiet prints nothing either way but keeps the exit status, and the option is accepted before
  // or after the files.
  for (const std::string quiet : {"--quiet", "-q"}) {
    run = Run(v, {"diff", quiet, a, b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out + run.err, "");
    run = Run(v, {"diff", a, a, quiet});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out + run.err, "");
  }
  // Comparing reads only.
  EXPECT_EQ(FileText(a), textA);
  EXPECT_EQ(FileText(b), textB);
  // Only the two inputs remain, so diff left no temporary or output file.
  EXPECT_EQ(dir.Listing(), "a.pcw;b.pcw;");
}

TEST_F(CliCompareTest, UnreadableFilesAndUsageErrors) {
  const ModuleVariant& v = MonitorVariant();
  const std::string a = Base(v, "a.lkw");
  const std::string missing = dir.Path("missing.lkw");
  WriteText(dir.Path("notes.lkw"), "not a configuration\n");

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the start of stderr
  };
  // A missing or unreadable file exits 3, a usage error exits 2; --quiet does not silence the
  // not-found message.
  const Case cases[] = {
      {{"diff", a, missing}, 3, missing + " was not found.\n"},
      {{"diff", missing, a, "--quiet"}, 3, missing + " was not found.\n"},  // still told
      {{"diff", "-", "-"}, 2, "diff reads standard input once: at most one of A and B may be -"},
      {{"diff", dir.Path("notes.lkw"), a}, 3, std::string(msg::kFileFormatError)},
      {{"diff", a}, 2, "B is required"},
      {{"diff"}, 2, "A is required"},
      {{"diff", a, a, a}, 2, "The following argument was not expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = Run(v, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    // Every case has an expected prefix, so stderr is checked only up to its length, leaving room
    // for detail after it.
    if (c.err.empty())
      EXPECT_EQ(run.err, "");
    else
      EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  }
}

}  // namespace
}  // namespace krn
