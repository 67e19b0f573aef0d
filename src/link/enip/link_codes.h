// Status words of the EtherNet/IP driver layer that are not CIP statuses.
// They lie below 0x400, outside the CIP range 0x400..0x7FF, so the module
// link turns them into text with ErrorText.
#pragma once

#include <cstdint>

namespace krn::enip {

// CIP statuses in a status word: 0x400 + the general status (0x401..0x4FF
// for an error), the extended status riding in the high byte of 0x500..0x7FF.
inline constexpr uint32_t kCipStatusBase = 0x400;
inline constexpr uint32_t kCipGeneralErrorFirst = 0x401;
inline constexpr uint32_t kCipGeneralErrorLast = 0x4FF;
inline constexpr uint32_t kCipStatusLast = 0x7FF;

inline constexpr bool IsCipStatus(uint32_t status) {
  return status >= kCipStatusBase && status <= kCipStatusLast;
}
inline constexpr bool IsCipGeneralError(uint32_t status) {
  return status >= kCipGeneralErrorFirst && status <= kCipGeneralErrorLast;
}

enum LinkCode : uint32_t {
  kLinkOk = 0,
  kLinkNotStarted = 0x0101,     // library not started
  kLinkUnknownDriver = 0x0102,  // driver id or name not in the list
  kLinkDriverNotOpen = 0x0103,
  kLinkBadTarget = 0x0104,       // route the driver cannot follow
  kLinkBadRequestPath = 0x0105,  // request path with a wrong word count
  kLinkRequestTooLarge = 0x0106,
  kLinkNoDevice = 0x0110,        // address not found (name lookup, SIM address)
  kLinkRefused = 0x0111,         // the device refused the connection
  kLinkTimeout = 0x0112,         // no connection or no reply within the time-out
  kLinkConnectionLost = 0x0113,  // the device closed or reset the connection
  kLinkNetworkError = 0x0114,    // any other socket failure
  kLinkMalformedReply = 0x0115,  // a reply that breaks the protocol
  kLinkRejected = 0x0116,        // the device answered with an encapsulation error
  kLinkReplyTooLarge = 0x0117,   // more reply data than the caller's buffer holds
  kLinkCancelled = 0x0118,       // the user stopped the work; the request was not waited for
};

}  // namespace krn::enip
