#include "link/path_text.h"

namespace krn {

std::string DevicePathText(const std::string& driver, const std::string& address) {
  return ModulePath::Device(driver, address).Text();
}

std::string ModulePathText(const std::string& driver, const std::string& address, int slot) {
  return ModulePath::Module(driver, address, static_cast<unsigned>(slot)).Text();
}

std::optional<PathParts> ParsePathText(std::string_view text) {
  return ModulePath::Parse(text);
}

}  // namespace krn
