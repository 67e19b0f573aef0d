// Opening a file for reading with the system's error number kept, so the
// document can tell "not found" from "access denied" and so on. Only files
// are opened: a folder, a device, a FIFO or a socket is refused (a FIFO
// without a writer is never waited for), and so is a file larger than
// kMaxInputFileSize.
#pragma once

#include <cstddef>
#include <string>

#include "config/file_status.h"

namespace krn {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // A folder gives EISDIR, anything else that is not a file kFileNotRegular.
  FileStatus Open(const std::string& path);
  // Standard input, whatever it is; its reader must bound what it reads.
  FileStatus OpenStandardInput();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads at most `limit` + 1 bytes of `path` into `out`, so a caller can tell a
// file above its limit (out.size() > limit) without reading all of it. The
// path "-" is not special here.
FileStatus ReadFileHead(const std::string& path, std::string& out, std::size_t limit);
// The same from an open file descriptor.
FileStatus ReadHead(int fd, std::string& out, std::size_t limit);

}  // namespace krn
