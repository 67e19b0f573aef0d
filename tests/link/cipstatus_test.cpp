// The text of a CIP error status in its three forms: a fixed text, a text
// with the extended status's value, and the extended status line before a
// text looked up by it; and the words for a status no row names.
#include "link/cipstatus.h"

#include <gtest/gtest.h>

#include <string>

namespace krn {
namespace {

struct Case {
  uint32_t status;
  uint16_t extended;
  const char* expected;
};

const Case kCases[] = {
    // A fixed text: no extended line, whatever the extended status.
    {0x08, 9, "General Status 08\r\nConnection Manager - Unsupported Service\""},
    // The extended status as an offset, in decimal.
    {0x09, 65535, "General Status 09\r\nError in Data Segment at ofs 65535\""},
    // The extended line (four lowercase hex digits), then the row it names.
    {0x01, 0x0312,
     "General Status 01\r\nExtended Status 0312\r\n\"Link Address specified in Port Segment Not "
     "Available\""},
    {0x25, 0x0114,
     "General Status 25\r\nExtended Status 0114\r\n\"Key segment Vendor Id or Product Code "
     "Mismatch\""},
    {0x06, 0xABCD, "General Status 06\r\nExtended Status abcd\r\n\"Vendor Specific Error abcd\""},
    // An extended status the general status's table does not name.
    {0x01, 0x0112, "General Status 01\r\nExtended Status 0112\r\n\"Unknown Extended Status\""},
    // A general status no table names.
    {0xFF, 0, "General Status ff\r\nExtended Status 0000\r\n\"Unknown General Status\""},
    // Only the low byte of the status word is the general status.
    {0x4D0, 1, "General Status d0\r\nExtended Status 0001\r\n\"Connection Closed\""},
};

TEST(CipStatusText, EachFormOfTheText) {
  for (const auto& c : kCases)
    EXPECT_EQ(CipStatusText(c.status, c.extended), c.expected)
        << std::hex << c.status << " " << c.extended;
}

}  // namespace
}  // namespace krn
