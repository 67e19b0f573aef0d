// File names are UTF-8 everywhere: a name with letters outside any code page
// reaches the file system and comes back the same.
#include "util/platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace krn::platform {
namespace {

TEST(Utf8Paths, ANameRoundTripsThroughTheFileSystem) {
  test::TempDir dir;
  const std::string name = "Z\xC3\xBCrich-\xCE\xA9-\xE6\x9D\xB1.lkw";  // Zürich-Ω-東.lkw
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(name)), name);
  { std::ofstream(PathFromUtf8(dir.Path(name))) << "x"; }
  const auto entries = std::filesystem::directory_iterator(PathFromUtf8(dir.Path()));
  ASSERT_NE(entries, std::filesystem::directory_iterator());
  EXPECT_EQ(Utf8FromPath(entries->path().filename()), name);
}

}  // namespace
}  // namespace krn::platform
