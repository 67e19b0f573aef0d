#include "util/number_text.h"

#include <charconv>

namespace krn {

std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max, bool allowHex) {
  int base = 10;
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (ec != std::errc() || ptr != end || value > max) return std::nullopt;
  return value;
}

bool ParseUnsigned(std::string_view text, uint32_t max, unsigned& value, bool allowHex) {
  const auto parsed = ParseUnsigned(text, max, allowHex);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

}  // namespace krn
