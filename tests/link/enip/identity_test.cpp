// The Identity object's attributes and the ListIdentity reply, byte for byte.
#include "link/enip/identity.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

IdentityInfo Module() {
  IdentityInfo id;
  id.vendorId = 0x0123;
  id.deviceType = 0x000C;
  // 1021 is 0x03FD, which appears little-endian as 0xFD 0x03 in kAttributes.
  id.productCode = 1021;
  id.revisionMajor = 2;
  id.revisionMinor = 7;
  id.status = 0x0030;
  id.serialNumber = 0x00735003;
  // Encoded as a length byte (0x03) followed by the characters.
  id.productName = "KRN";
  // The address, port and state fields do not appear in the attribute bytes. They are used only by
  // the ListIdentity reply.
  id.ipv4 = 0x7F000001;  // 127.0.0.1
  id.port = 44818;
  id.state = 3;
  return id;
}

// Vendor, device type, product code, revision, status, serial, name.
const Bytes kAttributes = {0x23, 0x01, 0x0C, 0x00, 0xFD, 0x03, 0x02, 0x07, 0x30,
                           0x00, 0x03, 0x50, 0x73, 0x00, 0x03, 'K',  'R',  'N'};

TEST(Identity, AttributesAtTheirOffsets) {
  EXPECT_EQ(EncodeIdentityAttributes(Module()), kAttributes);
  const auto id = DecodeIdentityAttributes(kAttributes);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->vendorId, 0x0123);
  EXPECT_EQ(id->productCode, 1021);
  EXPECT_EQ(id->revisionMajor, 2);
  EXPECT_EQ(id->revisionMinor, 7);
  EXPECT_EQ(id->status, 0x0030);
  EXPECT_EQ(id->serialNumber, 0x00735003u);
  EXPECT_EQ(id->productName, "KRN");
}

TEST(Identity, AttributesCutInsideTheNameAreRefused) {
  // Every prefix shorter than the full 18 bytes is refused, including a cut inside the name after
  // its length byte.
  for (std::size_t size = 0; size < kAttributes.size(); ++size)
    EXPECT_FALSE(DecodeIdentityAttributes(std::span(kAttributes.data(), size))) << size;
}

TEST(Identity, ListIdentityReplyIsOneIdentityItem) {
  // The item length 37 is the 2-byte protocol version, 16 socket-address bytes, 18 attribute bytes
  // and 1 state byte.
  Bytes expected = {0x01, 0x00,                           // item count
                    0x0C, 0x00,                           // CIP Identity item
                    0x25, 0x00,                           // item length 37
                    0x01, 0x00,                           // protocol version
                    0x00, 0x02, 0xAF, 0x12,               // AF_INET, port, big-endian
                    0x7F, 0x00, 0x00, 0x01,               // 127.0.0.1
                    0,    0,    0,    0,    0, 0, 0, 0};  // sin_zero
  expected.insert(expected.end(), kAttributes.begin(), kAttributes.end());
  expected.push_back(0x03);  // state
  EXPECT_EQ(EncodeListIdentityReply(Module()), expected);

  const auto id = DecodeListIdentityReply(expected);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->ipv4, 0x7F000001u);
  EXPECT_EQ(id->port, 44818);
  EXPECT_EQ(id->productName, "KRN");
  EXPECT_EQ(id->state, 3);

  // Every truncation of the reply is refused, down to the empty one.
  for (std::size_t size = 0; size < expected.size(); ++size)
    EXPECT_FALSE(DecodeListIdentityReply(std::span(expected.data(), size))) << size;
  Bytes otherItem = expected;
  // Changing the item type from 0x0C to 0x0D makes the reply refused, even though it is otherwise
  // intact.
  otherItem[2] = 0x0D;
  EXPECT_FALSE(DecodeListIdentityReply(otherItem));
}

}  // namespace
}  // namespace krn::enip
