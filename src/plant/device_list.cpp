#include "plant/device_list.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "link/address_forms.h"
#include "link/module_path.h"
#include "plant/backup_file_name.h"
#include "util/format.h"
#include "util/number_text.h"

namespace krn {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A port after the host: "h:p" or "[v6]:p", not the colons of a bare IPv6
// address (which ParseHostPort takes as a host without a port).
bool GivesPort(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  if (text.front() == '[') return colon > 0 && text[colon - 1] == ']';
  return text.find(':') == colon;
}

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A host name as the resolver compares it: letter case and one final dot
// make no difference.
std::string HostKey(std::string host) {
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  return Lowercase(std::move(host));
}

// A control character other than TAB (which separates like a blank): no
// address holds one, and it must not travel on into a file name, a request
// or the manifest.
std::optional<unsigned> FirstControlCharacter(std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '	') || byte == 0x7F) return byte;
  }
  return std::nullopt;
}

// The slots a line names after its address: "3" or "3,4" (blanks may stand
// around a comma). Empty `why` on success; the slots come back in slot order.
std::vector<int> ParseSlotList(std::string_view text, std::string& why) {
  std::vector<int> slots;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = Trimmed(text.substr(start, comma - start));
    if (item.empty()) {
      why = "\"" + std::string(text) + "\" has an empty slot number (write slots as 3,4)";
      return {};
    }
    const auto slot = ParseUnsigned(item, kDeviceLastSlot);
    if (!slot) {
      why = "\"" + std::string(item) + "\" is not a slot number 0 to " +
            std::to_string(kDeviceLastSlot) + " (write slots as 3,4)";
      return {};
    }
    if (std::find(slots.begin(), slots.end(), static_cast<int>(*slot)) != slots.end()) {
      why = "slot " + std::to_string(*slot) + " is named twice";
      return {};
    }
    slots.push_back(static_cast<int>(*slot));
    if (comma == text.size()) break;
    start = comma + 1;
  }
  std::sort(slots.begin(), slots.end());
  return slots;
}

}  // namespace

bool ParseDeviceList(std::string_view text, std::vector<PlantDevice>& devices,
                     std::vector<std::string>& errors) {
  devices.clear();
  errors.clear();
  std::map<std::string, int> lineOf;  // device (host:port) and file stem to its line
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // A list saved on Windows ends its lines in CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const auto control = FirstControlCharacter(line)) {
      errors.push_back(
          where + Format("the control character 0x%02X cannot stand in a device list", *control) +
          " (blanks and TABs separate)");
      continue;
    }
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = Trimmed(line);
    if (line.empty()) continue;
    // The address, then (after a blank or TAB) the slots, if any.
    std::vector<int> slots;
    if (const auto gap = line.find_first_of(" \t"); gap != std::string_view::npos) {
      std::string why;
      slots = ParseSlotList(Trimmed(line.substr(gap)), why);
      if (!why.empty()) {
        errors.push_back(where + why);
        continue;
      }
      line = line.substr(0, gap);
    }
    const auto at = enip::ParseHostPort(line);
    const bool ipv6 = at && at->host.find(':') != std::string::npos;
    const std::optional<std::string> canonical = ipv6 ? CanonicalIpv6(at->host) : std::nullopt;
    if (!at || at->port == 0 || line.find_first_of(" \t\\") != std::string_view::npos ||
        (ipv6 && !canonical)) {
      errors.push_back(where + "\"" + std::string(line) +
                       "\" is not a device address (host or host:port, port 1 to 65535)");
      continue;
    }
    if (!ipv6 && IsNumericIpv4Form(at->host) && !IsPlainIpv4(at->host)) {
      errors.push_back(where + "\"" + std::string(line) +
                       "\" is not a plain IPv4 address: write four decimal numbers 0 to 255 "
                       "without leading zeros, such as 10.1.4.20");
      continue;
    }
    if (at->host.size() > kMaxDeviceHostLength) {
      errors.push_back(where + "the host name is " + std::to_string(at->host.size()) +
                       " characters long; a backup's file name holds at most " +
                       std::to_string(kMaxDeviceHostLength));
      continue;
    }
    PlantDevice device{std::string(line), *at, GivesPort(line), number, std::move(slots)};
    const std::string host = canonical ? *canonical : HostKey(at->host);
    const std::string keys[] = {host + ":" + std::to_string(at->port),
                                "file " + Lowercase(DeviceFileStem(device))};
    bool repeated = false;
    for (const std::string& key : keys) {
      const auto [it, inserted] = lineOf.emplace(key, number);
      if (!inserted && !repeated) {
        errors.push_back(where + "\"" + std::string(line) + "\" names the device of line " +
                         std::to_string(it->second) + " again");
        repeated = true;
      }
    }
    if (!repeated) devices.push_back(std::move(device));
  }
  return errors.empty();
}

std::string PlantDevicePath(const PlantDevice& device) {
  return ModulePath::Device(ModulePath::kEnetDriver, device.address).Text();
}

std::string PlantModulePath(const PlantDevice& device, int slot) {
  return ModulePath::Module(ModulePath::kEnetDriver, device.address, static_cast<unsigned>(slot))
      .Text();
}

}  // namespace krn
