// The Windows companions on Windows paths: a drive letter, backslashes,
// spaces and names beyond the system's code page reach the files intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_fixture.h"
#include "util/platform/utf8_paths.h"

namespace krn::test {
namespace {

std::string WithBackslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class CliWindowsPathsTest : public CliTest {};

TEST_F(CliWindowsPathsTest, DriveLetterBackslashesSpacesAndAnyScript) {
  const std::string folder = WithBackslashes(dir.Path("Line 7 \xE7\xBA\xBF"));  // "Line 7 线"
  ASSERT_EQ(folder[1], ':') << folder;
  ASSERT_TRUE(std::filesystem::create_directory(platform::PathFromUtf8(folder)));
  const std::string file = folder + "\\Anlage \xE2\x9C\x93.lkw";  // "Anlage ✓.lkw"

  ProgramRun run = Lookwell({"new", "-o", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(FileText(file).find("\r\n"), std::string::npos);
  run = Lookwell({"signature", file});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "ffffffff\n");
  run = Lookwell({"set-name", file, "Mill_7"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(Lookwell({"show", file}).out.find("Mill_7"), std::string::npos);

  // A missing folder on the way is an invalid path, named as it was given.
  run = Lookwell({"new", "-o", folder + "\\missing\\x.lkw"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, folder + "\\missing\\x.lkw contains an invalid path.\n");
}

}  // namespace
}  // namespace krn::test
