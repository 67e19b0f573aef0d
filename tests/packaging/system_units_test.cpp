// The systemd units of the scheduled plant runs, as systemd itself reads
// them: `systemd-analyze verify` on an instance of each, in a root that holds
// the system's own units, the package's units and the launcher where the
// package puts them. Skipped where systemd-analyze is not installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "packaging_paths.h"
#include "support/file_text.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

namespace fs = std::filesystem;

const std::string kUnitFolder = "usr/lib/systemd/system";

// A root with the host's units, and the package's units (`service` may
// stand in for the shipped service unit) and launcher.
void MakeRoot(const test::TempDir& root, const std::string& service) {
  const fs::path units = fs::path(root.Path()) / kUnitFolder;
  fs::create_directories(units);
  fs::copy("/usr/lib/systemd/system", units,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::string source = std::string(KRN_PACKAGING_DIR) + "/systemd/";
  test::WriteText((units / "krn735-plant@.service").string(), service);
  fs::copy_file(source + "krn735-plant@.timer", units / "krn735-plant@.timer",
                fs::copy_options::overwrite_existing);
  const fs::path launcher = fs::path(root.Path()) / "usr/lib/krn735/plant-run";
  fs::create_directories(launcher.parent_path());
  fs::copy_file(KRN_LAUNCHER, launcher);
}

test::ProgramRun Verify(const test::TempDir& root) {
  return test::RunProgram(test::FindOnPath("systemd-analyze"),
                          {"verify", "--root=" + root.Path(), "--man=no",
                           "krn735-plant@line4.service", "krn735-plant@line4.timer"},
                          std::chrono::seconds(60));
}

class SystemUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::FindOnPath("systemd-analyze").empty())
      GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
  }
};

TEST_F(SystemUnits, VerifyAcceptsBothWithNothingToSay) {
  test::TempDir root;
  MakeRoot(root, test::FileText(std::string(KRN_PACKAGING_DIR) + "/systemd/krn735-plant@.service"));
  const test::ProgramRun run = Verify(root);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

// The check sees a fault: a misspelt key, as systemd would ignore it.
TEST_F(SystemUnits, VerifyNamesAFaultInTheService) {
  std::string service =
      test::FileText(std::string(KRN_PACKAGING_DIR) + "/systemd/krn735-plant@.service");
  const auto at = service.find("SuccessExitStatus=");
  ASSERT_NE(at, std::string::npos);
  service.replace(at, 7, "Succes");
  test::TempDir root;
  MakeRoot(root, service);
  const test::ProgramRun run = Verify(root);
  EXPECT_NE(run.err.find("SuccesExitStatus"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace krn
