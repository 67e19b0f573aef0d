#include "config/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace krn {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileStatus InputFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (path.empty()) return FileStatus::Failed(FileStage::Open, ENOENT);
  // Non-blocking, so that opening a FIFO nobody writes to returns at once;
  // it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileStatus::Failed(FileStage::Open, errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = kFileNotRegular;
  } else if (static_cast<unsigned long long>(st.st_size) > kMaxInputFileSize) {
    error = kFileTooLarge;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return FileStatus::Failed(FileStage::Open, error);
  }
  fd_ = fd;
  return FileStatus::Ok();
}

FileStatus InputFile::OpenStandardInput() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return FileStatus::Failed(FileStage::Open, errno);
  return FileStatus::Ok();
}

FileStatus ReadHead(int fd, std::string& out, std::size_t limit) {
  const std::size_t want = limit + 1;
  out.resize(want);
  std::size_t have = 0;
  while (have < want) {
    const ssize_t n = ::read(fd, out.data() + have, want - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      out.clear();
      return FileStatus::Failed(FileStage::Read, error);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return FileStatus::Ok();
}

FileStatus ReadFileHead(const std::string& path, std::string& out, std::size_t limit) {
  out.clear();
  InputFile file;
  if (auto status = file.Open(path); !status.ok()) return status;
  return ReadHead(file.Fd(), out, limit);
}

}  // namespace krn
