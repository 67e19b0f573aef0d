// The address krnsim listens on, from what a user gives as --listen HOST: an
// IPv4 or IPv6 address as written, or a host name resolved to one of its
// addresses. A text of digits and dots is an IPv4 address or nothing, never
// a name to look up.
#pragma once

#include <string>

namespace krn::sim {

// The address to listen on for `host` (IPv4 preferred among a name's
// addresses). False with a message naming the host when it is not an
// address and does not resolve.
bool ResolveListenAddress(const std::string& host, std::string& address, std::string& error);

// "127.0.0.1:44818" or "[::1]:44818", as a client writes the address back.
std::string ListenAddressText(const std::string& address, unsigned port);

}  // namespace krn::sim
