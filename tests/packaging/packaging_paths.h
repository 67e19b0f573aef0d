// Where the tests find the package's files and the tools an administrator
// uses on them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace krn::test {

// The full path of `program` on PATH; empty when it is not installed.
inline std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A file the build made for the package (under build/share), for example
// "man/man1/krnsim.1.gz".
inline std::string SharePath(const std::string& name) {
  return std::string(KRN_SHARE_DIR) + "/" + name;
}

}  // namespace krn::test
