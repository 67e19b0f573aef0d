// How a plant backup names each module's file, and the way back: the device
// part of the name comes from the device list's line ("<host>" or, when the
// line gives a port, "<host>_<port>"), then "-slot<N>" and the program's
// file extension: "10.1.4.20-slot3.lkw", "10.1.4.30_2222-slot16.pcw".
#pragma once

#include <optional>
#include <string>

#include "config/module_variant.h"
#include "plant/device_list.h"

namespace krn {

// The part of a backup's name that names the device: "<host>" or
// "<host>_<port>", with every character other than letters, digits, '.' and
// '-' (the colons of an IPv6 address) turned into '-'.
std::string DeviceFileStem(const PlantDevice& device);

// "<stem>-slot<N>.<lkw|pcw>".
std::string BackupFileName(const PlantDevice& device, int slot, const ModuleVariant& variant);

// The stem and the slot of a backup's name, as BackupFileName wrote them:
// a stem that is not empty, a slot 0 to 16 in plain decimal (no sign, no
// leading zero) and the variant's extension. Nullopt for any other name (the
// manifest, the other program's backups, a file someone left there).
struct BackupName {
  std::string stem;
  int slot = 0;
};
std::optional<BackupName> ParseBackupFileName(const std::string& name,
                                              const ModuleVariant& variant);

// The backup file of a module path ("ENET\10.1.4.20:2222\Backplane\3" ->
// "10.1.4.20_2222-slot3.lkw"); nullopt when the text is no ENET module path.
std::optional<std::string> BackupNameOfPath(const std::string& path, const ModuleVariant& variant);
// The module path a backup name stands for, read back from the name: exact
// for host names and IPv4 addresses (an IPv6 address's colons became '-').
std::optional<std::string> PathOfBackupName(const std::string& name, const ModuleVariant& variant);

}  // namespace krn
