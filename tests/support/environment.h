// Setting and removing the test's environment variables (inherited by the
// programs it starts): setenv on POSIX, _putenv_s on Windows.
#pragma once

#include <cstdlib>
#include <string>

namespace krn::test {

inline void SetEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const std::string& name) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), "");  // an empty value removes it
#else
  ::unsetenv(name.c_str());
#endif
}

}  // namespace krn::test
