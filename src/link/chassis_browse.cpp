#include "link/chassis_browse.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>

#include "link/cipstatus.h"
#include "link/enip/encapsulation.h"
#include "link/enip/identity.h"
#include "link/enip/link_codes.h"

namespace krn {

namespace {

// The bridge's answer for a slot with nothing in it: general status 01,
// extended 0312 (link address not available).
constexpr uint32_t kEmptySlotStatus = enip::kCipStatusBase + 0x01;
constexpr uint16_t kEmptySlotExtended = 0x0312;

bool IsEmptySlotAnswer(const DtlReply& r) {
  return r.status == kEmptySlotStatus && r.extended == kEmptySlotExtended;
}

// The device answered, with a reply that breaks the protocol or an
// encapsulation error: the slot's answer is wrong, the device is there.
bool IsBrokenAnswer(uint32_t status) {
  return status == enip::kLinkMalformedReply || status == enip::kLinkRejected ||
         status == enip::kLinkReplyTooLarge;
}

BrowsedIdentity FromInfo(const enip::IdentityInfo& info) {
  return {info.vendorId, info.productCode, info.productName, info.serialNumber};
}

std::string ChannelFailureText(const enip::ChannelResult& r, const std::string& address,
                               uint32_t timeoutMs) {
  switch (r.status) {
    case enip::ChannelStatus::Ok: return {};
    case enip::ChannelStatus::NoDevice: return "No device found at " + address;
    case enip::ChannelStatus::Refused:
      return "The device at " + address + " refused the connection";
    case enip::ChannelStatus::Timeout:
      return "No answer from " + address + " within " + std::to_string(timeoutMs) + " ms";
    case enip::ChannelStatus::Lost: return "The device at " + address + " closed the connection";
    case enip::ChannelStatus::Error: break;
  }
  return "Network error with " + address + (r.detail.empty() ? "" : ": " + r.detail);
}

}  // namespace

ChassisBrowser::ChassisBrowser(std::unique_ptr<Dtl> dtl, ChannelFactory channels)
    : dtl_(std::move(dtl)), channels_(std::move(channels)) {}

ChassisBrowser::~ChassisBrowser() {
  for (const auto& [name, id] : openDrivers_) dtl_->CloseDriver(id, kBrowseTimeoutMs);
  if (started_) dtl_->StopLibrary();
}

std::vector<std::string> ChassisBrowser::Drivers() {
  std::vector<std::string> names;
  if (!started_ && dtl_->StartLibrary() == 0) started_ = true;
  if (started_) dtl_->DriverList(names, kBrowseTimeoutMs);
  if (names.size() > kDtlMaxDrivers) names.resize(kDtlMaxDrivers);
  return names;
}

bool ChassisBrowser::IsDeviceAddress(const std::string& driver, const std::string& address) {
  if (address.empty() || address.find('\\') != std::string::npos) return false;
  DtlTarget target;
  return dtl_->CreateTargetFromPath(ModulePath::Device(driver, address).Text(), target);
}

bool ChassisBrowser::CreateTarget(const std::string& pathText, DtlTarget& target) {
  return dtl_->CreateTargetFromPath(pathText, target);
}

bool ChassisBrowser::OpenDriver(const std::string& driver, uint32_t& driverId, std::string& error) {
  if (const auto it = openDrivers_.find(driver); it != openDrivers_.end()) {
    driverId = it->second;
    return true;
  }
  const std::vector<std::string> names = Drivers();
  const auto found = std::find(names.begin(), names.end(), driver);
  if (found == names.end()) {
    error = "No driver " + driver;
    return false;
  }
  driverId = static_cast<uint32_t>(found - names.begin());
  if (const uint32_t code = dtl_->OpenDriver(driverId, driver, kBrowseTimeoutMs); code != 0) {
    error = dtl_->ErrorText(code);
    return false;
  }
  openDrivers_[driver] = driverId;
  return true;
}

DeviceAnswer ChassisBrowser::Identify(const std::string& driver, const std::string& address,
                                      uint32_t timeoutMs) {
  DeviceAnswer answer;
  if (!IsDeviceAddress(driver, address)) {
    answer.error = "\"" + address + "\" is not a device address";
    return answer;
  }
  std::unique_ptr<enip::Channel> channel;
  if (driver == ModulePath::kSimDriver) {
    if (channels_.sim) channel = channels_.sim();
  } else if (const auto at = enip::ParseHostPort(address); at && channels_.enet) {
    channel = channels_.enet(*at);
  }
  if (!channel) {
    answer.error = "No device found at " + ModulePath::Device(driver, address).Text();
    return answer;
  }

  // ListIdentity needs no session: one request, one reply.
  const auto deadline = enip::Clock::now() + std::chrono::milliseconds(timeoutMs);
  enip::ChannelResult r = channel->Connect(deadline);
  if (r.ok()) {
    enip::EncapHeader request;
    request.command = enip::kCmdListIdentity;
    r = channel->Send(enip::EncodeEncap(request, {}), deadline);
  }
  std::vector<uint8_t> message;
  if (r.ok()) r = channel->Receive(message, deadline);
  channel->Close();
  if (!r.ok()) {
    answer.error = ChannelFailureText(r, address, timeoutMs);
    return answer;
  }

  const auto header = enip::DecodeEncapHeader(message);
  if (!header || header->command != enip::kCmdListIdentity ||
      message.size() != enip::kEncapHeaderSize + header->length) {
    answer.error = "The device at " + address + " sent a malformed ListIdentity reply";
    return answer;
  }
  if (header->status != enip::kEncapSuccess) {
    answer.error = "The device at " + address +
                   " rejected ListIdentity: " + enip::EncapStatusText(header->status);
    return answer;
  }
  const auto identity = enip::DecodeListIdentityReply(
      std::span<const uint8_t>(message).subspan(enip::kEncapHeaderSize));
  if (!identity) {
    answer.error = "The device at " + address + " sent no identity in its ListIdentity reply";
    return answer;
  }
  answer.answered = true;
  answer.identity = FromInfo(*identity);
  return answer;
}

BackplaneAnswer ChassisBrowser::ProbeBackplane(const std::string& driver,
                                               const std::string& address, uint32_t timeoutMs) {
  BackplaneAnswer answer;
  uint32_t driverId = 0;
  if (!OpenDriver(driver, driverId, answer.error)) return answer;

  for (int slot = ModulePath::kFirstSlot; slot <= ModulePath::kLastSlot; ++slot) {
    SlotAnswer s = ProbeSlot(driver, address, slot, timeoutMs);
    if (s.kind == SlotAnswer::Kind::Module) answer.modules.push_back(std::move(s.module));
    if (s.kind == SlotAnswer::Kind::Failed)
      answer.failedSlots.push_back({slot, std::move(s.error)});
    if (s.kind == SlotAnswer::Kind::NoAnswer) {
      answer.error = std::move(s.error);
      return answer;
    }
  }
  return answer;
}

SlotAnswer ChassisBrowser::ProbeSlot(const std::string& driver, const std::string& address,
                                     int slot, uint32_t timeoutMs) {
  SlotAnswer answer;
  uint32_t driverId = 0;
  if (!OpenDriver(driver, driverId, answer.error)) return answer;
  DtlTarget target;
  if (!dtl_->CreateTargetFromPath(
          ModulePath::Module(driver, address, static_cast<unsigned>(slot)).Text(), target)) {
    answer.error = "\"" + address + "\" is not a device address";
    return answer;
  }
  DtlTargetRecord record;
  record.driverId = driverId;
  record.route = std::move(target.route);
  std::array<uint8_t, enip::kIdentityReplyCapacity> reply{};
  const DtlReply r =
      dtl_->CipMessageSend(record, enip::kIdentityRequestService, enip::kIdentityRequestPath,
                           nullptr, 0, reply.data(), reply.size(), timeoutMs);
  if (r.status == 0) {
    if (const auto info = enip::DecodeIdentityAttributes(std::span(reply.data(), r.size))) {
      answer.kind = SlotAnswer::Kind::Module;
      answer.module = {slot, FromInfo(*info)};
    } else {
      answer.kind = SlotAnswer::Kind::Failed;
      answer.error = "The identity in the slot's reply is missing or cut (" +
                     std::to_string(r.size) + " bytes)";
    }
  } else if (IsEmptySlotAnswer(r)) {
    answer.kind = SlotAnswer::Kind::Empty;
  } else if (enip::IsCipStatus(r.status)) {
    answer.kind = SlotAnswer::Kind::Failed;
    answer.error = CipStatusText(r.status, r.extended);
  } else if (IsBrokenAnswer(r.status)) {
    answer.kind = SlotAnswer::Kind::Failed;
    answer.error = dtl_->ErrorText(r.status);
  } else {
    // Not an answer: the device itself did not answer.
    answer.error = dtl_->ErrorText(r.status);
  }
  return answer;
}

}  // namespace krn
