// Checked number parsing: the whole text, within the field's range.
#include "util/number_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace krn {
namespace {

// One row of the table: the text given to the parser, the largest value allowed, whether a 0x or
// 0X prefix is accepted, and the expected result, empty when the text must be refused.
struct Case {
  const char* text;
  uint32_t max;
  bool allowHex;
  std::optional<uint32_t> value;
};

// Rows sit at the edges of each rule: "17" is one past a maximum of 16, "4294967296" is one past
// the 32-bit top, and signs, spaces and a decimal point are refused. "0x11" reads as 17, so it
// exceeds 16 just as "17" does.
const Case kCases[] = {
    {"0", 16, false, 0},
    {"16", 16, false, 16},
    {"17", 16, false, std::nullopt},
    {"007", 16, false, 7},
    {"4294967295", 4294967295u, false, 4294967295u},
    {"4294967296", 4294967295u, false, std::nullopt},
    {"", 16, false, std::nullopt},
    {"-1", 16, false, std::nullopt},
    {"+1", 16, false, std::nullopt},
    {" 1", 16, false, std::nullopt},
    {"1 ", 16, false, std::nullopt},
    {"1.0", 16, false, std::nullopt},
    {"0x10", 16, false, std::nullopt},
    {"0x10", 16, true, 16},
    {"0X1f", 255, true, 31},
    {"0x11", 16, true, std::nullopt},
    {"0x", 16, true, std::nullopt},
    {"0xg", 16, true, std::nullopt},
    {"10", 16, true, 10},
};

TEST(NumberText, ParsesTheWholeTextWithinTheRange) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUnsigned(c.text, c.max, c.allowHex), c.value);
    // 99 is the expected value of no row, so a refused parse that wrote anything into `value`
    // shows up.
    unsigned value = 99;
    EXPECT_EQ(ParseUnsigned(c.text, c.max, value, c.allowHex), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(99));  // untouched when refused
  }
}

}  // namespace
}  // namespace krn
