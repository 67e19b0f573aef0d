// The 24-byte encapsulation header, byte for byte.
#include "link/enip/encapsulation.h"

#include <gtest/gtest.h>

#include <vector>

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

// SendRRData, 2 data bytes, session 0x11223344, status 0x65, context 1..8,
// options 0x0A0B0C0D, every field little-endian.
const Bytes kMessage = {0x6F, 0x00, 0x02, 0x00, 0x44, 0x33, 0x22, 0x11, 0x65,
                        0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                        0x07, 0x08, 0x0D, 0x0C, 0x0B, 0x0A, 0xAA, 0xBB};

// Sets every header field except length, which the encoder derives from the data.
EncapHeader Header() {
  EncapHeader h;
  h.command = kCmdSendRRData;
  h.session = 0x11223344;
  // kMessage puts 0x65 at the status offset, so this constant encodes as 0x65.
  h.status = kEncapInvalidLength;
  h.context = {1, 2, 3, 4, 5, 6, 7, 8};
  h.options = 0x0A0B0C0D;
  return h;
}

TEST(Encapsulation, EncodesTheHeaderWithTheDataLength) {
  EncapHeader h = Header();
  // Ignored: the encoder writes the data's size, 2, as kMessage shows at offsets 2 and 3.
  h.length = 999;  // the data decides
  const Bytes data = {0xAA, 0xBB};
  EXPECT_EQ(EncodeEncap(h, data), kMessage);
}

TEST(Encapsulation, DecodesTheHeaderFromItsFirst24Bytes) {
  // Decodes only the header. The trailing 0xAA 0xBB stay outside it, and length reports 2 for
  // them.
  const auto h = DecodeEncapHeader(kMessage);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->command, kCmdSendRRData);
  EXPECT_EQ(h->length, 2);
  EXPECT_EQ(h->session, 0x11223344u);
  EXPECT_EQ(h->status, uint32_t{kEncapInvalidLength});
  EXPECT_EQ(h->context, Header().context);
  EXPECT_EQ(h->options, 0x0A0B0C0Du);
}

TEST(Encapsulation, ATruncatedHeaderIsRefused) {
  // One byte short of the 24-byte header is enough to refuse.
  const Bytes cut(kMessage.begin(), kMessage.begin() + kEncapHeaderSize - 1);
  EXPECT_FALSE(DecodeEncapHeader(cut));
  EXPECT_FALSE(DecodeEncapHeader({}));
}

TEST(Encapsulation, StatusTexts) {
  EXPECT_EQ(EncapStatusText(kEncapInvalidSession), "invalid session handle");
  EXPECT_EQ(EncapStatusText(0x1234), "unknown encapsulation status");
}

}  // namespace
}  // namespace krn::enip
