// Checked number parsing for every text a user or a file gives us: the whole
// text must be a number, within the field's range. Nothing is guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace krn {

// A decimal number 0..max; with `allowHex`, "0x" or "0X" then hex digits.
std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max, bool allowHex = false);

// The same, into `value`; false (and `value` unchanged) when the text is no such number.
bool ParseUnsigned(std::string_view text, uint32_t max, unsigned& value, bool allowHex = false);

}  // namespace krn
