// A host name's lookup keeps the caller's deadline: a resolver that hangs
// (a DNS server that does not answer) costs the time-out, not forever.
#include "link/enip/name_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace krn::enip {
namespace {

TEST(NameLookupTest, AResolverThatHangsEndsAtTheDeadline) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  const Resolve hanging = [release](const std::string&, uint16_t, Endpoints&) {
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return asio::error_code();
  };
  const auto start = Clock::now();
  const NameLookup lookup =
      LookUpHost("plc7.example", 44818, start + std::chrono::milliseconds(200), hanging);
  const auto took = Clock::now() - start;
  release->store(true);
  EXPECT_TRUE(lookup.timedOut);
  EXPECT_TRUE(lookup.endpoints.empty());
  EXPECT_GE(took, std::chrono::milliseconds(200));
  // Generous: the point is that it ends, on a busy machine too.
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(NameLookupTest, NumericAddressesNeedNoLookupAndNamesGetTheResolversAnswer) {
  const Resolve never = [](const std::string&, uint16_t, Endpoints&) {
    ADD_FAILURE() << "a numeric address was looked up";
    return asio::error_code();
  };
  for (const char* host : {"127.0.1.1", "::1"}) {
    const NameLookup lookup = LookUpHost(host, 2222, Clock::now(), never);
    ASSERT_EQ(lookup.endpoints.size(), 1u) << host;
    EXPECT_EQ(lookup.endpoints[0].address().to_string(), host);
    EXPECT_EQ(lookup.endpoints[0].port(), 2222);
  }
  const Resolve found = [](const std::string&, uint16_t port, Endpoints& endpoints) {
    endpoints.emplace_back(asio::ip::make_address("10.1.4.20"), port);
    return asio::error_code();
  };
  const NameLookup lookup =
      LookUpHost("plc7.example", 44818, Clock::now() + std::chrono::seconds(30), found);
  EXPECT_FALSE(lookup.timedOut);
  ASSERT_EQ(lookup.endpoints.size(), 1u);
  EXPECT_EQ(lookup.endpoints[0].address().to_string(), "10.1.4.20");
}

}  // namespace
}  // namespace krn::enip
