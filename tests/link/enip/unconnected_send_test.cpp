// Unconnected_Send and the router's routing error, byte for byte.
#include "link/enip/unconnected_send.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/enip/cip_message.h"

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

// A 3-byte request to backplane slot 3, 1000 ms: tick 2 (4 ms) x 250.
const Bytes kEmbedded = {0x01, 0x01, 0x20};
// One port segment, backplane port 1 with link 3, is one 16-bit route word.
const Bytes kRoute = {0x01, 0x03};
// The layout is tick 2, 250 ticks, request length 3 (little-endian), the 3 request bytes, a pad
// byte to even length, route size 1 word, a reserved byte, then the route.
const Bytes kData = {0x02, 0xFA, 0x03, 0x00, 0x01, 0x01, 0x20, 0x00, 0x01, 0x00, 0x01, 0x03};

TEST(UnconnectedSend, EncodesToTheConnectionManagerWithAPaddedRequest) {
  // Unconnected_Send (0x52) addressed by a 2-word logical path: class 0x06, instance 1. kData
  // follows.
  Bytes whole = {0x52, 0x02, 0x20, 0x06, 0x24, 0x01};
  whole.insert(whole.end(), kData.begin(), kData.end());
  EXPECT_EQ(EncodeUnconnectedSend(1000, kEmbedded, kRoute), whole);
}

TEST(UnconnectedSend, DecodesTimeoutRequestAndRoute) {
  const auto u = DecodeUnconnectedSend(kData);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->timeout.tick, 2);
  EXPECT_EQ(u->timeout.ticks, 250);
  EXPECT_EQ(u->timeout.Milliseconds(), 1000u);
  EXPECT_EQ(Bytes(u->request.begin(), u->request.end()), kEmbedded);
  EXPECT_EQ(Bytes(u->route.begin(), u->route.end()), kRoute);
}

TEST(UnconnectedSend, TruncatedOrOverlongDataIsRefused) {
  for (std::size_t size = 0; size < kData.size(); ++size)
    EXPECT_FALSE(DecodeUnconnectedSend(std::span(kData.data(), size))) << size;
  Bytes longer = kData;
  longer.push_back(0);
  EXPECT_FALSE(DecodeUnconnectedSend(longer));
  // An empty embedded request carries nothing to route.
  EXPECT_FALSE(DecodeUnconnectedSend(Bytes{0x02, 0xFA, 0x00, 0x00, 0x01, 0x00, 0x01, 0x03}));
}

TEST(UnconnectedSend, RoutingErrorIsTheRoutersReply) {
  const Bytes error = EncodeRoutingError(0x01, kExtLinkNotAvailable, 1);
  // The reply service is 0x52 with the reply bit set (0xD2), followed by status 01, one extended
  // word 0x0312 little-endian, and the last argument as the final byte.
  EXPECT_EQ(error, (Bytes{0xD2, 0x00, 0x01, 0x01, 0x12, 0x03, 0x01}));
  const auto reply = DecodeMrReply(error);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->extended, (std::vector<uint16_t>{0x0312}));
}

}  // namespace
}  // namespace krn::enip
