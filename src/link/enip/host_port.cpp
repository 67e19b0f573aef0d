#include "link/enip/host_port.h"

#include "link/enip/encapsulation.h"
#include "util/number_text.h"

namespace krn::enip {

std::optional<HostPort> ParseHostPort(std::string_view text) {
  HostPort result;
  result.port = kDefaultTcpPort;
  std::string_view host = text;
  const auto colon = text.rfind(':');
  const bool bracketed = !text.empty() && text.front() == '[';
  // A bare IPv6 address has several colons and no port.
  const bool hasPort = colon != std::string_view::npos &&
                       (bracketed ? colon > 0 && text[colon - 1] == ']' : text.find(':') == colon);
  if (hasPort) {
    const auto port = ParseUnsigned(text.substr(colon + 1), 65535);
    if (!port) return std::nullopt;
    result.port = static_cast<uint16_t>(*port);
    host = text.substr(0, colon);
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return std::nullopt;
  result.host = std::string(host);
  return result;
}

}  // namespace krn::enip
