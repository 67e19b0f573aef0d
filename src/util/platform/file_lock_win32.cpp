#include <windows.h>

#include <thread>

#include "util/platform/file_lock.h"
#include "util/platform/utf8_paths.h"

namespace krn::platform {

namespace {

constexpr std::chrono::milliseconds kRetry{50};

HANDLE AsHandle(long long bits) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(bits));
}

}  // namespace

FileLock::~FileLock() {
  Release();
}

FileLock::Result FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  const HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = path + ": could not be opened (Windows error " + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error_ = path + " is not a regular file";
    return Result::Failed;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(file));
      return Result::Locked;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kRetry, deadline - now));
  }
  CloseHandle(file);
  return Result::Busy;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  CloseHandle(AsHandle(handle_));  // closing the handle ends the lock
  handle_ = kNone;
}

}  // namespace krn::platform
