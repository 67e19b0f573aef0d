// RegisterSession data, byte for byte: protocol version 1, options 0.
#include "link/enip/register_session.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(RegisterSession, EncodesVersionThenOptions) {
  EXPECT_EQ(EncodeRegisterSession({}), (Bytes{0x01, 0x00, 0x00, 0x00}));
  // Each of the two 16-bit fields is little-endian: 0x0102 becomes 0x02 0x01.
  EXPECT_EQ(EncodeRegisterSession({0x0102, 0x0304}), (Bytes{0x02, 0x01, 0x04, 0x03}));
}

TEST(RegisterSession, DecodesExactlyFourBytes) {
  const auto d = DecodeRegisterSession(Bytes{0x02, 0x01, 0x04, 0x03});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->protocolVersion, 0x0102);
  EXPECT_EQ(d->options, 0x0304);
  // Both a 3-byte and a 5-byte body are refused; only exactly four bytes decode.
  EXPECT_FALSE(DecodeRegisterSession(Bytes{0x01, 0x00, 0x00}));
  EXPECT_FALSE(DecodeRegisterSession(Bytes{0x01, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace krn::enip
