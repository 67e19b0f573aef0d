// The device list of the plant commands: one device address a line, "host"
// or "host:port" ("[v6]:port" for IPv6), optionally followed (after a blank
// or TAB) by the module slots to read, comma-separated ("10.1.4.20 3,4");
// '#' starts a comment, blank lines are skipped. Each device's backups are
// named after the line (backup_file_name.h), so two lines whose backups
// would share a name are one device named twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "link/enip/host_port.h"
#include "link/module_path.h"

namespace krn {

// The longest host a list may name: every backup's name and the name of its
// temporary file then fit the 255 bytes of a file name.
inline constexpr std::size_t kMaxDeviceHostLength = 200;
// The last slot a line may name: the chassis's last.
inline constexpr int kDeviceLastSlot = ModulePath::kLastSlot;

struct PlantDevice {
  std::string address;  // as the line gives it: "10.1.4.20" or "10.1.4.20:2222"
  enip::HostPort at;    // the port filled in (44818 when the line gives none)
  bool portGiven = false;
  int line = 0;  // in the list file, from 1
  // The slots the line names, in slot order: only these are read, the
  // others not probed. Empty: every slot is probed.
  std::vector<int> slots = {};
};

// Every device of the list, in list order. False with one message per
// faulty line in `errors` ("line 4: ..."): an address that is not host or
// host:port, port 0, a numeric IPv4 form other than four plain decimal
// numbers (leading zeros, hexadecimal or octal parts, fewer parts), a host
// longer than kMaxDeviceHostLength, a control character other than TAB, a
// slot list with a slot outside 0..kDeviceLastSlot, a slot named twice, an
// empty item or anything but slot numbers and commas, or a
// device that an earlier line already names (IPv6 addresses compared in
// their canonical form, host names whatever their letter case).
bool ParseDeviceList(std::string_view text, std::vector<PlantDevice>& devices,
                     std::vector<std::string>& errors);

// "ENET\<address>" and "ENET\<address>\Backplane\<slot>", the address as the
// line gives it.
std::string PlantDevicePath(const PlantDevice& device);
std::string PlantModulePath(const PlantDevice& device, int slot);

}  // namespace krn
