// The chassis browser against a scripted device behind the channel factory:
// each slot's identity request travels routed through the bridge, and only
// the backplane's word for an empty slot means "no module"; a device that
// stops answering ends the probe with what was found so far.
#include "link/chassis_browse.h"

#include <gtest/gtest.h>

#include <map>

#include "config/module_variant.h"
#include "link/enip/cip_message.h"
#include "link/enip/encapsulation.h"
#include "link/enip/identity.h"
#include "link/enip/register_session.h"
#include "link/enip/send_rr_data.h"
#include "link/enip/unconnected_send.h"
#include "link/enip_dtl.h"
#include "support/scripted_device.h"

namespace krn {
namespace {

using test::Bytes;
using test::DeviceAction;
using test::ScriptedDevice;

// The one device address every probe here uses; the silent-device test expects it to appear in the
// probe's error text.
constexpr const char* kAddress = "10.0.0.7";

// How a slot answers its identity request.
enum class Slot { Empty, Monitor, Scanner, ServiceNotSupported, IdentityCut, Silent };

// Builds the Identity attribute bytes a slot returns. The product name is "KRN735 " plus the
// variant's mode word, which the first test checks against the decoded name.
Bytes Identity(const ModuleVariant& variant, uint32_t serial) {
  enip::IdentityInfo info;
  info.vendorId = variant.vendorId;
  info.productCode = variant.productCode;
  info.serialNumber = serial;
  info.productName = "KRN735 " + variant.modeWord;
  return enip::EncodeIdentityAttributes(info);
}

// A chassis whose slots answer as `slots` says (any other slot is empty).
ScriptedDevice::Script Chassis(std::map<int, Slot> slots) {
  // Runs once per message the browser sends. It answers RegisterSession, ignores every other
  // non-SendRRData command, and otherwise unwraps the routed request to find the slot it targets.
  return [slots](const Bytes& message, int) -> DeviceAction {
    const auto header = enip::DecodeEncapHeader(message);
    // The reply starts as a copy of the request's header, so the command, session and context go
    // back as they came. Only the session is replaced, and only for RegisterSession.
    enip::EncapHeader reply = *header;
    if (header->command == enip::kCmdRegisterSession) {
      reply.session = 0x11223344;
      return {{enip::EncodeEncap(reply, enip::EncodeRegisterSession({}))}};
    }
    if (header->command != enip::kCmdSendRRData) return {};  // UnRegisterSession
    // Peels the layers in order: SendRRData after the 24-byte encapsulation header, then the
    // Message Router request, then the Unconnected_Send inside it. Any layer that fails to decode
    // leaves every later one empty.
    const auto rr = enip::DecodeSendRRData(std::span(message).subspan(enip::kEncapHeaderSize));
    const auto send = rr ? enip::DecodeMrRequest(rr->message) : std::nullopt;
    const auto routed = send ? enip::DecodeUnconnectedSend(send->data) : std::nullopt;
    // A two-byte route is one backplane hop (port, slot). A longer route, such as one that starts
    // with an address hop, fails the test here.
    if (!routed || routed->route.size() != 2) {
      ADD_FAILURE() << "not a request routed to a slot";
      return {};
    }
    const int slot = routed->route[1];  // port 1 (backplane), link = slot
    const auto it = slots.find(slot);
    Bytes mr;
    // A slot absent from the map falls to Empty, so a test lists only the slots that matter.
    switch (it == slots.end() ? Slot::Empty : it->second) {
      // An empty slot gets the router's routing error: general status 01 with extended status
      // kExtLinkNotAvailable. According to the file's opening comment, this is the only answer the
      // browser takes as "no module".
      case Slot::Empty: mr = enip::EncodeRoutingError(0x01, enip::kExtLinkNotAvailable, 1); break;
      case Slot::Monitor:
        // The serial is 0x100 plus the slot, so the monitor in slot 2 reports 0x102, the value the
        // first test expects.
        mr = enip::EncodeMrReply(0x01, 0, {}, Identity(MonitorVariant(), 0x100u + slot));
        break;
      case Slot::Scanner:
        mr = enip::EncodeMrReply(0x01, 0, {}, Identity(ScannerVariant(), 0x200u + slot));
        break;
      case Slot::ServiceNotSupported:
        mr = enip::EncodeMrReply(0x01, enip::kCipServiceNotSupported, {}, {});
        break;
      case Slot::IdentityCut: {
        const Bytes whole = Identity(MonitorVariant(), 1);
        // Only the first 9 bytes of a valid identity are sent. This yields the "(9 bytes)"
        // failed-slot text.
        mr = enip::EncodeMrReply(0x01, 0, {}, std::span(whole).first(9));
        break;
      }
      // A silent slot sends no reply bytes. The test that uses it expects the probe to stop there
      // with an error.
      case Slot::Silent: return {{}, false, true};
    }
    // The Message Router reply goes back inside SendRRData with a time-out of 0, under the copied
    // request header.
    return {{enip::EncodeEncap(reply, enip::EncodeSendRRData(0, mr))}};
  };
}

// Members are constructed in declaration order, so device exists before browser's initializer
// calls device.Channels(). Both the EnipDtl and the ChassisBrowser reach the same scripted device
// through that factory.
struct Browser {
  explicit Browser(std::map<int, Slot> slots)
      : device(Chassis(std::move(slots))),
        browser(std::make_unique<EnipDtl>(device.Channels()), device.Channels()) {}
  ScriptedDevice device;
  ChassisBrowser browser;
};

// Lists the slots of the found modules in the order the answer holds them.
std::vector<int> SlotsOf(const BackplaneAnswer& answer) {
  std::vector<int> slots;
  for (const BrowsedModule& m : answer.modules) slots.push_back(m.slot);
  return slots;
}

TEST(ChassisBrowseTest, TheBackplaneProbeTellsModulesEmptySlotsAndFailedSlotsApart) {
  Browser b({{2, Slot::Monitor},
             {4, Slot::Scanner},
             {7, Slot::ServiceNotSupported},
             {9, Slot::IdentityCut}});
  const BackplaneAnswer answer = b.browser.ProbeBackplane("ENET", kAddress);
  EXPECT_EQ(answer.error, "");
  // Slots 7 and 9 answered, but not with a module, so they appear only among the failed slots. All
  // other slots are empty and appear in neither list.
  EXPECT_EQ(SlotsOf(answer), (std::vector<int>{2, 4}));
  EXPECT_EQ(answer.modules[0].identity.productName, "KRN735 " + MonitorVariant().modeWord);
  EXPECT_EQ(answer.modules[0].identity.serialNumber, 0x102u);
  EXPECT_EQ(answer.modules[1].identity.productCode, ScannerVariant().productCode);
  ASSERT_EQ(answer.failedSlots.size(), 2u);
  EXPECT_EQ(answer.failedSlots[0].slot, 7);
  // Only the start of the text is checked: rfind from position 0 equals 0 only for a prefix match.
  EXPECT_EQ(answer.failedSlots[0].text.rfind("General Status 08", 0), 0u)
      << answer.failedSlots[0].text;
  EXPECT_EQ(answer.failedSlots[1].slot, 9);
  EXPECT_EQ(answer.failedSlots[1].text,
            "The identity in the slot's reply is missing or cut (9 bytes)");
  // Every slot asked once, over one connection and one session.
  EXPECT_EQ(b.device.received().size(), 1u + kBrowseLastSlot + 1);
  // The whole backplane sweep reuses one TCP connection.
  EXPECT_EQ(b.device.connections(), 1);
}

TEST(ChassisBrowseTest, ADeviceThatFallsSilentEndsTheProbeKeepingWhatWasFound) {
  Browser b({{2, Slot::Monitor}, {5, Slot::Silent}, {8, Slot::Monitor}});
  // The 200 ms time-out bounds the wait on the silent slot 5.
  const BackplaneAnswer answer = b.browser.ProbeBackplane("ENET", kAddress, 200);
  EXPECT_NE(answer.error, "");
  EXPECT_NE(answer.error.find(kAddress), std::string::npos) << answer.error;
  // Slot 2 was found before the silence and is kept. Slot 8 holds a monitor but is never reached,
  // because the probe ends at slot 5.
  EXPECT_EQ(SlotsOf(answer), (std::vector<int>{2}));
  // Silence is not recorded as a failed slot; it ends the probe through the error instead.
  EXPECT_TRUE(answer.failedSlots.empty());
}

TEST(ChassisBrowseTest, OneSlotIsAModuleAnEmptySlotAFailedSlotOrNoAnswer) {
  using K = SlotAnswer::Kind;
  const std::pair<Slot, K> cases[] = {{Slot::Monitor, K::Module},
                                      {Slot::Empty, K::Empty},
                                      {Slot::ServiceNotSupported, K::Failed},
                                      {Slot::IdentityCut, K::Failed},
                                      {Slot::Silent, K::NoAnswer}};
  for (const auto& [slot, kind] : cases) {
    SCOPED_TRACE(static_cast<int>(slot));
    // Each case gets a fresh scripted device, so the request count below covers this case alone.
    Browser b({{3, slot}});
    const SlotAnswer answer = b.browser.ProbeSlot("ENET", kAddress, 3, 200);
    EXPECT_EQ(answer.kind, kind);
    if (kind == K::Module) {
      EXPECT_EQ(answer.module.slot, 3);
    } else if (kind != K::Empty) {
      // Every kind other than Module and Empty carries error text.
      EXPECT_NE(answer.error, "");
    }
    // Only slot 3 was asked.
    EXPECT_EQ(b.device.received().size(), 2u);
  }
}

}  // namespace
}  // namespace krn
