// The slot probe tells an empty slot from one it could not read: only the
// backplane's own word for an empty slot (general status 01, extended 0312)
// is "nothing there"; any other answer is a failed slot, never an absence.
#include <gtest/gtest.h>

#include "link/chassis_browse.h"
#include "link/enip/link_codes.h"
#include "link/fake_dtl.h"

namespace krn {
namespace {

constexpr uint32_t kCip = 0x400;

struct ProbeCase {
  const char* what;
  DtlReply reply;          // slot 5's answer; every other slot is empty
  const char* failedText;  // the start of the failed slot's text; empty: an empty slot
};

TEST(ChassisProbeTest, OnlyTheEmptySlotAnswerMeansNoModule) {
  const ProbeCase cases[] = {
      {"empty slot", {kCip + 0x01, 0x0312, 0}, ""},
      {"ack time-out", {kCip + 0x01, 0x0204, 0}, "General Status 01"},
      {"routing error", {kCip + 0x01, 0x0304, 0}, "General Status 01"},
      {"resource unavailable", {kCip + 0x02, 0, 0}, "General Status 02"},
      {"service not supported", {kCip + 0x08, 0, 0}, "General Status 08"},
      {"device state conflict", {kCip + 0x0C, 0, 0}, "General Status 0c"},
      {"vendor specific", {kCip + 0x1F, 0, 0}, "General Status 1f"},
      {"unknown status", {kCip + 0xFE, 0, 0}, "General Status fe"},
      {"no identity data",
       {0, 0, 0},
       "The identity in the slot's reply is missing or cut (0 bytes)"},
      {"identity cut", {0, 0, 9}, "The identity in the slot's reply is missing or cut (9 bytes)"},
      {"malformed reply", {enip::kLinkMalformedReply, 0, 0}, "Dtl error"},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto dtl = std::make_unique<test::FakeDtl>(MonitorVariant());
    test::FakeDtl& fake = *dtl;
    fake.override = [&fake, &c](const test::SentRequest&, uint8_t* reply, std::size_t) {
      const std::size_t slot = fake.requests.size() - 1;
      if (slot == 3) {  // the module
        std::copy(fake.identity.begin(), fake.identity.end(), reply);
        return DtlReply{0, 0, fake.identity.size()};
      }
      return slot == 5 ? c.reply : DtlReply{kCip + 0x01, 0x0312, 0};
    };
    ChassisBrowser browser(std::move(dtl), {});
    const BackplaneAnswer answer = browser.ProbeBackplane("ENET", "10.1.4.20");
    EXPECT_EQ(answer.error, "");
    ASSERT_EQ(answer.modules.size(), 1u);
    EXPECT_EQ(answer.modules[0].slot, 3);
    if (std::string(c.failedText).empty()) {
      EXPECT_TRUE(answer.failedSlots.empty());
      continue;
    }
    ASSERT_EQ(answer.failedSlots.size(), 1u);
    EXPECT_EQ(answer.failedSlots[0].slot, 5);
    EXPECT_EQ(answer.failedSlots[0].text.rfind(c.failedText, 0), 0u) << answer.failedSlots[0].text;
  }
}

TEST(ChassisProbeTest, ADeviceThatStopsAnsweringEndsTheProbe) {
  auto dtl = std::make_unique<test::FakeDtl>(MonitorVariant());
  dtl->forced[2] = DtlReply{enip::kLinkTimeout, 0, 0};
  dtl->override = [](const test::SentRequest&, uint8_t*, std::size_t) {
    return DtlReply{kCip + 0x01, 0x0312, 0};
  };
  test::FakeDtl& fake = *dtl;
  ChassisBrowser browser(std::move(dtl), {});
  const BackplaneAnswer answer = browser.ProbeBackplane("ENET", "10.1.4.20");
  EXPECT_EQ(answer.error, "Dtl error " + std::to_string(enip::kLinkTimeout));
  EXPECT_TRUE(answer.failedSlots.empty());
  EXPECT_EQ(fake.requests.size(), 3u);
}

}  // namespace
}  // namespace krn
