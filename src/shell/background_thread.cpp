#include "shell/background_thread.h"

#include <atomic>
#include <thread>

namespace krn::shell {
namespace {

std::atomic<int> running{0};

}  // namespace

void StartBackgroundThread(std::function<void()> work) {
  ++running;
  std::thread([work = std::move(work)]() mutable {
    work();
    // What the work owned goes before the count says it ended.
    work = nullptr;
    --running;
  }).detach();
}

int BackgroundThreadsRunning() {
  return running.load();
}

}  // namespace krn::shell
