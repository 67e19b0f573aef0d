// printf layouts into a string: long texts, the size and 64-bit forms the
// Windows build takes from MinGW's printf, the empty text.
#include "util/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace krn {
namespace {

TEST(Format, KeepsPrintfLayouts) {
  EXPECT_EQ(Format("%08X %02x %5.1f", 0x1234ABu, 0xCu, 2.5), "001234AB 0c   2.5");
  EXPECT_EQ(Format("%zu %lld %llu", std::size_t{42}, -1LL, 18446744073709551615ULL),
            "42 -1 18446744073709551615");
  EXPECT_EQ(Format("%s", ""), "");
}

TEST(Format, TextLongerThanAnyFixedBuffer) {
  const std::string word(5000, 'w');
  const std::string text = Format("<%s|%s>", word.c_str(), word.c_str());
  EXPECT_EQ(text, "<" + word + "|" + word + ">");
}

}  // namespace
}  // namespace krn
