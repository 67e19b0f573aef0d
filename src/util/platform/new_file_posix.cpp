/*
 * Creates a file that must not exist yet and writes it whole, removing it on any failure.
 * Separately, it flushes the file system of a folder before a caller makes its files visible.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/platform/new_file.h"

namespace krn::platform {

bool WriteNewFile(const std::string& path, std::string_view data, std::string& error) {
  // With O_CREAT, O_EXCL fails on any existing name, a link included, so no file is ever
  // overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* at = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop resumes where it stopped and retries
    // after a signal. A zero return counts as EIO.
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path + ": " + std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // close can report a write error that was deferred until now, so the file is removed then too.
  if (::close(fd) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool SyncFileSystemOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
#ifdef __linux__
  const bool ok = ::syncfs(fd) == 0;
#else
  const bool ok = ::fsync(fd) == 0;
#endif
  ::close(fd);
  return ok;
}

}  // namespace krn::platform
