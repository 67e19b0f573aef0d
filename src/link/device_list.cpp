#include "link/device_list.h"

#include <cctype>
#include <map>

#include "link/path_text.h"

namespace krn {

namespace {

constexpr const char* kEnetDriver = "ENET";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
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
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = Trimmed(line);
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const auto at = enip::ParseHostPort(line);
    if (!at || at->port == 0 || line.find_first_of(" \t\\") != std::string_view::npos) {
      errors.push_back(where + "\"" + std::string(line) +
                       "\" is not a device address (host or host:port, port 1 to 65535)");
      continue;
    }
    PlantDevice device{std::string(line), *at, GivesPort(line), number};
    const std::string keys[] = {Lowercase(at->host) + ":" + std::to_string(at->port),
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

std::string DeviceFileStem(const PlantDevice& device) {
  std::string stem = device.at.host;
  for (char& c : stem) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    if (!plain) c = '-';
  }
  if (device.portGiven) stem += "_" + std::to_string(device.at.port);
  return stem;
}

std::string BackupFileName(const PlantDevice& device, int slot, const ModuleVariant& variant) {
  return DeviceFileStem(device) + "-slot" + std::to_string(slot) + "." + variant.fileExtension;
}

std::string PlantDevicePath(const PlantDevice& device) {
  return DevicePathText(kEnetDriver, device.address);
}

std::string PlantModulePath(const PlantDevice& device, int slot) {
  return ModulePathText(kEnetDriver, device.address, slot);
}

}  // namespace krn
