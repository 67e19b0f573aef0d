// A function from a shared library loaded at run time (dlopen on POSIX,
// LoadLibrary on Windows), and the folder of the running program that such
// a library is found beside.
#pragma once

#include <string>

namespace krn::platform {

// The folder that holds the running program; empty when it cannot be told.
std::string ProgramFolder();

// Loads the library at `path` (it stays loaded) and returns its function
// `symbol`; nullptr with the reason in `error` when either fails.
void* LoadSharedFunction(const std::string& path, const char* symbol, std::string& error);

}  // namespace krn::platform
