// An exclusive lock on a file that the operating system releases when the
// process ends, however it ends (a crash or SIGKILL included): flock on
// POSIX, LockFileEx on Windows. The file is created when missing and never
// truncated; a link or anything but a regular file is refused.
#pragma once

#include <chrono>
#include <string>

namespace krn::platform {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result { Locked, Busy, Failed };

  // Takes the lock on `path`, trying again until `wait` has passed while
  // another process holds it. Failed with error() set when the file cannot
  // be opened.
  Result Acquire(const std::string& path, std::chrono::milliseconds wait);
  void Release();
  bool held() const { return handle_ != kNone; }
  const std::string& error() const { return error_; }

 private:
  static constexpr long long kNone = -1;
  long long handle_ = kNone;  // a descriptor, or a HANDLE's bits
  std::string error_;
};

}  // namespace krn::platform
