// SendRRData in the common packet format, byte for byte.
#include "link/enip/send_rr_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

// Interface 0, time-out 10 s, two items: Null Address (0 bytes), then
// Unconnected Data (3 bytes).
const Bytes kData = {0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0xB2, 0x00, 0x03, 0x00, 0x01, 0x02, 0x03};

TEST(SendRRData, EncodesTheTwoItems) {
  const Bytes message = {0x01, 0x02, 0x03};
  EXPECT_EQ(EncodeSendRRData(10, message), kData);
}

TEST(SendRRData, DecodesTheMessageInPlace) {
  const auto d = DecodeSendRRData(kData);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->timeoutSeconds, 10);
  EXPECT_EQ(Bytes(d->message.begin(), d->message.end()), (Bytes{0x01, 0x02, 0x03}));
  EXPECT_EQ(d->message.data(), kData.data() + 16);
}

// Each byte that breaks the format, and a cut at every length.
TEST(SendRRData, RefusesWhatBreaksTheFormat) {
  const std::pair<std::size_t, uint8_t> breaks[] = {
      {0, 0x01},   // interface handle other than CIP
      {6, 0x03},   // item count
      {8, 0x01},   // first item not a Null Address
      {10, 0x01},  // Null Address with data
      {12, 0xB1},  // second item not Unconnected Data
      {14, 0x04},  // data item longer than the bytes
      {14, 0x02},  // data item shorter than the bytes
  };
  for (const auto& [at, value] : breaks) {
    Bytes bad = kData;
    bad[at] = value;
    EXPECT_FALSE(DecodeSendRRData(bad)) << at;
  }
  for (std::size_t size = 0; size < kData.size(); ++size)
    EXPECT_FALSE(DecodeSendRRData(std::span(kData.data(), size))) << size;
}

}  // namespace
}  // namespace krn::enip
