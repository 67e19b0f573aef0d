// The numeric forms a device address may take in a device list. The system's
// resolver reads many spellings of one IPv4 address ("127.0.1.1",
// "127.000.001.001", "0x7f.0.1.1", "127.1", "2130706689"), so a list could
// name one device twice without anyone seeing it; the plant commands take
// only the form everyone reads alike. IPv6 addresses are compared in their
// canonical text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krn {

// True when the resolver would read `host` as an IPv4 address: every part
// between dots is a number in one of its forms (decimal, 0x hexadecimal,
// octal with a leading 0) or empty.
bool IsNumericIpv4Form(std::string_view host);

// Four decimal numbers 0 to 255, without leading zeros: "10.1.4.20".
bool IsPlainIpv4(std::string_view host);

// The canonical text of an IPv6 address (lowercase, no leading zeros, the
// longest run of zero groups as "::"), an IPv4-mapped address as its IPv4
// text (the same device on a dual-stack socket); a zone ("%eth0") is kept.
// Nullopt when `host` is no IPv6 address.
std::optional<std::string> CanonicalIpv6(std::string_view host);

}  // namespace krn
