/*
 * Creates a file with CREATE_NEW, which fails on any existing name, writes the data in pieces and
 * deletes the file when a write fails.
 */
#include <windows.h>

#include <algorithm>

#include "util/platform/new_file.h"
#include "util/platform/utf8_paths.h"

namespace krn::platform {

bool WriteNewFile(const std::string& path, std::string_view data, std::string& error) {
  const std::wstring wide = WideFromUtf8(path);
  // Share mode 0 keeps other openers out until the handle closes.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": could not be made (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    // WriteFile takes a DWORD count, so at most 1 GiB goes per call: a 3 GiB text takes three
    // calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    // A call that writes zero bytes counts as a failure. This means each pass either makes
    // progress or stops the loop.
    ok = WriteFile(file, data.data() + done, chunk, &written, nullptr) != 0 && written > 0;
    done += written;
  }
  if (!ok)
    error = path + ": could not be written (Windows error " + std::to_string(GetLastError()) + ")";
  CloseHandle(file);
  if (!ok) DeleteFileW(wide.c_str());
  return ok;
}

bool SyncFileSystemOf(const std::string& path) {
  (void)path;
  return true;
}

}  // namespace krn::platform
