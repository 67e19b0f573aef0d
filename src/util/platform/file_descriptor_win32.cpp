#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "util/platform/file_descriptor.h"
#include "util/platform/utf8_paths.h"
#include "util/platform/windows_error.h"

namespace krn::platform {

int OpenForReading(const std::string& path) {
  // Windows refuses to open a folder with "access denied"; say what it is.
  const std::wstring name = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  // CreateFile rather than _open: its error tells a missing file from a
  // missing folder on the way. Others may go on reading, writing or
  // replacing the file meanwhile, as on POSIX; the handle is not inherited.
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindowsError(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    ::CloseHandle(file);
    errno = error;
  }
  return fd;
}

int EndNonBlocking(int) {
  return 0;
}

int DuplicateStandardInput() {
  const int fd = ::_dup(0);
  if (fd >= 0) ::_setmode(fd, _O_BINARY);
  return fd;
}

std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size) {
  const auto count = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  return ::_read(fd, data, count);
}

std::ptrdiff_t WriteAsIs(int fd, const char* data, std::size_t size) {
  const auto count = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  const int previous = ::_setmode(fd, _O_BINARY);
  const int written = ::_write(fd, data, count);
  const int error = errno;
  if (previous != -1) ::_setmode(fd, previous);
  errno = error;
  return written;
}

void CloseDescriptor(int fd) {
  ::_close(fd);
}

}  // namespace krn::platform
