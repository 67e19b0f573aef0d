// The device list of the plant commands: one device a line, and never the
// same device twice under another spelling, nor a line that could carry a
// control character or an over-long name into a file name or the manifest.
#include "plant/device_list.h"

#include <gtest/gtest.h>

namespace krn {
namespace {

// Runs the parser and keeps only its errors, dropping the devices and the returned flag. An empty
// result is how the tests below mean accepted.
std::vector<std::string> Errors(const std::string& text) {
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  ParseDeviceList(text, devices, errors);
  return errors;
}

TEST(DeviceListTest, EachLineIsADeviceOrRefusedWithWhatToWrite) {
  struct Accepted {
    const char* line;
    const char* host;
    uint16_t port;
    bool portGiven;
    std::vector<int> slots;
  };
  // Without a port the parser fills in 44818 and clears portGiven. Blanks around the address and a
  // # comment are dropped. A bare ::1 needs no brackets, while an IPv6 address with a port needs
  // them.
  const Accepted accepted[] = {
      {"10.1.4.20", "10.1.4.20", 44818, false, {}},
      {"10.1.4.20:2222", "10.1.4.20", 2222, true, {}},
      {"  plc-north.site  # line 4", "plc-north.site", 44818, false, {}},
      {"[2001:db8::1]:2222 3", "2001:db8::1", 2222, true, {3}},
      {"::1", "::1", 44818, false, {}},
  };
  for (const Accepted& a : accepted) {
    SCOPED_TRACE(a.line);
    std::vector<PlantDevice> devices;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseDeviceList(std::string("# plant\n\n") + a.line + "\n", devices, errors));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].at.host, a.host);
    EXPECT_EQ(devices[0].at.port, a.port);
    EXPECT_EQ(devices[0].portGiven, a.portGiven);
    EXPECT_EQ(devices[0].slots, a.slots);
    EXPECT_EQ(devices[0].line, 3);
  }
  // Ports 0 and 65536 fall outside 1 to 65535, and a module path or a malformed IPv6 is no
  // address. An IPv4 with a leading zero gets its own advice, and a bad slot token is named on its
  // own.
  const std::pair<const char*, const char*> refused[] = {
      {"10.1.4.20:0",
       "\"10.1.4.20:0\" is not a device address (host or host:port, port 1 to 65535)"},
      {"10.1.4.20:65536",
       "\"10.1.4.20:65536\" is not a device address (host or host:port, port 1 to 65535)"},
      {"ENET\\10.1.4.20",
       "\"ENET\\10.1.4.20\" is not a device address (host or host:port, port 1 to 65535)"},
      {"[1::2::3]:1",
       "\"[1::2::3]:1\" is not a device address (host or host:port, port 1 to 65535)"},
      {"010.1.4.20",
       "\"010.1.4.20\" is not a plain IPv4 address: write four decimal numbers 0 to 255 without "
       "leading zeros, such as 10.1.4.20"},
      {"10.1.4.20 3,x", "\"x\" is not a slot number 0 to 16 (write slots as 3,4)"},
  };
  for (const auto& [line, why] : refused) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Errors(std::string("# plant\n") + line + "\n"),
              std::vector<std::string>{"line 2: " + std::string(why)});
  }
  // Nothing to read is no error: the command says the list names no device.
  EXPECT_TRUE(Errors("# only a comment\n\n").empty());
}

TEST(DeviceListTest, RefusesNumericFormsOtherThanFourPlainDecimals) {
  // Each form is made of digits, dots and hex prefixes yet is not four plain decimals from 0 to
  // 255. Each is refused as an IPv4 address rather than taken as a host name, with or without a
  // port.
  const char* const forms[] = {"127.000.001.001", "0x7f.0.1.1", "0177.0.1.1",  "127.1",
                               "2130706689",      "127.0.1.1.", "127.0.1.256", "0x7f000101:2222"};
  for (const std::string form : forms) {
    SCOPED_TRACE(form);
    const auto errors = Errors("10.1.4.20\n" + form + "\n");
    ASSERT_EQ(errors.size(), 1u);
    // rfind at position 0 tests that the message begins with the quoted form; the advice after it
    // is left unchecked here.
    EXPECT_EQ(errors[0].rfind("line 2: \"" + form + "\" is not a plain IPv4 address", 0), 0u)
        << errors[0];
  }
  // Names that only look numeric in part are names.
  EXPECT_TRUE(Errors("plc-7.line4\n10.1.4.20\nabc.0x10\n").empty());
}

TEST(DeviceListTest, OneDeviceUnderTwoSpellingsIsRefused) {
  // Each second spelling names the first device: the default port against expanded IPv6, case and
  // zero padding, IPv4 against IPv4-mapped IPv6 in either form, and a host name in another case
  // with a trailing dot.
  const std::pair<const char*, const char*> pairs[] = {
      {"[::1]:44818", "[0:0:0:0:0:0:0:1]"},
      {"[2001:db8::1]:2222", "[2001:0DB8:0:0::0001]:2222"},
      {"127.0.1.1", "[::ffff:127.0.1.1]:44818"},
      {"127.0.1.1", "::ffff:7f00:101"},
      {"plc7.example", "PLC7.example."},
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(second);
    const auto errors = Errors(std::string(first) + "\n" + second + "\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "line 2: \"" + std::string(second) + "\" names the device of line 1 again");
  }
  // Distinct addresses pass, and so does one link-local address under two zones, so the zone is
  // part of what tells devices apart.
  EXPECT_TRUE(Errors("[::1]:1\n[::2]:1\n[fe80::1%eth0]:1\n[fe80::1%eth1]:1\n").empty());
  // Three malformed addresses give three errors, one for each line.
  EXPECT_EQ(Errors("[1::2::3]:1\n[12345::1]:1\n[::ffff:127.000.0.1]:1\n").size(), 3u);
}

