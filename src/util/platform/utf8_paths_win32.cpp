/*
 * Converts between UTF-8 and UTF-16 at Windows' calls, and rebuilds argv as UTF-8 from the wide
 * command line.
 */
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include "util/platform/utf8_paths.h"

namespace krn::platform {

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // Each conversion runs twice: first without a buffer to learn the length, then into a string of
  // that length. Empty text returns early because a zero length makes the call fail.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                        nullptr, nullptr);
  return utf8;
}

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.wstring());
}

Utf8Arguments::Utf8Arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  for (int i = 0; i < count; ++i) texts_.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  // The pointers are taken only once texts_ is complete, since growing the vector could move
  // strings that earlier pointers refer to. The final null ends argv as C requires.
  for (std::string& t : texts_) pointers_.push_back(t.data());
  pointers_.push_back(nullptr);
  argc = count;
  // argv now points into pointers_, so this object must outlive every use of argv.
  argv = pointers_.data();
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace krn::platform
