// Message Router requests and replies, byte for byte.
#include "link/enip/cip_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

// Get_Attribute_Single of class 0xC6 instance 1 attribute 2, with a data byte.
const Bytes kRequest = {0x0E, 0x03, 0x20, 0xC6, 0x24, 0x01, 0x30, 0x02, 0x7F};
// Its reply with general status 01 and two extended words, then data.
const Bytes kReply = {0x8E, 0x00, 0x01, 0x02, 0x04, 0x01, 0x12, 0x03, 0xAB, 0xCD};

TEST(CipMessage, RequestIsServiceWordCountPathData) {
  const Bytes path = {0x20, 0xC6, 0x24, 0x01, 0x30, 0x02};
  const Bytes data = {0x7F};
  EXPECT_EQ(EncodeMrRequest(0x0E, path, data), kRequest);
  const auto q = DecodeMrRequest(kRequest);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->service, 0x0E);
  EXPECT_EQ(Bytes(q->path.begin(), q->path.end()), path);
  EXPECT_EQ(Bytes(q->data.begin(), q->data.end()), data);
}

TEST(CipMessage, ReplyCarriesStatusExtendedWordsAndData) {
  const uint16_t extended[] = {0x0104, 0x0312};
  const Bytes data = {0xAB, 0xCD};
  EXPECT_EQ(EncodeMrReply(0x0E, 0x01, extended, data), kReply);
  const auto p = DecodeMrReply(kReply);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->service, 0x8E);
  EXPECT_EQ(p->generalStatus, 0x01);
  EXPECT_EQ(p->extended, (std::vector<uint16_t>{0x0104, 0x0312}));
  EXPECT_EQ(Bytes(p->data.begin(), p->data.end()), data);
}

TEST(CipMessage, TruncatedMessagesAreRefused) {
  // A request cut inside its path; a reply cut inside its extended words.
  for (std::size_t size = 0; size < 8; ++size)
    EXPECT_FALSE(DecodeMrRequest(std::span(kRequest.data(), size))) << size;
  for (std::size_t size = 0; size < 8; ++size)
    EXPECT_FALSE(DecodeMrReply(std::span(kReply.data(), size))) << size;
}

TEST(CipMessage, TheReplyFlagTellsRequestFromReply) {
  EXPECT_FALSE(DecodeMrRequest(kReply));
  EXPECT_FALSE(DecodeMrReply(Bytes{0x0E, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace krn::enip
