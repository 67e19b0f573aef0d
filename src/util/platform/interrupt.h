// Ctrl+C during a long command: while a StopOnInterrupt lives, the first
// interrupt (SIGINT or SIGTERM; Ctrl+C, Ctrl+Break or the console closing on
// Windows) only raises its flag, so the command can end cleanly; a second one
// ends the program at once, as usual.
#pragma once

#include <atomic>
#include <memory>

namespace krn::platform {

class StopOnInterrupt {
 public:
  StopOnInterrupt();
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  const std::atomic<bool>* flag() const;
  bool stopped() const { return flag()->load(); }

 private:
  struct Previous;  // the handlers to put back
  std::unique_ptr<Previous> previous_;
};

}  // namespace krn::platform
