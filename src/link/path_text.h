// Path texts as the path dialog shows them and the command line takes them:
// "DRIVER\ADDRESS" for a device, "DRIVER\ADDRESS\Backplane\SLOT" for a module
// (ENET\192.168.1.20\Backplane\3, SIM\local\Backplane\3).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krn {

struct PathParts {
  std::string driver;
  std::string address;
  std::optional<unsigned> slot;  // set for a module path
};

std::string DevicePathText(const std::string& driver, const std::string& address);
std::string ModulePathText(const std::string& driver, const std::string& address, int slot);

// Nullopt when the text is neither form (an empty driver or address, a part
// other than "Backplane", a slot that is not 0 to 255).
std::optional<PathParts> ParsePathText(std::string_view text);

}  // namespace krn
