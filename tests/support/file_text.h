// A file's bytes as a string, and a string written as a file's bytes. Paths
// are UTF-8, as the programs take them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "util/platform/utf8_paths.h"

namespace krn::test {

// The whole file; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's content with `text`, byte for byte.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc) << text;
}

// A file of the tests' data folder, for example "config/sample.lkw".
inline std::string DataFileText(const std::string& name) {
  return FileText(std::string(KRN_TEST_DATA_DIR) + "/" + name);
}

}  // namespace krn::test
