// One module path over EtherNet/IP for tests that speak to krnsim request
// by request: the service, the request path and the data as bytes, the
// reply's status and data back.
//
//   RawLink link(sim.Path(3));
//   Bytes reply;
//   EXPECT_EQ(link.Send(0x01, kIdentityPath, {}, reply).status, 0u);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/enip_dtl.h"

namespace krn::test {

using Bytes = std::vector<uint8_t>;

// Request paths: their length in words, then the logical segments.
inline const Bytes kIdentityObjectPath = {0x02, 0x20, 0x01, 0x24, 0x01};
inline const Bytes kConfigObjectPath = {0x01, 0x20, 0xC6};
inline const Bytes kHeardRecordPath = {0x03, 0x20, 0xC6, 0x24, 0x01, 0x30, 0x02};

class RawLink {
 public:
  explicit RawLink(const std::string& path, uint32_t timeoutMs = 5000) : timeoutMs_(timeoutMs) {
    dtl_.StartLibrary();
    dtl_.OpenDriver(0, "ENET", timeoutMs);
    DtlTarget target;
    EXPECT_TRUE(dtl_.CreateTargetFromPath(path, target)) << path;
    record_.route = target.route;
  }
  DtlReply Send(uint8_t service, const Bytes& path, const Bytes& data, Bytes& reply) {
    reply.assign(510, 0);
    DtlReply r = dtl_.CipMessageSend(record_, service, path, data.data(), data.size(), reply.data(),
                                     reply.size(), timeoutMs_);
    reply.resize(r.size);
    return r;
  }
  std::string Text(uint32_t code) { return dtl_.ErrorText(code); }

 private:
  EnipDtl dtl_;
  DtlTargetRecord record_;
  uint32_t timeoutMs_;
};

}  // namespace krn::test
