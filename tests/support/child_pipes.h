// What both forms of ChildProcess (process_runner.h on POSIX,
// child_process_win32.h on Windows) keep alike: the read ends of the child's
// stdout and stderr, and why a start failed.
#pragma once

#include <string>

#include "util/platform/file_descriptor.h"

namespace krn::test {

class ChildPipes {
 public:
  // Where the child's stderr goes: a pipe the test reads, or the test's own
  // stderr (a long-running server whose diagnostics belong in the test log).
  enum class Stderr { kCaptured, kInherited };

  ChildPipes(const ChildPipes&) = delete;
  ChildPipes& operator=(const ChildPipes&) = delete;

  // The read ends of the child's stdout and (when captured) stderr; -1 once
  // closed.
  int OutFd() const { return out_; }
  int ErrFd() const { return err_; }
  void CloseOut() { CloseFd(out_); }
  void CloseErr() { CloseFd(err_); }
  const std::string& error() const { return error_; }

 protected:
  ChildPipes() = default;
  ~ChildPipes() {
    CloseOut();
    CloseErr();
  }
  bool Failed(const std::string& message) {
    error_ = message;
    return false;
  }

  int out_ = -1;
  int err_ = -1;

 private:
  static void CloseFd(int& fd) {
    if (fd >= 0) platform::CloseDescriptor(fd);
    fd = -1;
  }

  std::string error_;
};

}  // namespace krn::test
