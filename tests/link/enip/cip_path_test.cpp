// Logical paths and port-segment routes, byte for byte.
#include "link/enip/cip_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(CipPath, LogicalSegmentsAre8BitWhereTheValueFits) {
  EXPECT_EQ(EncodeLogicalPath({0xC6, 1, 2}), (Bytes{0x20, 0xC6, 0x24, 0x01, 0x30, 0x02}));
  EXPECT_EQ(EncodeLogicalPath({0x0100, 0x1234, std::nullopt}),
            (Bytes{0x21, 0x00, 0x00, 0x01, 0x25, 0x00, 0x34, 0x12}));
  const auto decoded = DecodeLogicalPath(Bytes{0x21, 0x00, 0x00, 0x01, 0x30, 0x02});
  ASSERT_TRUE(decoded.path);
  EXPECT_EQ(decoded.path->classId, 0x0100);
  EXPECT_FALSE(decoded.path->instance);
  EXPECT_EQ(decoded.path->attribute, 2);
}

TEST(CipPath, LogicalPathFaultsGiveTheirOffset) {
  // Cut inside a 16-bit segment; an instance before its class; a class twice.
  const std::pair<Bytes, std::size_t> cases[] = {
      {{0x20, 0xC6, 0x25, 0x00, 0x01}, 2},
      {{0x24, 0x01}, 0},
      {{0x20, 0x01, 0x20, 0x02}, 2},
  };
  for (const auto& [bytes, offset] : cases) {
    const LogicalPathResult r = DecodeLogicalPath(bytes);
    EXPECT_FALSE(r.path);
    EXPECT_EQ(r.errorOffset, offset);
  }
}

// Ethernet port to "10.1.4.20" (9 bytes, padded), then backplane slot 3.
const Bytes kRoute = {0x12, 0x09, '1', '0', '.', '1', '.', '4', '.', '2', '0', 0x00, 0x01, 0x03};

TEST(CipPath, RouteOfAnAddressHopAndASlotHop) {
  const PortHop hops[] = {PortHop::Address(kPortEthernet, "10.1.4.20"),
                          PortHop::Slot(kPortBackplane, 3)};
  EXPECT_EQ(EncodeRoute(hops), kRoute);
  const auto decoded = DecodeRoute(kRoute);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_EQ((*decoded)[0], hops[0]);
  EXPECT_EQ((*decoded)[1], hops[1]);
  EXPECT_EQ((*decoded)[0].LinkText(), "10.1.4.20");
}

TEST(CipPath, TruncatedOrForeignRoutesAreRefused) {
  // Cut anywhere but between the two hops.
  for (std::size_t size = 1; size < kRoute.size(); ++size) {
    if (size != 12) {
      EXPECT_FALSE(DecodeRoute(std::span(kRoute.data(), size))) << size;
    }
  }
  EXPECT_FALSE(DecodeRoute(Bytes{0x20, 0x06}));  // a logical segment
  EXPECT_FALSE(DecodeRoute(Bytes{0x00, 0x03}));  // port 0
}

}  // namespace
}  // namespace krn::enip
