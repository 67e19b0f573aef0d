// The addresses of a device's host, found by a deadline. The system's name
// resolver cannot be interrupted and may wait long on a DNS server that does
// not answer, so a name is looked up on a thread of its own: when the
// deadline passes first, the caller goes on with a time-out and the lookup
// is left to end alone. A numeric address needs no lookup.
#pragma once

#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/enip/channel.h"

namespace krn::enip {

using Endpoints = std::vector<asio::ip::tcp::endpoint>;

struct NameLookup {
  bool timedOut = false;
  asio::error_code error;  // the resolver's, when it failed
  Endpoints endpoints;
};

// How a name is resolved: blocking, as the system's resolver does.
using Resolve =
    std::function<asio::error_code(const std::string& host, uint16_t port, Endpoints& endpoints)>;

// The system's resolver (getaddrinfo through asio).
asio::error_code ResolveWithSystem(const std::string& host, uint16_t port, Endpoints& endpoints);

NameLookup LookUpHost(const std::string& host, uint16_t port, Clock::time_point deadline,
                      const Resolve& resolve = ResolveWithSystem);

}  // namespace krn::enip
