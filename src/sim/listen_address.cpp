#include "sim/listen_address.h"

#include <asio.hpp>

namespace krn::sim {

bool ResolveListenAddress(const std::string& host, std::string& address, std::string& error) {
  asio::error_code ec;
  const asio::ip::address literal = asio::ip::make_address(host, ec);
  // Only the plain dotted form is an IPv4 address: Windows' parser also takes
  // the classic short forms ("1.2.3" as 1.2.0.3), which name another host.
  if (!ec && literal.is_v4() && literal.to_string() != host) ec = asio::error::invalid_argument;
  if (!ec) {
    address = literal.to_string();
    return true;
  }
  const bool looksNumeric = host.find_first_not_of("0123456789.") == std::string::npos;
  if (looksNumeric || host.find(':') != std::string::npos) {
    error = "--listen: \"" + host + "\" is not an IP address";
    return false;
  }
  // The system's resolver answers within its own configured time-out.
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  const auto found = resolver.resolve(host, "0", asio::ip::tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    error = "--listen: cannot resolve \"" + host + "\"" + (ec ? ": " + ec.message() : "");
    return false;
  }
  asio::ip::address chosen = found.begin()->endpoint().address();
  for (const auto& entry : found) {
    if (entry.endpoint().address().is_v4()) {
      chosen = entry.endpoint().address();
      break;
    }
  }
  address = chosen.to_string();
  return true;
}

std::string ListenAddressText(const std::string& address, unsigned port) {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace krn::sim
