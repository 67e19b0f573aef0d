// Path texts in the words of their first users: thin forms of ModulePath
// (link/module_path.h), which reads and writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/module_path.h"

namespace krn {

using PathParts = ModulePath;

std::string DevicePathText(const std::string& driver, const std::string& address);
std::string ModulePathText(const std::string& driver, const std::string& address, int slot);

// ModulePath::Parse.
std::optional<PathParts> ParsePathText(std::string_view text);

}  // namespace krn
