#include "link/path_text.h"

#include <vector>

#include "util/number_text.h"

namespace krn {

std::string DevicePathText(const std::string& driver, const std::string& address) {
  return driver + "\\" + address;
}

std::string ModulePathText(const std::string& driver, const std::string& address, int slot) {
  return DevicePathText(driver, address) + "\\Backplane\\" + std::to_string(slot);
}

std::optional<PathParts> ParsePathText(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find('\\');
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  if (parts.size() != 2 && parts.size() != 4) return std::nullopt;
  if (parts[0].empty() || parts[1].empty()) return std::nullopt;
  PathParts result{std::string(parts[0]), std::string(parts[1]), std::nullopt};
  if (parts.size() == 4) {
    unsigned slot = 0;
    if (parts[2] != "Backplane" || !ParseUnsigned(parts[3], 255, slot)) return std::nullopt;
    result.slot = slot;
  }
  return result;
}

}  // namespace krn
