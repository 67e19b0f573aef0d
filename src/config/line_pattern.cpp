#include "config/line_pattern.h"

#include <algorithm>

namespace krn {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a number at line[i...]; `width` 0 means no limit. False when no digit
// could be read. `wrapped` tells a value outside 0 .. 2^32 - 1.
bool ReadNumber(std::string_view line, std::size_t& i, char conversion, std::size_t width,
                uint32_t& value, bool& wrapped) {
  const std::size_t limit = width == 0 ? line.size() : std::min(line.size(), i + width);
  std::size_t pos = i;
  bool negative = false;
  const unsigned base = conversion == 'x' ? 16 : 10;
  if (base == 10 && pos < limit && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    ++pos;
  }
  uint32_t v = 0;
  bool overflow = false;
  const std::size_t first = pos;
  for (; pos < limit; ++pos) {
    const int d = HexDigit(line[pos]);
    if (d < 0 || d >= static_cast<int>(base)) break;
    const uint64_t next = uint64_t{v} * base + static_cast<uint32_t>(d);
    overflow = overflow || next > UINT32_MAX;
    v = static_cast<uint32_t>(next);
  }
  if (pos == first) return false;
  value = negative ? 0u - v : v;
  wrapped = overflow || (negative && v != 0);
  i = pos;
  return true;
}

}  // namespace

PatternMatch MatchPattern(std::string_view line, std::string_view pattern, uint32_t* values,
                          int capacity, NumberToken* tokens) {
  PatternMatch m;
  std::size_t i = 0;
  std::size_t p = 0;
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == ' ') {
      while (i < line.size() && IsFileSpace(line[i])) ++i;
      ++p;
      continue;
    }
    if (c == '%' && p + 1 < pattern.size()) {
      ++p;
      std::size_t width = 0;
      while (p < pattern.size() && pattern[p] >= '0' && pattern[p] <= '9')
        width = width * 10 + static_cast<std::size_t>(pattern[p++] - '0');
      const char conversion = p < pattern.size() ? pattern[p++] : 'd';
      while (i < line.size() && IsFileSpace(line[i])) ++i;
      uint32_t value = 0;
      bool wrapped = false;
      const std::size_t begin = i;
      if (!ReadNumber(line, i, conversion, width, value, wrapped)) {
        m.end = i;
        return m;
      }
      if (m.stored < capacity) {
        if (tokens != nullptr) tokens[m.stored] = {begin, i, wrapped};
        values[m.stored++] = value;
      }
      continue;
    }
    if (i >= line.size() || line[i] != c) {
      m.end = i;
      return m;
    }
    ++i;
    ++p;
  }
  m.complete = true;
  m.end = i;
  return m;
}

}  // namespace krn
