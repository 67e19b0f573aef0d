#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/platform/file_descriptor.h"

namespace krn::platform {

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int EndNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int DuplicateStandardInput() {
  return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
  return ::read(fd, data, size);
}

std::ptrdiff_t WriteAsIs(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}

void CloseDescriptor(int fd) {
  ::close(fd);
}

}  // namespace krn::platform
