// How the window stops module work that runs on the worker thread: the
// user's Cancel of a step that can be cancelled, or the window going. A stop
// takes effect at once: the request under way is not waited for
// (CancellableDtl) and the worker's waits end. Once a download begins to
// clear the module, only the window going stops it, and the window asks
// first (CMainFrame::closeEvent).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace krn::shell {

class ModuleWorkStop {
 public:
  // Window's thread, before a job starts: nothing stopped, nothing written.
  void Reset();

  // Worker: the step shown from now on can (or cannot) be cancelled.
  void SetStepCancellable(bool cancellable);
  // Window's thread: the user cancelled the step shown. Honoured while the
  // step shown can be cancelled.
  void Cancel();
  bool CancelRequested() const;

  // Worker: the download is about to clear the module; from here until the
  // job ends the module may hold no configuration.
  void BeginWriting();
  bool Writing() const;

  // Window's thread: the window goes; every request and wait ends.
  void Abandon();
  // The same, unless the download has begun writing the module: then
  // nothing changes and the result is false.
  bool AbandonUnlessWriting();

  // The work is to stop: abandoned, or cancelled during a step that can be
  // cancelled.
  bool Stopped() const;

  // Runs `change` under the lock and wakes the waits (a request that ended).
  void Signal(const std::function<void()>& change);
  // Waits until `done` holds (checked under the lock), the work is to stop,
  // or `timeout` passed. The result is `done`.
  bool Await(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
  // Waits until `done` holds, whatever else happens; true.
  bool AwaitUnstoppable(const std::function<bool()>& done);
  // Waits `timeout`, or less when the work is to stop meanwhile.
  void Sleep(std::chrono::milliseconds timeout);

 private:
  bool StoppedLocked() const { return abandoned_ || (cancelled_ && stepCancellable_); }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stepCancellable_ = false;
  bool cancelled_ = false;
  bool writing_ = false;
  bool abandoned_ = false;
};

}  // namespace krn::shell
