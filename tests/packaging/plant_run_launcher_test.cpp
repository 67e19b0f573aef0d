// /usr/lib/krn735/plant-run NAME, the systemd unit's launcher: the kind of
// CONFIG_DIR/NAME.conf chooses the companion, which is started as
// `COMPANION plant-run CONFIG_DIR/NAME.conf`; everything else is refused
// with exit 2 before any companion runs. Stand-in companions in a temporary
// bin folder print how they were called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/environment.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

class PlantRunLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* companion : {"lookwell-cli", "pacewell-cli"}) {
      const std::string path =
          bin_.Write(companion, std::string("#!/bin/sh\necho \"") + companion + " $*\"\nexit 1\n");
      ::chmod(path.c_str(), 0755);
    }
    test::SetEnvironment("KRN735_PLANT_RUN_BIN_DIR", bin_.Path());
    test::SetEnvironment("KRN735_PLANT_RUN_CONFIG_DIR", etc_.Path());
  }
  void TearDown() override {
    test::UnsetEnvironment("KRN735_PLANT_RUN_BIN_DIR");
    test::UnsetEnvironment("KRN735_PLANT_RUN_CONFIG_DIR");
  }
  test::ProgramRun Launch(const std::vector<std::string>& args) {
    return test::RunProgram(KRN_LAUNCHER, args, std::chrono::seconds(20));
  }

  test::TempDir bin_, etc_;
};

// The companion of the configuration's kind replaces the launcher: its
// output and exit status (1, a change) are the run's.
TEST_F(PlantRunLauncher, StartsTheCompanionOfTheKind) {
  const struct {
    const char* text;
    const char* companion;
  } cases[] = {
      {"kind = monitor\ndevices = d.txt\nhistory = h\n", "lookwell-cli"},
      {"# kind = monitor\n  # a comment\n\nhistory=h\n\tkind\t=\tscanner  \n", "pacewell-cli"},
      {"kind = scanner\r\ndevices = d.txt\r\n", "pacewell-cli"},
      {"on-change = notify kind = scanner\nkind=monitor", "lookwell-cli"},
  };
  for (const auto& c : cases) {
    const std::string config = etc_.Write("line4.conf", c.text);
    const test::ProgramRun run = Launch({"line4"});
    EXPECT_EQ(run.exitCode, 1) << c.text << run.err;
    EXPECT_EQ(run.out, std::string(c.companion) + " plant-run " + config + "\n") << c.text;
    EXPECT_EQ(run.err, "") << c.text;
  }
}

// Refused with a message that says what to do, exit 2, no companion run.
TEST_F(PlantRunLauncher, RefusesBadNamesAndKinds) {
  etc_.Write("line4.conf", "devices = d.txt\n# kind = monitor\n");
  etc_.Write("other.conf", "devices = d.txt\nkind = monitor # line 4\n");
  etc_.Write("twice.conf", "kind = monitor\nkind = scanner\n");
  etc_.Write("empty.conf", "kind =\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"line4"}, "line4.conf: no kind is given; add `kind = monitor` or `kind = scanner`"},
      {{"other"}, "other.conf:2: kind \"monitor # line 4\" is neither monitor nor scanner"},
      {{"twice"}, "twice.conf:2: kind is given twice (first on line 1)"},
      {{"empty"}, "empty.conf:1: kind \"\" is neither monitor nor scanner"},
      {{"missing"}, "cannot read " + etc_.Path("missing.conf") + ": No such file or directory"},
      {{"../line4"}, "\"../line4\" is not a run configuration's name"},
      {{"a/b"}, "\"a/b\" is not a run configuration's name"},
      {{".."}, "\"..\" is not a run configuration's name"},
      {{""}, "\"\" is not a run configuration's name"},
      {{}, "Usage: plant-run NAME"},
      {{"line4", "other"}, "Usage: plant-run NAME"},
  };
  for (const auto& [args, message] : cases) {
    const std::string shown = args.empty() ? "(none)" : args[0];
    const test::ProgramRun run = Launch(args);
    EXPECT_EQ(run.exitCode, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find(message), std::string::npos) << shown << ": " << run.err;
  }
}

// A companion that is not there is told of, not a silent failure.
TEST_F(PlantRunLauncher, SaysWhenTheCompanionCannotStart) {
  etc_.Write("line4.conf", "kind = monitor\n");
  test::SetEnvironment("KRN735_PLANT_RUN_BIN_DIR", etc_.Path());
  const test::ProgramRun run = Launch({"line4"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("cannot start " + etc_.Path("lookwell-cli")), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace krn
