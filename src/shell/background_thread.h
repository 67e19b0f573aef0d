// Threads of the desktop programs that may outlive their window: module work
// and the path browser's probes. Each owns what it touches, so it can be
// left to end by itself (a module that stopped answering holds a request
// until its time-out); the program does not wait for them when it ends.
#pragma once

#include <functional>

namespace krn::shell {

// Runs `work` on a thread of its own, not joined.
void StartBackgroundThread(std::function<void()> work);
// How many such threads have not finished yet.
int BackgroundThreadsRunning();

}  // namespace krn::shell
