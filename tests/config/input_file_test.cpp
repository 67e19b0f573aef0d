// Reading at most a limit of a file: what is there up to the limit and one
// byte more (so the caller sees a file too long), whatever the limit's size
// against the file's.
#include "config/input_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace krn {
namespace {

TEST(InputFileTest, TheHeadIsTheFileUpToOneByteOverTheLimit) {
  test::TempDir dir;
  std::string big;
  for (std::size_t i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  struct Case {
    std::size_t size, limit, expected;
  } cases[] = {
      {0, 16, 0},                  // empty
      {10, 16, 10},                // shorter than the limit
      {16, 16, 16},                // exactly the limit
      {17, 16, 17},                // one over: the caller's sign of "too long"
      {200000, 16, 17},            // far over a small limit
      {200000, 1u << 24, 200000},  // many reads under a large limit
      {200000, 65536, 65537},      // over a limit at a read's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const std::string path = dir.Write("f" + std::to_string(c.size), big.substr(0, c.size));
    std::string out = "left from before";
    ASSERT_TRUE(ReadFileHead(path, out, c.limit).ok());
    EXPECT_EQ(out, big.substr(0, c.expected));
  }
  std::string out;
  EXPECT_FALSE(ReadFileHead(dir.Path("none"), out, 16).ok());
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace krn
