/*
 * Routes SIGINT and SIGTERM to RequestStop while a StopOnInterrupt lives, keeps the dispositions
 * it replaced in Previous and puts them back in the destructor. Every instance shares
 * stopRequested: the constructor clears it and flag() points to it.
 */
#include <csignal>

#include "util/platform/interrupt.h"

namespace krn::platform {

namespace {

std::atomic<bool> stopRequested{false};

// C linkage matches what sigaction expects of a handler. It only stores to the atomic flag, which
// is all it may do while interrupting arbitrary code.
extern "C" void RequestStop(int) {
  stopRequested.store(true);
}

}  // namespace

struct StopOnInterrupt::Previous {
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

// SA_RESETHAND puts the default back once the handler ran: the second
// Ctrl+C ends the program.
StopOnInterrupt::StopOnInterrupt() : previous_(std::make_unique<Previous>()) {
  stopRequested.store(false);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previous_->interrupt);
  sigaction(SIGTERM, &action, &previous_->terminate);
}

StopOnInterrupt::~StopOnInterrupt() {
  sigaction(SIGINT, &previous_->interrupt, nullptr);
  sigaction(SIGTERM, &previous_->terminate, nullptr);
}

const std::atomic<bool>* StopOnInterrupt::flag() const {
  return &stopRequested;
}

}  // namespace krn::platform
