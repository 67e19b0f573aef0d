#include <fcntl.h>
#include <unistd.h>

#include "util/platform/file_descriptor.h"

namespace krn::platform {

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
  return ::read(fd, data, size);
}

void CloseDescriptor(int fd) {
  ::close(fd);
}

}  // namespace krn::platform
