// The canonical text of an IPv6 address, by which a device list knows one
// device under two spellings.
#include "link/address_forms.h"

#include <gtest/gtest.h>

namespace krn {
namespace {

TEST(AddressFormsTest, CanonicalIpv6Text) {
  const std::pair<const char*, const char*> cases[] = {
      {"::", "::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"2001:DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
      {"fe80::0001%eth0", "fe80::1%eth0"},
      {"::ffff:10.1.4.20", "10.1.4.20"},
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(CanonicalIpv6(text), canonical) << text;
  for (const char* bad : {"", ":", ":::", "1:2:3:4:5:6:7:8:9", "1::2::3", "g::1", "::1%", "1:"})
    EXPECT_FALSE(CanonicalIpv6(bad).has_value()) << bad;
}

}  // namespace
}  // namespace krn
