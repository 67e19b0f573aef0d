// A device address as users write it: "host" or "host:port", an IPv6 host
// in brackets ("[::1]:44818"). Without a port, the EtherNet/IP port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krn::enip {

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// Nullopt when the host is empty or the port is not a number 0 to 65535.
// Port 0 is left to the caller: a listener takes it as "any free port", a
// client refuses it.
std::optional<HostPort> ParseHostPort(std::string_view text);

}  // namespace krn::enip
