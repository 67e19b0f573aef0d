/*
 * Finds the program's folder from its module file name and loads a function with LoadLibraryExW. A
 * load failure becomes the system's own message text.
 */
#include <windows.h>

#include <string>

#include "util/platform/shared_module.h"
#include "util/platform/utf8_paths.h"

namespace krn::platform {

namespace {

// Trims the trailing line break, spaces and final period from the system text. When there is no
// text, it falls back to "Windows error" and the code.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? Utf8FromWide(std::wstring(text, n)) : "";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the name was cut short. The buffer then doubles and
    // the call repeats: MAX_PATH, then twice that, and so on.
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::string() : Utf8FromWide(path.substr(0, separator));
}

void* LoadSharedFunction(const std::string& path, const char* symbol, std::string& error) {
  HMODULE module =
      ::LoadLibraryExW(WideFromUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error = SystemMessage(::GetLastError());
    return nullptr;
  }
  void* fn = reinterpret_cast<void*>(::GetProcAddress(module, symbol));
  if (fn == nullptr) error = std::string("it has no ") + symbol;
  return fn;
}

}  // namespace krn::platform
