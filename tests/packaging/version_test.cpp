// One version: the package's (the project's in CMake) is what krnsim and
// lookwell-cli say; pacewell-cli says Pacewell's own version data.
#include <gtest/gtest.h>

#include "support/process_runner.h"

namespace krn {
namespace {

TEST(Version, ProgramsSayThePackagesVersion) {
  const std::pair<const char*, std::string> cases[] = {
      {"krnsim", KRN_PROJECT_VERSION},
      {"lookwell-cli", KRN_PROJECT_VERSION},
      {"pacewell-cli", "1.0.5"},
  };
  for (const auto& [program, version] : cases) {
    const test::ProgramRun run = test::RunProgram(program, {"--version"});
    EXPECT_EQ(run.exitCode, 0) << program << run.err;
    EXPECT_EQ(run.out, version + "\n") << program;
  }
}

}  // namespace
}  // namespace krn
