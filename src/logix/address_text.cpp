#include "logix/address_text.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace krn {

namespace {

// The text built in place: the tree and the I/O list show one for every
// slot. Two elements and their bits fit easily in the buffer.
class Text {
 public:
  // "L.Data[w]"
  Text& Element(char letter, int word) {
    *p_++ = letter;
    Put(".Data[");
    p_ = std::to_chars(p_, p_ + 11, word).ptr;
    *p_++ = ']';
    return *this;
  }
  Text& Put(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
    return *this;
  }
  std::string Str() const { return std::string(buf_, static_cast<std::size_t>(p_ - buf_)); }

 private:
  char buf_[80];
  char* p_ = buf_;
};

}  // namespace

char LogixAreaLetter(uint8_t area) {
  static constexpr char kLetters[] = "*ISO";
  return area >= 1 && area <= 3 ? kLetters[area] : '?';
}

std::string FormatLogixAddress(const CopyTableEntry& entry, bool analog) {
  if (entry.Area == kAreaNone) return "Undefined";
  const char letter = LogixAreaLetter(entry.Area);
  const int offset = entry.ClxOffset;
  const int length = entry.Length;
  const int word = offset / 2;
  const bool odd = (offset % 2) != 0;

  Text t;
  if (analog)
    return t.Element(letter, word).Put(" -> ").Element(letter, (offset + length) / 2 - 1).Str();
  if (length == 1) return t.Element(letter, word).Put(odd ? ".8-15" : ".0-7").Str();
  if (length == 2 && !odd) return t.Element(letter, word).Put(".0-15").Str();
  if (length == 0) return "Undefined";
  // Every other digital span, from its first bit to its last: the byte
  // offset + length - 1 holds the last bit, in the high half of its word
  // when that byte is odd.
  const int lastByte = offset + length - 1;
  return t.Element(letter, word)
      .Put(odd ? ".8 -> " : ".0 -> ")
      .Element(letter, lastByte / 2)
      .Put(lastByte % 2 != 0 ? ".15" : ".7")
      .Str();
}

}  // namespace krn
