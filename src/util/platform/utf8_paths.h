// Text in the program is UTF-8 on every system, file names included (what
// the desktop programs take from Qt, what the command line gets from
// Utf8Arguments). Windows' own calls take UTF-16: these convert at that
// border, so a file named in any script opens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace krn::platform {

// A std::filesystem path of a UTF-8 file name, and the UTF-8 name of a path
// (on Windows the C++ library's own char conversions are not UTF-8 both ways).
std::filesystem::path PathFromUtf8(const std::string& name);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
#endif

// The program's arguments as UTF-8: on Windows taken again from the wide
// command line (argv holds them in the code page, losing what it cannot
// show), with the console's output set to UTF-8; unchanged elsewhere. The
// object keeps the texts argv then points to.
class Utf8Arguments {
 public:
  Utf8Arguments(int& argc, char**& argv);

 private:
#ifdef _WIN32
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
#endif
};

}  // namespace krn::platform
