// What EnipDtl puts on the wire and how it takes replies apart, against a
// scripted device behind the channel factory that answers each message as a
// test tells it: whole, byte by byte, malformed, or not at all.
#include <gtest/gtest.h>

#include <functional>

#include "link/enip/cip_message.h"
#include "link/enip/encapsulation.h"
#include "link/enip/frame_assembler.h"
#include "link/enip/link_codes.h"
#include "link/enip/register_session.h"
#include "link/enip/send_rr_data.h"
#include "link/enip_dtl.h"
#include "support/scripted_device.h"
#include "util/byte_order.h"

namespace krn::enip {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSession = 0x01020304;

using test::ScriptedDevice;
using Action = test::DeviceAction;

// The scripted device's address, as the texts name it.
constexpr const char* kDevice = "10.0.0.7:44818";

std::string PathTo(int slot) {
  return std::string("ENET\\") + kDevice + "\\Backplane\\" + std::to_string(slot);
}

EncapHeader HeaderOf(const Bytes& message) {
  return *DecodeEncapHeader(message);
}

Bytes ReplyTo(const Bytes& request, std::span<const uint8_t> data, uint32_t status = 0) {
  EncapHeader h = HeaderOf(request);
  h.status = status;
  if (h.command == kCmdRegisterSession) h.session = kSession;
  return EncodeEncap(h, data);
}

// The usual answers: a session for RegisterSession, `mr` for SendRRData.
Action Answer(const Bytes& request, const Bytes& mr) {
  const EncapHeader h = HeaderOf(request);
  if (h.command == kCmdRegisterSession) return {{ReplyTo(request, EncodeRegisterSession({}))}};
  if (h.command == kCmdSendRRData) return {{ReplyTo(request, EncodeSendRRData(0, mr))}};
  return {};
}

const Bytes kIdentityReply = {0x81, 0, 0, 0, 0xC5, 0x06, 0x0C, 0, 0xFD, 0x03};
const Bytes kIdentityPath = {0x02, 0x20, 0x01, 0x24, 0x01};

struct Client {
  Client(ScriptedDevice& device, const std::string& path) : dtl(device.Channels()) {
    dtl.StartLibrary();
    DtlTarget target;
    EXPECT_TRUE(dtl.CreateTargetFromPath(path, target));
    record.driverId = 0;
    record.route = target.route;
    dtl.OpenDriver(0, "ENET", 5000);
  }
  DtlReply GetAll(uint32_t timeoutMs = 5000) {
    data.assign(504, 0);
    DtlReply r =
        dtl.CipMessageSend(record, 0x01, kIdentityPath, nullptr, 0, data.data(), 504, timeoutMs);
    data.resize(r.size);
    return r;
  }
  EnipDtl dtl;
  DtlTargetRecord record;
  Bytes data;
};

TEST(EnipWire, RegisterSessionAndRoutedRequestByteForByte) {
  ScriptedDevice peer([](const Bytes& m, int) { return Answer(m, kIdentityReply); });
  Client c(peer, PathTo(3));
  ASSERT_EQ(c.GetAll().status, 0u) << c.dtl.ErrorText(c.GetAll().status);
  EXPECT_EQ(c.data, Bytes(kIdentityReply.begin() + 4, kIdentityReply.end()));
  c.dtl.CloseDriver(0, 5000);

  const auto frames = peer.received();
  ASSERT_EQ(frames.size(), 3u);
  const Bytes reg = {0x65, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                     0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(frames[0], reg);
  const Bytes rr = {
      0x6F, 0,    0x24, 0,    0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0,  // header
      2,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // context 2, options
      0,    0,    0,    0,    5,    0,    2,    0,                          // handle, 5 s, 2 items
      0,    0,    0,    0,    0xB2, 0,    0x14, 0,                          // Null Address, data
      0x52, 0x02, 0x20, 0x06, 0x24, 0x01, 0x05, 0x9D, 0x06, 0x00, 0x01, 0x02,
      0x20, 0x01, 0x24, 0x01, 0x01, 0x00, 0x01, 0x03};
  EXPECT_EQ(frames[1], rr);
  const Bytes unreg = {0x66, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0,
                       0,    0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0};
  EXPECT_EQ(frames[2], unreg);
}

TEST(EnipWire, ReplyArrivingByteByByteIsReassembled) {
  ScriptedDevice peer([](const Bytes& m, int) {
    Action a = Answer(m, kIdentityReply);
    if (a.writes.empty()) return a;
    Bytes whole = a.writes[0];
    a.writes.clear();
    for (uint8_t b : whole) a.writes.push_back({b});
    return a;
  });
  Client c(peer, PathTo(3));
  ASSERT_EQ(c.GetAll().status, 0u);
  EXPECT_EQ(c.data.size(), kIdentityReply.size() - 4);
}

TEST(EnipWire, MalformedRepliesAreRefusedWithClearTexts) {
  struct Case {
    const char* name;
    std::function<Action(const Bytes& request)> reply;
    uint32_t code;
    std::string text;
  };
  auto rr = [](const Bytes& request, const Bytes& cpf, uint32_t status = 0) {
    return Action{{ReplyTo(request, cpf, status)}};
  };
  const Bytes good = EncodeSendRRData(0, kIdentityReply);
  const std::vector<Case> cases = {
      {"another command",
       [&](const Bytes& q) {
         Bytes b = ReplyTo(q, good);
         b[0] = 0x70;
         return Action{{b}};
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: reply to another command"},
      {"another session",
       [&](const Bytes& q) {
         Bytes b = ReplyTo(q, good);
         b[4] = 0x99;
         return Action{{b}};
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: reply for another session"},
      {"encapsulation error", [&](const Bytes& q) { return rr(q, {}, 0x64); }, kLinkRejected,
       "10.0.0.7:44818 rejected the request: encapsulation status 0x0064, invalid session handle"},
      {"one item",
       [&](const Bytes& q) {
         Bytes cpf = good;
         cpf[6] = 1;
         return rr(q, cpf);
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: bad SendRRData items"},
      {"reply to another service",
       [&](const Bytes& q) {
         return rr(q, EncodeSendRRData(0, Bytes{0x8E, 0, 0, 0}));
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: not a reply to service 0x01"},
      {"router reply without error",
       [&](const Bytes& q) {
         return rr(q, EncodeSendRRData(0, Bytes{0xD2, 0, 0, 0}));
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: not a reply to service 0x01"},
      {"truncated status",
       [&](const Bytes& q) {
         return rr(q, EncodeSendRRData(0, Bytes{0x81, 0, 1, 2, 0}));
       },
       kLinkMalformedReply, "Malformed reply from 10.0.0.7:44818: truncated CIP reply"},
      {"length beyond the bytes, then closed",
       [&](const Bytes& q) {
         Bytes b = ReplyTo(q, good);
         PutLe16(b.data() + 2, 300);
         return Action{{b}, true};
       },
       kLinkConnectionLost, "10.0.0.7:44818 closed the connection during the reply (End of file)"},
      {"length beyond the bytes, then silence",
       [&](const Bytes& q) {
         Bytes b = ReplyTo(q, good);
         PutLe16(b.data() + 2, 300);
         return Action{{b}, false, true};
       },
       kLinkTimeout, "No reply from 10.0.0.7:44818 within 300 ms"},
  };
  for (const Case& k : cases) {
    ScriptedDevice peer([&](const Bytes& m, int) {
      if (HeaderOf(m).command == kCmdSendRRData) return k.reply(m);
      return Answer(m, {});
    });
    Client c(peer, PathTo(3));
    const DtlReply r = c.GetAll(300);
    EXPECT_EQ(r.status, k.code) << k.name;
    EXPECT_EQ(c.dtl.ErrorText(r.status), k.text) << k.name;
    EXPECT_TRUE(c.data.empty()) << k.name;
  }
}

TEST(EnipWire, StaleReplyIsPassedOverAndCipErrorsKeepTheirStatus) {
  ScriptedDevice peer([](const Bytes& m, int) {
    Action a = Answer(m, {0xD2, 0, 0x01, 1, 0x12, 0x03, 0x01});
    if (HeaderOf(m).command == kCmdSendRRData) {
      Bytes stale = a.writes[0];
      stale[12] ^= 0xFF;  // another sender context
      a.writes.insert(a.writes.begin(), stale);
    }
    return a;
  });
  Client c(peer, PathTo(9));
  const DtlReply r = c.GetAll();
  EXPECT_EQ(r.status, 0x401u);
  EXPECT_EQ(r.extended, 0x0312);
}

TEST(EnipWire, IdleConnectionDroppedByThePeerIsReopenedOnce) {
  // The peer answers one request per connection, then closes it.
  ScriptedDevice peer([](const Bytes& m, int) {
    Action a = Answer(m, kIdentityReply);
    a.close = HeaderOf(m).command == kCmdSendRRData;
    return a;
  });
  Client c(peer, PathTo(3));
  ASSERT_EQ(c.GetAll().status, 0u);
  ASSERT_EQ(c.GetAll().status, 0u) << c.dtl.ErrorText(c.GetAll().status);
  EXPECT_EQ(peer.connections(), 2);
  EXPECT_EQ(c.dtl.Stats().registrations, 2);
}

TEST(EnipWire, RefusedRegistration) {
  ScriptedDevice peer([](const Bytes& m, int) {
    return Action{{ReplyTo(m, EncodeRegisterSession({}), kEncapUnsupportedProtocol)}};
  });
  Client c(peer, PathTo(3));
  const DtlReply r = c.GetAll();
  EXPECT_EQ(r.status, kLinkRejected);
  EXPECT_NE(c.dtl.ErrorText(r.status).find("unsupported protocol version"), std::string::npos);
}

// A device at its connection limit accepts the connection and closes it at
// once: the text says what that most likely means.
TEST(EnipWire, ConnectionClosedWhileOpeningSuggestsNoFreeConnections) {
  ScriptedDevice peer([](const Bytes&, int) { return Action{{}, true}; });
  Client c(peer, PathTo(3));
  const DtlReply r = c.GetAll();
  EXPECT_EQ(r.status, kLinkConnectionLost);
  const std::string text = c.dtl.ErrorText(r.status);
  EXPECT_NE(text.find("closed the connection while it was being opened"), std::string::npos)
      << text;
  EXPECT_NE(text.find("the device may have no free connections"), std::string::npos) << text;
}

}  // namespace
}  // namespace krn::enip
