// Little-endian reads and writes at any offset, whatever the host's order.
#include "util/byte_order.h"

#include <gtest/gtest.h>

#include <array>

namespace krn {
namespace {

TEST(ByteOrder, WritesLowByteFirstAtAnOddOffset) {
  std::array<uint8_t, 7> bytes{};
  PutLe16(bytes.data() + 1, 0xA1B2);
  PutLe32(bytes.data() + 3, 0xC1D2E3F4);
  EXPECT_EQ(bytes, (std::array<uint8_t, 7>{0x00, 0xB2, 0xA1, 0xF4, 0xE3, 0xD2, 0xC1}));
}

TEST(ByteOrder, ReadsWhatWasWritten) {
  const std::array<uint8_t, 7> bytes = {0xFF, 0xB2, 0xA1, 0xF4, 0xE3, 0xD2, 0xC1};
  EXPECT_EQ(GetLe16(bytes.data() + 1), 0xA1B2);
  EXPECT_EQ(GetLe32(bytes.data() + 3), 0xC1D2E3F4u);
  // The top bit of every byte is kept, not sign-extended.
  const std::array<uint8_t, 4> high = {0x80, 0x80, 0x80, 0x80};
  EXPECT_EQ(GetLe16(high.data()), 0x8080);
  EXPECT_EQ(GetLe32(high.data()), 0x80808080u);
}

}  // namespace
}  // namespace krn
