/*
 * On POSIX, file names and arguments already are UTF-8 bytes, so every conversion passes its text
 * through unchanged.
 */
#include "util/platform/utf8_paths.h"

namespace krn::platform {

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

Utf8Arguments::Utf8Arguments(int& argc, char**& argv) {
  (void)argc;
  (void)argv;
}

}  // namespace krn::platform
