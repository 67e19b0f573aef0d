#include <windows.h>

#include "util/platform/interrupt.h"

namespace krn::platform {

namespace {

std::atomic<bool> stopRequested{false};

// Windows calls the handler on a thread of its own. The first event is
// taken; any later one goes on to the default handler, which ends the
// program.
BOOL WINAPI RequestStop(DWORD) {
  return stopRequested.exchange(true) ? FALSE : TRUE;
}

}  // namespace

struct StopOnInterrupt::Previous {};

StopOnInterrupt::StopOnInterrupt() : previous_(std::make_unique<Previous>()) {
  stopRequested.store(false);
  ::SetConsoleCtrlHandler(RequestStop, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() {
  ::SetConsoleCtrlHandler(RequestStop, FALSE);
}

const std::atomic<bool>* StopOnInterrupt::flag() const {
  return &stopRequested;
}

}  // namespace krn::platform
