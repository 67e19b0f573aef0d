/*
 * Finds the running program's folder through /proc/self/exe, and loads a function from a library
 * with dlopen and dlsym.
 */
#include <dlfcn.h>

#include <filesystem>

#include "util/platform/shared_module.h"

namespace krn::platform {

std::string ProgramFolder() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

void* LoadSharedFunction(const std::string& path, const char* symbol, std::string& error) {
  // RTLD_NOW resolves every symbol at load time, so a library lacking one fails here and not at
  // its first call.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    error = reason ? reason : "unknown reason";
    return nullptr;
  }
  void* fn = ::dlsym(module, symbol);
  if (fn == nullptr) error = std::string("it has no ") + symbol;
  return fn;
}

}  // namespace krn::platform