TEST(DeviceListTest, ControlCharactersOtherThanTabAreRefused) {
  // TAB separates like a blank; a list saved on Windows ends its lines in CR LF.
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  // TABs around the address, a comment after a TAB and a CR before LF all leave the addresses as
  // written.
  ASSERT_TRUE(ParseDeviceList("\t10.1.4.20\t# line 4\r\n10.1.4.21\r\n", devices, errors));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].address, "10.1.4.20");
  EXPECT_EQ(devices[1].address, "10.1.4.21");

  // A CR inside a line is refused, unlike a CR before LF. The message shows the byte as two
  // upper-case hex digits, so ESC reads 0x1B.
  for (const char control : {'\0', '\r', '\x1b', '\x7f', '\f'}) {
    SCOPED_TRACE(static_cast<int>(control));
    const auto refused = Errors("10.1.4.20\n10.1.4.21" + std::string(1, control) + "x # y\n");
    ASSERT_EQ(refused.size(), 1u);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(control));
    EXPECT_EQ(refused[0], "line 2: the control character " + std::string(code) +
                              " cannot stand in a device list (blanks and TABs separate)");
  }
}

TEST(DeviceListTest, HostNamesLongerThan200CharactersAreRefusedWithTheLine) {
  // A host of exactly kMaxDeviceHostLength characters passes even with the longest port after it,
  // so the limit applies to the host alone.
  const std::string longest(kMaxDeviceHostLength, 'h');
  EXPECT_TRUE(Errors(longest + ":65535\n").empty());
  for (const std::size_t length : {201u, 235u, 250u}) {
    SCOPED_TRACE(length);
    const auto errors = Errors("# plant\n" + std::string(length, 'h') + "\n");
    ASSERT_EQ(errors.size(), 1u);
    // The message reports the actual length, from 201 (one over the stated limit of 200) upward.
    EXPECT_EQ(errors[0], "line 2: the host name is " + std::to_string(length) +
                             " characters long; a backup's file name holds at most 200");
  }
}

TEST(DeviceListTest, ALineMayNameItsSlotsAfterABlankOrTab) {
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  // Slots follow a blank or a TAB and are separated by commas, with optional blanks around them.
  // They come back in ascending order, whatever order the line names them in.
  ASSERT_TRUE(ParseDeviceList(
      "10.1.4.20 4,3\n10.1.4.21:2222\t16 , 0  # two\n[::1]:2222 7\n10.1.4.22\n", devices, errors))
      << errors[0];
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].address, "10.1.4.20");
  EXPECT_EQ(devices[0].slots, (std::vector<int>{3, 4}));
  EXPECT_EQ(devices[1].address, "10.1.4.21:2222");
  EXPECT_EQ(devices[1].slots, (std::vector<int>{0, 16}));
  EXPECT_EQ(devices[2].address, "[::1]:2222");
  EXPECT_EQ(devices[2].slots, (std::vector<int>{7}));
  EXPECT_TRUE(devices[3].slots.empty());

  // The whole text after the address is one slot field, so 3 4 is one bad token. Numbers outside 0
  // to 16, signs, prefixes and hex are refused, as are repeats and empty entries.
  const std::pair<const char*, const char*> refused[] = {
      {"10.1.4.20 17", "\"17\" is not a slot number 0 to 16 (write slots as 3,4)"},
      {"10.1.4.20 3,3", "slot 3 is named twice"},
      {"10.1.4.20 3,", "\"3,\" has an empty slot number (write slots as 3,4)"},
      {"10.1.4.20 3,,4", "\"3,,4\" has an empty slot number (write slots as 3,4)"},
      {"10.1.4.20 3 4", "\"3 4\" is not a slot number 0 to 16 (write slots as 3,4)"},
      {"10.1.4.20 -1", "\"-1\" is not a slot number 0 to 16 (write slots as 3,4)"},
      {"10.1.4.20 slot3", "\"slot3\" is not a slot number 0 to 16 (write slots as 3,4)"},
      {"10.1.4.20 0x3", "\"0x3\" is not a slot number 0 to 16 (write slots as 3,4)"},
  };
  for (const auto& [line, why] : refused) {
    SCOPED_TRACE(line);
    const auto told = Errors("# plant\n" + std::string(line) + "\n");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "line 2: " + std::string(why));
  }
  // One device under two lines stays refused, whatever slots each names.
  EXPECT_EQ(Errors("10.1.4.20 3\n10.1.4.20 4\n"),
            std::vector<std::string>{"line 2: \"10.1.4.20\" names the device of line 1 again"});
}

}  // namespace
}  // namespace krn
