#include "link/address_forms.h"

#include <array>
#include <cstdint>

#include "util/format.h"

namespace krn {

namespace {

using Groups = std::array<uint16_t, 8>;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A part of an IPv4 address as the resolver reads it: decimal, octal (a
// leading 0) or 0x hexadecimal.
bool IsNumberPart(std::string_view part) {
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    for (const char c : part.substr(2))
      if (HexValue(c) < 0) return false;
    return true;
  }
  for (const char c : part)
    if (!IsDigit(c)) return false;
  return true;
}

// Four plain decimal parts into four bytes.
std::optional<std::array<uint8_t, 4>> PlainIpv4Bytes(std::string_view host) {
  std::array<uint8_t, 4> bytes{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? host.find('.', at) : host.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view part = host.substr(at, dot - at);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    unsigned value = 0;
    for (const char c : part) {
      if (!IsDigit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
    at = dot + 1;
  }
  return bytes;
}

// The eight groups of an IPv6 address ("2001:db8::1", "::ffff:10.1.4.20").
std::optional<Groups> ParseIpv6(std::string_view text) {
  Groups groups{};
  std::size_t count = 0;
  std::optional<std::size_t> gap;  // where "::" stands, in groups
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    gap = 0;
    at = 2;
  } else if (!text.empty() && text[0] == ':') {
    return std::nullopt;
  }
  while (at < text.size()) {
    if (count == groups.size()) return std::nullopt;
    const std::size_t colon = text.find(':', at);
    const std::string_view part =
        text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
    if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
      // An IPv4 address in the last two groups.
      const auto bytes = PlainIpv4Bytes(part);
      if (!bytes || count > groups.size() - 2) return std::nullopt;
      groups[count++] = static_cast<uint16_t>((*bytes)[0] << 8 | (*bytes)[1]);
      groups[count++] = static_cast<uint16_t>((*bytes)[2] << 8 | (*bytes)[3]);
      break;
    }
    if (part.empty() || part.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : part) {
      const int digit = HexValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups[count++] = static_cast<uint16_t>(value);
    if (colon == std::string_view::npos) break;
    at = colon + 1;
    if (at < text.size() && text[at] == ':') {
      if (gap) return std::nullopt;
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return std::nullopt;  // a single colon at the end
    }
  }
  if (!gap) return count == groups.size() ? std::optional<Groups>(groups) : std::nullopt;
  if (count == groups.size()) return std::nullopt;  // "::" stands for at least one group
  Groups spread{};
  const std::size_t after = count - *gap;
  for (std::size_t i = 0; i < *gap; ++i) spread[i] = groups[i];
  for (std::size_t i = 0; i < after; ++i) spread[groups.size() - after + i] = groups[*gap + i];
  return spread;
}

std::string Ipv6Text(const Groups& groups) {
  // The longest run of two or more zero groups, the first of equals.
  std::size_t runAt = groups.size(), runLength = 0;
  for (std::size_t i = 0; i < groups.size();) {
    std::size_t j = i;
    while (j < groups.size() && groups[j] == 0) ++j;
    if (j - i > runLength && j - i >= 2) {
      runAt = i;
      runLength = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string text;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i == runAt) {
      text += "::";
      i += runLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ':';
    text += Format("%x", static_cast<unsigned>(groups[i]));
  }
  return text;
}

}  // namespace

bool IsNumericIpv4Form(std::string_view host) {
  if (host.empty()) return false;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dot = host.find('.', at);
    if (!IsNumberPart(host.substr(at, dot == std::string_view::npos ? dot : dot - at)))
      return false;
    if (dot == std::string_view::npos) return true;
    at = dot + 1;
  }
}

bool IsPlainIpv4(std::string_view host) {
  return PlainIpv4Bytes(host).has_value();
}

std::optional<std::string> CanonicalIpv6(std::string_view host) {
  const std::size_t percent = host.find('%');
  const std::string_view zone =
      percent == std::string_view::npos ? std::string_view() : host.substr(percent);
  const auto groups = ParseIpv6(host.substr(0, percent));
  if (!groups || zone.size() == 1) return std::nullopt;
  const Groups& g = *groups;
  const bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 &&
                      g[5] == 0xFFFF && zone.empty();
  if (mapped)
    return Format("%u.%u.%u.%u", unsigned{g[6]} >> 8, unsigned{g[6]} & 0xFFu, unsigned{g[7]} >> 8,
                  unsigned{g[7]} & 0xFFu);
  return Ipv6Text(g) + std::string(zone);
}

}  // namespace krn
