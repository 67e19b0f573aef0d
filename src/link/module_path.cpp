#include "link/module_path.h"

#include <vector>

#include "util/number_text.h"

namespace krn {

ModulePath ModulePath::Device(std::string_view driver, std::string_view address) {
  return {std::string(driver), std::string(address), std::nullopt};
}

ModulePath ModulePath::Module(std::string_view driver, std::string_view address, unsigned slot) {
  return {std::string(driver), std::string(address), slot};
}

std::optional<ModulePath> ModulePath::Parse(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find('\\');
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  if (parts.size() != 2 && parts.size() != 4) return std::nullopt;
  if (parts[0].empty() || parts[1].empty()) return std::nullopt;
  ModulePath path = Device(parts[0], parts[1]);
  if (parts.size() == 4) {
    if (parts[2] != kBackplane) return std::nullopt;
    path.slot = ParseUnsigned(parts[3], kLastRouteSlot);
    if (!path.slot) return std::nullopt;
  }
  return path;
}

std::string ModulePath::DeviceText() const {
  return driver + "\\" + address;
}

std::string ModulePath::Text() const {
  if (!slot) return DeviceText();
  return DeviceText() + "\\" + std::string(kBackplane) + "\\" + std::to_string(*slot);
}

}  // namespace krn
