/*
 * Maps in both directions between a device and slot and the name of the backup file that holds
 * that module. DeviceFileStem and BackupFileName build names, and ParseBackupFileName reads them
 * back. BackupNameOfPath and PathOfBackupName link those names to module path texts through
 * ParsePathText and ModulePathText.
 */
#include "plant/backup_file_name.h"

#include <cctype>
#include <vector>

#include "link/module_path.h"
#include "link/path_text.h"
#include "util/number_text.h"

namespace krn {

namespace {

constexpr std::string_view kSlotMark = "-slot";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string DeviceFileStem(const PlantDevice& device) {
  std::string stem = device.at.host;
  for (char& c : stem) {
    // Every character other than letters, digits, '.' and '-' becomes '-', '_' included, so the
    // only '_' in a written stem is the port separator that PathOfBackupName splits at.
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    if (!plain) c = '-';
  }
  // A port is added only when the device line gave one.
  if (device.portGiven) stem += "_" + std::to_string(device.at.port);
  return stem;
}

std::string BackupFileName(const PlantDevice& device, int slot, const ModuleVariant& variant) {
  return DeviceFileStem(device) + std::string(kSlotMark) + std::to_string(slot) + "." +
         variant.fileExtension;
}

std::optional<BackupName> ParseBackupFileName(const std::string& name,
                                              const ModuleVariant& variant) {
  const std::string tail = "." + variant.fileExtension;
  // The last "-slot" is taken as the marker, so a stem may itself contain "-slot".
  const auto mark = name.rfind(kSlotMark);
  // A mark at 0 would leave an empty stem. The length test rejects names where the marker and the
  // extension overlap; an exact fit leaves an empty number, which is rejected below.
  if (mark == std::string::npos || mark == 0 || !EndsWith(name, tail) ||
      mark + kSlotMark.size() + tail.size() >= name.size() + 1)
    return std::nullopt;
  const std::size_t first = mark + kSlotMark.size();
  const std::string number = name.substr(first, name.size() - tail.size() - first);
  const auto slot = ParseUnsigned(number, kDeviceLastSlot);
  // Only the form BackupFileName writes: "-slot03" names no backup.
  if (!slot || number.empty() || number != std::to_string(*slot)) return std::nullopt;
  // Example: "plc-a-slot3.<extension>" gives stem "plc-a" and slot 3.
  return BackupName{name.substr(0, mark), static_cast<int>(*slot)};
}

std::optional<std::string> BackupNameOfPath(const std::string& path, const ModuleVariant& variant) {
  const auto parts = ParsePathText(path);
  if (!parts || parts->driver != ModulePath::kEnetDriver || !parts->slot) return std::nullopt;
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  // An address only: a device line's slot list is no part of a path.
  if (!ParseDeviceList(parts->address, devices, errors) || devices.size() != 1 ||
      !devices.front().slots.empty())
    return std::nullopt;
  return BackupFileName(devices.front(), static_cast<int>(*parts->slot), variant);
}

std::optional<std::string> PathOfBackupName(const std::string& name, const ModuleVariant& variant) {
  const auto parsed = ParseBackupFileName(name, variant);
  if (!parsed) return std::nullopt;
  std::string address = parsed->stem;
  // Splits at the last '_'. The text after it must be a port of at most 65535 and comes back as
  // "host:port"; with no '_', the stem is the whole address.
  if (const auto underscore = address.rfind('_'); underscore != std::string::npos) {
    const std::string port = address.substr(underscore + 1);
    if (!ParseUnsigned(port, 65535)) return std::nullopt;
    address = address.substr(0, underscore) + ":" + port;
  }
  return ModulePathText(std::string(ModulePath::kEnetDriver), address, parsed->slot);
}

}  // namespace krn
