#include "config/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "util/platform/file_descriptor.h"

namespace krn {

InputFile::~InputFile() {
  if (fd_ >= 0) platform::CloseDescriptor(fd_);
}

FileStatus InputFile::Open(const std::string& path) {
  if (fd_ >= 0) platform::CloseDescriptor(fd_);
  fd_ = -1;
  if (path.empty()) return FileStatus::Failed(FileStage::Open, ENOENT);
  const int fd = platform::OpenForReading(path);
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
    error = platform::EndNonBlocking(fd);
  }
  if (error != 0) {
    platform::CloseDescriptor(fd);
    return FileStatus::Failed(FileStage::Open, error);
  }
  fd_ = fd;
  return FileStatus::Ok();
}

FileStatus InputFile::OpenStandardInput() {
  if (fd_ >= 0) platform::CloseDescriptor(fd_);
  fd_ = platform::DuplicateStandardInput();
  if (fd_ < 0) return FileStatus::Failed(FileStage::Open, errno);
  return FileStatus::Ok();
}

FileStatus ReadHead(int fd, std::string& out, std::size_t limit) {
  const std::size_t want = limit + 1;
  // Grown as the data comes: a limit of megabytes costs nothing for the
  // small files most reads are.
  constexpr std::size_t kChunk = 64 * 1024;
  out.clear();
  std::size_t have = 0;
  while (have < want) {
    const std::size_t room = std::min(kChunk, want - have);
    out.resize(have + room);
    const std::ptrdiff_t n = platform::ReadSome(fd, out.data() + have, room);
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
